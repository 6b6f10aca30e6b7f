#include "shell/dbDocument.h"

#include <sqlite3.h>

#include "platform/base/Log.h"
#include "platform/base/PathHelpers.h"
#include "platform/framework/Archive.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Ui.h"
#include "shell/DbStatement.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"

namespace {

constexpr uint32_t kLinkBlockVersion = 2;

// What the user is told when the saved file at path gets no row.
std::string notFiled(const std::string& path, int32_t examId) {
    return path + " was saved, but it could not be filed under examination " + std::to_string(examId) +
           " in the database";
}

} // namespace

CVantrelApp* vantrelApp() {
    return dynamic_cast<CVantrelApp*>(AfxGetApp());
}

bool IsPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

IMPLEMENT_DYNCREATE(CdbDocument, CDocument)

BEGIN_MESSAGE_MAP(CdbDocument, CDocument)
ON_COMMAND(ID_FILE_SAVE, OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

CdbDocument::CdbDocument() = default;

bool CdbDocument::OnNewDocument() {
    m_saveCount = 0;
    m_subjectId.clear();
    m_examId = -1;
    m_reserved1.clear();
    m_result.clear();
    m_linked = false;
    return CDocument::OnNewDocument();
}

void CdbDocument::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << kLinkBlockVersion;
        // A file may hold any count: it wraps, as its 32 bits on file do.
        m_saveCount = int32_t(uint32_t(m_saveCount) + 1u);
        ar << m_saveCount << m_subjectId << m_examId << std::string() << m_result << std::string()
           << m_captureSource;
        return;
    }
    m_captureSource = "old file. unknown.";
    uint32_t version = 0;
    std::string reserved;
    ar >> version >> m_saveCount >> m_subjectId >> m_examId >> reserved >> m_result;
    m_linked = true;
    if (version > 1) ar >> reserved >> m_captureSource;
}

void CdbDocument::LinkToCurrentExam() {
    if (m_linked) return;
    // Whatever is current now, even nothing: a document saved without an
    // examination stays unfiled until it is made new again.
    if (CVantrelApp* app = vantrelApp()) {
        m_subjectId = app->subjectId;
        m_examId = app->examId;
    }
    m_linked = true;
}

bool CdbDocument::OnSaveDocument(const std::string& path) {
    // The link goes into the file, so it is settled before the write.
    const int32_t saveCount = m_saveCount;
    const std::string subjectId = m_subjectId;
    const int32_t examId = m_examId;
    const bool linked = m_linked;
    LinkToCurrentExam();
    if (!CDocument::OnSaveDocument(path)) {
        m_saveCount = saveCount;
        m_subjectId = subjectId;
        m_examId = examId;
        m_linked = linked;
        return false;
    }
    // A row only ever names a file that is on disk.
    StoreResult(path);
    return true;
}

bool CdbDocument::StoreResult(const std::string& path) {
    LinkToCurrentExam();
    CVantrelApp* app = vantrelApp();
    if (app == nullptr || app->db == nullptr || m_subjectId.empty() || m_examId < 0) return true;

    std::string fileName;
    GetNameAfterLast(path, fileName, '/');
    {
        DbStatement find(app->db, "SELECT * FROM results WHERE examid=?111 AND filename=?222;");
        find.bindInt(111, m_examId);
        find.bindText(222, fileName);
        if (find.stepRow()) return UpdateResult(fileName);
        // A row that could not be looked for is not added a second time.
        if (DbFailed(*app, find, notFiled(path, m_examId))) return false;
    }
    DbStatement insert(
        app->db, "INSERT INTO results ( examid, created, filename, result ) VALUES ( ?111, datetime('now'), "
                 "?333, ?444 );");
    if (insert.bindInt(111, m_examId) && insert.bindText(333, fileName) && insert.bindText(444, m_result))
        insert.execute();
    return !DbFailed(*app, insert, notFiled(path, m_examId));
}

bool CdbDocument::UpdateResult(const std::string& fileName) {
    CVantrelApp* app = vantrelApp();
    if (app == nullptr || app->db == nullptr || m_result.empty()) return true;
    DbStatement update(
        app->db,
        "UPDATE results SET result=?111,created=datetime('now') WHERE examid=?222 AND filename=?333;");
    if (update.bindText(111, m_result) && update.bindInt(222, m_examId) && update.bindText(333, fileName))
        update.execute();
    return !DbFailed(*app, update, "The result of " + fileName + " could not be stored in the database");
}

void CdbDocument::MakeDefaultPath() {
    if (!m_strPathName.empty()) return;
    CVantrelApp* app = vantrelApp();
    if (app == nullptr || app->db == nullptr) return;
    if (m_subjectId.empty() && !app->subjectId.empty() && app->examId >= 0) {
        m_subjectId = app->subjectId;
        m_examId = app->examId;
        m_linked = true;
    }
    if (m_subjectId.empty() || m_examId < 0) return;

    std::string examFolder;
    {
        DbStatement exam(app->db, "SELECT * FROM exams WHERE patientid=?111 AND id=?222;");
        exam.bindText(111, m_subjectId);
        exam.bindInt(222, m_examId);
        if (!exam.stepRow()) {
            DbFailed(*app, exam,
                     "The folder of examination " + std::to_string(m_examId) + " could not be read");
            return;
        }
        examFolder = exam.columnText(5);
    }
    // The folder comes from the file; it must not lead out of the data folder.
    if (!IsPlainName(examFolder)) {
        LogPrintf("exam %i folder not used: %s\n", m_examId, examFolder.c_str());
        return;
    }

    std::string name = m_strTitle;
    ReplaceChar(' ', '_', &name);
    const size_t cut = name.find_first_of(" #%;/\\");
    if (cut != std::string::npos) name.resize(cut);
    // Nothing left of the title: the Save As dialog proposes one itself.
    if (name.empty()) return;
    if (m_pDocTemplate != nullptr) {
        const std::vector<std::string> extensions = m_pDocTemplate->extensions();
        if (!extensions.empty()) name += extensions.front();
    }
    if (!IsPlainName(name)) return;
    m_strPathName = app->dataFolder + examFolder + "/" + name;
}

void CdbDocument::OnFileSave() {
    MakeDefaultPath();
    CDocument::OnFileSave();
}

void CdbDocument::OnFileSaveAs() {
    MakeDefaultPath();
    CDocument::OnFileSaveAs();
}

void CdbDocument::SetTitleSuffix(const char* suffix) {
    std::string title;
    StripExtension(m_strTitle, title);
    title += suffix ? suffix : "";
    ReplaceChar(' ', '-', &title);
    SetTitle(title);
}
