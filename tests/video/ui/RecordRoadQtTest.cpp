// Recording a sequence through the real program, offscreen, on the synthetic camera: a new
// examination's live window runs, Record sequence (F12) makes the recording window and
// records to disc; the full movie stops the recording from the idle pass, which saves the
// sequence into the examination with its results row; F12 then records again, and F12
// stops that one. The live window is in front while it records, the recorded sequence
// once it stops. What is saved after an examination is chosen in Select Exam is filed under
// that examination.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>

#include "imagecore/Movie.h"
#include "imagedoc/ZBasicfgDoc.h"
#include "imagedoc/ui/ImageViews.h"
#include "imagedoc/ui/ZBasicfgView.h"
#include "platform/base/Log.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/qt/QtApplication.h"
#include "platform/framework/qt/QtUi.h"
#include "platform/profile/ProfileIni.h"
#include "shell/AppContext.h"
#include "shell/DbStatement.h"
#include "shell/Neighbours.h"
#include "shell/Settings.h"
#include "shell/SubjectExam.h"
#include "shell/res/commands.h"
#include "shell/ui/BasicMainFrame.h"
#include "shell/ui/SelectExamDlgQt.h"
#include "shell/ui/StatusDlg.h"
#include "shell/ui/SubjectExamDialogs.h"
#include "shell/ui/VantrelAppUi.h"
#include "support/InContext.h"
#include "support/IpcTestSupport.h"
#include "support/LogCapture.h"
#include "support/ProgramRoad.h"
#include "support/QtEventLoop.h"
#include "support/QtTestEnvironment.h"
#include "support/ScopedProfile.h"
#include "support/ScriptedUi.h"
#include "support/SyntheticCameraLibrary.h"
#include "support/TempDir.h"
#include "video/DynaRecDoc.h"
#include "video/ui/DynamicViews.h"
#include "video/ui/ZZcytoView.h"

namespace {

std::vector<std::string> withExtension(const std::string& folder, const std::string& ext) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().extension() == ext) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

ZZcytoDoc* recordingDoc(CVantrelApp& app) {
    return dynamic_cast<ZZcytoDoc*>(app.context().recordingDoc);
}

QMdiSubWindow* windowOf(CView* view) {
    return view != nullptr ? dynamic_cast<QMdiSubWindow*>(view->GetParentFrame()) : nullptr;
}

// The program's message sockets in a folder of the test's own, away from other tests and
// from a program the user runs; its settings, user and log the test's own.
class RecordRoad : public ::testing::Test {
protected:
    void SetUp() override { runtime.makeFolder(); }
    // The program on a synthetic camera of that size, with the recording windows.
    void startProgram(int width, int height) {
        road.installCamera(width, height);
        registerDynamicViews();
        road.start(dir, script, VANTREL_RES_DIR);
    }

    ipctest::RuntimeDir runtime;
    TempDir dir;
    ScopedProfile profile;
    ScriptedUi script;
    ScopedUi installed{script};
    LogCapture log;
    ProgramRoad road;
};

TEST_F(RecordRoad, F12RecordsIntoTheExaminationAndAFullMovieStopsItself) {
    startProgram(160, 120);
    ASSERT_NE(road.frame, nullptr);
    CBasicMainFrame* frame = road.frame;
    std::unique_ptr<RoadApp>& app = road.app;
    ASSERT_TRUE(waitFor([&] {
        const AppContext& ctx = road.app->context();
        return ctx.liveView != nullptr && ctx.cameraDriver != nullptr && ctx.cameraDriver->fgIsGrabbing();
    }));
    const std::string exam = road.exam();
    ASSERT_EQ(road.app->context().record.recorddir, exam);
    ASSERT_NE(app->context().cytoTemplate, nullptr);

    // Eight frames, no loop: the recording ends by itself.
    theProfile.WriteInt("Dynamic settings", "no of frames", 8);
    theProfile.WriteInt("Dynamic settings", "loop", 0);
    road.app->context().record.basename = "road";
    frame->SyncRecordBar(true);
    frame->SendCommand(ID_CONTROLS_RECORD_SEQUENCE);
    ZZcytoDoc* rec = recordingDoc(*road.app);
    ASSERT_NE(rec, nullptr);
    ASSERT_EQ(rec->views().size(), 1u);
    EXPECT_NE(dynamic_cast<ZZcytoView*>(rec->views().front()), nullptr);
    EXPECT_TRUE(rec->IsRecording());
    // The live window is in front while it records; the recorded sequence once it stops,
    // not exactly over the live window.
    QMdiSubWindow* liveWindow = windowOf(dynamic_cast<CView*>(road.app->context().liveView));
    QMdiSubWindow* recWindow = windowOf(rec->views().front());
    ASSERT_NE(liveWindow, nullptr);
    ASSERT_NE(recWindow, nullptr);
    EXPECT_EQ(frame->mdiArea()->activeSubWindow(), liveWindow);
    EXPECT_TRUE(waitFor([&] { return !rec->IsRecording(); })) << "the full movie did not stop it";
    processFor(0);
    EXPECT_EQ(frame->mdiArea()->activeSubWindow(), recWindow);
    EXPECT_EQ(frame->mdiArea()->subWindowList(QMdiArea::StackingOrder).back(), recWindow);
    // The camera fills this movie: the window offers no File/Import.
    EXPECT_FALSE(frame->QueryCommand(ID_FILE_IMPORT).m_bEnabled);
    EXPECT_NE(recWindow->pos(), liveWindow->pos());

    std::vector<std::string> saved = withExtension(exam, ".dvt");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.front().rfind("road-", 0), 0u) << saved.front();
    EXPECT_EQ(withExtension(exam, ".mve").size(), 1u);
    EXPECT_EQ(rec->GetTitle(), exam + "/" + saved.front());
    {
        DbStatement row(app->db, "SELECT filename FROM results WHERE examid=?1;");
        row.bindInt(1, app->examId);
        ASSERT_TRUE(row.stepRow());
        EXPECT_EQ(row.columnText(0), saved.front());
        EXPECT_FALSE(row.stepRow()) << "one row";
    }
    {
        InContext<CDynaCapDoc> back;
        back.m_bAutoDelete = false;
        ASSERT_TRUE(back.OnOpenDocument(exam + "/" + saved.front()));
        ASSERT_EQ(back.Movie()->frameCount(), 8);
        EXPECT_EQ(back.Movie()->setCurrentFrame(7)->width(), 160);
        EXPECT_EQ(back.m_examId, app->examId);
    }

    // The live window stopped with the recording; F12 starts it and a new recording in the
    // same window, and F12 again stops that one.
    theProfile.WriteInt("Dynamic settings", "loop", 1);
    rec->m_movie->setContinuous(true);
    frame->SendCommand(ID_CONTROLS_RECORD_SEQUENCE);
    EXPECT_EQ(recordingDoc(*road.app), rec);
    EXPECT_TRUE(rec->IsRecording());
    EXPECT_TRUE(waitFor([&] { return rec->Movie()->frameCount() >= 3; }));
    EXPECT_EQ(frame->mdiArea()->activeSubWindow(), liveWindow);
    frame->SendCommand(ID_CONTROLS_RECORD_SEQUENCE);
    EXPECT_FALSE(rec->IsRecording());
    EXPECT_EQ(withExtension(exam, ".dvt").size(), 2u);
    EXPECT_EQ(frame->mdiArea()->activeSubWindow(), recWindow);

    frame->OnCloseAll();
    processFor(0);
    EXPECT_EQ(road.app->context().recordingDoc, nullptr);
    road.shutDown();
}

// "fps=12.5" as 12.5; "mm:ss" as seconds.
double readoutNumber(const std::string& line) {
    return std::atof(line.substr(line.find('=') + 1).c_str());
}
int readoutSeconds(const std::string& line) {
    const size_t colon = line.find(':');
    const char* seconds = colon == std::string::npos ? line.c_str() : line.c_str() + colon + 1;
    return std::atoi(line.c_str()) * 60 + std::atoi(seconds);
}

// Recordings in a small work area: the status box's readouts go on through a recording's
// start (no negative display rate, no time going back), the recording's window says what
// it holds instead of an empty panel with a scroll bar, and every recorded sequence's
// window opens inside the area and within the live window, so that nothing of it is left
// beyond the live window when that comes back to the front for the next recording.
TEST_F(RecordRoad, RecordingsKeepTheReadoutsAndOpenInsideASmallWorkArea) {
    road.installCamera(640, 480);
    registerDynamicViews();
    road.extraDefaults = "\n[MainWindow]\nw=760\nh=520\n";
    road.start(dir, script, VANTREL_RES_DIR);
    ASSERT_NE(road.frame, nullptr);
    CBasicMainFrame* frame = road.frame;
    ASSERT_TRUE(waitFor([&] {
        const AppContext& ctx = road.app->context();
        return ctx.liveView != nullptr && ctx.cameraDriver != nullptr && ctx.cameraDriver->fgIsGrabbing();
    }));
    const QRect area(QPoint(0, 0), frame->mdiArea()->viewport()->size());
    ASSERT_LT(area.height(), 480);
    QMdiSubWindow* liveWindow = windowOf(dynamic_cast<CView*>(road.app->context().liveView));
    ASSERT_NE(liveWindow, nullptr);
    frame->MDIActivate(dynamic_cast<CMDIChildWnd*>(liveWindow));
    CStatusDlg* const box = frame->statusBox();
    ASSERT_NE(box, nullptr);
    // Live for a few seconds, so that a clock started again would show.
    ASSERT_TRUE(waitFor([&] { return readoutSeconds(box->GetLine(8)) >= 2; })) << box->GetLine(8);

    theProfile.WriteInt("Dynamic settings", "loop", 1);
    road.app->context().record.basename = "small";
    frame->SyncRecordBar(true);
    const auto recordAndLook = [&](const char* what) {
        int seconds = readoutSeconds(box->GetLine(8));
        frame->SendCommand(ID_CONTROLS_RECORD_SEQUENCE);
        ZZcytoDoc* rec = recordingDoc(*road.app);
        ASSERT_NE(rec, nullptr) << what;
        ASSERT_TRUE(rec->IsRecording()) << what;
        auto* view = dynamic_cast<ZZcytoView*>(rec->views().front());
        ASSERT_NE(view, nullptr) << what;
        // Two status readouts and more, while the recording runs.
        for (int tick = 0; tick < 15; ++tick) {
            processFor(100);
            const std::string fps = box->GetLine(4), time = box->GetLine(8);
            ASSERT_EQ(fps.rfind("fps=", 0), 0u) << what << ": " << fps;
            EXPECT_GE(readoutNumber(fps), 0.0) << what << ": " << fps;
            EXPECT_GE(readoutSeconds(time), seconds) << what << ": " << time;
            seconds = readoutSeconds(time);
        }
        EXPECT_TRUE(view->frameScrollBar()->isHidden()) << what;
        // Its title in dark letters on the window's ground.
        const QImage shown = view->grab().toImage();
        int letters = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb p = shown.pixel(x, y);
                letters += qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qRed(p) < 96;
            }
        EXPECT_GT(letters, 50) << what << ": the window shows nothing";
        frame->SendCommand(ID_CONTROLS_RECORD_SEQUENCE);
        ASSERT_FALSE(rec->IsRecording()) << what;
        processFor(0);
        QMdiSubWindow* recWindow = windowOf(view);
        ASSERT_NE(recWindow, nullptr) << what;
        EXPECT_TRUE(view->frameScrollBar()->isVisible()) << what;
        const QRect r = recWindow->geometry(), live = liveWindow->geometry();
        EXPECT_TRUE(area.contains(r)) << what << " at " << r.x() << "," << r.y() << " " << r.width() << "x"
                                      << r.height() << " in " << area.width() << "x" << area.height();
        EXPECT_NE(r.topLeft(), live.topLeft()) << what;
        EXPECT_TRUE(live.contains(r)) << what << " at " << r.x() << "," << r.y() << " " << r.width() << "x"
                                      << r.height() << " over " << live.width() << "x" << live.height();
    };
    recordAndLook("the first recording");
    recordAndLook("the second recording");
    // A new window for the next one.
    ZZcytoDoc* first = recordingDoc(*road.app);
    ASSERT_NE(first, nullptr);
    first->OnCloseDocument();
    processFor(0);
    ASSERT_EQ(road.app->context().recordingDoc, nullptr);
    frame->MDIActivate(dynamic_cast<CMDIChildWnd*>(liveWindow));
    recordAndLook("a recording in a new window");

    frame->OnCloseAll();
    processFor(0);
    road.shutDown();
}

// The examination the results row of a file names; -1 without a row, -2 with more.
int filedUnder(ProgramRoad& road, const std::string& name) {
    DbStatement row(road.app->db, "SELECT examid FROM results WHERE filename=?1;");
    row.bindText(1, name);
    if (!row.stepRow()) return -1;
    const int exam = row.columnInt(0);
    return row.stepRow() ? -2 : exam;
}

bool cameraShown(ProgramRoad& road) {
    const AppContext& ctx = road.app->context();
    return ctx.liveView != nullptr && ctx.cameraDriver != nullptr && ctx.cameraDriver->fgIsGrabbing();
}

// Save Image (F4) under a name of its own.
void saveImage(ProgramRoad& road, const std::string& name) {
    road.app->context().record.basename = name;
    road.frame->SyncRecordBar(true);
    road.frame->SendCommand(ID_CONTROLS_SAVE_IMAGE);
}

// The Select Exam window View Exams shows, with the examination in its row chosen.
SelectExamDlgQt* chooseInSelectExam(ProgramRoad& road, int row) {
    road.frame->SendCommand(ID_VIEW_EXAMS);
    CSelectExamDlg* exams = road.app->context().selectExamDlg;
    if (exams == nullptr) return nullptr;
    auto* window = dynamic_cast<SelectExamDlgQt*>(exams->window());
    if (window == nullptr || window->examList()->topLevelItemCount() <= row) return nullptr;
    window->examList()->setCurrentItem(window->examList()->topLevelItem(row));
    return window;
}

// The one file with that extension in folder that was not there before.
std::string newFile(const std::string& folder, const std::string& ext,
                    const std::vector<std::string>& before) {
    std::vector<std::string> now = withExtension(folder, ext);
    std::vector<std::string> added;
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(added));
    return added.size() == 1 ? added.front() : std::string();
}

QPushButton* buttonNamed(const QWidget& w, const char* text) {
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == QString::fromUtf8(text)) return b;
    return nullptr;
}

// After a second examination has saved an image, the first is chosen in the Select Exam
// window and the window closed: Save Image (F4) and Record sequence (F12) file their files
// under the examination chosen, in its folder. Continue Examination after Close All opens
// the live window showing the camera, and what it saves is filed under the examination
// chosen there.
TEST_F(RecordRoad, WhatIsSavedAfterAChoiceIsFiledUnderTheExaminationChosen) {
    startProgram(160, 120);
    ASSERT_NE(road.frame, nullptr);
    CBasicMainFrame* frame = road.frame;
    CVantrelApp& app = *road.app;
    // The real Select Exam window; the scripted user answers everything else.
    QtUi qtUi;
    registerSubjectExamDialogs(qtUi);
    struct WindowFactoryReset {
        ~WindowFactoryReset() { CSelectExamDlg::windowFactory() = nullptr; }
    } reset;
    ASSERT_TRUE(waitFor([&] { return cameraShown(road); }));
    const int left = app.examId;
    const std::string leftFolder = road.exam();

    // A second examination of the subject, at the site "right", with an image saved.
    script.dialogs.push_back(
        [](DialogData& d) { return dynamic_cast<CSelectSubjectDlg&>(d).OnStartNewExam(); });
    script.answerDialog<CNewExamDlg>([](CNewExamDlg& exam) { exam.m_site = "right"; });
    frame->SendCommand(ID_SELECT_SUBJECT);
    const int right = app.examId;
    ASSERT_NE(right, left);
    const std::string rightFolder = road.data + "/AB_1-right";
    ASSERT_TRUE(waitFor([&] { return cameraShown(road); }));
    std::vector<std::string> before = withExtension(rightFolder, ".vt1");
    saveImage(road, "first");
    const std::string rightImage = newFile(rightFolder, ".vt1", before);
    ASSERT_FALSE(rightImage.empty());
    EXPECT_EQ(filedUnder(road, rightImage), right);

    // The first examination chosen in Select Exam, the window closed with its close box: it
    // stays chosen, and Select Subject (whose Cancel would end it) does not come back.
    const int subjectDialogs = script.dialogCount<CSelectSubjectDlg>();
    SelectExamDlgQt* window = chooseInSelectExam(road, 0);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(app.examId, left);
    window->close();
    processFor(50);
    EXPECT_EQ(app.context().selectExamDlg, nullptr);
    EXPECT_EQ(script.dialogCount<CSelectSubjectDlg>(), subjectDialogs);
    ASSERT_EQ(app.examId, left);
    ASSERT_TRUE(cameraShown(road)) << "live video went on";

    // F4: in the chosen examination's folder, filed under it.
    before = withExtension(leftFolder, ".vt1");
    saveImage(road, "chosen");
    const std::string leftImage = newFile(leftFolder, ".vt1", before);
    ASSERT_FALSE(leftImage.empty()) << "files: "
                                    << ::testing::PrintToString(withExtension(leftFolder, ".vt1"));
    EXPECT_EQ(filedUnder(road, leftImage), left);

    // F12: eight frames, then the recording stops by itself and is saved and filed there.
    theProfile.WriteInt("Dynamic settings", "no of frames", 8);
    theProfile.WriteInt("Dynamic settings", "loop", 0);
    road.app->context().record.basename = "recorded";
    frame->SyncRecordBar(true);
    frame->SendCommand(ID_CONTROLS_RECORD_SEQUENCE);
    auto* rec = dynamic_cast<ZZcytoDoc*>(app.context().recordingDoc);
    ASSERT_NE(rec, nullptr);
    ASSERT_TRUE(rec->IsRecording());
    ASSERT_TRUE(waitFor([&] { return !rec->IsRecording(); }));
    processFor(0);
    const std::vector<std::string> recordings = withExtension(leftFolder, ".dvt");
    ASSERT_EQ(recordings.size(), 1u);
    EXPECT_EQ(filedUnder(road, recordings.front()), left);
    EXPECT_FALSE(script.shown("is not filed")) << script.lastMessage();

    // Continue Examination: after Close All the second examination is chosen and continued;
    // the live window opens showing the camera, and F4 files there.
    window = chooseInSelectExam(road, 1);
    ASSERT_NE(window, nullptr);
    QPushButton* closeAll = buttonNamed(*window, "Close All");
    ASSERT_NE(closeAll, nullptr);
    closeAll->click();
    processFor(50);
    ASSERT_EQ(app.context().liveView, nullptr);
    ASSERT_EQ(app.context().recordingDoc, nullptr);
    QPushButton* continueExam = buttonNamed(*window, "Continue Examination");
    ASSERT_NE(continueExam, nullptr);
    continueExam->click();
    EXPECT_EQ(app.context().selectExamDlg, nullptr);
    EXPECT_EQ(app.examId, right);
    ASSERT_TRUE(waitFor([&] { return cameraShown(road); })) << "an empty live window";
    before = withExtension(rightFolder, ".vt1");
    saveImage(road, "continued");
    const std::string continued = newFile(rightFolder, ".vt1", before);
    ASSERT_FALSE(continued.empty());
    EXPECT_EQ(filedUnder(road, continued), right);

    frame->OnCloseAll();
    processFor(0);
    DestroySelectExamDlg(*road.app);
    road.shutDown();
}

// The live window's clock, set by the test: a capture time shows which moment it stamps.
struct LiveClock {
    std::time_t at = 1700000000;
    void install(ProgramRoad& road) {
        auto* live = dynamic_cast<ZBasicfgView*>(road.app->context().liveView);
        ASSERT_NE(live, nullptr);
        live->GetDocument().setClock([this] { return at; });
    }
};

// F12 records a few frames to disc, F12 stops it; the recording window is returned.
ZZcytoDoc* recordAFewFrames(ProgramRoad& road, const std::string& basename) {
    theProfile.WriteInt("Dynamic settings", "loop", 1);
    road.app->context().record.basename = basename;
    road.frame->SyncRecordBar(true);
    road.frame->SendCommand(ID_CONTROLS_RECORD_SEQUENCE);
    ZZcytoDoc* rec = recordingDoc(*road.app);
    if (rec == nullptr || !rec->IsRecording()) return nullptr;
    if (!waitFor([&] { return rec->Movie()->frameCount() >= 3; })) return nullptr;
    road.frame->SendCommand(ID_CONTROLS_RECORD_SEQUENCE);
    processFor(0);
    return rec->IsRecording() ? nullptr : rec;
}

// Save Image (F4) after a recording: the image carries the moment it was saved, with its
// "Captured" line, not the moment the recording stopped; so does each image after it. The
// recording keeps its own stamp.
TEST_F(RecordRoad, AnImageSavedAfterARecordingCarriesItsOwnCaptureTime) {
    startProgram(160, 120);
    ASSERT_TRUE(waitFor([&] { return cameraShown(road); }));
    LiveClock clock;
    clock.install(road);
    const std::string exam = road.exam();

    ZZcytoDoc* rec = recordAFewFrames(road, "stamped");
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->m_captureTime, clock.at) << "the recording stamped at its stop";
    EXPECT_NE(rec->m_notes.find("Captured "), std::string::npos) << rec->m_notes;
    ASSERT_TRUE(cameraShown(road));

    for (const std::time_t later : {clock.at + 367, clock.at + 400}) {
        SCOPED_TRACE(later);
        clock.at = later;
        const std::vector<std::string> before = withExtension(exam, ".vt1");
        saveImage(road, "after");
        const std::string name = newFile(exam, ".vt1", before);
        ASSERT_FALSE(name.empty());
        InContext<ZBasicDoc> saved;
        saved.m_bAutoDelete = false;
        ASSERT_TRUE(saved.OnOpenDocument(exam + "/" + name));
        EXPECT_EQ(saved.m_captureTime, later);
        EXPECT_EQ(saved.m_notes.rfind("Marker Image\r\nCaptured ", 0), 0u) << saved.m_notes;
    }

    // The next recording in the same window is stamped anew, once.
    clock.at += 100;
    ASSERT_EQ(recordAFewFrames(road, "stamped again"), rec);
    EXPECT_EQ(rec->m_captureTime, clock.at);
    const std::string& notes = rec->m_notes;
    EXPECT_EQ(notes.find("Captured "), notes.rfind("Captured ")) << notes;

    road.frame->OnCloseAll();
    processFor(0);
    road.shutDown();
}

// F12 over a recording that holds unsaved work asks "Save changes to ...?" first, as
// closing it would: Yes saves it and records anew, No lets the work go and records anew,
// Cancel keeps it and starts nothing.
TEST_F(RecordRoad, ASecondRecordingAsksAboutUnsavedWorkFirst) {
    startProgram(160, 120);
    ASSERT_TRUE(waitFor([&] { return cameraShown(road); }));
    const std::string exam = road.exam();
    struct Case {
        const char* name;
        const char* stem;
        int answer;
        bool records;  // the second recording starts
        size_t stored; // lines in the first recording's file afterwards
    };
    const Case cases[] = {
        {"cancel keeps the work", "cancel", IDCANCEL, false, 0},
        {"no lets the work go", "no", IDNO, true, 0},
        {"yes saves the work", "yes", IDYES, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZZcytoDoc* rec = recordAFewFrames(road, c.stem);
        ASSERT_NE(rec, nullptr);
        const std::string first = rec->GetPathName();
        ASSERT_FALSE(first.empty());
        // A velocity line drawn over the recorded sequence.
        const int32_t line = rec->AddDimension(CPoint(10, 10), CDimList::line);
        ASSERT_GE(line, 0);
        const CPoint end(90, 60);
        rec->AddDimensionPoint(line, &end);
        ASSERT_TRUE(rec->IsModified());
        const std::vector<std::string> movies = withExtension(exam, ".mve");

        script.messages.clear();
        script.answers.push_back(c.answer);
        road.frame->SendCommand(ID_CONTROLS_RECORD_SEQUENCE);
        ASSERT_TRUE(script.shown("Save changes to")) << script.lastMessage();
        EXPECT_EQ(rec->IsRecording(), c.records);
        EXPECT_EQ(withExtension(exam, ".mve").size(), movies.size() + (c.records ? 1 : 0));
        if (c.records) {
            road.frame->SendCommand(ID_CONTROLS_RECORD_SEQUENCE);
            ASSERT_FALSE(rec->IsRecording());
        } else {
            EXPECT_EQ(rec->GetPathName(), first);
            EXPECT_EQ(rec->List(0).GetCount(), 1) << "the line stays";
            EXPECT_TRUE(rec->IsModified());
        }
        InContext<CDynaCapDoc> back;
        back.m_bAutoDelete = false;
        ASSERT_TRUE(back.OnOpenDocument(first));
        EXPECT_EQ(size_t(back.List(0).GetCount()), c.stored);

        rec->SetModifiedFlag(false);
        rec->OnCloseDocument();
        processFor(0);
        ASSERT_EQ(road.app->context().recordingDoc, nullptr);
    }
    road.frame->OnCloseAll();
    processFor(0);
    road.shutDown();
}

} // namespace
