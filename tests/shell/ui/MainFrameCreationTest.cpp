// The main frame as start-up makes it: placement and status box from the
// settings, the toolbars each module switch brings, the frame's tables and
// images, and the placement written back when it closes.

#include <set>

#include <ostream>

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include "MainFrameTestSupport.h"
#include "platform/framework/Resources.h"
#include "shell/AppContext.h"
#include "shell/res/commands.h"
#include "shell/ui/StatusDlg.h"
#include "shell/ui/ToolbarIcons.h"
#include "shell/ui/zzDialogBar.h"

namespace {

// --- Placement and the status box

struct PlacementCase {
    // Used as the test suffix by the name generator at the instantiation, so it must be a valid,
    // distinct identifier.
    const char* name;
    // Written verbatim as the whole settings file before the frame is made; an empty text leaves
    // no [MainWindow] section at all.
    std::string ini;
    // Nothing: the screen's size.
    std::optional<QRect> frame;
    // Expected top-left of the status box as its pos() reports it.
    QPoint statusBox;
};

// Cases print as their names in test listings.
void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

class PlacementTest : public MainFrameTest, public ::testing::WithParamInterface<PlacementCase> {};

// Settings are written before makeFrame because the frame takes its placement from them while it
// is built.
TEST_P(PlacementTest, FrameAndStatusBoxTakeTheirPlacesFromTheSettings) {
    const PlacementCase& c = GetParam();
    writeSettings(c.ini);
    makeFrame();
    // Without a stored frame the expectation is the primary screen's size placed at the origin.
    const QRect expected =
        c.frame.value_or(QRect(QPoint(0, 0), QGuiApplication::primaryScreen()->geometry().size()));
    EXPECT_EQ(frame->geometry(), expected);
    ASSERT_NE(frame->statusBox(), nullptr);
    EXPECT_EQ(frame->statusBox()->pos(), c.statusBox);
    EXPECT_TRUE(frame->statusBox()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, PlacementTest,
    ::testing::Values(PlacementCase{"noSection", "", std::nullopt, {100, 100}},
                      PlacementCase{"stored",
                                    "[MainWindow]\nleft=10\ntop=20\nw=640\nh=480\nstatleft=50\nstattop=60\n",
                                    QRect(10, 20, 640, 480),
                                    {50, 60}},
                      PlacementCase{"statusBeyondWidth",
                                    "[MainWindow]\nw=640\nh=480\nstatleft=641\nstattop=60\n",
                                    QRect(0, 0, 640, 480),
                                    {0, 60}},
                      PlacementCase{"statusBeyondHeight",
                                    "[MainWindow]\nw=640\nh=480\nstatleft=50\nstattop=481\n",
                                    QRect(0, 0, 640, 480),
                                    {50, 0}},
                      PlacementCase{"statusAtTheEdgesStays",
                                    "[MainWindow]\nw=640\nh=480\nstatleft=640\nstattop=480\n",
                                    QRect(0, 0, 640, 480),
                                    {640, 480}},
                      PlacementCase{"keysInAnyCase",
                                    "[mainwindow]\nLEFT=3\nTop=4\nW=700\nH=500\n",
                                    QRect(3, 4, 700, 500),
                                    {100, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

// A fresh frame with default switches, checked for its flags, names, icon and the hidden windows
// it makes at start.
TEST_F(MainFrameTest, FrameHasNoCaptionBarAndCarriesTheProgramsIdentity) {
    makeFrame();
    EXPECT_TRUE(frame->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(frame->objectName(), "VANTREL");
    EXPECT_FALSE(frame->windowIcon().isNull());
    EXPECT_EQ(frame->windowTitle(), "Vantrel");
    // The status bar exists with its two panes but starts hidden; the details window too.
    ASSERT_NE(frame->statusBarWidget(), nullptr);
    EXPECT_TRUE(frame->statusBarWidget()->isHidden());
    ASSERT_NE(frame->detailsWindow(), nullptr);
    EXPECT_TRUE(frame->detailsWindow()->isHidden());
    // The details window is checked by this object name and a fixed 20 by 20 geometry at the
    // origin.
    EXPECT_EQ(frame->detailsWindow()->objectName(), "4321");
    EXPECT_EQ(frame->detailsWindow()->geometry(), QRect(0, 0, 20, 20));
    // The status box is a captioned tool window of the frame.
    ASSERT_NE(frame->statusBox(), nullptr);
    EXPECT_EQ(frame->statusBox()->windowTitle(), "Status");
    EXPECT_EQ(frame->statusBox()->windowType(), Qt::Tool);
    // Parented to the frame, the tool window is owned by the frame and destroyed with it.
    EXPECT_EQ(frame->statusBox()->parentWidget(), frame.get());
}

TEST_F(MainFrameTest, StatusBoxGoesWithItsFrame) {
    makeFrame();
    // The views find the box in the application object's context.
    ASSERT_NE(frame->statusBox(), nullptr);
    // The box is reached through the context's modeless registry, not through the frame.
    EXPECT_EQ(statusBoxIn(&app->context().modeless), frame->statusBox());
    frame.reset();
    // Once the frame is destroyed the registry no longer yields the box, so views cannot reach a
    // deleted window through it.
    EXPECT_EQ(statusBoxIn(&app->context().modeless), nullptr);
}

// --- Toolbars by module switch

struct ToolbarCase {
    // Used as the test suffix, as for PlacementCase.
    const char* name;
    ModuleSwitches switches;
    // Toolbar group ids whose visible buttons, in this order, must make up the main bar on the
    // left.
    std::vector<unsigned> mainGroups;
    std::vector<unsigned> secondGroups; // empty: no second toolbar
    // Whether a record bar is expected in the top area.
    bool recordBar;
};

void PrintTo(const ToolbarCase& c, std::ostream* os) {
    *os << c.name;
}

// The buttons a set of groups shows, in order, as the registered tables list them.
std::vector<unsigned> shownButtons(const std::vector<unsigned>& groups) {
    std::vector<unsigned> ids;
    for (unsigned g : groups) {
        auto group = toolbarGroup(g);
        if (!group) {
            ADD_FAILURE() << "group " << g << " is not registered";
            continue;
        }
        for (const ToolbarButton& b : group->buttons) {
            if ((b.flags & TBBS_HIDDEN) == 0) ids.push_back(b.id);
        }
    }
    return ids;
}

class ToolbarSwitchTest : public MainFrameTest, public ::testing::WithParamInterface<ToolbarCase> {};

TEST_P(ToolbarSwitchTest, EachModuleBringsItsGroups) {
    const ToolbarCase& c = GetParam();
    makeFrame(c.switches);
    ASSERT_NE(frame->mainToolBar(), nullptr);
    EXPECT_EQ(frame->toolBarArea(frame->mainToolBar()), Qt::LeftToolBarArea);
    // Order matters: the main bar must equal the groups' visible buttons concatenated in the order
    // listed.
    EXPECT_EQ(buttonIds(frame->mainToolBar()), shownButtons(c.mainGroups));
    if (c.secondGroups.empty()) {
        EXPECT_EQ(frame->secondToolBar(), nullptr);
    } else {
        ASSERT_NE(frame->secondToolBar(), nullptr);
        EXPECT_EQ(frame->toolBarArea(frame->secondToolBar()), Qt::RightToolBarArea);
        EXPECT_EQ(buttonIds(frame->secondToolBar()), shownButtons(c.secondGroups));
    }
    // Compared as a bool so a missing and an unexpected record bar both fail.
    EXPECT_EQ(frame->recordBar() != nullptr, c.recordBar);
    if (c.recordBar) {
        EXPECT_EQ(frame->toolBarArea(frame->recordBar()), Qt::TopToolBarArea);
    }
    // Every button shown has its image, and a tooltip in words: a bare number is the
    // command id standing in for a text the button lacks.
    for (const QToolBar* bar : {frame->mainToolBar(), frame->secondToolBar()}) {
        if (bar == nullptr) continue;
        for (QAction* a : bar->actions()) {
            EXPECT_FALSE(a->icon().isNull()) << a->data().toUInt();
            const QString tip = a->toolTip();
            bool number = false;
            // toLong sets number only when the whole tip parses as an integer, which marks a
            // tooltip that is just the command id.
            tip.toLong(&number);
            EXPECT_FALSE(tip.isEmpty() || number) << a->data().toUInt() << ": " << tip.toStdString();
        }
    }
}

// "imagingDefaults" differs from "everything" only in the first switch, and the main bar loses
// just group 10004; the other module flags each add or drop their own groups. The second bar
// exists only in cases whose second switch is 1.
INSTANTIATE_TEST_SUITE_P(
    Switches, ToolbarSwitchTest,
    ::testing::Values(
        ToolbarCase{
            "everything", {1, 1, 1, 1, 1}, {10000, 10004, 10027, 10022, 10012}, {10007, 10011, 10014}, true},
        ToolbarCase{
            "imagingDefaults", {0, 1, 1, 1, 1}, {10000, 10027, 10022, 10012}, {10007, 10011, 10014}, true},
        ToolbarCase{"noLiveVideo", {0, 1, 0, 0, 1}, {10000, 10022}, {10007, 10011, 10014}, false},
        ToolbarCase{"instrumentOnly", {1, 0, 0, 0, 1}, {10000, 10004}, {}, false},
        // The record bar follows fgmode alone; the camera buttons need the imaging module too.
        ToolbarCase{"liveVideoWithoutImaging", {0, 0, 0, 1, 1}, {10000}, {}, true},
        ToolbarCase{"dynamicWithoutImaging", {0, 0, 1, 0, 1}, {10000, 10012}, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The camera button starts and pauses the Doppler monitor too when the instrument is
// switched on: its tooltip and the status text its hover shows say so, and only then.
TEST_F(MainFrameTest, StartPauseSaysItRunsTheDopplerMonitorOnlyWithTheInstrument) {
    struct Case {
        int tavEN;
        std::string tip, status;
    };
    // The first case expects no status text, so the hover must leave the status bar's message
    // empty.
    const Case cases[] = {
        {0, "Start/Pause camera", ""},
        {1, "Start/Pause camera and Doppler monitor",
         "Start the Doppler monitor and the camera, or pause both when either runs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tavEN);
        // Each pass makes a fresh frame with only the first switch varied.
        makeFrame({c.tavEN, 1, 1, 1, 1});
        // The status bar starts hidden, so it is shown before the hover so that its message can be
        // read.
        frame->statusBarWidget()->show();
        QToolBar* bar = frame->mainToolBar();
        QAction* startPause = nullptr;
        for (QAction* a : bar->actions())
            if (a->data().toUInt() == ID_START_PAUSE) startPause = a;
        ASSERT_NE(startPause, nullptr);
        QWidget* button = bar->widgetForAction(startPause);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolTip().toStdString(), c.tip);
        // The pointer coming over the button puts the status text in the status bar.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), button->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(button, &enter);
        EXPECT_EQ(frame->statusBarWidget()->currentMessage().toStdString(), c.status);
        // The application's main window pointer is cleared before the frame is destroyed so it
        // never points at a deleted frame when the next pass makes a new one.
        app->m_pMainWnd = nullptr;
        frame.reset();
        processFor(0);
    }
}

// --- The frame's tables and images

TEST_F(MainFrameTest, EveryTableIsRegisteredAndEveryKeyIsUnderstood) {
    for (unsigned id :
         {IDR_MAINFRAME, IDR_POPUP_CALCULATIONS, IDR_POPUP_TEST, IDR_IMAGE, IDR_POPUP_DIMENSION}) {
        // Every table the frame relies on must be registered and pass menuTableWellFormed.
        auto table = menuTable(id);
        ASSERT_TRUE(table) << id;
        EXPECT_TRUE(menuTableWellFormed(*table)) << id;
    }
    for (unsigned id : {IDR_MAINFRAME, IDR_IMAGE}) {
        auto keys = acceleratorTable(id);
        ASSERT_TRUE(keys) << id;
        for (const Accelerator& k : *keys) {
            // Each key text must parse as portable text into exactly one chord with a known key; a
            // typo gives Key_unknown or a different count.
            const QKeySequence seq =
                QKeySequence::fromString(QString::fromUtf8(k.key), QKeySequence::PortableText);
            EXPECT_EQ(seq.count(), 1) << k.key;
            if (seq.count() == 1) {
                EXPECT_NE(seq[0].key(), Qt::Key_unknown) << k.key;
            }
        }
    }
    // A toolbar button whose group forgot it would have no image.
    for (unsigned g : {10000u, 10004u, 10007u, 10011u, 10014u, 10027u, 10022u, 10012u}) {
        auto group = toolbarGroup(g);
        ASSERT_TRUE(group) << g;
        for (const ToolbarButton& b : group->buttons)
            EXPECT_TRUE(hasToolbarIcon(b.id)) << b.id;
    }
}

TEST_F(MainFrameTest, KeysReachTheirCommands) {
    makeFrame();
    struct Key {
        const char* text;
        unsigned id;
    };
    // Each key text is paired with the command it must trigger on a shown frame.
    for (const Key& k : {Key{"F4", ID_CONTROLS_SAVE_IMAGE}, Key{"#", ID_CONTROLS_TRIGGER},
                         Key{"Space", ID_SPACE_BAR}, Key{"F10", ID_START_PAUSE},
                         Key{"F12", ID_CONTROLS_RECORD_SEQUENCE}, Key{"Ctrl+T", ID_TOGGLE_CHART_BUTTONS},
                         Key{"Ctrl+A", ID_POPUP_CALCULATIONS}, Key{"Ctrl+W", ID_POPUP_TEST},
                         Key{"Ctrl+M", ID_RESTORE_MENU}, Key{"Shift+F1", ID_HELP_USER_MANUAL}}) {
        QAction* a = frame->findCommandAction(k.id);
        ASSERT_NE(a, nullptr) << k.text;
        // contains allows an action to carry more shortcuts than the one checked.
        EXPECT_TRUE(a->shortcuts().contains(QKeySequence::fromString(k.text, QKeySequence::PortableText)))
            << k.text;
    }
}

TEST_F(MainFrameTest, ToolbarImagesAreAllDifferent) {
    // Two commands drawn alike (a copied routine left unchanged) look the same on screen.
    std::set<QByteArray> seen;
    for (unsigned id : toolbarIconIds()) {
        // Every icon is rendered at 24 by 24 and converted to ARGB32, so equal images give equal
        // bytes.
        const QImage image = toolbarIcon(id).pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull()) << id;
        // The raw pixel buffer serves as the set key; a failed insert means another icon produced
        // the same pixels.
        const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
        EXPECT_TRUE(seen.insert(bytes).second) << "image of " << id << " repeats another";
        // Something was drawn.
        int opaque = 0;
        // At 24 by 24 there are 576 pixels; more than 20 with any alpha rules out a blank or
        // nearly blank icon.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                opaque += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(opaque, 20) << id;
    }
    // ID_FILE_NEW has no toolbar icon, and asking for one yields a null icon rather than a
    // placeholder.
    EXPECT_FALSE(hasToolbarIcon(ID_FILE_NEW));
    EXPECT_TRUE(toolbarIcon(ID_FILE_NEW).isNull());
}

TEST_F(MainFrameTest, MenuBarIsTheFramesOwnMenu) {
    makeFrame();
    QStringList titles;
    for (QAction* a : frame->menuBar()->actions())
        titles << a->text();
    // The top-level titles must match exactly, in this order.
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "&Controls", "&Window", "&Help"}));
}

// --- Placement written at close

TEST_F(MainFrameTest, ClosingWritesThePlacementAndWhichAcquisitionWindowsWereOpen) {
    // The stored values differ from those set below, so passing reads show the close wrote new
    // ones.
    writeSettings("[MainWindow]\nleft=10\ntop=20\nw=640\nh=480\n");
    makeFrame();
    frame->setGeometry(15, 25, 700, 500);
    frame->statusBox()->move(33, 44);
    // A live view set in the context makes the close record the live window as open (fg 1); with
    // no TAV1 document set, TAV1 is written as 0.
    FakeLiveView live;
    app->context().liveView = &live;
    // close() returns true only if the close was accepted, which is what triggers the write.
    ASSERT_TRUE(frame->close());
    EXPECT_EQ(setting("MainWindow", "left"), 15);
    EXPECT_EQ(setting("MainWindow", "top"), 25);
    EXPECT_EQ(setting("MainWindow", "w"), 700);
    EXPECT_EQ(setting("MainWindow", "h"), 500);
    EXPECT_EQ(setting("MainWindow", "statleft"), 33);
    EXPECT_EQ(setting("MainWindow", "stattop"), 44);
    EXPECT_EQ(setting("MainWindow", "TAV1"), 0);
    EXPECT_EQ(setting("MainWindow", "fg"), 1);
}

// Geometry and box position change, but the minimised close must leave the stored placement as it
// was.
TEST_F(MainFrameTest, ClosingWhileMinimisedKeepsThePreviousPlacement) {
    writeSettings("[MainWindow]\nleft=10\ntop=20\nw=640\nh=480\nstatleft=50\nstattop=60\n");
    makeFrame();
    frame->setGeometry(15, 25, 700, 500);
    frame->statusBox()->move(33, 44);
    frame->showMinimized();
    ASSERT_TRUE(frame->isMinimized());
    ASSERT_TRUE(frame->close());
    EXPECT_EQ(setting("MainWindow", "left"), 10);
    EXPECT_EQ(setting("MainWindow", "top"), 20);
    EXPECT_EQ(setting("MainWindow", "w"), 640);
    EXPECT_EQ(setting("MainWindow", "h"), 480);
    EXPECT_EQ(setting("MainWindow", "statleft"), 50);
    EXPECT_EQ(setting("MainWindow", "stattop"), 60);
    EXPECT_EQ(setting("MainWindow", "fg"), -999);
}

TEST_F(MainFrameTest, PlacementSurvivesACloseAndANewStart) {
    // A full round trip: values read at start, written by close, then read again by a new frame.
    writeSettings("[MainWindow]\nleft=12\ntop=34\nw=500\nh=400\nstatleft=70\nstattop=80\n");
    makeFrame();
    ASSERT_TRUE(frame->close());
    // The first frame is destroyed before the second is made, so only the settings carry the
    // placement across.
    frame.reset();
    makeFrame();
    EXPECT_EQ(frame->geometry(), QRect(12, 34, 500, 400));
    EXPECT_EQ(frame->statusBox()->pos(), QPoint(70, 80));
}

} // namespace
