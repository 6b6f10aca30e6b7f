#include "charts/ChartResults.h"

#include <cstdint>

#include "charts/TraceCalculations.h"
#include "platform/base/Log.h"
#include "shell/AppContext.h"
#include "shell/ResultDoc.h"
#include "signal/C2DTrace.h"

ITraceProfile* theTraceProfileDoc = nullptr;

bool AddChartResultRow(AppContext& context, const CResultRecord& record) {
    if (context.chartResults == nullptr) {
        context.OpenChartResults();
        if (context.chartResults == nullptr) return false;
        context.chartResults->AddColumns(9, tracecalc::kChartResultsColumns);
    }
    return context.chartResults->AddRow(record);
}

void AttachTraceProfile(const TraceProfileSource& src) {
    auto* spectrum = dynamic_cast<C2DTrace*>(src.active);
    if (theTraceProfileDoc == nullptr || spectrum == nullptr) return;
    theTraceProfileDoc->PrepareRowTrace(src.view, src.chartTitle + spectrum->name, spectrum);
}

bool RefreshTraceProfile(const TraceProfileSource& src) {
    auto* spectrum = dynamic_cast<C2DTrace*>(src.active);
    if (theTraceProfileDoc == nullptr || spectrum == nullptr || spectrum->data == nullptr) return false;
    if (theTraceProfileDoc->SourceView() != src.view) AttachTraceProfile(src);
    const CdataVect* data = theTraceProfileDoc->GetTraceData();
    if (data == nullptr || data->count != spectrum->data->width) {
        AttachTraceProfile(src);
        data = theTraceProfileDoc->GetTraceData();
    }
    ZZTrace* profile = theTraceProfileDoc->ProfileTrace();
    if (data == nullptr || profile == nullptr || src.row < 0) return false;
    return tracecalc::copySpectrumRow(*spectrum, src.row, *profile);
}

void ForgetTraceProfileSource(const void* view) {
    if (theTraceProfileDoc != nullptr && view != nullptr && theTraceProfileDoc->SourceView() == view)
        theTraceProfileDoc->ForgetSourceView();
}
