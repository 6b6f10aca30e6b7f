/*
 * Computes the page arithmetic of a printed chart and holds screen traces at printer scales while
 * printing. printStretch puts each shown trace at the printer's time scale, reads its pixel extent
 * or earliest run-start marker, and then puts the scale back. CountPrintPages, pageOrigin and
 * pageOf cut that stretch into page-width pieces. PrintScaledTrace changes one trace's time scale,
 * value scale and offset for its lifetime, and its destructor restores both the screen trace and
 * the trace's stored display fields.
 */
#include "charts/ChartPrint.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "charts/ChartViewLogic.h"
#include "charts/ScreenTrace.h"
#include "charts/ScreenTraceMap.h"
#include "signal/ZZTrace.h"

namespace chartprint {

std::vector<CScreenTrace*> distinctRulerTraces(const CScreenTraceMap& traces) {
    std::vector<CScreenTrace*> out;
    for (const auto& st : traces) {
        if (st->IsHidden()) continue;
        // A trace counts as seen only if a kept one has exactly equal scale and offset. The search
        // is linear, so the output keeps the map's order.
        const bool seen = std::any_of(out.begin(), out.end(), [&](const CScreenTrace* o) {
            return o->unitsPerPixel == st->unitsPerPixel && o->offsetPixels == st->offsetPixels;
        });
        if (!seen) out.push_back(st.get());
    }
    return out;
}

PrintStretch printStretch(const CScreenTraceMap& traces, const CMarkerList& markers, double printScaleX) {
    int64_t first = INT64_MAX, end = INT64_MIN;
    for (const auto& st : traces) {
        if (st->IsHidden()) continue;
        const double seconds = st->secondsPerPixel;
        // The stored display scale is saved here and written back after the scale is restored, so
        // printing leaves it as the screen had it.
        const double displayX = st->trace != nullptr ? st->trace->displayXScale : 0.0;
        st->SetSecondsPerPixel(seconds * printScaleX);
        const std::optional<double> run = earliestRunStart(markers, *st, st->secondsPerPixel);
        // A trace with a run start inside its data starts at that marker's floored pixel; any
        // other trace starts at its first pixel.
        first = std::min<int64_t>(first, run ? int64_t(std::floor(*run)) : st->firstPixel);
        end = std::max<int64_t>(end, st->lastPixel);
        st->SetSecondsPerPixel(seconds);
        if (st->trace != nullptr) st->trace->displayXScale = displayX;
    }
    // With no trace shown, first stays INT64_MAX and end INT64_MIN, which gives the empty stretch.
    if (first >= end) return {};
    return {int32_t(first), int32_t(end)};
}

int32_t CountPrintPages(const PrintStretch& stretch, int32_t pageWidth) {
    if (pageWidth <= 0 || stretch.end <= stretch.first) return 1;
    const int64_t width = int64_t(stretch.end) - stretch.first;
    // This is a ceiling division: a width of 2500 on 1000-pixel pages gives 3 pages, capped at
    // INT32_MAX.
    return int32_t(std::min<int64_t>((width + pageWidth - 1) / pageWidth, INT32_MAX));
}

int32_t pageOrigin(int32_t page, const PrintStretch& stretch, int32_t pageWidth) {
    // Pages count from 1, and a page width below 1 is taken as 1. With first 200 and width 1000,
    // page 3 starts at 2200.
    const int64_t x = stretch.first + int64_t(page - 1) * std::max(pageWidth, 1);
    return int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
}

int32_t pageOf(int32_t x, const PrintStretch& stretch, int32_t pageWidth) {
    if (pageWidth <= 0 || x <= stretch.first) return 1;
    // With first 200 and width 1000, pixel 2199 gives 1999 / 1000 + 1 = page 2; a pixel past the
    // end gets the last page.
    const int64_t page = (int64_t(x) - stretch.first) / pageWidth + 1;
    return int32_t(std::min<int64_t>(page, CountPrintPages(stretch, pageWidth)));
}

PrintScaledTrace::PrintScaledTrace(CScreenTrace& trace, double printScaleX, double printScaleY)
    : m_trace(trace), m_seconds(trace.secondsPerPixel), m_units(trace.unitsPerPixel),
      m_displayX(trace.trace != nullptr ? trace.trace->displayXScale : 0.0),
      m_displayY(trace.trace != nullptr ? trace.trace->displayYScale : 0.0), m_offset(trace.offsetPixels),
      m_displayOffset(trace.trace != nullptr ? trace.trace->displayYOffset : 0) {
    trace.SetSecondsPerPixel(m_seconds * printScaleX);
    trace.SetUnitsPerPixel(m_units * printScaleY);
    // The offset shrinks with the finer value scale and is truncated: printScaleY 2 turns an
    // offset of 40 into 20.
    trace.SetOffsetPixels(int32_t(m_offset / printScaleY));
}

PrintScaledTrace::~PrintScaledTrace() {
    m_trace.SetSecondsPerPixel(m_seconds);
    m_trace.SetUnitsPerPixel(m_units);
    m_trace.SetOffsetPixels(m_offset);
    // The stored display fields stay as the screen had them.
    if (m_trace.trace != nullptr) {
        m_trace.trace->displayXScale = m_displayX;
        m_trace.trace->displayYScale = m_displayY;
        m_trace.trace->displayYOffset = m_displayOffset;
    }
}

} // namespace chartprint
