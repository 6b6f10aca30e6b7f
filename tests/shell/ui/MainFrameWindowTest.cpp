// The frameless main window as a window: the status box appears only over a frame
// that is on screen and goes down and up with it; the empty part of the menu bar
// moves the window on a drag and maximises or restores it on a double click.

#include <ostream>

#include <QApplication>
#include <QMenuBar>
#include <QMouseEvent>
#include <QWindow>

#include "MainFrameTestSupport.h"
#include "shell/res/commands.h"
#include "shell/ui/StatusDlg.h"

namespace {

// --- The status box and its frame

// Notes, each time the box shows, whether its frame's window was on screen by then.
class ShowWatcher : public QObject {
public:
    explicit ShowWatcher(QWidget& frame) : m_frame(frame) {}
    std::vector<bool> frameShown;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            const QWindow* w = m_frame.windowHandle();
            frameShown.push_back(w != nullptr && w->isVisible());
        }
        return false;
    }

private:
    QWidget& m_frame;
};

// Counts the events of one type a widget is sent.
class EventCounter : public QObject {
public:
    explicit EventCounter(QEvent::Type type) : m_type(type) {}
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == m_type) ++count;
        return false;
    }

private:
    QEvent::Type m_type;
};

TEST_F(MainFrameTest, StatusBoxShowsOnlyOverAFrameAlreadyOnScreen) {
    loadFrame();
    ASSERT_NE(frame->statusBox(), nullptr);
    EXPECT_TRUE(frame->statusBox()->isHidden());
    // Not shown yet, but View/Status ticks: it comes with the frame.
    EXPECT_EQ(checkOf(*frame, ID_VIEW_STATUS), 1);
    ShowWatcher watcher(*frame);
    frame->statusBox()->installEventFilter(&watcher);
    frame->show();
    EXPECT_TRUE(frame->statusBox()->isVisible());
    EXPECT_EQ(watcher.frameShown, std::vector<bool>{true});
    frame->statusBox()->removeEventFilter(&watcher);
}

struct MinimiseCase {
    const char* name;
    bool hiddenByTheUser;
};

void PrintTo(const MinimiseCase& c, std::ostream* os) {
    *os << c.name;
}

class StatusBoxMinimiseTest : public MainFrameTest, public ::testing::WithParamInterface<MinimiseCase> {};

TEST_P(StatusBoxMinimiseTest, StatusBoxGoesDownAndUpWithItsFrame) {
    const MinimiseCase& c = GetParam();
    makeFrame();
    ASSERT_NE(frame->statusBox(), nullptr);
    if (c.hiddenByTheUser) ASSERT_TRUE(frame->SendCommand(ID_VIEW_STATUS));
    const int check = c.hiddenByTheUser ? 0 : 1;

    frame->showMinimized();
    EXPECT_TRUE(frame->statusBox()->isHidden());
    EXPECT_EQ(checkOf(*frame, ID_VIEW_STATUS), check);
    // The window manager minimises a transient window with its owner.
    frame->statusBox()->setWindowState(frame->statusBox()->windowState() | Qt::WindowMinimized);

    frame->showNormal();
    EXPECT_EQ(frame->statusBox()->isVisible(), !c.hiddenByTheUser);
    EXPECT_EQ(checkOf(*frame, ID_VIEW_STATUS), check);
    // Shown minimised, the box would take the frame down again.
    if (!c.hiddenByTheUser) EXPECT_FALSE(frame->statusBox()->isMinimized());
}

INSTANTIATE_TEST_SUITE_P(Cases, StatusBoxMinimiseTest,
                         ::testing::Values(MinimiseCase{"shown", false},
                                           MinimiseCase{"hiddenByTheUser", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainFrameTest, StatusBoxShownWhileTheFrameIsMinimisedComesUpWithIt) {
    makeFrame();
    ASSERT_TRUE(frame->SendCommand(ID_VIEW_STATUS));
    frame->showMinimized();
    ASSERT_TRUE(frame->SendCommand(ID_VIEW_STATUS));
    EXPECT_TRUE(frame->statusBox()->isHidden());
    EXPECT_EQ(checkOf(*frame, ID_VIEW_STATUS), 1);
    frame->showNormal();
    EXPECT_TRUE(frame->statusBox()->isVisible());
}

// The window manager keeps the box above the very window it was made transient for:
// Always on top must not take the frame's window down and make a new one.
TEST_F(MainFrameTest, AlwaysOnTopKeepsTheWindowTheStatusBoxIsTransientFor) {
    makeFrame();
    QWindow* window = frame->windowHandle();
    ASSERT_NE(window, nullptr);
    const WId id = frame->winId();
    ASSERT_NE(frame->statusBox()->windowHandle(), nullptr);
    ASSERT_EQ(frame->statusBox()->windowHandle()->transientParent(), window);
    EventCounter hides(QEvent::Hide);
    frame->installEventFilter(&hides);
    for (bool on : {true, false}) {
        ASSERT_TRUE(frame->SendCommand(ID_VIEW_ALWAYS_ON_TOP));
        EXPECT_EQ(hides.count, 0);
        EXPECT_EQ(frame->windowHandle(), window);
        EXPECT_EQ(frame->winId(), id);
        EXPECT_EQ(window->flags().testFlag(Qt::WindowStaysOnTopHint), on);
        EXPECT_EQ(frame->statusBox()->windowHandle()->transientParent(), window);
        EXPECT_TRUE(frame->statusBox()->isVisible());
    }
    frame->removeEventFilter(&hides);
}

// --- Moving and maximising by the menu bar

// Counts the moves handed to the window manager instead of starting them.
class MovingFrame : public CBasicMainFrame {
public:
    int moves = 0;

protected:
    bool startWindowMove() override {
        ++moves;
        return true;
    }
};

enum class Mouse { press, release, doubleClick, moveHeld, moveFree };

struct MouseStep {
    Mouse what;
    QPointF offset; // from the first point, in drag distances
};

struct GestureCase {
    const char* name;
    std::vector<MouseStep> steps;
    int moves;
    bool maximised;
};

void PrintTo(const GestureCase& c, std::ostream* os) {
    *os << c.name;
}

class MenuBarGestureTest : public MainFrameTest, public ::testing::WithParamInterface<GestureCase> {};

TEST_P(MenuBarGestureTest, DragMovesAndDoubleClickMaximisesOrRestores) {
    const GestureCase& c = GetParam();
    auto made = std::make_unique<MovingFrame>();
    MovingFrame* moving = made.get();
    makeFrame({}, std::move(made));
    QMenuBar* bar = frame->menuBar();
    // An empty place near the bar's right end, clear of the entries.
    const QPoint start(bar->width() - 40, bar->height() / 2);
    ASSERT_EQ(bar->actionAt(start), nullptr);
    const int d = QApplication::startDragDistance();
    for (const MouseStep& s : c.steps) {
        const QPoint at = start + (s.offset * d).toPoint();
        const QPoint global = bar->mapToGlobal(at);
        QEvent::Type type = QEvent::MouseMove;
        Qt::MouseButton button = Qt::NoButton;
        Qt::MouseButtons held = Qt::NoButton;
        switch (s.what) {
        case Mouse::press:
            type = QEvent::MouseButtonPress;
            button = Qt::LeftButton;
            held = Qt::LeftButton;
            break;
        case Mouse::release:
            type = QEvent::MouseButtonRelease;
            button = Qt::LeftButton;
            break;
        case Mouse::doubleClick:
            type = QEvent::MouseButtonDblClick;
            button = Qt::LeftButton;
            held = Qt::LeftButton;
            break;
        case Mouse::moveHeld:
            held = Qt::LeftButton;
            break;
        case Mouse::moveFree:
            break;
        }
        QMouseEvent event(type, QPointF(at), QPointF(global), button, held, Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    }
    EXPECT_EQ(moving->moves, c.moves);
    EXPECT_EQ(frame->isMaximized(), c.maximised);
}

constexpr QPointF here(0, 0);
// Short of the drag distance: a hand's jitter during a click.
constexpr QPointF jitter(0.2, 0.2);

const std::vector<MouseStep> kDoubleClick = {{Mouse::press, here},
                                             {Mouse::release, here},
                                             {Mouse::press, here},
                                             {Mouse::doubleClick, here},
                                             {Mouse::release, here}};

std::vector<MouseStep> twice(const std::vector<MouseStep>& steps) {
    std::vector<MouseStep> both = steps;
    both.insert(both.end(), steps.begin(), steps.end());
    return both;
}

INSTANTIATE_TEST_SUITE_P(
    Gestures, MenuBarGestureTest,
    ::testing::Values(
        GestureCase{"click", {{Mouse::press, here}, {Mouse::release, here}}, 0, false},
        GestureCase{"jitterWhileHeld", {{Mouse::press, here}, {Mouse::moveHeld, jitter}}, 0, false},
        GestureCase{
            "dragMovesOnce",
            {{Mouse::press, here}, {Mouse::moveHeld, QPointF(1, 0)}, {Mouse::moveHeld, QPointF(3, 2)}},
            1,
            false},
        GestureCase{"dragUpwards", {{Mouse::press, here}, {Mouse::moveHeld, QPointF(0, -1)}}, 1, false},
        GestureCase{"pointerMovedAfterTheRelease",
                    {{Mouse::press, here}, {Mouse::release, here}, {Mouse::moveFree, QPointF(3, 0)}},
                    0,
                    false},
        GestureCase{
            "buttonLetGoOutsideTheBar",
            {{Mouse::press, here}, {Mouse::moveFree, QPointF(3, 0)}, {Mouse::moveHeld, QPointF(6, 0)}},
            0,
            false},
        GestureCase{"doubleClickMaximises", kDoubleClick, 0, true},
        GestureCase{"secondDoubleClickRestores", twice(kDoubleClick), 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
