// The results tables: each opens through the results template and
// ties its pointer to the table, which nulls it when it closes.

#include <string>

#include "platform/base/Log.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/StringTable.h"
#include "shell/ResultDoc.h"
#include "shell/ResultTables.h"

namespace {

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

ResultTables::~ResultTables() {
    forgetResults();
}

void ResultTables::tie(CResultDoc*& holder, CResultDoc* table) {
    holder = table;
    table->RegisterOwnerPointer(&holder);
    std::erase_if(m_ties, [&](const auto& t) { return t.first == &holder; });
    m_ties.emplace_back(&holder, table);
}

void ResultTables::forgetResults() {
    // A table still open would null its pointer when it closes, after this set may be
    // gone. A pointer set by hand (tests) was never tied and its table is not touched.
    for (const auto& [holder, table] : m_ties)
        if (*holder == table) table->ForgetOwnerPointer(holder);
    m_ties.clear();
    for (CResultDoc* ResultTables::*table :
         {&ResultTables::diameterResults, &ResultTables::imageResults, &ResultTables::voronoiResults,
          &ResultTables::loopResults, &ResultTables::slopeVelocityResults, &ResultTables::measurementResults,
          &ResultTables::fcfResults, &ResultTables::chartResults})
        this->*table = nullptr;
}

void ResultTables::openNamed(CResultDoc* ResultTables::*holder, const std::string& title) {
    CResultDoc* table = openTable(resultsTemplate, std::string());
    if (table == nullptr) return;
    tie(this->*holder, table);
    table->SetTitle(title);
}

void ResultTables::OpenDiameterResults() {
    openNamed(&ResultTables::diameterResults, LoadStringText(11023));
}
void ResultTables::OpenImageResults() {
    openNamed(&ResultTables::imageResults, LoadStringText(11038));
}
void ResultTables::OpenVoronoiResults() {
    openNamed(&ResultTables::voronoiResults, "Voronoi-Results");
}
void ResultTables::OpenLoopResults() {
    openNamed(&ResultTables::loopResults, LoadStringText(11066));
}
void ResultTables::OpenSlopeVelocityResults() {
    openNamed(&ResultTables::slopeVelocityResults, LoadStringText(11112));
}
void ResultTables::OpenFcfResults() {
    openNamed(&ResultTables::fcfResults, LoadStringText(11029));
}

void ResultTables::OpenChartResults() {
    openNamed(&ResultTables::chartResults, LoadStringText(11016));
}

void ResultTables::OpenMeasurementResults(const char* path) {
    if (CResultDoc* old = measurementResults) {
        // Unsaved rows are the user's to keep or drop.
        if (!old->SaveModified()) return;
        old->OnCloseDocument(); // its destructor nulls the pointer
        measurementResults = nullptr;
    }
    const bool fresh = path == nullptr || *path == '\0';
    CResultDoc* table = openTable(resultsTemplate, fresh ? std::string() : std::string(path));
    measurementResults = table;
    if (table == nullptr) return;
    tie(measurementResults, table);
    if (fresh) table->SetTitle(LoadStringText(11113));
}
