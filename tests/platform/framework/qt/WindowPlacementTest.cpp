// Window placement: the nine keys in the view's section, written when its
// window closes and applied when the next window of that view opens; a new
// window no smaller than its content and cascaded off the windows open.

#include <algorithm>
#include <optional>
#include <ostream>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QStyle>

#include "QtTestDoubles.h"
#include "platform/framework/WindowPlacement.h"
#include "platform/framework/qt/ChildFrameQt.h"
#include "platform/framework/qt/ViewFactory.h"
#include "platform/profile/ProfileIni.h"

namespace {

class PlacementStore : public ::testing::Test {
protected:
    // Each test reads and writes its own settings file.
    void SetUp() override { theProfile.SetPath(dir.file("settings.ini")); }
    TempDir dir;
};

TEST_F(PlacementStore, MissingSectionIsNoPlacement) {
    // A section that was never written gives an empty optional.
    EXPECT_FALSE(WindowPlacement::load("CNothingView"));
}

TEST_F(PlacementStore, SavedPlacementReadsBackWithEveryKey) {
    // Fields in key order: showcmd, minx, miny, maxx, maxy, left, top, right, bottom.
    WindowPlacement wp{3, -1, -2, 4, 5, 10, 20, 310, 220};
    ASSERT_TRUE(wp.save("CSomeView"));
    EXPECT_EQ(WindowPlacement::load("CSomeView"), wp);
    const char* keys[] = {"showcmd", "minx", "miny", "maxx", "maxy", "left", "top", "right", "bottom"};
    const int values[] = {3, -1, -2, 4, 5, 10, 20, 310, 220};
    for (size_t i = 0; i < std::size(keys); ++i)
        EXPECT_EQ(theProfile.GetInt("CSomeView", keys[i], 12345), values[i]) << keys[i];
}

TEST_F(PlacementStore, KeysMissingBesideOthersTakeTheDefaults) {
    // Only left and bottom are stored; load takes the other seven from defaults, giving
    // {1,0,0,0,0,7,2,3,99}.
    theProfile.WriteInt("CPartView", "left", 7);
    theProfile.WriteInt("CPartView", "bottom", 99);
    WindowPlacement defaults{1, 0, 0, 0, 0, 1, 2, 3, 4};
    auto wp = WindowPlacement::load("CPartView", defaults);
    ASSERT_TRUE(wp);
    EXPECT_EQ(*wp, (WindowPlacement{1, 0, 0, 0, 0, 7, 2, 3, 99}));
}

using ChildPlacementTest = FrameFixture;

TEST_F(ChildPlacementTest, ClosedWindowLeavesItsPlacementForTheNext) {
    CChildFrameQt* child = openDocument();
    ASSERT_NE(child, nullptr);
    // x 10, y 20, 300x200 is stored as left 10, top 20, right 310, bottom 220 with showcmd 1 when
    // the window closes.
    child->setGeometry(10, 20, 300, 200);
    closeChild(child);
    EXPECT_EQ(WindowPlacement::load("TestView"), (WindowPlacement{1, 0, 0, 0, 0, 10, 20, 310, 220}));

    child = openDocument();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->geometry(), QRect(10, 20, 300, 200));
    EXPECT_FALSE(child->isMaximized());
}

TEST_F(ChildPlacementTest, MaximisedWindowKeepsItsNormalRectangle) {
    CChildFrameQt* child = openDocument();
    ASSERT_NE(child, nullptr);
    child->setGeometry(30, 40, 200, 100);
    // Maximised after the normal rectangle is set: stored as showcmd 3 with the normal rectangle
    // 30,40 to 230,140.
    child->showMaximized();
    closeChild(child);
    EXPECT_EQ(WindowPlacement::load("TestView"), (WindowPlacement{3, 0, 0, 0, 0, 30, 40, 230, 140}));

    child = openDocument();
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->isMaximized());
    child->showNormal();
    EXPECT_EQ(child->geometry(), QRect(30, 40, 200, 100));
}

TEST_F(ChildPlacementTest, StoredShowStateIsApplied) {
    // showcmd 2 opens the window minimised; closing it keeps the stored normal rectangle
    // unchanged.
    WindowPlacement{2, 0, 0, 0, 0, 50, 60, 250, 160}.save("TestView");
    CChildFrameQt* child = openDocument();
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->isMinimized());
    closeChild(child);
    auto wp = WindowPlacement::load("TestView");
    ASSERT_TRUE(wp);
    EXPECT_EQ(wp->showcmd, 2);
    EXPECT_EQ(wp->normalRect(), CRect(50, 60, 250, 160));
}

TEST_F(ChildPlacementTest, ViewDefaultsApplyWithoutASection) {
    struct Placed : TestView {
        // With no section stored, the view's default placement 5,6 to 105,56 gives geometry 5,6
        // 100x50.
        std::optional<WindowPlacement> defaultPlacement() const override {
            return WindowPlacement{1, 0, 0, 0, 0, 5, 6, 105, 56};
        }
    };
    setViewFactory(*tmpl, *frame, [](CDocument&) { return new Placed; });
    CChildFrameQt* child = openDocument();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->geometry(), QRect(5, 6, 100, 50));
}

// --- Cascading new windows

struct CascadeCase {
    // Wanted corner, window size, corners already taken, step, and the corner expected.
    const char* name;
    CPoint wanted;
    CSize size;
    std::vector<CPoint> taken;
    int step;
    CPoint expected;
};

// Lets gtest print a case by its name.
void PrintTo(const CascadeCase& c, std::ostream* os) {
    *os << c.name;
}

class CascadeTest : public ::testing::TestWithParam<CascadeCase> {};

TEST_P(CascadeTest, NewWindowMovesOffTheCornersTaken) {
    const CascadeCase& c = GetParam();
    const CSize area(1000, 800);
    // All cases cascade in a 1000x800 area.
    EXPECT_EQ(cascadePosition(c.wanted, c.size, c.taken, area, c.step), c.expected);
}

// The corners (0, 0), (step, step), ... of n windows cascaded from the area's corner.
std::vector<CPoint> diagonal(int n, int step) {
    // Corners (0,0), (step,step), ... (k*step, k*step) for k below n.
    std::vector<CPoint> corners;
    for (int k = 0; k < n; ++k)
        corners.emplace_back(k * step, k * step);
    return corners;
}

// Traced with step 20: (5,-3) lies within a step of (0,0) and counts as taken, while (20,0) and
// (0,-20) do not. 30 corners taken up to (580,580) give (600,600), where a 300x200 window still
// ends at 800; with 31 the next would end at 820, so the wanted (0,0) is kept. An area-sized
// window still moves one step; such windows stop at (400,400), and with that corner taken too they
// keep (0,0). Step 0 never moves.
INSTANTIATE_TEST_SUITE_P(
    Cases, CascadeTest,
    ::testing::Values(
        CascadeCase{"freePlaceIsKept", {0, 0}, {300, 200}, {}, 20, {0, 0}},
        CascadeCase{"cornerTaken", {0, 0}, {300, 200}, {{0, 0}}, 20, {20, 20}},
        CascadeCase{"cornerWithinAStep", {0, 0}, {300, 200}, {{5, -3}}, 20, {20, 20}},
        CascadeCase{"cornerAStepAwayLeavesItFree", {0, 0}, {300, 200}, {{20, 0}, {0, -20}}, 20, {0, 0}},
        CascadeCase{"diagonalFilled", {0, 0}, {300, 200}, diagonal(3, 20), 20, {60, 60}},
        CascadeCase{"fromAStoredPlace", {100, 400}, {300, 200}, {{100, 400}}, 20, {120, 420}},
        CascadeCase{"smallWindowsGoOnToTheFarEdge", {0, 0}, {300, 200}, diagonal(30, 20), 20, {600, 600}},
        CascadeCase{"smallWindowStopsAtTheFarEdge", {0, 0}, {300, 200}, diagonal(31, 20), 20, {0, 0}},
        CascadeCase{"aWindowAsLargeAsTheAreaMovesOneStep", {0, 0}, {1000, 800}, {{0, 0}}, 20, {20, 20}},
        CascadeCase{"largeWindowsGoOnToTheMiddle", {0, 0}, {1000, 800}, diagonal(20, 20), 20, {400, 400}},
        CascadeCase{"noPlaceLeftKeepsTheOneAskedFor", {0, 0}, {1000, 800}, diagonal(21, 20), 20, {0, 0}},
        CascadeCase{"lowerHalfWindowMovesDown", {0, 400}, {1000, 400}, {{0, 400}, {20, 420}}, 20, {40, 440}},
        CascadeCase{"noStepNoMove", {0, 0}, {300, 200}, {{0, 0}}, 0, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Every child window inside the area

struct InsideCase {
    // Rectangle asked for, corners taken, and the rectangle expected inside a 1000x800 area with
    // step 20.
    const char* name;
    CRect asked;
    std::vector<CPoint> taken;
    CRect expected;
};

void PrintTo(const InsideCase& c, std::ostream* os) {
    *os << c.name;
}

class PlaceInAreaTest : public ::testing::TestWithParam<InsideCase> {};

TEST_P(PlaceInAreaTest, ChildWindowOpensWhollyInsideTheArea) {
    const InsideCase& c = GetParam();
    const CSize area(1000, 800);
    // The result must equal the expected one and lie wholly inside the area.
    const CRect r = placeInArea(c.asked, c.taken, area, 20);
    EXPECT_EQ(r, c.expected);
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= area.cx && r.bottom <= area.cy);
}

// Traced: 0,400 to 1600,1000 is cut to 1000 wide and 600 high and moved up to end at 800, giving
// 0,200 to 1000,800. 900 to 1200 moves left to 700 to 1000. A rectangle cascaded off a taken
// corner is cut at the area's edges when it would reach past them, while a 300x200 one keeps its
// size at 20,20.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceInAreaTest,
    ::testing::Values(
        InsideCase{"insideIsKept", {10, 20, 310, 220}, {}, {10, 20, 310, 220}},
        InsideCase{"keptOnALargerScreen", {0, 400, 1600, 1000}, {}, {0, 200, 1000, 800}},
        InsideCase{"pastTheRightEdgeMovesBack", {900, 100, 1200, 300}, {}, {700, 100, 1000, 300}},
        InsideCase{"aboveTheAreaMovesDown", {30, -150, 330, 50}, {}, {30, 0, 330, 200}},
        InsideCase{"leftOfTheAreaMovesRight", {-40, 10, 260, 210}, {}, {0, 10, 300, 210}},
        InsideCase{"lowerHalfOffAnotherIsCut", {0, 400, 1000, 800}, {{0, 400}}, {20, 420, 1000, 800}},
        InsideCase{"areaSizedOffAnotherIsCut", {0, 0, 1000, 800}, {{0, 0}}, {20, 20, 1000, 800}},
        InsideCase{"smallOffAnotherKeepsItsSize", {0, 0, 300, 200}, {{0, 0}}, {20, 20, 320, 220}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlaceInAreaTest, AnAreaTooSmallToCascadeInKeepsTheWindowWhereItFits) {
    // In a 30x30 area any step would push the window out, so it stays at 0,0 despite the corner
    // being taken; fitting into a zero area gives an empty rectangle at the origin.
    EXPECT_EQ(placeInArea(CRect(0, 0, 30, 30), std::vector<CPoint>{{0, 0}}, CSize(30, 30), 20),
              CRect(0, 0, 30, 30));
    EXPECT_EQ(fitInside(CRect(5, 5, 50, 50), CSize(0, 0)), CRect(0, 0, 0, 0));
}

// A view that places its window itself, at the MDI area's corner, as image views do.
class CornerView : public TestView {
public:
    // An empty section name, so no stored placement applies to this view.
    std::string placementSection() const override { return {}; }
    void OnInitialUpdate() override {
        TestView::OnInitialUpdate();
        // After the base initial update, the view's own window is put at the area's corner at
        // 300x200.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->setGeometry(0, 0, 300, 200);
    }
};

using ChildCascadeTest = FrameFixture;

TEST_F(ChildCascadeTest, NewWindowsStepOffTheOnesOpenAndComeToTheFront) {
    setViewFactory(*tmpl, *frame, [](CDocument&) { return new CornerView; });
    CChildFrameQt* first = openDocument();
    ASSERT_NE(first, nullptr);
    // The cascade step is the style's title bar height, so each new window's corner sits i*step
    // from the first.
    const int step = first->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, first);
    ASSERT_GT(step, 0);
    std::vector<CChildFrameQt*> opened{first};
    for (int i = 1; i < 3; ++i) {
        CChildFrameQt* next = openDocument();
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->pos(), QPoint(i * step, i * step)) << i;
        EXPECT_EQ(next->size(), QSize(300, 200));
        // A new window must be active and last in stacking order, that is on top.
        EXPECT_EQ(frame->mdiArea()->activeSubWindow(), next);
        EXPECT_EQ(frame->mdiArea()->subWindowList(QMdiArea::StackingOrder).back(), next);
        opened.push_back(next);
    }
    EXPECT_EQ(first->pos(), QPoint(0, 0));

    // A place given up is taken again; a minimised window holds none.
    closeChild(opened[1]);
    // Closing the second frees (step, step) and minimising the third frees (2step, 2step); the
    // next window takes the lower free corner.
    opened[2]->showMinimized();
    CChildFrameQt* again = openDocument();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->pos(), QPoint(step, step));
    // With the first minimised, (0,0) is free again for the next window.
    first->showMinimized();
    CChildFrameQt* alone = openDocument();
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->pos(), QPoint(0, 0));
}

// The two windows of the lower half, as a dimension list and then a line scan open; and
// windows placed by their views, larger than the area: each lies inside the area.
TEST_F(ChildCascadeTest, WindowsOpeningOverOthersStayInsideTheArea) {
    // The area is the MDI viewport, the region child windows are placed in.
    const QRect area(QPoint(0, 0), frame->mdiArea()->viewport()->size());
    CChildFrameQt* lower = openDocument();
    ASSERT_NE(lower, nullptr);
    CChildFrameQt* next = openDocument();
    ASSERT_NE(next, nullptr);
    // Plain TestViews with no stored placement: the second must not land on the first, and both
    // lie inside the area.
    EXPECT_NE(next->pos(), lower->pos());
    for (const CChildFrameQt* child : {lower, next})
        EXPECT_TRUE(area.contains(child->geometry())) << child->windowTitle().toStdString();

    // Puts its window at -30,-50 with 3000x2000, then asks the child frame to bring it into the
    // area.
    struct Large : CornerView {
        void OnInitialUpdate() override {
            CornerView::OnInitialUpdate();
            if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
                sub->setGeometry(-30, -50, 3000, 2000);
                if (auto* child = dynamic_cast<CChildFrameQt*>(sub)) child->placeInArea();
            }
        }
    };
    setViewFactory(*tmpl, *frame, [](CDocument&) { return new Large; });
    for (int i = 0; i < 2; ++i) {
        CChildFrameQt* large = openDocument();
        ASSERT_NE(large, nullptr);
        EXPECT_TRUE(area.contains(large->geometry())) << i;
    }
    // Nothing reaches past the area, so it has nothing to scroll.
    processFor(0);
    // No child reaches past the viewport, so neither scroll bar shows.
    EXPECT_FALSE(frame->mdiArea()->verticalScrollBar()->isVisible());
    EXPECT_FALSE(frame->mdiArea()->horizontalScrollBar()->isVisible());
}

TEST_F(ChildPlacementTest, MaximisedWindowKeptOnALargerScreenRestoresInsideTheArea) {
    // Stored maximised with a 2000x1600 normal rectangle, more than the area holds; after
    // showNormal it must fit inside the area.
    WindowPlacement{3, 0, 0, 0, 0, 200, 300, 2200, 1900}.save("TestView");
    CChildFrameQt* child = openDocument();
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->isMaximized());
    child->showNormal();
    EXPECT_TRUE(QRect(QPoint(0, 0), frame->mdiArea()->viewport()->size()).contains(child->geometry()));
}

// --- New windows show their content

// A widget that wants a given size, as a table does.
class Wanting : public QWidget {
public:
    Wanting(QSize want, QWidget* parent) : QWidget(parent), m_want(want) {}
    // Reports the size given at construction as the size it wants.
    QSize sizeHint() const override { return m_want; }

private:
    QSize m_want;
};

// A view that is only a frame round one widget, with no layout.
class HoldingView : public TestView {
public:
    // The held widget is a child of the view, so Qt deletes it with the view.
    explicit HoldingView(QSize want) : m_held(new Wanting(want, this)) {}
    QWidget* held() const { return m_held; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        TestView::resizeEvent(event);
        // With no layout, the held widget follows the view only because it is resized here.
        m_held->resize(size());
    }

private:
    QWidget* m_held;
};

struct ContentCase {
    const char* name;
    QSize wanted;
    // Placement saved before the window opens; none means a first opening.
    std::optional<WindowPlacement> stored;
};

void PrintTo(const ContentCase& c, std::ostream* os) {
    *os << c.name;
}

// Uses the fixture and takes a ContentCase parameter.
class ChildContentTest : public FrameFixture, public ::testing::WithParamInterface<ContentCase> {};

TEST_P(ChildContentTest, NewWindowIsNoSmallerThanItsContentWithinTheArea) {
    const ContentCase& c = GetParam();
    // Saved before opening, so the new window reads it from its view's section.
    if (c.stored) c.stored->save("TestView");
    setViewFactory(*tmpl, *frame, [&c](CDocument&) { return new HoldingView(c.wanted); });
    CChildFrameQt* child = openDocument();
    ASSERT_NE(child, nullptr);
    auto* view = dynamic_cast<HoldingView*>(child->view());
    ASSERT_NE(view, nullptr);
    // Runs pending events so the window's sizes are settled before they are measured.
    processFor(0);
    EXPECT_EQ(view->sizeHint(), c.wanted);
    // All the view wants, as far as the area has room for it; never beyond the area.
    const QSize area = frame->mdiArea()->viewport()->size();
    // Room for the view is the area less the frame's own border and title, which is the child's
    // size minus the view's.
    const QSize room = area - (child->size() - view->size());
    EXPECT_GE(view->width(), std::min(c.wanted.width(), room.width()));
    EXPECT_GE(view->height(), std::min(c.wanted.height(), room.height()));
    EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(child->geometry()))
        << child->geometry().x() << "," << child->geometry().y() << " " << child->width() << "x"
        << child->height() << " in " << area.width() << "x" << area.height();
}

// Stored placements smaller than the content (a bare 160x30 title bar, 200x100), one from a larger
// screen (0,500 to 1900,1180) and one from an area scrolled down (top -300) must all end inside
// the area at no less than the content the area allows.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChildContentTest,
    ::testing::Values(
        ContentCase{"firstOpening", {400, 150}, std::nullopt},
        ContentCase{"storedAsABareTitleBar", {400, 150}, WindowPlacement{1, 0, 0, 0, 0, 0, 0, 160, 30}},
        ContentCase{
            "storedSmallerThanTheContent", {400, 150}, WindowPlacement{1, 0, 0, 0, 0, 30, 40, 230, 140}},
        ContentCase{"moreThanTheArea", {5000, 4000}, std::nullopt},
        ContentCase{
            "moreThanTheAreaStoredSmall", {5000, 4000}, WindowPlacement{1, 0, 0, 0, 0, 30, 40, 230, 140}},
        ContentCase{"storedOnALargerScreen", {400, 150}, WindowPlacement{1, 0, 0, 0, 0, 0, 500, 1900, 1180}},
        ContentCase{
            "storedInAnAreaScrolledDown", {400, 150}, WindowPlacement{1, 0, 0, 0, 0, 40, -300, 640, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChildContentTest, StoredPlacementLargerThanTheContentIsKept) {
    WindowPlacement{1, 0, 0, 0, 0, 10, 20, 610, 420}.save("TestView");
    setViewFactory(*tmpl, *frame, [](CDocument&) { return new HoldingView(QSize(100, 50)); });
    CChildFrameQt* child = openDocument();
    ASSERT_NE(child, nullptr);
    // A stored 600x400 at 10,20 is larger than the 100x50 content, so it is used exactly.
    EXPECT_EQ(child->geometry(), QRect(10, 20, 600, 400));
}

TEST_F(ChildContentTest, FirstOpeningIsTheLowerHalfOfTheArea) {
    setViewFactory(*tmpl, *frame, [](CDocument&) { return new HoldingView(QSize(100, 50)); });
    CChildFrameQt* child = openDocument();
    ASSERT_NE(child, nullptr);
    const QSize area = frame->mdiArea()->viewport()->size();
    // Lower half of the area: the top at height/2 with integer division and the rest below, e.g. a
    // 701-high area gives top 350 and height 351.
    EXPECT_EQ(child->geometry(),
              QRect(0, area.height() / 2, area.width(), area.height() - area.height() / 2));
}

} // namespace
