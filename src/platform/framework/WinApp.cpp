/*
 * Holds the single application pointer and the framework's File commands, which the message map
 * routes to this object. New picks a document template, Open builds one filter from all templates
 * and asks for a path, and each recent-file id maps to an entry of the document manager's list.
 * Both Open and the recent files go through OpenDocumentFile, so a derived application that
 * overrides it sees those opens.
 */
#include "platform/framework/WinApp.h"

#include "platform/framework/Document.h"
#include "platform/framework/Frame.h"
#include "platform/framework/StandardIds.h"

namespace {
CWinApp* g_app = nullptr;
} // namespace

CWinApp* AfxGetApp() {
    return g_app;
}

CMDIFrameWnd* AfxGetMainWnd() {
    // Null before any application exists or while it has no main frame.
    return g_app != nullptr ? g_app->m_pMainWnd : nullptr;
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_FILE_NEW, OnFileNew)
ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
ON_COMMAND_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, OnOpenRecentFile)
ON_UPDATE_COMMAND_UI_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, OnUpdateRecentFileMenu)
END_MESSAGE_MAP()

CWinApp::CWinApp() {
    g_app = this;
}

CWinApp::~CWinApp() {
    // A second application object built later took over g_app, so destroying the older one must
    // not clear it.
    if (g_app == this) g_app = nullptr;
}

int CWinApp::ExitInstance() {
    m_docManager.SaveRecentFileList();
    return 0;
}

void CWinApp::OnFileNew() {
    std::vector<CDocTemplate*> candidates;
    CNewTypeDlgData data;
    for (CDocTemplate* tmpl : m_docManager.templates()) {
        const std::string name = tmpl->docString(CDocTemplate::fileNewName);
        // A template without a file-new name is never offered for File/New.
        if (name.empty()) continue;
        candidates.push_back(tmpl);
        data.names.push_back(name);
    }
    if (candidates.empty()) {
        ui().MessageBox(FrameworkString(IDP_FW_FAILED_TO_CREATE_DOC), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CDocTemplate* chosen = candidates.front();
    if (candidates.size() > 1) {
        // Cancel creates nothing.
        if (ui().DoModal(data) != IDOK) return;
        // validate returns a message when the selection lies outside the names, so nothing is
        // created then either.
        if (data.validate()) return;
        chosen = candidates[size_t(data.selection)];
    }
    // An empty path asks the template for a new, untitled document.
    chosen->OpenDocumentFile(std::string());
}

void CWinApp::OnFileOpen() {
    FileDialogSpec spec;
    spec.title = FrameworkString(IDS_FW_OPENFILE);
    for (CDocTemplate* tmpl : m_docManager.templates()) {
        std::string filter = tmpl->fileDialogFilter(false);
        filter.pop_back(); // the closing "|"
        spec.filter += filter;
    }
    // The list ends with an all-files entry and the double bar that closes the filter string.
    spec.filter += FrameworkString(IDS_FW_ALLFILTER) + "|*.*||";
    spec.overwritePrompt = false;
    const std::optional<std::string> path = ui().OpenFile(spec);
    // Cancel gives no path, and an empty path opens nothing either.
    if (path && !path->empty()) OpenDocumentFile(*path);
}

void CWinApp::OnOpenRecentFile(unsigned id) {
    // An id below the first entry wraps to a huge unsigned index and fails the bound check below.
    const size_t index = id - ID_FILE_MRU_FILE1;
    const std::vector<std::string>& recent = m_docManager.recentFiles();
    if (index >= recent.size()) return;
    // Copied, because opening may change the list that the reference points into.
    const std::string path = recent[index];
    if (OpenDocumentFile(path) == nullptr) {
        // the list may have changed while opening; drop the entry by name
        const std::vector<std::string>& now = m_docManager.recentFiles();
        for (size_t i = 0; i < now.size(); ++i) {
            if (now[i] == path) {
                m_docManager.RemoveFromRecentFileList(i);
                break;
            }
        }
    }
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* cmdUI) {
    // Ids past the list's length are disabled with empty text; entry 0 shows as "&1 path", its
    // digit the access key.
    const size_t index = cmdUI->m_nID - ID_FILE_MRU_FILE1;
    const std::vector<std::string>& recent = m_docManager.recentFiles();
    if (index >= recent.size()) {
        cmdUI->Enable(false);
        cmdUI->SetText(std::string());
        return;
    }
    cmdUI->Enable(true);
    cmdUI->SetText("&" + std::to_string(index + 1) + " " + recent[index]);
}
