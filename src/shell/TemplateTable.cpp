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

CDocTemplate* theImageTemplate = nullptr;
CDocTemplate* theFrozenVideoTemplate = nullptr;
CDocTemplate* theVideoTemplate = nullptr;
CDocTemplate* theCytoTemplate = nullptr;
CDocTemplate* theChartTemplate = nullptr;
CDocTemplate* theProfileTemplate = nullptr;
CDocTemplate* theResultsTemplate = nullptr;
CDocTemplate* theXYChartTemplate = nullptr;
CDocTemplate* theDimListTemplate = nullptr;
CDocTemplate* theTav1Template = nullptr;
CDocTemplate* theLinescanTemplate = nullptr;
CDocTemplate* theFcfTemplate = nullptr;

namespace {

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

const DocTemplateRow kRows[] = {
    {imaging, 10002, "ZBasicDoc", kChild, "ZBasicView", &theImageTemplate, true},
    {liveVideo, 10005, "ZBasicfgDoc", kChild, "ZBasicfgView", &theFrozenVideoTemplate, true},
    {imaging, 10021, "CDynaCapDoc", kChild, "CDynaCapView", &theVideoTemplate, true},
    {imaging, 10021, "ZZcytoDoc", kChild, "ZZcytoView", &theCytoTemplate, true},
    {imagingOrTav, 10024, "CReviewDoc", kChild, "CReView", &theChartTemplate, true},
    {imagingOrTav, 10015, "ZliveChartDoc", kChild, "ZliveChartView", &theProfileTemplate, true},
    {imagingOrTav, 10023, "CResultDoc", "CMDIResultsChildWnd", "CResultView", &theResultsTemplate, true},
    {imagingOrTav, 10020, "xychartdoc", kChild, "xychartvw", &theXYChartTemplate, true},
    {imaging, 10009, "ZDimDoc", kChild, "ZDimView", &theDimListTemplate, true},
    {tavInput, 10003, "Ctav1Doc", kChild, "Ctav1View", &theTav1Template, true},
    {dynamic, 10016, "ZlineScanBaseDoc", kChild, "ZlineScanBaseView", nullptr, true},
    {dynamic, 10016, "ZlineScanDoc", kChild, "ZlineScanView", &theLinescanTemplate, false},
    {dynamic, 10013, "fcfdoc", kChild, "fcfview", &theFcfTemplate, true},
    {dynamic, 10001, "CDynaCapDoc", kChild, "CDynaCapView", nullptr, true},
};

std::map<std::string, ViewFactoryAttacher, std::less<>>& attachers() {
    static std::map<std::string, ViewFactoryAttacher, std::less<>> m;
    return m;
}

// The row a template was made from: same resource id and document class.
const DocTemplateRow* rowOf(const CDocTemplate& tmpl, std::span<const DocTemplateRow> rows) {
    const CRuntimeClass* cls = tmpl.documentClass();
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

void ReleaseTemplateHolders(std::span<const DocTemplateRow> rows) {
    for (const DocTemplateRow& row : rows) {
        if (row.holder == nullptr) continue;
        if (!row.inTemplateList) delete *row.holder;
        *row.holder = nullptr;
    }
}

int RegisterDocTemplates(CWinApp& app, const TemplateSwitches& switches,
                         std::span<const DocTemplateRow> rows) {
    ReleaseTemplateHolders(rows);
    int registered = 0;
    for (const DocTemplateRow& row : rows) {
        if (!row.condition(switches)) continue;
        // A document class that is not linked into this build has no type yet.
        const CRuntimeClass* cls = CRuntimeClass::find(row.documentClass);
        if (cls == nullptr) continue;
        if (!cls->IsDerivedFrom(RUNTIME_CLASS(CDocument)) || cls->m_pfnCreateObject == nullptr) {
            LogPrintf("template %u: %s is not a creatable document class\n", row.resourceId,
                      row.documentClass);
            continue;
        }
        auto* tmpl = new CDocTemplate(row.resourceId, LoadStringText(row.resourceId), cls);
        if (row.inTemplateList) app.AddDocTemplate(tmpl);
        if (row.holder != nullptr) *row.holder = tmpl;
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

int AttachViewFactories(CWinApp& app, CMDIFrameWnd& mainFrame, std::span<const DocTemplateRow> rows) {
    std::vector<CDocTemplate*> templates = app.docManager().templates();
    for (const DocTemplateRow& row : rows) {
        if (row.inTemplateList || row.holder == nullptr || *row.holder == nullptr) continue;
        if (std::find(templates.begin(), templates.end(), *row.holder) == templates.end())
            templates.push_back(*row.holder);
    }
    int attached = 0;
    for (CDocTemplate* tmpl : templates) {
        const DocTemplateRow* row = rowOf(*tmpl, rows);
        if (row == nullptr) continue; // a template the program did not make from its table
        auto it = attachers().find(std::string_view(row->documentClass));
        if (it == attachers().end() || !it->second) continue;
        it->second(*tmpl, *row, mainFrame);
        ++attached;
    }
    return attached;
}
