/*
 * Files the results of saved documents as rows of the SQLite results table, one row per
 * examination and file name, and keeps rows that a busy, locked, full or failing database refuses
 * as small files in a folder beside the database, to be filed later. CdbDocument carries its
 * examination link (subject id, examination id, linked and proposed flags) in a versioned block of
 * its file. OnSaveDocument settles that link before the write, then StoreResult files the row, and
 * a row that went in triggers FilePendingResults for the rows kept earlier. Before Save and Save
 * As, MakeDefaultPath proposes a path in the examination's folder below the data folder, and
 * ExaminationOfFile maps a file back to its examination by its folder and its row.
 */
#include "shell/dbDocument.h"

#include <sqlite3.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/base/FileReplacement.h"
#include "platform/base/Log.h"
#include "platform/base/PathHelpers.h"
#include "platform/base/RegularFile.h"
#include "platform/framework/Archive.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Frame.h"
#include "platform/framework/Ui.h"
#include "platform/framework/WinApp.h"
#include "shell/DbStatement.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"

namespace {

// Written first in the link block; Serialize reads the last two strings of the block only when the
// version read is above 1.
constexpr uint32_t kLinkBlockVersion = 2;

// What the user is told when the saved file at path gets no row.
std::string notFiled(const std::string& path, int32_t examId) {
    // For path "/d/x.img" and examination 7 this gives "/d/x.img was saved, but it could not be
    // filed under examination 7 in the database".
    return path + " was saved, but it could not be filed under examination " + std::to_string(examId) +
           " in the database";
}

// Failures that pass: another program's lock, a full disc, a read or write error.
bool passes(int resultCode) {
    // SQLite extended result codes keep the primary code in the low byte, so an extended I/O error
    // code such as SQLITE_IOERR_WRITE masks to SQLITE_IOERR and passes.
    const int primary = resultCode & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_FULL ||
           primary == SQLITE_IOERR;
}

// Checks a statement after its last step; true when it failed (and was dealt with).
using FailCheck = std::function<bool(const DbStatement&, const std::string& what)>;

// Returns false only when the check reports a failure of the update statement; true otherwise.
bool updateRow(sqlite3* db, int32_t examId, const std::string& fileName, const std::string& result,
               const FailCheck& failed) {
    // An empty result leaves the stored result and its created time as they are, without touching
    // the database.
    if (result.empty()) return true;
    DbStatement update(
        db, "UPDATE results SET result=?111,created=datetime('now') WHERE examid=?222 AND filename=?333;");
    // The binds short-circuit: execute runs only when all three succeed, and the check below
    // judges the statement in either case.
    if (update.bindText(111, result) && update.bindInt(222, examId) && update.bindText(333, fileName))
        update.execute();
    return !failed(update, "The result of " + fileName + " could not be stored in the database");
}

// The row of the file at path under examId: a row that exists gets the result text (when
// there is one), otherwise one is inserted.
bool fileRow(sqlite3* db, int32_t examId, const std::string& path, const std::string& result,
             const FailCheck& failed) {
    std::string fileName;
    // Rows hold only the name after the last '/', so the folder is not part of what identifies a
    // row.
    GetNameAfterLast(path, fileName, '/');
    {
        // The braces end the lookup statement's life before the insert statement is made.
        DbStatement find(db, "SELECT * FROM results WHERE examid=?111 AND filename=?222;");
        find.bindInt(111, examId);
        find.bindText(222, fileName);
        // A found row is updated; with an empty result updateRow writes nothing and the existing
        // row stands.
        if (find.stepRow()) return updateRow(db, examId, fileName, result, failed);
        // A row that could not be looked for is not added a second time.
        if (failed(find, notFiled(path, examId))) return false;
    }
    // Unlike the update, the insert is made even when the result text is empty.
    DbStatement insert(
        db, "INSERT INTO results ( examid, created, filename, result ) VALUES ( ?111, datetime('now'), "
            "?333, ?444 );");
    if (insert.bindInt(111, examId) && insert.bindText(333, fileName) && insert.bindText(444, result))
        insert.execute();
    return !failed(insert, notFiled(path, examId));
}

// Must be the exact first line of a kept file; parsePending refuses any file whose first line
// differs.
constexpr char kPendingHeader[] = "vantrel pending result 1";
// Passed as the size limit when a kept file is read in pendingEntries.
constexpr size_t kMaxPendingFile = 64 * 1024;

// One value a line: line ends and the backslash are escaped.
std::string escapeLine(const std::string& text) {
    // A backslash becomes two backslashes, a line feed becomes backslash and 'n', a carriage
    // return backslash and 'r', so each value stays on its own line of the kept file.
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::string unescapeLine(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash as the very last character has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        // Any escaped character other than 'n' or 'r' stands for itself, so two backslashes decode
        // to one, undoing escapeLine.
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

// Example for examination 12: the header line, then "exam=12", "subject=", "path=" and "result="
// lines, each ending in a line feed.
std::string pendingText(const PendingResult& row) {
    return std::string(kPendingHeader) + "\nexam=" + std::to_string(row.examId) +
           "\nsubject=" + escapeLine(row.subjectId) + "\npath=" + escapeLine(row.path) +
           "\nresult=" + escapeLine(row.result) + "\n";
}

// True only when the first line is the header, an exam line holds a whole non-negative decimal
// within int32, and a path line is non-empty; subject and result may be absent. Lines without '='
// and unknown keys are skipped, and a later line with the same key overwrites the earlier value.
bool parsePending(const std::string& text, PendingResult& row) {
    size_t start = 0;
    bool header = false, exam = false, path = false;
    // A last line without a line feed is still read; a trailing line feed ends the loop because
    // start then equals the size.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!header) {
            if (line != kPendingHeader) return false;
            header = true;
            continue;
        }
        // The key ends at the first '=', so a value may itself contain '='.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const std::string value = unescapeLine(line.substr(eq + 1));
        if (key == "exam") {
            char* stop = nullptr;
            const long id = std::strtol(value.c_str(), &stop, 10);
            // "12x" is refused because stop points at the 'x', "-1" by the range check, and an
            // empty value by the emptiness test.
            exam = !value.empty() && *stop == '\0' && id >= 0 && id <= INT32_MAX;
            row.examId = int32_t(id);
        } else if (key == "subject") {
            row.subjectId = value;
        } else if (key == "path") {
            row.path = value;
            path = !value.empty();
        } else if (key == "result") {
            row.result = value;
        }
    }
    return header && exam && path;
}

// Pairs the kept file's own path, used to replace or delete it, with the row parsed from it.
struct PendingEntry {
    std::string file; // the entry's own file
    PendingResult row;
};

// The kept rows in the order they were kept (their names begin with the time).
std::vector<PendingEntry> pendingEntries(const std::string& folder) {
    std::vector<PendingEntry> entries;
    std::error_code ec;
    // The error_code form turns a missing or unreadable folder into an empty list instead of an
    // exception; the walk stops at the first error.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Only names beginning "row-" count, and temporary names of a replacement in progress are
        // skipped so a half-written file is never read.
        if (name.rfind("row-", 0) != 0 || FileReplacement::isTemporaryName(name)) continue;
        PendingEntry entry{it->path().string(), {}};
        std::string bytes;
        const FileReadResult read = readRegularFile(entry.file, bytes, kMaxPendingFile);
        // A file that cannot be read or parsed is logged and left on disk; it is not deleted here.
        if (!read.ok() || !parsePending(bytes, entry.row)) {
            LogPrintf("pending result not read: %s\n", entry.file.c_str());
            continue;
        }
        entries.push_back(std::move(entry));
    }
    // Names hold zero-padded seconds then nanoseconds, so sorting by full path within one folder
    // sorts by the time of keeping.
    std::sort(entries.begin(), entries.end(),
              [](const PendingEntry& a, const PendingEntry& b) { return a.file < b.file; });
    return entries;
}

// Seconds 1234, nanoseconds 5, process 42 and serial 0 give "row-000000001234000000005-42-0"; the
// process id and serial tell apart names made in the same nanosecond.
std::string newPendingName() {
    static unsigned serial = 0;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    char name[96];
    std::snprintf(name, sizeof name, "row-%012lld%09ld-%ld-%u", static_cast<long long>(now.tv_sec),
                  static_cast<long>(now.tv_nsec), static_cast<long>(::getpid()), serial++);
    return name;
}

} // namespace

std::string PendingResultsFolder(const std::string& databasePath) {
    // An empty database path gives an empty folder, which KeepPendingResult treats as no place to
    // keep rows.
    return databasePath.empty() ? std::string() : databasePath + ".pending";
}

bool KeepPendingResult(const CVantrelApp& app, const PendingResult& row) {
    const std::string folder = PendingResultsFolder(app.databasePath);
    if (folder.empty()) return false;
    std::error_code ec;
    // A failure to create the folder is ignored here and shows up as a failed create below.
    std::filesystem::create_directories(folder, ec);
    // A later save of the same file replaces what was kept of it.
    std::string file = folder + "/" + newPendingName();
    // When several kept entries match the same examination and path, the last in time order
    // supplies the file.
    for (const PendingEntry& entry : pendingEntries(folder)) {
        if (entry.row.examId == row.examId && entry.row.path == row.path) file = entry.file;
    }
    const std::string text = pendingText(row);
    FileReplacement out(file);
    // The chain stops at the first failing step, and that step's error is logged.
    if (!out.create() || !out.write(text.data(), text.size()) || !out.commit()) {
        LogPrintf("pending result not kept: %s: %s\n", file.c_str(), out.error().c_str());
        return false;
    }
    LogPrintf("result kept to be filed later: %s under examination %i\n", row.path.c_str(), int(row.examId));
    return true;
}

// Reads the kept rows in the order they were kept, without touching the database; unreadable
// entries are left out.
std::vector<PendingResult> PendingResults(const CVantrelApp& app) {
    std::vector<PendingResult> rows;
    if (app.databasePath.empty()) return rows;
    for (PendingEntry& entry : pendingEntries(PendingResultsFolder(app.databasePath)))
        rows.push_back(std::move(entry.row));
    return rows;
}

// Returns the number of rows filed; nothing is done without an open database and a database path.
int FilePendingResults(CVantrelApp& app) {
    if (app.db == nullptr || app.databasePath.empty()) return 0;
    const std::string folder = PendingResultsFolder(app.databasePath);
    int filed = 0;
    for (const PendingEntry& entry : pendingEntries(folder)) {
        const PendingResult& row = entry.row;
        std::error_code gone;
        // A row whose saved file no longer exists is deleted rather than filed, so no row names a
        // missing file.
        if (!std::filesystem::is_regular_file(row.path, gone)) {
            LogPrintf("pending result dropped, its file is gone: %s\n", row.path.c_str());
            ::unlink(entry.file.c_str());
            continue;
        }
        bool stillBusy = false;
        const bool done = fileRow(app.db, row.examId, row.path, row.result,
                                  [&](const DbStatement& statement, const std::string& what) {
                                      if (!statement.failed()) return false;
                                      // Only a passing failure (busy, locked, full, I/O) marks the
                                      // database as still busy.
                                      stillBusy = passes(statement.failure());
                                      // When the database is already gone, the failure is only
                                      // logged instead of being handed to DbFailed.
                                      if (stillBusy || app.db == nullptr)
                                          LogPrintf("pending result: %s: %s\n", what.c_str(),
                                                    statement.errorText().c_str());
                                      else
                                          DbFailed(app, statement, what);
                                      return true;
                                  });
        // Still busy: the rest waits too, rather than each waiting out the lock.
        if (stillBusy) break;
        // With the database gone, this entry and all later ones stay on disk for another try.
        if (app.db == nullptr) break;
        // A row the database refuses for good is not tried at every save.
        ::unlink(entry.file.c_str());
        // done is false when the row was refused for good; its file was deleted just above all the
        // same.
        if (done) {
            LogPrintf("filed later: %s under examination %i\n", row.path.c_str(), int(row.examId));
            ++filed;
        }
    }
    std::error_code ec;
    // Removing a folder that still holds entries fails, and that error is ignored.
    std::filesystem::remove(folder, ec); // only once it is empty
    return filed;
}

CVantrelApp* vantrelApp() {
    // Null when the application object is not a CVantrelApp; the callers in this file then skip
    // filing.
    return dynamic_cast<CVantrelApp*>(AfxGetApp());
}

bool IsPlainName(const std::string& name) {
    // "exam 3" passes, while "", ".", "..", "a/b", "a\\b" and any name with a control character
    // are refused.
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

std::optional<ExamLink> ExaminationOfFile(CVantrelApp& app, const std::string& path) {
    // Nothing is looked up without a database, a data folder or a path.
    if (app.db == nullptr || app.dataFolder.empty() || path.empty()) return std::nullopt;
    const std::filesystem::path file(AfxFullPath(path));
    const std::string folder = file.parent_path().filename().string();
    std::string name;
    GetNameAfterLast(file.string(), name);
    // Only a folder right below the data folder is an examination's.
    if (!IsPlainName(folder) || !IsPlainName(name) ||
        AfxFullPath(app.dataFolder + folder) != file.parent_path().string())
        return std::nullopt;
    {
        // Examinations at one site share their folder: the row of the file tells them apart.
        DbStatement filed(app.db, "SELECT exams.patientid, exams.id FROM exams, results WHERE "
                                  "results.examid=exams.id AND exams.folder=?111 AND results.filename=?222 "
                                  "ORDER BY exams.id DESC LIMIT 1;");
        filed.bindText(111, folder);
        filed.bindText(222, name);
        // The first query wants the newest examination whose row names this file in this folder.
        if (filed.stepRow()) return ExamLink{filed.columnText(0), filed.columnInt(1)};
        // When DbFailed reports a failed lookup the search ends; when there is simply no row, the
        // search falls back to the folder alone.
        if (DbFailed(app, filed, "The examination of " + file.string() + " could not be read"))
            return std::nullopt;
    }
    // Fallback: the newest examination with this folder, even though no row names the file.
    DbStatement exam(app.db, "SELECT patientid, id FROM exams WHERE folder=?111 ORDER BY id DESC LIMIT 1;");
    exam.bindText(111, folder);
    if (exam.stepRow()) return ExamLink{exam.columnText(0), exam.columnInt(1)};
    DbFailed(app, exam, "The examination of " + file.string() + " could not be read");
    return std::nullopt;
}

IMPLEMENT_DYNCREATE(CdbDocument, CDocument)

BEGIN_MESSAGE_MAP(CdbDocument, CDocument)
ON_COMMAND(ID_FILE_SAVE, OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

CdbDocument::CdbDocument() = default;

bool CdbDocument::OnNewDocument() {
    // A new document starts with no saves, no link, no result and no source file.
    m_saveCount = 0;
    Unlink();
    m_reserved1.clear();
    m_result.clear();
    m_sourceFile.clear();
    return CDocument::OnNewDocument();
}

// Stored layout: version, save count, subject, examination, empty string, result, empty string,
// capture source. Loading reads the first six and the last two only for version above 1, so
// version-1 files keep "old file. unknown." as their capture source.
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
    // A loaded document counts as linked to whatever its file held, even an empty subject or
    // examination -1, so a later save does not link it anew.
    m_linked = true;
    m_linkProposed = false;
    if (version > 1) ar >> reserved >> m_captureSource;
}

void CdbDocument::Unlink() {
    m_subjectId.clear();
    // -1 marks no examination; every check in this file treats a negative id as unlinked.
    m_examId = -1;
    m_linked = false;
    m_linkProposed = false;
    m_proposedPath.clear();
}

bool CdbDocument::SaveAsNewFile() {
    // The path and link are dropped so MakeDefaultPath proposes afresh from the source file or the
    // current examination.
    m_strPathName.clear();
    Unlink();
    MakeDefaultPath();
    const bool ok = DoSave(std::string(), false);
    // Cleared again whatever the outcome, so a later save asks for a path again.
    m_strPathName.clear();
    return ok;
}

ExamLink CdbDocument::LinkForSave() const {
    // Order of precedence: the document's own settled link, then the examination of its source
    // file, then the examination currently selected in the application.
    if (m_linked) return {m_subjectId, m_examId};
    // Whatever is current now, even nothing: a document saved without an
    // examination stays unfiled until it is made new again. What was made from a
    // file in an examination belongs to that examination.
    CVantrelApp* app = vantrelApp();
    // Without an application object the document's own fields are used, which may be unlinked.
    if (app == nullptr) return {m_subjectId, m_examId};
    if (!m_sourceFile.empty()) {
        if (std::optional<ExamLink> source = ExaminationOfFile(*app, m_sourceFile)) return *source;
    }
    return {app->subjectId, app->examId};
}

void CdbDocument::SettleLink() {
    // Once settled, the link is reused by every later save until Unlink or a new document clears
    // it.
    if (m_linked) return;
    const ExamLink link = LinkForSave();
    m_subjectId = link.subjectId;
    m_examId = link.examId;
    m_linked = true;
}

void CdbDocument::DeriveFrom(const CDocument& source) {
    const auto* db = dynamic_cast<const CdbDocument*>(&source);
    // The source's own path is preferred; an unsaved CdbDocument passes on its own source file
    // instead.
    DeriveFromFile(!source.GetPathName().empty() ? source.GetPathName()
                   : db != nullptr               ? db->m_sourceFile
                                                 : std::string());
}

void CdbDocument::DeriveFromFile(const std::string& path) {
    const std::string full = AfxFullPath(path);
    // Deriving again from the same file leaves the path and link as they are.
    if (full == m_sourceFile) return;
    m_sourceFile = full;
    // Saved under a name of its own it stays where that file is filed.
    if (m_strPathName.empty() || m_strPathName == m_proposedPath) {
        m_strPathName.clear();
        Unlink();
    }
}

std::string CdbDocument::OwnFolder() const {
    std::string folder;
    // The folder of the document's own path, else of its source file, else empty.
    for (const std::string& file : {m_strPathName, m_sourceFile})
        if (!file.empty() && GetDirectoryPart(file, folder) && !folder.empty()) return folder;
    return {};
}

bool CdbDocument::SaveAsCompanionOf(const CdbDocument& owner, const std::string& path) {
    const std::string subjectId = m_subjectId;
    const int32_t examId = m_examId;
    const bool linked = m_linked;
    const bool proposed = m_linkProposed;
    const std::string proposedPath = m_proposedPath;
    // The companion file is written with the owner's link, and the document's own link fields,
    // including the proposal, are put back afterwards.
    const ExamLink link = owner.LinkForSave();
    m_subjectId = link.subjectId;
    m_examId = link.examId;
    m_linked = true;
    const bool ok = OnSaveDocument(path);
    m_subjectId = subjectId;
    m_examId = examId;
    m_linked = linked;
    m_linkProposed = proposed;
    m_proposedPath = proposedPath;
    return ok;
}

bool CdbDocument::OnSaveDocument(const std::string& path) {
    // The link goes into the file, so it is settled before the write.
    const int32_t saveCount = m_saveCount;
    const std::string subjectId = m_subjectId;
    const int32_t examId = m_examId;
    const bool linked = m_linked;
    const bool proposed = m_linkProposed;
    SettleLink();
    if (!CDocument::OnSaveDocument(path)) {
        m_saveCount = saveCount;
        m_subjectId = subjectId;
        m_examId = examId;
        m_linked = linked;
        m_linkProposed = proposed;
        return false;
    }
    // After a successful write the path is the user's own file and no longer a proposal.
    m_linkProposed = false;
    m_proposedPath.clear();
    // A row only ever names a file that is on disk.
    const bool filed = StoreResult(path);
    CVantrelApp* app = vantrelApp();
    // Without a database a written file counts as a full success.
    if (app == nullptr || app->db == nullptr) return true;
    if (m_subjectId.empty() || m_examId < 0) {
        // Saved into whatever folder was chosen, but under no examination: say where it went.
        LogPrintf("saved without an examination, not filed: %s\n", path.c_str());
        // m_unfiledToStatus sends the note to the status bar; otherwise the message box is shown
        // at most once per run, through unfiledSaveTold.
        if (m_unfiledToStatus) {
            if (CMDIFrameWnd* frame = AfxGetMainWnd())
                frame->SetMessageText(path + " saved, not filed: no examination is selected");
        } else if (!app->unfiledSaveTold) {
            app->unfiledSaveTold = true;
            ui().MessageBox(
                path + " was saved, but no examination is selected, so it is not filed in the "
                       "database.\nSelect Subject chooses or starts an examination for the next files.",
                MB_OK | MB_ICONINFORMATION | MB_NOTE);
        }
    }
    // The database took this row: rows it could not take before follow.
    if (filed && app->db != nullptr) FilePendingResults(*app);
    return true;
}

bool CdbDocument::StoreResult(const std::string& path) {
    SettleLink();
    CVantrelApp* app = vantrelApp();
    // With nothing to file against (no application, database or link) the save counts as filed.
    if (app == nullptr || app->db == nullptr || m_subjectId.empty() || m_examId < 0) return true;
    // Taken now so a busy database can have the row kept to a file.
    const PendingResult row{m_examId, m_subjectId, path, m_result};
    return fileRow(
        app->db, m_examId, path, m_result, [&](const DbStatement& statement, const std::string& what) {
            if (!statement.failed()) return false;
            // A busy database files the row later rather than never.
            if (app->db != nullptr && passes(statement.failure()) && KeepPendingResult(*app, row)) {
                const std::string error = statement.errorText();
                LogPrintf("db error: %s: %s\n", what.c_str(), error.c_str());
                ui().MessageBox(path + " was saved, but the database cannot file it now (" + error +
                                    ").\nIt is filed under examination " + std::to_string(m_examId) +
                                    " at the next save or when the program starts again.",
                                MB_OK | MB_ICONEXCLAMATION | MB_NOTE);
                // True marks the statement failed, so StoreResult returns false and OnSaveDocument
                // does not try the kept rows against a busy database.
                return true;
            }
            return DbFailed(*app, statement, what);
        });
}

bool CdbDocument::UpdateResult(const std::string& fileName) {
    CVantrelApp* app = vantrelApp();
    if (app == nullptr || app->db == nullptr) return true;
    // Updates an existing row of this file name under the document's examination; it never
    // inserts, and an empty result writes nothing.
    return updateRow(app->db, m_examId, fileName, m_result,
                     [app](const DbStatement& statement, const std::string& what) {
                         return DbFailed(*app, statement, what);
                     });
}

// Both outputs are written only when true is returned.
bool CdbDocument::FiledExamination(std::string* subjectId, int32_t* examId) const {
    const auto found = [&](const std::string& subject, int32_t exam) {
        *subjectId = subject;
        *examId = exam;
        return true;
    };
    // A document's own complete link wins over any lookup.
    if (!m_subjectId.empty() && m_examId >= 0) return found(m_subjectId, m_examId);
    CVantrelApp* app = vantrelApp();
    if (app == nullptr) return false;
    if (app->db != nullptr && !m_strPathName.empty() && !app->dataFolder.empty()) {
        // A file older than its link block, or filed later: its row names it in the folder of
        // its examination, right below the data folder.
        const std::filesystem::path file(m_strPathName);
        const std::filesystem::path folder = file.parent_path();
        std::error_code ec;
        // equivalent compares the folders as files on disk; an error counts as not equivalent.
        if (std::filesystem::equivalent(folder.parent_path(), app->dataFolder, ec)) {
            DbStatement row(app->db, "SELECT exams.patientid, exams.id FROM results JOIN exams ON "
                                     "exams.id=results.examid WHERE results.filename=?111 AND "
                                     "exams.folder=?222 ORDER BY results.id DESC;");
            // A row with an empty subject id counts as not found.
            if (row.bindText(111, file.filename().string()) &&
                row.bindText(222, folder.filename().string()) && row.stepRow() && !row.columnText(0).empty())
                return found(row.columnText(0), row.columnInt(1));
            if (row.failed())
                LogPrintf("the examination of %s could not be read: %s\n", m_strPathName.c_str(),
                          row.errorText().c_str());
        }
    }
    // An unlinked document falls back to the examination currently selected.
    if (!m_linked && !app->subjectId.empty() && app->examId >= 0) return found(app->subjectId, app->examId);
    return false;
}

void CdbDocument::MakeDefaultPath() {
    CVantrelApp* app = vantrelApp();
    if (app == nullptr || app->db == nullptr) return;
    const std::optional<ExamLink> source =
        m_sourceFile.empty() ? std::nullopt : ExaminationOfFile(*app, m_sourceFile);
    // Proposed under an examination that is no longer current and never saved: the
    // proposal follows the examination chosen since.
    if (m_linkProposed && !source && (m_subjectId != app->subjectId || m_examId != app->examId)) {
        if (m_strPathName == m_proposedPath) m_strPathName.clear();
        Unlink();
    }
    // A path already set, saved or still-valid proposal, is left alone.
    if (!m_strPathName.empty()) return;

    std::string folder; // with its "/"
    if (source) {
        // Beside the file it was made from, filed with it.
        if (!m_linked) {
            m_subjectId = source->subjectId;
            m_examId = source->examId;
            m_linked = true;
            m_linkProposed = true;
        }
        GetDirectoryPart(m_sourceFile, folder);
    } else {
        // Only a document without a subject adopts the current selection, marked as proposed.
        if (m_subjectId.empty() && !app->subjectId.empty() && app->examId >= 0) {
            m_subjectId = app->subjectId;
            m_examId = app->examId;
            m_linked = true;
            m_linkProposed = true;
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
            // Column 5 of the examination row is read as its folder name.
            examFolder = exam.columnText(5);
        }
        // The folder comes from the file; it must not lead out of the data folder.
        if (!IsPlainName(examFolder)) {
            LogPrintf("exam %i folder not used: %s\n", m_examId, examFolder.c_str());
            return;
        }
        // The data folder is joined without adding a separator, as in ExaminationOfFile.
        folder = app->dataFolder + examFolder + "/";
    }

    // Title "Scan 3 #2" becomes "Scan_3_#2", is cut at '#' to "Scan_3_", and with a first template
    // extension ".img" would become "Scan_3_.img".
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
    // The extension from the template may still make the name unusable, in which case no path is
    // proposed.
    if (!IsPlainName(name)) return;
    m_strPathName = folder + name;
    // Remembered so later steps can tell this proposal from a name the user chose.
    m_proposedPath = m_strPathName;
}

void CdbDocument::OnFileSave() {
    // The default path is proposed before the framework's save runs.
    MakeDefaultPath();
    CDocument::OnFileSave();
}

void CdbDocument::OnFileSaveAs() {
    // The Save As dialog starts from the proposed path when there is one.
    MakeDefaultPath();
    CDocument::OnFileSaveAs();
}

void CdbDocument::SetTitleSuffix(const char* suffix) {
    std::string title;
    // Title "Scan 3.img" with suffix " avg" becomes "Scan-3-avg"; a null suffix adds nothing.
    StripExtension(m_strTitle, title);
    title += suffix ? suffix : "";
    ReplaceChar(' ', '-', &title);
    SetTitle(title);
}
