// The traces of a line scan: made or reshaped on demand, kept in step on one ring, and
// any two-dimensional trace made the source of a scan.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "linescan/ZlineScanBaseDoc.h"
#include "platform/base/Log.h"
#include "platform/framework/Ui.h"
#include "shell/Registrations.h"
#include "signal/C2DTrace.h"
#include "signal/ZZTrace.h"

namespace {

// Trace type codes passed to NewTrace and New2DTrace for the scan, correllogram, velocity and
// difference traces.
constexpr int32_t kCodeDouble = 8;
constexpr int32_t kCode2DU16 = 12;
constexpr int32_t kCode2DDouble = 16;

// Sets the intensity full scale, the zoom step and the limits of a 2-D trace's display.
void setDisplay(C2DTrace& t, double fullScale, double zoom, double min, double max) {
    t.intensityFullScale = fullScale;
    t.zoomStep = zoom;
    t.fullScaleMin = min;
    t.fullScaleMax = max;
}

// A band of grey levels as the chart shows it: seconds across, wrapping, grey palette.
void styleBand(C2DTrace& t, int32_t group, bool hidden) {
    t.setXUnits("s");
    setDisplay(t, 255.0, 1.25, 10.0, 512.0);
    t.setWrap(1);
    t.yGroup = group;
    t.palette.SetType(0);
    t.hidden = hidden;
}

// Cuts every row of a two-dimensional vector to its first w elements, in place.
void cropRows(CdataVect& v, uint16_t w) {
    // Needs w no larger than the current width. Row 0 is already in place. Each row's destination
    // lies at or before its source, so going upward never overwrites a row not yet moved. For
    // example, width 10 cut to 8 with 2-byte elements moves row 1 from byte 20 to 16. The buffer
    // keeps its size; only the width changes.
    const size_t oldRow = size_t(v.width) * v.elemSize;
    const size_t newRow = size_t(w) * v.elemSize;
    auto* bytes = static_cast<uint8_t*>(v.data);
    for (uint32_t r = 1; r < v.count; ++r)
        std::memmove(bytes + r * newRow, bytes + r * oldRow, newRow);
    v.setWidth(w);
}

} // namespace

// Puts the trace's ring head where the band's is, so a new trace advances in step with scan2D. The
// band itself is skipped.
void ZlineScanBaseDoc::followScanHead(ZZTrace* trace) const {
    if (trace != nullptr && traces.scan2D != nullptr && trace != traces.scan2D)
        trace->setHead(traces.scan2D->head);
}

// An existing trace keeps its type and row count; only a width change reshapes it and zeroes its
// row values. A new trace gets NoPtsToSample rows, with a negative count giving 0.
C2DTrace* ZlineScanBaseDoc::ensure2D(C2DTrace* existing, int32_t typeCode, int w) {
    if (existing != nullptr) {
        if (existing->data != nullptr && existing->data->width != uint32_t(w)) {
            existing->data->setWidth(uint32_t(w));
            if (existing->rowValues != nullptr) existing->rowValues->fill(0.0);
        }
        return existing;
    }
    FlagsCleared cleared(flags);
    auto* made = static_cast<C2DTrace*>(
        New2DTrace(typeCode, uint32_t(std::max(NoPtsToSample, 0)), uint16_t(w), false));
    followScanHead(made);
    return made;
}

// An existing trace is resized to NoPtsToSample and keeps its name. A new one is named and wraps.
// Returns null if NewTrace fails.
ZZTrace* ZlineScanBaseDoc::ensure1D(ZZTrace* existing, const char* name) {
    ZZTrace* t = existing;
    if (t != nullptr) {
        t->resizedata(uint32_t(std::max(NoPtsToSample, 0)));
    } else {
        FlagsCleared cleared(flags);
        t = NewTrace(kCodeDouble, uint32_t(std::max(NoPtsToSample, 0)), false);
        if (t == nullptr) return nullptr;
        t->setName(name);
        t->setWrap(1);
    }
    return t;
}

void ZlineScanBaseDoc::EnsureScanTraces(int n) {
    // Rejects widths that do not fit a 2-D row of up to 65535 samples; for example, 20000 points
    // with lineWidth 4 gives 80000 and is refused.
    if (n < 1 || int64_t(n) * lineWidth > 65535) {
        LogPrintf("linescan: no scan of %i points x %i across\n", n, lineWidth);
        return;
    }
    const bool madeScan = traces.scanTrace == nullptr;
    traces.scanTrace = ensure2D(traces.scanTrace, kCode2DU16, n);
    // Styled only when made, so display settings read from a file or changed by the user survive a
    // reshape.
    if (traces.scanTrace != nullptr && madeScan) styleBand(*traces.scanTrace, kScanGroup, false);
    const bool madeBand = traces.scan2D == nullptr;
    traces.scan2D = ensure2D(traces.scan2D, kCode2DU16, lineWidth * n);
    if (madeBand) NameScan2D();
}

void ZlineScanBaseDoc::NameScan2D() {
    if (traces.scan2D == nullptr) return;
    traces.scan2D->setName("scan2D");
    styleBand(*traces.scan2D, kScan2DGroup, true);
}

void ZlineScanBaseDoc::EnsureCorrelogramTrace(int w) {
    // No correllogram while the velocity calculation is off.
    if (!cbvON || w < 1 || w > 65535) return;
    const bool made = traces.correllogram == nullptr;
    const bool reshaped =
        !made && traces.correllogram->data != nullptr && traces.correllogram->data->width != uint32_t(w);
    traces.correllogram = ensure2D(traces.correllogram, kCode2DU16, w);
    if (traces.correllogram == nullptr) return;
    if (made) {
        traces.correllogram->setName("correllogram");
        traces.correllogram->setXUnits("s");
        setDisplay(*traces.correllogram, 1000.0, 1.25, 10.0, 65535.0);
        traces.correllogram->setWrap(1);
        // A new correllogram starts the correlation over on its next row.
        newSetup = true;
    }
    // A reshaped correllogram is zeroed, since its old rows have the old width's layout.
    if (reshaped && traces.correllogram->data != nullptr) traces.correllogram->data->zero();
    if ((made || reshaped) && traces.cbv != nullptr)
        traces.correllogram->displayYScale = traces.cbv->displayYScale;
}

void ZlineScanBaseDoc::EnsureVelocityTraces() {
    if (!cbvON) return;
    const double fps = CameraFrameRate();
    // A rate or gap that is no divisor leaves the display scales as they are.
    const bool scalable = fps > 0 && std::isfinite(fps);
    // For example, 50 fields per second with a gap of 2 gives a display y scale of 25; a gap below
    // 1 counts as 1.
    const int32_t rows = std::max(settings.gap, 1);
    const bool madeCbv = traces.cbv == nullptr, madeUncut = traces.cbvUncut == nullptr,
               madeCorrelation = traces.correlation == nullptr;
    traces.cbv = ensure1D(traces.cbv, "cbv");
    traces.cbvUncut = ensure1D(traces.cbvUncut, "cbv-uncut");
    traces.correlation = ensure1D(traces.correlation, "correlation");
    if (traces.cbv != nullptr && madeCbv && scalable) traces.cbv->displayYScale = fps / rows;
    if (traces.cbvUncut != nullptr && madeUncut) {
        if (scalable) traces.cbvUncut->displayYScale = fps / rows;
        traces.cbvUncut->hidden = true;
    }
    if (traces.correlation != nullptr && madeCorrelation) {
        traces.correlation->setColour(255);
        traces.correlation->setScale(0.001);
        traces.correlation->setUnits("r2");
        traces.correlation->displayYScale = 0.01;
        traces.correlation->yGroup = kCorrelationGroup;
        traces.correlation->hidden = true;
    }
    for (ZZTrace* t : {traces.cbv, traces.cbvUncut, traces.correlation}) {
        if (t == nullptr) continue;
        // The x scale is one field, for example 0.02 at 50 frames per second.
        if (scalable) t->displayXScale = 1.0 / fps;
        followScanHead(t);
    }
}

void ZlineScanBaseDoc::EnsureDifferenceTrace(int w) {
    if (w < 1 || w > 65535) return;
    const bool made = traces.difference == nullptr;
    traces.difference = ensure2D(traces.difference, kCode2DDouble, w);
    if (traces.difference == nullptr) return;
    if (made) {
        traces.difference->setName("difference");
        setDisplay(*traces.difference, 256.0, 1.25, 10.0, 1024.0);
        traces.difference->setWrap(1);
        traces.difference->yGroup = kDifferenceGroup;
        traces.difference->hidden = true;
        traces.difference->palette.SetType(0);
    }
    // Time units and interval follow the scan. The y scales come from the band when a high-passed
    // 2-D scan is used, otherwise from the one-line scan.
    if (traces.scanTrace != nullptr) {
        traces.difference->xUnits = traces.scanTrace->xUnits;
        traces.difference->sampleInterval = traces.scanTrace->sampleInterval;
    }
    const ZZTrace* scales =
        (settings.use2D && settings.hipass && traces.scan2D != nullptr) ? traces.scan2D : traces.scanTrace;
    if (scales != nullptr) {
        traces.difference->yScale = scales->yScale;
        traces.difference->yUnits = scales->yUnits;
        traces.difference->displayYScale = scales->displayYScale;
    }
    followScanHead(traces.difference);
}

// Found by group rather than through traces.scanTrace, so it works on any content the document
// holds.
C2DTrace* ZlineScanBaseDoc::FindScanTrace() const {
    for (CObject* obj : content.traces)
        if (auto* t = dynamic_cast<C2DTrace*>(obj); t != nullptr && t->yGroup == kScanGroup) return t;
    return nullptr;
}

void ZlineScanBaseDoc::ShowScanWhole() {
    C2DTrace* scan = FindScanTrace();
    // Skipped while running, when a live scan scrolls in.
    if (scan == nullptr || running) return;
    for (IChartView* view : chartViews()) {
        view->SetActiveTrace(scan);
        view->FitTimeAxis();
    }
}

void ZlineScanBaseDoc::AdvanceTraces(bool clear) {
    // The field counter is kept in the registrations, not in the document. For example, with
    // sampleperiod 3, calls one and two return and call three resets the counter and advances. A
    // sampleperiod of 1 or less advances on every call.
    int32_t& fields = registrationsOf(*this).lineScanFieldCounter;
    if (++fields < sampleperiod) return;
    fields = 0;
    for (CObject* obj : content.traces) {
        // Treats every content trace as a ZZTrace; traces without data are skipped.
        auto* t = static_cast<ZZTrace*>(obj);
        if (t == nullptr || t->data == nullptr) continue;
        if (clear) t->clearSample(t->head);
        t->advanceHead(1);
    }
}

void ZlineScanBaseDoc::SetTraceAsLinescan(C2DTrace* trace, int width) {
    if (trace == nullptr || width < 1 || trace->data == nullptr) return;
    const int rowWidth = int(trace->data->width);
    if (rowWidth < width) {
        ui().MessageBox("The line width " + std::to_string(width) + " is wider than the trace's rows (" +
                            std::to_string(rowWidth) + " samples).",
                        MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Rows that do not hold whole lines keep the whole lines they hold.
    const int whole = rowWidth / width * width;
    if (whole != rowWidth) {
        LogPrintf("linescan: rows of %i samples cut to %i, %i lines of %i\n", rowWidth, whole,
                  rowWidth / width, width);
        cropRows(*trace->data, uint16_t(whole));
    }
    lineWidth = width;
    // The previous band is deleted unless it is the trace being set.
    if (traces.scan2D != nullptr && traces.scan2D != trace) DeleteTrace(traces.scan2D, false);
    // The scan chosen as the band is the band from now on; the scan is made anew from it.
    if (trace == traces.scanTrace) traces.scanTrace = nullptr;
    traces.scan2D = trace;
    // Its role, so that a reopened file finds the band again.
    trace->yGroup = kScan2DGroup;
    // Each row records how many lines it holds, for example 3.
    if (trace->rowValues != nullptr) trace->rowValues->fill(double(whole / width));
    RebuildTraces();
}

// Does nothing without a band. The points per line come from the band's width divided by
// lineWidth. The sample count is set first because the ensure helpers size their traces from
// NoPtsToSample.
void ZlineScanBaseDoc::RebuildTraces() {
    if (traces.scan2D == nullptr || traces.scan2D->data == nullptr) return;
    const int n = int(traces.scan2D->data->width) / lineWidth;
    SetNoPtsToSample(int32_t(traces.scan2D->data->count));
    EnsureScanTraces(n);
    EnsureCorrelogramTrace(linescan::OneLineCorrellogramWidth(n));
    EnsureVelocityTraces();
}

void ZlineScanBaseDoc::UpdateDerivedUnits() {
    if (traces.correllogram != nullptr && traces.scanTrace != nullptr) {
        traces.correllogram->yScale = traces.scanTrace->yScale;
        // For example, a scan in um over s gives the correllogram units um/s, which the velocity
        // traces then take.
        traces.correllogram->yUnits = traces.scanTrace->yUnits + "/" + traces.scanTrace->xUnits;
        traces.correllogram->xUnits = traces.scanTrace->xUnits;
        for (ZZTrace* t : {traces.cbv, traces.cbvUncut}) {
            if (t == nullptr) continue;
            t->yScale = traces.correllogram->yScale;
            t->yUnits = traces.correllogram->yUnits;
        }
    }
}

// Every content trace gets the interval, and then the velocity units are rederived from the scan.
void ZlineScanBaseDoc::SetSampleInterval(double dt) {
    for (CObject* obj : content.traces)
        if (auto* t = static_cast<ZZTrace*>(obj)) t->setSampleInterval(dt);
    UpdateDerivedUnits();
}
