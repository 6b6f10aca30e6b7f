/*
 * Holds the program-wide results table pointers and opens each table through the results template.
 * openTable asks the template for a document and keeps it only when it is a CResultDoc. openNamed
 * then points a global at the new table, registers that global's address so the table nulls it
 * when it closes, and sets the title. OpenMeasurementResults can also open a saved file, and it
 * first closes the previous measurement table through SaveModified.
 */
#include "shell/ResultOpeners.h"

#include <string>

#include "platform/base/Log.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/StringTable.h"
#include "shell/ResultDoc.h"
#include "shell/TemplateTable.h"

CResultDoc* theDiameterResults = nullptr;
CResultDoc* theImageResults = nullptr;
CResultDoc* theVoronoiResults = nullptr;
CResultDoc* theLoopResults = nullptr;
CResultDoc* theSlopeVelocityResults = nullptr;
CResultDoc* theMeasurementResults = nullptr;
CResultDoc* theFcfResults = nullptr;

namespace {

CResultDoc* openTable(const std::string& path) {
    if (theResultsTemplate == nullptr) return nullptr;
    CDocument* doc = theResultsTemplate->OpenDocumentFile(path, true);
    auto* table = dynamic_cast<CResultDoc*>(doc);
    // A document of another class is logged and closed, and the caller gets null, just as when the
    // open failed.
    if (doc != nullptr && table == nullptr) {
        LogPrintf("results template made a %s, not a table\n", doc->GetRuntimeClass()->m_lpszClassName);
        doc->OnCloseDocument();
    }
    return table;
}

void openNamed(CResultDoc*& holder, const std::string& title) {
    // An empty path asks the template for a new, untitled table; when that fails, holder keeps its
    // old value.
    CResultDoc* table = openTable(std::string());
    if (table == nullptr) return;
    holder = table;
    table->RegisterOwnerPointer(&holder);
    table->SetTitle(title);
}

} // namespace

void OpenDiameterResults() {
    openNamed(theDiameterResults, LoadStringText(11023));
}
void OpenImageResults() {
    openNamed(theImageResults, LoadStringText(11038));
}
void OpenVoronoiResults() {
    openNamed(theVoronoiResults, "Voronoi-Results");
}
void OpenLoopResults() {
    openNamed(theLoopResults, LoadStringText(11066));
}
void OpenSlopeVelocityResults() {
    openNamed(theSlopeVelocityResults, LoadStringText(11112));
}
void OpenFcfResults() {
    openNamed(theFcfResults, LoadStringText(11029));
}

void OpenMeasurementResults(const char* path) {
    if (CResultDoc* old = theMeasurementResults) {
        // Unsaved rows are the user's to keep or drop.
        if (!old->SaveModified()) return;
        old->OnCloseDocument(); // its destructor nulls the pointer
        theMeasurementResults = nullptr;
    }
    // Null and an empty string both mean a new table, and only that table gets a title from the
    // string table; a table opened from a file keeps its own name.
    const bool fresh = path == nullptr || *path == '\0';
    CResultDoc* table = openTable(fresh ? std::string() : std::string(path));
    theMeasurementResults = table;
    if (table == nullptr) return;
    table->RegisterOwnerPointer(&theMeasurementResults);
    if (fresh) table->SetTitle(LoadStringText(11113));
}
