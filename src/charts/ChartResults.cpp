#include "charts/ChartResults.h"

#include <cstdint>

#include "charts/TraceCalculations.h"
#include "charts/ZchartDoc.h"
#include "platform/base/Log.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/StringTable.h"
#include "shell/ResultDoc.h"
#include "shell/TemplateTable.h"
#include "signal/C2DTrace.h"

CResultDoc* theChartResults = nullptr;
ITraceProfile* theTraceProfileDoc = nullptr;

void ZchartDoc::OpenChartResults() {
    if (theChartResults != nullptr || theResultsTemplate == nullptr) return;
    CDocument* doc = theResultsTemplate->OpenDocumentFile(std::string(), true);
    auto* table = dynamic_cast<CResultDoc*>(doc);
    if (table == nullptr) {
        if (doc != nullptr) doc->OnCloseDocument();
        return;
    }
    theChartResults = table;
    table->RegisterOwnerPointer(&theChartResults);
    table->SetTitle(LoadStringText(11016));
}

bool AddChartResultRow(const CResultRecord& record) {
    if (theChartResults == nullptr) {
        ZchartDoc::OpenChartResults();
        if (theChartResults == nullptr) return false;
        theChartResults->AddColumns(9, tracecalc::kChartResultsColumns);
    }
    return theChartResults->AddRow(record);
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
