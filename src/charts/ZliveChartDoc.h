#pragma once
// The live chart: one prepared trace whose samples another window (the grey-level
// profile, the histogram, a spectrum row, a line-scan result) replaces whenever it
// has something new to show. The window finds the document through a pointer of its
// own in the application context, which the document claims and clears when it goes,
// so the window never writes into a closed chart.

#include <cstdint>
#include <string>
#include <utility>

#include "charts/ChartResults.h"
#include "charts/ZchartDoc.h"
#include "shell/Neighbours.h"
#include "shell/SlotClaim.h"

class C2DTrace;
class CView;
class CdataVect;

// It is also the row profile of a spectrum that chart views fill (ITraceProfile), and
// the profile and histogram an image view fills (ILiveChart).
class ZliveChartDoc : public ZchartDoc, public ITraceProfile, public ILiveChart, private IChartTraceWatcher {
    DECLARE_DYNCREATE(ZliveChartDoc)
public:
    ZliveChartDoc();
    ~ZliveChartDoc() override;

    // The chart's, then flags 2 and 8: no cut, delete or paste of traces, Save writes a copy.
    bool OnNewDocument() override;
    // Forgets the trace; the chart's deletes it.
    void DeleteContents() override;

    // The trace's vector for count samples of element code `type`, made when there is
    // none. A trace of the same length is kept as it is (fillers call this on every
    // mouse move); another length is resized. *count := the trace's length. Null
    // when no vector could be made. A trace that now spans another stretch is shown
    // whole across every view.
    CdataVect* PrepareTrace(CView* source, int32_t* count, double interval, const std::string& xUnits,
                            const std::string& name, int32_t type, const std::string& yUnits) override;
    // A one-dimensional trace as long as one row of `source`, of its element type,
    // shown over the source's value axis.
    CdataVect* PrepareRowTrace(CView* source, const std::string& name, const C2DTrace& source2D);
    // Null without a trace.
    CdataVect* GetTraceData() const override;

    ZZTrace* trace() const { return m_trace; }
    CView* sourceView() const override { return m_sourceView; }

    // As the row profile: the view is the CView a chart view passed.
    CdataVect* PrepareRowTrace(const void* sourceView, const std::string& name, C2DTrace* source) override;
    CdataVect* GetTraceData() override { return std::as_const(*this).GetTraceData(); }
    const void* SourceView() const override { return m_sourceView; }
    void ForgetSourceView() override { m_sourceView = nullptr; }
    ZZTrace* ProfileTrace() override { return m_trace; }
    CDocument& ProfileDocument() override { return *this; }
    bool ClaimSlot(ITraceProfile*& slot) override { return m_profileClaim.take(slot, this); }

    // As an image view's live chart.
    void ScrollToStart() override { ZchartDoc::ScrollToStart(); }
    // The whole trace across the chart, then its values scaled to the height.
    void AutoScaleActiveTrace() override;
    void SetSelection(int32_t first, int32_t last) override { ZchartDoc::SetSelection(first, last); }
    void ShowChartWindow() override;
    CDocument& chartDocument() override { return *this; }
    bool ClaimSlot(ILiveChart*& slot) override { return m_liveClaim.take(slot, this); }

private:
    void OnTraceRemoved(ZZTrace* trace) override;

    CView* m_sourceView = nullptr;           // not owned
    ZZTrace* m_trace = nullptr;              // owned through the trace list
    SlotClaim<ITraceProfile> m_profileClaim; // the chart views' profile pointer
    SlotClaim<ILiveChart> m_liveClaim;       // its filler's pointer: a profile, histogram, limit chart
};
