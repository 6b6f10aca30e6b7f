#pragma once
// Documents and the view interface. Views are widgets on the Qt side; model
// code and tests see them only through CView.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/CmdTarget.h"

class CArchive;
class CDocTemplate;
class CDocument;
class CFrameWnd;

// What the program hands the documents it makes (its application context). The framework
// only carries it from a template to each document the template makes; the program's
// documents reach their own type of it through one accessor of the program's.
class CDocContext {
public:
    virtual ~CDocContext() = default;
};

class CView : public CCmdTarget {
public:
    // Leaves its document's view list (which may close an auto-delete document).
    ~CView() override;
    CDocument* GetDocument() const { return m_pDocument; }
    // The frame that holds this view; null for a view without a window (tests).
    virtual CFrameWnd* GetParentFrame() const { return nullptr; }

    virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
    virtual void OnUpdate(CView* sender, intptr_t hint, CObject* hintObject) = 0;

    // View's own table, then its document's.
    bool OnCmdMsg(unsigned id, CCmdUI* update) override;

    static const CRuntimeClass classCView;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCView; }

protected:
    friend class CDocument;
    CDocument* m_pDocument = nullptr;
};

class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    // Leaves its template's list and detaches any views still attached.
    ~CDocument() override;

    // Life cycle, as the framework calls it.
    virtual bool OnNewDocument();
    // Reads the file through Serialize; on failure reports it, empties the document and returns false.
    virtual bool OnOpenDocument(const std::string& path);
    // Writes through a temporary file beside path, renamed over it only after a
    // complete write; on failure the old file is untouched and the error reported.
    virtual bool OnSaveDocument(const std::string& path);
    // Destroys the frames of its views, empties the document, leaves its
    // template and deletes itself when m_bAutoDelete.
    virtual void OnCloseDocument();
    virtual void DeleteContents() {}
    // Asks through the Ui seam when modified; false when the user cancels or the save fails.
    virtual bool SaveModified();
    virtual bool CanCloseFrame(CFrameWnd* frame);
    // Saves to path; an empty path asks for a name first (Save As). replace:
    // the document takes the new name; false saves a copy and keeps its own.
    virtual bool DoSave(const std::string& path, bool replace = true);
    // Save: asks for a name when the document has none or its file is missing or read-only.
    virtual bool DoFileSave();
    virtual void OnFileSave() { DoFileSave(); }
    virtual void OnFileSaveAs() { DoSave(std::string(), true); }
    virtual void OnFileClose();

    void Serialize(CArchive& ar) override { (void)ar; }

    // Own table, then the template's.
    bool OnCmdMsg(unsigned id, CCmdUI* update) override;

    void UpdateAllViews(CView* sender, intptr_t hint = 0, CObject* hintObject = nullptr);
    void AddView(CView* view);
    // Detaches the view; the last one going closes an auto-delete document.
    void RemoveView(CView* view);
    const std::vector<CView*>& views() const { return m_viewList; }

    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }
    bool IsModified() const { return m_bModified; }
    const std::string& GetPathName() const { return m_strPathName; }
    // Stores the path made absolute (a relative path against the working
    // folder; Windows-style paths are kept as they are), titles the document
    // with the file name and, when asked, adds the path to the recent files once a file
    // is there (a document named before its first save goes in when that save writes it).
    virtual void SetPathName(const std::string& path, bool addToMRU = true);
    const std::string& GetTitle() const { return m_strTitle; }
    // Also retitles the frames of the views.
    virtual void SetTitle(const std::string& title);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    // The context the document was made with; null for one made outside a template that
    // carries one. Set before OnNewDocument or OnOpenDocument runs, after the constructor.
    CDocContext* GetContext() const { return m_pContext; }
    void SetContext(CDocContext* context) {
        m_pContext = context;
        OnContextSet();
    }
    // A context the document holds itself, which goes with it: what the program gives a
    // document that was made without one, so that it shares nothing with another.
    void AdoptContext(std::unique_ptr<CDocContext> context) {
        m_ownContext = std::move(context);
        m_pContext = m_ownContext.get();
    }
    // The parts of its context the document's class declares it uses, as bits only the
    // context reads; none unless the class says.
    virtual unsigned contextParts() const { return 0; }

    bool m_bAutoDelete = true; // deleted when closed or when its last view goes
    // Set by a view that refused to be made and has told the user why: the template then
    // adds no box of its own about the window it could not make.
    bool creationRefusalShown = false;

    DECLARE_MESSAGE_MAP()

protected:
    friend class CDocTemplate;
    // Logs a failed load or save and then shows it; reason says what went wrong (may be
    // empty), detail, when given, says it more exactly for the log.
    void ReportSaveLoadException(const std::string& path, bool saving, const std::string& reason = {},
                                 const std::string& detail = {});
    virtual void OnChangedViewList();
    // The context was just handed over (after the constructor): what a document takes
    // from its context as it is made, it takes here.
    virtual void OnContextSet() {}
    // Gives the frames of the views the document's title ("title:n" when several).
    void UpdateFrameCounts();

    std::string m_strPathName;
    std::string m_strTitle;
    bool m_bModified = false;
    // A save replaces a symbolic link at its path with the file, never writing what the
    // link names (an unattended save of a file checked beforehand).
    bool m_replaceLinks = false;
    CDocTemplate* m_pDocTemplate = nullptr;
    CDocContext* m_pContext = nullptr; // not owned, unless it is m_ownContext
    std::unique_ptr<CDocContext> m_ownContext;
    std::vector<CView*> m_viewList;
};

// Path helpers of the document layer.
// The absolute, normalised form of a path (relative paths against the working
// folder); empty and Windows-style paths ("\\" or a drive letter) come back unchanged.
std::string AfxFullPath(const std::string& path);
// Adds the file at path to the application's recent files; nothing while no file is there.
void AfxAddToRecentFiles(const std::string& path);
// The file name of a path: the text after the last "/" or "\\".
std::string AfxGetFileTitle(const std::string& path);
