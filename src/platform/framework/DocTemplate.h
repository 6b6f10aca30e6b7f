#pragma once
// Document templates (the seven fields of the document string, the document
// class, frame and view factories) and the document manager (templates in
// registration order, open documents, the recent-file list).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/CmdTarget.h"

class CDocContext;
class CDocument;
class CFrameWnd;

class CDocTemplate : public CCmdTarget {
public:
    enum DocStringIndex {
        windowTitle,
        docName,
        fileNewName,
        filterName,
        filterExt,
        regFileTypeId,
        regFileTypeName
    };
    enum Confidence {
        noAttempt,
        maybeAttemptForeign,
        maybeAttemptNative,
        yesAttemptForeign,
        yesAttemptNative,
        yesAlreadyOpen
    };

    // docString: the seven fields separated by "\n", as the resource string holds them.
    CDocTemplate(unsigned resourceId, const std::string& docString, const CRuntimeClass* docClass);
    // Deletes the auto-delete documents still open; detaches the others.
    ~CDocTemplate() override;

    unsigned GetResourceId() const { return m_nIDResource; }
    // False (out emptied) when the document string has no such field.
    bool GetDocString(std::string& out, DocStringIndex index) const;
    std::string docString(DocStringIndex index) const;
    const CRuntimeClass* documentClass() const { return m_pDocClass; }

    // The filter extensions (filterExt may list several: ".vt1;.zzg"), each
    // with its leading dot, without wildcards.
    std::vector<std::string> extensions() const;
    // "Name (*.a)|*.a;*.b|" for a file dialog, followed by "All Files (*.*)|*.*|"
    // when asked, and the closing "|".
    std::string fileDialogFilter(bool withAllFiles) const;

    // Creates the frame and view for a document; the ui library sets it. Without
    // one (model tests) documents live without windows.
    using FrameFactory = std::function<CFrameWnd*(CDocTemplate&, CDocument&, bool makeVisible)>;
    void setFrameFactory(FrameFactory f) { m_frameFactory = std::move(f); }

    // Empty path: a new document (titled docName + number). Otherwise opens the
    // file and names the document after it (added to the recent files). The
    // frame factory, when set, makes the frame and views, which then get their
    // initial update. Null on failure, with the document and frame gone.
    virtual CDocument* OpenDocumentFile(const std::string& path, bool makeVisible = true);
    // yesAlreadyOpen (match set) when one of its documents has that path,
    // yesAttemptNative when the extension is one of filterExt's (any case),
    // maybeAttemptForeign for a template whose filterExt is a wildcard, else noAttempt.
    virtual Confidence MatchDocType(const std::string& path, CDocument*& match) const;

    // The context handed to every document the template makes (not owned; null: none).
    void setContext(CDocContext* context) { m_pContext = context; }
    CDocContext* context() const { return m_pContext; }

    // A document of the template's class, carrying the template's context, added to the
    // template; null (with a message) when it cannot be made.
    CDocument* CreateNewDocument();
    void AddDocument(CDocument* doc);
    void RemoveDocument(CDocument* doc); // does not delete
    const std::vector<CDocument*>& documents() const { return m_docs; }
    bool CloseAllDocuments(bool endSession);
    bool SaveAllModified();
    void SetDefaultTitle(CDocument* doc);

private:
    unsigned m_nIDResource;
    std::vector<std::string> m_fields;
    const CRuntimeClass* m_pDocClass;
    FrameFactory m_frameFactory;
    CDocContext* m_pContext = nullptr;
    std::vector<CDocument*> m_docs; // auto-delete ones are owned; deleted by OnCloseDocument
    unsigned m_nUntitledCount = 0;
};

class CDocManager {
public:
    CDocManager();
    ~CDocManager();

    // Templates in registration order; the manager owns them.
    void AddDocTemplate(CDocTemplate* tmpl);
    // Takes a template out without deleting it (for templates kept outside the list).
    void RemoveDocTemplate(CDocTemplate* tmpl);
    const std::vector<CDocTemplate*>& templates() const { return m_templates; }

    // The open document of that path (its frame activated), or the first
    // template whose extension matches opens it. Null when nothing matches
    // (with a message) or the open fails.
    CDocument* OpenDocumentFile(const std::string& path, bool makeVisible = true);
    // The template that opens files like path (a full path): the one holding it open
    // (the document in *open), else the first that matches best; null when none does.
    CDocTemplate* TemplateFor(const std::string& path, CDocument** open = nullptr) const;
    bool SaveAllModified();
    void CloseAllDocuments(bool endSession);
    std::vector<CDocument*> allDocuments() const;

    // The recent-file list: four entries, newest first, no duplicates, kept in
    // its own INI file (section "Recent File List", keys File1..File4). Once a
    // file is loaded every change is written to it at once.
    void LoadRecentFileList(const std::string& file, size_t size = 4);
    bool SaveRecentFileList() const;
    void AddToRecentFileList(const std::string& path);
    void RemoveFromRecentFileList(size_t index);
    const std::vector<std::string>& recentFiles() const { return m_recent; }
    const std::string& recentFileListPath() const { return m_recentFile; }

private:
    std::vector<CDocTemplate*> m_templates;
    std::vector<std::string> m_recent;
    std::string m_recentFile;
    size_t m_recentSize = 4;
};
