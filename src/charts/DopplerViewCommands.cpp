#include "charts/DopplerViewCommands.h"

#include <cmath>

#include "charts/ChartViewCommands.h"
#include "charts/ChartViewLogic.h"
#include "charts/ZcommonTAVDoc.h"
#include "signal/DopplerSettings.h"
#include "signal/ZZTrace.h"

bool swapVelocityUnits(ChartViewLogic& logic, double velocityPerHz) {
    ZZTrace* trace = logic.activeTrace;
    if (trace == nullptr) return false;
    double newScale = 0.0;
    const char* newUnits = nullptr;
    if (trace->yUnits == "mm/s") {
        newScale = 0.001;
        newUnits = "kHz";
    } else if (trace->yUnits == "kHz") {
        newScale = velocityPerHz;
        newUnits = "mm/s";
    } else {
        return false;
    }
    const double ratio = newScale / trace->yScale;
    trace->setScale(newScale);
    trace->setUnits(newUnits);
    // A trace stored with a scale of 0 gives no ratio: its display scale stays as it was.
    if (!std::isfinite(ratio) || !(ratio > 0.0)) return true;
    if (CScreenTrace* st = logic.screenTraces.Lookup(trace)) {
        st->SetUnitsPerPixel(st->unitsPerPixel * ratio);
    } else {
        // Off screen the stored display scale follows too, so a later screen trace keeps its height.
        trace->displayYScale *= ratio;
    }
    return true;
}

std::optional<double> zoomSpectrumFullScale(ChartViewLogic& logic, bool reduce) {
    return stepSpectrum(logic, reduce ? SpectrumStep::reduceFullScale : SpectrumStep::increaseFullScale);
}

bool linkThresholdToFullScale(ZcommonTAVDoc& doc, const DopplerSettings& s, double fullScale) {
    if (!s.FSlinkthreshold) return false;
    const double t = std::trunc(s.FSthreshold * fullScale);
    // An intensity full scale is held within its trace's range; the guard only keeps the int defined.
    if (!(std::fabs(t) < 2147483647.0)) return false;
    doc.threshold = int(t);
    return true;
}
