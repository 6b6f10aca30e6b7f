#include "platform/framework/Document.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>

#include "platform/base/FileReplacement.h"
#include "platform/base/Log.h"
#include "platform/base/NameClaim.h"
#include "platform/base/PathHelpers.h"
#include "platform/base/SystemError.h"
#include "platform/framework/Archive.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Frame.h"
#include "platform/framework/StandardIds.h"
#include "platform/framework/Ui.h"
#include "platform/framework/WinApp.h"

// ---------------------------------------------------------------------------
// Path helpers

std::string AfxFullPath(const std::string& path) {
    if (path.empty()) return path;
    // Paths written on Windows name no place here; keep them as stored.
    if (path.find('\\') != std::string::npos ||
        (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':'))
        return path;
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (ec) return path;
    return full.lexically_normal().string();
}

std::string AfxGetFileTitle(const std::string& path) {
    const size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

namespace {

std::string errnoText(int err) {
    return std::strerror(err);
}

// The box's text for a file that could not be read, with where and what the archive
// found on the line after it; at is how far the file had been read.
std::string archiveFailureText(const CArchiveException& e, uint64_t at) {
    switch (e.m_cause) {
    case CArchiveException::endOfFile:
    case CArchiveException::badIndex:
    case CArchiveException::badClass:
    case CArchiveException::badSchema:
        return "Unexpected file format.\nDamaged at byte " + std::to_string(at) + ": " + e.what() + ".";
    default:
        return e.what();
    }
}

// The box's text for a file that could not be written.
std::string writeFailureText(const CArchiveException& e) {
    return e.m_error != 0 ? failureCause(e.m_error) : e.what();
}

} // namespace

// ---------------------------------------------------------------------------
// CView

const CRuntimeClass CView::classCView("CView", 0xFFFF, nullptr, &CCmdTarget::classCCmdTarget);

CView::~CView() {
    if (m_pDocument != nullptr) m_pDocument->RemoveView(this);
}

bool CView::OnCmdMsg(unsigned id, CCmdUI* update) {
    if (DispatchOwn(id, update)) return true;
    return m_pDocument != nullptr && m_pDocument->OnCmdMsg(id, update);
}

// ---------------------------------------------------------------------------
// CDocument

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
ON_COMMAND(ID_FILE_SAVE, OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

CDocument::CDocument() = default;

CDocument::~CDocument() {
    for (CView* view : m_viewList)
        view->m_pDocument = nullptr;
    m_viewList.clear();
    if (m_pDocTemplate != nullptr) m_pDocTemplate->RemoveDocument(this);
}

bool CDocument::OnCmdMsg(unsigned id, CCmdUI* update) {
    if (DispatchOwn(id, update)) return true;
    return m_pDocTemplate != nullptr && m_pDocTemplate->OnCmdMsg(id, update);
}

bool CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnOpenDocument(const std::string& path) {
    struct stat st {};
    if (path.empty()) {
        ReportSaveLoadException(path, false, FrameworkString(IDP_FW_INVALID_FILENAME));
        return false;
    }
    if (::stat(path.c_str(), &st) != 0) {
        const int err = errno;
        ReportSaveLoadException(path, false, err == ENOENT ? "Cannot find this file." : errnoText(err));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        ReportSaveLoadException(path, false, "This is not a file.");
        return false;
    }
    CFileStream file;
    if (!file.open(path, CFileStream::modeRead)) {
        ReportSaveLoadException(path, false, errnoText(errno));
        return false;
    }

    DeleteContents();
    SetModifiedFlag(true); // dirty while half-loaded
    std::string failure, detail;
    try {
        CWaitCursor wait;
        // An empty file is an empty document.
        if (file.remaining() != 0) {
            CArchive ar(file, CArchive::load);
            ar.m_pDocument = this;
            Serialize(ar);
        }
    } catch (const CArchiveException& e) {
        failure = archiveFailureText(e, file.position());
        detail = e.what();
    } catch (const std::bad_alloc&) {
        failure = "Not enough memory to read this file.";
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "An unexpected error occurred while reading the file.";
    }
    file.close();
    if (!failure.empty()) {
        DeleteContents();
        ReportSaveLoadException(path, false, failure, detail);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnSaveDocument(const std::string& path) {
    if (path.empty()) {
        ReportSaveLoadException(path, true, FrameworkString(IDP_FW_INVALID_FILENAME));
        return false;
    }
    // The new file is written beside the old one and replaces it only once complete.
    FileReplacement replacement(path, m_replaceLinks ? FileReplacement::AtLink::replaceTheLink
                                                     : FileReplacement::AtLink::replaceWhatItNames);
    // A read-only file stays as it is, as it would if it were written in place.
    if (replacement.targetIsReadOnly()) {
        ReportSaveLoadException(path, true, "The file is read-only.");
        return false;
    }
    if (!replacement.create()) {
        ReportSaveLoadException(path, true,
                                "Unable to write to " + replacement.folder() + ": " + replacement.error());
        return false;
    }

    std::string failure;
    {
        CFileStream file;
        if (!file.open(replacement.tempPath(), CFileStream::modeWrite)) {
            failure = failureCause(errno);
        } else {
            try {
                CWaitCursor wait;
                CArchive ar(file, CArchive::store);
                ar.m_pDocument = this;
                Serialize(ar);
                ar.Close();
                errno = 0;
                if (!file.flush())
                    failure = "The file could not be written completely." +
                              (errno != 0 ? " " + failureCause(errno) : std::string());
            } catch (const CArchiveException& e) {
                failure = writeFailureText(e);
            } catch (const std::bad_alloc&) {
                failure = "Not enough memory to write this file.";
            } catch (const std::exception& e) {
                failure = e.what();
            } catch (...) {
                failure = "An unexpected error occurred while writing the file.";
            }
            file.close();
        }
    }
    if (failure.empty() && !replacement.commit()) failure = replacement.error();
    if (!failure.empty()) {
        replacement.discard();
        ReportSaveLoadException(path, true, failure);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

void CDocument::ReportSaveLoadException(const std::string& path, bool saving, const std::string& reason,
                                        const std::string& detail) {
    // Logged before the message box, which may wait for the user for a long time.
    const std::string& why = detail.empty() ? reason : detail;
    LogPrintf("document: cannot %s %s: %s\n", saving ? "save" : "open",
              path.empty() ? "(no name)" : path.c_str(), why.empty() ? "no reason given" : why.c_str());
    std::string text = FrameworkString(saving ? IDP_FW_FAILED_TO_SAVE_DOC : IDP_FW_FAILED_TO_OPEN_DOC);
    if (!path.empty()) text += "\n" + path;
    if (!reason.empty()) text += "\n" + reason;
    ui().MessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

void CDocument::OnCloseDocument() {
    // Closing views must not delete the document under our feet.
    const bool autoDelete = m_bAutoDelete;
    m_bAutoDelete = false;
    while (!m_viewList.empty()) {
        CView* view = m_viewList.front();
        if (CFrameWnd* frame = view->GetParentFrame()) frame->DestroyWindow();
        // A frameless view, or a frame that goes later, is only detached.
        if (std::find(m_viewList.begin(), m_viewList.end(), view) != m_viewList.end()) RemoveView(view);
    }
    m_bAutoDelete = autoDelete;
    DeleteContents();
    if (m_pDocTemplate != nullptr) m_pDocTemplate->RemoveDocument(this);
    if (m_bAutoDelete) delete this;
}

bool CDocument::SaveModified() {
    if (!IsModified()) return true;
    std::string name = m_strPathName;
    if (name.empty()) name = m_strTitle.empty() ? FrameworkString(IDS_FW_UNTITLED) : m_strTitle;
    switch (ui().MessageBox(FormatString1(FrameworkString(IDP_FW_ASK_TO_SAVE), name), MB_YESNOCANCEL)) {
    case IDYES:
        return DoFileSave();
    case IDNO:
        return true;
    default:
        return false; // Cancel keeps the document open
    }
}

bool CDocument::CanCloseFrame(CFrameWnd* frame) {
    // Another frame still shows this document: closing one is harmless.
    for (CView* view : m_viewList) {
        CFrameWnd* other = view->GetParentFrame();
        if (other != nullptr && other != frame) return true;
    }
    return SaveModified();
}

bool CDocument::DoSave(const std::string& path, bool replace) {
    std::string newName = path;
    if (newName.empty()) {
        newName = m_strPathName;
        std::vector<std::string> exts;
        if (m_pDocTemplate != nullptr) exts = m_pDocTemplate->extensions();
        if (replace && newName.empty()) {
            newName = m_strTitle;
            // a title such as "a:b" or "x/y" is no file name
            const size_t bad = newName.find_first_of(":/\\");
            if (bad != std::string::npos) newName.resize(bad);
            if (!exts.empty()) newName += exts.front();
        }
        FileDialogSpec spec;
        spec.title = FrameworkString(replace ? IDS_FW_SAVEFILE : IDS_FW_SAVEFILECOPY);
        spec.filter = m_pDocTemplate != nullptr ? m_pDocTemplate->fileDialogFilter(true)
                                                : FrameworkString(IDS_FW_ALLFILTER) + "|*.*||";
        if (!exts.empty()) spec.defaultExt = exts.front().substr(1);
        spec.initialPath = newName;
        spec.overwritePrompt = true;
        const std::optional<std::string> chosen = ui().SaveFile(spec);
        if (!chosen || chosen->empty()) return false;
        newName = *chosen;
        // A name that work in progress is writing (a recording, a movie pass) is not the user's to
        // write over, even after the overwrite question: the work would take the file for its
        // own and write over it in turn.
        if (newName != m_strPathName && NameClaim::heldHere(newName)) {
            LogPrintf("save refused: %s is being written by work in progress\n", newName.c_str());
            ui().MessageBox(
                newName +
                    " is being written by a recording or a movie pass in progress.\nSave under another name.",
                MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    }
    if (!OnSaveDocument(newName)) return false;
    if (replace) SetPathName(newName);
    return true;
}

bool CDocument::DoFileSave() {
    // No name yet, or a file that is gone or read-only: ask where to save.
    if (m_strPathName.empty() || ::access(m_strPathName.c_str(), W_OK) != 0) return DoSave(std::string());
    return DoSave(m_strPathName);
}

void CDocument::OnFileClose() {
    if (!SaveModified()) return;
    OnCloseDocument(); // normally deletes this
}

void CDocument::UpdateAllViews(CView* sender, intptr_t hint, CObject* hintObject) {
    // A view may leave the list while it updates.
    const std::vector<CView*> views = m_viewList;
    for (CView* view : views) {
        if (view == sender) continue;
        if (std::find(m_viewList.begin(), m_viewList.end(), view) == m_viewList.end()) continue;
        view->OnUpdate(sender, hint, hintObject);
    }
}

void CDocument::AddView(CView* view) {
    if (view == nullptr || view->m_pDocument == this) return;
    if (view->m_pDocument != nullptr) view->m_pDocument->RemoveView(view);
    m_viewList.push_back(view);
    view->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* view) {
    auto it = std::find(m_viewList.begin(), m_viewList.end(), view);
    if (it == m_viewList.end()) return;
    m_viewList.erase(it);
    view->m_pDocument = nullptr;
    OnChangedViewList(); // may delete this: last statement
}

void CDocument::OnChangedViewList() {
    if (m_viewList.empty() && m_bAutoDelete) {
        OnCloseDocument();
        return;
    }
    UpdateFrameCounts();
}

void CDocument::UpdateFrameCounts() {
    std::vector<CFrameWnd*> frames;
    for (CView* view : m_viewList) {
        CFrameWnd* frame = view->GetParentFrame();
        if (frame != nullptr && std::find(frames.begin(), frames.end(), frame) == frames.end())
            frames.push_back(frame);
    }
    if (frames.size() == 1) {
        frames.front()->SetWindowText(m_strTitle);
        return;
    }
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i]->SetWindowText(m_strTitle + ":" + std::to_string(i + 1));
}

void CDocument::SetPathName(const std::string& path, bool addToMRU) {
    if (path.empty()) {
        m_strPathName.clear();
        return;
    }
    m_strPathName = AfxFullPath(path);
    SetTitle(AfxGetFileTitle(m_strPathName));
    if (addToMRU) AfxAddToRecentFiles(m_strPathName);
}

void AfxAddToRecentFiles(const std::string& path) {
    // The list offers files to open again: a name given before anything was saved under it
    // is none, and it goes in once a save writes it.
    if (!IsRegularFile(path)) return;
    if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(AfxFullPath(path));
}

void CDocument::SetTitle(const std::string& title) {
    m_strTitle = title;
    UpdateFrameCounts();
}
