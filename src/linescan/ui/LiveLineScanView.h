#pragma once
// The window of the live line scan: a line-scan view whose Run and Stop the document drives
// from the video's start and stop, and which scrolls by each committed row.

#include "linescan/ZlineScanDoc.h"
#include "linescan/ui/ZlineScanBaseView.h"

class LiveLineScanView : public ZlineScanView, public ILineScanMonitorView {
    Q_OBJECT
public:
    explicit LiveLineScanView(ZlineScanDoc& doc, QWidget* parent = nullptr) : ZlineScanView(doc, parent) {}

    void StartMonitor() override { ZchartView::StartMonitor(); }
    void StopMonitor() override { ZchartView::StopMonitor(); }
    void AdvanceLiveScroll(double seconds) override { ZchartView::AdvanceLiveScroll(seconds); }
    bool VelocitySelection(ZZTrace* trace, int32_t* first, int32_t* last) override {
        return logic().GetSelection(trace, first, last);
    }
};
