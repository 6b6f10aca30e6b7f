/*
 * Parses a template's newline-separated document string into fields, matches paths against its
 * filter extensions, creates documents of its runtime class and runs the open sequence of frame,
 * new or open, and initial update, undoing everything on failure. A template and its documents
 * point at each other through m_docs and each document's m_pDocTemplate, which AddDocument and
 * RemoveDocument keep in step. The manager holds templates in registration order, picks the most
 * confident template for a path, and passes save and close requests to each template. It also
 * keeps a recent-file list of 1 to 16 entries, read from an INI section and rewritten after every
 * change once a file is set.
 */
#include "platform/framework/DocTemplate.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/framework/Document.h"
#include "platform/framework/Frame.h"
#include "platform/framework/Ui.h"
#include "platform/profile/ProfileIni.h"

namespace {

std::string lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Empty parts are kept: "a;;b" gives "a", "", "b", and "" gives one empty part. When no separator
// is left, end is npos and substr takes the rest of the string.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t end = s.find(sep, start);
        out.push_back(s.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

bool isWildcard(const std::string& ext) {
    return ext == "*" || ext == ".*" || ext == "*.*";
}

// ".vt1", "*.vt1" and "vt1" all mean ".vt1".
std::string normalisedExtension(std::string ext) {
    while (!ext.empty() && std::isspace(static_cast<unsigned char>(ext.back())))
        ext.pop_back();
    size_t start = 0;
    while (start < ext.size() && std::isspace(static_cast<unsigned char>(ext[start])))
        ++start;
    ext.erase(0, start);
    if (!ext.empty() && ext[0] == '*') ext.erase(0, 1);
    if (!ext.empty() && ext[0] != '.') ext.insert(0, ".");
    return ext;
}

// The extension of the file name, with its dot; empty when it has none.
std::string extensionOf(const std::string& path) {
    const std::string name = AfxGetFileTitle(path);
    // The last dot counts, so "x.tar.vt1" gives ".vt1"; a name without a dot gives an empty
    // string.
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

constexpr const char* kRecentSection = "Recent File List";
// Longer values come back cut by the INI store; such an entry names no file.
constexpr size_t kMaxStoredPath = 249;

} // namespace

// ---------------------------------------------------------------------------
// CDocTemplate

CDocTemplate::CDocTemplate(unsigned resourceId, const std::string& docString, const CRuntimeClass* docClass)
    : m_nIDResource(resourceId), m_fields(split(docString, '\n')), m_pDocClass(docClass) {}

CDocTemplate::~CDocTemplate() {
    // The copy is walked after m_docs is cleared, so nothing the deletions reach can change the
    // list under the loop. Each document loses its back pointer before it may be deleted.
    const std::vector<CDocument*> docs = m_docs;
    m_docs.clear();
    for (CDocument* doc : docs) {
        doc->m_pDocTemplate = nullptr;
        if (doc->m_bAutoDelete) delete doc;
    }
}

bool CDocTemplate::GetDocString(std::string& out, DocStringIndex index) const {
    out.clear();
    // A document string with fewer fields fails here: five fields make regFileTypeId (index 5)
    // return false with out empty.
    if (size_t(index) >= m_fields.size()) return false;
    out = m_fields[size_t(index)];
    return true;
}

std::string CDocTemplate::docString(DocStringIndex index) const {
    std::string s;
    GetDocString(s, index);
    return s;
}

std::vector<std::string> CDocTemplate::extensions() const {
    std::vector<std::string> out;
    for (const std::string& part : split(docString(filterExt), ';')) {
        const std::string ext = normalisedExtension(part);
        // The size check drops empty parts and a bare "."; wildcard parts are left out of the
        // list.
        if (ext.size() > 1 && !isWildcard(ext)) out.push_back(ext);
    }
    return out;
}

std::string CDocTemplate::fileDialogFilter(bool withAllFiles) const {
    std::string filter;
    const std::string name = docString(filterName);
    const std::vector<std::string> exts = extensions();
    if (!name.empty() && !exts.empty()) {
        filter += name + "|";
        // Extensions {".a", ".b"} give "*.a;*.b". With name "Vt" and withAllFiles the result is
        // "Vt|*.a;*.b|" + all-files text + "|*.*|" + "|", ending in a double bar.
        for (size_t i = 0; i < exts.size(); ++i)
            filter += (i ? ";*" : "*") + exts[i];
        filter += "|";
    }
    if (withAllFiles) filter += FrameworkString(IDS_FW_ALLFILTER) + "|*.*|";
    return filter + "|";
}

CDocTemplate::Confidence CDocTemplate::MatchDocType(const std::string& path, CDocument*& match) const {
    match = nullptr;
    for (CDocument* doc : m_docs) {
        // Paths compare as exact strings. Untitled documents have empty paths and never match
        // here.
        if (!doc->GetPathName().empty() && doc->GetPathName() == path) {
            match = doc;
            return yesAlreadyOpen;
        }
    }
    // Both sides are lowered, so "X.VT1" matches ".vt1". A native match returns at once, even
    // after a wildcard part; the wildcard only decides the result when no extension matched.
    const std::string ext = lower(extensionOf(path));
    bool wildcard = false;
    for (const std::string& part : split(docString(filterExt), ';')) {
        const std::string want = normalisedExtension(part);
        if (isWildcard(want))
            wildcard = true;
        else if (want.size() > 1 && lower(want) == ext)
            return yesAttemptNative;
    }
    return wildcard ? maybeAttemptForeign : noAttempt;
}

CDocument* CDocTemplate::CreateNewDocument() {
    CObject* obj = m_pDocClass != nullptr ? m_pDocClass->CreateObject() : nullptr;
    auto* doc = dynamic_cast<CDocument*>(obj);
    // A missing class, or a class whose object is not a CDocument, ends here. The stray object is
    // deleted, a line goes to stderr and a message box is shown.
    if (doc == nullptr) {
        delete obj;
        std::fprintf(stderr, "vantrel: template %u cannot create its document class %s\n", m_nIDResource,
                     m_pDocClass != nullptr ? m_pDocClass->m_lpszClassName : "(none)");
        ui().MessageBox(FrameworkString(IDP_FW_FAILED_TO_CREATE_DOC), MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    // The context is set before the document joins the template, so it is in place before anything
    // reaches the document through the template.
    doc->SetContext(m_pContext);
    AddDocument(doc);
    return doc;
}

void CDocTemplate::AddDocument(CDocument* doc) {
    // Adding to the same template does nothing. Moving from another template takes the document
    // out of that list first, so a document sits in at most one template's list.
    if (doc == nullptr || doc->m_pDocTemplate == this) return;
    if (doc->m_pDocTemplate != nullptr) doc->m_pDocTemplate->RemoveDocument(doc);
    m_docs.push_back(doc);
    doc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* doc) {
    auto it = std::find(m_docs.begin(), m_docs.end(), doc);
    if (it == m_docs.end()) return;
    m_docs.erase(it);
    doc->m_pDocTemplate = nullptr;
}

void CDocTemplate::SetDefaultTitle(CDocument* doc) {
    // The number is m_nUntitledCount + 1. The counter only grows after OnNewDocument succeeds, so
    // two good new documents get "docName1" and "docName2", and a failed one uses up no number.
    std::string title = docString(docName);
    if (title.empty())
        title = FrameworkString(IDS_FW_UNTITLED);
    else
        title += std::to_string(m_nUntitledCount + 1);
    doc->SetTitle(title);
}

CDocument* CDocTemplate::OpenDocumentFile(const std::string& path, bool makeVisible) {
    CDocument* doc = CreateNewDocument();
    if (doc == nullptr) return nullptr;

    // Keep the document alive while its frame and views come and go below.
    const bool autoDelete = doc->m_bAutoDelete;
    // With auto-delete off, OnCloseDocument in discard cannot delete the document; discard deletes
    // it itself. The flag is restored only on success.
    doc->m_bAutoDelete = false;
    CFrameWnd* frame = m_frameFactory ? m_frameFactory(*this, *doc, makeVisible) : nullptr;
    auto discard = [&] {
        // Views are checked before OnCloseDocument, because closing destroys the frames of its
        // views. A frame that holds none of them is destroyed separately.
        bool frameHasViews = false;
        for (CView* view : doc->views())
            frameHasViews = frameHasViews || view->GetParentFrame() == frame;
        doc->OnCloseDocument(); // destroys the frames of its views; does not delete
        if (frame != nullptr && !frameHasViews) frame->DestroyWindow();
        delete doc;
    };
    if (m_frameFactory && frame == nullptr) {
        // When the factory refuses, the message is skipped if the document has already shown its
        // own refusal.
        if (!doc->creationRefusalShown)
            ui().MessageBox(FrameworkString(IDP_FW_FAILED_TO_CREATE_DOC), MB_OK | MB_ICONEXCLAMATION);
        discard();
        return nullptr;
    }

    bool ok;
    if (path.empty()) {
        SetDefaultTitle(doc);
        ok = doc->OnNewDocument();
        if (ok) ++m_nUntitledCount;
    } else {
        ok = doc->OnOpenDocument(path); // reports its own failure
    }
    if (!ok) {
        discard();
        return nullptr;
    }
    doc->m_bAutoDelete = autoDelete;
    // The path is set only after a good open, so a failed open never leaves a named document.
    if (!path.empty()) doc->SetPathName(path);

    if (frame != nullptr) {
        // The loop walks a copy, so changes to the document's view list during initial updates do
        // not disturb it. Only views in the new frame get OnInitialUpdate.
        const std::vector<CView*> views = doc->views();
        for (CView* view : views)
            if (view->GetParentFrame() == frame) view->OnInitialUpdate();
        doc->UpdateFrameCounts();
        if (makeVisible) frame->ActivateFrame();
    }
    return doc;
}

bool CDocTemplate::CloseAllDocuments(bool endSession) {
    (void)endSession;
    const std::vector<CDocument*> docs = m_docs;
    for (CDocument* doc : docs) {
        // an earlier close may have taken others with it
        if (std::find(m_docs.begin(), m_docs.end(), doc) != m_docs.end()) doc->OnCloseDocument();
    }
    return true;
}

bool CDocTemplate::SaveAllModified() {
    const std::vector<CDocument*> docs = m_docs;
    // Stops at the first document whose SaveModified fails and returns false; later documents are
    // not asked.
    for (CDocument* doc : docs) {
        if (std::find(m_docs.begin(), m_docs.end(), doc) == m_docs.end()) continue;
        if (!doc->SaveModified()) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// CDocManager

CDocManager::CDocManager() = default;

CDocManager::~CDocManager() {
    // Only templates still registered are deleted; one taken out by RemoveDocTemplate stays with
    // its holder.
    for (CDocTemplate* tmpl : m_templates)
        delete tmpl;
}

void CDocManager::AddDocTemplate(CDocTemplate* tmpl) {
    if (tmpl == nullptr || std::find(m_templates.begin(), m_templates.end(), tmpl) != m_templates.end())
        return;
    m_templates.push_back(tmpl);
}

void CDocManager::RemoveDocTemplate(CDocTemplate* tmpl) {
    auto it = std::find(m_templates.begin(), m_templates.end(), tmpl);
    if (it != m_templates.end()) m_templates.erase(it);
}

CDocument* CDocManager::OpenDocumentFile(const std::string& path, bool makeVisible) {
    if (path.empty()) {
        ui().MessageBox(FrameworkString(IDP_FW_FAILED_TO_OPEN_DOC) + "\n" +
                            FrameworkString(IDP_FW_INVALID_FILENAME),
                        MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    const std::string full = AfxFullPath(path);
    CDocument* open = nullptr;
    // The full path is used both for the already-open check and for extension matching, so a
    // relative path finds its open document.
    CDocTemplate* best = TemplateFor(full, &open);
    if (open != nullptr) {
        // bring its first window forward
        if (!open->views().empty()) {
            if (CFrameWnd* frame = open->views().front()->GetParentFrame()) frame->ActivateFrame();
        }
        return open;
    }
    if (best == nullptr) {
        std::string text = FrameworkString(IDP_FW_FAILED_TO_OPEN_DOC);
        text += "\n" + full + "\nThis type of file is not recognised.";
        ui().MessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    return best->OpenDocumentFile(full, makeVisible);
}

CDocTemplate* CDocManager::TemplateFor(const std::string& path, CDocument** open) const {
    CDocTemplate* best = nullptr;
    // Starting at noAttempt means a template that returns noAttempt is never chosen. With template
    // A's filter "*.*" and template B's ".vt1", "x.vt1" picks B (yesAttemptNative), while "x.txt"
    // picks A (maybeAttemptForeign).
    CDocTemplate::Confidence bestMatch = CDocTemplate::noAttempt;
    for (CDocTemplate* tmpl : m_templates) {
        CDocument* holding = nullptr;
        const CDocTemplate::Confidence match = tmpl->MatchDocType(path, holding);
        if (match == CDocTemplate::yesAlreadyOpen) {
            if (open != nullptr) *open = holding;
            return tmpl;
        }
        if (match > bestMatch) { // strictly better: the earlier template keeps a tie
            bestMatch = match;
            best = tmpl;
        }
    }
    return best;
}

bool CDocManager::SaveAllModified() {
    for (CDocTemplate* tmpl : m_templates)
        if (!tmpl->SaveAllModified()) return false;
    return true;
}

void CDocManager::CloseAllDocuments(bool endSession) {
    for (CDocTemplate* tmpl : m_templates)
        tmpl->CloseAllDocuments(endSession);
}

std::vector<CDocument*> CDocManager::allDocuments() const {
    std::vector<CDocument*> out;
    for (CDocTemplate* tmpl : m_templates)
        out.insert(out.end(), tmpl->documents().begin(), tmpl->documents().end());
    return out;
}

void CDocManager::LoadRecentFileList(const std::string& file, size_t size) {
    m_recentFile = file;
    // A size of 0 becomes 1, and 20 becomes 16. Keys File1..FileN are read in order. Empty,
    // over-long and repeated paths are skipped, so the list can be shorter than the size.
    m_recentSize = std::clamp<size_t>(size, 1, 16);
    m_recent.clear();
    const CProfileIni ini(file);
    for (size_t i = 0; i < m_recentSize; ++i) {
        const std::string key = "File" + std::to_string(i + 1);
        const std::string path = ini.GetString(kRecentSection, key.c_str(), "");
        if (path.empty() || path.size() >= kMaxStoredPath) continue;
        if (std::find(m_recent.begin(), m_recent.end(), path) == m_recent.end()) m_recent.push_back(path);
    }
}

bool CDocManager::SaveRecentFileList() const {
    if (m_recentFile.empty()) return false;
    const CProfileIni ini(m_recentFile);
    CProfileIni::WriteGroup group(ini); // one write of the file, none when the list is as stored
    bool ok = true;
    for (size_t i = 0; i < m_recentSize; ++i) {
        const std::string key = "File" + std::to_string(i + 1);
        // The write comes before "&& ok", so every key is still written after a failure. Keys past
        // the list are written empty, which clears stale entries.
        ok = ini.WriteStringStd(kRecentSection, key.c_str(),
                                i < m_recent.size() ? m_recent[i] : std::string()) &&
             ok;
    }
    ok = group.close() && ok;
    if (!ok) std::fprintf(stderr, "vantrel: could not write the recent-file list %s\n", m_recentFile.c_str());
    return ok;
}

void CDocManager::AddToRecentFileList(const std::string& path) {
    const std::string full = AfxFullPath(path);
    if (full.empty()) return;
    // An existing entry moves to the front: [a, b, c] plus b gives [b, a, c]. Paths compare as
    // exact strings. The list is then cut to m_recentSize.
    auto it = std::find(m_recent.begin(), m_recent.end(), full);
    if (it != m_recent.end()) m_recent.erase(it);
    m_recent.insert(m_recent.begin(), full);
    if (m_recent.size() > m_recentSize) m_recent.resize(m_recentSize);
    if (!m_recentFile.empty()) SaveRecentFileList();
}

void CDocManager::RemoveFromRecentFileList(size_t index) {
    // An index past the end is ignored and nothing is written.
    if (index >= m_recent.size()) return;
    m_recent.erase(m_recent.begin() + std::ptrdiff_t(index));
    if (!m_recentFile.empty()) SaveRecentFileList();
}
