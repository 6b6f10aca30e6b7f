// The record bar and its copy to and from the recording settings, the status
// box's lines and owner, and the two window messages the main window receives.

#include <unistd.h>

#include <cstdlib>

#include <ostream>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>

#include "MainFrameTestSupport.h"
#include "platform/framework/qt/ChildFrameQt.h"
#include "platform/ipc/Send.h"
#include "platform/profile/ProfileIni.h"
#include "shell/AppContext.h"
#include "shell/Settings.h"
#include "shell/res/commands.h"
#include "shell/ui/StatusDlg.h"
#include "shell/ui/zzDialogBar.h"
#include "support/ScopedRuntimeDir.h"

namespace {

// --- SyncRecordBar

struct ToBarCase {
    const char* name;
    RecordSettings settings;
    bool record, video, image;
};

// Cases print as their names in test listings.
void PrintTo(const ToBarCase& c, std::ostream* os) {
    *os << c.name;
}

class ToBarTest : public MainFrameTest, public ::testing::WithParamInterface<ToBarCase> {};

// Each case sets the whole recording settings in the context, then expects the bar to show the two
// texts unchanged and the check box and radios to match the expected flags.
TEST_P(ToBarTest, SettingsGoIntoTheBar) {
    const ToBarCase& c = GetParam();
    // makeFrame builds the frame, and the frame owns the record bar read on the next line.
    makeFrame();
    zzDialogBar* bar = frame->recordBar();
    ASSERT_NE(bar, nullptr);
    // Start from the opposite state so every control has to change.
    bar->recordCheck()->setChecked(!c.record);
    (c.video ? bar->imageRadio() : bar->videoRadio())->setChecked(true);

    // The context is replaced after the frame exists, so only SyncRecordBar(true) can carry these
    // values into the bar.
    app->context().record = c.settings;
    frame->SyncRecordBar(true);
    EXPECT_EQ(bar->dirEdit()->text().toStdString(), c.settings.recorddir);
    EXPECT_EQ(bar->nameEdit()->text().toStdString(), c.settings.basename);
    // The Record check follows direct2disc. In imageTrigger, {..., 1, 0} gives a checked box and
    // the Image radio, because triggermovie is 0.
    EXPECT_EQ(bar->recordCheck()->isChecked(), c.record);
    EXPECT_EQ(bar->videoRadio()->isChecked(), c.video);
    EXPECT_EQ(bar->imageRadio()->isChecked(), c.image);
    // Filling the bar writes nothing.
    EXPECT_EQ(setting("Dynamic settings", "triggermovie"), -999);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToBarTest,
    ::testing::Values(ToBarCase{"imageTrigger", {"/data/s1-nailfold", "cap", 1, 0}, true, false, true},
                      ToBarCase{"videoTrigger", {"/data/s2", "seq", 0, 1}, false, true, false},
                      // Any non-zero value means video and recording to disk.
                      ToBarCase{"nonZeroFlags", {"", "", 7, -1}, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The name and the two control states set the bar up. direct2disc and triggermovie are the values
// expected afterwards in both the context and the profile.
struct FromBarCase {
    const char* name;
    bool record;
    bool video; // else Image
    int direct2disc, triggermovie;
};

void PrintTo(const FromBarCase& c, std::ostream* os) {
    *os << c.name;
}

class FromBarTest : public MainFrameTest, public ::testing::WithParamInterface<FromBarCase> {};

// This is the reverse direction. The bar's texts and controls are read back, then stored in the
// context and written to the profile.
TEST_P(FromBarTest, BarGoesIntoTheSettingsAndTheFile) {
    const FromBarCase& c = GetParam();
    makeFrame();
    zzDialogBar* bar = frame->recordBar();
    // The folder and name both contain a space, so the round trip also checks that blanks survive
    // into the profile.
    bar->dirEdit()->setText(QStringLiteral("/data/exam 2"));
    bar->nameEdit()->setText(QStringLiteral("left hand"));
    bar->recordCheck()->setChecked(c.record);
    (c.video ? bar->videoRadio() : bar->imageRadio())->setChecked(true);

    // false means bar to settings. The profile keys then hold the same values under "directories"
    // and "Dynamic settings".
    frame->SyncRecordBar(false);
    EXPECT_EQ(app->context().record.recorddir, "/data/exam 2");
    EXPECT_EQ(app->context().record.basename, "left hand");
    EXPECT_EQ(app->context().record.direct2disc, c.direct2disc);
    EXPECT_EQ(app->context().record.triggermovie, c.triggermovie);
    // "?" is returned only when the key is missing, so a match proves the key was written.
    EXPECT_EQ(theProfile.GetString("directories", "recorddir", "?"), "/data/exam 2");
    EXPECT_EQ(theProfile.GetString("directories", "basename", "?"), "left hand");
    EXPECT_EQ(setting("Dynamic settings", "direct2disc"), c.direct2disc);
    EXPECT_EQ(setting("Dynamic settings", "triggermovie"), c.triggermovie);
}

// direct2disc follows the Record box and triggermovie the Video radio. videoInMemory, with the box
// off and Video on, gives 0 and 1.
INSTANTIATE_TEST_SUITE_P(Cases, FromBarTest,
                         ::testing::Values(FromBarCase{"videoToDisk", true, true, 1, 1},
                                           FromBarCase{"imageInMemory", false, false, 0, 0},
                                           FromBarCase{"videoInMemory", false, true, 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The context is filled before makeFrame, so the bar must take these values while it is built,
// with no SyncRecordBar call.
TEST_F(MainFrameTest, RecordBarStartsWithTheRecordingSettings) {
    // The four values are recorddir, basename, direct2disc and triggermovie. So 0 and 1 should
    // leave Record off and Video on.
    app->context().record = {"/data/stored", "stem", 0, 1};
    makeFrame();
    zzDialogBar* bar = frame->recordBar();
    EXPECT_EQ(bar->dirEdit()->text(), "/data/stored");
    EXPECT_EQ(bar->nameEdit()->text(), "stem");
    EXPECT_FALSE(bar->recordCheck()->isChecked());
    EXPECT_TRUE(bar->videoRadio()->isChecked());
    // Saving an image before anything filled the bar keeps the stored values.
    ASSERT_TRUE(frame->SendCommand(ID_CONTROLS_SAVE_IMAGE));
    EXPECT_EQ(app->context().record.recorddir, "/data/stored");
    EXPECT_EQ(app->context().record.triggermovie, 1);
}

// With this frame configuration no record bar exists, so both sync directions must return without
// touching anything.
TEST_F(MainFrameTest, WithoutRecordBarSyncDoesNothing) {
    makeFrame({0, 1, 1, 0, 1});
    app->context().record = {"/keep", "name", 0, 1};
    frame->SyncRecordBar(false);
    frame->SyncRecordBar(true);
    EXPECT_EQ(app->context().record.recorddir, "/keep");
    EXPECT_EQ(app->context().record.triggermovie, 1);
    // No vantrel.ini appears in the test folder, so the false direction wrote nothing to the
    // profile.
    EXPECT_FALSE(dir.exists("vantrel.ini"));
    frame->ShowRecordBar(true); // nothing to show
}

// GetDlgItem maps each record-bar resource id to its widget. An id the bar does not know gives
// nullptr.
TEST_F(MainFrameTest, RecordBarControlsAreFoundByTheirIds) {
    makeFrame();
    zzDialogBar* bar = frame->recordBar();
    EXPECT_EQ(bar->GetDlgItem(IDC_RECORD_NAME), bar->nameEdit());
    EXPECT_EQ(bar->GetDlgItem(IDC_RECORD_DIR), bar->dirEdit());
    EXPECT_EQ(bar->GetDlgItem(IDC_RECORD_BROWSE), bar->browseButton());
    EXPECT_EQ(bar->GetDlgItem(IDC_RECORD_TO_DISK), bar->recordCheck());
    EXPECT_EQ(bar->GetDlgItem(IDC_RECORD_VIDEO), bar->videoRadio());
    EXPECT_EQ(bar->GetDlgItem(IDC_RECORD_IMAGE), bar->imageRadio());
    EXPECT_EQ(bar->GetDlgItem(4321), nullptr);
    EXPECT_EQ(bar->recordCheck()->text(), "Record");
    EXPECT_EQ(bar->videoRadio()->text(), "Video");
    EXPECT_EQ(bar->imageRadio()->text(), "Image");
    EXPECT_EQ(bar->browseButton()->text(), "...");
}

// --- Keys in the record bar

struct KeyCase {
    // The case name is also the generated test name, so it must stay a valid gtest parameter name.
    const char* name;
    // This is the resource id of the widget that receives the event, looked up through GetDlgItem.
    unsigned control;
    int key;
    Qt::KeyboardModifiers mods;
    QString text;
    // This is the expected acceptance of the ShortcutOverride event. true means the control keeps
    // the key and the frame's shortcut does not fire.
    bool controlTakesIt;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class RecordBarKeyTest : public MainFrameTest, public ::testing::WithParamInterface<KeyCase> {};

// Before Qt runs a shortcut, it sends ShortcutOverride to the focus widget, and an accepted event
// turns the key into an ordinary key press for that widget.
TEST_P(RecordBarKeyTest, ControlsTakeTheirKeysBeforeTheFramesShortcuts) {
    const KeyCase& c = GetParam();
    makeFrame();
    QWidget* control = frame->recordBar()->GetDlgItem(c.control);
    ASSERT_NE(control, nullptr);
    // What the shortcut map asks the focus widget before it runs a shortcut.
    QKeyEvent override(QEvent::ShortcutOverride, c.key, c.mods, c.text);
    // A QEvent starts out accepted. Ignoring it first means that acceptance afterwards can come
    // only from the control.
    override.ignore();
    QApplication::sendEvent(control, &override);
    EXPECT_EQ(override.isAccepted(), c.controlTakesIt);
}

// The edit fields keep typing and editing keys, the check box keeps Space and the radio keeps
// arrows. F4, Ctrl+T and '#' on the browse button go on to the frame.
INSTANTIATE_TEST_SUITE_P(
    Keys, RecordBarKeyTest,
    ::testing::Values(
        KeyCase{"spaceInName", IDC_RECORD_NAME, Qt::Key_Space, Qt::NoModifier, " ", true},
        KeyCase{"hashInFolder", IDC_RECORD_DIR, Qt::Key_NumberSign, Qt::ShiftModifier, "#", true},
        KeyCase{"deleteInName", IDC_RECORD_NAME, Qt::Key_Delete, Qt::NoModifier, "", true},
        KeyCase{"spaceOnCheckBox", IDC_RECORD_TO_DISK, Qt::Key_Space, Qt::NoModifier, " ", true},
        KeyCase{"arrowOnRadio", IDC_RECORD_VIDEO, Qt::Key_Right, Qt::NoModifier, "", true},
        KeyCase{"saveImageKeyStaysTheFrames", IDC_RECORD_NAME, Qt::Key_F4, Qt::NoModifier, "", false},
        KeyCase{"ctrlTStaysTheFrames", IDC_RECORD_NAME, Qt::Key_T, Qt::ControlModifier, "\x14", false},
        KeyCase{"hashOnButtonStaysTheFrames", IDC_RECORD_BROWSE, Qt::Key_NumberSign, Qt::ShiftModifier, "#",
                false}),
    [](const auto& info) { return std::string(info.param.name); });

// The list is the expected Tab order. Each step checks that the next Tab-focusable widget after
// one control is the following control.
TEST_F(MainFrameTest, TabWalksTheRecordBarInItsOrder) {
    makeFrame();
    zzDialogBar* bar = frame->recordBar();
    const std::vector<QWidget*> order{bar->nameEdit(), bar->dirEdit(), bar->browseButton(),
                                      bar->recordCheck(), bar->videoRadio()};
    // Looping while i + 1 < size compares neighbouring pairs and reads no element past the end.
    for (size_t i = 0; i + 1 < order.size(); ++i) {
        // The next control that takes the focus by Tab.
        QWidget* next = order[i]->nextInFocusChain();
        // Widgets without TabFocus, such as labels, are skipped. Reaching nullptr or coming back
        // to the start stops the walk, so a broken chain cannot loop forever.
        while (next != nullptr && next != order[i] && !(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        EXPECT_EQ(next, order[i + 1]) << i;
    }
}

// --- The status box

TEST(StatusBox, LinesOutsideZeroToEightChangeNothing) {
    // Create registers the box in this ModelessWindows, and statusBoxIn finds it there.
    ModelessWindows windows;
    CStatusDlg box;
    ASSERT_TRUE(box.Create(nullptr, windows));
    EXPECT_EQ(statusBoxIn(&windows), &box);
    // Every line gets a distinct text, so a write that lands on a wrong line would show below.
    for (int i = 0; i < CStatusDlg::kLines; ++i)
        box.SetLine(i, "line " + std::to_string(i));
    // -1 and 9 sit on either side of the valid range, and 100 is far past it. None of them may
    // change a stored line.
    for (int outside : {-1, 9, 100})
        box.SetLine(outside, "changed");
    for (int i = 0; i < CStatusDlg::kLines; ++i) {
        EXPECT_EQ(box.GetLine(i), "line " + std::to_string(i));
        // Line i is control 4350 + i.
        ASSERT_NE(box.lineLabel(i), nullptr);
        EXPECT_EQ(box.lineLabel(i)->objectName(), QString::number(IDC_STATUS_LINE0 + i));
    }
    // Reading a line outside the range gives an empty string.
    EXPECT_EQ(box.GetLine(9), "");
    box.ClearLines();
    for (int i = 0; i < CStatusDlg::kLines; ++i)
        EXPECT_EQ(box.GetLine(i), "");
    // A second Create into the same registry fails while the first box is still registered.
    EXPECT_FALSE(box.Create(nullptr, windows));
}

// The box has at most one owner view. Releasing it as the owner also clears the readouts that
// owner wrote.
TEST(StatusBox, OnlyTheOwnerViewIsTheOwnerAndTakesItsReadoutsWhenItGoes) {
    // OnUpdate is overridden with an empty body so that plain CView objects can be made, used only
    // as owner identities.
    struct View : CView {
        void OnUpdate(CView*, intptr_t, CObject*) override {}
    } first, second;
    // windows outlives the inner scope, which lets the last check see that the box removed itself
    // when it was destroyed.
    ModelessWindows windows;
    {
        CStatusDlg box;
        box.Create(nullptr, windows);
        EXPECT_FALSE(box.IsOwner(&first));
        // With no owner set, nullptr must not count as the owner.
        EXPECT_FALSE(box.IsOwner(nullptr));
        box.SetOwner(&first);
        box.SetLine(0, "pos=  177,   89");
        EXPECT_TRUE(box.IsOwner(&first));
        EXPECT_FALSE(box.IsOwner(&second));
        box.ReleaseOwner(&second); // not the owner: nothing
        EXPECT_EQ(box.Owner(), &first);
        EXPECT_EQ(box.GetLine(0), "pos=  177,   89");
        // The owner goes: its readouts go with it.
        box.ReleaseOwner(&first);
        // Releasing by the real owner leaves the box with no owner.
        EXPECT_EQ(box.Owner(), nullptr);
        EXPECT_EQ(box.GetLine(0), "");
    }
    // The box's destructor has taken it out of the registry.
    EXPECT_EQ(statusBoxIn(&windows), nullptr);
}

// --- Window messages

TEST_F(MainFrameTest, FreezeSaveGoesToTheLiveViewWithItsPath) {
    // OnFreezeSave returns 1 whether or not anything handled it.
    makeFrame();
    // No liveView is set in the context yet, so the fake below starts with an empty save log.
    EXPECT_EQ(frame->OnFreezeSave(std::string("/data/a.vt1"), 5), 1); // no live view: ignored
    FakeLiveView live;
    app->context().liveView = &live;
    EXPECT_EQ(frame->OnFreezeSave(std::string("/data/a.vt1"), 5), 1);
    // No path is given, and the fake logs this save as "(default)".
    EXPECT_EQ(frame->OnFreezeSave(std::nullopt, 0), 1);
    EXPECT_EQ(live.saves, (std::vector<std::string>{"/data/a.vt1", "(default)"}));
}

// The first AutoLoad message opens one image window, and later messages load into that same
// window. Once it closes, the next message opens a fresh one.
TEST_F(MainFrameTest, AutoLoadShowsImagesInOneWindowUntilItIsClosed) {
    makeFrame();
    // With no image template nothing opens, and the neighbour log stays empty.
    EXPECT_EQ(frame->OnAutoLoad(std::string("/data/a.bmp"), 0), 1); // no image template: ignored
    EXPECT_TRUE(neighbourLog().empty());

    useImageTemplate();
    EXPECT_EQ(frame->OnAutoLoad(std::string("/data/a.bmp"), 3), 1);
    // The first load records the opened view in the context as autoLoadView.
    auto* view = dynamic_cast<FakeImageView*>(app->context().autoLoadView);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(frame->OnAutoLoad(std::string("/data/b.bmp"), 3), 1);
    // The second load reuses that view instead of opening another, so the template still holds a
    // single document.
    EXPECT_EQ(app->context().autoLoadView, view);
    EXPECT_EQ(view->loaded, (std::vector<std::string>{"/data/a.bmp", "/data/b.bmp"}));
    EXPECT_EQ(app->context().imageTemplate->documents().size(), 1u);
    // Each load ends by bringing the image window forward, which shows as the last log entry.
    EXPECT_EQ(neighbourLog().back(), "image:activate");

    // Its window closed, the next message opens a new one.
    dynamic_cast<QMdiSubWindow*>(view->GetParentFrame())->close();
    // Closing the sub-window finishes through events, and processFor(0) lets them run so the
    // context drops the view.
    processFor(0);
    ASSERT_EQ(app->context().autoLoadView, nullptr);
    frame->OnAutoLoad(std::string("/data/c.bmp"), 0);
    ASSERT_NE(app->context().autoLoadView, nullptr);
    EXPECT_EQ(dynamic_cast<FakeImageView*>(app->context().autoLoadView)->loaded,
              (std::vector<std::string>{"/data/c.bmp"}));
}

// Messages go through the IPC channel named after windowClass, which is the route another program
// would use.
TEST_F(MainFrameTest, MessagesFromAnotherProgramReachTheHandlers) {
    ScopedRuntimeDir runtime(dir.path());
    makeFrame();
    // The process id in the name keeps parallel test runs from listening on the same channel.
    const std::string windowClass = "vantrel-test-" + std::to_string(::getpid());
    ASSERT_TRUE(frame->ListenForMessages(windowClass));
    EXPECT_TRUE(frame->IsListeningForMessages());
    FakeLiveView live;
    app->context().liveView = &live;
    useImageTemplate();

    const std::string image = "/data/exam 1/cap-001.vt1";
    ASSERT_TRUE(ipc::sendMessage(windowClass, "WM_FREEZE_SAVE", &image, 0));
    // This message name has no handler. It must reach nothing, so the save log below still holds
    // exactly one entry.
    ASSERT_TRUE(ipc::sendMessage(windowClass, "WM_SOMETHING_ELSE", &image, 0));
    ASSERT_TRUE(ipc::sendMessage(windowClass, "WM_AUTO_LOAD", &image, 9));
    // Delivery is asynchronous, so the test waits until the auto-load has opened its view.
    ASSERT_TRUE(waitFor([&] { return app->context().autoLoadView != nullptr; }));
    // This gives the other queued messages time to be handled before the logs are checked.
    processFor(50);
    EXPECT_EQ(live.saves, (std::vector<std::string>{image}));
    EXPECT_EQ(dynamic_cast<FakeImageView*>(app->context().autoLoadView)->loaded,
              (std::vector<std::string>{image}));
}

} // namespace
