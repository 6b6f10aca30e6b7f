#pragma once
// The XY chart: every trace is drawn against the document's first trace instead of
// against time. The line-scan results fill it; the file is the chart file (".zzxy").

#include "charts/ZchartDoc.h"
#include "shell/Neighbours.h"

class xychartdoc : public ZchartDoc, public IXYChart {
    DECLARE_DYNCREATE(xychartdoc)
public:
    xychartdoc();
    // Clears its context's XY chart when it is that one.
    ~xychartdoc() override;

    // Adds a copy of the trace marked to be drawn against the first; nothing for a
    // null trace or a copy without data.
    ZZTrace* AddXYTrace(const ZZTrace* trace) override;

    // As the line scans' chart.
    ZZTrace* AddPlainTrace(const ZZTrace* trace) override { return AddTraceCopy(trace, false); }
    ZZTrace* TraceAt(intptr_t slot) const override { return content.TraceAt(slot); }
    void ShowChartWindow(int nCmdShow) override { ShowFirstView(nCmdShow); }
    CDocument& chartDocument() override { return *this; }
};
