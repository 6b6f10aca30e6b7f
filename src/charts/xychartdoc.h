#pragma once
// The XY chart: every trace is drawn against the document's first trace instead of
// against time. The line-scan results fill it; the file is the chart file (".zzxy").

#include "charts/ZchartDoc.h"
#include "shell/Neighbours.h"
#include "shell/SlotClaim.h"

class xychartdoc : public ZchartDoc, public IXYChart {
    DECLARE_DYNCREATE(xychartdoc)
public:
    xychartdoc();

    // Takes slot when it is free and clears it as the document goes; true when it holds it.
    bool ClaimSlot(IXYChart*& slot) { return m_claim.take(slot, this); }

    // Adds a copy of the trace marked to be drawn against the first; nothing for a
    // null trace or a copy without data.
    ZZTrace* AddXYTrace(const ZZTrace* trace) override;

    // As the line scans' chart.
    ZZTrace* AddPlainTrace(const ZZTrace* trace) override { return AddTraceCopy(trace, false); }
    ZZTrace* TraceAt(intptr_t slot) const override { return content.TraceAt(slot); }
    void ShowChartWindow(int nCmdShow) override { ShowFirstView(nCmdShow); }
    CDocument& chartDocument() override { return *this; }

private:
    SlotClaim<IXYChart> m_claim;
};
