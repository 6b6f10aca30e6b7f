/*
 * Connects chart views to the program's "Chart Results" table and its profile chart, both reached
 * through pointers in the result tables and registrations. AddChartResultRow opens the table on
 * first use and gives a new table its columns once. The profile functions act only on a
 * two-dimensional active trace: they re-attach the profile when another view or a different row
 * length filled it last, then copy the cursor's row into the profile trace.
 */
#include "charts/ChartResults.h"

#include <cstdint>

#include "charts/TraceCalculations.h"
#include "platform/base/Log.h"
#include "shell/Registrations.h"
#include "shell/ResultDoc.h"
#include "shell/ResultTables.h"
#include "signal/C2DTrace.h"

bool AddChartResultRow(ResultTables& tables, const CResultRecord& record, const CdbDocument& measured) {
    if (tables.chartResults == nullptr) {
        tables.OpenChartResults();
        if (tables.chartResults == nullptr) return false;
        // Columns are added only to a table just opened, never again on later rows.
        tables.chartResults->AddColumns(9, tracecalc::kChartResultsColumns);
    }
    return tables.chartResults->AddRow(record, measured);
}

void AttachTraceProfile(Registrations& registered, const TraceProfileSource& src) {
    auto* spectrum = dynamic_cast<C2DTrace*>(src.active);
    if (registered.traceProfile == nullptr || spectrum == nullptr) return;
    // The profile's title is the chart title followed directly by the spectrum name, with nothing
    // between them.
    registered.traceProfile->PrepareRowTrace(src.view, src.chartTitle + spectrum->name, spectrum);
}

bool RefreshTraceProfile(Registrations& registered, const TraceProfileSource& src) {
    ITraceProfile* profile = registered.traceProfile;
    auto* spectrum = dynamic_cast<C2DTrace*>(src.active);
    if (profile == nullptr || spectrum == nullptr || spectrum->data == nullptr) return false;
    // The last filler is recognised by address alone, which is why a view that goes must call
    // ForgetTraceProfileSource.
    if (profile->SourceView() != src.view) AttachTraceProfile(registered, src);
    const CdataVect* data = profile->GetTraceData();
    // A profile whose length differs from the spectrum's row width is prepared again before
    // copying.
    if (data == nullptr || data->count != spectrum->data->width) {
        AttachTraceProfile(registered, src);
        data = profile->GetTraceData();
    }
    ZZTrace* trace = profile->ProfileTrace();
    // A cursor off the trace (row -1) copies nothing, though the profile may already have been
    // re-attached above.
    if (data == nullptr || trace == nullptr || src.row < 0) return false;
    return tracecalc::copySpectrumRow(*spectrum, src.row, *trace);
}

void ForgetTraceProfileSource(Registrations& registered, const void* view) {
    ITraceProfile* profile = registered.traceProfile;
    if (profile != nullptr && view != nullptr && profile->SourceView() == view) profile->ForgetSourceView();
}
