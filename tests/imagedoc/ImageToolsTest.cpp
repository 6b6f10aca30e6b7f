// The mouse tools as state machines: drawing each kind of dimension, selecting,
// dragging and rotating, the ROI, pan, origin and target, and the keyboard
// commands (Esc, Tab, Shift+Tab, D, Delete, rotate, line width).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "shell/InputDlg.h"
#include "support/DimTestSupport.h"
#include "support/ImageToolsTestSupport.h"
#include "support/ScopedProfile.h"

namespace {

// Compares the dynamic type exactly, so an object of a class derived from T does not match; a null
// pointer gives false.
template <class T> bool isA(const CDim* d) {
    return d != nullptr && typeid(*d) == typeid(T);
}

} // namespace

// The first click adds a one-point line that is both current and in progress; the second completes
// it; a third starts another.
TEST_F(ToolsTest, LineToolTakesTwoClicksPerLine) {
    tools.SelectTool(MouseTool::lines);
    ToolEffects fx = click({10, 10});
    ASSERT_EQ(list().GetCount(), 1);
    EXPECT_EQ(list().GetAt(0)->points, (std::vector<CPoint>{{10, 10}}));
    EXPECT_EQ(tools.currentDim, 0) << "the one-point line is already current";
    EXPECT_EQ(tools.dimInProgress, 0);
    // A distinct rubber-band kind stays set while the line waits for its second point and goes
    // back to 0 once it is finished.
    EXPECT_EQ(tools.rubberBandKind, 9);
    EXPECT_TRUE(fx.rubberBand);

    // With no button held the band still stretches from the first point to the pointer, giving the
    // rectangle from (10,10) to (30,12).
    fx = tools.OnMouseMove(0, {30, 12});
    EXPECT_TRUE(fx.rubberBand);
    EXPECT_EQ(tools.rubberBand, CRect(10, 10, 30, 12));

    fx = click({30, 12});
    EXPECT_EQ(list().GetAt(0)->points, (std::vector<CPoint>{{10, 10}, {30, 12}}));
    EXPECT_EQ(tools.dimInProgress, -1);
    EXPECT_EQ(tools.rubberBandKind, 0);
    // Finishing the line sends one update hint to the document.
    EXPECT_EQ(fx.hints, (std::vector<int32_t>{0x4000}));

    click({50, 50}); // a third click starts a new line
    ASSERT_EQ(list().GetCount(), 2);
    EXPECT_EQ(tools.currentDim, 1);
    // The new line at index 1 is the one in progress, and the lines tool stays chosen.
    EXPECT_EQ(tools.dimInProgress, 1);
    EXPECT_EQ(doc.tool, MouseTool::lines);
}

// A gesture that ends leaves no item of no size (a line of length 0, a circle of radius 0):
// such items used to stay and count in N and in the capillary density. A drag with a
// two-point tool draws the item the rubber band showed.
TEST_F(ToolsTest, GesturesLeaveNoItemOfNoSize) {
    struct Case {
        const char* what;
        MouseTool tool;
        std::function<void()> gesture;
        std::vector<std::vector<CPoint>> items; // the points of what stays
        // The dimInProgress value expected once the gesture is over; -1 means nothing is in
        // progress.
        int32_t inProgress;
    };
    const Case cases[] = {
        {"line dragged",
         MouseTool::lines,
         [this] {
             // Only where the drag ends counts: the line runs from (10,10) to (40,20), and the
             // middle point (20,12) is not kept.
             drag({10, 10}, {{20, 12}, {40, 20}});
         },
         {{{10, 10}, {40, 20}}},
         -1},
        {"circle dragged",
         MouseTool::circles,
         [this] {
             drag({10, 10}, {{30, 10}});
         },
         {{{10, 10}, {30, 10}}},
         -1},
        {"rectangle dragged",
         MouseTool::rectangles,
         [this] {
             drag({10, 10}, {{30, 25}});
         },
         {{{10, 10}, {30, 25}}},
         -1},
        {"two drags, two lines",
         MouseTool::lines,
         [this] {
             drag({10, 10}, {{40, 10}});
             // The second drag must start a new line and leave the first one intact.
             drag({10, 30}, {{10, 60}});
         },
         {{{10, 10}, {40, 10}}, {{10, 30}, {10, 60}}},
         -1},
        {"line clicked twice on one spot",
         MouseTool::lines,
         [this] {
             click({10, 10});
             // A second click on the same spot makes a line of length 0, which is removed.
             click({10, 10});
         },
         {},
         -1},
        {"circle double-clicked",
         MouseTool::circles,
         [this] {
             click({10, 10});
             // A double click finishes a circle that has only its centre, so the circle is
             // removed.
             tools.OnLButtonDblClk();
         },
         {},
         -1},
        {"line begun, then Esc",
         MouseTool::lines,
         [this] {
             click({10, 10});
             // Esc, changing tool and losing focus each end the gesture and must each remove the
             // one-point item.
             tools.OnCancelTool();
         },
         {},
         -1},
        {"line begun, then another tool",
         MouseTool::lines,
         [this] {
             click({10, 10});
             tools.SelectTool(MouseTool::circles);
         },
         {},
         -1},
        {"circle begun, then the focus goes",
         MouseTool::circles,
         [this] {
             click({10, 10});
             tools.OnKillFocus();
         },
         {},
         -1},
        {"freehand click",
         MouseTool::freehandLines,
         [this] {
             // Press and release without moving gives a freehand line of one point, which is
             // removed.
             click({10, 10});
         },
         {},
         -1},
        {"polygon of one point",
         MouseTool::polygons,
         [this] {
             click({10, 10});
             tools.OnLButtonDblClk();
         },
         {},
         -1},
        // A hand that shakes a little still clicks: the line waits for its second click.
        {"line clicked with a tremor",
         MouseTool::lines,
         [this] {
             // This test expects a move of (2,3) to count as a click: the line keeps its single
             // point and stays in progress at index 0.
             drag({10, 10}, {{12, 13}});
         },
         {{{10, 10}}},
         0},
        {"then clicked again",
         MouseTool::lines,
         [this] {
             drag({10, 10}, {{12, 13}});
             // The waiting line takes (50,50) as its second point and is finished.
             click({50, 50});
         },
         {{{10, 10}, {50, 50}}},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cancel before emptying the list so no item left in progress by the previous case carries
        // over.
        tools.OnCancelTool();
        list().RemoveAll();
        tools.SelectTool(c.tool);
        // Cleared so the check below sees only hints from this gesture.
        doc.allViewsHints.clear();
        c.gesture();
        ASSERT_EQ(size_t(list().GetCount()), c.items.size());
        for (size_t i = 0; i < c.items.size(); ++i)
            EXPECT_EQ(list().GetAt(int32_t(i))->points, c.items[i]);
        EXPECT_EQ(tools.dimInProgress, c.inProgress);
        // After a removal the current index must not point past the end; -1 also passes.
        EXPECT_LT(tools.currentDim, list().GetCount());
        // Only when the item was removed must the other views be told.
        if (c.items.empty())
            EXPECT_FALSE(doc.allViewsHints.empty()) << "the other views (and the list window) are told";
    }
}

// Items that were there before the gesture (one-point counting points among them) are
// never taken for ones just drawn.
TEST_F(ToolsTest, EndingAGestureKeepsItemsItDidNotDraw) {
    // Two one-point items that look like items of no size but were not drawn by this gesture.
    list().AddNew({5, 5}, CDimList::countingPoint);
    list().AddNew({9, 9}, CDimList::countingPoint);
    // Tab makes a counting point current and in progress; each way of ending that keeps it.
    tools.OnNextDimension();
    // Tab with nothing current makes index 0 both current and in progress.
    ASSERT_EQ(tools.dimInProgress, 0);
    // Cancel, losing focus and a double click each end the item Tab put in progress, and none of
    // them may remove it.
    tools.OnCancelTool();
    tools.OnNextDimension();
    tools.OnKillFocus();
    tools.OnNextDimension();
    tools.OnLButtonDblClk();
    EXPECT_EQ(list().GetCount(), 2);

    tools.SelectTool(MouseTool::lines);
    click({30, 30});
    click({30, 30}); // a line of one spot, after the two points
    // Only the zero-length line just drawn is removed; the two earlier points stay, in order.
    ASSERT_EQ(list().GetCount(), 2);
    EXPECT_EQ(list().GetAt(0)->points, (std::vector<CPoint>{{5, 5}}));
    EXPECT_EQ(list().GetAt(1)->points, (std::vector<CPoint>{{9, 9}}));
}

TEST_F(ToolsTest, EachToolMakesItsKindOfDimension) {
    struct Case {
        MouseTool tool;
        std::vector<CPoint> clicks;
        bool finish; // double click at the end
        // An exact-type test such as isA<T>.
        bool (*kind)(const CDim*);
        size_t points;
    };
    // Each tool appears once; choosing the tool that is already active switches back to select
    // (see ToolCommandsToggle), so a repeated tool would not start drawing.
    const Case cases[] = {
        {MouseTool::counting, {{5, 5}}, false, isA<CDimLine>, 1},
        {MouseTool::lines, {{5, 5}, {25, 5}}, false, isA<CDimLine>, 2},
        {MouseTool::circles, {{5, 5}, {25, 5}}, false, isA<CDimCircle>, 2},
        {MouseTool::rectangles, {{5, 5}, {25, 15}}, false, isA<CDimRect>, 2},
        {MouseTool::polylines, {{5, 5}, {25, 5}, {25, 25}, {40, 30}}, true, isA<CDimLine>, 4},
        {MouseTool::polygons,
         {{5, 5}, {25, 5}, {25, 25}},
         true,
         isA<CDimPolygon>,
         4}, // closed: the first point again
    };
    for (const Case& c : cases) {
        doc.lists[0].RemoveAll();
        tools.OnCancelTool();
        tools.SelectTool(c.tool);
        for (CPoint p : c.clicks)
            click(p);
        // The double click finishes polylines and polygons; for the polygon it also adds the
        // closing point.
        if (c.finish) tools.OnLButtonDblClk();
        ASSERT_EQ(list().GetCount(), 1) << "tool " << int(c.tool);
        EXPECT_TRUE(c.kind(list().GetAt(0))) << "tool " << int(c.tool);
        EXPECT_EQ(list().GetAt(0)->points.size(), c.points) << "tool " << int(c.tool);
        EXPECT_EQ(tools.dimInProgress, -1) << "tool " << int(c.tool);
    }
}

// Each click adds a point and the polyline stays in progress; Esc finishes it, returns to the
// select tool and clears the selection.
TEST_F(ToolsTest, PolylineStaysInProgressUntilEscOrDoubleClick) {
    tools.SelectTool(MouseTool::polylines);
    click({0, 0});
    click({10, 0});
    click({10, 10});
    EXPECT_EQ(tools.dimInProgress, 0);
    EXPECT_EQ(list().GetAt(0)->points.size(), 3u);
    // Selected on purpose, so the check below shows finishing cleared it.
    list().GetAt(0)->selected = true;
    tools.OnCancelTool();
    EXPECT_EQ(tools.dimInProgress, -1);
    EXPECT_EQ(doc.tool, MouseTool::select);
    EXPECT_FALSE(list().GetAt(0)->selected) << "finishing clears the selection";
}

// The press adds the first point, each move with the button held adds one more, and the release
// ends the line; 1 + 5 moves gives 6 points.
TEST_F(ToolsTest, FreehandAddsAPointPerMoveAndEndsOnRelease) {
    tools.SelectTool(MouseTool::freehandLines);
    tools.OnLButtonDown(MK_LBUTTON, {0, 0});
    EXPECT_TRUE(tools.capture);
    for (int x = 1; x <= 5; ++x)
        tools.OnMouseMove(MK_LBUTTON, {x, x * 2});
    // The rubber band runs from the last point added, (5,10), after the fifth move.
    EXPECT_EQ(tools.rubberBand.TopLeft(), CPoint(5, 10)) << "the segment starts at the last point";
    tools.OnLButtonUp(0, {5, 10});
    ASSERT_EQ(list().GetCount(), 1);
    EXPECT_EQ(list().GetAt(0)->points.size(), 6u);
    EXPECT_EQ(tools.dimInProgress, -1);
    EXPECT_FALSE(tools.capture);
    EXPECT_EQ(tools.rubberBandKind, 0);
}

// In list 7 the click goes down to the multiple of eight below it: (13,21) becomes (8,16), where
// rounding to the nearest would give (16,24).
TEST_F(ToolsTest, AmcListSnapsClicksToEightPixels) {
    doc.current = 7;
    tools.SelectTool(MouseTool::counting);
    click({13, 21});
    ASSERT_EQ(list().GetCount(), 1);
    EXPECT_EQ(list().GetAt(0)->points[0], CPoint(8, 16));
}

TEST_F(ToolsTest, ToolsMapClientPointsToImagePixels) {
    map.ZoomOut();              // 3/4
    map.SetScrollOrigin(40, 0); // client x 0 is image x 40
    tools.SelectTool(MouseTool::counting);
    // At 3/4, client (30,30) is image (40,40); the scroll origin adds 40 to x, giving (80,40).
    click({30, 30});
    EXPECT_EQ(list().GetAt(0)->points[0], CPoint(80, 40));
}

// A press on a line starts a drag; each move shifts the hit line and every selected item by the
// same offset, and the release returns to select.
TEST_F(ToolsTest, SelectToolDragsTheHitDimensionAndTheSelection) {
    list().AddNew({10, 10}, CDimList::line);
    list().GetAt(0)->AddPoint({30, 10});
    list().AddNew({100, 100}, CDimList::countingPoint);
    list().GetAt(1)->selected = true;
    list().AddNew({200, 200}, CDimList::countingPoint);

    // (11,9) is within a pixel or so of the line from (10,10) to (30,10), close enough to hit it.
    ToolEffects fx = tools.OnLButtonDown(MK_LBUTTON, {11, 9});
    EXPECT_EQ(doc.tool, MouseTool::dragDimension);
    EXPECT_TRUE(tools.capture);
    EXPECT_EQ(tools.rubberBandKind, 1);
    EXPECT_EQ(tools.currentDim, 0);
    EXPECT_TRUE(fx.setupLinescan);

    fx = tools.OnMouseMove(MK_LBUTTON, {15, 20});
    EXPECT_TRUE(fx.repaint);
    EXPECT_FALSE(fx.erase);
    // The line's first point lands on the pointer at (15,20), an offset of (5,10), and the
    // selected point moves by that same (5,10).
    EXPECT_EQ(list().GetAt(0)->points, (std::vector<CPoint>{{15, 20}, {35, 20}}));
    EXPECT_EQ(list().GetAt(1)->points[0], CPoint(105, 110)) << "the selection moves with it";
    // An item that is neither hit nor selected stays where it was.
    EXPECT_EQ(list().GetAt(2)->points[0], CPoint(200, 200));

    // Cleared so the release's single hint 0 is checked on its own.
    doc.allViewsHints.clear();
    tools.OnLButtonUp(0, {15, 20});
    EXPECT_EQ(doc.tool, MouseTool::select);
    EXPECT_EQ(tools.dimInProgress, -1);
    EXPECT_FALSE(tools.capture);
    EXPECT_EQ(doc.allViewsHints, (std::vector<int32_t>{0}));
    EXPECT_GT(doc.modified, 0);
}

// The line from (0,0) to (20,0) turns about its centre (10,0); with the pointer at (10,-10) it
// ends up upright, from (10,-10) to (10,10), a quarter turn.
TEST_F(ToolsTest, CtrlDragRotatesAboutTheCentre) {
    list().AddNew({0, 0}, CDimList::line);
    list().GetAt(0)->AddPoint({20, 0});
    tools.OnLButtonDown(MK_LBUTTON, {0, 0});
    tools.OnMouseMove(MK_LBUTTON | MK_CONTROL, {10, -10});
    const std::vector<CPoint>& pts = list().GetAt(0)->points;
    EXPECT_NEAR(pts[0].x, 10, 1);
    EXPECT_NEAR(pts[0].y, -10, 1);
    EXPECT_NEAR(pts[1].x, 10, 1);
    EXPECT_NEAR(pts[1].y, 10, 1);
}

// A press with the select tool on no dimension clears the current one; inside the ROI it starts
// moving the ROI instead.
TEST_F(ToolsTest, SelectToolOnEmptySpace) {
    doc.roi = CRect(50, 50, 100, 100);
    tools.currentDim = 3;
    // Outside the ROI: nothing current, a repaint.
    ToolEffects fx = tools.OnLButtonDown(MK_LBUTTON, {10, 10});
    EXPECT_EQ(tools.currentDim, -1);
    EXPECT_EQ(doc.tool, MouseTool::select);
    EXPECT_TRUE(fx.repaint && fx.erase);
    tools.OnLButtonUp(0, {10, 10});

    // Inside: the ROI moves with the pointer.
    tools.OnLButtonDown(MK_LBUTTON, {60, 60});
    EXPECT_EQ(doc.tool, MouseTool::moveRoi);
    EXPECT_EQ(tools.rubberBandKind, 2);
    tools.OnMouseMove(MK_LBUTTON, {65, 62});
    // The ROI moves by the pointer's offset from the press at (60,60): (5,2) here, and (10,10) on
    // the next move.
    EXPECT_EQ(doc.roi, CRect(55, 52, 105, 102));
    tools.OnMouseMove(MK_LBUTTON, {70, 70});
    EXPECT_EQ(doc.roi, CRect(60, 60, 110, 110));
    fx = tools.OnLButtonUp(0, {70, 70});
    EXPECT_EQ(doc.roi, CRect(60, 60, 110, 110));
    EXPECT_EQ(doc.tool, MouseTool::select);
    EXPECT_TRUE(fx.updateHistogram);
    // The right and bottom edges are outside.
    tools.OnLButtonDown(MK_LBUTTON, {110, 80});
    EXPECT_EQ(doc.tool, MouseTool::select);
}

// Shift-click toggles whether the hit item is selected and starts no drag.
TEST_F(ToolsTest, ShiftClickTogglesSelection) {
    list().AddNew({10, 10}, CDimList::countingPoint);
    click({11, 11}, MK_SHIFT);
    EXPECT_TRUE(list().GetAt(0)->selected);
    EXPECT_EQ(doc.tool, MouseTool::select) << "no drag starts";
    click({11, 11}, MK_SHIFT);
    EXPECT_FALSE(list().GetAt(0)->selected);
}

// The ROI is stored with left <= right and top <= bottom whatever way the drag went; after the
// drag the tool returns to select and the document counts as modified.
TEST_F(ToolsTest, RoiToolDrawsANormalisedRectangle) {
    struct Case {
        bool circular;
        CPoint from;
        std::vector<CPoint> path;
        CRect roi;
    };
    const Case cases[] = {
        {false, {10, 10}, {{30, 20}, {50, 30}}, CRect(10, 10, 50, 30)},
        {false, {50, 30}, {{10, 10}}, CRect(10, 10, 50, 30)},
        // A square centred on the button-down point follows the pointer's height.
        {true, {100, 100}, {{0, 120}}, CRect(80, 80, 120, 120)},
        {true, {100, 100}, {{0, 120}, {300, 130}}, CRect(70, 70, 130, 130)},
    };
    // Circular cases: the pointer's vertical distance from (100,100) gives the half side, 20
    // giving (80,80,120,120) and 30 giving (70,70,130,130); x plays no part.
    for (const Case& c : cases) {
        doc.circular = c.circular;
        tools.SelectTool(MouseTool::roi);
        const int before = doc.modified;
        const ToolEffects fx = drag(c.from, c.path);
        EXPECT_EQ(doc.roi, c.roi);
        EXPECT_EQ(doc.tool, MouseTool::select);
        EXPECT_GT(doc.modified, before);
        EXPECT_TRUE(fx.repaint);
        EXPECT_EQ(tools.rubberBandKind, 0);
    }
}

TEST_F(ToolsTest, CircularRoiCommandMakesTheRoiSquare) {
    doc.roi = CRect(10, 20, 71, 40); // 61 x 20, centre (40, 30)
    // The square takes the shorter side, 20, centred on (40,30), so x runs from 30 to 50;
    // switching back keeps that square.
    tools.OnCircularRoi();
    EXPECT_TRUE(doc.circular);
    EXPECT_EQ(doc.roi, CRect(30, 20, 50, 40));
    tools.OnCircularRoi();
    EXPECT_FALSE(doc.circular);
    EXPECT_EQ(doc.roi, CRect(30, 20, 50, 40));
}

// Pan scrolls by the pointer's movement since the last move; origin, crosshair and trace each act
// on a single click.
TEST_F(ToolsTest, PanOriginTargetAndTrace) {
    tools.SelectTool(MouseTool::pan);
    tools.OnLButtonDown(MK_LBUTTON, {10, 10});
    ToolEffects fx = tools.OnMouseMove(MK_LBUTTON, {15, 12});
    // Moving (5,2) scrolls by (5,2), and the scroll origin goes the other way, to (-5,-2).
    EXPECT_EQ(fx.scroll, CSize(5, 2));
    EXPECT_EQ(fx.cursor, 3800);
    EXPECT_EQ(map.scrollOrigin(), CPoint(-5, -2));
    fx = tools.OnMouseMove(MK_LBUTTON, {15, 12});
    // The same point again gives no scroll, since each step is measured from the last pointer
    // position.
    EXPECT_EQ(fx.scroll, CSize(0, 0));
    tools.OnLButtonUp(0, {15, 12});
    fx = tools.OnMouseMove(0, {30, 30});
    EXPECT_EQ(fx.scroll, CSize(0, 0)) << "no pan without the button";

    // Origin reset so the clicks below land on the same image pixels as the client pixels.
    map.SetScrollOrigin(0, 0);
    tools.SelectTool(MouseTool::origin);
    fx = click({7, 8});
    EXPECT_EQ(doc.origin, CPoint(7, 8));
    EXPECT_EQ(fx.hints, (std::vector<int32_t>{0x8000}));
    tools.SelectTool(MouseTool::crosshair);
    click({3, 4});
    EXPECT_EQ(doc.target, CPoint(3, 4));
    EXPECT_TRUE(doc.showTarget);
    tools.SelectTool(MouseTool::trace);
    click({5, 6});
    EXPECT_EQ(doc.traced, (std::vector<CPoint>{{5, 6}}));
}

// Choosing a tool clears the current dimension; choosing it again goes back to select; moveRoi
// counts as the ROI tool being checked.
TEST_F(ToolsTest, ToolCommandsToggle) {
    tools.currentDim = 2;
    tools.SelectTool(MouseTool::lines);
    EXPECT_EQ(doc.tool, MouseTool::lines);
    EXPECT_EQ(tools.currentDim, -1);
    tools.SelectTool(MouseTool::lines);
    EXPECT_EQ(doc.tool, MouseTool::select);
    doc.tool = MouseTool::moveRoi;
    EXPECT_TRUE(tools.isToolChecked(MouseTool::roi));
    EXPECT_FALSE(tools.isToolChecked(MouseTool::lines));
    // The internal tools end on the next click, as does a number that names no tool.
    doc.tool = MouseTool(17);
    click({1, 1});
    EXPECT_EQ(doc.tool, MouseTool::select);
}

// Tab and Shift+Tab go round the list: the last wraps to 0, 0 goes back to the last, -1 goes
// forward to 0, and an empty list gives -1; the new current item is also in progress.
TEST_F(ToolsTest, TabAndShiftTabWrapRoundTheList) {
    struct Case {
        int32_t count, current;
        bool next;
        int32_t expected;
    };
    const Case cases[] = {
        {3, 0, true, 1},  {3, 2, true, 0},   {3, 0, false, 2},
        {3, -1, true, 0}, {0, -1, true, -1}, {0, 2, false, -1},
    };
    for (const Case& c : cases) {
        list().RemoveAll();
        for (int32_t i = 0; i < c.count; ++i)
            list().AddNew({i * 20, 0}, CDimList::countingPoint);
        tools.currentDim = c.current;
        const ToolEffects fx = c.next ? tools.OnNextDimension() : tools.OnPreviousDimension();
        EXPECT_EQ(tools.currentDim, c.expected) << c.count << " items from " << c.current;
        EXPECT_EQ(tools.dimInProgress, tools.currentDim);
        EXPECT_TRUE(fx.dimensionStatus);
    }
}

// Tab first ends the polygon being drawn, then moves to the next item.
TEST_F(ToolsTest, TabEndsTheDimensionInProgress) {
    tools.SelectTool(MouseTool::polygons);
    click({0, 0});
    click({10, 0});
    click({10, 10});
    tools.OnNextDimension();
    EXPECT_EQ(doc.tool, MouseTool::select);
    EXPECT_EQ(list().GetAt(0)->points.size(), 4u) << "the polygon was closed";
    EXPECT_EQ(tools.currentDim, 0) << "one item: Tab wraps to it";
}

TEST_F(ToolsTest, DCyclesListsZeroToSevenAndHidesSevenAndEight) {
    struct Case {
        int32_t from, to;
    };
    // Lists 0 to 6 step up by one; lists 7 and 8 both go to 0.
    for (const Case c : {Case{0, 1}, Case{6, 7}, Case{7, 0}, Case{8, 0}}) {
        doc.current = c.from;
        // Both unhidden before each case so the command's hiding is seen every time.
        doc.lists[7].hidden = doc.lists[8].hidden = false;
        // All three indexes set to 0 so their reset to -1 is seen.
        tools.currentDim = tools.measuringLine = tools.secondMeasuringLine = 0;
        const ToolEffects fx = tools.OnSwitchList();
        EXPECT_EQ(doc.current, c.to) << "from " << c.from;
        EXPECT_TRUE(doc.lists[7].hidden && doc.lists[8].hidden);
        EXPECT_EQ(tools.currentDim, -1);
        EXPECT_EQ(tools.measuringLine, -1);
        EXPECT_EQ(tools.secondMeasuringLine, -1);
        EXPECT_TRUE(fx.dimensionStatus);
    }
}

TEST_F(ToolsTest, DustMaskCommands) {
    // Editing the mask opens list 8, shown, with the rectangle tool; removing the marks counts one
    // removal, returns to list 0 and select, and hides lists 7 and 8.
    tools.OnEditDustMask();
    EXPECT_EQ(doc.tool, MouseTool::rectangles);
    EXPECT_EQ(doc.current, 8);
    EXPECT_FALSE(doc.lists[8].hidden);
    tools.RemoveDustMarks();
    EXPECT_EQ(doc.dustMarkRemovals, 1);
    EXPECT_EQ(doc.tool, MouseTool::select);
    EXPECT_EQ(doc.current, 0);
    EXPECT_TRUE(doc.lists[7].hidden && doc.lists[8].hidden);
}

// Delete removes the current item (index 1) and the selected one (index 3), leaving the points at
// (0,0) and (40,0).
TEST_F(ToolsTest, DeleteRemovesTheCurrentAndTheSelectedItems) {
    for (int i = 0; i < 4; ++i)
        list().AddNew({i * 20, 0}, CDimList::countingPoint);
    list().GetAt(3)->selected = true;
    tools.currentDim = 1;
    tools.OnEditDelete();
    ASSERT_EQ(list().GetCount(), 2);
    EXPECT_EQ(list().GetAt(0)->points[0], CPoint(0, 0));
    EXPECT_EQ(list().GetAt(1)->points[0], CPoint(40, 0));
    EXPECT_EQ(tools.currentDim, -1);
    EXPECT_FALSE(tools.hasCurrentDimension());
}

TEST_F(ToolsTest, RightButtonOnADimensionAsksForTheMenu) {
    list().AddNew({10, 10}, CDimList::countingPoint);
    // A right press away from any item asks for no menu; near one it asks for the menu and makes
    // that item current.
    EXPECT_FALSE(tools.OnRButtonDown(MK_RBUTTON, {50, 50}).contextMenu);
    const ToolEffects fx = tools.OnRButtonDown(MK_RBUTTON, {12, 8});
    EXPECT_TRUE(fx.contextMenu);
    EXPECT_EQ(tools.currentDim, 0);
}

TEST_F(ToolsTest, RotateSelectedKeepsTheAngleInTheSettings) {
    // The profile keeps the settings this test writes to within its scope.
    ScopedProfile profile;
    EXPECT_EQ(ImageTools::rotationProposal(), "90.00");
    list().AddNew({10, 0}, CDimList::line);
    list().GetAt(0)->AddPoint({30, 0});
    list().AddNew({20, 10}, CDimList::countingPoint);
    list().GetAt(1)->selected = true;
    // Without a current dimension, rotation does nothing and asks for no repaint.
    EXPECT_FALSE(tools.RotateSelectedBy(90.0).repaint) << "nothing without a current dimension";

    tools.currentDim = 0;
    // The line from (10,0) to (30,0) turns about its centre (20,0) to upright at x 20; the
    // selected point (20,10), 10 from that centre, turns onto y 0.
    const ToolEffects fx = tools.RotateSelectedBy(90.0);
    EXPECT_TRUE(fx.repaint && fx.setupLinescan && fx.updateProfile);
    const std::vector<CPoint>& pts = list().GetAt(0)->points;
    EXPECT_NEAR(pts[0].x, 20, 1);
    EXPECT_NEAR(pts[1].x, 20, 1);
    EXPECT_NEAR(std::abs(pts[1].y - pts[0].y), 20, 1);
    EXPECT_NEAR(list().GetAt(1)->points[0].y, 0, 1) << "the selected point turned about the same centre";
    // The proposal is the last angle used, kept with two decimals: 90 gives "90.00" and 12.5 gives
    // "12.50".
    EXPECT_EQ(ImageTools::rotationProposal(), "90.00");
    tools.RotateSelectedBy(12.5);
    EXPECT_EQ(ImageTools::rotationProposal(), "12.50");
}

TEST_F(ToolsTest, LineWidthOutsideOneTo399ChangesNothing) {
    struct Case {
        int32_t width, expected;
    };
    // Widths from 1 to 399 apply to the current item and to the list's width for new items; 0,
    // negative values and 400 leave both at 1.
    for (const Case c : {Case{5, 5}, Case{399, 399}, Case{400, 1}, Case{0, 1}, Case{-3, 1}}) {
        list().RemoveAll();
        list().width = 1;
        list().AddNew({0, 0}, CDimList::line);
        list().GetAt(0)->AddPoint({10, 0});
        tools.currentDim = 0;
        // The proposal is the current item's width as plain integer text.
        EXPECT_EQ(tools.lineWidthProposal(), "1");
        const ToolEffects fx = tools.SetLineWidth(c.width);
        EXPECT_EQ(list().GetAt(0)->width, c.expected) << c.width;
        EXPECT_EQ(list().width, c.expected) << "new items take it too";
        EXPECT_TRUE(fx.repaint && fx.updateProfile) << "refreshed either way";
    }
}

TEST_F(ToolsTest, UpdateKeepsIndexesValid) {
    list().AddNew({0, 0}, CDimList::countingPoint);
    tools.currentDim = 1;
    tools.dimInProgress = 1;
    // With one item, index 1 is past the end, so the update sets both indexes to -1.
    tools.OnUpdate(0);
    EXPECT_EQ(tools.currentDim, -1);
    EXPECT_EQ(tools.dimInProgress, -1);
    tools.currentDim = 0;
    tools.dimInProgress = 0;
    tools.OnUpdate(0);
    EXPECT_EQ(tools.dimInProgress, 0) << "kept while it is the current one";
    // Losing focus ends the item in progress.
    tools.OnKillFocus();
    EXPECT_EQ(tools.dimInProgress, -1);
}

TEST_F(ToolsTest, CursorFollowsKeysAndTool) {
    // Shift and Ctrl each give their own cursor; with no key and the select tool the cursor is 0,
    // and the circle tool gives its own.
    EXPECT_EQ(tools.OnMouseMove(MK_SHIFT, {0, 0}).cursor, 4011);
    EXPECT_EQ(tools.OnMouseMove(MK_CONTROL, {0, 0}).cursor, 3813);
    EXPECT_EQ(tools.OnMouseMove(0, {0, 0}).cursor, 0);
    tools.SelectTool(MouseTool::circles);
    EXPECT_EQ(tools.OnMouseMove(0, {0, 0}).cursor, 3809);
}

TEST_F(ToolsTest, RotateAndWidthCommandsAskThroughTheInputDialog) {
    ScopedProfile profile;
    // With no current dimension neither command opens the dialog.
    tools.OnRotateDimensions();
    tools.OnSetLineWidth();
    EXPECT_EQ(user.dialogCount<CInputDlg>(), 0) << "nothing to ask without a current dimension";

    list().AddNew({10, 0}, CDimList::line);
    list().GetAt(0)->AddPoint({30, 0});
    tools.currentDim = 0;
    std::string prompt, proposal;
    // Sets up the next CInputDlg to record its prompt and proposed value, then answer with the
    // given text.
    auto answer = [&](const char* value) {
        user.answerDialog<CInputDlg>([&prompt, &proposal, value](CInputDlg& d) {
            prompt = d.m_prompt;
            proposal = d.m_value;
            d.m_value = value;
        });
    };
    answer("180");
    // 180 degrees about (20,0) swaps the ends, (10,0) and (30,0), and the proposal becomes
    // "180.00".
    tools.OnRotateDimensions();
    EXPECT_EQ(prompt, "Clockwise rotation (degrees)");
    EXPECT_EQ(proposal, "90.00");
    // A reference to the item's points, so later checks see them as each command leaves them.
    const std::vector<CPoint>& pts = list().GetAt(0)->points;
    EXPECT_NEAR(pts[0].x, 30, 1);
    EXPECT_NEAR(pts[1].x, 10, 1);
    EXPECT_EQ(ImageTools::rotationProposal(), "180.00");

    // The next dialog is cancelled: the points stay put, but the views are refreshed.
    user.cancelDialog<CInputDlg>();
    const ToolEffects fx = tools.OnRotateDimensions();
    EXPECT_TRUE(fx.repaint && fx.updateProfile) << "cancel still refreshes";
    EXPECT_NEAR(pts[0].x, 30, 1);

    answer("7");
    // The width dialog proposes the current width "1" and applies the answer 7.
    tools.OnSetLineWidth();
    EXPECT_EQ(prompt, "New line width");
    EXPECT_EQ(proposal, "1");
    EXPECT_EQ(list().GetAt(0)->width, 7);
}
