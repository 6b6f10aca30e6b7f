// Subjects and examinations through the dialogs' data: adding and loading
// subjects, starting examinations (folder and row), browsing them with their
// files, and processing the results of one.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Log.h"
#include "platform/framework/Archive.h"
#include "platform/framework/DocTemplate.h"
#include "platform/profile/ProfileIni.h"
#include "shell/AppContext.h"
#include "shell/DbStatement.h"
#include "shell/ProcessResults.h"
#include "shell/Settings.h"
#include "shell/ShellFrame.h"
#include "shell/SubjectExam.h"
#include "shell/VantrelApp.h"
#include "shell/dbDocument.h"
#include "shell/res/commands.h"
#include "support/DocTemplateStrings.h"
#include "support/IdleCamera.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

// An image document as Process Results sees it: it counts what it is asked to do.
class ProcessedTestDoc : public CdbDocument, public IImageDocProcessing {
    DECLARE_DYNCREATE(ProcessedTestDoc)
public:
    // Both counters are static, so they add up across every document any template creates in a
    // test. SetUp sets them to zero, and some tests set them to zero again just before the run
    // they measure.
    static inline int found = 0;
    static inline int saved = 0;
    // Each call raises found before building the text, so the Nth search in a test leaves
    // "capillaries N". In the Process Results test, a.vt1 is the first file searched once
    // postprocess is 1, so its row reads "capillaries 1".
    void RunFindCapillaries() override {
        ++found;
        m_result = "capillaries " + std::to_string(found);
    }
    // The attempt is counted before mayWrite is asked, so saved also counts saves the check
    // refuses. Because of the short-circuit, the document writes its own path only when mayWrite
    // allows it, and mayWrite may fill why.
    bool SaveProcessed(const WriteCheck& mayWrite, std::string* why) override {
        ++saved;
        return mayWrite(GetPathName(), why) && OnSaveDocument(GetPathName());
    }
    void Serialize(CArchive& ar) override { CdbDocument::Serialize(ar); }
};
IMPLEMENT_DYNCREATE(ProcessedTestDoc, CdbDocument)

// An image document whose search or save runs out of memory for the file named "b.vt1", at
// the step chosen: the search on its worker, the circles after it, or the save.
class StarvedTestDoc : public ProcessedTestDoc {
    DECLARE_DYNCREATE(StarvedTestDoc)
public:
    // work is the first callable of the two-step search, then is the second, and save is
    // SaveProcessed.
    enum class Step { work, then, save };
    // Shared by every instance. Each test case sets it before its run, and it keeps its value
    // until the next assignment.
    static inline Step starveAt = Step::work;
    // Both conditions must hold. For ".../AB_1-left/b.vt1" the filename compares equal to "b.vt1",
    // so a.vt1 and c.vt1 are not starved at any step.
    bool starved(Step step) const {
        return starveAt == step && std::filesystem::path(GetPathName()).filename() == "b.vt1";
    }
    // Returns two callables. The first stands for the search on its worker and the second for the
    // work after it. Only the second calls RunFindCapillaries, so found counts only searches that
    // got through both.
    TwoStepWork FindCapillariesInSteps() override {
        return {[this] {
                    if (starved(Step::work)) throw std::bad_alloc();
                },
                [this] {
                    // m_result is changed before the throw, so the document is left part-way
                    // altered. The tests check whether such a window is kept, and what it then
                    // shows as unsaved.
                    if (starved(Step::then)) {
                        // Half of its marks made.
                        m_result = "half marked";
                        throw std::bad_alloc();
                    }
                    RunFindCapillaries();
                    return true;
                }};
    }
    bool SaveProcessed(const WriteCheck& mayWrite, std::string* why) override {
        // The throw comes before the base call, so a starved b.vt1 never reaches saved. The tests
        // therefore expect two saves, a.vt1 and c.vt1.
        if (starved(Step::save)) throw std::bad_alloc();
        return ProcessedTestDoc::SaveProcessed(mayWrite, why);
    }
};
IMPLEMENT_DYNCREATE(StarvedTestDoc, ProcessedTestDoc)

// A document that, as it opens, asks whether to read a damaged part and then wants a file: a
// question of its own over whatever window is in front.
class AskingTestDoc : public CdbDocument {
    DECLARE_DYNCREATE(AskingTestDoc)
public:
    // One entry per open. answers holds what the message box returned and filesGiven holds whether
    // OpenFile handed back a path. Tests clear both before a run and read the last entries.
    static inline std::vector<int> answers;
    static inline std::vector<bool> filesGiven;
    // Both questions are put before the base open, so they come while the file is being opened.
    // That is the moment Process Results must answer them without a user.
    bool OnOpenDocument(const std::string& path) override {
        answers.push_back(ui().MessageBox("Read the damaged part too?\nIt may hold wrong values.", MB_YESNO));
        // A default FileDialogSpec is enough here. The test only looks at whether an answer came
        // back, not at what the dialog would have shown.
        filesGiven.push_back(ui().OpenFile(FileDialogSpec{}).has_value());
        return CdbDocument::OnOpenDocument(path);
    }
};
IMPLEMENT_DYNCREATE(AskingTestDoc, CdbDocument)

namespace {

namespace fs = std::filesystem;

// The main frame as the commands use it; it keeps what it was asked.
class RecordingFrame : public IShellFrame {
public:
    // Every call in order as text, with PostCommand written as "Post " and the decimal id, so the
    // tests compare whole sequences.
    std::vector<std::string> calls;
    // Only the posted ids, so tests can compare them with the named command constants instead of
    // decimal text.
    std::vector<unsigned> posted;
    void ApplyExpertMode() override { calls.push_back("ApplyExpertMode"); }
    void OnCloseAll() override { calls.push_back("OnCloseAll"); }
    void OpenAcquisitionWindows() override { calls.push_back("OpenAcquisitionWindows"); }
    void SyncRecordBar(bool toBar) override {
        calls.push_back(toBar ? "SyncRecordBar(true)" : "SyncRecordBar(false)");
    }
    void ShowRecordBar(bool show) override {
        calls.push_back(show ? "ShowRecordBar(true)" : "ShowRecordBar(false)");
    }
    void PostCommand(unsigned id) override {
        calls.push_back("Post " + std::to_string(id));
        posted.push_back(id);
    }
};

// The live window and the monitor as the start of the acquisition windows sees them.
class StillLiveView : public ILiveView {
public:
    // Its methods do nothing and return zero. The acquisition tests only choose whether the
    // context points at an instance or at null.
    void StartLive() override {}
    void OnStop() override {}
    intptr_t OnFreezeSaveMessage(const std::string*, intptr_t) override { return 0; }
    void ActivateFrame() override {}
};

class StillMonitor : public ITav1Doc {
public:
    // What IsMonitorRunning reports. The acquisition test sets it per case.
    bool running = false;
    bool IsMonitorRunning() const override { return running; }
    void RunMonitorView() override {}
    void StopMonitorView() override {}
    bool ActivateFirstView() override { return true; }
    void PostCommandToFirstView(unsigned) override {}
};

struct ExamRow {
    // The fields follow the order of the columns in the SELECT that exams() runs.
    int id;
    std::string patientid, site, comment, folder;
};

// Overwrites the start of a table's root page, as a bad sector would: the file's
// header and every other page stay intact.
void damageTable(const std::string& file, const std::string& table) {
    // Both start at zero, so a failed open or query leaves them at zero and the assertions below
    // end the helper before anything is written.
    long page = 0, pageSize = 0;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // The table's root page comes from sqlite_master. ?111 is a numbered parameter, bound to
        // the table name on the next line.
        DbStatement root(db, "SELECT rootpage FROM sqlite_master WHERE type='table' AND name=?111;");
        root.bindText(111, table);
        if (root.stepRow()) page = root.columnInt(0);
        DbStatement size(db, "PRAGMA page_size;");
        if (size.stepRow()) pageSize = size.columnInt(0);
    }
    // Called whether or not the open succeeded, since sqlite3_open_v2 can hand back a handle even
    // on failure. It also leaves no connection on the file during the raw write below.
    sqlite3_close(db);
    // Page 1 holds the file header and the schema, so a root page above 1 is required for the
    // header to stay intact while the table is damaged.
    ASSERT_GT(page, 1) << table;
    ASSERT_GT(pageSize, 0);
    // in and out together keep the existing bytes; out alone would truncate the file.
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    // Pages are numbered from 1. For example, root page 3 with a 4096-byte page size starts at
    // byte (3 - 1) * 4096 = 8192.
    out.seekp((page - 1) * pageSize);
    // The first eight bytes of the page are replaced, which is where SQLite keeps the page's
    // b-tree header. Reading the table then fails as malformed, while the rest of the file stays
    // as it was.
    out.write("\xEE\xEE\xEE\xEE\xEE\xEE\xEE\xEE", 8);
    ASSERT_TRUE(out.good());
}

class SubjectExamTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The profile and the log go into the temporary folder, so each test starts from empty
        // settings and reads only its own log.
        theProfile.SetPath(dir.file("vantrel.ini"));
        theLogFileName = dir.file("vantrel.log");
        theLogEnabled = true;
        // Writing a file into data/ creates the folder before the database is set up in it.
        dir.write("data/.keep", "");
        // Answers the folder question asked while the database is installed and opened. A later
        // test counts it among the folder titles.
        script.folderAnswers.push_back(dir.path() + "/data");
        InstallDatabase();
        ASSERT_TRUE(OpenVantrelDatabase(app));
        ASSERT_NE(app.db, nullptr);
        // Kept with its trailing slash, so the tests build paths by appending a name to it.
        data = dir.path() + "/data/";
        // These statics outlive a test, so they are reset here.
        ProcessedTestDoc::found = 0;
        ProcessedTestDoc::saved = 0;
    }
    void TearDown() override {
        // Any Select Exam window a test left open is removed, then the database is closed, so the
        // next test starts with neither.
        DestroySelectExamDlg(app);
        CloseVantrelDatabase(app);
    }

    // The statement text goes into the failure message, and the ASSERT ends only this helper, not
    // the test.
    void sql(const std::string& text) { ASSERT_TRUE(DbExec(app.db, text.c_str())) << text; }
    // Collects the first column of every row as text. A count(*) query comes back as a one-element
    // vector such as {"1"}.
    std::vector<std::string> column(const std::string& text) {
        std::vector<std::string> out;
        DbStatement s(app.db, text);
        while (s.stepRow())
            out.push_back(s.columnText(0));
        return out;
    }
    std::vector<ExamRow> exams() {
        std::vector<ExamRow> out;
        // Ordered by id, so index 0 is the examination made first.
        DbStatement s(app.db, "SELECT id, patientid, site, comment, folder FROM exams ORDER BY id;");
        while (s.stepRow())
            out.push_back(
                {s.columnInt(0), s.columnText(1), s.columnText(2), s.columnText(3), s.columnText(4)});
        return out;
    }
    // Adds a subject the way the user does: type the id, Add as new ID, fill the
    // details, Save / Update Details.
    void addSubject(const std::string& id, const std::string& name, const std::string& surname) {
        CSelectSubjectDlg dlg(app);
        dlg.OnInitDialog();
        dlg.m_id = id;
        dlg.OnAddNewId();
        dlg.m_name = name;
        dlg.m_surname = surname;
        dlg.m_comments = "about " + name;
        dlg.OnSaveDetails();
        ASSERT_EQ(dlg.m_loadedId, id);
    }
    void loadSubject(const std::string& id) {
        CSelectSubjectDlg dlg(app);
        dlg.OnInitDialog();
        // Typing the whole id is enough to load it, and loading it makes it the app's current
        // subject.
        dlg.OnIdEdited(id);
        ASSERT_EQ(app.subjectId, id);
    }
    // The Select Subject dialog, answered by a user who does what act does.
    void whenSelectSubjectShows(std::function<int(CSelectSubjectDlg&)> act) {
        script.dialogs.push_back([act = std::move(act)](DialogData& d) -> int {
            auto* dlg = dynamic_cast<CSelectSubjectDlg*>(&d);
            if (dlg == nullptr) {
                ADD_FAILURE() << "not the Select Subject dialog";
                return IDCANCEL;
            }
            return act(*dlg);
        });
    }
    // Queues two answers in the order the dialogs appear. Select Subject types the id and presses
    // Start New Exam, then New Exam receives the site and comment. OnSelectSubject then runs the
    // whole chain.
    void startExam(const std::string& id, const std::string& site, const std::string& comment = "") {
        whenSelectSubjectShows([id](CSelectSubjectDlg& dlg) {
            dlg.OnIdEdited(id);
            return dlg.OnStartNewExam();
        });
        script.answerDialog<CNewExamDlg>([site, comment](CNewExamDlg& d) {
            d.m_site = site;
            d.m_comment = comment;
        });
        OnSelectSubject(app, frame);
    }
    // The whole log as text, or an empty string when no log file exists yet.
    std::string log() const { return dir.read("vantrel.log").value_or(""); }
    // Examination "left" of a new subject AB_1, current, with an image template whose documents
    // are of docClass.
    CDocTemplate* examWithImageTemplate(const CRuntimeClass* docClass) {
        // The template is added to the app and also set as the context's image template. The
        // subject and the examination at "left" then give files a folder, data/AB_1-left.
        auto* image = new CDocTemplate(10002, kImageDocString, docClass);
        app.AddDocTemplate(image);
        app.context().imageTemplate = image;
        addSubject("AB_1", "Ann", "Best");
        startExam("AB_1", "left");
        return image;
    }
    // An examination of a.vt1, b.vt1 and c.vt1, saved by documents of docClass, that
    // Process Results searches.
    CDocTemplate* examOfThreeImages(const CRuntimeClass* docClass) {
        CDocTemplate* image = examWithImageTemplate(docClass);
        // Each file is saved by a fresh untitled document into the examination folder, which gives
        // it a results row for Process Results to find.
        for (const char* name : {"a.vt1", "b.vt1", "c.vt1"}) {
            CDocument* doc = image->OpenDocumentFile(std::string());
            EXPECT_NE(doc, nullptr);
            // EXPECT instead of ASSERT, so one missing document fails the test but the other files
            // are still made.
            if (doc == nullptr) continue;
            EXPECT_TRUE(doc->OnSaveDocument(data + "AB_1-left/" + name));
            doc->OnCloseDocument();
        }
        // postprocess 1 is the setting under which the Process Results tests see files searched
        // and saved; under 0 they are only opened.
        theProfile.WriteInt("settings", "postprocess", 1);
        return image;
    }
    // Select Subject, where the user tries to add a subject and to view its
    // examinations; what the dialog showed as the database line.
    std::string selectSubjectAddingOne(const std::string& id) {
        std::string line;
        whenSelectSubjectShows([&line, id](CSelectSubjectDlg& dlg) {
            // Read before anything is pressed, so it shows the database as the dialog found it on
            // opening.
            line = dlg.m_dbLine;
            dlg.m_id = id;
            dlg.OnAddNewId();
            dlg.OnSaveDetails();
            // The value returned from View Exams becomes the dialog's result.
            return dlg.OnViewExams();
        });
        OnSelectSubject(app, frame);
        return line;
    }

    TempDir dir;
    ScriptedUi script;
    // Built from script, which is declared above it and so exists first. Members are destroyed in
    // reverse order, so installed goes away before script does.
    ScopedUi installed{script};
    CVantrelApp app;
    RecordingFrame frame;
    // Appending a name to data gives a path inside the data folder.
    std::string data; // the data folder, with its "/"
};

// ---------------------------------------------------------------------------
// Select Subject

TEST_F(SubjectExamTest, AddAsNewIdStoresBlanksAsUnderscoresAndLoadsIt) {
    CSelectSubjectDlg dlg(app);
    dlg.OnInitDialog();
    // On an empty database the list holds nothing.
    EXPECT_TRUE(dlg.m_idList.empty());
    // The blank is stored as an underscore, so "J Smith" becomes "J_Smith", both in the table and
    // in the field.
    dlg.m_id = "J Smith";
    // A name typed before the add is not stored and is cleared when the new id loads.
    dlg.m_name = "typed before adding";
    dlg.OnAddNewId();
    EXPECT_EQ(column("SELECT id FROM patients;"), std::vector<std::string>{"J_Smith"});
    EXPECT_EQ(column("SELECT count(*) FROM patients WHERE lastused IS NOT NULL;"),
              std::vector<std::string>{"1"});
    EXPECT_EQ(dlg.m_id, "J_Smith");
    EXPECT_EQ(dlg.m_loadedId, "J_Smith");
    EXPECT_EQ(dlg.m_name, ""); // details are stored only by Save / Update Details
    EXPECT_EQ(app.subjectId, "J_Smith");

    // Adding it again keeps the row and its details.
    dlg.m_name = "John";
    // Saving John and then adding the same id again must reload the stored row rather than blank
    // it.
    dlg.OnSaveDetails();
    dlg.OnAddNewId();
    EXPECT_EQ(column("SELECT name FROM patients;"), std::vector<std::string>{"John"});
    EXPECT_EQ(dlg.m_name, "John");
    EXPECT_TRUE(script.messages.empty()) << script.lastMessage();
}

// Both buttons show their id in the list and say what they did; without that the list
// stayed as it was and nothing told whether the subject was stored.
TEST_F(SubjectExamTest, AddAndSaveShowTheIdInTheListAndSaySo) {
    addSubject("P001", "Ann", "Best");
    // The old date puts P001 behind P0, whose last use is set when it is added, so every step
    // below lists P0 first.
    sql("UPDATE patients SET lastused='2024-01-01 10:00:00';");
    CSelectSubjectDlg dlg(app);
    dlg.OnInitDialog();
    // Set directly rather than through OnIdEdited, which would complete the single prefix match
    // P001.
    dlg.m_id = "P0"; // as the field holds it when a button is pressed

    struct Step {
        std::function<void(CSelectSubjectDlg&)> act;
        std::string id;
        std::vector<std::string> list;
        std::string status;
    };
    // Each step acts on the same dialog, then checks the id, the typed id, the list, its selection
    // and the status line.
    const Step steps[] = {
        {[](CSelectSubjectDlg& d) { d.OnAddNewId(); },
         "P0",
         {"P0", "P001"},
         "Subject P0 added. Fill in the details and press Save / Update Details."},
        {[](CSelectSubjectDlg& d) {
             d.m_name = "Paul";
             d.OnSaveDetails();
         },
         "P0",
         {"P0", "P001"},
         "Details of subject P0 saved."},
        {[](CSelectSubjectDlg& d) { d.OnAddNewId(); },
         "P0",
         {"P0", "P001"},
         "Subject P0 exists already; its details are shown."},
        {[](CSelectSubjectDlg& d) {
             // Q7 matches no row, so the list is empty and the selection is not checked.
             d.m_id = "Q7";
             d.OnSaveDetails();
         },
         "Q7",
         {},
         "No subject has the ID Q7, so nothing was saved. Add it as a new ID first."},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.status);
        step.act(dlg);
        EXPECT_EQ(dlg.m_id, step.id);
        // Equal values show that no completion is waiting to be typed over.
        EXPECT_EQ(dlg.m_idTyped, step.id) << "nothing is left completed";
        EXPECT_EQ(dlg.m_idList, step.list);
        if (!step.list.empty()) {
            ASSERT_GE(dlg.m_listSelection, 0);
            // The selection must point at the row holding the id that was acted on.
            EXPECT_EQ(dlg.m_idList[size_t(dlg.m_listSelection)], step.id);
        }
        EXPECT_EQ(dlg.m_status, step.status);
    }
    EXPECT_EQ(column("SELECT id || ':' || ifnull(name, '') FROM patients ORDER BY id;"),
              (std::vector<std::string>{"P0:Paul", "P001:Ann"}));
    dlg.OnIdEdited("P00");
    EXPECT_EQ(dlg.m_status, "") << "typing clears what the last button said";
}

TEST(SaveNameStem, TheNameTheSubjectOrAWordNeverADash) {
    struct Case {
        std::string name, subject, fallback, stem;
    };
    // Each case traced: "nail" is used as it is. An empty name falls back to the subject, then to
    // the word. "-" strips to nothing, so "-x" gives "x". "--n" gives "n". "---" leaves nothing,
    // so the word is used.
    for (const Case& c : {Case{"nail", "AB_1", "image", "nail"}, Case{"", "AB_1", "image", "AB_1"},
                          Case{"", "", "image", "image"}, Case{"-", "-x", "image", "x"},
                          Case{"--n", "", "recording", "n"}, Case{"---", "", "recording", "recording"}}) {
        EXPECT_EQ(SaveNameStem(c.name, c.subject, c.fallback), c.stem) << c.name << "|" << c.subject;
    }
}

TEST_F(SubjectExamTest, IdsThatCannotNameAFolderAreRefused) {
    addSubject("AB_1", "Ann", "Best");
    // Slashes, a backslash, "..", blanks only, empty and a tab. Each must give exactly one message
    // and leave the table and the current subject as they were.
    for (const char* id : {"a/b", "a\\b", "..", "   ", "", "tab\there"}) {
        SCOPED_TRACE(id);
        // Cleared per id, so the count of one belongs to that case alone.
        script.messages.clear();
        CSelectSubjectDlg dlg(app);
        dlg.OnInitDialog();
        dlg.m_id = id;
        dlg.OnAddNewId();
        EXPECT_EQ(script.messages.size(), 1u);
        EXPECT_EQ(column("SELECT id FROM patients;"), std::vector<std::string>{"AB_1"});
        EXPECT_EQ(app.subjectId, "AB_1");
    }
}

// Two dots inside a name name no parent folder: only ".." itself, refused above, would.
TEST_F(SubjectExamTest, DotsInsideAnIdOrASiteAreNoParentFolder) {
    CSelectSubjectDlg dlg(app);
    dlg.OnInitDialog();
    dlg.m_id = "x..y";
    dlg.OnAddNewId();
    EXPECT_TRUE(script.messages.empty()) << script.lastMessage();
    EXPECT_EQ(column("SELECT id FROM patients;"), std::vector<std::string>{"x..y"});
    ASSERT_EQ(app.subjectId, "x..y");
    CNewExamDlg exam(app);
    exam.m_site = "a..b";
    // validate returns no message for a site it accepts.
    EXPECT_EQ(exam.validate(), std::nullopt);
    ASSERT_TRUE(StartNewExamination(app, frame, "a..b", ""));
    // The folder joins the id and the site with a dash.
    EXPECT_EQ(app.examFolder, "x..y-a..b");
    EXPECT_TRUE(fs::is_directory(data + "x..y-a..b"));
}

TEST_F(SubjectExamTest, TypingListsMatchesAndLoadsASingleOne) {
    addSubject("AB_1", "Ann", "Best");
    addSubject("AB_2", "Bob", "Cole");
    addSubject("CD_3", "Cy", "Dunn");
    // substr(id, 4, 1) takes the digit after the underscore: AB_1 gets 2024-01-01, AB_2 gets
    // 2024-01-02 and CD_3 gets 2024-01-03, so CD_3 is the most recently used.
    sql("UPDATE patients SET lastused='2024-01-0' || substr(id, 4, 1);");
    // No current subject, so OnInitDialog loads nobody.
    app.subjectId.clear();

    CSelectSubjectDlg dlg(app);
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.m_idList, (std::vector<std::string>{"CD_3", "AB_2", "AB_1"})); // last used first
    EXPECT_EQ(dlg.m_loadedId, "");

    // Two matches, so nothing is loaded and the field keeps what was typed.
    dlg.OnIdEdited("AB");
    EXPECT_EQ(dlg.m_idList, (std::vector<std::string>{"AB_2", "AB_1"}));
    EXPECT_EQ(dlg.m_id, "AB");
    EXPECT_EQ(dlg.m_loadedId, "");
    EXPECT_EQ(dlg.m_name, "");
    EXPECT_EQ(app.subjectId, "");

    // The exact id loads the row into the fields and makes it the app's subject, with the name and
    // surname joined.
    dlg.OnIdEdited("AB_2");
    EXPECT_EQ(dlg.m_idList, std::vector<std::string>{"AB_2"});
    EXPECT_EQ(dlg.m_loadedId, "AB_2");
    EXPECT_EQ(dlg.m_name, "Bob");
    EXPECT_EQ(dlg.m_surname, "Cole");
    EXPECT_EQ(dlg.m_comments, "about Bob");
    EXPECT_EQ(app.subjectId, "AB_2");
    EXPECT_EQ(app.subjectName, "Bob Cole");

    // A single prefix match completes the id after what was typed.
    dlg.OnIdEdited("C");
    EXPECT_EQ(dlg.m_id, "CD_3");
    EXPECT_EQ(dlg.m_idTyped, "C");
    EXPECT_EQ(app.subjectId, "CD_3");
    // Typing over the completion (the field shows it selected) goes on completing.
    dlg.OnIdEdited("CD");
    EXPECT_EQ(dlg.m_id, "CD_3");
    EXPECT_EQ(dlg.m_idTyped, "CD");
    dlg.OnIdEdited("CD_");
    EXPECT_EQ(dlg.m_id, "CD_3");

    // Deleting the completion does not complete again, so a shorter id can be typed.
    dlg.OnIdEdited("CD_");
    EXPECT_EQ(dlg.m_id, "CD_");
    EXPECT_EQ(dlg.m_idList, std::vector<std::string>{"CD_3"});
    dlg.OnIdEdited("C");
    EXPECT_EQ(dlg.m_id, "C");
    dlg.OnIdEdited("CD"); // typing again does
    EXPECT_EQ(dlg.m_id, "CD_3");
    // Typing past an existing id and then deleting back to it loads that id again.
    dlg.OnIdEdited("AB_2x");
    dlg.OnIdEdited("AB_2"); // deleting back to an id that exists loads it
    EXPECT_EQ(dlg.m_loadedId, "AB_2");

    // The id field holds 19 characters, counted as characters, not bytes.
    dlg.OnIdEdited("0123456789012345678XYZ");
    // The first 19 of the 22 characters typed.
    EXPECT_EQ(dlg.m_id, "0123456789012345678");
    dlg.OnIdEdited("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                   "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
    // The size is counted in bytes, while the cut was made in characters.
    EXPECT_EQ(dlg.m_id.size(), 38u);
}

TEST_F(SubjectExamTest, TheListShowsThe30LastUsed) {
    for (int i = 0; i < 32; ++i) {
        char id[8];
        // "S%02d" gives S00 to S31, well within the eight-byte buffer.
        std::snprintf(id, sizeof id, "S%02d", i);
        sql(std::string("INSERT INTO patients ( id, lastused ) VALUES ( '") + id +
            "', '2024-02-01 10:00:" + std::string(id + 1) + "' );");
    }
    CSelectSubjectDlg dlg(app);
    dlg.OnInitDialog();
    ASSERT_EQ(dlg.m_idList.size(), 30u);
    EXPECT_EQ(dlg.m_idList.front(), "S31");
    EXPECT_EQ(dlg.m_idList.back(), "S02");
}

// Wildcards typed in the id field stand for themselves: typing never lists or
// loads another person, and an id that only looks like another can be added.
TEST_F(SubjectExamTest, TypedWildcardsMatchOnlyThemselves) {
    addSubject("AXB", "Ax", "One");
    addSubject("A%B", "Ap", "Two");
    addSubject("100%", "Hu", "Three");
    sql("INSERT INTO patients ( id, lastused ) VALUES ( 'Q%', '2024-01-01' );"); // from an older program
    struct Case {
        const char* typed;
        std::vector<std::string> listed;
        const char* loaded; // the subject current afterwards ("" for none)
    };
    // "A_B", "%" and "_" would each match other ids as unescaped LIKE patterns, so empty lists
    // show that they are taken literally.
    const Case cases[] = {
        {"A_B", {}, ""},
        {"%", {}, ""},
        {"_", {}, ""},
        {"A%", {"A%B"}, "A%B"},
        {"AX", {"AXB"}, "AXB"},
        {"100", {"100%"}, "100%"},
        {"100%", {"100%"}, "100%"},
        {"Q\\", {}, ""},      // the escape character stands for itself too
        {"axb", {"AXB"}, ""}, // listed as LIKE finds it, but not the id typed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        app.subjectId.clear();
        CSelectSubjectDlg dlg(app);
        dlg.OnInitDialog();
        dlg.OnIdEdited(c.typed);
        EXPECT_EQ(dlg.m_idList, c.listed);
        EXPECT_EQ(dlg.m_loadedId, c.loaded);
        EXPECT_EQ(app.subjectId, c.loaded);
        // The field shows the loaded id when one was loaded, for example "A%" completed to "A%B",
        // and otherwise what was typed.
        EXPECT_EQ(dlg.m_id, *c.loaded ? std::string(c.loaded) : std::string(c.typed));
    }

    // "A B" becomes "A_B" when it is added: a subject of its own beside "AXB".
    CSelectSubjectDlg dlg(app);
    dlg.OnInitDialog();
    dlg.OnIdEdited("A B");
    // The blank is not read as an underscore while typing, so A_B and AXB stay unlisted.
    EXPECT_TRUE(dlg.m_idList.empty());
    dlg.OnAddNewId();
    EXPECT_EQ(dlg.m_loadedId, "A_B");
    EXPECT_EQ(dlg.m_name, "");
    EXPECT_EQ(app.subjectId, "A_B");
    EXPECT_EQ(column("SELECT id FROM patients ORDER BY id;"),
              (std::vector<std::string>{"100%", "A%B", "AXB", "A_B", "Q%"}));
    // The underscore is literal here too, so AXB is not listed beside A_B.
    dlg.OnIdEdited("A_");
    EXPECT_EQ(dlg.m_idList, std::vector<std::string>{"A_B"});
    EXPECT_TRUE(script.messages.empty()) << script.lastMessage();
}

TEST_F(SubjectExamTest, ChoosingAnIdLoadsIt) {
    addSubject("AB_1", "Ann", "Best");
    addSubject("AB_2", "Bob", "Cole");
    CSelectSubjectDlg dlg(app);
    dlg.OnInitDialog(); // the current subject, AB_2, is loaded
    // An empty id lists every subject.
    dlg.OnIdEdited("");
    ASSERT_EQ(dlg.m_idList.size(), 2u);
    // The index is looked up rather than assumed, so the test does not depend on the list's order.
    const int index = dlg.m_idList[0] == "AB_1" ? 0 : 1;
    dlg.OnIdChosen(index);
    EXPECT_EQ(dlg.m_id, "AB_1");
    EXPECT_EQ(dlg.m_loadedId, "AB_1");
    EXPECT_EQ(dlg.m_listSelection, index);
    EXPECT_EQ(app.subjectId, "AB_1");
    EXPECT_EQ(app.subjectName, "Ann Best");
    // An index past the end of the list changes nothing.
    dlg.OnIdChosen(7); // nothing there
    EXPECT_EQ(app.subjectId, "AB_1");
}

TEST_F(SubjectExamTest, SaveDetailsOfAnUnknownIdChangesNoRowAndClearsTheFields) {
    addSubject("AB_1", "Ann", "Best");
    CSelectSubjectDlg dlg(app);
    dlg.OnInitDialog();
    dlg.m_name = "Anne";
    // Line breaks in the comments are stored as they were typed.
    dlg.m_comments = "line 1\r\nline 2";
    dlg.OnSaveDetails();
    EXPECT_EQ(column("SELECT name || '|' || comments FROM patients;"),
              std::vector<std::string>{"Anne|line 1\r\nline 2"});

    // ZZ_9 matches no row. No row is changed, the fields are cleared and nothing stays loaded.
    dlg.m_id = "ZZ_9";
    dlg.m_name = "Nobody";
    dlg.OnSaveDetails();
    EXPECT_EQ(column("SELECT name FROM patients;"), std::vector<std::string>{"Anne"});
    EXPECT_EQ(dlg.m_name, "");
    EXPECT_EQ(dlg.m_comments, "");
    EXPECT_EQ(dlg.m_loadedId, "");
}

TEST_F(SubjectExamTest, TheDatabaseLineShowsTheInfoRow) {
    CSelectSubjectDlg dlg(app);
    dlg.OnInitDialog();
    // The first line, up to the first carriage return, is the database file's path.
    EXPECT_EQ(dlg.m_dbLine.substr(0, dlg.m_dbLine.find('\r')), data + "vant.db");
    EXPECT_NE(dlg.m_dbLine.find("\r\nVer:2\r\nVant:04.60.00.00\r\nCreated:"), std::string::npos);
    EXPECT_NE(dlg.m_dbLine.find("\r\nFolder:" + data), std::string::npos);
    // The log keeps the same text as the dialog, line breaks included.
    EXPECT_NE(log().find("dbinfo=" + data + "vant.db\r\nVer:2"), std::string::npos);
}

// ---------------------------------------------------------------------------
// New examinations

TEST_F(SubjectExamTest, StartNewExaminationMakesTheFolderAndTheRow) {
    addSubject("AB_1", "Ann", "Best");
    // Cleared so that only typing the id in the dialog can load the subject.
    app.subjectId.clear();
    // A folder elsewhere, to show that starting an examination replaces it both in memory and in
    // the profile.
    app.context().record.recorddir = "/elsewhere";
    std::string subjectLine;
    whenSelectSubjectShows([](CSelectSubjectDlg& dlg) {
        dlg.OnIdEdited("AB_1");
        return dlg.OnStartNewExam();
    });
    script.answerDialog<CNewExamDlg>([&](CNewExamDlg& d) {
        subjectLine = d.m_subjectLine;
        d.m_site = "left hand";
        d.m_comment = "cold room";
    });
    OnSelectSubject(app, frame);

    EXPECT_EQ(subjectLine, "Subject AB_1: Ann Best");
    // The folder replaces the blank with an underscore, while the row keeps the site as typed.
    EXPECT_TRUE(fs::is_directory(data + "AB_1-left_hand"));
    const std::vector<ExamRow> rows = exams();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].patientid, "AB_1");
    EXPECT_EQ(rows[0].site, "left hand");
    EXPECT_EQ(rows[0].comment, "cold room");
    EXPECT_EQ(rows[0].folder, "AB_1-left_hand");
    EXPECT_EQ(app.examId, rows[0].id);
    EXPECT_EQ(app.examFolder, "AB_1-left_hand");
    EXPECT_EQ(app.context().record.recorddir, data + "AB_1-left_hand");
    EXPECT_EQ(theProfile.GetString("directories", "recorddir", ""), data + "AB_1-left_hand");
    EXPECT_EQ(frame.calls, (std::vector<std::string>{"ApplyExpertMode", "SyncRecordBar(true)", "OnCloseAll",
                                                     "OpenAcquisitionWindows", "Post 32970"}));
    // The log has "ok" directly after the path, with no space.
    EXPECT_NE(log().find("create new exams folder " + data + "AB_1-left_handok\n"), std::string::npos)
        << log();
    EXPECT_NE(log().find("examid=" + std::to_string(rows[0].id)), std::string::npos);
    EXPECT_TRUE(script.messages.empty()) << script.lastMessage();

    // A second examination at the same site shares the folder.
    startExam("AB_1", "left hand");
    ASSERT_EQ(exams().size(), 2u);
    EXPECT_EQ(exams()[1].folder, "AB_1-left_hand");
    EXPECT_EQ(app.examId, exams()[1].id);
    EXPECT_TRUE(script.messages.empty()) << script.lastMessage();
}

TEST_F(SubjectExamTest, OnlyTheLoadedSubjectCanStartAnExamination) {
    // Nobody loaded at all.
    whenSelectSubjectShows([](CSelectSubjectDlg& dlg) {
        // A refused start returns 0 and keeps the dialog open; the act then cancels it.
        EXPECT_EQ(dlg.OnStartNewExam(), 0);
        return IDCANCEL;
    });
    OnSelectSubject(app, frame);
    EXPECT_TRUE(script.shown("No subject with the ID (none) is loaded"));

    // Another subject loaded earlier, and an id typed that matches nothing.
    addSubject("AB_1", "Ann", "Best");
    script.messages.clear();
    whenSelectSubjectShows([](CSelectSubjectDlg& dlg) {
        EXPECT_EQ(dlg.m_loadedId, "AB_1");
        dlg.OnIdEdited("XY_9");
        EXPECT_EQ(dlg.OnStartNewExam(), 0);
        return IDCANCEL;
    });
    OnSelectSubject(app, frame);
    EXPECT_TRUE(script.shown("No subject with the ID XY_9 is loaded"));
    EXPECT_TRUE(exams().empty());
    // No folder is made for the subject with an empty site.
    EXPECT_FALSE(fs::exists(data + "AB_1-"));

    // The command itself refuses without a current subject.
    script.messages.clear();
    frame.calls.clear();
    // Called directly, without the dialogs, to show that the command checks for a current subject
    // itself.
    EXPECT_FALSE(StartNewExamination(app, frame, "left", ""));
    EXPECT_TRUE(script.shown("No subject is loaded"));
    EXPECT_TRUE(exams().empty());
    EXPECT_TRUE(frame.calls.empty());
}

TEST_F(SubjectExamTest, AnExaminationThatCannotBeFiledChangesNothing) {
    struct Case {
        const char* name;
        std::string site;
        std::function<void()> arrange;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"site with a slash", "left/../../x", nullptr, "must not contain \"/\""},
        {"site with a backslash", "a\\b", nullptr, "must not contain \"/\""},
        {"site with two dots", "..", nullptr, "must not contain \"..\""},
        {"empty site", "  ", nullptr, "is empty"},
        {"a file where the folder goes", "left", [this] { dir.write("data/AB_1-left", "not a folder"); },
         "could not be created"},
        {"the database refuses the row", "left",
         [this] {
             // The trigger makes every insert into exams fail with the given text, which the user
             // must then be shown.
             sql("CREATE TRIGGER refuse BEFORE INSERT ON exams BEGIN SELECT RAISE(ABORT, 'exams locked'); "
                 "END;");
         },
         "exams locked"},
    };
    addSubject("AB_1", "Ann", "Best");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case arranges its own obstacle before the call.
        if (c.arrange) c.arrange();
        // A previous examination is set up so that the checks below can show it was left
        // untouched.
        app.examId = 5;
        app.examFolder = "AB_1-previous";
        app.context().record.recorddir = "/previous";
        frame.calls.clear();
        script.messages.clear();

        EXPECT_FALSE(StartNewExamination(app, frame, c.site, "comment"));
        EXPECT_TRUE(script.shown(c.message)) << script.lastMessage();
        EXPECT_TRUE(exams().empty());
        EXPECT_EQ(app.examId, 5);
        EXPECT_EQ(app.examFolder, "AB_1-previous");
        EXPECT_EQ(app.context().record.recorddir, "/previous");
        EXPECT_TRUE(frame.calls.empty());
        // Nothing new in the data folder but what the case put there.
        for (const auto& entry : fs::directory_iterator(data)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "vant.db" || name == ".keep" || (c.arrange && name == "AB_1-left")) << name;
        }
        // Removed after each case so that the next case meets neither the trigger nor the file.
        DbExec(app.db, "DROP TRIGGER IF EXISTS refuse;");
        fs::remove(data + "AB_1-left");
    }
    // "left/../../x" joined under data would reach dir/x, since AB_1-left/../.. leads back up to
    // the temporary folder itself, so nothing must exist there.
    EXPECT_FALSE(fs::exists(dir.path() + "/x"));
}

TEST_F(SubjectExamTest, NewExamDialogRefusesSitesThatCannotNameAFolder) {
    CNewExamDlg dlg(app);
    for (const char* site : {"a/b", "a\\b", "..", "", " "}) {
        dlg.m_site = site;
        // A site that is refused makes validate return a message, which reads as true.
        EXPECT_TRUE(dlg.validate()) << site;
    }
    // A single dot, as in "thumb.2", is accepted.
    for (const char* site : {"left", "left hand", "thumb.2"}) {
        dlg.m_site = site;
        EXPECT_FALSE(dlg.validate()) << site;
    }
}

TEST_F(SubjectExamTest, CancelInNewExamGoesBackToSelectSubject) {
    addSubject("AB_1", "Ann", "Best");
    whenSelectSubjectShows([](CSelectSubjectDlg& dlg) { return dlg.OnStartNewExam(); });
    script.cancelDialog<CNewExamDlg>();
    OnSelectSubject(app, frame);
    // After Cancel only the expert mode is applied and one command is posted; the acquisition
    // windows are not opened.
    EXPECT_EQ(frame.calls, (std::vector<std::string>{"ApplyExpertMode", "Post 32982"}));
    EXPECT_TRUE(exams().empty());
    EXPECT_EQ(app.subjectId, "AB_1");
}

TEST_F(SubjectExamTest, LoadingAnotherSubjectEndsTheCurrentExamination) {
    addSubject("AB_1", "Ann", "Best");
    addSubject("CD_2", "Cy", "Dunn");
    startExam("AB_1", "left");
    const int exam = app.examId;
    ASSERT_GE(exam, 0);

    // The same subject again (details saved, reloaded) keeps it.
    {
        CSelectSubjectDlg dlg(app);
        dlg.OnInitDialog();
        dlg.m_comments = "updated";
        dlg.OnSaveDetails();
    }
    EXPECT_EQ(app.examId, exam);
    EXPECT_EQ(app.examFolder, "AB_1-left");

    // Loading a different subject clears the examination id to -1 and the folder to empty.
    loadSubject("CD_2");
    EXPECT_EQ(app.examId, -1);
    EXPECT_EQ(app.examFolder, "");

    // A document saved now is not filed under the first subject's examination.
    CdbDocument doc;
    ASSERT_TRUE(doc.OnSaveDocument(dir.path() + "/after.vt1"));
    EXPECT_EQ(column("SELECT count(*) FROM results;"), std::vector<std::string>{"0"});
}

TEST_F(SubjectExamTest, CancelInSelectSubjectWorksWithoutASubject) {
    addSubject("AB_1", "Ann", "Best");
    startExam("AB_1", "left");
    ViewExams(app, frame);
    ASSERT_NE(app.context().selectExamDlg, nullptr);
    frame.calls.clear();

    script.cancelDialog<CSelectSubjectDlg>();
    OnSelectSubject(app, frame);
    EXPECT_EQ(app.subjectId, "");
    EXPECT_EQ(app.examId, -1);
    EXPECT_EQ(app.examFolder, "");
    EXPECT_EQ(app.context().selectExamDlg, nullptr);
    // (The open Select Exam window refilled itself while the subject loaded.)
    ASSERT_GE(frame.calls.size(), 3u);
    EXPECT_EQ(frame.calls.front(), "ApplyExpertMode");
    EXPECT_EQ(std::vector<std::string>(frame.calls.end() - 2, frame.calls.end()),
              (std::vector<std::string>{"SyncRecordBar(true)", "OpenAcquisitionWindows"}));
}

// After Cancel the recording folder still names the last examination's folder: an
// image saved there gets no row, and the user is told so, once, with its path.
TEST_F(SubjectExamTest, AnImageSavedAfterCancelSaysItWasNotFiled) {
    addSubject("AB_1", "Ann", "Best");
    startExam("AB_1", "left");
    script.cancelDialog<CSelectSubjectDlg>();
    OnSelectSubject(app, frame);
    ASSERT_EQ(app.examId, -1);
    script.messages.clear();

    // The recording folder still names AB_1-left from the examination Cancel ended.
    const std::string path = app.context().record.recorddir + "/live.vt1";
    CdbDocument live;
    ASSERT_TRUE(live.OnSaveDocument(path));
    // The second save adds no second message.
    CdbDocument next;
    ASSERT_TRUE(next.OnSaveDocument(app.context().record.recorddir + "/live-1.vt1"));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(column("SELECT count(*) FROM results;"), std::vector<std::string>{"0"});
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_TRUE(script.shown(path + " was saved, but no examination is selected")) << script.lastMessage();
    EXPECT_NE(log().find("saved without an examination, not filed: " + path), std::string::npos);
}

TEST_F(SubjectExamTest, WithoutADatabaseTheDialogsChangeNothing) {
    CloseVantrelDatabase(app);
    app.subjectId = "AB_1";
    whenSelectSubjectShows([](CSelectSubjectDlg& dlg) {
        // Without a database the line has no carriage return, so it equals its own first line.
        EXPECT_EQ(dlg.m_dbLine, dlg.m_dbLine.substr(0, dlg.m_dbLine.find('\r')));
        EXPECT_TRUE(dlg.m_idList.empty());
        dlg.m_id = "NEW";
        dlg.OnAddNewId();
        return dlg.OnStartNewExam();
    });
    script.answerDialog<CNewExamDlg>([](CNewExamDlg& d) { d.m_site = "left"; });
    OnSelectSubject(app, frame);
    EXPECT_EQ(app.examId, -1);
    EXPECT_FALSE(fs::exists(data + "AB_1-left"));
    // Nothing past the expert mode happens: no examination, no folder, no posts.
    EXPECT_EQ(frame.calls, std::vector<std::string>{"ApplyExpertMode"});
    EXPECT_TRUE(script.messages.empty()) << script.lastMessage();
}

// ---------------------------------------------------------------------------
// Select Exam

TEST_F(SubjectExamTest, ViewExaminationsListsThemAndTheirFiles) {
    addSubject("AB_1", "Ann", "Best");
    startExam("AB_1", "left", "first");
    const int first = app.examId;
    startExam("AB_1", "right", "second");
    const int second = app.examId;
    // A results row added by hand for the first examination, with its own date and result text.
    sql("INSERT INTO results ( examid, created, filename, result ) VALUES ( " + std::to_string(first) +
        ", '2024-03-01 09:00:00', 'img1.vt1', 'density 40' );");
    frame.calls.clear();

    whenSelectSubjectShows([](CSelectSubjectDlg& dlg) { return dlg.OnViewExams(); });
    OnSelectSubject(app, frame);
    CSelectExamDlg* dlg = app.context().selectExamDlg;
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->subjectLine(), "Subject AB_1: Ann Best");
    ASSERT_EQ(dlg->exams().size(), 2u);
    EXPECT_EQ(dlg->exams()[0].examid, std::to_string(first));
    EXPECT_EQ(dlg->exams()[0].site, "left");
    EXPECT_EQ(dlg->exams()[0].comments, "first");
    EXPECT_EQ(dlg->exams()[0].folder, "AB_1-left");
    // 19 characters is the length of a "YYYY-MM-DD HH:MM:SS" timestamp.
    EXPECT_EQ(dlg->exams()[1].date.size(), 19u);
    // The current examination is selected again.
    EXPECT_EQ(dlg->selectedExam(), 1);
    // Selecting the current examination again leaves it current.
    EXPECT_EQ(app.examId, second);
    EXPECT_TRUE(dlg->files().empty());

    frame.calls.clear();
    dlg->SelectExam(0);
    EXPECT_EQ(app.examId, first);
    EXPECT_EQ(app.examFolder, "AB_1-left");
    EXPECT_EQ(app.context().record.recorddir, data + "AB_1-left");
    EXPECT_EQ(theProfile.GetString("directories", "recorddir", ""), data + "AB_1-left");
    // Choosing an examination makes it current and updates the record bar, and nothing else
    // reaches the frame.
    EXPECT_EQ(frame.calls, std::vector<std::string>{"SyncRecordBar(true)"});
    ASSERT_EQ(dlg->files().size(), 1u);
    EXPECT_EQ(dlg->files()[0].date, "2024-03-01 09:00:00");
    EXPECT_EQ(dlg->files()[0].filename, "img1.vt1");
    EXPECT_EQ(dlg->files()[0].result, "density 40");

    // View Exams again refills the one window.
    ViewExams(app, frame);
    EXPECT_EQ(app.context().selectExamDlg, dlg);
    EXPECT_EQ(dlg->selectedExam(), 0);

    // Loading another subject refills it: no examinations, none current.
    addSubject("CD_2", "Cy", "Dunn");
    EXPECT_EQ(app.context().selectExamDlg, dlg);
    EXPECT_EQ(dlg->subjectLine(), "Subject CD_2: Cy Dunn");
    EXPECT_TRUE(dlg->exams().empty());
    EXPECT_EQ(dlg->selectedExam(), -1);

    frame.calls.clear();
    dlg->OnCancel();
    EXPECT_EQ(app.context().selectExamDlg, nullptr);
    // Closing the window while no examination is chosen posts a command.
    EXPECT_EQ(frame.calls, std::vector<std::string>{"Post 32982"});
}

TEST_F(SubjectExamTest, TheButtonsRunTheMainFrameCommands) {
    ViewExams(app, frame);
    ASSERT_NE(app.context().selectExamDlg, nullptr);
    // Both buttons post to the frame and leave the window open.
    app.context().selectExamDlg->OnSelectSubjectButton();
    app.context().selectExamDlg->OnCloseAllButton();
    EXPECT_EQ(frame.posted, (std::vector<unsigned>{ID_SELECT_SUBJECT, ID_CLOSE_ALL}));
    EXPECT_NE(app.context().selectExamDlg, nullptr);
    EXPECT_STREQ(CSelectExamDlg::kExamColumns[0], "examid");
    EXPECT_STREQ(CSelectExamDlg::kFileColumns[3], "result");
}

// Closing the window after a choice keeps the examination: Select Subject, whose Cancel
// ends it, does not come back. Continue Examination keeps it and starts the acquisition
// windows. Whatever is saved afterwards is filed under the examination chosen.
TEST_F(SubjectExamTest, AChosenExaminationStaysCurrentAndCanBeContinued) {
    addSubject("AB_1", "Ann", "Best");
    startExam("AB_1", "left");
    const int first = app.examId;
    startExam("AB_1", "right");
    const int second = app.examId;
    StillLiveView live;
    IdleCamera camera;
    // A live window and a camera are provided so that Continue Examination can open the
    // acquisition windows.
    app.context().liveView = &live;
    app.context().cameraDriver = &camera;

    ViewExams(app, frame);
    ASSERT_NE(app.context().selectExamDlg, nullptr);
    app.context().selectExamDlg->SelectExam(0);
    ASSERT_EQ(app.examId, first);
    frame.calls.clear();
    app.context().selectExamDlg->OnCancel();
    EXPECT_EQ(app.context().selectExamDlg, nullptr);
    // gtest streams the message only when the check fails, so front() is read only when calls is
    // not empty.
    EXPECT_TRUE(frame.calls.empty()) << frame.calls.front();
    EXPECT_EQ(app.examId, first);
    EXPECT_EQ(app.examFolder, "AB_1-left");
    CdbDocument saved;
    // A file saved after the window closed goes under the chosen examination, the first.
    ASSERT_TRUE(saved.OnSaveDocument(app.context().record.recorddir + "/chosen.vt1"));
    EXPECT_EQ(column("SELECT examid FROM results WHERE filename='chosen.vt1';"),
              std::vector<std::string>{std::to_string(first)});

    ViewExams(app, frame);
    // An examination is current, so Continue is offered.
    ASSERT_TRUE(app.context().selectExamDlg->CanContinueExam());
    app.context().selectExamDlg->SelectExam(1);
    frame.calls.clear();
    app.context().selectExamDlg->OnContinueExam();
    EXPECT_EQ(app.context().selectExamDlg, nullptr);
    EXPECT_EQ(app.examId, second);
    EXPECT_EQ(app.context().record.recorddir, data + "AB_1-right");
    EXPECT_EQ(frame.calls, (std::vector<std::string>{"OpenAcquisitionWindows", "Post 32970"}));

    // Nothing to continue while no examination is chosen.
    addSubject("CD_2", "Cy", "Dunn");
    ViewExams(app, frame);
    EXPECT_FALSE(app.context().selectExamDlg->CanContinueExam());
    frame.calls.clear();
    app.context().selectExamDlg->OnContinueExam();
    EXPECT_NE(app.context().selectExamDlg, nullptr);
    EXPECT_TRUE(frame.calls.empty()) << frame.calls.front();
    // live and camera die with the test body while app outlives it, so the context must not keep
    // their addresses.
    app.context().liveView = nullptr;
    app.context().cameraDriver = nullptr;
}

// The acquisition windows, once open, show what they acquire: the start chain runs unless
// the camera grabs already; a monitor that runs is not begun again; without a window (no
// camera, the user was told) nothing is tried twice.
TEST_F(SubjectExamTest, AcquisitionWindowsStartUnlessTheyRun) {
    struct Case {
        const char* name;
        bool liveWindow, grabbing, monitorWindow, monitorRunning;
        std::vector<std::string> calls;
    };
    // A live window whose camera is not grabbing gets the start post. A running monitor gets a
    // different post. When both run, or no window was opened, nothing is posted.
    const Case cases[] = {
        {"no window opened", false, false, false, false, {}},
        {"live window", true, false, false, false, {"Post 32970"}},
        {"live window grabbing", true, true, false, false, {}},
        {"monitor window", false, false, true, false, {"Post 32970"}},
        {"both windows", true, false, true, false, {"Post 32970"}},
        {"monitor running", true, false, true, true, {"Post 32974"}},
        {"both running", true, true, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StillLiveView live;
        IdleCamera camera;
        StillMonitor monitor;
        camera.grabbing = c.grabbing;
        monitor.running = c.monitorRunning;
        app.context().liveView = c.liveWindow ? &live : nullptr;
        // The camera is provided only together with the live window.
        app.context().cameraDriver = c.liveWindow ? &camera : nullptr;
        app.context().tav1Doc = c.monitorWindow ? &monitor : nullptr;
        frame.calls.clear();
        StartAcquisitionWindows(app, frame);
        EXPECT_EQ(frame.calls, c.calls);
    }
    // The locals of each iteration are already gone, so the context pointers are cleared once the
    // loop ends.
    app.context().liveView = nullptr;
    app.context().cameraDriver = nullptr;
    app.context().tav1Doc = nullptr;
}

TEST_F(SubjectExamTest, AnExaminationWhoseFolderLeadsOutsideIsNotUsed) {
    addSubject("AB_1", "Ann", "Best");
    // The last value is the folder, "../../etc", which leads two levels above the data folder.
    sql("INSERT INTO exams VALUES ( 40, 'AB_1', '2024-01-01 10:00:00', 'x', '', '../../etc' );");
    app.examId = -1;
    ViewExams(app, frame);
    ASSERT_EQ(app.context().selectExamDlg->exams().size(), 1u);
    // Choosing it shows a message and leaves the examination and the recording folder unset.
    app.context().selectExamDlg->SelectExam(0);
    EXPECT_TRUE(script.shown("does not lie inside the data folder"));
    EXPECT_EQ(app.examId, -1);
    EXPECT_EQ(app.context().record.recorddir, "");
}

TEST_F(SubjectExamTest, ChoosingAFileOpensItAndTilesTheWindows) {
    auto* tmpl = new CDocTemplate(10002, kImageDocString, RUNTIME_CLASS(ProcessedTestDoc));
    app.AddDocTemplate(tmpl);
    addSubject("AB_1", "Ann", "Best");
    startExam("AB_1", "left");
    {
        // Saved by an untitled document into the examination folder, which gives the file a row
        // that Select Exam lists.
        CDocument* doc = tmpl->OpenDocumentFile(std::string());
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(doc->OnSaveDocument(data + "AB_1-left/img1.vt1"));
        doc->OnCloseDocument();
    }
    ViewExams(app, frame);
    ASSERT_EQ(app.context().selectExamDlg->files().size(), 1u);
    frame.calls.clear();
    app.context().selectExamDlg->SelectFile(0);
    ASSERT_EQ(tmpl->documents().size(), 1u);
    EXPECT_EQ(tmpl->documents()[0]->GetPathName(), data + "AB_1-left/img1.vt1");
    // Opening the chosen file posts one command to the frame.
    EXPECT_EQ(frame.calls, std::vector<std::string>{"Post 57652"});
}

// ---------------------------------------------------------------------------
// Process Results

TEST_F(SubjectExamTest, ProcessResultsOpensEveryFileOfTheExamination) {
    auto* image = new CDocTemplate(10002, kImageDocString, RUNTIME_CLASS(ProcessedTestDoc));
    // The frozen template reads the same .vt1 extension as the image template. One of its
    // documents is open before the run, and the run closes it and opens every file as an image.
    auto* frozen =
        new CDocTemplate(10005, "\nVideo\n\nFrozen Video (*.vt1)\n.vt1\n\n", RUNTIME_CLASS(CdbDocument));
    app.AddDocTemplate(image);
    app.AddDocTemplate(frozen);
    app.context().imageTemplate = image;
    app.context().frozenVideoTemplate = frozen;
    addSubject("AB_1", "Ann", "Best");
    startExam("AB_1", "left");
    for (const char* name : {"a.vt1", "b.vt1"}) {
        CDocument* doc = image->OpenDocumentFile(std::string());
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(doc->OnSaveDocument(data + "AB_1-left/" + name));
        doc->OnCloseDocument();
    }
    // A row whose name climbs out of the folder. The check at the end shows that nothing was made
    // outside.
    sql("INSERT INTO results ( examid, filename ) VALUES ( " + std::to_string(app.examId) +
        ", '../escape.vt1' );");
    ASSERT_NE(frozen->OpenDocumentFile(std::string()), nullptr);

    struct Case {
        int postprocess;
        int found, saved;
    };
    // Under postprocess 0 both files are only opened (found 0, saved 0). Under 1 both are searched
    // and saved (found 2, saved 2). Both rounds post the same two commands.
    for (const Case& c : {Case{0, 0, 0}, Case{1, 2, 2}}) {
        SCOPED_TRACE(c.postprocess);
        theProfile.WriteInt("settings", "postprocess", c.postprocess);
        frame.calls.clear();
        OnProcessResults(app, frame);
        EXPECT_TRUE(frozen->documents().empty());
        ASSERT_EQ(image->documents().size(), 2u);
        EXPECT_EQ(image->documents()[0]->GetPathName(), data + "AB_1-left/a.vt1");
        EXPECT_EQ(image->documents()[1]->GetPathName(), data + "AB_1-left/b.vt1");
        EXPECT_EQ(ProcessedTestDoc::found, c.found);
        EXPECT_EQ(ProcessedTestDoc::saved, c.saved);
        EXPECT_EQ(frame.calls, (std::vector<std::string>{"Post 57652", "Post 33051"}));
        // Closed after each round so that the next round's count of open documents starts from
        // none.
        image->CloseAllDocuments(false);
    }
    // The capillary counts went into the rows.
    EXPECT_EQ(column("SELECT result FROM results WHERE filename='a.vt1';"),
              std::vector<std::string>{"capillaries 1"});
    EXPECT_FALSE(fs::exists(dir.path() + "/escape.vt1"));
}

// Each file goes to the document that reads its kind; a results table used to be offered to
// the image document, which refused it in its own words ("version 4294901781").
TEST_F(SubjectExamTest, ProcessResultsOffersEachFileToTheDocumentThatReadsIt) {
    auto* image = new CDocTemplate(10002, kImageDocString, RUNTIME_CLASS(ProcessedTestDoc));
    // A second kind of file, .rst, read by a template of its own, so each file must go to the
    // template that reads its extension.
    auto* results = new CDocTemplate(10023, "\nResults\n\nResults (*.rst)\n.rst\nZZ.results\nZZ Results\n",
                                     RUNTIME_CLASS(CdbDocument));
    app.AddDocTemplate(image);
    app.AddDocTemplate(results);
    app.context().imageTemplate = image;
    addSubject("AB_1", "Ann", "Best");
    startExam("AB_1", "left");
    const std::string folder = data + "AB_1-left/";
    for (auto [tmpl, name] : {std::pair{image, "a.vt1"}, std::pair{results, "table.rst"}}) {
        CDocument* doc = tmpl->OpenDocumentFile(std::string());
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(doc->OnSaveDocument(folder + name));
        doc->OnCloseDocument();
    }
    // A file that exists but that no template reads.
    dir.write("data/AB_1-left/notes.xyz", "text");
    // An unknown kind, a missing file and a name leaving the folder. The summary names them in the
    // order of their rows.
    for (const char* name : {"notes.xyz", "gone.vt1", "../escape.vt1"})
        sql("INSERT INTO results ( examid, filename ) VALUES ( " + std::to_string(app.examId) + ", '" + name +
            "' );");
    theProfile.WriteInt("settings", "postprocess", 1);

    OnProcessResults(app, frame);
    ASSERT_EQ(image->documents().size(), 1u);
    EXPECT_EQ(image->documents()[0]->GetPathName(), folder + "a.vt1");
    ASSERT_EQ(results->documents().size(), 1u);
    EXPECT_EQ(results->documents()[0]->GetPathName(), folder + "table.rst");
    EXPECT_EQ(ProcessedTestDoc::found, 1) << "only images are searched";
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].text, "Process Results left out 3 files of this examination:\n"
                                       "notes.xyz: the program opens no files of this kind\n"
                                       "gone.vt1: the file is not in the examination folder\n"
                                       "../escape.vt1: its name leads out of the examination folder");
    EXPECT_EQ(frame.posted.back(), unsigned(ID_VIEW_EXAMS));
    image->CloseAllDocuments(false);
    results->CloseAllDocuments(false);
}

TEST_F(SubjectExamTest, ProcessResultsShowsEachFileAndStopEndsTheRun) {
    CDocTemplate* image = examOfThreeImages(RUNTIME_CLASS(ProcessedTestDoc));
    // Zeroed so the measured run starts both counters from nothing.
    ProcessedTestDoc::found = ProcessedTestDoc::saved = 0;

    OnProcessResults(app, frame);
    ASSERT_EQ(script.progresses.size(), 1u);
    EXPECT_EQ(script.progresses[0]->caption, "Process Results");
    // Each file gets one line, "name (k of n)", in order before it is handled.
    EXPECT_EQ(script.progresses[0]->texts,
              (std::vector<std::string>{"a.vt1 (1 of 3)", "b.vt1 (2 of 3)", "c.vt1 (3 of 3)"}));
    EXPECT_TRUE(script.progresses[0]->closed);
    EXPECT_EQ(ProcessedTestDoc::found, 3);
    image->CloseAllDocuments(false);

    // Stop after the first file: the rest stay untouched, the windows are still tiled.
    script.stopAfterChecks = 2;
    frame.posted.clear();
    OnProcessResults(app, frame);
    EXPECT_EQ(ProcessedTestDoc::found, 4);
    EXPECT_EQ(ProcessedTestDoc::saved, 4);
    EXPECT_EQ(image->documents().size(), 1u);
    EXPECT_TRUE(script.progresses.back()->closed);
    EXPECT_EQ(frame.posted, (std::vector<unsigned>{ID_WINDOW_TILE_VERT, ID_VIEW_EXAMS}));
    image->CloseAllDocuments(false);
}

// A search or save that runs out of memory leaves its file out and the run goes on, on the
// workers or one file after another.
TEST_F(SubjectExamTest, ProcessResultsLeavesOutAFileThatRunsOutOfMemory) {
    CDocTemplate* image = examOfThreeImages(RUNTIME_CLASS(StarvedTestDoc));
    const std::string b = data + "AB_1-left/b.vt1";
    // Finds b.vt1 among the documents the image template has open, or returns null.
    const auto openB = [&]() -> CDocument* {
        for (CDocument* d : image->documents())
            if (d->GetPathName() == b) return d;
        return nullptr;
    };
    struct Case {
        StarvedTestDoc::Step step;
        int workers;
        bool openBefore; // b.vt1 open in a window before the run
        const char* why;
        bool bOpenAfter, bModified;
    };
    const char* const notSearched = "not searched, there was not enough memory";
    using Step = StarvedTestDoc::Step;
    // The worker step with one and with three workers, the step after the search with and without
    // a window open beforehand, and the save step.
    for (const Case& c :
         {Case{Step::work, 1, false, notSearched, true, false},
          Case{Step::work, 3, false, notSearched, true, false},
          // Half marked: a window of the run's own goes unsaved, the user's stays
          // and shows it is not saved.
          Case{Step::then, 3, false, notSearched, false, false},
          Case{Step::then, 3, true, notSearched, true, true},
          Case{Step::save, 3, false, "not saved, there was not enough memory", true, false}}) {
        SCOPED_TRACE(testing::Message()
                     << "step " << int(c.step) << ", workers " << c.workers << ", open " << c.openBefore);
        // Opened before the run, so the window belongs to the user, not to Process Results.
        if (c.openBefore) ASSERT_NE(image->OpenDocumentFile(b), nullptr);
        StarvedTestDoc::starveAt = c.step;
        ProcessedTestDoc::found = ProcessedTestDoc::saved = 0;
        script.messages.clear();
        frame.posted.clear();
        // The third argument is the number of searches run side by side.
        OnProcessResults(app, frame, c.workers);
        CDocument* left = openB();
        EXPECT_EQ(left != nullptr, c.bOpenAfter);
        if (left != nullptr) EXPECT_EQ(left->IsModified(), c.bModified);
        EXPECT_EQ(ProcessedTestDoc::saved, 2) << "a.vt1 and c.vt1";
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_EQ(script.lastMessage(),
                  std::string("Process Results left out one file of this examination:\nb.vt1: ") + c.why);
        EXPECT_NE(log().find(std::string("Process Results: b.vt1 left out: ") + c.why), std::string::npos);
        EXPECT_EQ(frame.posted, (std::vector<unsigned>{ID_WINDOW_TILE_VERT, ID_VIEW_EXAMS}));
        image->CloseAllDocuments(false);
    }
}

// How many searches run side by side changes nothing the run shows: a file left out after its
// search or save (b.vt1) and one left out as it opens (gone.vt1, listed after it) come in the
// same lines of the window and the log, with Stop looked at as often, and the list at the end
// follows the files.
TEST_F(SubjectExamTest, ProcessResultsTellsTheSameWhateverTheNumberOfWorkers) {
    CDocTemplate* image = examOfThreeImages(RUNTIME_CLASS(StarvedTestDoc));
    // gone.vt1's row comes after the three images, so it is listed after b.vt1.
    sql("INSERT INTO results ( examid, filename ) VALUES ( " + std::to_string(app.examId) +
        ", 'gone.vt1' );");
    struct Told {
        std::vector<std::string> texts, logLines;
        int checks = 0;
        std::string summary;
    };
    using Step = StarvedTestDoc::Step;
    for (const auto& [step, why] : {std::pair{Step::work, "not searched, there was not enough memory"},
                                    std::pair{Step::save, "not saved, there was not enough memory"}}) {
        StarvedTestDoc::starveAt = step;
        // Holds what the first worker count showed; each later count is compared with it.
        std::optional<Told> oneWorker;
        for (int workers : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "step " << int(step) << ", workers " << workers);
            script.messages.clear();
            script.progresses.clear();
            // Only log text written after this point belongs to this run.
            const size_t logBefore = log().size();
            OnProcessResults(app, frame, workers);
            // Closed first, so that the next run opens every file again.
            image->CloseAllDocuments(false);
            Told told;
            ASSERT_EQ(script.progresses.size(), 1u);
            told.texts = script.progresses[0]->texts;
            told.checks = script.progresses[0]->checks;
            std::istringstream lines(log().substr(logBefore));
            // Only the lines that mention Process Results are compared across runs.
            for (std::string line; std::getline(lines, line);)
                if (line.find("Process Results") != std::string::npos) told.logLines.push_back(line);
            ASSERT_EQ(script.messages.size(), 1u);
            told.summary = script.lastMessage();
            EXPECT_EQ(told.summary,
                      std::string("Process Results left out 2 files of this examination:\nb.vt1: ") + why +
                          "\ngone.vt1: the file is not in the examination folder");
            if (!oneWorker) {
                oneWorker = told;
                continue;
            }
            EXPECT_EQ(told.texts, oneWorker->texts);
            EXPECT_EQ(told.checks, oneWorker->checks);
            EXPECT_EQ(told.logLines, oneWorker->logLines);
        }
    }
}

// What a file asks as it opens is answered as by a person who declines, and said in a line of
// the progress window and the log instead of a box over the window and its Stop.
TEST_F(SubjectExamTest, ProcessResultsAsksNothingOfTheFilesItOpens) {
    CDocTemplate* image = examWithImageTemplate(RUNTIME_CLASS(AskingTestDoc));
    {
        CdbDocument doc;
        // The file is written by a plain document class and later opened through the template of
        // AskingTestDoc.
        ASSERT_TRUE(doc.OnSaveDocument(data + "AB_1-left/a.vt1"));
    }
    AskingTestDoc::answers.clear();
    AskingTestDoc::filesGiven.clear();
    // If the document's question reached the scripted UI, this queued answer would give it a file.
    // filesGiven staying false shows that it did not, and discardPending drops the unused answer
    // at the end.
    script.openFileAnswers.push_back(data + "AB_1-left/a.vt1");
    script.messages.clear();
    for (int postprocess : {0, 1}) {
        SCOPED_TRACE(postprocess);
        theProfile.WriteInt("settings", "postprocess", postprocess);
        OnProcessResults(app, frame);
        EXPECT_TRUE(script.messages.empty()) << script.lastMessage();
        EXPECT_EQ(AskingTestDoc::answers.back(), IDNO);
        EXPECT_FALSE(AskingTestDoc::filesGiven.back());
        // After the progress line comes the question, with its line break turned into a space,
        // followed by a note that a file was asked for.
        EXPECT_EQ(script.progresses.back()->texts,
                  (std::vector<std::string>{"a.vt1 (1 of 1)",
                                            "a.vt1: Read the damaged part too? It may hold wrong values.; a "
                                            "file to open was asked for"}));
        EXPECT_NE(log().find("Process Results: a.vt1: Read the damaged part too?"), std::string::npos);
        image->CloseAllDocuments(false);
    }
    script.discardPending();
}

TEST_F(SubjectExamTest, ProcessResultsWithoutFilesStillTilesAndShowsTheExaminations) {
    auto* image = new CDocTemplate(10002, kImageDocString, RUNTIME_CLASS(ProcessedTestDoc));
    app.AddDocTemplate(image);
    app.context().imageTemplate = image;
    // With no current examination there is no file to open, yet both commands are still posted.
    app.examId = -1;
    OnProcessResults(app, frame);
    EXPECT_TRUE(image->documents().empty());
    EXPECT_EQ(frame.posted, (std::vector<unsigned>{ID_WINDOW_TILE_VERT, ID_VIEW_EXAMS}));
}

// ---------------------------------------------------------------------------
// A database that cannot be used

// Damaged pages behind an intact header, in each table: found by the open or by
// the first statement that reads them, reported as damage with SQLite's text,
// the file closed and not written to, also not when Select Subject tries it
// again; no list is shown as if it were simply empty.
TEST_F(SubjectExamTest, ADamagedDatabaseIsReportedAndNeverWritten) {
    struct Case {
        const char* table;
        bool opens;                 // the open does not read the damaged table
        std::function<void()> find; // what reads it then
    };
    // Declared outside the table because the results case captures it by reference.
    CdbDocument doc;
    const std::vector<Case> cases = {
        {"info", false, [] {}},
        {"patients", true,
         [this] { EXPECT_NE(selectSubjectAddingOne("NEW").find("damaged"), std::string::npos); }},
        {"exams", true,
         [this] {
             ViewExams(app, frame);
             ASSERT_NE(app.context().selectExamDlg, nullptr);
             EXPECT_TRUE(app.context().selectExamDlg->exams().empty());
             EXPECT_FALSE(StartNewExamination(app, frame, "right", ""));
         }},
        {"results", true,
         [this, &doc] {
             // The image itself is written even though its row cannot be, and a second save then
             // runs with the database already closed.
             EXPECT_TRUE(doc.OnSaveDocument(data + "AB_1-left/img2.vt1"));
             EXPECT_TRUE(fs::exists(data + "AB_1-left/img2.vt1"));
             EXPECT_TRUE(doc.OnSaveDocument(data + "AB_1-left/img3.vt1"));
         }},
    };

    // A subject, an examination and one filed image are stored before the good copy is taken.
    addSubject("AB_1", "Ann", "Best");
    startExam("AB_1", "left");
    const int exam = app.examId;
    {
        CdbDocument first;
        ASSERT_TRUE(first.OnSaveDocument(data + "AB_1-left/img1.vt1"));
    }
    // Closed so that the copy below reads the whole file as it rests on disk.
    CloseVantrelDatabase(app);
    const std::string file = data + "vant.db";
    const std::optional<std::string> good = dir.read("data/vant.db");
    ASSERT_TRUE(good);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // Each case starts from the good copy, damages one table, then keeps the damaged bytes to
        // compare with at the end.
        dir.write("data/vant.db", *good);
        damageTable(file, c.table);
        const std::optional<std::string> damaged = dir.read("data/vant.db");
        // The log is emptied so that the finds below refer to this case alone.
        dir.write("vantrel.log", "");
        script.messages.clear();
        app.databaseProblem.clear();
        // The state of an examination in progress, as it stood before the close.
        app.subjectId = "AB_1";
        app.examId = exam;
        app.examFolder = "AB_1-left";

        EXPECT_EQ(OpenVantrelDatabase(app), c.opens);
        EXPECT_EQ(app.db != nullptr, c.opens);
        c.find();
        // However the damage was found, the database ends up closed.
        EXPECT_EQ(app.db, nullptr);
        EXPECT_TRUE(script.shown(file + " is damaged:\ndatabase disk image is malformed"))
            << script.lastMessage();
        EXPECT_NE(log().find("db damaged: database disk image is malformed\n"), std::string::npos) << log();
        if (!c.opens) {
            // When the open itself fails, the log also holds a quick-check line.
            EXPECT_NE(log().find("quick check: "), std::string::npos) << log();
        }

        // Select Subject tries it again: the quick check finds the damage first.
        script.messages.clear();
        // The retry fails again, and the dialog's line says why it is not in use.
        EXPECT_NE(selectSubjectAddingOne("LATER").find("Not in use: the file is damaged"), std::string::npos);
        EXPECT_TRUE(script.shown(file + " is damaged:\n")) << script.lastMessage();
        EXPECT_EQ(app.db, nullptr);

        // The bytes must equal the damaged copy, and no journal may be left beside the file.
        EXPECT_TRUE(dir.read("data/vant.db") == damaged) << "the damaged file was written to";
        EXPECT_FALSE(fs::exists(file + "-journal"));
        DestroySelectExamDlg(app);
        CloseVantrelDatabase(app);
    }
}

// A database that could not be used at start-up is tried again by Select Subject.
TEST_F(SubjectExamTest, SelectSubjectTriesAgainADatabaseThatFailedAtStartUp) {
    struct Case {
        const char* name;
        std::function<void()> breakIt;           // before the start
        std::optional<std::string> folderAnswer; // the folder dialog at start: cancelled
        std::function<void()> mendIt;            // before Select Subject
        bool opens;                              // the second try opens the file
    };
    addSubject("AB_1", "Ann", "Best");
    CloseVantrelDatabase(app);
    const std::string good = dir.read("data/vant.db").value_or("");
    const std::vector<Case> cases = {
        {"its folder was away (a drive not mounted)", [this] { fs::rename(data, dir.path() + "/away"); },
         std::nullopt, [this] { fs::rename(dir.path() + "/away", data); }, true},
        {"the file was not yet a database", [this] { dir.write("data/vant.db", std::string(2048, 'x')); },
         std::nullopt, [this, &good] { dir.write("data/vant.db", good); }, true},
        {"the file is still not a database", [this] { dir.write("data/vant.db", std::string(2048, 'x')); },
         std::nullopt, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the good copy before breaking it.
        dir.write("data/vant.db", good);
        c.breakIt();
        // A folder question is expected only when the file is missing, so an answer is queued only
        // then.
        if (!fs::exists(data + "vant.db")) script.folderAnswers.push_back(c.folderAnswer);
        script.messages.clear();
        EXPECT_FALSE(OpenVantrelDatabase(app));
        EXPECT_EQ(app.db, nullptr);
        // Exactly one message when the start fails.
        EXPECT_EQ(script.messages.size(), 1u);
        if (c.mendIt) c.mendIt();

        script.messages.clear();
        std::vector<std::string> listed;
        std::string line;
        // Captures what the dialog shows, then cancels it.
        whenSelectSubjectShows([&](CSelectSubjectDlg& dlg) {
            listed = dlg.m_idList;
            line = dlg.m_dbLine;
            return IDCANCEL;
        });
        OnSelectSubject(app, frame);
        // The retry opens the file only when it was mended; otherwise the list stays empty.
        EXPECT_EQ(app.db != nullptr, c.opens);
        EXPECT_EQ(listed, c.opens ? std::vector<std::string>{"AB_1"} : std::vector<std::string>{});
        if (c.opens) {
            EXPECT_TRUE(script.messages.empty()) << script.lastMessage();
            EXPECT_NE(line.find("\r\nVer:2"), std::string::npos) << line;
        } else {
            // Told again, and the dialog says why it lists nothing.
            EXPECT_TRUE(script.shown("file is not a database")) << script.lastMessage();
            EXPECT_NE(line.find("Not in use: "), std::string::npos) << line;
        }
        CloseVantrelDatabase(app);
        app.databaseProblem.clear();
    }

    // Declining the choice with nothing configured is not a failure: nothing is asked again.
    theProfile.WriteStringStd("Settings", "database", "");
    script.folderAnswers.push_back(std::nullopt);
    EXPECT_TRUE(OpenVantrelDatabase(app));
    script.cancelDialog<CSelectSubjectDlg>();
    OnSelectSubject(app, frame);
    // Select Subject asked nothing more, so only three folder titles were ever shown.
    EXPECT_EQ(script.folderTitles.size(), 3u); // the fixture's, the folder away, this one
    EXPECT_EQ(app.db, nullptr);
}

} // namespace
