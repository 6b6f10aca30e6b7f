#pragma once
// The application object's framework base: templates, documents, recent files,
// the main frame and idle work. The program's CVantrelApp derives from it.

#include <memory>
#include <string>
#include <vector>

#include "platform/framework/CmdTarget.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Ui.h"

class CMDIFrameWnd;

// File/New with several document types: the user picks one by its file-new name.
class CNewTypeDlgData : public DialogData {
public:
    std::vector<std::string> names; // file-new names, in template order
    int selection = 0;              // index into names
    std::optional<std::string> validate() const override {
        if (selection < 0 || size_t(selection) >= names.size()) return std::string("Choose a document type.");
        return std::nullopt;
    }
};

class CWinApp : public CCmdTarget {
public:
    // Becomes the one application object (AfxGetApp) until it is destroyed.
    CWinApp();
    ~CWinApp() override;

    virtual bool InitInstance() { return true; }
    // Writes the recent-file list.
    virtual int ExitInstance();
    // One idle pass; true asks for another. Count starts at 0 after each event.
    virtual bool OnIdle(long count) {
        (void)count;
        return false;
    }

    void AddDocTemplate(CDocTemplate* tmpl) { m_docManager.AddDocTemplate(tmpl); }
    virtual CDocument* OpenDocumentFile(const std::string& path) {
        return m_docManager.OpenDocumentFile(path);
    }
    void AddToRecentFileList(const std::string& path) { m_docManager.AddToRecentFileList(path); }
    CDocManager& docManager() { return m_docManager; }

    // The framework's File commands, for the program's table to name.
    // New: the one template with a file-new name, or the user's pick among several.
    void OnFileNew();
    // Open: a file dialog over every template's filter, then OpenDocumentFile.
    void OnFileOpen();
    // Recent file n (id 57616 + index); an entry that no longer opens leaves the list.
    void OnOpenRecentFile(unsigned id);
    void OnUpdateRecentFileMenu(CCmdUI* cmdUI);

    CMDIFrameWnd* m_pMainWnd = nullptr; // not owned
    std::vector<std::string> m_args;    // command-line arguments after the program name

    DECLARE_MESSAGE_MAP()

private:
    CDocManager m_docManager;
};

// The one application object; set by the CWinApp constructor.
CWinApp* AfxGetApp();
CMDIFrameWnd* AfxGetMainWnd();
