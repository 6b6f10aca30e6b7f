#pragma once
// The window of a line scan: the chart view of its scan and velocity traces, with the
// slope segments drawn over the traces (number and velocity beside each) and edited with
// the mouse. The segment being placed is drawn as a rubber line over the chart in the
// paint pass. ZlineScanView adds the live video's start and stop for the live scan.

#include <memory>
#include <optional>

class QToolBar;

#include "charts/ui/ZchartView.h"
#include "linescan/LineScanViewCommands.h"
#include "linescan/ui/ScanBandCommands.h"
#include "platform/framework/CmdTarget.h"

class ZlineScanBaseDoc;

class ZlineScanBaseView : public ZchartView {
    Q_OBJECT
    DECLARE_DYNAMIC(ZlineScanBaseView)
public:
    explicit ZlineScanBaseView(ZlineScanBaseDoc& doc, QWidget* parent = nullptr);
    ~ZlineScanBaseView() override;

    ZlineScanBaseDoc& scanDocument() const { return m_scanDoc; }
    const SlopeSegmentEditor& editor() const { return m_editor; }
    // How segment ends map to this view's pixels; none without a screen trace of the scan.
    std::optional<SegmentPixelMap> segmentMap() const;

    void DrawTraces(QPainter& painter, const QRect& chart, int32_t x0, int32_t x1) override;
    void OnActivateView(bool activate, CView* activateView, CView* deactiveView) override;
    // A scan opened from its file is shown whole: at one row a pixel its seconds of rows
    // would sit at the start of an axis many times as long.
    void OnUpdate(CView* sender, intptr_t hint, CObject* hintObject) override;

    // ---- commands
    void OnCbvParameters();
    void OnInterpolate();
    void OnDimensionLines();
    void OnUpdateDimensionLines(CCmdUI* cmd);
    void OnCancelTool();
    void OnDeleteSegment();
    void OnUpdateDeleteSegment(CCmdUI* cmd);
    void OnCbvUsingFft();

    DECLARE_MESSAGE_MAP()

protected:
    // A view whose scan's band the camera gives: it has no Set trace as linescan.
    struct CameraBand {};
    ZlineScanBaseView(ZlineScanBaseDoc& doc, CameraBand, QWidget* parent = nullptr);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The segments changed: the picture is drawn again.
    void segmentsChanged();

    ZlineScanBaseDoc& m_scanDoc;
    SlopeSegmentEditor m_editor;
    // Command family: its table stands at the end of this view's; null in the live scan's.
    std::unique_ptr<ScanBandCommands> m_scanBandCommands;
    // The live scan's window scrolls its rows at the scan's own rate instead.
    bool m_fitWhenOpened = false;
};

// The view of the live line scan.
class ZlineScanView : public ZlineScanBaseView {
    Q_OBJECT
    DECLARE_DYNAMIC(ZlineScanView)
public:
    explicit ZlineScanView(ZlineScanBaseDoc& doc, QWidget* parent = nullptr);
    ~ZlineScanView() override;

    void OnStartLive();
    void OnStopLive();
    // The buttons that start and stop the live video, left of the scroll bar.
    QToolBar* liveButtons() const { return m_liveButtons; }

    DECLARE_MESSAGE_MAP()

protected:
    int32_t bottomRowHeight() const override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolBar* m_liveButtons = nullptr;
};
