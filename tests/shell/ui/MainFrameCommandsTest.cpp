// The main frame's commands: expert mode, Close All, the start chain and its
// 500 ms step, Start/Pause, record, save image and trigger, the toolbar
// toggles, the view options and the acquisition windows.

#include <algorithm>

#include <ostream>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include "MainFrameTestSupport.h"
#include "platform/framework/Resources.h"
#include "platform/framework/qt/ChildFrameQt.h"
#include "platform/profile/ProfileIni.h"
#include "shell/AppContext.h"
#include "shell/Settings.h"
#include "shell/SubjectExam.h"
#include "shell/res/commands.h"
#include "shell/ui/StatusDlg.h"
#include "shell/ui/zzDialogBar.h"

namespace {

using Log = std::vector<std::string>;

bool contains(const std::vector<unsigned>& ids, unsigned id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Returns a toolbar group's button ids in their listed order, for comparison with what a toolbar
// shows. The group is dereferenced unchecked, so it must exist.
std::vector<unsigned> groupIds(unsigned groupId) {
    std::vector<unsigned> ids;
    const auto group = toolbarGroup(groupId); // keep the optional alive over the loop
    for (const ToolbarButton& b : group->buttons)
        ids.push_back(b.id);
    return ids;
}

// --- Expert mode

TEST_F(MainFrameTest, ExpertModeOffHidesTheBarsAndAsksForASubjectOnHidesNothing) {
    // With the fourth makeFrame value at 1 the frame has a record bar; the cases below with it at
    // 0 have none.
    makeFrame({0, 1, 1, 1, 1});
    ASSERT_NE(frame->recordBar(), nullptr);

    // Turning expert mode off asks for a subject. The dialog is cancelled, yet the mode still goes
    // off and the three bars hide.
    user.cancelDialog<CSelectSubjectDlg>();
    ASSERT_TRUE(frame->SendCommand(ID_VIEW_EXPERT_MODE));
    EXPECT_EQ(app->expertmode, 0);
    EXPECT_TRUE(frame->mainToolBar()->isHidden());
    EXPECT_TRUE(frame->secondToolBar()->isHidden());
    EXPECT_TRUE(frame->recordBar()->isHidden());
    EXPECT_EQ(user.dialogCount<CSelectSubjectDlg>(), 1);
    EXPECT_EQ(checkOf(*frame, ID_VIEW_EXPERT_MODE), 0);

    // Turning it back on shows all three bars and asks nothing more, so the dialog count stays at
    // one.
    ASSERT_TRUE(frame->SendCommand(ID_VIEW_EXPERT_MODE));
    EXPECT_EQ(app->expertmode, 1);
    EXPECT_FALSE(frame->mainToolBar()->isHidden());
    EXPECT_FALSE(frame->secondToolBar()->isHidden());
    EXPECT_FALSE(frame->recordBar()->isHidden());
    EXPECT_EQ(user.dialogCount<CSelectSubjectDlg>(), 1);
    EXPECT_EQ(checkOf(*frame, ID_VIEW_EXPERT_MODE), 1);
}

TEST_F(MainFrameTest, ExpertModeShowsTheRecordBarOnlyWithLiveVideo) {
    // A record bar hidden from the View menu comes back with expert mode...
    makeFrame({0, 1, 1, 1, 1});
    ASSERT_TRUE(frame->SendCommand(ID_VIEW_RECORD_BAR));
    EXPECT_TRUE(frame->recordBar()->isHidden());
    frame->ApplyExpertMode();
    EXPECT_FALSE(frame->recordBar()->isHidden());
    // ...and without live video there is none to show or to toggle.
    frame.reset();
    // With the fourth value 0 there is no record bar. ApplyExpertMode still hides the main
    // toolbar, and the record bar's View item is disabled.
    makeFrame({0, 1, 1, 0, 0});
    frame->ApplyExpertMode();
    EXPECT_EQ(frame->recordBar(), nullptr);
    EXPECT_TRUE(frame->mainToolBar()->isHidden());
    EXPECT_FALSE(enabled(*frame, ID_VIEW_RECORD_BAR));
}

// --- Close All

TEST_F(MainFrameTest, CloseAllClosesEveryWindow) {
    // Three closable windows go with one command. The check follows processFor(0), so closes that
    // finish in the event loop count too, and no message box may appear.
    makeFrame();
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(openWindowedDocument(), nullptr);
    ASSERT_EQ(frame->childFrames().size(), 3u);
    ASSERT_TRUE(frame->SendCommand(ID_CLOSE_ALL));
    processFor(0);
    EXPECT_TRUE(frame->childFrames().empty());
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(MainFrameTest, CloseAllStopsAtAWindowThatRefusesToClose) {
    makeFrame();
    CDocument* refusing = openWindowedDocument();
    ASSERT_NE(refusing, nullptr);
    ASSERT_NE(openWindowedDocument(), nullptr);
    ASSERT_NE(openWindowedDocument(), nullptr);
    // Marking the document modified is what makes its window ask before closing.
    refusing->SetModifiedFlag();
    // The active window is closed first; the changed document's save question is cancelled.
    frame->MDIActivate(dynamic_cast<CMDIChildWnd*>(refusing->views().front()->GetParentFrame()));
    user.answers.push_back(IDCANCEL);

    frame->OnCloseAll();
    processFor(0);
    ASSERT_EQ(user.messages.size(), 1u);
    // It asked once and stopped: the other two are still open behind the one that refused.
    ASSERT_EQ(frame->childFrames().size(), 3u);
    // Closing stopped at the active window, which still belongs to the refusing document.
    EXPECT_EQ(frame->GetActiveDocument(), refusing);

    // Once the user lets it go, the next Close All takes everything.
    refusing->SetModifiedFlag(false);
    frame->OnCloseAll();
    processFor(0);
    EXPECT_TRUE(frame->childFrames().empty());
}

TEST_F(MainFrameTest, CloseAllClosesWindowsUntilTheOneThatRefuses) {
    makeFrame();
    CDocument* refusing = openWindowedDocument();
    ASSERT_NE(openWindowedDocument(), nullptr);
    CDocument* last = openWindowedDocument();
    ASSERT_NE(last, nullptr);
    // A QPointer turns null when its widget is deleted, so it shows whether the last window was
    // really closed.
    QPointer<QWidget> lastWindow = dynamic_cast<QWidget*>(last->views().front()->GetParentFrame());
    refusing->SetModifiedFlag();
    user.answers.push_back(IDCANCEL);

    // The last one opened is active and goes first; the closing goes on until the
    // refusing window is the active one (which of the others come before it is
    // the MDI area's order of activation).
    frame->OnCloseAll();
    processFor(0);
    EXPECT_EQ(user.messages.size(), 1u);
    EXPECT_TRUE(lastWindow.isNull());
    EXPECT_LE(frame->childFrames().size(), 2u);
    EXPECT_EQ(frame->GetActiveDocument(), refusing);
}

// --- The start chain and its 500 ms step

TEST_F(MainFrameTest, StartWithoutTav1DocumentStartsTheCameraAtOnce) {
    useLiveVideoTemplate();
    makeFrame();
    ASSERT_TRUE(frame->SendCommand(ID_START));
    // The live window opens now; its display starts on the next pass, once it exists.
    EXPECT_EQ(neighbourLog(), (Log{"live:open", "live:activate"}));
    // Without a TAV1 document no 500 ms chain timer is armed. The camera start happens on the next
    // RunPostedCommands.
    EXPECT_FALSE(frame->timerInterval(TIMER_START_CHAIN));
    frame->RunPostedCommands();
    EXPECT_EQ(neighbourLog(), (Log{"live:open", "live:activate", "live:start"}));
}

TEST_F(MainFrameTest, StartWithTav1DocumentStartsTheMonitorAndTheCameraHalfASecondLater) {
    useLiveVideoTemplate();
    FakeTav1Doc tav;
    // With a TAV1 document in the context and the first makeFrame value at 1, Start goes to the
    // monitor first.
    app->context().tav1Doc = &tav;
    makeFrame({1, 1, 1, 1, 1});

    ASSERT_TRUE(frame->SendCommand(ID_START));
    EXPECT_EQ(neighbourLog(), (Log{"tav:activate"}));
    // The posted step runs the monitor and arms the chain timer at 500 ms, after which the camera
    // follows.
    frame->RunPostedCommands();
    EXPECT_EQ(neighbourLog(), (Log{"tav:activate", "tav:run"}));
    ASSERT_TRUE(frame->timerInterval(TIMER_START_CHAIN));
    EXPECT_EQ(*frame->timerInterval(TIMER_START_CHAIN), 500);

    // Another timer's tick is not the chain's.
    frame->OnTimer(TIMER_PLAYBACK);
    EXPECT_EQ(neighbourLog().size(), 2u);
    EXPECT_TRUE(frame->timerInterval(TIMER_START_CHAIN));

    // The tick: once only, then the camera.
    frame->OnTimer(TIMER_START_CHAIN);
    EXPECT_FALSE(frame->timerInterval(TIMER_START_CHAIN));
    EXPECT_EQ(neighbourLog(), (Log{"tav:activate", "tav:run", "live:open", "live:activate"}));
    frame->RunPostedCommands();
    EXPECT_EQ(neighbourLog().back(), "live:start");
}

TEST_F(MainFrameTest, StartChainRunsFromTheEventLoopToo) {
    useLiveVideoTemplate();
    makeFrame();
    // The command is posted rather than sent, so the whole chain must complete from the event
    // loop; waitFor checks the log until live:start is its last entry.
    frame->PostCommand(ID_START);
    EXPECT_TRUE(waitFor([] { return !neighbourLog().empty() && neighbourLog().back() == "live:start"; }));
}

// --- Start/Pause

struct StartPauseCase {
    const char* name;
    // liveView opens a live video document first, grabbing and tavRunning set what the camera and
    // monitor report, and tavDoc puts a TAV1 document into the context.
    bool liveView;
    bool grabbing;
    bool tavDoc;
    bool tavRunning;
    Log expected; // after the command and one pass of posted commands
};

// Cases print as their names in test listings.
void PrintTo(const StartPauseCase& c, std::ostream* os) {
    *os << c.name;
}

class StartPauseTest : public MainFrameTest, public ::testing::WithParamInterface<StartPauseCase> {};

TEST_P(StartPauseTest, PausesWhatRunsOrStartsWhenNothingDoes) {
    const StartPauseCase& c = GetParam();
    useLiveVideoTemplate();
    FakeTav1Doc tav;
    tav.running = c.tavRunning;
    if (c.tavDoc) app->context().tav1Doc = &tav;
    makeFrame({1, 1, 1, 1, 1});
    if (c.liveView) {
        ASSERT_NE(app->context().frozenVideoTemplate->OpenDocumentFile(std::string()), nullptr);
    }
    camera.grabbing = c.grabbing;
    // The log is cleared after set-up so that only the command's own calls are compared.
    neighbourLog().clear();

    // The menu tick counts grabbing even without a live window, unlike the command itself, which
    // counts it only with one (see grabbingWithoutLiveViewStarts).
    EXPECT_EQ(checkOf(*frame, ID_START_PAUSE), (c.grabbing || c.tavRunning) ? 1 : 0);
    ASSERT_TRUE(frame->SendCommand(ID_START_PAUSE));
    frame->RunPostedCommands();
    EXPECT_EQ(neighbourLog(), c.expected);
}

// A running camera or monitor is stopped, camera first. Otherwise Start runs, through the monitor
// when a TAV1 document is idle, else through the live window: it is opened, or an existing one is
// activated twice, before its start.
INSTANTIATE_TEST_SUITE_P(
    Decisions, StartPauseTest,
    ::testing::Values(
        StartPauseCase{"cameraGrabsStops", true, true, false, false, {"live:stop"}},
        StartPauseCase{"monitorRunsStopsBoth", true, false, true, true, {"live:stop", "tav:stop"}},
        StartPauseCase{"monitorRunsWithoutLiveView", false, false, true, true, {"tav:stop"}},
        // Grabbing counts only with a live window to show it.
        StartPauseCase{"grabbingWithoutLiveViewStarts",
                       false,
                       true,
                       false,
                       false,
                       {"live:open", "live:activate", "live:start"}},
        StartPauseCase{"idleLiveViewStarts",
                       true,
                       false,
                       false,
                       false,
                       {"live:activate", "live:activate", "live:start"}},
        StartPauseCase{"idleMonitorStartsItFirst", true, false, true, false, {"tav:activate", "tav:run"}},
        // A monitor opened beside a grabbing camera was not started with it: F10 starts it
        // and leaves the camera grabbing.
        StartPauseCase{
            "idleMonitorBesideGrabbingCameraStartsIt", true, true, true, false, {"tav:activate", "tav:run"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Stop reaches both the live view and the monitor, in that order. The laser command is passed to
// the TAV1 document as a post, and the log records its number.
TEST_F(MainFrameTest, StopStopsTheLiveViewAndTheMonitor) {
    FakeLiveView live;
    FakeTav1Doc tav;
    app->context().liveView = &live;
    app->context().tav1Doc = &tav;
    makeFrame();
    ASSERT_TRUE(frame->SendCommand(ID_STOP));
    EXPECT_EQ(neighbourLog(), (Log{"live:stop", "tav:stop"}));
    ASSERT_TRUE(frame->SendCommand(ID_CONTROLS_LASER));
    EXPECT_EQ(neighbourLog().back(), "tav:post 32911");
}

// --- Save image, record and trigger

TEST_F(MainFrameTest, TriggerSavesAnImageOrRecordsAsTheRecordBarSays) {
    useRecordingTemplate();
    FakeLiveView live;
    app->context().liveView = &live;
    makeFrame();
    // triggermovie 0 and SyncRecordBar(true) put the record bar on still images, so the first
    // trigger saves one image through the live view and opens no recording.
    app->context().record.triggermovie = 0;
    frame->SyncRecordBar(true);

    ASSERT_TRUE(frame->SendCommand(ID_CONTROLS_TRIGGER));
    EXPECT_EQ(live.saves, (std::vector<std::string>{"(default)"}));
    EXPECT_EQ(app->context().recordingDoc, nullptr);

    // The user picks Video in the bar: the next trigger records...
    frame->recordBar()->videoRadio()->setChecked(true);
    // The space bar acts as a trigger. It first reads the bar's Video choice into triggermovie and
    // the profile, then starts recording.
    ASSERT_TRUE(frame->SendCommand(ID_SPACE_BAR));
    EXPECT_EQ(app->context().record.triggermovie, 1);
    EXPECT_EQ(setting("Dynamic settings", "triggermovie"), 1);
    ASSERT_NE(app->context().recordingDoc, nullptr);
    // Recording shows both in the camera state and as a tick on Record sequence.
    EXPECT_TRUE(camera.recording);
    EXPECT_EQ(checkOf(*frame, ID_CONTROLS_RECORD_SEQUENCE), 1);

    // ...and pressed again while recording, stops it.
    neighbourLog().clear();
    ASSERT_TRUE(frame->SendCommand(ID_CONTROLS_TRIGGER));
    EXPECT_EQ(neighbourLog(), (Log{"rec:stop"}));
    EXPECT_FALSE(camera.recording);
    EXPECT_EQ(checkOf(*frame, ID_CONTROLS_RECORD_SEQUENCE), 0);
    // Stopping the recording saved no further image.
    EXPECT_EQ(live.saves.size(), 1u);
}

TEST_F(MainFrameTest, RecordOpensOneRecordingDocumentAndReusesIt) {
    useRecordingTemplate();
    makeFrame();
    ASSERT_TRUE(frame->SendCommand(ID_CONTROLS_RECORD_SEQUENCE));
    ASSERT_TRUE(frame->SendCommand(ID_CONTROLS_RECORD_SEQUENCE)); // stops
    ASSERT_TRUE(frame->SendCommand(ID_CONTROLS_RECORD_SEQUENCE)); // starts again
    // Opens are counted rather than ordered: the document opened by the first command is reused by
    // the third.
    EXPECT_EQ(std::count(neighbourLog().begin(), neighbourLog().end(), "rec:open"), 1);
    EXPECT_EQ(std::count(neighbourLog().begin(), neighbourLog().end(), "rec:start"), 2);
    // The recording template holds exactly one document after start, stop, start.
    EXPECT_EQ(app->context().cytoTemplate->documents().size(), 1u);
}

// Without a camera the live window refuses to open and says why, once: Record sequence then
// opens no empty recording window, and Save Image says there is nothing to save from.
TEST_F(MainFrameTest, WithoutACameraRecordOpensNoWindowAndSaveImageSaysWhy) {
    useLiveVideoTemplate();
    useRecordingTemplate();
    makeFrame();
    // The view factory shows the refusal itself, marks the document as having shown it, and
    // returns null to refuse the view.
    setViewFactory(*app->context().frozenVideoTemplate, *frame, [](CDocument& doc) -> CViewQt* {
        ui().MessageBox("Could not initialise video input device.", MB_OK);
        doc.creationRefusalShown = true;
        return nullptr;
    });

    // Recording needs the live window. Its refusal leaves no live view, no recording document and
    // no empty window in the recording template.
    ASSERT_TRUE(frame->SendCommand(ID_CONTROLS_RECORD_SEQUENCE));
    EXPECT_EQ(app->context().liveView, nullptr);
    EXPECT_EQ(app->context().recordingDoc, nullptr);
    EXPECT_TRUE(app->context().cytoTemplate->documents().empty());
    ASSERT_EQ(user.messages.size(), 1u) << "the refusal alone, no second box about the window";
    EXPECT_EQ(user.messages[0].text, "Could not initialise video input device.");

    ASSERT_TRUE(frame->SendCommand(ID_CONTROLS_SAVE_IMAGE));
    ASSERT_EQ(user.messages.size(), 2u);
    EXPECT_EQ(user.messages[1].text, "There is no live video to save an image from.");
}

TEST_F(MainFrameTest, TriggerWithoutRecordBarFollowsTheSetting) {
    useRecordingTemplate();
    makeFrame({0, 1, 1, 0, 1});
    ASSERT_EQ(frame->recordBar(), nullptr);
    // Without a record bar the stored triggermovie decides, so the trigger records.
    app->context().record.triggermovie = 1;
    ASSERT_TRUE(frame->SendCommand(ID_CONTROLS_TRIGGER));
    EXPECT_TRUE(camera.recording);
    // Nothing was read from a bar, so nothing was written either.
    EXPECT_EQ(setting("Dynamic settings", "triggermovie"), -999);
}

TEST_F(MainFrameTest, SaveImageTakesTheRecordBarFirst) {
    FakeLiveView live;
    app->context().liveView = &live;
    makeFrame();
    // Texts typed in the bar are taken into the record settings and the profile before the image
    // is saved.
    frame->recordBar()->nameEdit()->setText("nailfold");
    frame->recordBar()->dirEdit()->setText("/data/exam1");
    ASSERT_TRUE(frame->SendCommand(ID_CONTROLS_SAVE_IMAGE));
    EXPECT_EQ(app->context().record.basename, "nailfold");
    EXPECT_EQ(theProfile.GetString("directories", "recorddir", ""), "/data/exam1");
    EXPECT_EQ(live.saves, (std::vector<std::string>{"(default)"}));
}

TEST_F(MainFrameTest, ImageSequenceSettingsOpenARecordingDocumentWhenThereIsNone) {
    useRecordingTemplate();
    makeFrame();
    // The first call opens a recording document and shows its settings; the second reuses that
    // document.
    ASSERT_TRUE(frame->SendCommand(ID_IMAGE_SEQUENCE_SETTINGS));
    ASSERT_TRUE(frame->SendCommand(ID_IMAGE_SEQUENCE_SETTINGS));
    EXPECT_EQ(neighbourLog(), (Log{"rec:open", "rec:settings", "rec:settings"}));
}

TEST_F(MainFrameTest, BrowsingForTheRecordingFolderWritesItEvenWhenCancelled) {
    makeFrame();
    app->context().record.recorddir = "/old";
    // The trailing slash of the browsed folder is dropped before the folder is stored, shown in
    // the bar and written.
    user.folderAnswers.push_back(std::string("/data/new/"));
    ASSERT_TRUE(frame->SendCommand(IDC_RECORD_BROWSE));
    EXPECT_EQ(app->context().record.recorddir, "/data/new");
    EXPECT_EQ(frame->recordBar()->dirEdit()->text(), "/data/new");
    EXPECT_EQ(theProfile.GetString("directories", "recorddir", ""), "/data/new");
    ASSERT_EQ(user.folderTitles.size(), 1u);
    // rfind at position 0 checks that the title begins with this text.
    EXPECT_EQ(user.folderTitles[0].rfind("Select Recording folder", 0), 0u);

    // Cancelled: the folder stays, and is written all the same.
    theProfile.WriteString("directories", "recorddir", "elsewhere");
    frame->recordBar()->browseButton()->click();
    EXPECT_EQ(app->context().record.recorddir, "/data/new");
    EXPECT_EQ(theProfile.GetString("directories", "recorddir", ""), "/data/new");
}

TEST_F(MainFrameTest, CytoscanFileOpensANewVideoDocumentThatImports) {
    makeFrame();
    frame->OnFileOpenCytoscan(); // no video template: nothing
    EXPECT_TRUE(neighbourLog().empty());
    useVideoTemplate();
    ASSERT_TRUE(frame->SendCommand(ID_FILE_OPEN_CYTOSCAN));
    EXPECT_EQ(neighbourLog(), (Log{"video:cytoscan"}));
}

// --- Toolbar toggles

TEST_F(MainFrameTest, CtrlTHidesTheChartButtonsAndTheSecondToolbarAndTwiceRestores) {
    makeFrame();
    // The main toolbar's button ids in order, compared with the same list after two toggles.
    const std::vector<unsigned> before = buttonIds(frame->mainToolBar());
    ASSERT_TRUE(contains(before, ID_EDIT_CUT));

    ASSERT_TRUE(frame->SendCommand(ID_TOGGLE_CHART_BUTTONS));
    const std::vector<unsigned> during = buttonIds(frame->mainToolBar());
    const std::vector<unsigned> group1 = groupIds(IDR_MAINFRAME);
    // Of the IDR_MAINFRAME group only the first two buttons stay on the main toolbar; every other
    // member is removed.
    for (size_t i = 0; i < group1.size(); ++i)
        EXPECT_EQ(contains(during, group1[i]), i < 2) << group1[i];
    EXPECT_TRUE(contains(during, ID_START_PAUSE));
    EXPECT_TRUE(frame->secondToolBar()->isHidden());
    // The menu items of those commands stay.
    EXPECT_TRUE(frame->findCommandAction(ID_EDIT_CUT)->isVisible());

    ASSERT_TRUE(frame->SendCommand(ID_TOGGLE_CHART_BUTTONS));
    EXPECT_EQ(buttonIds(frame->mainToolBar()), before);
    EXPECT_FALSE(frame->secondToolBar()->isHidden());
}

struct CheckButtonCase {
    const char* name;
    unsigned checkId;
    unsigned groupId;
};

void PrintTo(const CheckButtonCase& c, std::ostream* os) {
    *os << c.name;
}

class CheckButtonTest : public MainFrameTest, public ::testing::WithParamInterface<CheckButtonCase> {};

TEST_P(CheckButtonTest, TheGroupsCheckButtonShowsAndHidesTheRestOfTheGroup) {
    const CheckButtonCase& c = GetParam();
    makeFrame();
    const std::vector<unsigned> group = groupIds(c.groupId);
    // Lists the group ids that IsButtonShown reports, in the group's order.
    auto shown = [&] {
        std::vector<unsigned> out;
        for (unsigned id : group) {
            if (frame->IsButtonShown(id)) out.push_back(id);
        }
        return out;
    };
    EXPECT_EQ(shown(), (std::vector<unsigned>{c.checkId}));
    frame->findCommandAction(c.checkId)->trigger(); // down
    EXPECT_EQ(shown(), group);
    // Shown in their places, right after the check button.
    const std::vector<unsigned> bar = buttonIds(frame->secondToolBar());
    auto at = std::find(bar.begin(), bar.end(), c.checkId);
    ASSERT_NE(at, bar.end());
    // Compares group.size() ids starting at the check button, so the check button must be the
    // group's first id and the rest must follow it in a row.
    EXPECT_TRUE(std::equal(group.begin(), group.end(), at));
    frame->findCommandAction(c.checkId)->trigger(); // up
    EXPECT_EQ(shown(), (std::vector<unsigned>{c.checkId}));
}

// Each case pairs a check command with the toolbar resource whose buttons it shows and hides.
INSTANTIATE_TEST_SUITE_P(Groups, CheckButtonTest,
                         ::testing::Values(CheckButtonCase{"measurement", ID_TOOLBAR_MEASUREMENT,
                                                           IDB_TOOLBAR_MEASURE},
                                           CheckButtonCase{"tools", ID_TOOLBAR_TOOLS, IDB_TOOLBAR_PROCESS}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainFrameTest, ViewToolbarTogglesBothToolbars) {
    makeFrame();
    EXPECT_EQ(checkOf(*frame, ID_VIEW_TOOLBAR), 1);
    // One command hides both toolbars and clears its tick; a second shows both again.
    ASSERT_TRUE(frame->SendCommand(ID_VIEW_TOOLBAR));
    EXPECT_TRUE(frame->mainToolBar()->isHidden());
    EXPECT_TRUE(frame->secondToolBar()->isHidden());
    EXPECT_EQ(checkOf(*frame, ID_VIEW_TOOLBAR), 0);
    ASSERT_TRUE(frame->SendCommand(ID_VIEW_TOOLBAR));
    EXPECT_FALSE(frame->mainToolBar()->isHidden());
    EXPECT_FALSE(frame->secondToolBar()->isHidden());
}

// --- View options

TEST_F(MainFrameTest, ViewStatusShowsAndHidesTheStatusBox) {
    makeFrame();
    EXPECT_EQ(checkOf(*frame, ID_VIEW_STATUS), 1);
    ASSERT_TRUE(frame->SendCommand(ID_VIEW_STATUS));
    EXPECT_TRUE(frame->statusBox()->isHidden());
    EXPECT_EQ(checkOf(*frame, ID_VIEW_STATUS), 0);
    ASSERT_TRUE(frame->SendCommand(ID_VIEW_STATUS));
    // isVisible, unlike not isHidden, also requires the frame itself to be showing.
    EXPECT_TRUE(frame->statusBox()->isVisible());
    EXPECT_EQ(checkOf(*frame, ID_VIEW_STATUS), 1);
}

TEST_F(MainFrameTest, MenuStatesOfTheViewOptions) {
    makeFrame();
    // The OPS toolbar never exists.
    EXPECT_FALSE(enabled(*frame, ID_VIEW_OPS_TOOLBAR));
    // View Exams needs a subject.
    EXPECT_FALSE(enabled(*frame, ID_VIEW_EXAMS));
    app->subjectId = "S001";
    EXPECT_TRUE(enabled(*frame, ID_VIEW_EXAMS));
    // The window commands need their templates.
    EXPECT_FALSE(enabled(*frame, ID_WINDOW_LIVE_VIDEO));
    EXPECT_FALSE(enabled(*frame, ID_WINDOW_TAV1_MONITOR));
    useLiveVideoTemplate();
    useTav1Template();
    EXPECT_TRUE(enabled(*frame, ID_WINDOW_LIVE_VIDEO));
    EXPECT_TRUE(enabled(*frame, ID_WINDOW_TAV1_MONITOR));
    // The record bar's item ticks while the bar shows.
    EXPECT_EQ(checkOf(*frame, ID_VIEW_RECORD_BAR), 1);
    ASSERT_TRUE(frame->SendCommand(ID_VIEW_RECORD_BAR));
    EXPECT_EQ(checkOf(*frame, ID_VIEW_RECORD_BAR), 0);
}

TEST_F(MainFrameTest, AlwaysOnTopKeepsThePlacement) {
    makeFrame();
    // Qt hides a window whose flags change, so the command must show it again and keep its
    // geometry. Both are checked in each direction.
    frame->setGeometry(20, 30, 600, 400);
    ASSERT_TRUE(frame->SendCommand(ID_VIEW_ALWAYS_ON_TOP));
    EXPECT_TRUE(frame->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(frame->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(frame->geometry(), QRect(20, 30, 600, 400));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(checkOf(*frame, ID_VIEW_ALWAYS_ON_TOP), 1);
    ASSERT_TRUE(frame->SendCommand(ID_VIEW_ALWAYS_ON_TOP));
    EXPECT_FALSE(frame->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(frame->geometry(), QRect(20, 30, 600, 400));
    EXPECT_EQ(checkOf(*frame, ID_VIEW_ALWAYS_ON_TOP), 0);
}

TEST_F(MainFrameTest, CommandPopUpsShowTheFirstPopUpOfTheirMenus) {
    makeFrame();
    struct Case {
        unsigned command, menu;
    };
    // Each pop-up command must open the first submenu of its menu resource as the active popup at
    // (100, 100). It is hidden before the next case.
    for (const Case& c :
         {Case{ID_POPUP_CALCULATIONS, IDR_POPUP_CALCULATIONS}, Case{ID_POPUP_TEST, IDR_POPUP_TEST}}) {
        ASSERT_TRUE(frame->SendCommand(c.command));
        QMenu* first = nullptr;
        for (QAction* a : frame->menuFor(c.menu)->actions()) {
            if (a->menu() != nullptr) {
                first = a->menu();
                break;
            }
        }
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(QApplication::activePopupWidget(), first);
        EXPECT_EQ(first->pos(), QPoint(100, 100));
        first->hide();
    }
}

TEST_F(MainFrameTest, CtrlMPutsTheMenuBack) {
    makeFrame();
    // The bar is cleared and hidden; the command rebuilds six top-level menus with File first and
    // shows the bar again.
    frame->menuBar()->clear();
    frame->menuBar()->hide();
    ASSERT_TRUE(frame->SendCommand(ID_RESTORE_MENU));
    EXPECT_FALSE(frame->menuBar()->isHidden());
    ASSERT_EQ(frame->menuBar()->actions().size(), 6);
    EXPECT_EQ(frame->menuBar()->actions().front()->text(), "&File");
}

// --- Dropped files

TEST_F(MainFrameTest, DroppedFilesOpenInTheirOrder) {
    // Documents of this template log each file they open, so the drop order shows in the log.
    app->AddDocTemplate(
        new CDocTemplate(50200, "\nDrop\nDrop\nDropped (*.drp)\n.drp\n\n", RUNTIME_CLASS(DroppedDoc)));
    makeFrame();
    // Drops are refused until DragAcceptFiles(true) is called.
    EXPECT_FALSE(frame->acceptDrops());
    frame->DragAcceptFiles(true);
    EXPECT_TRUE(frame->acceptDrops());
    const std::string first = dir.write("first.drp", "1");
    const std::string second = dir.write("second.drp", "2");

    QMimeData web;
    web.setUrls({QUrl("https://example.org/a.drp")});
    // Straight to the window's handlers: without a drag under way the
    // application would not deliver them.
    QObject* window = frame.get();
    // A drag that carries only a web URL is not accepted.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    window->event(&enter);
    EXPECT_FALSE(enter.isAccepted());

    QMimeData files;
    // Local files with a web URL between them: the drag is accepted, and the drop opens only the
    // two files, in the order given.
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(first)), QUrl("https://example.org/a.drp"),
                   QUrl::fromLocalFile(QString::fromStdString(second))});
    QDragEnterEvent enterFiles(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    window->event(&enterFiles);
    EXPECT_TRUE(enterFiles.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    window->event(&drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(neighbourLog(), (Log{"open " + first, "open " + second}));
}

// --- Acquisition windows

struct AcquisitionCase {
    const char* name;
    // tavEN becomes the first makeFrame value. inputPresent puts a TAV1 input into the context,
    // and inputOpen is what that input reports. ini is written to the settings before the frame is
    // made.
    int tavEN;
    bool inputPresent;
    bool inputOpen;
    const char* ini;
    bool warned;      // 11069 shown
    bool monitorOpen; // the TAV1 monitor opened
};

void PrintTo(const AcquisitionCase& c, std::ostream* os) {
    *os << c.name;
}

class AcquisitionTest : public MainFrameTest, public ::testing::WithParamInterface<AcquisitionCase> {};

TEST_P(AcquisitionTest, LiveWindowAndTheMonitorWhenTheInstrumentIsThere) {
    const AcquisitionCase& c = GetParam();
    writeSettings(c.ini);
    useLiveVideoTemplate();
    useTav1Template();
    FakeTav1Input input;
    input.open = c.inputOpen;
    if (c.inputPresent) app->context().tav1 = &input;
    makeFrame({c.tavEN, 1, 1, 1, 1});
    // The status bar is shown first, so the check below proves that the command hides it.
    frame->statusBarWidget()->show();

    ASSERT_TRUE(frame->SendCommand(ID_OPEN_ACQUISITION_WINDOWS));
    EXPECT_EQ(neighbourLog().front(), "live:open");
    // The warning appears when the module is on but the input is missing or closed, and it uses
    // the exclamation icon.
    EXPECT_EQ(user.shown("TAV1interface board not detected"), c.warned);
    if (c.warned) {
        EXPECT_EQ(user.messages.back().flags & MB_ICONMASK, unsigned(MB_ICONEXCLAMATION));
    }
    // tav1Doc in the context is set only when the monitor window opened.
    EXPECT_EQ(app->context().tav1Doc != nullptr, c.monitorOpen);
    EXPECT_TRUE(frame->statusBarWidget()->isHidden());

    // A second time the windows are there: activated, not opened again.
    neighbourLog().clear();
    user.messages.clear();
    frame->OpenAcquisitionWindows();
    EXPECT_EQ(neighbourLog().front(), "live:activate");
    if (c.monitorOpen) {
        EXPECT_EQ(neighbourLog().back(), "tav:activate");
    }
}

// The monitor opens only with the module on, the input open and the MainWindow TAV1 key not at 0;
// that key at 0 also suppresses the warning.
INSTANTIATE_TEST_SUITE_P(
    Instrument, AcquisitionTest,
    ::testing::Values(AcquisitionCase{"noInstrumentModule", 0, true, true, "", false, false},
                      AcquisitionCase{"inputOpen", 1, true, true, "", false, true},
                      AcquisitionCase{"inputClosed", 1, true, false, "", true, false},
                      AcquisitionCase{"noInputInThisBuild", 1, false, false, "", true, false},
                      AcquisitionCase{"monitorSwitchedOff", 1, true, true, "[MainWindow]\nTAV1=0\n", false,
                                      false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
