#pragma once
// The window of the live line scan: a line-scan view whose Run and Stop the document drives
// from the video's start and stop, and which scrolls by each committed row. While the scan
// runs its time ruler counts the run's seconds, so the labels move with the rows, and its
// status shows the velocity of the newest rows.

#include <optional>
#include <string>

#include "linescan/ZlineScanDoc.h"
#include "linescan/ui/ZlineScanBaseView.h"

class LiveLineScanView : public ZlineScanView, public ILineScanMonitorView {
    Q_OBJECT
public:
    // The velocity shown is that of the rows of the last kVelocitySeconds, renewed every
    // kVelocityRefresh seconds of the run; every kVelocityLogSeconds the log gets it with the
    // span the ruler shows.
    static constexpr double kVelocitySeconds = 2.0;
    static constexpr double kVelocityRefresh = 0.5;
    static constexpr double kVelocityLogSeconds = 5.0;
    // The status line it is shown on (the one the chart views leave to theirs).
    static constexpr int kVelocityLine = 5;

    explicit LiveLineScanView(ZlineScanDoc& doc, QWidget* parent = nullptr);

    // A run scrolls at the scale the window had before a recording's scan was shown whole.
    void StartMonitor() override;
    void FitTimeAxis() override;
    void StopMonitor() override { ZchartView::StopMonitor(); }
    void AdvanceLiveScroll(double seconds) override;
    bool VelocitySelection(ZZTrace* trace, int32_t* first, int32_t* last) override {
        return logic().GetSelection(trace, first, last);
    }
    void ShowAuxStatus() override;
    // "velocity = " and the results line's text; empty before the run has a row.
    const std::string& velocityStatus() const { return m_velocity; }

protected:
    void setTimeRulerOrigin(int32_t origin, bool redraw) override;
    void setStatusLine(int line, const std::string& text) override;

private:
    void refreshTimeRuler();
    void refreshVelocity();

    ZlineScanDoc& m_liveDoc;
    std::string m_velocity;
    // Run seconds at the last velocity shown and logged.
    double m_shownAt = 0.0, m_loggedAt = 0.0;
    // The time scale before a scan was shown whole; none while it is the live scale.
    std::optional<double> m_liveScale;
};
