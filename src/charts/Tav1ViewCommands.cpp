/*
 * Implements the monitor view's commands on the document and the view's ChartViewLogic: the image
 * marker, bandwidth steps with rescaling, and the status texts and time ruler. Time positions come
 * from the view's pixels times secondsPerPixel and from the document's RunStartTime, so the ruler
 * and crosshair count from the start of the run.
 */
#include "charts/Tav1ViewCommands.h"

#include <cstdio>

#include "charts/ChartViewLogic.h"
#include "charts/ScreenTrace.h"
#include "charts/Tav1Doc.h"
#include "signal/C2DTrace.h"
#include "signal/ZZTrace.h"

CMarker* tav1SaveImageMarker(Ctav1Doc& doc, ChartViewLogic& logic, IMarkerView* view, std::time_t now) {
    CScreenTrace* st = logic.activeScreenTrace();
    if (st == nullptr) return nullptr;
    // The marker sits at the newest plotted pixel: with lastPixel 201 and 0.05 s per pixel, x is
    // (201 - 1) * 0.05 = 10 s.
    const double x = (double(st->lastPixel) - 1.0) * logic.secondsPerPixel;
    return doc.InsertImageMarker(view, x, nullptr, nullptr, doc.ImageMarkerName(now));
}

bool tav1ChangeBandwidth(Ctav1Doc& doc, ChartViewLogic& logic, int delta) {
    if (!doc.ChangeBandwidth(delta)) return false;
    // The rescale touches only a target that has a screen trace; the active trace is switched to
    // it for ScaleFullScale and then restored, so the user's selection is unchanged.
    ZZTrace* target = doc.cbvTrace != nullptr ? doc.cbvTrace : doc.spectrumTrace;
    if (target != nullptr && logic.screenTraces.Lookup(target) != nullptr) {
        ZZTrace* const active = logic.activeTrace;
        logic.SetActiveTrace(target);
        logic.ScaleFullScale(delta < 0 ? 0.5 : 2.0);
        logic.SetActiveTrace(active);
    }
    return true;
}

std::string tav1BandwidthStatus(const Ctav1Doc& doc) {
    char text[32];
    // Bandwidth is in Hz: 1250 gives "BW=1.25kHz".
    std::snprintf(text, sizeof text, "BW=%.2fkHz", doc.bandwidth() / 1000.0);
    return text;
}

// RunStartTime is 0 before the first run, so the ruler then counts the ring's own times.
int32_t tav1TimeRulerOrigin(const Ctav1Doc& doc, const ChartViewLogic& logic, int32_t scrollOrigin) {
    return logic.RunRulerOrigin(scrollOrigin, doc.RunStartTime());
}

std::string tav1XStatus(const Ctav1Doc& doc, const ChartViewLogic& logic) {
    return logic.XStatus(logic.RunStartPixel(doc.RunStartTime()));
}
