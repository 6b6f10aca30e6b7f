#pragma once
// The window of the live line scan: a chart view whose Run and Stop the document drives
// from the video's start and stop, and which scrolls by each committed row.

#include "charts/ui/ZchartView.h"
#include "linescan/ZlineScanDoc.h"

class LiveLineScanChartView : public ZchartView, public ILineScanMonitorView {
    Q_OBJECT
public:
    explicit LiveLineScanChartView(ZlineScanDoc& doc, QWidget* parent = nullptr) : ZchartView(doc, parent) {}

    void StartMonitor() override { ZchartView::StartMonitor(); }
    void StopMonitor() override { ZchartView::StopMonitor(); }
    void AdvanceLiveScroll(double seconds) override { ZchartView::AdvanceLiveScroll(seconds); }
};

// The live template's view; the line-scan view takes its place when it comes.
using LiveLineScanView = LiveLineScanChartView;
