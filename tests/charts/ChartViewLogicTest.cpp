// The chart view's arithmetic without a screen: scroll range and position,
// time zoom and its anchor, selection, clicks and drags, keys, value scaling
// by Y group, status texts, trace removal, live scrolling and markers.

#include <gtest/gtest.h>

#include <limits>
#include <regex>

#include "charts/ChartMarker.h"
#include "charts/ChartViewLogic.h"
#include "charts/ChartViewLogicTestSupport.h"
#include "charts/ScreenTrace.h"
#include "shell/Registrations.h"
#include "shell/UserSettings.h"
#include "signal/C2DTrace.h"
#include "signal/ZZTrace.h"
#include "support/InContext.h"
#include "support/ZchartDocTestSupport.h"

namespace {

class ChartViewLogicTest : public ChartFixture {
protected:
    // In a context: its clicks follow the chart windows' marker mode, and its markers take
    // their automatic labels from the program's count.
    InContext<TestChartDoc> doc;
};

// Sample k of the ramp is k; the y scale maps it straight to pixels.
double rampFromZero(uint32_t k) {
    return double(k);
}

TEST_F(ChartViewLogicTest, ScrollFactorIsSinglePrecisionSoTheLastPositionIsNineHundredNinetyNine) {
    LogicView view(doc, 400, 200);
    addDoubleTrace(doc, 1000, 0.01, 0.01, rampFromZero);
    ChartViewLogic& l = view.logic;
    EXPECT_EQ(l.scrollFactor, 0.6f);
    EXPECT_NE(double(l.scrollFactor), 0.6);
    l.Scroll(ChartViewLogic::kThumbTrack, 1000); // trunc(1000 x 0.60000002) = 600
    EXPECT_EQ(l.scrollOrigin, 600);
    EXPECT_EQ(l.scrollPos, 999);
    EXPECT_EQ(view.scrollBar, 999);
    EXPECT_EQ(view.timeRulerOrigin, 600);
}

TEST_F(ChartViewLogicTest, ScrollCodesMoveTheOriginAsTheScrollBarAndKeysAsk) {
    LogicView view(doc, 400, 200);
    addDoubleTrace(doc, 1000, 0.01, 0.01, rampFromZero); // pixels [0, 1000)
    ChartViewLogic& l = view.logic;
    struct Case {
        int32_t code, position, from, expected;
    } cases[] = {
        {ChartViewLogic::kLineLeft, 0, 100, 99},
        {ChartViewLogic::kLineLeft, 3, 100, 96},
        {ChartViewLogic::kLineRight, 0, 100, 101},
        {ChartViewLogic::kPageLeft, 0, 500, 140},
        {ChartViewLogic::kPageRight, 0, 100, 460},
        {ChartViewLogic::kThumbTrack, 500, 0, 300},
        {ChartViewLogic::kTop, 0, 321, 0},
        {ChartViewLogic::kBottom, 0, 0, 600},
        {4, 0, 123, 123}, // thumb position: nothing
    };
    for (const Case& c : cases) {
        l.scrollOrigin = c.from;
        l.liveFraction = 2.5;
        l.Scroll(c.code, c.position);
        EXPECT_EQ(l.scrollOrigin, c.expected) << "code " << c.code;
        EXPECT_EQ(l.liveFraction, 0.0);
    }
    // Page: 0.9 of the width; without an active trace nothing moves.
    l.activeTrace = nullptr;
    l.scrollOrigin = 5;
    l.Scroll(ChartViewLogic::kPageRight);
    EXPECT_EQ(l.scrollOrigin, 5);
}

TEST_F(ChartViewLogicTest, ZoomKeepsTheStartTheEndOrTheCentreWhereTheyWere) {
    struct Case {
        const char* what;
        int32_t origin;
        int32_t code;
        int32_t expectedOrigin;
        double secondsPerPixel;
        int32_t selectionStart, selectionEnd;
    } cases[] = {
        // 1000 samples at 0.01 s, 0.01 s per pixel: pixels [0, 1000), a 400-pixel chart.
        // In: 0.005 s per pixel, out: 0.02. The selection, pixels 100 to 200, is 1 s to 2 s:
        // pixels 200 to 400 at 0.005 s, 50 to 100 at 0.02 s.
        {"start shown, zoom in", 0, ChartViewLogic::kZoomIn, 0, 0.005, 200, 400},
        {"end shown, zoom in", 600, ChartViewLogic::kZoomIn, 1600, 0.005, 200, 400}, // 2000 - 400
        {"middle, zoom in", 300, ChartViewLogic::kZoomIn, 800, 0.005, 200, 400},     // centre 500 -> 1000
        {"middle, zoom out", 300, ChartViewLogic::kZoomOut, 50, 0.02, 50, 100},      // centre 500 -> 250
        {"end shown, zoom out", 600, ChartViewLogic::kZoomOut, 100, 0.02, 50, 100},  // end 500 - 400
        {"start shown, zoom out", 0, ChartViewLogic::kZoomOut, 0, 0.02, 50, 100},
    };
    for (const Case& c : cases) {
        TestChartDoc d;
        LogicView view(d, 400, 200);
        ZZTrace* t = addDoubleTrace(d, 1000, 0.01, 0.01, rampFromZero);
        ChartViewLogic& l = view.logic;
        l.scrollOrigin = c.origin;
        l.selectionStart = 100;
        l.selectionEnd = 200;
        l.Scroll(c.code);
        EXPECT_DOUBLE_EQ(l.secondsPerPixel, c.secondsPerPixel) << c.what;
        EXPECT_EQ(l.scrollOrigin, c.expectedOrigin) << c.what;
        // The selection keeps its times; the trace remembers the new scale.
        EXPECT_EQ(l.selectionStart, c.selectionStart) << c.what;
        EXPECT_EQ(l.selectionEnd, c.selectionEnd) << c.what;
        EXPECT_DOUBLE_EQ(t->displayXScale, c.secondsPerPixel) << c.what;
    }
}

TEST_F(ChartViewLogicTest, ATimeScaleThatIsNoNumberIsRefused) {
    LogicView view(doc, 400, 200);
    addDoubleTrace(doc, 1000, 0.01, 0.01, rampFromZero);
    for (double s :
         {0.0, -1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_FALSE(view.logic.SetSecondsPerPixel(s));
        EXPECT_DOUBLE_EQ(view.logic.secondsPerPixel, 0.01);
    }
}

TEST_F(ChartViewLogicTest, AClickWithoutDraggingLeavesNoSelectionAndPicksTheNearestTrace) {
    LogicView view(doc, 400, 200);
    ZZTrace* low = addDoubleTrace(doc, 400, 1.0, 1.0, [](uint32_t) { return 10.0; });
    ZZTrace* high = addDoubleTrace(doc, 400, 1.0, 1.0, [](uint32_t) { return 100.0; });
    ChartViewLogic& l = view.logic;
    ASSERT_EQ(l.activeTrace, high);
    const int32_t left = l.chartRect.left, bottom = l.chartRect.bottom;
    struct Case {
        int32_t y; // client y
        ZZTrace* expected;
    } cases[] = {
        {bottom - 12, low},  // 2 pixels above the low trace
        {bottom - 90, high}, // 10 below the high one
        {bottom - 55, high}, // 45 from either: beyond the cursor width, the active one stays
        {bottom - 40, low},  // 30 from the low trace
    };
    for (const Case& c : cases) {
        l.MouseMove(left + 50, c.y, false);
        ASSERT_TRUE(l.LButtonDown());
        l.LButtonUp(left + 50, c.y, true);
        EXPECT_FALSE(l.hasSelection());
        EXPECT_EQ(l.activeTrace, c.expected) << "y " << c.y;
    }
    // The crosshair follows the active trace.
    l.SetActiveTrace(low);
    l.MouseMove(left + 20, bottom - 150, false);
    EXPECT_EQ(l.cursorY, -10);
    EXPECT_EQ(view.marks, std::make_pair(bottom - 10, 20));
}

TEST_F(ChartViewLogicTest, GetSelectionOnARingTraceAcrossItsWrapGivesFirstAboveLast) {
    LogicView view(doc, 400, 200);
    ZZTrace* t = addDoubleTrace(doc, 100, 1.0, 1.0, rampFromZero);
    t->wrap = 1;
    t->head = 80;
    ChartViewLogic& l = view.logic;
    int32_t first = -1, last = -1;
    // No selection: the whole ring, oldest to newest.
    EXPECT_TRUE(l.GetSelection(t, &first, &last));
    EXPECT_EQ(first, 80);
    EXPECT_EQ(last, 79);
    l.selectionStart = 30; // ring 10
    l.selectionEnd = 10;   // ring 90
    EXPECT_TRUE(l.GetSelection(t, &first, &last));
    EXPECT_EQ(l.selectionStart, 10); // ordered
    EXPECT_EQ(first, 90);
    EXPECT_EQ(last, 10);
    EXPECT_GT(first, last);
    // A trace the view does not show.
    ZZTrace other(SAMPLE_DOUBLE, 4);
    EXPECT_FALSE(l.GetSelection(&other, &first, &last));
}

TEST_F(ChartViewLogicTest, DraggingPastTheRightEdgeScrollsOnePixelPerMoveAndExtendsTheSelection) {
    LogicView view(doc, 400, 200);
    addDoubleTrace(doc, 2000, 1.0, 1.0, rampFromZero);
    ChartViewLogic& l = view.logic;
    const int32_t left = l.chartRect.left, right = l.chartRect.right, bottom = l.chartRect.bottom;
    l.MouseMove(left + 350, bottom - 5, false);
    ASSERT_TRUE(l.LButtonDown());
    EXPECT_EQ(l.selectionStart, 350);
    l.MouseMove(left + 390, bottom - 5, true);
    EXPECT_EQ(l.selectionEnd, 390);
    for (int i = 1; i <= 3; ++i) {
        l.MouseMove(right + 10, bottom - 5, true);
        EXPECT_EQ(l.scrollOrigin, i);
        EXPECT_EQ(l.selectionEnd, i - 1 + 400);
        EXPECT_EQ(l.cursorX, 399);
    }
    // Left of the chart scrolls back, the selection's end with it.
    l.MouseMove(left - 5, bottom - 5, true);
    EXPECT_EQ(l.scrollOrigin, 2);
    EXPECT_EQ(l.selectionEnd, 2);
    EXPECT_EQ(l.cursorX, 0);
    l.LButtonUp(left - 5, bottom - 5, true);
    EXPECT_EQ(l.selectionStart, 2);
    EXPECT_EQ(l.selectionEnd, 350);
    // Ordered on release: dx = 348 pixels of 1 s.
    EXPECT_EQ(l.DxStatus(), "dx = 348.000 ");
}

TEST_F(ChartViewLogicTest, ScalingByKeysReachesEveryTraceOfTheActiveYGroupOnly) {
    LogicView view(doc, 400, 200);
    ZZTrace* a = addDoubleTrace(doc, 100, 1.0, 1.0, rampFromZero);
    ZZTrace* b = addDoubleTrace(doc, 100, 1.0, 1.0, rampFromZero);
    ZZTrace* c = addDoubleTrace(doc, 100, 1.0, 1.0, rampFromZero);
    ZZTrace* alone = addDoubleTrace(doc, 100, 1.0, 1.0, rampFromZero);
    a->yGroup = b->yGroup = 3;
    c->yGroup = 0;
    alone->yGroup = -1;
    ChartViewLogic& l = view.logic;
    l.SetActiveTrace(a);
    l.KeyDown(kKeyUp, 1, false, 0);
    EXPECT_DOUBLE_EQ(a->displayYScale, 0.5);
    EXPECT_DOUBLE_EQ(b->displayYScale, 0.5);
    EXPECT_DOUBLE_EQ(c->displayYScale, 1.0);
    EXPECT_DOUBLE_EQ(alone->displayYScale, 1.0);
    EXPECT_DOUBLE_EQ(view.valueRulerScale, 0.5);
    l.SetActiveTrace(alone);
    l.KeyDown(kKeyDown, 1, false, 0);
    EXPECT_DOUBLE_EQ(alone->displayYScale, 2.0);
    EXPECT_DOUBLE_EQ(a->displayYScale, 0.5);
    // The value ruler's shift codes move the group together too.
    l.SetActiveTrace(b);
    struct Case {
        int32_t code, value, offset;
    } shifts[] = {{0, 0, 2}, {1, 0, 0}, {5, 7, 7}, {9, 0, 7}};
    for (const Case& s : shifts) {
        l.OnValueRuler(s.code, s.value);
        EXPECT_EQ(a->displayYOffset, s.offset) << "code " << s.code;
        EXPECT_EQ(b->displayYOffset, s.offset) << "code " << s.code;
        EXPECT_EQ(alone->displayYOffset, 0);
    }
    l.OnValueRuler(3, 0);
    EXPECT_DOUBLE_EQ(a->displayYScale, 1.0);
    // Auto scale: the largest value (99) spans the chart's 200 pixels.
    l.AutoScaleActiveTrace();
    EXPECT_DOUBLE_EQ(b->displayYScale, 99.0 / 200.0);
}

// Auto scale keeps every value on the chart: values all above zero span zero to the
// largest, as before; values below zero span the lowest to the highest (or zero) instead
// of lying under the chart's bottom. Fitting the time axis shows every sample across the
// width from the first.
TEST_F(ChartViewLogicTest, AutoScaleAndTimeFitShowEveryValueAndEverySample) {
    const struct {
        double from, to, bottom, top; // the trace runs from..to; the chart should show bottom..top
    } cases[] = {{10, 99, 0, 99}, {-50, -10, -50, 0}, {-30, 70, -30, 70}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " .. " << c.to);
        TestChartDoc chart;
        LogicView view(chart, 400, 200);
        ZZTrace* t = addDoubleTrace(chart, 50, 0.004, 1.0,
                                    [&](uint32_t k) { return c.from + (c.to - c.from) * k / 49.0; });
        ChartViewLogic& l = view.logic;
        ASSERT_EQ(l.activeTrace, t);
        l.ShiftActiveTrace(7); // a shift the user made before
        l.AutoScaleActiveTrace();
        const CScreenTrace* st = l.activeScreenTrace();
        ASSERT_NE(st, nullptr);
        EXPECT_NEAR(st->PixelToValue(0), c.bottom, st->unitsPerPixel);
        EXPECT_NEAR(st->PixelToValue(-200), c.top, st->unitsPerPixel);

        // 50 samples of 4 ms: 0.2 s across the 400 pixels, wherever the view was.
        l.Scroll(ChartViewLogic::kPageRight);
        l.FitTimeAxis();
        EXPECT_DOUBLE_EQ(l.secondsPerPixel, 0.2 / 400);
        EXPECT_EQ(l.scrollOrigin, st->firstPixel);
        // The last sample within the chart, in its last sample's width of 8 pixels.
        EXPECT_LE(st->lastPixel - st->firstPixel, 400);
        EXPECT_GT(st->lastPixel - st->firstPixel, 400 - 8);
    }
}

TEST_F(ChartViewLogicTest, DeletingATraceClearsTheActiveSourceAndResultReferences) {
    LogicView view(doc, 400, 200);
    ZZTrace* a = addDoubleTrace(doc, 100, 1.0, 1.0, rampFromZero);
    ZZTrace* b = addDoubleTrace(doc, 100, 1.0, 1.0, rampFromZero);
    ChartViewLogic& l = view.logic;
    l.sourceTrace = b;
    l.resultTrace = b;
    ASSERT_EQ(l.activeTrace, b);
    doc.DeleteTrace(b, true);
    EXPECT_EQ(l.sourceTrace, nullptr);
    EXPECT_EQ(l.resultTrace, nullptr);
    EXPECT_EQ(l.activeTrace, a); // the next one
    EXPECT_EQ(l.screenTraces.size(), 1u);
    EXPECT_EQ(l.screenTraces.Lookup(b), nullptr);
    l.sourceTrace = a;
    doc.DeleteTrace(a, true);
    EXPECT_EQ(l.activeTrace, nullptr);
    EXPECT_EQ(l.sourceTrace, nullptr);
    EXPECT_TRUE(l.screenTraces.empty());
    EXPECT_EQ(l.TraceStatus(), "");
}

TEST_F(ChartViewLogicTest, StatusTextsReadTheActiveTraceUnderTheCursor) {
    LogicView view(doc, 400, 200);
    ZZTrace* t = addDoubleTrace(doc, 100, 0.5, 0.5, [](uint32_t k) { return 2.0 * k; });
    t->name = "flow";
    t->yUnits = "mm/s";
    t->xUnits = "s";
    t->yScale = 0.5;
    t->yOffset = 1.0;
    ChartViewLogic& l = view.logic;
    l.SetActiveTrace(t);
    const int32_t left = l.chartRect.left, bottom = l.chartRect.bottom;
    l.MouseMove(left + 10, bottom - 3, false);
    struct Case {
        std::string text, expected;
    } cases[] = {
        {view.status[0], "0:flow"},
        {view.status[1], "x = 5.000 s"},
        {view.status[2], "y = 11.000 mm/s"}, // 20 x 0.5 + 1
        {view.status[3], ""},
        {view.status[4], ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected);
    // Off the trace the value reads 0.
    l.MouseMove(left + 150, bottom - 3, false);
    EXPECT_EQ(view.status[2], "y = 0.000 mm/s");
    // While running: no x, the newest value.
    doc.running = true;
    EXPECT_EQ(l.XStatus(), "");
    EXPECT_EQ(l.YStatus(), "y = 100.000 mm/s"); // 198 x 0.5 + 1
    doc.running = false;

    // A spectrum: its intensity read-out.
    auto* s = new C2DTrace(SAMPLE_2D_U16, 10, 4);
    s->sampleInterval = 0.5;
    s->displayXScale = 0.5;
    ASSERT_TRUE(doc.AddTrace(s, true));
    l.SetActiveTrace(s);
    l.MouseMove(left + 2, bottom - 1, false);
    EXPECT_TRUE(std::regex_match(view.status[4], std::regex(R"(-?\d+\.\d\d FS=  500 OS=    0)")))
        << view.status[4];
    EXPECT_EQ(view.status[0], "1:");
}

TEST_F(ChartViewLogicTest, NewTracesFromTheSelectionAndTheCommonSelectionOfTwoTraces) {
    LogicView view(doc, 400, 200);
    ZZTrace* src = addDoubleTrace(doc, 200, 0.5, 1.0, rampFromZero); // pixels [0, 100)
    ChartViewLogic& l = view.logic;
    l.selectionStart = 80;
    l.selectionEnd = 20;
    src->yGroup = 7;
    ZZTrace* made = l.NewTraceLike(src, SAMPLE_FLOAT, true, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->data->count, 120u); // 60 pixels x 1 s / 0.5 s
    EXPECT_EQ(made->startMs, 20000);
    EXPECT_EQ(made->yGroup, 7);
    EXPECT_EQ(l.sourceSelectionStart, 80);
    // Shown: a destination from pixel 50 on.
    made->setStartTime(50.0);
    doc.UpdateAllViews(nullptr);
    int32_t sf = 0, sl = 0, df = 0;
    EXPECT_TRUE(l.GetCommonSelection(src, &sf, &sl, made, &df));
    EXPECT_EQ(sf, 100); // pixel 50
    EXPECT_EQ(sl, 160); // pixel 80
    EXPECT_EQ(df, 0);
    // Nothing in common: the message.
    l.sourceSelectionStart = 10;
    l.sourceSelectionEnd = 40;
    EXPECT_FALSE(l.GetCommonSelection(src, &sf, &sl, made, &df));
    EXPECT_TRUE(script.shown("No common selection between Source and Destination traces"));
}

// ---------------------------------------------------------------------------
// Live scrolling and markers

TEST_F(ChartViewLogicTest, FractionsOfAPixelAccumulateSoTheChartMovesExactlyWithTime) {
    LogicView view(doc, 400, 200);
    addDoubleTrace(doc, 10000, 0.0625, 0.0625, rampFromZero);
    ChartViewLogic& l = view.logic;
    ASSERT_TRUE(l.SetSecondsPerPixel(0.0625));
    for (int call = 1; call <= 40; ++call) {
        const size_t before = view.liveScrolls.size();
        l.AdvanceLiveScroll(0.015625);
        EXPECT_EQ(view.liveScrolls.size() - before, call % 4 == 0 ? 1u : 0u) << "call " << call;
    }
    int32_t total = 0;
    for (const auto& s : view.liveScrolls)
        total += s.second;
    EXPECT_EQ(total, 10);
    EXPECT_EQ(l.liveScrolled, 10);
    // A user scroll starts the count again.
    l.Scroll(ChartViewLogic::kLineLeft);
    EXPECT_EQ(l.liveScrolled, 0);
    EXPECT_EQ(l.liveFraction, 0.0);
}

TEST_F(ChartViewLogicTest, ATraceEndingInsideTheChartScrollsOnlyThePartLeftOfItsEnd) {
    LogicView view(doc, 400, 200);
    addDoubleTrace(doc, 150, 1.0, 1.0, rampFromZero);
    ChartViewLogic& l = view.logic;
    const CRect rect = l.LiveScrollRect();
    EXPECT_EQ(rect.left, l.chartRect.left);
    EXPECT_EQ(rect.right, l.chartRect.left + 150);
    l.scrollOrigin = 200; // the trace ends before the chart: the whole chart
    EXPECT_EQ(l.LiveScrollRect().right, l.chartRect.right);
    TestChartDoc empty;
    LogicView none(empty, 400, 200);
    none.logic.ScrollLive(3);
    EXPECT_TRUE(none.liveScrolls.empty());
}

// A chart opens at the recording: at the earliest run-start mark still on its first trace,
// with a recording shorter than the chart ending at the right edge; without such a mark at
// the trace's start, as before.
TEST_F(ChartViewLogicTest, AChartOpensAtTheEarliestRunStillOnItsFirstTrace) {
    struct Mark {
        const char* label;
        double x;
    };
    struct Case {
        const char* what;
        std::vector<Mark> marks;
        int32_t origin;
    };
    // 1000 samples, 0.1 s apart and per pixel: pixels [0, 1000); the chart is 600 wide.
    const Case cases[] = {
        {"no marks", {}, 0},
        {"a run from 30 s", {{"start", 30.0}}, 300},
        {"the earliest of two runs", {{"start", 50.0}, {"start", 20.0}}, 200},
        {"a run shorter than the chart", {{"start", 70.0}}, 400},
        {"a run that left the ring, and other marks", {{"start", -5.0}, {"7", 30.0}, {"start", 150.0}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestChartDoc chart;
        auto* t = new ZZTrace(SAMPLE_DOUBLE, 1000);
        t->sampleInterval = 0.1;
        t->displayXScale = 0.1;
        ASSERT_TRUE(chart.AddTrace(t, false));
        for (const Mark& m : c.marks) {
            auto* marker = new CMarker;
            marker->label = m.label;
            marker->x = m.x;
            chart.content.markers.AddTail(marker);
        }
        LogicView view(chart, 600, 200);
        chart.UpdateAllViews(nullptr);
        EXPECT_EQ(view.logic.scrollOrigin, c.origin);
        EXPECT_EQ(view.timeRulerOrigin, c.origin);

        // Later updates leave the place the user scrolled to.
        view.logic.Scroll(ChartViewLogic::kTop);
        chart.UpdateAllViews(nullptr);
        EXPECT_EQ(view.logic.scrollOrigin, 0);
    }
}

TEST_F(ChartViewLogicTest, RunTwiceInsertsOneStartMarkerAndKeysMarkTheNewestSample) {
    LogicView view(doc, 400, 200);
    addDoubleTrace(doc, 1000, 1.0, 1.0, rampFromZero);
    ChartViewLogic& l = view.logic;
    const std::regex stamp(R"(\d\d:\d\d:\d\d \d\d/\d\d/\d\d\r\n)");
    l.StartMonitor();
    l.StartMonitor();
    ASSERT_TRUE(doc.running);
    ASSERT_EQ(doc.content.markers.GetCount(), 1);
    const CMarker* start = doc.content.markers.MarkerAt(doc.content.markers.GetHeadPosition());
    EXPECT_EQ(start->label, "start");
    EXPECT_DOUBLE_EQ(start->x, 1000.0); // the end at the right edge
    EXPECT_TRUE(std::regex_match(start->text, stamp)) << start->text;
    EXPECT_EQ(l.scrollOrigin, 600);
    EXPECT_EQ(l.cursorX, 400);

    // A letter marks the newest sample once, however long the key is held.
    l.KeyDown(0, 1, false, 'k');
    l.KeyDown(0, 1, true, 'k');
    // Space (insert at cursor) while running: the next automatic label.
    registrationsOf(doc).markerLabelCounter = 7;
    l.InsertMarkerAtCursor();
    ASSERT_EQ(doc.content.markers.GetCount(), 3);
    POSITION pos = doc.content.markers.GetHeadPosition();
    doc.content.markers.GetNext(pos);
    const CMarker* key = doc.content.markers.MarkerAt(pos);
    doc.content.markers.GetNext(pos);
    const CMarker* space = doc.content.markers.MarkerAt(pos);
    EXPECT_EQ(key->label, "k");
    EXPECT_DOUBLE_EQ(key->x, 999.0);
    EXPECT_TRUE(std::regex_match(key->text, stamp));
    EXPECT_EQ(space->label, "7");
    EXPECT_DOUBLE_EQ(space->x, 999.0);
    EXPECT_TRUE(std::regex_match(space->text, stamp));
    // Every view has an item for each.
    EXPECT_EQ(l.markerItems.GetCount(), 3);

    // While running a click neither selects nor picks a trace.
    EXPECT_FALSE(l.LButtonDown());
    l.StopMonitor();
    EXPECT_FALSE(doc.running);
    // Stopped: a key inserts nothing, a click in marker mode marks the cursor.
    l.KeyDown(0, 1, false, 'q');
    EXPECT_EQ(doc.content.markers.GetCount(), 3);
    doc.chartUserSettings().markerMode = 1;
    l.MouseMove(l.chartRect.left + 25, l.chartRect.bottom - 2, false);
    EXPECT_FALSE(l.LButtonDown());
    ASSERT_EQ(doc.content.markers.GetCount(), 4);
    EXPECT_DOUBLE_EQ(doc.content.markers.MarkerAt(doc.content.markers.GetTailPosition())->x, 625.0);
}

} // namespace
