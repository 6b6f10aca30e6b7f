#include "linescan/ui/LiveLineScanView.h"

#include "charts/ui/AxisRulerQt.h"
#include "platform/base/Log.h"

LiveLineScanView::LiveLineScanView(ZlineScanDoc& doc, QWidget* parent)
    : ZlineScanView(doc, parent), m_liveDoc(doc) {}

void LiveLineScanView::FitTimeAxis() {
    if (!m_liveScale) m_liveScale = logic().secondsPerPixel;
    ZchartView::FitTimeAxis();
}

void LiveLineScanView::StartMonitor() {
    if (m_liveScale) {
        logic().SetSecondsPerPixel(*m_liveScale);
        m_liveScale.reset();
    }
    ZchartView::StartMonitor();
    m_velocity.clear();
    m_shownAt = m_loggedAt = 0.0;
    setStatusLine(kVelocityLine, m_velocity);
    // The new run is 0 s on the ruler.
    refreshTimeRuler();
}

void LiveLineScanView::AdvanceLiveScroll(double seconds) {
    ZchartView::AdvanceLiveScroll(seconds);
    // The rows move towards the ring's start while the run's seconds grow: the labels move
    // with them.
    refreshTimeRuler();
    refreshVelocity();
}

void LiveLineScanView::ShowAuxStatus() {
    setStatusLine(kVelocityLine, m_velocity);
}

void LiveLineScanView::refreshTimeRuler() {
    // Redrawn only when a label moves by a pixel: this runs for every field.
    const int32_t origin = logic().RunRulerOrigin(logic().scrollOrigin, m_liveDoc.RunStartTime());
    if (origin != xRuler().Axis().origin) ZchartView::setTimeRulerOrigin(origin, true);
}

void LiveLineScanView::setTimeRulerOrigin(int32_t origin, bool redraw) {
    ZchartView::setTimeRulerOrigin(logic().RunRulerOrigin(origin, m_liveDoc.RunStartTime()), redraw);
}

void LiveLineScanView::setStatusLine(int line, const std::string& text) {
    // The x read-out counts as the ruler does.
    ZchartView::setStatusLine(
        line, line == 1 ? logic().XStatus(logic().RunStartPixel(m_liveDoc.RunStartTime())) : text);
}

void LiveLineScanView::refreshVelocity() {
    const double now = m_liveDoc.runSeconds;
    if (now - m_shownAt < kVelocityRefresh) return;
    m_shownAt = now;
    const std::string text = m_liveDoc.LiveVelocityText(kVelocitySeconds);
    if (text.empty()) return;
    // Written at every refresh, not only when the text changes: the window may not have
    // held the status box when the text last changed.
    m_velocity = "velocity = " + text;
    setStatusLine(kVelocityLine, m_velocity);
    if (now - m_loggedAt < kVelocityLogSeconds) return;
    m_loggedAt = now;
    // The span of the run the ruler shows, with the velocity beside it.
    const double left = double(xRuler().Axis().origin) * logic().secondsPerPixel;
    const double right = left + double(logic().chartWidth()) * logic().secondsPerPixel;
    LogPrintf("linescan %s: %.1f to %.1f s, %s\n", m_liveDoc.GetTitle().c_str(), left, right,
              m_velocity.c_str());
}
