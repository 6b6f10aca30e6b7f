/*
 * Fills the Trace Properties form from a trace, the view's time scale and the trace's screen
 * trace, checks the typed values and writes them back. The constructor copies each field. validate
 * refuses values that would break the screen mapping or the start time. editTraceProperties calls
 * Apply only after validate returns nothing.
 */
#include "charts/TracePropertiesDlg.h"

#include <cmath>
#include <cstdio>

#include "charts/ScreenTrace.h"
#include "signal/CdataVect.h"
#include "signal/ZZTrace.h"

CTracePropertiesDlg::CTracePropertiesDlg(const ZZTrace& trace, double viewSecondsPerPixel,
                                         const CScreenTrace& st)
    : m_name(trace.name), m_yUnits(trace.yUnits), m_xUnits(trace.xUnits),
      m_sampleInterval(trace.sampleInterval), m_yScale(trace.yScale), m_yOffset(trace.yOffset),
      m_timeScale(viewSecondsPerPixel), m_valueScale(st.unitsPerPixel), m_start(trace.startMs * 0.001),
      m_offset(st.offsetPixels), m_colour(trace.colour), m_yGroup(trace.yGroup), m_points(trace.showPoints),
      m_pointSize(trace.pointSize) {
    char text[40];
    // A trace without a data vector shows "0 samples".
    std::snprintf(text, sizeof text, "%li samples", long(trace.data != nullptr ? trace.data->count : 0));
    m_length = text;
}

std::optional<std::string> CTracePropertiesDlg::validate() const {
    // Written as !(x > 0) so that NaN is refused as well as 0 and negative values.
    if (!(m_sampleInterval > 0.0) || !std::isfinite(m_sampleInterval))
        return "The sample interval (X units per data point) must be greater than 0.";
    if (!(m_timeScale > 0.0) || !std::isfinite(m_timeScale))
        return "The X scale (X units per pixel) must be greater than 0.";
    // The limit keeps the start in milliseconds within a signed 32-bit int, so the largest
    // accepted magnitude is 2147483.647 s.
    if (!std::isfinite(m_yOffset) || !std::isfinite(m_start) || std::fabs(m_start) * 1000.0 > 2147483647.0)
        return "The Y zero adjust and the start position must be numbers a trace can hold.";
    return std::nullopt;
}

void CTracePropertiesDlg::Apply(ZZTrace& trace, CScreenTrace& st) const {
    trace.setName(m_name);
    trace.setXUnits(m_xUnits);
    trace.setUnits(m_yUnits);
    trace.setSampleInterval(m_sampleInterval);
    trace.setScale(m_yScale);
    trace.setOffset(m_yOffset);
    trace.yGroup = m_yGroup;
    trace.setStartTime(m_start);
    // The time scale and pixel offset go to the screen trace, not to the trace.
    st.SetSecondsPerPixel(m_timeScale);
    st.SetOffsetPixels(m_offset);
    trace.setColour(m_colour);
    trace.showPoints = m_points;
    trace.pointSize = m_pointSize;
}
