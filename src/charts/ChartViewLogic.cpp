/*
 * Holds a chart view's state and behaviour apart from its window: the screen traces and marker
 * items, the time scale and scroll origin, the selection, the cursor and live-monitor scrolling.
 * The view forwards layout, document updates, scroll bar, mouse and key events here; each method
 * changes these fields and then calls back through ChartViewHost for rulers, scroll bar, status
 * lines and repaints. Positions are absolute pixels (time / secondsPerPixel), and scrollOrigin is
 * the absolute pixel at the chart's left edge; chartX and absoluteX convert between the two.
 * Time-scale changes go through SetSecondsPerPixel so that every screen trace, the selection and
 * the markers follow.
 */
#include "charts/ChartViewLogic.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <new>

#include "charts/AxisRuler.h"
#include "charts/ChartArithmetic.h"
#include "charts/ChartMarker.h"
#include "charts/ZchartDoc.h"
#include "platform/base/Log.h"
#include "platform/framework/Ui.h"
#include "shell/UserSettings.h"
#include "signal/C2DTrace.h"
#include "signal/ZZTrace.h"

namespace {

using chartmath::clampedTrunc;
using chartmath::usableScale;

std::string formatted(const char* format, double value, const std::string& units) {
    char buf[64];
    // snprintf cuts the number text at 63 characters.
    std::snprintf(buf, sizeof buf, format, value);
    return buf + units;
}

bool is2D(const ZZTrace* trace) {
    return dynamic_cast<const C2DTrace*>(trace) != nullptr;
}

} // namespace

ChartViewLogic::ChartViewLogic(ZchartDoc& doc, ChartViewHost& host, IChartView& chartView,
                               IMarkerView& markerView)
    : m_doc(doc), m_host(host), m_chartView(chartView), m_markerView(markerView) {}

ChartViewLogic::~ChartViewLogic() {
    // The marker items go first, since an item's destructor may close the Edit Marker dialog,
    // which reaches this view.
    markerItems.DeleteAll();
    screenTraces.RemoveAll();
}

bool ChartViewLogic::running() const {
    return m_doc.running;
}

void ChartViewLogic::Layout(int32_t cx, int32_t cy, int32_t rulerWidth, int32_t rulerHeight) {
    const int32_t oldWidth = chartWidth(), oldHeight = chartHeight();
    // The ruler width sits left of the chart, the right edge is never left of it, and the bottom
    // is never negative: cx 800, cy 600 with rulers 60 and 30 give (60, 0, 800, 570).
    chartRect = CRect(rulerWidth, 0, std::max(cx, rulerWidth), std::max(cy - rulerHeight, 0));
    UpdateScrollRange();
    LayoutMarkers();
    // No refitting happens while a monitor runs.
    if (running()) return;
    // A chart shown whole stays whole: its scales are seconds and units a pixel, so a larger
    // window would otherwise stretch its axes past the data (256 levels on an axis to 4000).
    // A scale the user changed since is theirs and kept.
    const bool fitted = m_fitWhenLaidOut || m_fittedSecondsPerPixel == secondsPerPixel;
    if (chartWidth() != oldWidth && fitted && fitTimeScale()) {
        m_fitWhenLaidOut = false;
        // A refitted chart starts again at the active trace's first pixel.
        if (CScreenTrace* st = activeScreenTrace()) scrollOrigin = st->firstPixel;
        m_fittedSecondsPerPixel = secondsPerPixel;
        UpdateScrollPos();
        LayoutMarkers();
        m_host.setTimeRulerScale(secondsPerPixel, false);
        m_host.setTimeRulerOrigin(scrollOrigin, true);
        m_host.invalidateChart();
    }
    const CScreenTrace* st = activeScreenTrace();
    // Values are refitted only while the active trace's scale and offset still equal those
    // AutoScaleActiveTrace last set, exactly.
    if (chartHeight() != oldHeight && st != nullptr && m_fittedValues.trace == activeTrace &&
        m_fittedValues.unitsPerPixel == st->unitsPerPixel && m_fittedValues.offsetPixels == st->offsetPixels)
        AutoScaleActiveTrace();
}

void ChartViewLogic::LayoutMarkers() {
    markerItems.LayoutAll(scrollOrigin, secondsPerPixel, chartRect, m_host.markerMetrics());
}

// ---------------------------------------------------------------------------
// Content

void ChartViewLogic::OnUpdate(CObject* hintObject) {
    // A trace hint rebuilds only that trace's screen trace; a marker hint only that marker's item.
    if (auto* trace = dynamic_cast<ZZTrace*>(hintObject)) {
        BuildScreenTrace(trace);
        m_host.invalidateChart();
    } else if (auto* marker = dynamic_cast<CMarker*>(hintObject)) {
        BuildMarkerItem(marker, true);
    } else if (hintObject == nullptr) {
        // The first full update of an empty view counts as opening.
        const bool opening = screenTraces.empty();
        const CTraceArray& traces = m_doc.content.traces;
        for (intptr_t i = 0; i < traces.GetSize(); ++i)
            if (auto* trace = static_cast<ZZTrace*>(traces[i])) BuildScreenTrace(trace);
        const CMarkerList& markers = m_doc.content.markers;
        for (POSITION pos = markers.GetHeadPosition(); pos != nullptr;) {
            CMarker* marker = markers.MarkerAt(pos);
            // The marker is read before GetNext moves the position.
            markers.GetNext(pos);
            BuildMarkerItem(marker, false);
        }
        if (opening && !running()) OpenAtTheRecording();
        m_host.invalidateChart();
    }
    // A null argument keeps the current active trace and only refreshes the rulers and the trace
    // status line.
    SetActiveTrace(nullptr);
}

std::optional<double> earliestRunStart(const CMarkerList& markers, const CScreenTrace& st,
                                       double secondsPerPixel) {
    std::optional<double> earliest;
    for (POSITION pos = markers.GetHeadPosition(); pos != nullptr;) {
        const CMarker* marker = markers.MarkerAt(pos);
        markers.GetNext(pos);
        // Only markers labelled kRunStartLabel with a finite time count.
        if (marker == nullptr || marker->label != kRunStartLabel || !std::isfinite(marker->x)) continue;
        const double pixel = marker->x / secondsPerPixel;
        // At 0.01 s per pixel a marker at 12.5 s is pixel 1250, and it counts only if it lies in
        // [firstPixel, lastPixel).
        if (pixel < st.firstPixel || pixel >= st.lastPixel) continue;
        if (!earliest || pixel < *earliest) earliest = pixel;
    }
    return earliest;
}

void ChartViewLogic::OpenAtTheRecording() {
    if (screenTraces.empty()) return;
    const CScreenTrace& st = *screenTraces.at(0);
    // The earliest run that is still on the first trace.
    const std::optional<double> earliest = earliestRunStart(m_doc.content.markers, st, secondsPerPixel);
    if (!earliest) return;
    // A recording shorter than the chart ends at its right edge, as the monitor last showed it.
    int64_t origin = std::min<int64_t>(clampedTrunc(*earliest), int64_t(st.lastPixel) - chartWidth());
    origin = std::max<int64_t>(origin, st.firstPixel);
    scrollOrigin = int32_t(std::clamp<int64_t>(origin, INT32_MIN, INT32_MAX));
    UpdateScrollPos();
    LayoutMarkers();
}

void ChartViewLogic::BuildScreenTrace(ZZTrace* trace) {
    if (!trace) return;
    // The first trace sets the time ruler's name, the view's time scale (when its stored scale is
    // usable) and the origin at its start time.
    if (screenTraces.empty()) {
        std::string units;
        trace->getXUnits(units);
        m_host.setTimeRulerName(units, IsTimeUnits(units));
        if (usableScale(trace->displayXScale)) secondsPerPixel = trace->displayXScale;
        // startMs is milliseconds, so it is turned to seconds and then to pixels.
        scrollOrigin = clampedTrunc(trace->startMs * 0.001 / secondsPerPixel);
    }
    CScreenTrace* st = screenTraces.Lookup(trace);
    if (!st) {
        st = screenTraces.Add(trace);
        // A later trace takes the view's time scale, while the first trace's own scale becomes the
        // view's. Each newly added trace becomes the active one.
        if (activeTrace)
            st->SetSecondsPerPixel(secondsPerPixel);
        else
            secondsPerPixel = st->secondsPerPixel;
        activeTrace = trace;
    }
    st->Recompute();
    UpdateScrollRange();
}

void ChartViewLogic::BuildMarkerItem(CMarker* marker, bool draw) {
    if (!marker) return;
    if (CMarkerItem* item = markerItems.Lookup(marker)) {
        item->Layout(scrollOrigin, secondsPerPixel, chartRect, m_host.markerMetrics());
        return;
    }
    // The marker makes its own item for this view; a null item means no box here.
    CMarkerItem* item = marker->MakeItem(&m_markerView);
    if (!item) return;
    markerItems.SetAt(item);
    item->Layout(scrollOrigin, secondsPerPixel, chartRect, m_host.markerMetrics());
    if (draw) m_host.invalidateChart();
}

void ChartViewLogic::RemoveScreenTrace(ZZTrace* trace) {
    if (!trace) return;
    if (activeTrace == trace) {
        // NextTrace moves the activity elsewhere; if it hands back the same trace, no trace is
        // left active.
        NextTrace();
        if (activeTrace == trace) activeTrace = nullptr;
    }
    // The calculations' trace references go with the trace.
    if (sourceTrace == trace) sourceTrace = nullptr;
    if (resultTrace == trace) resultTrace = nullptr;
    if (screenTraces.Remove(trace)) m_host.invalidateChart();
}

void ChartViewLogic::RemoveMarkerItem(CMarker* marker) {
    if (markerItems.RemoveKey(marker)) m_host.invalidateChart();
}

CScreenTrace* ChartViewLogic::activeScreenTrace() const {
    return activeTrace ? screenTraces.Lookup(activeTrace) : nullptr;
}

void ChartViewLogic::refreshValueAxis() {
    if (CScreenTrace* st = activeScreenTrace()) m_host.setValueRuler(*st);
}

void ChartViewLogic::SetActiveTrace(ZZTrace* trace) {
    if (trace) activeTrace = trace;
    // Rulers are set only when the active trace has a screen trace; the status line is set in any
    // case.
    if (activeScreenTrace()) {
        refreshValueAxis();
        m_host.setTimeRulerScale(secondsPerPixel, false);
        m_host.setTimeRulerOrigin(scrollOrigin, true);
    }
    m_host.setStatusLine(0, TraceStatus());
}

void ChartViewLogic::NextTrace() {
    if (!activeTrace) return;
    activeTrace = screenTraces.Next(activeTrace);
    SetActiveTrace(nullptr);
}

CScreenTrace* ChartViewLogic::FindNearestTrace(int32_t x, int32_t y) const {
    CScreenTrace* nearest = nullptr;
    // Only traces within kCursorWidth pixels of y can win, and a tie keeps the earlier trace.
    int64_t best = kCursorWidth;
    for (const auto& st : screenTraces) {
        double index = 0.0;
        // Hidden traces, and traces with no sample at this x, are skipped.
        if (st->IsHidden() || !st->PixelToSampleChecked(double(scrollOrigin) + x, &index)) continue;
        const int64_t distance = std::llabs(int64_t(st->ValueToPixelY(int32_t(index))) - y);
        if (distance < best) {
            best = distance;
            nearest = st.get();
        }
    }
    return nearest;
}

// ---------------------------------------------------------------------------
// Scale and scroll

void ChartViewLogic::UpdateScrollRange() {
    // With no traces, hi - lo is negative, so the extent falls back to the chart width.
    int64_t lo = std::numeric_limits<int32_t>::max(), hi = 0;
    for (const auto& st : screenTraces) {
        lo = std::min<int64_t>(lo, st->firstPixel);
        hi = std::max<int64_t>(hi, st->lastPixel);
    }
    const int64_t width = chartWidth();
    // The scroll bar runs 0 to 1000. Data 5000 pixels wide in a 1000-pixel chart gives an extent
    // of 4000, so scrollFactor is 4 pixels a step; shorter data uses the chart width.
    const int64_t extent = hi - lo <= width ? width : hi - lo - width;
    scrollFactor = float(extent) * 0.001f;
    UpdateScrollPos();
}

void ChartViewLogic::UpdateScrollPos() {
    // An empty chart has no scroll range: the bar rests at its start.
    const double pos = scrollFactor > 0.0f ? std::trunc(double(scrollOrigin) / double(scrollFactor)) : 0.0;
    // An origin of 2000 with factor 4 puts the bar at 500, clamped to 0..1000.
    scrollPos = int32_t(std::clamp(pos, 0.0, 1000.0));
    m_host.setScrollBarPos(scrollPos);
}

void ChartViewLogic::Scroll(int32_t code, int32_t position) {
    // Any scroll restarts the live-scroll accumulators.
    liveFraction = 0.0;
    liveScrolled = 0;
    if (!activeTrace) return;
    // A page is 90% of the chart width.
    const int32_t page = int32_t(0.9 * chartWidth());
    CScreenTrace* st = activeScreenTrace();
    int64_t origin = scrollOrigin;
    switch (code) {
    case kLineLeft:
        // A line step moves position + 1 pixels, so a key repeat count of 0 moves one pixel.
        origin -= int64_t(position) + 1;
        break;
    case kLineRight:
        origin += int64_t(position) + 1;
        break;
    case kPageLeft:
        origin -= page;
        break;
    case kPageRight:
        origin += page;
        break;
    case kThumbTrack:
        // The thumb position, from 0 to 1000, is scaled back to pixels.
        origin = clampedTrunc(position * double(scrollFactor));
        break;
    case kTop:
        origin = st ? st->firstPixel : 0;
        break;
    case kBottom:
        origin = st ? int64_t(st->lastPixel) - chartWidth() : 0;
        break;
    case kZoomIn:
    case kZoomOut:
        // Zoom halves or doubles the scale; OnUpdate then rebuilds the items, and the origin
        // SetSecondsPerPixel chose is kept. A refused scale changes nothing.
        SetSecondsPerPixel(secondsPerPixel * (code == kZoomIn ? 0.5 : 2.0));
        OnUpdate(nullptr);
        origin = scrollOrigin;
        break;
    default:
        return;
    }
    // The result is clamped to 32 bits before the chart, markers, scroll bar and ruler are
    // updated.
    scrollOrigin = int32_t(std::clamp<int64_t>(origin, std::numeric_limits<int32_t>::min(),
                                               std::numeric_limits<int32_t>::max()));
    m_host.invalidateChart();
    LayoutMarkers();
    m_host.updateNow();
    UpdateScrollPos();
    m_host.setTimeRulerOrigin(scrollOrigin, true);
}

bool ChartViewLogic::SetSecondsPerPixel(double s) {
    // An unusable scale is logged and refused, with no state changed.
    if (!usableScale(s)) {
        LogPrintf("chart view: time scale %g refused\n", s);
        return false;
    }
    const double old = secondsPerPixel;
    if (CScreenTrace* st = activeScreenTrace()) {
        const int32_t width = chartWidth();
        // The anchor is the chart x that keeps its time: the middle, or the left edge at the
        // trace's start, or the right edge at its end. Width 500, origin 1000, first 0, going from
        // 0.01 to 0.005 s: time 12.5 s stays, and the origin becomes 12.5 / 0.005 - 250 = 2250.
        int32_t anchor = width / 2;
        if (scrollOrigin == st->firstPixel)
            anchor = 0;
        else if (int64_t(st->lastPixel) == int64_t(scrollOrigin) + width)
            anchor = width;
        const double first = st->firstPixel;
        auto timeOf = [&](double pixel) { return (pixel - first) * old; };
        const double anchorTime = timeOf(double(scrollOrigin) + anchor);
        // Selections pass through time too, so they stay on the same samples after the rescale.
        int32_t* pixels[] = {&selectionStart, &selectionEnd, &sourceSelectionStart, &sourceSelectionEnd};
        double times[4];
        for (int i = 0; i < 4; ++i)
            times[i] = timeOf(*pixels[i]);
        st->SetSecondsPerPixel(s);
        // While running, the newest data stays at the right edge.
        if (running())
            scrollOrigin = int32_t(std::clamp<int64_t>(int64_t(st->lastPixel) - width, INT32_MIN, INT32_MAX));
        else
            scrollOrigin = clampedTrunc(anchorTime / s + st->firstPixel - anchor);
        for (int i = 0; i < 4; ++i)
            *pixels[i] = clampedTrunc(times[i] / s + st->firstPixel);
    }
    for (const auto& other : screenTraces)
        if (other->trace != activeTrace) other->SetSecondsPerPixel(s);
    secondsPerPixel = s;
    UpdateScrollRange();
    LayoutMarkers();
    return true;
}

void ChartViewLogic::ShiftActiveTrace(int32_t dy) {
    CScreenTrace* st = activeScreenTrace();
    if (!st) return;
    // yGroup -1 shifts only this trace; any other group number is offered to every screen trace
    // through its group-aware setter.
    const int32_t group = activeTrace->yGroup;
    if (group != -1) {
        for (const auto& other : screenTraces)
            other->SetOffsetPixelsInGroup(other->offsetPixels + dy, group);
    } else {
        st->SetOffsetPixels(st->offsetPixels + dy);
    }
    refreshValueAxis();
    if (!running()) m_host.invalidateChart();
}

void ChartViewLogic::ScaleFullScale(double factor) {
    CScreenTrace* st = activeScreenTrace();
    if (!st) return;
    const int32_t group = activeTrace->yGroup;
    if (group != -1) {
        for (const auto& other : screenTraces)
            other->SetUnitsPerPixelInGroup(other->unitsPerPixel * factor, group);
    } else {
        st->SetUnitsPerPixel(st->unitsPerPixel * factor);
    }
    refreshValueAxis();
    if (!running()) m_host.invalidateChart();
}

void ChartViewLogic::ResetFullScale() {
    for (const auto& st : screenTraces)
        if (st->trace) st->SetUnitsPerPixel(st->trace->displayYScale);
    refreshValueAxis();
    if (!running()) m_host.invalidateChart();
}

void ChartViewLogic::AutoScaleActiveTrace() {
    CScreenTrace* st = activeScreenTrace();
    if (!st || !activeTrace->data || chartHeight() <= 0) return;
    double mean = 0.0, lo = std::numeric_limits<double>::max(), hi = std::numeric_limits<double>::lowest();
    // A count of zero or less means there are no statistics to fit.
    if (activeTrace->data->getStats(&mean, &lo, &hi, 0, 0) <= 0) return;
    // Zero at the bottom and the largest value at the top; values below zero (a velocity
    // against the line) take the bottom instead of lying under the chart.
    const double bottom = std::min(lo * activeTrace->yScale + activeTrace->yOffset, 0.0);
    const double top = std::max(hi * activeTrace->yScale + activeTrace->yOffset, 0.0);
    if (!(top > bottom) || !std::isfinite(top - bottom)) return;
    ScaleFullScale((top - bottom) / (chartHeight() * st->unitsPerPixel));
    // This reads the units per pixel ScaleFullScale has just set.
    const double offset = std::round(-bottom / st->unitsPerPixel);
    if (std::isfinite(offset) && clampedTrunc(offset) != st->offsetPixels)
        ShiftActiveTrace(clampedTrunc(offset) - st->offsetPixels);
    // Remembered so that Layout refits after a height change only while these values still stand.
    m_fittedValues = {activeTrace, st->unitsPerPixel, st->offsetPixels};
}

bool ChartViewLogic::fitTimeScale() {
    CScreenTrace* st = activeScreenTrace();
    if (!st || !activeTrace->data || activeTrace->data->count == 0 || chartWidth() <= 0) return false;
    const double span = double(activeTrace->data->count) * activeTrace->sampleInterval;
    // 10000 samples at 0.001 s over a 500-pixel chart give 0.02 s per pixel.
    return SetSecondsPerPixel(span / chartWidth());
}

void ChartViewLogic::FitTimeAxis() {
    // A window not laid out yet is fitted once it has its width.
    m_fitWhenLaidOut = chartWidth() <= 0;
    if (!fitTimeScale()) return;
    m_fittedSecondsPerPixel = secondsPerPixel;
    OnUpdate(nullptr);
    // Scrolls to the active trace's first pixel.
    Scroll(kTop);
}

void ChartViewLogic::OnValueRuler(int32_t code, int32_t value) {
    if (!activeTrace) return;
    switch (code) {
    case 0:
        ShiftActiveTrace(2);
        break;
    case 1:
        ShiftActiveTrace(-2);
        break;
    case 2:
        ScaleFullScale(0.5);
        break;
    case 3:
        ScaleFullScale(2.0);
        break;
    case 5:
        ShiftActiveTrace(value);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Selection

int32_t ChartViewLogic::chartX(int32_t absolute) const {
    return int32_t(std::clamp<int64_t>(int64_t(absolute) - scrollOrigin, INT32_MIN, INT32_MAX));
}

int32_t ChartViewLogic::absoluteX(int32_t x) const {
    return int32_t(std::clamp<int64_t>(int64_t(scrollOrigin) + x, INT32_MIN, INT32_MAX));
}

void ChartViewLogic::orderSelection() {
    // Keeps start at or below end, since a drag may run leftwards.
    if (selectionStart > selectionEnd) std::swap(selectionStart, selectionEnd);
}

bool ChartViewLogic::GetSelection(ZZTrace* trace, int32_t* first, int32_t* last) {
    orderSelection();
    CScreenTrace* st = trace ? screenTraces.Lookup(trace) : nullptr;
    if (!st) return false;
    // With no selection the whole trace counts, from its first to its last pixel.
    if (!hasSelection()) {
        *first = int32_t(st->PixelToSample(st->firstPixel));
        *last = int32_t(st->PixelToSample(st->lastPixel));
    } else {
        *first = int32_t(st->PixelToSample(selectionStart));
        *last = int32_t(st->PixelToSample(selectionEnd));
    }
    // False when both ends fall on the same sample.
    return *first != *last;
}

void ChartViewLogic::SetSelection(int32_t first, int32_t last) {
    CScreenTrace* st = activeScreenTrace();
    if (!st) return;
    selectionStart = clampedTrunc(st->SampleToPixel(first));
    selectionEnd = clampedTrunc(st->SampleToPixel(last));
    m_host.overlayChanged();
}

int32_t ChartViewLogic::NewTraceFromSelection(ZZTrace* source, double* start) {
    // The selection is kept so GetCommonSelection can later copy into the new trace.
    sourceSelectionStart = selectionStart;
    sourceSelectionEnd = selectionEnd;
    CScreenTrace* st = source ? screenTraces.Lookup(source) : nullptr;
    if (!st || !source->data) {
        *start = 0.0;
        return 0;
    }
    if (hasSelection()) {
        // The selection is clamped to the source trace's pixels before it becomes a start time and
        // a count.
        const int32_t a = std::clamp(std::min(selectionStart, selectionEnd), st->firstPixel, st->lastPixel);
        const int32_t b = std::clamp(std::max(selectionStart, selectionEnd), st->firstPixel, st->lastPixel);
        *start = a * secondsPerPixel;
        if (!usableScale(source->sampleInterval)) return 0;
        // Pixels 100 to 600 at 0.01 s per pixel over 0.001 s samples give 5000 samples.
        return clampedTrunc((double(b) - a) * secondsPerPixel / source->sampleInterval);
    }
    *start = source->startMs * 0.001;
    // Without a selection the new trace copies the whole source, its count capped at INT32_MAX.
    return int32_t(std::min<uint32_t>(source->data->count, INT32_MAX));
}

ZZTrace* ChartViewLogic::NewTraceLike(ZZTrace* source, int32_t typeCode, bool copySettings,
                                      int32_t rowWidth) {
    double start = 0.0;
    const int32_t count = NewTraceFromSelection(source, &start);
    if (count < 1) return nullptr;
    // A row width of 1 or more makes a two-dimensional trace.
    ZZTrace* trace = rowWidth >= 1 ? m_doc.New2DTrace(typeCode, uint32_t(count), uint16_t(rowWidth), false)
                                   : m_doc.NewTrace(typeCode, uint32_t(count), false);
    if (!trace) return nullptr;
    trace->sampleInterval = source->sampleInterval;
    trace->displayXScale = secondsPerPixel;
    trace->displayYOffset = source->displayYOffset;
    trace->setStartTime(start);
    if (copySettings) {
        trace->yUnits = source->yUnits;
        trace->yScale = source->yScale;
        trace->yOffset = source->yOffset;
        trace->displayYScale = source->displayYScale;
        trace->yGroup = source->yGroup;
    }
    return trace;
}

bool ChartViewLogic::GetCommonSelection(ZZTrace* source, int32_t* srcFirst, int32_t* srcLast,
                                        ZZTrace* destination, int32_t* dstFirst) {
    CScreenTrace* src = source ? screenTraces.Lookup(source) : nullptr;
    CScreenTrace* dst = destination ? screenTraces.Lookup(destination) : nullptr;
    if (!src || !dst) return false;
    // The source range is ordered, and an empty one widens to the whole source trace.
    if (sourceSelectionStart > sourceSelectionEnd) std::swap(sourceSelectionStart, sourceSelectionEnd);
    if (sourceSelectionStart == sourceSelectionEnd) {
        sourceSelectionStart = src->firstPixel;
        sourceSelectionEnd = src->lastPixel;
    } else {
        sourceSelectionStart = std::clamp(sourceSelectionStart, src->firstPixel, src->lastPixel);
        sourceSelectionEnd = std::clamp(sourceSelectionEnd, src->firstPixel, src->lastPixel);
    }
    // Only the overlap with the destination's pixels is copied.
    const int32_t a = std::max(sourceSelectionStart, dst->firstPixel);
    const int32_t b = std::min(sourceSelectionEnd, dst->lastPixel);
    if (a < b) {
        *srcFirst = int32_t(src->PixelToSample(a));
        *srcLast = int32_t(src->PixelToSample(b));
        *dstFirst = int32_t(dst->PixelToSample(a));
        return true;
    }
    // Without any overlap the user is told and nothing is copied.
    ui().MessageBox(11109, MB_OK);
    return false;
}

// ---------------------------------------------------------------------------
// Mouse and keys

void ChartViewLogic::MouseMove(int32_t x, int32_t y, bool captured) {
    if (!activeTrace) return;
    if (!captured) {
        // Without capture, only the cursor moves, relative to the chart's left edge.
        cursorX = x - chartRect.left;
    } else {
        auto extendDrag = [this] { selectionEnd = absoluteX(cursorX); };
        // Inside the chart the drag extends to the cursor. Past the left edge the view scrolls one
        // pixel left with the end one pixel further; past the right edge the cursor rests one
        // pixel inside and the view scrolls right.
        if (x < chartRect.right - 1 && x >= chartRect.left) {
            cursorX = x - chartRect.left;
            extendDrag();
        } else if (x < chartRect.left) {
            cursorX = 0;
            extendDrag();
            selectionEnd = int32_t(std::max<int64_t>(int64_t(selectionEnd) - 1, INT32_MIN));
            Scroll(kLineLeft, 0);
        } else {
            cursorX = chartWidth();
            extendDrag();
            cursorX -= 1;
            Scroll(kLineRight, 0);
        }
    }
    // cursorY is in chart coordinates, negative above the bottom edge.
    cursorY = y - chartRect.bottom;
    UpdateRulerMarks();
    m_host.overlayChanged();
    m_host.setStatusLine(1, XStatus());
    m_host.setStatusLine(2, YStatus());
    m_host.setStatusLine(3, DxStatus());
    m_host.setStatusLine(4, ScaleStatus());
}

bool ChartViewLogic::LButtonDown() {
    if (!activeTrace) return false;
    // In marker mode a click inserts a marker instead of starting a selection.
    if (m_doc.chartUserSettings().markerMode) {
        InsertMarkerAtCursor();
        return false;
    }
    if (running()) return false;
    // The drag starts as an empty selection at the cursor.
    selectionStart = selectionEnd = absoluteX(cursorX);
    m_host.overlayChanged();
    return true;
}

void ChartViewLogic::LButtonUp(int32_t x, int32_t y, bool hadCapture) {
    if (hadCapture) {
        orderSelection();
        m_host.overlayChanged();
    }
    // A click that made a selection, or any click while running, does not pick markers or traces.
    if (hasSelection() || running()) return;
    const CPoint p(x - chartRect.left, y - chartRect.bottom);
    CMarkerItem* selected = markerItems.GetSelected();
    if (CMarkerItem* hit = markerItems.HitTest(p)) {
        // Clicking the selected marker deselects it; clicking another marker selects only that
        // one.
        if (hit == selected)
            hit->Select(false);
        else
            markerItems.SelectAt(p);
        m_host.invalidateChart();
        return;
    }
    if (selected) {
        selected->Select(false);
        m_host.invalidateChart();
    }
    // A click on no marker makes the nearest trace active.
    if (CScreenTrace* nearest = FindNearestTrace(p.x, p.y)) SetActiveTrace(nearest->trace);
}

bool ChartViewLogic::RButtonDown(int32_t x, int32_t y) {
    if (CMarkerItem* selected = markerItems.GetSelected()) {
        selected->Select(false);
        m_host.invalidateChart();
    }
    const CPoint p(x - chartRect.left, y - chartRect.bottom);
    if (markerItems.SelectAt(p)) {
        m_host.invalidateChart();
        markerItems.EditSelected(&m_markerView);
        return false;
    }
    // This uses the stored cursor position rather than the click point.
    CScreenTrace* nearest = FindNearestTrace(cursorX, cursorY);
    if (nearest == nullptr) return false;
    SetActiveTrace(nearest->trace);
    return true;
}

void ChartViewLogic::KeyDown(int32_t key, int32_t repeat, bool autoRepeat, char character) {
    switch (key) {
    case kKeyLeft:
        Scroll(kLineLeft, repeat);
        break;
    case kKeyRight:
        Scroll(kLineRight, repeat);
        break;
    case kKeyUp:
        ScaleFullScale(0.5);
        break;
    case kKeyDown:
        ScaleFullScale(2.0);
        break;
    case kKeyPadPlus:
        Scroll(kZoomIn);
        break;
    case kKeyPadMinus:
        Scroll(kZoomOut);
        break;
    case kKeyTab:
        NextTrace();
        break;
    case kKeyPageUp:
        Scroll(kPageLeft);
        break;
    case kKeyPageDown:
        Scroll(kPageRight);
        break;
    case kKeyEnd:
        Scroll(kBottom);
        break;
    case kKeyHome:
        Scroll(kTop);
        break;
    default:
        // While running, a fresh letter or digit key drops a live marker labelled with it; held
        // keys repeat nothing.
        if (running() && !autoRepeat && std::isalnum(static_cast<unsigned char>(character))) {
            const char label[2] = {character, 0};
            InsertLiveMarker(label);
        }
        break;
    }
}

// ---------------------------------------------------------------------------
// Cursor read-out and status lines

std::optional<double> ChartViewLogic::sampleUnderCursor(const CScreenTrace& st) const {
    double index = 0.0;
    if (!st.PixelToSampleChecked(double(scrollOrigin) + cursorX, &index)) return std::nullopt;
    return index;
}

void ChartViewLogic::UpdateRulerMarks() {
    if (!activeTrace) return;
    // On a line trace the cursor height follows the trace's value under the cursor, unless
    // readsCursorHeight keeps the mouse height.
    if (CScreenTrace* st = activeScreenTrace(); st && !is2D(activeTrace) && !readsCursorHeight)
        if (std::optional<double> index = sampleUnderCursor(*st))
            cursorY = st->ValueToPixelY(int32_t(*index));
    m_host.setRulerMarks(chartRect.bottom + cursorY, cursorX);
}

std::string ChartViewLogic::TraceStatus() const {
    if (!activeTrace) return {};
    char number[16];
    // The status reads as the trace's document index followed by a colon and the trace name.
    std::snprintf(number, sizeof number, "%1i:", int(m_doc.content.traces.IndexOf(activeTrace)));
    return number + activeTrace->name;
}

std::string ChartViewLogic::XStatus(int64_t originPixel) const {
    if (running() || !activeTrace) return {};
    std::string units;
    activeTrace->getXUnits(units);
    // x is measured from originPixel, so a ruler can count from a run start.
    return formatted("x = %.3f ", double(int64_t(scrollOrigin) + cursorX - originPixel) * secondsPerPixel,
                     units);
}

int64_t ChartViewLogic::RunStartPixel(double runStart) const {
    const double pixel = runStart / secondsPerPixel;
    if (!std::isfinite(pixel)) return 0;
    // The clamp to ±1e15 keeps llround within long long.
    return std::llround(std::clamp(pixel, -1e15, 1e15));
}

int32_t ChartViewLogic::RunRulerOrigin(int32_t origin, double runStart) const {
    return int32_t(std::clamp<int64_t>(int64_t(origin) - RunStartPixel(runStart),
                                       std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

std::string ChartViewLogic::YStatus() const {
    CScreenTrace* st = activeScreenTrace();
    if (!st || !activeTrace->data) return {};
    const ZZTrace& t = *activeTrace;
    double value = 0.0;
    if (readsCursorHeight) {
        value = st->PixelToValue(cursorY);
    } else if (running()) {
        // While running, the newest sample's value is shown.
        if (st->HasPixels())
            value = t.data->getValue(uint32_t(st->PixelToSample(st->lastPixel))) * t.yScale + t.yOffset;
    } else if (std::optional<double> index = sampleUnderCursor(*st)) {
        value =
            is2D(&t) ? st->PixelToValue(cursorY) : t.data->getValue(uint32_t(*index)) * t.yScale + t.yOffset;
    }
    std::string units;
    t.getUnits(units);
    return formatted("y = %.3f ", value, units);
}

std::string ChartViewLogic::DxStatus() const {
    if (running() || !activeTrace || !hasSelection()) return {};
    std::string units;
    activeTrace->getXUnits(units);
    // 300 selected pixels at 0.01 s per pixel show dx = 3.000.
    return formatted("dx = %.3f ", (double(selectionEnd) - selectionStart) * secondsPerPixel, units);
}

std::string ChartViewLogic::ScaleStatus() const {
    if (running() || !activeTrace) return {};
    const auto* t = dynamic_cast<const C2DTrace*>(activeTrace);
    const auto* st = dynamic_cast<const C2DScreenTrace*>(activeScreenTrace());
    if (!t || !st) return {};
    std::optional<double> index = sampleUnderCursor(*st);
    if (!index) return {};
    char buf[96];
    // The value at the cursor, then the spectrum's full scale and baseline.
    std::snprintf(buf, sizeof buf, "%.2f FS=%5.f OS=%5.f", st->ValueAt(int32_t(*index), cursorY),
                  t->intensityFullScale, t->baseline);
    return buf;
}

// ---------------------------------------------------------------------------
// Live scrolling and markers

std::string ChartViewLogic::TimeStampText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[64];
    // The stamp ends in CR LF and becomes a run-start marker's text.
    std::strftime(buf, sizeof buf, "%H:%M:%S %d/%m/%y\r\n", &local);
    return buf;
}

void ChartViewLogic::StartMonitor() {
    if (running()) return;
    // The end and the start mark follow the intervals the samples are about to have.
    m_doc.PrepareMonitor();
    // The selection is collapsed so no old range stays shown while running.
    selectionEnd = selectionStart;
    liveScrolled = 0;
    liveFraction = 0.0;
    Scroll(kBottom);
    cursorX = chartWidth();
    UpdateRulerMarks();
    const std::string stamp = TimeStampText();
    // The run-start marker sits at the time of the chart's right edge, where new samples appear.
    m_doc.NewMarker(&m_markerView, (double(scrollOrigin) + chartWidth()) * secondsPerPixel, kRunStartLabel,
                    stamp.c_str());
    m_doc.StartMonitor(&m_chartView);
    m_host.overlayChanged();
}

void ChartViewLogic::StopMonitor() {
    m_doc.StopMonitor();
    m_doc.UpdateAllViews(nullptr);
}

void ChartViewLogic::AdvanceLiveScroll(double seconds) {
    // liveFraction sums pixels due and liveScrolled counts pixels done: at 0.01 s per pixel, steps
    // of 0.025 s give 2.5, then 5.0, scrolling 2 then 3.
    liveFraction += seconds / secondsPerPixel;
    const double n = std::trunc(liveFraction - liveScrolled);
    // Less than one whole pixel waits for later calls.
    if (!(std::fabs(n) >= 1.0) || !std::isfinite(n)) return;
    const int32_t step = clampedTrunc(n);
    liveScrolled += step;
    ScrollLive(step);
}

CRect ChartViewLogic::LiveScrollRect() const {
    if (screenTraces.empty()) return CRect();
    CRect rect = chartRect;
    // When the first trace's data ends inside the chart, only the part up to that end scrolls.
    const int64_t e = int64_t(screenTraces.at(0)->lastPixel) - scrollOrigin;
    if (e > 0) rect.right = int32_t(std::min<int64_t>(rect.right, int64_t(rect.left) + e));
    return rect;
}

void ChartViewLogic::ScrollLive(int32_t n) {
    if (screenTraces.empty()) return;
    m_host.scrollLive(LiveScrollRect(), n);
}

void ChartViewLogic::InsertMarkerAtCursor() {
    if (!running())
        m_doc.NewMarker(&m_markerView, (double(scrollOrigin) + cursorX) * secondsPerPixel, nullptr, nullptr);
    else
        InsertLiveMarker(nullptr);
}

void ChartViewLogic::InsertLiveMarker(const char* label) {
    CScreenTrace* st = activeScreenTrace();
    if (!st) return;
    const std::string stamp = TimeStampText();
    // lastPixel - 1 is the last pixel that holds data.
    m_doc.NewMarker(&m_markerView, (double(st->lastPixel) - 1.0) * secondsPerPixel, label, stamp.c_str());
}
