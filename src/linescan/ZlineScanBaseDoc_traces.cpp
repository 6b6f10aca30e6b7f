// The traces of a line scan: made or reshaped on demand, kept in step on one ring, and
// any two-dimensional trace made the source of a scan.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "linescan/ZlineScanBaseDoc.h"
#include "platform/base/Log.h"
#include "platform/framework/Ui.h"
#include "signal/C2DTrace.h"
#include "signal/ZZTrace.h"

namespace {

constexpr int32_t kCodeDouble = 8;
constexpr int32_t kCode2DU16 = 12;
constexpr int32_t kCode2DDouble = 16;

void setDisplay(C2DTrace& t, double fullScale, double zoom, double min, double max) {
    t.intensityFullScale = fullScale;
    t.zoomStep = zoom;
    t.fullScaleMin = min;
    t.fullScaleMax = max;
}

// Cuts every row of a two-dimensional vector to its first w elements, in place.
void cropRows(CdataVect& v, uint16_t w) {
    const size_t oldRow = size_t(v.width) * v.elemSize;
    const size_t newRow = size_t(w) * v.elemSize;
    auto* bytes = static_cast<uint8_t*>(v.data);
    for (uint32_t r = 1; r < v.count; ++r)
        std::memmove(bytes + r * newRow, bytes + r * oldRow, newRow);
    v.setWidth(w);
}

} // namespace

void ZlineScanBaseDoc::followScanHead(ZZTrace* trace) const {
    if (trace != nullptr && scan2D != nullptr && trace != scan2D) trace->setHead(scan2D->head);
}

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
    if (n < 1 || int64_t(n) * lineWidth > 65535) {
        LogPrintf("linescan: no scan of %i points x %i across\n", n, lineWidth);
        return;
    }
    const bool madeScan = scanTrace == nullptr;
    scanTrace = ensure2D(scanTrace, kCode2DU16, n);
    if (scanTrace != nullptr && madeScan) {
        scanTrace->setXUnits("s");
        setDisplay(*scanTrace, 255.0, 1.25, 10.0, 512.0);
        scanTrace->setWrap(1);
        scanTrace->yGroup = kScanGroup;
        scanTrace->palette.SetType(0);
        scanTrace->hidden = false;
    }
    const bool madeBand = scan2D == nullptr;
    scan2D = ensure2D(scan2D, kCode2DU16, lineWidth * n);
    if (madeBand) NameScan2D();
}

void ZlineScanBaseDoc::NameScan2D() {
    if (scan2D == nullptr) return;
    scan2D->setName("scan2D");
    scan2D->setXUnits("s");
    setDisplay(*scan2D, 255.0, 1.25, 10.0, 512.0);
    scan2D->setWrap(1);
    scan2D->yGroup = kScan2DGroup;
    scan2D->palette.SetType(0);
    scan2D->hidden = true;
}

void ZlineScanBaseDoc::EnsureCorrelogramTrace(int w) {
    if (!cbvON || w < 1 || w > 65535) return;
    const bool made = correllogram == nullptr;
    const bool reshaped = !made && correllogram->data != nullptr && correllogram->data->width != uint32_t(w);
    correllogram = ensure2D(correllogram, kCode2DU16, w);
    if (correllogram == nullptr) return;
    if (made) {
        correllogram->setName("correllogram");
        correllogram->setXUnits("s");
        setDisplay(*correllogram, 1000.0, 1.25, 10.0, 65535.0);
        correllogram->setWrap(1);
        newSetup = true;
    }
    if (reshaped && correllogram->data != nullptr) correllogram->data->zero();
    if ((made || reshaped) && cbv != nullptr) correllogram->displayYScale = cbv->displayYScale;
}

void ZlineScanBaseDoc::EnsureVelocityTraces() {
    if (!cbvON) return;
    const double fps = CameraFrameRate();
    // A rate or gap that is no divisor leaves the display scales as they are.
    const bool scalable = fps > 0 && std::isfinite(fps);
    const int32_t rows = std::max(settings.gap, 1);
    const bool madeCbv = cbv == nullptr, madeUncut = cbvUncut == nullptr,
               madeCorrelation = correlation == nullptr;
    cbv = ensure1D(cbv, "cbv");
    cbvUncut = ensure1D(cbvUncut, "cbv-uncut");
    correlation = ensure1D(correlation, "correlation");
    if (cbv != nullptr && madeCbv && scalable) cbv->displayYScale = fps / rows;
    if (cbvUncut != nullptr && madeUncut) {
        if (scalable) cbvUncut->displayYScale = fps / rows;
        cbvUncut->hidden = true;
    }
    if (correlation != nullptr && madeCorrelation) {
        correlation->setColour(255);
        correlation->setScale(0.001);
        correlation->setUnits("r2");
        correlation->displayYScale = 0.01;
        correlation->yGroup = kCorrelationGroup;
        correlation->hidden = true;
    }
    for (ZZTrace* t : {cbv, cbvUncut, correlation}) {
        if (t == nullptr) continue;
        if (scalable) t->displayXScale = 1.0 / fps;
        followScanHead(t);
    }
}

void ZlineScanBaseDoc::EnsureDifferenceTrace(int w) {
    if (w < 1 || w > 65535) return;
    const bool made = difference == nullptr;
    difference = ensure2D(difference, kCode2DDouble, w);
    if (difference == nullptr) return;
    if (made) {
        difference->setName("difference");
        setDisplay(*difference, 256.0, 1.25, 10.0, 1024.0);
        difference->setWrap(1);
        difference->yGroup = kDifferenceGroup;
        difference->hidden = true;
        difference->palette.SetType(0);
    }
    if (scanTrace != nullptr) {
        difference->xUnits = scanTrace->xUnits;
        difference->sampleInterval = scanTrace->sampleInterval;
    }
    const ZZTrace* scales = (settings.use2D && settings.hipass && scan2D != nullptr) ? scan2D : scanTrace;
    if (scales != nullptr) {
        difference->yScale = scales->yScale;
        difference->yUnits = scales->yUnits;
        difference->displayYScale = scales->displayYScale;
    }
    followScanHead(difference);
}

C2DTrace* ZlineScanBaseDoc::FindScanTrace() const {
    for (CObject* obj : content.traces)
        if (auto* t = dynamic_cast<C2DTrace*>(obj); t != nullptr && t->yGroup == kScanGroup) return t;
    return nullptr;
}

void ZlineScanBaseDoc::AdvanceTraces(bool clear) {
    if (++theLineScanFieldCounter < sampleperiod) return;
    theLineScanFieldCounter = 0;
    for (CObject* obj : content.traces) {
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
    if (scan2D != nullptr && scan2D != trace) DeleteTrace(scan2D, false);
    // The scan chosen as the band is the band from now on; the scan is made anew from it.
    if (trace == scanTrace) scanTrace = nullptr;
    scan2D = trace;
    // Its role, so that a reopened file finds the band again.
    trace->yGroup = kScan2DGroup;
    if (trace->rowValues != nullptr) trace->rowValues->fill(double(whole / width));
    RebuildTraces();
}

void ZlineScanBaseDoc::RebuildTraces() {
    if (scan2D == nullptr || scan2D->data == nullptr) return;
    const int n = int(scan2D->data->width) / lineWidth;
    SetNoPtsToSample(int32_t(scan2D->data->count));
    EnsureScanTraces(n);
    EnsureCorrelogramTrace(linescan::OneLineCorrellogramWidth(n));
    EnsureVelocityTraces();
}

void ZlineScanBaseDoc::UpdateDerivedUnits() {
    if (correllogram != nullptr && scanTrace != nullptr) {
        correllogram->yScale = scanTrace->yScale;
        correllogram->yUnits = scanTrace->yUnits + "/" + scanTrace->xUnits;
        correllogram->xUnits = scanTrace->xUnits;
        for (ZZTrace* t : {cbv, cbvUncut}) {
            if (t == nullptr) continue;
            t->yScale = correllogram->yScale;
            t->yUnits = correllogram->yUnits;
        }
    }
}

void ZlineScanBaseDoc::SetSampleInterval(double dt) {
    for (CObject* obj : content.traces)
        if (auto* t = static_cast<ZZTrace*>(obj)) t->setSampleInterval(dt);
    UpdateDerivedUnits();
}
