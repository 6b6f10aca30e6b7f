/*
 * Builds the program's document templates from a fixed table and later gives them their windows.
 * RegisterDocTemplates walks the rows in order, keeps those whose switch predicate holds and whose
 * document class is linked in, and puts each new template in the application's list, in an
 * AppContext holder, or both. Templates kept out of the list are owned through their holder and
 * deleted by ReleaseTemplateHolders. Once the main frame exists, AttachViewFactories maps each
 * template back to its row and runs the attacher that a ui library registered for that row's
 * document class. Attachers live in one process-wide map keyed by class name.
 */
#include "shell/TemplateTable.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <vector>

#include "platform/base/Log.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/WinApp.h"

namespace {

// Each predicate reads only the switches. liveVideo needs both vantrelEN and fgmode nonzero, and
// tavInput also needs the instrument input to have opened.
bool imaging(const TemplateSwitches& s) {
    return s.vantrelEN != 0;
}
bool liveVideo(const TemplateSwitches& s) {
    return s.vantrelEN != 0 && s.fgmode != 0;
}
bool imagingOrTav(const TemplateSwitches& s) {
    return s.vantrelEN != 0 || s.tavEN != 0;
}
bool tavInput(const TemplateSwitches& s) {
    return s.tavEN != 0 && s.tav1Opened;
}
bool dynamic(const TemplateSwitches& s) {
    return s.vantrelEN != 0 && s.dynacapEN != 0;
}

constexpr const char* kChild = "CMDIChildWnd";

// Resource 10016 appears twice, and CDynaCapDoc appears under both 10021 and 10001, so a row is
// told apart only by resource id together with class name (see rowOf). The line-scan base row has
// no holder, and the line-scan row stays out of the list, so its template belongs to the context.
const DocTemplateRow kRows[] = {
    {imaging, 10002, "ZBasicDoc", kChild, "ZBasicView", &AppContext::imageTemplate, true},
    {liveVideo, 10005, "ZBasicfgDoc", kChild, "ZBasicfgView", &AppContext::frozenVideoTemplate, true},
    {imaging, 10021, "CDynaCapDoc", kChild, "CDynaCapView", &AppContext::videoTemplate, true},
    {imaging, 10021, "ZZcytoDoc", kChild, "ZZcytoView", &AppContext::cytoTemplate, true},
    {imagingOrTav, 10024, "CReviewDoc", kChild, "CReView", &AppContext::chartTemplate, true},
    {imagingOrTav, 10015, "ZliveChartDoc", kChild, "ZliveChartView", &AppContext::profileTemplate, true},
    {imagingOrTav, 10023, "CResultDoc", "CMDIResultsChildWnd", "CResultView", &AppContext::resultsTemplate,
     true},
    {imagingOrTav, 10020, "xychartdoc", kChild, "xychartvw", &AppContext::xyChartTemplate, true},
    {imaging, 10009, "ZDimDoc", kChild, "ZDimView", &AppContext::dimListTemplate, true},
    {tavInput, 10003, "Ctav1Doc", kChild, "Ctav1View", &AppContext::tav1Template, true},
    {dynamic, 10016, "ZlineScanBaseDoc", kChild, "ZlineScanBaseView", nullptr, true},
    {dynamic, 10016, "ZlineScanDoc", kChild, "ZlineScanView", &AppContext::linescanTemplate, false},
    {dynamic, 10013, "fcfdoc", kChild, "fcfview", &AppContext::fcfTemplate, true},
    {dynamic, 10001, "CDynaCapDoc", kChild, "CDynaCapView", nullptr, true},
};

// A document type's families, by its runtime-class name, as the template rows name it.
struct DocFamilyRow {
    const char* documentClass;
    unsigned families; // CommandFamily bits
};

// Lets two families be combined into a bit set. A single family still needs an explicit unsigned
// cast, as in the ZBasicfgDoc row.
constexpr unsigned operator|(CommandFamily a, CommandFamily b) {
    return unsigned(a) | unsigned(b);
}

// The camera's frames are no still image; a frame sequence runs pixel steps of its own over
// its range of frames, so no video document makes those on the one picture; a video the
// camera fills imports no movie.
const DocFamilyRow kFamilyRows[] = {
    {"ZBasicDoc", CommandFamily::PixelStepCommands | CommandFamily::StillImageCommands},
    {"ZBasicfgDoc", unsigned(CommandFamily::PixelStepCommands)},
    {"CDynaCapDoc", unsigned(CommandFamily::MovieImportCommands)},
    {"CDynaRecDoc", 0},
    {"ZZcytoDoc", 0},
    {"fcfdoc", CommandFamily::PixelStepCommands | CommandFamily::StillImageCommands},
};

// Built on first use, so it exists whenever an attacher is first registered. The transparent
// comparator lets find take a string_view without building a string.
std::map<std::string, ViewFactoryAttacher, std::less<>>& attachers() {
    static std::map<std::string, ViewFactoryAttacher, std::less<>> m;
    return m;
}

// The row a template was made from: same resource id and document class.
const DocTemplateRow* rowOf(const CDocTemplate& tmpl, std::span<const DocTemplateRow> rows) {
    const CRuntimeClass* cls = tmpl.documentClass();
    // A template without a document class matches no row, so it gets no attacher.
    if (cls == nullptr) return nullptr;
    for (const DocTemplateRow& row : rows) {
        if (row.resourceId == tmpl.GetResourceId() &&
            std::string_view(row.documentClass) == cls->m_lpszClassName)
            return &row;
    }
    return nullptr;
}

} // namespace

std::span<const DocTemplateRow> DocTemplateRows() {
    return kRows;
}

bool hasCommandFamily(const char* documentClass, CommandFamily family) {
    for (const DocFamilyRow& row : kFamilyRows) {
        // The first row with the same name decides. For example, ZBasicfgDoc asked for
        // StillImageCommands gives 1 & 2 = 0, which is false.
        if (std::string_view(row.documentClass) == documentClass)
            return (row.families & unsigned(family)) != 0;
    }
    return false;
}

void ReleaseTemplateHolders(AppContext& context, std::span<const DocTemplateRow> rows) {
    for (const DocTemplateRow& row : rows) {
        if (row.holder == nullptr) continue;
        // The pointer to member picks this context's own field for the row.
        CDocTemplate*& held = context.*row.holder;
        // Templates in the list belong to the document manager and are only forgotten here, never
        // deleted.
        if (!row.inTemplateList) delete held;
        held = nullptr;
    }
}

int RegisterDocTemplates(CWinApp& app, AppContext& context, const TemplateSwitches& switches,
                         std::span<const DocTemplateRow> rows) {
    // Releasing first means a second registration does not leave an earlier out-of-list template
    // behind. It also leaves null the holder of any row that is skipped this time.
    ReleaseTemplateHolders(context, rows);
    int registered = 0;
    for (const DocTemplateRow& row : rows) {
        if (!row.condition(switches)) continue;
        // A document class that is not linked into this build has no type yet.
        const CRuntimeClass* cls = CRuntimeClass::find(row.documentClass);
        if (cls == nullptr) continue;
        // A class that is not a CDocument, or that has no creation function, could not produce
        // documents, so it is logged and skipped.
        if (!cls->IsDerivedFrom(RUNTIME_CLASS(CDocument)) || cls->m_pfnCreateObject == nullptr) {
            LogPrintf("template %u: %s is not a creatable document class\n", row.resourceId,
                      row.documentClass);
            continue;
        }
        auto* tmpl = new CDocTemplate(row.resourceId, LoadStringText(row.resourceId), cls);
        tmpl->setContext(&context);
        if (row.inTemplateList) app.AddDocTemplate(tmpl);
        if (row.holder != nullptr) context.*row.holder = tmpl;
        ++registered;
    }
    return registered;
}

void registerViewFactory(const std::string& documentClass, ViewFactoryAttacher attach) {
    attachers()[documentClass] = std::move(attach);
}

void unregisterViewFactory(const std::string& documentClass) {
    attachers().erase(documentClass);
}

int AttachViewFactories(CWinApp& app, AppContext& context, CMDIFrameWnd& mainFrame,
                        std::span<const DocTemplateRow> rows) {
    // This copies the manager's list; the held templates outside it are appended below.
    std::vector<CDocTemplate*> templates = app.docManager().templates();
    for (const DocTemplateRow& row : rows) {
        if (row.inTemplateList || row.holder == nullptr) continue;
        CDocTemplate* held = context.*row.holder;
        // The find keeps a template from being attached twice if it is both held and listed.
        if (held != nullptr && std::find(templates.begin(), templates.end(), held) == templates.end())
            templates.push_back(held);
    }
    int attached = 0;
    for (CDocTemplate* tmpl : templates) {
        const DocTemplateRow* row = rowOf(*tmpl, rows);
        if (row == nullptr) continue; // a template the program did not make from its table
        auto it = attachers().find(std::string_view(row->documentClass));
        // A registered but empty function counts as no attacher.
        if (it == attachers().end() || !it->second) continue;
        it->second(*tmpl, *row, mainFrame);
        ++attached;
    }
    return attached;
}
