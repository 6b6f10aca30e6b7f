#include "charts/ChartPrint.h"

#include <algorithm>

#include "charts/ScreenTrace.h"
#include "charts/ScreenTraceMap.h"
#include "signal/ZZTrace.h"

namespace chartprint {

std::vector<CScreenTrace*> distinctRulerTraces(const CScreenTraceMap& traces) {
    std::vector<CScreenTrace*> out;
    for (const auto& st : traces) {
        if (st->IsHidden()) continue;
        const bool seen = std::any_of(out.begin(), out.end(), [&](const CScreenTrace* o) {
            return o->unitsPerPixel == st->unitsPerPixel && o->offsetPixels == st->offsetPixels;
        });
        if (!seen) out.push_back(st.get());
    }
    return out;
}

int32_t CountPrintPages(const CScreenTraceMap& traces, double printScaleX, int32_t pageWidth) {
    if (pageWidth <= 0) return 1;
    int32_t most = 0;
    for (const auto& st : traces) {
        const double seconds = st->secondsPerPixel;
        const double displayX = st->trace != nullptr ? st->trace->displayXScale : 0.0;
        st->SetSecondsPerPixel(seconds * printScaleX);
        most = std::max(most, st->lastPixel / pageWidth);
        st->SetSecondsPerPixel(seconds);
        if (st->trace != nullptr) st->trace->displayXScale = displayX;
    }
    return 1 + most;
}

int32_t pageOf(int32_t scrollOrigin, int32_t pageWidth) {
    return pageWidth > 0 ? std::max(scrollOrigin, 0) / pageWidth + 1 : 1;
}

PrintScaledTrace::PrintScaledTrace(CScreenTrace& trace, double printScaleX, double printScaleY)
    : m_trace(trace), m_seconds(trace.secondsPerPixel), m_units(trace.unitsPerPixel),
      m_displayX(trace.trace != nullptr ? trace.trace->displayXScale : 0.0),
      m_displayY(trace.trace != nullptr ? trace.trace->displayYScale : 0.0), m_offset(trace.offsetPixels),
      m_displayOffset(trace.trace != nullptr ? trace.trace->displayYOffset : 0) {
    trace.SetSecondsPerPixel(m_seconds * printScaleX);
    trace.SetUnitsPerPixel(m_units * printScaleY);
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
