#include "charts/ChartResults.h"

#include <cstdint>

#include "charts/TraceCalculations.h"
#include "platform/base/Log.h"
#include "shell/AppContext.h"
#include "shell/ResultDoc.h"
#include "signal/C2DTrace.h"

bool AddChartResultRow(AppContext& context, const CResultRecord& record, const CdbDocument& measured) {
    if (context.chartResults == nullptr) {
        context.OpenChartResults();
        if (context.chartResults == nullptr) return false;
        context.chartResults->AddColumns(9, tracecalc::kChartResultsColumns);
    }
    return context.chartResults->AddRow(record, measured);
}

void AttachTraceProfile(AppContext& context, const TraceProfileSource& src) {
    auto* spectrum = dynamic_cast<C2DTrace*>(src.active);
    if (context.traceProfile == nullptr || spectrum == nullptr) return;
    context.traceProfile->PrepareRowTrace(src.view, src.chartTitle + spectrum->name, spectrum);
}

bool RefreshTraceProfile(AppContext& context, const TraceProfileSource& src) {
    ITraceProfile* profile = context.traceProfile;
    auto* spectrum = dynamic_cast<C2DTrace*>(src.active);
    if (profile == nullptr || spectrum == nullptr || spectrum->data == nullptr) return false;
    if (profile->SourceView() != src.view) AttachTraceProfile(context, src);
    const CdataVect* data = profile->GetTraceData();
    if (data == nullptr || data->count != spectrum->data->width) {
        AttachTraceProfile(context, src);
        data = profile->GetTraceData();
    }
    ZZTrace* trace = profile->ProfileTrace();
    if (data == nullptr || trace == nullptr || src.row < 0) return false;
    return tracecalc::copySpectrumRow(*spectrum, src.row, *trace);
}

void ForgetTraceProfileSource(AppContext& context, const void* view) {
    ITraceProfile* profile = context.traceProfile;
    if (profile != nullptr && view != nullptr && profile->SourceView() == view) profile->ForgetSourceView();
}
