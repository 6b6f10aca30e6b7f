#pragma once
// The templates a document or command opens other documents from: an image copy of a
// frame, a chart of a trace, a line scan of a vessel. Each is null while its type is not
// registered (a program without video has no video template), and what needs one checks.
// Beside them, the program's own File Open.

class CDocTemplate;
class CDocument;
class IFileOpener;

struct DocumentOpeners {
    CDocTemplate* imageTemplate = nullptr;
    CDocTemplate* frozenVideoTemplate = nullptr;
    CDocTemplate* videoTemplate = nullptr;
    CDocTemplate* cytoTemplate = nullptr;
    CDocTemplate* chartTemplate = nullptr;
    CDocTemplate* profileTemplate = nullptr;
    CDocTemplate* xyChartTemplate = nullptr;
    CDocTemplate* dimListTemplate = nullptr;
    CDocTemplate* tav1Template = nullptr;
    // Kept outside the application's template list (line-scan documents are opened only
    // explicitly); owned by the program's context once registered from the template table.
    CDocTemplate* linescanTemplate = nullptr;
    CDocTemplate* fcfTemplate = nullptr;
    // A file of any type, opened as File Open does: the application object, which sets it
    // as it is made; null in a context no program stands behind. A reset keeps it.
    IFileOpener* fileOpener = nullptr;
};

// The openers of the program a document was made in.
DocumentOpeners& openersOf(const CDocument& doc);
