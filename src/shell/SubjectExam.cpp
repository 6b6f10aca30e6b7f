/*
 * Runs the subject and examination workflow against the SQLite database the application holds. The
 * Select Subject dialog lists, adds, edits and loads subjects from the patients table. The New
 * Exam step creates an examination folder and an exams row. The Select Exam dialog lists a
 * subject's examinations and their result files and opens the files. These choices write the
 * application's subjectId, examId and examFolder, which the other dialogs and the recording
 * settings then read. OnSelectSubject runs the dialogs in order and then starts acquisition
 * through IShellFrame.
 */
#include "shell/SubjectExam.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/base/Log.h"
#include "platform/base/PathHelpers.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/profile/ProfileIni.h"
#include "shell/AppContext.h"
#include "shell/DbStatement.h"
#include "shell/Neighbours.h"
#include "shell/Settings.h"
#include "shell/ShellFrame.h"
#include "shell/VantrelApp.h"
#include "shell/dbDocument.h"
#include "shell/res/commands.h"

namespace {

// The first n characters of UTF-8 text, never cutting one in half.
std::string firstChars(const std::string& text, size_t n) {
    // Only lead bytes are counted, since a byte of the form 10xxxxxx continues a character. The
    // cut is therefore made just before the lead byte of character n+1. Example: for "aéb" (é is
    // two bytes) with n=2, a and é are counted, and at b (index 3) count is 2, so the first three
    // bytes "aé" are returned. Shorter text is returned whole.
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (count == n) return text.substr(0, i);
        ++count;
    }
    return text;
}

// The typed text as a LIKE pattern that matches only ids beginning with it: its
// wildcards and the escape character stand for themselves.
std::string prefixPattern(const std::string& typed) {
    // Each %, _ or backslash gets a backslash in front, matching the query's ESCAPE '\\', and the
    // trailing % makes the pattern a prefix match. Example: "a_1" becomes "a\_1%", which matches
    // "a_12" but not "ab1".
    std::string pattern;
    for (char c : typed) {
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

// Logs the text, then shows it in a modal warning box with a single OK button.
void refuse(const std::string& text) {
    LogPrintf("refused: %s\n", text.c_str());
    ui().MessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

// Moves the subject to the top of the id list, which is ordered by lastused. A failure is reported
// through DbFailed, but the callers go on regardless.
void touchSubject(CVantrelApp& app, const std::string& id) {
    DbStatement touch(app.db, "UPDATE patients SET lastused=datetime('now') WHERE id=?111;");
    touch.bindText(111, id);
    touch.execute();
    DbFailed(app, touch, "The subject " + id + " could not be marked as used");
}

// The context's record settings take the new folder, and only the recorddir member is passed to
// saveSettingRows.
void setRecordFolder(CVantrelApp& app, const std::string& folder) {
    RecordSettings& record = app.context().record;
    record.recorddir = folder;
    saveSettingRows(recordSettingsTable(), record, {&RecordSettings::recorddir});
}

} // namespace

// Falls back to the data folder itself when the examination folder is not a plain name or is no
// longer a directory. An empty data folder gives an empty result. Example: data folder "/d/" and
// an existing "S7-arm" give "/d/S7-arm/".
std::string CurrentExaminationFolder(const CVantrelApp& app) {
    if (app.dataFolder.empty()) return {};
    if (IsPlainName(app.examFolder) && IsDirectory(app.dataFolder + app.examFolder))
        return app.dataFolder + app.examFolder + "/";
    return app.dataFolder;
}

// Two checks: the path itself, through lstat, and then its fully resolved parent compared with the
// fully resolved folder. A path that does not exist yet passes the first check, so a new file may
// be created.
bool WritableInFolder(const std::string& path, const std::string& folder, std::string* why) {
    auto refuse = [why](const std::string& text) {
        if (why != nullptr) *why = text;
        return false;
    };
    // The name itself, not what a link names: a link is never written through.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) return refuse("is a symbolic link");
        if (!S_ISREG(st.st_mode)) return refuse("is not a regular file");
    } else if (errno != ENOENT) {
        // Any lstat error other than "no such file" refuses the path.
        return refuse("cannot be reached: " + std::string(std::strerror(errno)));
    }
    // Its folder, with every link followed, lies in the folder, with every link followed.
    std::string parent;
    // An empty parent, as a bare file name may give, is resolved as ".", the current folder.
    GetDirectoryPart(path, parent);
    auto real = [](const std::string& p) {
        std::string out;
        // With a null buffer, realpath allocates its result, which is freed here. On failure out
        // stays empty, which the caller treats as unreachable.
        if (char* r = ::realpath(p.empty() ? "." : p.c_str(), nullptr)) {
            out = r;
            std::free(r);
        }
        return out;
    };
    const std::string inside = real(parent), root = real(folder);
    if (inside.empty() || root.empty()) return refuse("lies in a folder that cannot be reached");
    // The parent passes when it equals the root or begins with the root followed by "/". Example:
    // root "/data" lets "/data/x" pass but refuses "/data2", which a bare prefix test would
    // accept.
    if (inside != root && inside.compare(0, root.size() + 1, root == "/" ? root : root + "/") != 0)
        return refuse("lies outside the data folder " + folder);
    return true;
}

// Takes the first of name, subjectId and fallback that holds anything besides leading hyphens,
// with those hyphens cut off. It gives "image" when all three are empty or only hyphens. Example:
// name "--" and subject "-S7" give "S7".
std::string SaveNameStem(const std::string& name, const std::string& subjectId, const std::string& fallback) {
    for (const std::string* candidate : {&name, &subjectId, &fallback}) {
        const size_t start = candidate->find_first_not_of('-');
        if (start != std::string::npos) return candidate->substr(start);
    }
    return "image";
}

// Returns the first problem found, or nullopt. The problems are blank text, a slash or backslash,
// the whole text "..", or a byte below 0x20. UTF-8 letters pass, since each byte is compared
// unsigned and theirs are all 0x80 or above. Example: "arm 2" passes, while "a/b" is refused.
std::optional<std::string> FolderNameProblem(const std::string& text, const std::string& what) {
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return what + " is empty.";
    if (text.find_first_of("/\\") != std::string::npos)
        return what + " \"" + text + "\" must not contain \"/\" or \"\\\": it becomes part of a folder name.";
    // With the separators refused above, only the whole text ".." names a parent folder.
    if (text == "..")
        return what + " \"" + text + "\" must not contain \"..\": it becomes part of a folder name.";
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20) return what + " must not contain control characters.";
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Select Subject

CSelectSubjectDlg::CSelectSubjectDlg(CVantrelApp& app) : m_app(app) {}

// Builds the database line from the path and the first row of the info table, and logs it. It then
// takes the application's current subject as the typed text, fills the list and loads that
// subject. noteDatabaseProblem runs last, so its text replaces the line when the database is not
// in use.
void CSelectSubjectDlg::OnInitDialog() {
    m_dbLine = m_app.databasePath;
    {
        DbStatement info(m_app.db, "SELECT * FROM info;");
        if (info.stepRow()) {
            m_dbLine += "\r\nVer:" + info.columnText(0) + "\r\nVant:" + info.columnText(1) +
                        "\r\nCreated:" + info.columnText(2) + "\r\nFolder:" + info.columnText(3);
        }
        DbFailed(m_app, info, "The database information could not be read");
    }
    // One line of the dialog's text per line of the log; each is a value of its own.
    LogPrintf("dbinfo=");
    // Each piece before a CRLF is logged as its own line, and the piece after the last CRLF ends
    // with a plain newline. Example: "p\r\nVer:3" logs "p" and then "Ver:3".
    size_t from = 0;
    for (size_t end; (end = m_dbLine.find("\r\n", from)) != std::string::npos; from = end + 2)
        LogPrintf("%s\r\n", m_dbLine.substr(from, end - from).c_str());
    LogPrintf("%s\n", m_dbLine.c_str() + from);
    m_id = m_app.subjectId;
    // m_idTyped starts equal to the loaded id, so the first edit is measured against it when
    // OnIdEdited decides whether the user is deleting.
    m_idTyped = m_id;
    FillIdList();
    LoadSubject();
    noteDatabaseProblem();
}

void CSelectSubjectDlg::noteDatabaseProblem() {
    // An empty list must not look like an empty database.
    if (m_app.db == nullptr && !m_app.databaseProblem.empty())
        m_dbLine = m_app.databasePath + "\r\nNot in use: " + m_app.databaseProblem;
}

void CSelectSubjectDlg::FillIdList() {
    FillIdList(true);
}

// Lists at most 30 ids, most recently used first. With nothing typed it lists all ids; otherwise
// it lists those matching the typed prefix. A single match is completed and loaded only when it
// begins with the typed text case for case, and either completion is allowed or the match already
// equals the text.
void CSelectSubjectDlg::FillIdList(bool completeSingle) {
    m_idList.clear();
    // The selection goes with the old list. showIdInList sets it again afterwards.
    m_listSelection = -1;
    // Without a database the list stays empty and nothing is loaded.
    if (m_app.db == nullptr) return;
    {
        DbStatement ids(m_app.db,
                        m_id.empty()
                            ? "SELECT id FROM patients ORDER BY lastused DESC limit 30;"
                            : "SELECT id FROM patients WHERE id LIKE ? ESCAPE '\\' ORDER BY lastused DESC "
                              "limit 30;");
        if (!m_id.empty()) ids.bindText(1, prefixPattern(m_id));
        while (ids.stepRow())
            m_idList.push_back(ids.columnText(0));
        // Part of a list is not shown as if it were all of it.
        if (DbFailed(m_app, ids, "The list of subjects could not be read")) {
            m_idList.clear();
            noteDatabaseProblem();
            return;
        }
    }
    // With nothing typed, no id is completed, even when the table holds just one.
    if (m_id.empty()) return;
    // LIKE ignores the case of letters: "axb" lists "AXB", but only an id that
    // begins with the very text typed is completed and loaded.
    const std::string& single = m_idList.size() == 1 ? m_idList.front() : std::string();
    // Example: typing "ab" with "AB12" as the only match lists it but leaves it unloaded. With
    // "ab12" as the only match, the id is completed to "ab12" and loaded.
    const bool exactPrefix = single.compare(0, m_id.size(), m_id) == 0;
    if (m_idList.size() == 1 && exactPrefix && (completeSingle || single == m_id)) {
        m_id = m_idList.front();
        LoadSubject();
    }
}

// Clears the shown details and m_loadedId first, so a missing or unreadable row leaves nothing
// that looks loaded. Name, surname and comments are then read from columns 1 to 3 of the row, by
// position.
void CSelectSubjectDlg::LoadSubject() {
    m_name.clear();
    m_surname.clear();
    m_comments.clear();
    m_loadedId.clear();
    {
        DbStatement subject(m_app.db, "SELECT * FROM patients WHERE id=?;");
        subject.bindText(1, m_id);
        if (!subject.stepRow()) {
            if (DbFailed(m_app, subject, "The subject " + m_id + " could not be read")) noteDatabaseProblem();
            return;
        }
        m_name = subject.columnText(1);
        m_surname = subject.columnText(2);
        m_comments = subject.columnText(3);
    }
    // Records which id the shown details belong to. OnStartNewExam compares it with m_id.
    m_loadedId = m_id;
    // An examination belongs to one subject: another subject ends it.
    if (m_app.subjectId != m_id) {
        // -1 stands for no examination. FillExams and OnContinueExam test for it.
        m_app.examId = -1;
        m_app.examFolder.clear();
    }
    m_app.subjectId = m_id;
    m_app.subjectName = m_name + " " + m_surname;
    // An open Select Exam dialog is refilled with the new subject's examinations.
    if (CSelectExamDlg* exams = m_app.context().selectExamDlg) exams->FillExams();
}

void CSelectSubjectDlg::OnIdEdited(const std::string& typed) {
    // Text beyond kMaxTypedId characters is dropped, and firstChars cuts it on a character
    // boundary.
    const std::string text = firstChars(typed, kMaxTypedId);
    // Completing while the user deletes would put back what was just deleted,
    // and an id that begins another could never be typed. Typing over the
    // completion (its first character typed again) is typing, not deleting.
    const bool deleting = text.size() <= m_idTyped.size() && m_idTyped.compare(0, text.size(), text) == 0;
    m_id = text;
    m_idTyped = text;
    m_status.clear();
    FillIdList(!deleting);
}

void CSelectSubjectDlg::OnIdChosen(int index) {
    // Indices outside the list, such as -1, are ignored.
    if (index < 0 || size_t(index) >= m_idList.size()) return;
    m_id = m_idList[size_t(index)];
    m_idTyped = m_id;
    m_status.clear();
    LoadSubject();
    m_listSelection = index;
}

// Refills the list for the current id without completing it, then selects that id's row.
// FillIdList(false) loads a single match only when it equals m_id, so the loaded subject stays as
// it is.
void CSelectSubjectDlg::showIdInList() {
    m_idTyped = m_id;
    FillIdList(false);
    for (size_t i = 0; i < m_idList.size(); ++i)
        if (m_idList[i] == m_id) m_listSelection = int(i);
}

void CSelectSubjectDlg::OnAddNewId() {
    m_status.clear();
    // The id is checked as a folder name because StartNewExamination makes it part of the
    // examination folder's name. Spaces then become underscores.
    if (std::optional<std::string> problem = FolderNameProblem(m_id, "The subject ID")) {
        refuse(*problem);
        return;
    }
    ReplaceChar(' ', '_', &m_id);
    m_idTyped = m_id;
    // Without a database nothing is stored, but LoadSubject still runs for the new id.
    if (m_app.db == nullptr) {
        m_status = "No database is open: subject " + m_id + " was not added.";
        LoadSubject();
        return;
    }
    bool existed = false;
    {
        DbStatement insert(m_app.db,
                           "INSERT INTO patients ( id, lastused ) VALUES ( ?444, datetime('now') );");
        insert.bindText(444, m_id);
        // An id that exists already is simply loaded.
        existed = insert.step() == SQLITE_CONSTRAINT;
        if (!existed &&
            DbFailed(m_app, insert, "The subject " + m_id + " could not be added to the database")) {
            noteDatabaseProblem();
            m_status = "Subject " + m_id + " was not added.";
            return;
        }
    }
    // Refills the list and selects the new id's row before its details are loaded.
    showIdInList();
    LoadSubject();
    m_status = existed ? "Subject " + m_id + " exists already; its details are shown."
                       : "Subject " + m_id + " added. Fill in the details and press Save / Update Details.";
}

void CSelectSubjectDlg::OnSaveDetails() {
    m_status.clear();
    // Holds the number of rows the UPDATE changed. Zero means no row has this id, and the user is
    // told so rather than told it was saved.
    int changed = 0;
    if (m_app.db != nullptr) {
        DbStatement update(
            m_app.db, "UPDATE patients SET name=?111, surname=?222, comments=?333, lastused=datetime('now') "
                      "WHERE id=?444;");
        if (update.bindText(111, m_name) && update.bindText(222, m_surname) &&
            update.bindText(333, m_comments) && update.bindText(444, m_id) && update.execute())
            changed = sqlite3_changes(m_app.db);
        if (DbFailed(m_app, update, "The details of " + m_id + " could not be saved")) {
            noteDatabaseProblem();
            m_status = "The details of " + m_id + " were not saved.";
            return;
        }
        showIdInList();
    }
    // Reads the row again, so the dialog shows what the database now holds.
    LoadSubject();
    if (m_app.db == nullptr)
        m_status = "No database is open: nothing was saved.";
    else if (changed == 0)
        m_status = "No subject has the ID " + m_id + ", so nothing was saved. Add it as a new ID first.";
    else
        m_status = "Details of subject " + m_id + " saved.";
}

int CSelectSubjectDlg::OnStartNewExam() {
    // Only the subject shown below the id may receive the examination.
    if (m_app.db != nullptr && (m_loadedId.empty() || m_loadedId != m_id || m_app.subjectId != m_loadedId)) {
        // With a database, the id must be the one whose details are shown and must also be the
        // application's subject. Without a database this check is skipped, and StartNewExamination
        // stops at its own test instead.
        const std::string id = m_id.empty() ? std::string("(none)") : m_id;
        refuse("No subject with the ID " + id +
               " is loaded.\nChoose an ID from the list, or add it as a new ID, before starting an "
               "examination.");
        return 0;
    }
    // kStartNewExam makes OnSelectSubject go on to the New Exam step.
    touchSubject(m_app, m_id);
    return kStartNewExam;
}

int CSelectSubjectDlg::OnViewExams() {
    // There is no loaded-subject check here: the examination list is read for the application's
    // subjectId.
    touchSubject(m_app, m_id);
    return kViewExams;
}

// ---------------------------------------------------------------------------
// New Exam

CNewExamDlg::CNewExamDlg(const CVantrelApp& app)
    : m_subjectLine("Subject " + app.subjectId + ": " + app.subjectName) {}

// The site is checked by the same rules as a subject id, since it too becomes part of the folder
// name.
std::optional<std::string> CNewExamDlg::validate() const {
    return FolderNameProblem(m_site, "The measurement site");
}

bool StartNewExamination(CVantrelApp& app, IShellFrame& frame, const std::string& site,
                         const std::string& comment) {
    // The steps run in a fixed order: checks, folder, database row, row number, then settings and
    // windows. Every failure returns false before examId and examFolder change, and a failed
    // insert removes a folder it has just created.
    if (app.db == nullptr) return false;
    if (app.subjectId.empty()) {
        refuse("No subject is loaded: select or add a subject before starting an examination.");
        return false;
    }
    if (std::optional<std::string> problem = FolderNameProblem(site, "The measurement site")) {
        refuse(*problem);
        return false;
    }
    // Example: subject "S7" and site "left arm" give the folder name "S7-left_arm".
    std::string examFolder = app.subjectId + "-" + site;
    ReplaceChar(' ', '_', &examFolder);
    // The joined name is checked again as a whole, because the subject id comes from the
    // application and not from this function's checks.
    if (!IsPlainName(examFolder) || FolderNameProblem(examFolder, "The examination folder")) {
        refuse("The examination folder \"" + examFolder + "\" would not lie inside the data folder.");
        return false;
    }

    const std::string folderPath = app.dataFolder + examFolder;
    LogPrintf("create new exams folder %s", folderPath.c_str());
    const bool existed = IsDirectory(folderPath);
    const bool created = !existed && MakeDirectoryPath(folderPath.c_str()) == 1;
    // errno is taken right after the attempt, before LogPrintf runs, for the message below.
    const int mkdirError = errno;
    LogPrintf(created ? "ok\n" : "failed!\n");
    // An existing folder is reused: two examinations at one site share it.
    if (!existed && !created) {
        refuse("The examination folder\n" + folderPath +
               "\ncould not be created: " + std::strerror(mkdirError) + "\nNo examination was started.");
        return false;
    }

    {
        DbStatement insert(app.db,
                           "INSERT INTO exams ( patientid, created, site, comment, folder )VALUES ( ?222, "
                           "datetime('now'), ?444, ?555, ?666 );");
        if (insert.bindText(222, app.subjectId) && insert.bindText(444, site) &&
            insert.bindText(555, comment) && insert.bindText(666, examFolder))
            insert.execute();
        if (insert.failed()) {
            if (created) ::rmdir(folderPath.c_str()); // only while still empty
            DbFailed(app, insert, "No examination was started: it could not be added to the database");
            return false;
        }
    }
    {
        // The rowid of the row just inserted on this connection, taken as the examination's
        // number.
        DbStatement last(app.db, "SELECT last_insert_rowid();");
        if (!last.stepRow()) {
            DbFailed(app, last, "The new examination's number could not be read");
            return false;
        }
        app.examId = last.columnInt(0);
    }
    LogPrintf("examid=%i", app.examId);
    app.examFolder = examFolder;

    // Recording now goes into the new folder. The record settings and the working folder are
    // saved, and the record bar is then filled from them.
    setRecordFolder(app, folderPath);
    SaveWorkingDirectory(folderPath.c_str());
    frame.SyncRecordBar(true);

    // The Select Exam dialog and all child windows close before the acquisition windows open.
    // ID_START is queued to the main window.
    DestroySelectExamDlg(app);
    frame.OnCloseAll();
    frame.OpenAcquisitionWindows();
    frame.PostCommand(ID_START);
    return true;
}

// ---------------------------------------------------------------------------
// Select Exam

const char* const CSelectExamDlg::kExamColumns[5] = {"examid", "Site", "Date", "comments", "folder"};
const char* const CSelectExamDlg::kFileColumns[4] = {"id", "date", "filename", "result"};

// A function-local static, so the factory exists on first use, whatever order the libraries that
// fill it start in.
CSelectExamDlg::WindowFactory& CSelectExamDlg::windowFactory() {
    static WindowFactory factory;
    return factory;
}

// Constructing the dialog replaces any Select Exam dialog already open, so at most one exists at a
// time.
CSelectExamDlg::CSelectExamDlg(CVantrelApp& app, IShellFrame& frame) : m_app(app), m_frame(frame) {
    CSelectExamDlg*& slot = app.context().selectExamDlg;
    if (slot != nullptr) slot->DestroyWindow();
    slot = nullptr; // taken from the one before, whose going then leaves it alone
    m_claim.take(slot, this);
    // Without a factory the dialog has no window. m_window stays null, and FillExams and FillFiles
    // send no notices.
    if (windowFactory()) m_window = windowFactory()(*this);
    FillExams();
}

CSelectExamDlg::~CSelectExamDlg() {
    // The claim is released first, so the context's slot no longer points at this object.
    m_claim.release();
    if (m_window != nullptr) {
        ISelectExamWindow* window = m_window;
        m_window = nullptr;
        window->Detach();
    }
}

// Refills the current subject's examinations and empties the file list. If the application's
// examId is among the rows, it is selected again, which also refills the files and the record
// folder.
void CSelectExamDlg::FillExams() {
    m_exams.clear();
    m_files.clear();
    m_selectedExam = -1;
    m_selectedFile = -1;
    m_subjectLine = "Subject " + m_app.subjectId + ": " + m_app.subjectName;
    {
        DbStatement exams(m_app.db, "SELECT * FROM exams WHERE patientid=?111;");
        exams.bindText(111, m_app.subjectId);
        while (exams.stepRow()) {
            m_exams.push_back({exams.columnText(0), exams.columnText(3), exams.columnText(2),
                               exams.columnText(4), exams.columnText(5)});
        }
        if (DbFailed(m_app, exams, "The examinations of " + m_app.subjectId + " could not be read"))
            m_exams.clear();
    }
    if (m_app.examId >= 0) {
        for (size_t i = 0; i < m_exams.size(); ++i) {
            // atoi gives 0 for text that is not a number, so such a row matches only examId 0.
            if (std::atoi(m_exams[i].examid.c_str()) == m_app.examId) {
                SelectExam(int(i));
                break;
            }
        }
    }
    if (m_window != nullptr) m_window->ExamsChanged();
}

void CSelectExamDlg::SelectExam(int index) {
    if (index < 0 || size_t(index) >= m_exams.size()) return;
    const ExamLine& line = m_exams[size_t(index)];
    // A folder from the database is refused unless it is a plain name. The selection, examId and
    // record folder then stay as they were.
    if (!IsPlainName(line.folder)) {
        refuse("The folder \"" + line.folder + "\" of examination " + line.examid +
               " does not lie inside the data folder; the examination cannot be used.");
        return;
    }
    m_selectedExam = index;
    // The record folder and the record bar follow the chosen examination.
    m_app.examId = int(std::strtol(line.examid.c_str(), nullptr, 10));
    m_app.examFolder = line.folder;
    setRecordFolder(m_app, m_app.dataFolder + m_app.examFolder);
    m_frame.SyncRecordBar(true);
    FillFiles();
}

void CSelectExamDlg::FillFiles() {
    m_files.clear();
    m_selectedFile = -1;
    {
        DbStatement results(m_app.db, "SELECT * FROM results WHERE examid=?111;");
        results.bindInt(111, m_app.examId);
        while (results.stepRow())
            m_files.push_back(
                {results.columnText(0), results.columnText(2), results.columnText(3), results.columnText(4)});
        if (DbFailed(m_app, results,
                     "The files of examination " + std::to_string(m_app.examId) + " could not be read"))
            m_files.clear();
    }
    if (m_window != nullptr) m_window->FilesChanged();
}

void CSelectExamDlg::SelectFile(int index) {
    if (index < 0 || size_t(index) >= m_files.size()) return;
    // The selection is set before the checks, so a refused file stays selected. Both the file name
    // and the examination folder must be plain names.
    m_selectedFile = index;
    const std::string& name = m_files[size_t(index)].filename;
    if (!IsPlainName(name) || !IsPlainName(m_app.examFolder)) {
        refuse("The file \"" + name + "\" does not lie in the examination folder.");
        return;
    }
    m_app.OpenDocumentFile(m_app.dataFolder + m_app.examFolder + "/" + name);
    // Tiling is queued, so it runs after the document has opened.
    m_frame.PostCommand(ID_WINDOW_TILE_VERT);
}

void CSelectExamDlg::OnCancel() {
    // Select Subject would end an examination chosen here with its Cancel.
    if (m_selectedExam < 0) m_frame.PostCommand(ID_SELECT_SUBJECT);
    // Deletes this object, so nothing may touch members after it.
    DestroyWindow();
}

void CSelectExamDlg::OnContinueExam() {
    if (m_selectedExam < 0 || m_app.examId < 0) return;
    LogPrintf("continue examination %i in %s\n", m_app.examId, m_app.examFolder.c_str());
    // Copied to locals because DestroyWindow deletes this object, while the calls after it still
    // need the application and the frame.
    CVantrelApp& app = m_app;
    IShellFrame& frame = m_frame;
    DestroyWindow(); // deletes this
    frame.OpenAcquisitionWindows();
    StartAcquisitionWindows(app, frame);
}

void CSelectExamDlg::OnSelectSubjectButton() {
    m_frame.PostCommand(ID_SELECT_SUBJECT);
}

void CSelectExamDlg::OnCloseAllButton() {
    m_frame.PostCommand(ID_CLOSE_ALL);
}

// The dialog owns its own lifetime: ViewExams creates it with new, and it is deleted here or in
// OnWindowDestroyed. Callers must not use it afterwards.
void CSelectExamDlg::DestroyWindow() {
    delete this;
}

void CSelectExamDlg::OnWindowDestroyed() {
    // Cleared first so the destructor does not Detach a window that is already going.
    m_window = nullptr;
    delete this;
}

void ViewExams(CVantrelApp& app, IShellFrame& frame) {
    // An open dialog is refreshed rather than a second one being made.
    if (CSelectExamDlg* exams = app.context().selectExamDlg)
        exams->FillExams();
    else
        new CSelectExamDlg(app, frame); // held in the context's selectExamDlg until its window goes
}

void DestroySelectExamDlg(CVantrelApp& app) {
    // Does nothing when no dialog is open.
    if (CSelectExamDlg* exams = app.context().selectExamDlg) exams->DestroyWindow();
}

// ---------------------------------------------------------------------------
// Commands

void StartAcquisitionWindows(CVantrelApp& app, IShellFrame& frame) {
    const AppContext& ctx = app.context();
    // Nothing is started while the camera is already grabbing.
    if (ctx.cameraDriver != nullptr && ctx.cameraDriver->fgIsGrabbing()) return;
    // A monitor that runs goes on: starting it again would begin its run anew.
    if (ctx.tav1Doc != nullptr && ctx.tav1Doc->IsMonitorRunning()) {
        if (ctx.liveView != nullptr) frame.PostCommand(ID_START_LIVE_DISPLAY);
        return;
    }
    // Without a camera the live window did not open and the user was told why: the
    // start would only try again and tell it twice.
    if (ctx.liveView != nullptr || ctx.tav1Doc != nullptr) frame.PostCommand(ID_START);
}

void OnSelectSubject(CVantrelApp& app, IShellFrame& frame) {
    AppContext& ctx = app.context();
    // Frozen video documents are closed before a subject is chosen.
    if (ctx.frozenVideoTemplate != nullptr) ctx.frozenVideoTemplate->CloseAllDocuments(false);
    frame.ApplyExpertMode();
    // The database that could not be used is tried again: a lock may be gone, a drive back.
    if (app.db == nullptr && !app.databaseProblem.empty()) app.OpenDatabase();

    // The dialog's result picks the path: a new examination, the examination list, or anything
    // else. Anything else clears the subject and the examination and starts acquisition without
    // them.
    CSelectSubjectDlg subject(app);
    subject.OnInitDialog();
    const int result = ui().DoModal(subject);
    if (result == CSelectSubjectDlg::kStartNewExam) {
        CNewExamDlg exam(app);
        // Cancelling New Exam queues Select Subject again, so the subject choice returns.
        if (ui().DoModal(exam) == IDOK)
            StartNewExamination(app, frame, exam.m_site, exam.m_comment);
        else
            frame.PostCommand(ID_SELECT_SUBJECT);
    } else if (result == CSelectSubjectDlg::kViewExams) {
        ViewExams(app, frame);
    } else {
        // The subject and the examination both end, so recording falls back to settings that
        // belong to neither.
        app.subjectId.clear();
        app.examFolder.clear();
        app.examId = -1;
        DestroySelectExamDlg(app);
        frame.SyncRecordBar(true);
        frame.OpenAcquisitionWindows();
        StartAcquisitionWindows(app, frame);
    }
}
