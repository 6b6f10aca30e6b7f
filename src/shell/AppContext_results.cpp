// The application context's results tables: each opens through the results template and
// ties its pointer to the table, which nulls it when it closes.

#include <string>

#include "platform/base/Log.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/StringTable.h"
#include "shell/AppContext.h"
#include "shell/ResultDoc.h"

namespace {

// Returns null when there is no template, the open fails, or the template makes something other
// than a CResultDoc; that last case is logged and the document closed so it does not linger.
CResultDoc* openTable(CDocTemplate* resultsTemplate, const std::string& path) {
    if (resultsTemplate == nullptr) return nullptr;
    CDocument* doc = resultsTemplate->OpenDocumentFile(path, true);
    auto* table = dynamic_cast<CResultDoc*>(doc);
    if (doc != nullptr && table == nullptr) {
        LogPrintf("results template made a %s, not a table\n", doc->GetRuntimeClass()->m_lpszClassName);
        doc->OnCloseDocument();
    }
    return table;
}

} // namespace

// holder points to a member, so one routine serves every named table; each call opens a new
// untitled table.
void AppContext::openNamed(CResultDoc* AppContext::*holder, const std::string& title) {
    CResultDoc* table = openTable(resultsTemplate, std::string());
    if (table == nullptr) return;
    // Tied before titling, so the field is nulled whenever the table closes from here on.
    tie(this->*holder, table);
    table->SetTitle(title);
}

void AppContext::OpenDiameterResults() {
    openNamed(&AppContext::diameterResults, LoadStringText(11023));
}
void AppContext::OpenImageResults() {
    openNamed(&AppContext::imageResults, LoadStringText(11038));
}
void AppContext::OpenVoronoiResults() {
    // Unlike its neighbours, this title is a literal rather than a string-table text.
    openNamed(&AppContext::voronoiResults, "Voronoi-Results");
}
void AppContext::OpenLoopResults() {
    openNamed(&AppContext::loopResults, LoadStringText(11066));
}
void AppContext::OpenSlopeVelocityResults() {
    openNamed(&AppContext::slopeVelocityResults, LoadStringText(11112));
}
void AppContext::OpenFcfResults() {
    openNamed(&AppContext::fcfResults, LoadStringText(11029));
}

void AppContext::OpenChartResults() {
    openNamed(&AppContext::chartResults, LoadStringText(11016));
}

void AppContext::OpenMeasurementResults(const char* path) {
    if (CResultDoc* old = measurementResults) {
        // Unsaved rows are the user's to keep or drop.
        if (!old->SaveModified()) return;
        old->OnCloseDocument(); // its destructor nulls the pointer
        measurementResults = nullptr;
    }
    // A null or empty path opens an untitled table titled with text 11113; otherwise the file at
    // path opens.
    const bool fresh = path == nullptr || *path == '\0';
    CResultDoc* table = openTable(resultsTemplate, fresh ? std::string() : std::string(path));
    // Assigned before the check, so a failed open leaves the field null.
    measurementResults = table;
    if (table == nullptr) return;
    tie(measurementResults, table);
    if (fresh) table->SetTitle(LoadStringText(11113));
}
