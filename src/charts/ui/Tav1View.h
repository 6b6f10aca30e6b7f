#pragma once
// The monitor window of the instrument input: the chart of the velocity ("CBV"), spectrum and
// raw traces scrolling as the blocks come in, with the monitor commands (laser, save image
// with a marker, bandwidth down and up) and the bandwidth in line 5 of the status box.

#include "charts/Tav1Doc.h"
#include "charts/ui/ZcommonTAVView.h"

class CCmdUI;

class Ctav1View : public ZcommonTAVView, public ITav1MonitorView {
    Q_OBJECT
    DECLARE_DYNAMIC(Ctav1View)
public:
    explicit Ctav1View(Ctav1Doc& doc, QWidget* parent = nullptr);
    ~Ctav1View() override;

    Ctav1Doc& GetDocument() const { return m_tav1Doc; }

    // ---- the monitor (ITav1MonitorView)
    void OnUpdate(CView* sender, intptr_t hint, CObject* hintObject) override;
    void StartMonitor() override;
    void StopMonitor() override { ZchartView::StopMonitor(); }
    void AdvanceLiveScroll(double seconds) override;

    // ---- the time ruler and the x read-out count the seconds since the run began
    void setTimeRulerOrigin(int32_t origin, bool redraw) override;
    void setStatusLine(int line, const std::string& text) override;

    // Line 5: "BW=%.2fkHz".
    void ShowAuxStatus() override;
    // The raw samples first, beneath the spectrum and the lines.
    void DrawTraces(QPainter& painter, const QRect& chart, int32_t x0, int32_t x1) override;

    // ---- commands
    void OnRunMonitor() { StartMonitor(); }
    void OnStopMonitor();
    void OnUpdateRunMonitor(CCmdUI* cmd);
    void OnUpdateStopMonitor(CCmdUI* cmd);
    void OnLaser();
    void OnUpdateLaser(CCmdUI* cmd);
    void OnSaveImage();
    void OnDecreaseBandwidth();
    void OnIncreaseBandwidth();

    DECLARE_MESSAGE_MAP()

private:
    void changeBandwidth(int delta);
    void refreshTimeRuler();

    Ctav1Doc& m_tav1Doc;
};
