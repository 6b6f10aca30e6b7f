// The clinician's road through the real program, offscreen, on the synthetic camera:
// start-up with a data folder, a subject, a new examination whose live window starts by
// itself, Save Image, the files and the results row in the examination, the readouts, and
// a saved file announced to the cooperating program.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <future>

#include <QApplication>
#include <QKeyEvent>

#include "imagecore/Movie.h"
#include "imagedoc/CalibrationDlgs.h"
#include "imagedoc/FrameGrabber.h"
#include "imagedoc/ZBasicDoc.h"
#include "imagedoc/ZBasicfgDoc.h"
#include "imagedoc/ui/ImageViews.h"
#include "imagedoc/ui/ZBasicfgView.h"
#include "platform/base/Log.h"
#include "platform/base/PathHelpers.h"
#include "platform/framework/qt/QtApplication.h"
#include "platform/ipc/Send.h"
#include "platform/profile/ProfileIni.h"
#include "shell/AppContext.h"
#include "shell/DbStatement.h"
#include "shell/Neighbours.h"
#include "shell/Settings.h"
#include "shell/SubjectExam.h"
#include "shell/dbDocument.h"
#include "shell/res/commands.h"
#include "shell/ui/BasicMainFrame.h"
#include "shell/ui/StatusDlg.h"
#include "shell/ui/VantrelAppUi.h"
#include "shell/ui/zzDialogBar.h"
#include "support/InContext.h"
#include "support/IpcTestSupport.h"
#include "support/LogCapture.h"
#include "support/ProgramRoad.h"
#include "support/QtEventLoop.h"
#include "support/QtTestEnvironment.h"
#include "support/ScopedProfile.h"
#include "support/ScriptedUi.h"
#include "support/SyntheticCameraLibrary.h"

namespace {

// The base name the record bar gives the images, and the stem of one saved at time t.
std::string stemAt(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "-%y%m%d%H%M%S", &local);
    return std::string("road") + text + "_000";
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The real program on a 320 x 240 synthetic camera, in a folder of the test's own.
class LiveRoad : public ::testing::Test {
protected:
    // A fresh installation: the default settings beside the program, which asks for the
    // data folder, then shows Select Subject.
    void startProgram() {
        road.installCamera(320, 240);
        road.start(dir, script, VANTREL_RES_DIR);
    }

    TempDir dir;
    ScopedProfile profile;
    ScriptedUi script;
    ScopedUi installed{script};
    LogCapture log;
    ProgramRoad road;
};

TEST_F(LiveRoad, SaveImageFilesTheLiveFrameInTheExamination) {
    ipctest::RuntimeDir runtime;
    runtime.makeFolder();
    ipctest::TestListener homepage(runtime.socket("VOLBhomepage"));
    startProgram();
    ASSERT_NE(road.frame, nullptr);
    std::unique_ptr<RoadApp>& app = road.app;
    CBasicMainFrame* frame = road.frame;
    ASSERT_NE(app->db, nullptr);
    ASSERT_TRUE(waitFor([&] { return app->context().liveView != nullptr; }));
    EXPECT_EQ(app->subjectId, "AB_1");
    const std::string exam = road.exam();
    // The settings say where images go: the examination folder; the record bar shows it.
    EXPECT_EQ(app->context().record.recorddir, exam);
    ASSERT_NE(frame->recordBar(), nullptr);
    EXPECT_TRUE(frame->recordBar()->isVisible());

    // The live window opens and starts by itself; frames reach the screen through the idle pass.
    auto* view = dynamic_cast<ZBasicfgView*>(app->context().liveView);
    ASSERT_NE(view, nullptr);
    CFrameGrabber& camera = view->GetDocument().grabber();
    ASSERT_TRUE(waitFor([&] { return camera.fgIsGrabbing() && view->framesDrawn() > 3; }))
        << camera.fgIsGrabbing() << " " << view->framesDrawn();

    // The record bar names the images.
    app->context().record.basename = "road";
    frame->SyncRecordBar(true);
    const std::time_t before = std::time(nullptr);
    frame->SendCommand(ID_CONTROLS_SAVE_IMAGE);
    const std::time_t after = std::time(nullptr);
    std::string stem;
    for (std::time_t t = before; t <= after && stem.empty(); ++t)
        if (IsRegularFile(exam + "/" + stemAt(t) + ".vt1")) stem = stemAt(t);
    ASSERT_FALSE(stem.empty()) << "files: " << ::testing::PrintToString(filesIn(exam));
    EXPECT_TRUE(IsRegularFile(exam + "/" + stem + ".bmp"));
    EXPECT_EQ(script.beeps, 1);
    EXPECT_TRUE(camera.fgIsGrabbing()) << "live video goes on";
    {
        DbStatement row(app->db, "SELECT filename FROM results WHERE examid=?1;");
        row.bindInt(1, app->examId);
        ASSERT_TRUE(row.stepRow());
        EXPECT_EQ(row.columnText(0), stem + ".vt1");
        EXPECT_FALSE(row.stepRow()) << "one row";
    }
    // The saved image is the camera's frame, readable as an image document.
    {
        InContext<ZBasicDoc> saved;
        saved.m_bAutoDelete = false;
        ASSERT_TRUE(saved.OnOpenDocument(exam + "/" + stem + ".vt1"));
        ASSERT_NE(saved.GetImage(), nullptr);
        EXPECT_EQ(saved.GetImage()->width(), 320);
        EXPECT_EQ(saved.m_notes.rfind("Marker Image\r\nCaptured ", 0), 0u) << saved.m_notes;
    }

    // The readouts run while live: the display rate and the time since the start.
    ASSERT_NE(frame->statusBox(), nullptr);
    ASSERT_TRUE(waitFor([&] { return frame->statusBox()->GetLine(4).rfind("fps=", 0) == 0; }));
    EXPECT_EQ(frame->statusBox()->GetLine(8).size(), 5u) << frame->statusBox()->GetLine(8);

    // File/Save in the live window: a new file, announced to the cooperating program.
    const std::string named = exam + "/named.vt1";
    script.saveFileAnswers.push_back(named);
    script.answers.push_back(IDNO); // "Open the new file?"
    frame->SendCommand(ID_FILE_SAVE);
    EXPECT_TRUE(IsRegularFile(named));
    EXPECT_EQ(homepage.receive(), "WM_SAVING\t0\t" + named + "\n");

    // Closing the program closes the camera, and the live document goes with its driver.
    frame->OnCloseAll();
    processFor(0);
    EXPECT_EQ(app->context().liveView, nullptr);
    EXPECT_EQ(app->context().cameraDriver, nullptr);
    EXPECT_EQ(app->context().movieCamera(), nullptr);
    road.shutDown();
}

// A timed series started with no examination selected keeps its interval: that its images
// are not filed goes to the status line, not a box the series would wait behind. A save of
// the user's own still says it in a box, once.
TEST_F(LiveRoad, ATimedSeriesWithoutAnExaminationWaitsForNoBox) {
    startProgram();
    ASSERT_NE(road.frame, nullptr);
    std::unique_ptr<RoadApp>& app = road.app;
    ASSERT_TRUE(waitFor([&] { return app->context().liveView != nullptr; }));
    auto* view = dynamic_cast<ZBasicfgView*>(app->context().liveView);
    ASSERT_NE(view, nullptr);
    ZBasicfgDoc& doc = view->GetDocument();
    const std::string exam = road.exam();
    app->examId = -1;
    app->unfiledSaveTold = false;
    doc.m_timedCount = 3;
    doc.m_timedInterval = 1;
    app->context().record.basename = "road";
    road.frame->SyncRecordBar(true);
    road.frame->SendCommand(ID_CONTROLS_SAVE_IMAGE);
    EXPECT_TRUE(script.messages.empty()) << script.lastMessage();
    EXPECT_TRUE(view->timedSeries().running());
    EXPECT_NE(road.frame->GetMessageText().find("not filed: no examination is selected"), std::string::npos)
        << road.frame->GetMessageText();
    view->OnTimer(ID_TIMED_SAVE);
    EXPECT_TRUE(script.messages.empty()) << script.lastMessage();
    view->ToggleTimedSaves();
    EXPECT_FALSE(view->timedSeries().running());

    const std::string named = exam + "/own.vt1";
    script.saveFileAnswers.push_back(named);
    script.answers.push_back(IDOK); // not filed
    script.answers.push_back(IDNO); // "Open the new file?"
    road.frame->SendCommand(ID_FILE_SAVE);
    EXPECT_TRUE(IsRegularFile(named));
    ASSERT_EQ(script.messages.size(), 2u);
    EXPECT_NE(script.messages[0].text.find("it is not filed in the database"), std::string::npos)
        << script.messages[0].text;
    road.shutDown();
}

// F8 and Shift+F8 pressed in the live window check the live frame: the vignette check
// writes its line into the examination folder and the notes. The calibration check reads a
// row of the moving scene: where it crosses two dark capillaries or more it measures them,
// else it finds no graticule and says so, writing nothing (the refusal itself is tested on
// images made for it).
TEST_F(LiveRoad, F8AndShiftF8CheckTheLiveFrame) {
    startProgram();
    ASSERT_NE(road.frame, nullptr);
    ASSERT_TRUE(waitFor([&] { return road.app->context().liveView != nullptr; }));
    auto* view = dynamic_cast<ZBasicfgView*>(road.app->context().liveView);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitFor([&] { return view->GetDocument().grabber().fgIsGrabbing(); }));
    const std::string exam = road.exam();

    view->activateWindow();
    view->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == view; }));
    const auto press = [&](Qt::KeyboardModifiers mods) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_F8, mods);
        QApplication::sendEvent(view, &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_F8, mods);
        QApplication::sendEvent(view, &up);
    };
    // Each check that writes shows the notes it added to; they are left as they are.
    script.cancelDialog<CImagePropertiesDlg>();
    press(Qt::NoModifier);
    const bool measured = IsRegularFile(exam + "/autocal.csv");
    EXPECT_NE(script.shown("No graticule was found along row"), measured) << script.lastMessage();
    EXPECT_EQ(script.dialogCount<CImagePropertiesDlg>(), measured ? 1 : 0);
    if (!measured) script.discardPending();
    script.cancelDialog<CImagePropertiesDlg>();
    press(Qt::ShiftModifier);
    EXPECT_TRUE(IsRegularFile(exam + "/vignette.csv"));
    EXPECT_EQ(script.dialogCount<CImagePropertiesDlg>(), measured ? 2 : 1);
    EXPECT_EQ(view->GetDocument().CurrentList().GetCount(), measured ? 3 : 2)
        << "the two diagonals, and the bars' span when measured";

    road.frame->OnCloseAll();
    processFor(0);
    road.shutDown();
}

// Each road that opens the live window opens it showing the camera, not an empty frame:
// Cancel in Select Subject, Window > Live Video after Process Results closed it, Window >
// Open acquisition windows after Close All. Without a camera the window does not open
// and the user is told why, once, with a line in the log.
TEST_F(LiveRoad, EveryLiveWindowThatOpensShowsTheCamera) {
    startProgram();
    ASSERT_NE(road.frame, nullptr);
    CBasicMainFrame* frame = road.frame;
    const AppContext& ctx = road.app->context();
    const auto showsTheCamera = [&] {
        auto* view = dynamic_cast<ZBasicfgView*>(ctx.liveView);
        return view != nullptr && view->GetDocument().grabber().fgIsGrabbing() && view->framesDrawn() > 2;
    };
    ASSERT_TRUE(waitFor(showsTheCamera)) << "the new examination's live window";

    struct Road {
        const char* name;
        std::function<void()> open;
    };
    const Road roads[] = {
        {"Cancel in Select Subject",
         [&] {
             script.cancelDialog<CSelectSubjectDlg>();
             frame->SendCommand(ID_SELECT_SUBJECT);
         }},
        {"Window > Live Video after Process Results",
         [&] {
             frame->SendCommand(ID_PROCESS_RESULTS);
             processFor(0);
             ASSERT_EQ(ctx.liveView, nullptr) << "Process Results closes the live window";
             frame->SendCommand(ID_WINDOW_LIVE_VIDEO);
         }},
        {"Window > Open acquisition windows after Close All",
         [&] {
             frame->OnCloseAll();
             processFor(0);
             ASSERT_EQ(ctx.liveView, nullptr);
             frame->SendCommand(ID_OPEN_ACQUISITION_WINDOWS);
         }},
    };
    for (const Road& r : roads) {
        SCOPED_TRACE(r.name);
        r.open();
        ASSERT_NE(ctx.liveView, nullptr) << "no live window";
        EXPECT_TRUE(waitFor(showsTheCamera)) << "an empty live window";
        EXPECT_TRUE(script.messages.empty()) << script.lastMessage();
    }

    // Without a camera: no window, and why, once.
    frame->OnCloseAll();
    processFor(0);
    road.library.present = false;
    // The program writes its own log beside it.
    const auto programLog = [] {
        std::string text;
        ReadFileToString(theLogFileName, &text);
        return text;
    };
    for (const unsigned command : {unsigned(ID_WINDOW_LIVE_VIDEO), unsigned(ID_OPEN_ACQUISITION_WINDOWS)}) {
        SCOPED_TRACE(command);
        script.messages.clear();
        const size_t logBefore = programLog().size();
        frame->SendCommand(command);
        processFor(50);
        EXPECT_EQ(ctx.liveView, nullptr);
        ASSERT_EQ(script.messages.size(), 1u) << script.lastMessage();
        EXPECT_EQ(script.lastMessage(), "Could not initialise video input device.");
        const std::string logged = programLog();
        EXPECT_NE(logged.find("nofg\n", logBefore), std::string::npos) << logged.substr(logBefore);
    }

    frame->OnCloseAll();
    processFor(0);
    DestroySelectExamDlg(*road.app);
    road.shutDown();
}

// The user in front of the screen, who at each box first notes what a waiting sender has heard.
class ReadingUi : public ScriptedUi {
public:
    using ScriptedUi::MessageBox;
    int MessageBox(const std::string& text, unsigned flags, const std::string& caption) override {
        if (whileUp) whileUp(text);
        return ScriptedUi::MessageBox(text, flags, caption);
    }
    std::function<void(const std::string&)> whileUp;
};

// Another program's requests, sent as vantrel-send sends them, to the running program: the
// sender hears "done" once it is done, or the refusal the user reads, while the box is still up.
TEST_F(LiveRoad, APeerHearsWhetherItsRequestWasDoneOrRefused) {
    ipctest::RuntimeDir runtime;
    startProgram();
    const AppContext& ctx = road.app->context();
    ASSERT_TRUE(waitFor([&] {
        auto* view = dynamic_cast<ZBasicfgView*>(ctx.liveView);
        return view != nullptr && view->GetDocument().grabber().fgIsGrabbing() && view->framesDrawn() > 2;
    }));
    ASSERT_TRUE(road.frame->IsListeningForMessages());
    const std::string exam = road.exam();
    ReadingUi person;
    ScopedUi reading(person);

    std::shared_future<ipc::Answer> pending;
    const auto send = [&](const std::string& message, const std::string& path) {
        pending = std::async(std::launch::async, [message, path] {
                      return ipc::deliverAndWait("VANTREL", {message, path, 0}, 20000);
                  }).share();
        EXPECT_TRUE(
            waitFor([&] { return pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return pending.get();
    };
    // What the sender had heard when each box came up.
    std::vector<std::optional<ipc::Answer>> heardAtBox;
    person.whileUp = [&](const std::string&) {
        const bool told = pending.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        heardAtBox.push_back(told ? std::optional(pending.get()) : std::nullopt);
    };
    using ipc::AnswerKind;

    // A freeze-save into the recording folder, named by its whole path: done, and there.
    const std::string frozen = exam + "/peer-frozen.vt1";
    EXPECT_EQ(send("WM_FREEZE_SAVE", frozen), (ipc::Answer{AnswerKind::Done, {}}));
    EXPECT_TRUE(IsRegularFile(frozen));
    EXPECT_TRUE(IsRegularFile(exam + "/peer-frozen.bmp"));
    EXPECT_TRUE(person.messages.empty()) << person.lastMessage();

    // Saved but not filed (no examination selected): that box only tells about work done, so
    // nothing is refused while it is up and the sender hears "done" once it is closed.
    {
        const int examId = road.app->examId;
        road.app->examId = -1;
        std::vector<bool> answeredAtBox;
        const auto reader = person.whileUp;
        person.whileUp = [&](const std::string&) {
            answeredAtBox.push_back(pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        };
        const std::string unfiled = exam + "/peer-unfiled.vt1";
        EXPECT_EQ(send("WM_FREEZE_SAVE", unfiled), (ipc::Answer{AnswerKind::Done, {}}));
        EXPECT_TRUE(IsRegularFile(unfiled));
        ASSERT_EQ(person.messages.size(), 1u);
        EXPECT_NE(person.messages[0].text.find("it is not filed in the database"), std::string::npos)
            << person.messages[0].text;
        EXPECT_EQ(answeredAtBox, std::vector<bool>{false});
        road.app->examId = examId;

        // Saved, but the database refused its row: told the same way.
        ASSERT_EQ(sqlite3_exec(road.app->db, "ALTER TABLE results RENAME TO results_away;", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        person.messages.clear();
        answeredAtBox.clear();
        const std::string rowless = exam + "/peer-rowless.vt1";
        EXPECT_EQ(send("WM_FREEZE_SAVE", rowless), (ipc::Answer{AnswerKind::Done, {}}));
        EXPECT_TRUE(IsRegularFile(rowless));
        ASSERT_EQ(person.messages.size(), 1u);
        EXPECT_NE(person.messages[0].text.find("no such table"), std::string::npos)
            << person.messages[0].text;
        EXPECT_EQ(answeredAtBox, std::vector<bool>{false});
        ASSERT_EQ(sqlite3_exec(road.app->db, "ALTER TABLE results_away RENAME TO results;", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        person.whileUp = reader;
        person.messages.clear();
    }

    // Outside it: refused with what the box says, before the box closes.
    const std::string outside = dir.file("peer-outside.vt1");
    const ipc::Answer refusedSave = send("WM_FREEZE_SAVE", outside);
    EXPECT_EQ(refusedSave.kind, AnswerKind::Refused);
    ASSERT_EQ(person.messages.size(), 1u);
    EXPECT_NE(person.messages[0].text.find("does not name a file in the recording folder"), std::string::npos)
        << person.messages[0].text;
    EXPECT_EQ(refusedSave.text, person.messages[0].text);
    EXPECT_EQ(heardAtBox, (std::vector<std::optional<ipc::Answer>>{refusedSave}));
    EXPECT_FALSE(IsRegularFile(outside));

    // The frozen image shown by an auto-load: done; then a file that is not there: refused.
    EXPECT_EQ(send("WM_AUTO_LOAD", frozen), (ipc::Answer{AnswerKind::Done, {}}));
    ASSERT_NE(ctx.autoLoadView, nullptr);
    const std::string missing = exam + "/no-such-image.vt1";
    const ipc::Answer refusedLoad = send("WM_AUTO_LOAD", missing);
    EXPECT_EQ(refusedLoad.kind, AnswerKind::Refused);
    EXPECT_NE(refusedLoad.text.find(missing + " Cannot find this file."), std::string::npos)
        << refusedLoad.text;
    ASSERT_EQ(person.messages.size(), 2u);
    EXPECT_NE(person.messages[1].text.find(missing + "\nCannot find this file."), std::string::npos)
        << person.messages[1].text;
    EXPECT_EQ(heardAtBox, (std::vector<std::optional<ipc::Answer>>{refusedSave, refusedLoad}));
    EXPECT_FALSE(IsRegularFile(missing));

    // Refusals that no box tells are put into words for the sender all the same.
    road.frame->OnCloseAll();
    processFor(0);
    ASSERT_EQ(ctx.liveView, nullptr);
    heardAtBox.clear();
    EXPECT_EQ(send("WM_FREEZE_SAVE", frozen),
              (ipc::Answer{AnswerKind::Refused, "there is no live image to save: no live window is open"}));
    EXPECT_EQ(send("WM_SAVING", frozen),
              (ipc::Answer{AnswerKind::Refused, "WM_SAVING is not a message this program takes"}));
    EXPECT_TRUE(heardAtBox.empty());
    EXPECT_EQ(person.messages.size(), 2u) << person.lastMessage();

    road.frame->OnCloseAll();
    processFor(0);
    road.shutDown();
}

} // namespace
