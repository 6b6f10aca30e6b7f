// The Select Subject, New Exam and Select Exam windows on Qt: what they show,
// that their controls run the data's rules, and that the modeless Select Exam
// window exists once and goes together with its data.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "platform/framework/qt/QtUi.h"
#include "platform/profile/ProfileIni.h"
#include "shell/DbStatement.h"
#include "shell/Settings.h"
#include "shell/ShellFrame.h"
#include "shell/SubjectExam.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"
#include "shell/ui/NewExamDlgQt.h"
#include "shell/ui/SelectExamDlgQt.h"
#include "shell/ui/SelectSubjectDlgQt.h"
#include "shell/ui/SubjectExamDialogs.h"
#include "support/QtTestEnvironment.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

// Frame that does nothing except record what the dialogs ask of it: posted command ids in order,
// record-bar syncs, and how many times acquisition windows were opened.
class RecordingFrame : public IShellFrame {
public:
    std::vector<unsigned> posted;
    int syncs = 0;
    int acquisitionWindowsOpened = 0;
    void ApplyExpertMode() override {}
    void OnCloseAll() override {}
    void OpenAcquisitionWindows() override { ++acquisitionWindowsOpened; }
    void SyncRecordBar(bool) override { ++syncs; }
    void ShowRecordBar(bool) override {}
    void PostCommand(unsigned id) override { posted.push_back(id); }
};

// Each character is sent as a key event with key code 0 and the character as its text. Unlike
// setText, this goes through the line edit's typing path, so handlers that react to user edits,
// such as completion, run as they would for a person typing.
void type(QWidget& target, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&target, &press);
    }
}

// end(false) moves the cursor to the end and clears any selection before each Backspace. Without
// that, a selected completion would be deleted instead of one typed character.
void backspaceAll(QLineEdit& edit) {
    while (!edit.text().isEmpty()) {
        edit.end(false);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(&edit, &press);
    }
}

// Collects the text of every QLabel below the widget, so a test can check that a caption is
// present without knowing its object name.
QStringList labelTexts(const QWidget& w) {
    QStringList out;
    for (const QLabel* label : w.findChildren<QLabel*>())
        out << label->text();
    return out;
}

// The match is exact, so "&Cancel" does not match "Cancel". When nothing matches, the test is
// marked failed and null is returned.
QPushButton* buttonNamed(const QWidget& w, const char* text) {
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == QString::fromUtf8(text)) return b;
    ADD_FAILURE() << "no button " << text;
    return nullptr;
}

// Reads the column captions from the tree's header item, in column order.
QStringList headings(const QTreeWidget& list) {
    QStringList out;
    for (int i = 0; i < list.columnCount(); ++i)
        out << list.headerItem()->text(i);
    return out;
}

// Deferred deletions are flushed first. Without that, a window already closed with deleteLater
// would still be counted among the top-level widgets.
std::vector<SelectExamDlgQt*> selectExamWindows() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<SelectExamDlgQt*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<SelectExamDlgQt*>(w)) out.push_back(window);
    return out;
}

class SubjectExamDialogsQt : public ::testing::Test {
protected:
    // The profile and the data folder live in a temporary directory. The queued folder answer is
    // what the scripted UI gives when asked for a folder, so it must be in place before the
    // database is opened. The Qt dialogs are registered on the fresh QtUi.
    void SetUp() override {
        theProfile.SetPath(dir.file("vantrel.ini"));
        dir.write("data/.keep", "");
        script.folderAnswers.push_back(dir.path() + "/data");
        ASSERT_TRUE(OpenVantrelDatabase(app));
        qtUi = std::make_unique<QtUi>();
        registerSubjectExamDialogs(*qtUi);
    }
    // The order matters. The Select Exam data and its window go first, then the window factory is
    // cleared. Pending deletions run while QtUi still exists, QtUi is destroyed, and only then is
    // the database closed.
    void TearDown() override {
        DestroySelectExamDlg(app);
        CSelectExamDlg::windowFactory() = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qtUi.reset();
        CloseVantrelDatabase(app);
    }
    // Adds and saves a subject through the data class alone, with no widgets. As the tests rely
    // on, the subject added last becomes the current one.
    void addSubject(const std::string& id, const std::string& name, const std::string& surname) {
        CSelectSubjectDlg dlg(app);
        dlg.m_id = id;
        dlg.OnAddNewId();
        dlg.m_name = name;
        dlg.m_surname = surname;
        dlg.OnSaveDetails();
    }
    std::string one(const std::string& sql) {
        DbStatement s(app.db, sql);
        return s.stepRow() ? s.columnText(0) : std::string("<none>");
    }

    // Members are built in this order and destroyed in reverse. The directory therefore outlives
    // the app and database, and installed, which refers to script, is declared after it.
    TempDir dir;
    ScriptedUi script; // answers the message boxes the dialogs show
    // For the fixture's whole life, message boxes go to script. qtUi is only reached through
    // explicit calls on it.
    ScopedUi installed{script};
    CVantrelApp app;
    RecordingFrame frame;
    std::unique_ptr<QtUi> qtUi;
};

TEST_F(SubjectExamDialogsQt, SelectSubjectRunsTheDataRulesFromItsControls) {
    addSubject("AB_1", "Ann", "Best");
    addSubject("AB_2", "Bob", "Cole");
    CSelectSubjectDlg data(app);
    // The data is loaded before the Qt dialog is built from it, because the dialog shows what the
    // data holds.
    data.OnInitDialog();
    SelectSubjectDlgQt dlg(data);
    dlg.show();

    EXPECT_EQ(dlg.windowTitle(), "Select Subject");
    for (const char* text : {"ID:", "Name", "Surname", "Comment"})
        EXPECT_TRUE(labelTexts(dlg).contains(text)) << text;
    for (const char* text :
         {"Add as new ID", "Save / Update Details", "Start New Examination", "View Examinations", "Cancel"})
        EXPECT_NE(buttonNamed(dlg, text), nullptr);
    auto* id = dlg.findChild<QLineEdit*>("id");
    auto* list = dlg.findChild<QListWidget*>("idList");
    auto* name = dlg.findChild<QLineEdit*>("name");
    auto* loaded = dlg.findChild<QLineEdit*>("loadedId");
    auto* database = dlg.findChild<QPlainTextEdit*>("database");
    ASSERT_TRUE(id && list && name && loaded && database);
    EXPECT_TRUE(loaded->isReadOnly());
    EXPECT_TRUE(database->toPlainText().contains("\nVer:2\nVant:04.60.00.00\n"));

    // The current subject (the last one added) is shown.
    EXPECT_EQ(id->text(), "AB_2");
    EXPECT_EQ(loaded->text(), "AB_2");
    EXPECT_EQ(name->text(), "Bob");

    // With the id field empty, both ids are listed. The prefix "AB" still matches both, and the
    // typed text reaches the data's m_id as typed.
    backspaceAll(*id);
    EXPECT_EQ(list->count(), 2);
    type(*id, "AB");
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(data.m_id, "AB");

    QListWidgetItem* ab1 = list->findItems("AB_1", Qt::MatchExactly).value(0);
    ASSERT_NE(ab1, nullptr);
    // The signal is emitted directly, so the test does not depend on item geometry to simulate a
    // click on AB_1.
    emit list->itemClicked(ab1);
    EXPECT_EQ(id->text(), "AB_1");
    EXPECT_EQ(loaded->text(), "AB_1");
    EXPECT_EQ(name->text(), "Ann");
    // Picking an item loads that subject into the app as well as into the fields.
    EXPECT_EQ(app.subjectId, "AB_1");

    name->setText("Annie");
    dlg.findChild<QPlainTextEdit*>("comments")->setPlainText("two\nlines");
    buttonNamed(dlg, "Save / Update Details")->click();
    // The line break typed into the comments is stored as CR LF.
    EXPECT_EQ(one("SELECT name || '|' || comments FROM patients WHERE id='AB_1';"), "Annie|two\r\nlines");

    // An id that was only typed cannot start an examination: the dialog stays.
    backspaceAll(*id);
    type(*id, "XY");
    // The typed id "XY" belongs to no loaded subject. The refusal is a message answered by script,
    // and the dialog stays open.
    buttonNamed(dlg, "Start New Examination")->click();
    EXPECT_TRUE(script.shown("No subject with the ID XY is loaded"));
    EXPECT_TRUE(dlg.isVisible());

    // Typing an existing id in full loads it, as the read-only field shows, so Start can now end
    // the dialog with kStartNewExam.
    backspaceAll(*id);
    type(*id, "AB_1");
    EXPECT_EQ(loaded->text(), "AB_1");
    buttonNamed(dlg, "Start New Examination")->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), CSelectSubjectDlg::kStartNewExam);
}

// Typed key by key, an id arrives as typed: the completion is offered selected after the
// typed part and each key replaces it (it used to land after it: "P001" became "P001001").
TEST_F(SubjectExamDialogsQt, AnIdTypedKeyByKeyArrivesIntact) {
    addSubject("P001", "Ann", "Best");
    addSubject("Q7", "Quin", "Roe");
    CSelectSubjectDlg data(app);
    data.OnInitDialog();
    SelectSubjectDlgQt dlg(data);
    dlg.show();
    auto* id = dlg.findChild<QLineEdit*>("id");
    auto* loaded = dlg.findChild<QLineEdit*>("loadedId");
    ASSERT_TRUE(id && loaded);
    backspaceAll(*id);

    struct Key {
        QString key, text, selected;
    };
    // Each entry gives the key typed, the whole text afterwards, and the part left selected.
    // Typing "P" offers "P001" with "001" selected; each matching key shrinks the selection by
    // one, and "1" leaves nothing selected.
    for (const Key& k :
         {Key{"P", "P001", "001"}, Key{"0", "P001", "01"}, Key{"0", "P001", "1"}, Key{"1", "P001", ""}}) {
        type(*id, k.key);
        EXPECT_EQ(id->text().toStdString(), k.text.toStdString());
        EXPECT_EQ(id->selectedText().toStdString(), k.selected.toStdString());
    }
    // A complete match loads that subject, name included.
    EXPECT_EQ(loaded->text(), "P001");
    EXPECT_EQ(dlg.findChild<QLineEdit*>("name")->text(), "Ann");

    // Backspace takes the offered completion away and leaves what was typed.
    backspaceAll(*id);
    type(*id, "P");
    // With "001" selected after "P", Backspace removes only the selection, so the next key is
    // appended to "P".
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(id, &backspace);
    EXPECT_EQ(id->text(), "P");
    type(*id, "2");
    EXPECT_EQ(id->text(), "P2");
    // Adding P2 stores it, selects it in the list and reports it in the status line. The following
    // save then updates its name.
    buttonNamed(dlg, "Add as new ID")->click();
    EXPECT_EQ(one("SELECT count(*) FROM patients WHERE id='P2';"), "1");
    auto* status = dlg.findChild<QLabel*>("status");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), "Subject P2 added. Fill in the details and press Save / Update Details.");
    auto* list = dlg.findChild<QListWidget*>("idList");
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->currentItem()->text(), "P2");
    dlg.findChild<QLineEdit*>("name")->setText("Pat");
    buttonNamed(dlg, "Save / Update Details")->click();
    EXPECT_EQ(status->text(), "Details of subject P2 saved.");
    EXPECT_EQ(one("SELECT name FROM patients WHERE id='P2';"), "Pat");
}

TEST_F(SubjectExamDialogsQt, AddAsNewIdShowsTheStoredId) {
    CSelectSubjectDlg data(app);
    data.OnInitDialog();
    SelectSubjectDlgQt dlg(data);
    dlg.show();
    auto* id = dlg.findChild<QLineEdit*>("id");
    ASSERT_NE(id, nullptr);
    // The id field accepts at most 19 characters.
    EXPECT_EQ(id->maxLength(), 19);
    type(*id, "J Smith");
    buttonNamed(dlg, "Add as new ID")->click();
    // The field is rewritten to the id as stored: "J Smith" is kept with its space turned into
    // "_".
    EXPECT_EQ(id->text(), "J_Smith");
    EXPECT_EQ(dlg.findChild<QLineEdit*>("loadedId")->text(), "J_Smith");
    EXPECT_EQ(one("SELECT id FROM patients;"), "J_Smith");

    backspaceAll(*id);
    type(*id, "a/b");
    buttonNamed(dlg, "Add as new ID")->click();
    // "a/b" is refused with a message, and the count stays at the one subject added before.
    EXPECT_TRUE(script.shown("must not contain"));
    EXPECT_EQ(one("SELECT count(*) FROM patients;"), "1");
}

// singleShot(0) fires once an event loop runs, which here is the one DoModal starts, so each
// lambda acts on the dialog it opens. A failed ASSERT inside a lambda only leaves that lambda.
TEST_F(SubjectExamDialogsQt, DoModalRunsTheRegisteredDialogsToTheirEndCodes) {
    addSubject("AB_1", "Ann", "Best");
    CSelectSubjectDlg data(app);
    data.OnInitDialog();
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        buttonNamed(*dialog, "View Examinations")->click();
    });
    // Each button has its own end code; View Examinations ends with kViewExams.
    EXPECT_EQ(qtUi->DoModal(data), CSelectSubjectDlg::kViewExams);

    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog, &escape);
    });
    EXPECT_EQ(qtUi->DoModal(data), IDCANCEL);

    CNewExamDlg exam(app);
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>("site")->setText("left");
        buttonNamed(*dialog, "Start")->click();
    });
    // Start returns IDOK and copies the site into the data.
    EXPECT_EQ(qtUi->DoModal(exam), IDOK);
    EXPECT_EQ(exam.m_site, "left");
}

TEST_F(SubjectExamDialogsQt, NewExamKeepsASiteThatCannotNameAFolder) {
    addSubject("AB_1", "Ann", "Best");
    CNewExamDlg data(app);
    NewExamDlgQt dlg(data);
    dlg.show();
    // The window shows the current subject as "Subject AB_1: Ann Best", with an empty site.
    EXPECT_EQ(dlg.windowTitle(), "New Exam Measurement site");
    for (const char* text : {"Subject", "Measurement Site", "comment", "Subject AB_1: Ann Best"})
        EXPECT_TRUE(labelTexts(dlg).contains(text)) << text;
    auto* site = dlg.findChild<QLineEdit*>("site");
    auto* comment = dlg.findChild<QLineEdit*>("comment");
    ASSERT_TRUE(site && comment);
    EXPECT_EQ(site->text(), "");

    // "../up" is refused with a message and the window stays open. The next, acceptable site ends
    // the window and reaches the data together with its comment.
    site->setText("../up");
    buttonNamed(dlg, "Start")->click();
    EXPECT_TRUE(script.shown("must not contain"));
    EXPECT_TRUE(dlg.isVisible());

    site->setText("left hand");
    comment->setText("warm");
    buttonNamed(dlg, "Start")->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(data.m_site, "left hand");
    EXPECT_EQ(data.m_comment, "warm");
}

TEST_F(SubjectExamDialogsQt, TheSelectExamWindowExistsOnceAndGoesWithItsData) {
    addSubject("AB_1", "Ann", "Best");
    ASSERT_TRUE(StartNewExamination(app, frame, "left", "first"));
    const int first = app.examId;
    ASSERT_TRUE(StartNewExamination(app, frame, "right", "second"));
    // A result row for the first examination is inserted by plain SQL, so that choosing that
    // examination has one file to list.
    DbExec(app.db, ("INSERT INTO results ( examid, created, filename, result ) VALUES ( " +
                    std::to_string(first) + ", '2024-03-01 09:00:00', 'img1.vt1', 'density 40' );")
                       .c_str());

    // ViewExams opens the modeless window. The data kept in the app's context refers to exactly
    // that window.
    ViewExams(app, frame);
    std::vector<SelectExamDlgQt*> windows = selectExamWindows();
    ASSERT_EQ(windows.size(), 1u);
    SelectExamDlgQt* window = windows.front();
    EXPECT_EQ(app.context().selectExamDlg->window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->windowTitle(), "Select Exam");
    EXPECT_EQ(headings(*window->examList()), (QStringList{"examid", "Site", "Date", "comments", "folder"}));
    EXPECT_EQ(headings(*window->fileList()), (QStringList{"id", "date", "filename", "result"}));
    EXPECT_TRUE(labelTexts(*window).contains("Subject AB_1: Ann Best"));
    EXPECT_NE(buttonNamed(*window, "Select Subject"), nullptr);
    EXPECT_NE(buttonNamed(*window, "Close All"), nullptr);
    QPushButton* continueExam = buttonNamed(*window, "Continue Examination");
    ASSERT_NE(continueExam, nullptr);
    // The examination started last, "right", is chosen from the start, so Continue is enabled and
    // its empty file list is shown.
    EXPECT_TRUE(continueExam->isEnabled()) << "the current examination is chosen";
    ASSERT_EQ(window->examList()->topLevelItemCount(), 2);
    EXPECT_EQ(window->examList()->topLevelItem(1)->text(1), "right");
    EXPECT_EQ(window->examList()->currentItem(), window->examList()->topLevelItem(1));
    EXPECT_EQ(window->fileList()->topLevelItemCount(), 0);

    // A second ViewExams reuses the open window instead of making another.
    ViewExams(app, frame);
    EXPECT_EQ(selectExamWindows().size(), 1u);

    // Choosing the first examination makes it current and lists its file.
    window->examList()->setCurrentItem(window->examList()->topLevelItem(0));
    EXPECT_EQ(app.examId, first);
    EXPECT_EQ(app.examFolder, "AB_1-left");
    ASSERT_EQ(window->fileList()->topLevelItemCount(), 1);
    EXPECT_EQ(window->fileList()->topLevelItem(0)->text(2), "img1.vt1");
    EXPECT_EQ(window->fileList()->topLevelItem(0)->text(3), "density 40");

    buttonNamed(*window, "Close All")->click();
    // Close All does not act itself; it posts ID_CLOSE_ALL to the frame.
    EXPECT_EQ(frame.posted.back(), unsigned(ID_CLOSE_ALL));

    // Escape after a choice closes the window and keeps the examination: Select Subject,
    // whose Cancel ends it, does not come back.
    frame.posted.clear();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window, &escape);
    // If anything was posted, the first posted id is printed with the failure.
    EXPECT_TRUE(frame.posted.empty()) << frame.posted.front();
    EXPECT_EQ(app.context().selectExamDlg, nullptr);
    EXPECT_TRUE(selectExamWindows().empty());
    EXPECT_EQ(app.examId, first);

    // Continue Examination keeps the chosen one, closes the window and opens the
    // acquisition windows.
    ViewExams(app, frame);
    window = selectExamWindows().front();
    window->examList()->setCurrentItem(window->examList()->topLevelItem(1));
    const int second = app.examId;
    ASSERT_NE(second, first);
    buttonNamed(*window, "Continue Examination")->click();
    EXPECT_EQ(app.context().selectExamDlg, nullptr);
    EXPECT_TRUE(selectExamWindows().empty());
    EXPECT_EQ(app.examId, second);
    EXPECT_EQ(app.examFolder, "AB_1-right");
    // Three openings: one from each StartNewExamination, and one from Continue.
    EXPECT_EQ(frame.acquisitionWindowsOpened, 3) << "two new examinations, then Continue";

    // With no examination chosen, Continue cannot be pressed, and Escape goes back to
    // Select Subject.
    addSubject("CD_2", "Cy", "Dunn");
    ViewExams(app, frame);
    window = selectExamWindows().front();
    EXPECT_EQ(window->examList()->topLevelItemCount(), 0);
    EXPECT_FALSE(buttonNamed(*window, "Continue Examination")->isEnabled());
    QKeyEvent escapeAgain(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window, &escapeAgain);
    // Only ID_SELECT_SUBJECT is posted, and the window and its data are both gone.
    EXPECT_EQ(frame.posted, std::vector<unsigned>{ID_SELECT_SUBJECT});
    EXPECT_EQ(app.context().selectExamDlg, nullptr);
    EXPECT_TRUE(selectExamWindows().empty());

    // A window destroyed first (its owner went) takes its data with it.
    ViewExams(app, frame);
    windows = selectExamWindows();
    ASSERT_EQ(windows.size(), 1u);
    // Deleting the widget directly clears the data held in the context as well.
    delete windows.front();
    EXPECT_EQ(app.context().selectExamDlg, nullptr);

    // And the data going closes its window.
    ViewExams(app, frame);
    ASSERT_EQ(selectExamWindows().size(), 1u);
    // Destroying the data from the app's side closes its window; after the flush in
    // selectExamWindows, none is left.
    DestroySelectExamDlg(app);
    EXPECT_TRUE(selectExamWindows().empty());
}

} // namespace
