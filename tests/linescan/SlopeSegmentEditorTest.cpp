// The segment editing of a line-scan view without a screen: a new segment enters the table
// with its first end and is dropped when the drawing is abandoned, an end is grabbed and
// dragged, and the CBV calculation parameters reach the document and the settings.

#include <gtest/gtest.h>

#include <cmath>

#include "linescan/LineScanViewCommands.h"
#include "platform/profile/ProfileIni.h"
#include "shell/InputDlg.h"
#include "support/InContext.h"
#include "support/LineScanTestSupport.h"

namespace {

class SegmentEditing : public ChartFixture {
protected:
    SegmentEditing() {
        doc.OnNewDocument();
        map.chartLeft = 10;
        map.chartBottom = 200;
        map.secondsPerPixel = 0.01;
        map.unitsPerPixel = 0.5;
    }

    // A click: press and release at one point.
    void click(CPoint p) {
        ed.LButtonDown(doc, &map, p);
        ed.LButtonUp(doc, &map, p);
    }

    InContext<TestScanDoc> doc;
    SegmentPixelMap map;
    SlopeSegmentEditor ed;
};

} // namespace

// Client (50, 100) is time (50 - 10) x 0.01 = 0.4 s and value -(100 - 200) x 0.5 = 50;
// client (90, 60) is 0.8 s and 70.
TEST_F(SegmentEditing, TwoClicksDrawASegmentThatEntersWithItsFirstEnd) {
    ed.ToggleDimensionLines(doc);
    ASSERT_EQ(ed.mouseMode, SlopeSegmentEditor::kDrawing);
    EXPECT_TRUE(ed.LButtonDown(doc, &map, {50, 100}).handled);
    EXPECT_EQ(doc.segmentCount(), 0); // nothing counted before it has an end
    EXPECT_TRUE(ed.LButtonUp(doc, &map, {50, 100}).redraw);
    ASSERT_EQ(doc.segmentCount(), 1);
    EXPECT_EQ(doc.segments.unfinished(), 0);
    EXPECT_EQ(doc.selectedSegment, 0);
    EXPECT_EQ(doc.segments.at(0), (SlopeSegment{0.4, 50, 0.4, 50}));
    EXPECT_EQ(ed.mouseMode, SlopeSegmentEditor::kPlacing);
    EXPECT_FALSE(ed.rubberShown());

    EXPECT_TRUE(ed.MouseMove(&map, {90, 60}));
    EXPECT_TRUE(ed.rubberShown());
    EXPECT_EQ(ed.anchor, CPoint(40, -100));
    EXPECT_EQ(ed.end, CPoint(80, -140));
    EXPECT_FALSE(ed.MouseMove(&map, {90, 60})); // no change, no repaint

    click({90, 60});
    ASSERT_EQ(doc.segmentCount(), 1);
    EXPECT_EQ(doc.segments.unfinished(), -1);
    const SlopeSegment& s = doc.segments.at(0);
    EXPECT_DOUBLE_EQ(s.x1, 0.4);
    EXPECT_DOUBLE_EQ(s.y1, 50.0);
    EXPECT_DOUBLE_EQ(s.x2, 0.8);
    EXPECT_DOUBLE_EQ(s.y2, 70.0);
    EXPECT_DOUBLE_EQ(SlopeVelocity(s), 50.0);
    EXPECT_TRUE(doc.IsModified());
    // Still drawing: the next click starts the next segment.
    EXPECT_EQ(ed.mouseMode, SlopeSegmentEditor::kDrawing);
    EXPECT_EQ(doc.selectedSegment, -1);
}

// Esc, or leaving Dimension Lines, while the second end is not placed leaves no segment
// behind; finished ones stay.
TEST_F(SegmentEditing, AnAbandonedSegmentIsDropped) {
    for (bool byEsc : {true, false}) {
        SCOPED_TRACE(byEsc);
        doc.DeleteAllSegments();
        ed = SlopeSegmentEditor();
        ed.ToggleDimensionLines(doc);
        click({50, 100});
        click({90, 60});
        click({120, 100}); // a second one, half made
        ASSERT_EQ(doc.segmentCount(), 2);
        if (byEsc)
            ed.Cancel(doc);
        else
            ed.ToggleDimensionLines(doc);
        EXPECT_EQ(ed.mouseMode, SlopeSegmentEditor::kNormal);
        ASSERT_EQ(doc.segmentCount(), 1);
        EXPECT_EQ(doc.segments.unfinished(), -1);
        EXPECT_DOUBLE_EQ(doc.segments.at(0).x2, 0.8);
        EXPECT_EQ(doc.selectedSegment, -1);
    }
}

// Grabbing within 10 pixels of an end (strictly) makes it the moving end; the drag takes the
// pointer's offset from the end along.
TEST_F(SegmentEditing, AnEndIsGrabbedAndDragged) {
    ASSERT_TRUE(doc.EnsureSegmentTable());
    const SlopeSegment original{0.4, 50, 0.8, 70};
    struct Case {
        CPoint press, release;
        SlopeSegment expected; // after the drag
        bool grabbed;
    } cases[] = {
        // Near the second end (client 90, 60), dragged by (10, -10).
        {{92, 58}, {102, 48}, {0.4, 50, 0.9, 75}, true},
        // Near the first end (client 50, 100): the ends swap, the grabbed one moves.
        {{48, 103}, {58, 93}, {0.8, 70, 0.5, 55}, true},
        // Released where it was pressed: unchanged, but the drag ends.
        {{92, 58}, {92, 58}, original, true},
        // Ten pixels away is outside the box.
        {{100, 60}, {120, 60}, original, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.press.x << "," << c.press.y);
        doc.segments.Clear();
        doc.segments.Append(original);
        doc.selectedSegment = -1;
        ed = SlopeSegmentEditor();
        const SlopeSegmentEditor::Outcome down = ed.LButtonDown(doc, &map, c.press);
        EXPECT_EQ(down.handled, c.grabbed);
        EXPECT_EQ(ed.segmentGrabbed, c.grabbed);
        ed.MouseMove(&map, c.release);
        ed.LButtonUp(doc, &map, c.release);
        EXPECT_EQ(ed.mouseMode, SlopeSegmentEditor::kNormal);
        EXPECT_FALSE(ed.segmentGrabbed);
        const SlopeSegment& s = doc.segments.at(0);
        EXPECT_NEAR(s.x1, c.expected.x1, 1e-12);
        EXPECT_NEAR(s.y1, c.expected.y1, 1e-12);
        EXPECT_NEAR(s.x2, c.expected.x2, 1e-12);
        EXPECT_NEAR(s.y2, c.expected.y2, 1e-12);
    }
}

TEST_F(SegmentEditing, AClickAwayClearsTheSelectionAndDeleteTakesTheSelectedSegment) {
    ASSERT_TRUE(doc.EnsureSegmentTable());
    doc.segments.Append({0.4, 50, 0.8, 70});
    doc.segments.Append({1.0, 10, 1.2, 20});
    click({92, 58});
    ASSERT_EQ(doc.selectedSegment, 0);
    EXPECT_TRUE(ed.CanDelete(doc));
    ed.DeleteSelected(doc);
    ASSERT_EQ(doc.segmentCount(), 1);
    EXPECT_DOUBLE_EQ(doc.segments.at(0).x1, 1.0);

    doc.selectedSegment = 0;
    EXPECT_TRUE(ed.LButtonDown(doc, &map, {300, 150}).handled); // away from every end
    EXPECT_EQ(doc.selectedSegment, -1);
    EXPECT_FALSE(ed.CanDelete(doc));
    // Nothing selected: the chart's own handler takes the click.
    EXPECT_FALSE(ed.LButtonDown(doc, &map, {300, 150}).handled);
}

TEST_F(SegmentEditing, AFullTableOrAViewWithoutTheScanMakesNoSegment) {
    ASSERT_TRUE(doc.EnsureSegmentTable());
    for (int i = 0; i < SlopeSegmentTable::kCapacity; ++i)
        doc.segments.Append({double(i), 0, double(i) + 1, 1});
    ed.ToggleDimensionLines(doc);
    ed.LButtonDown(doc, &map, {50, 100});
    EXPECT_EQ(ed.mouseMode, SlopeSegmentEditor::kNormal);
    EXPECT_EQ(doc.selectedSegment, -1);
    EXPECT_EQ(doc.segmentCount(), SlopeSegmentTable::kCapacity);

    doc.DeleteAllSegments();
    ed = SlopeSegmentEditor();
    ed.ToggleDimensionLines(doc);
    ed.LButtonDown(doc, nullptr, {50, 100});
    EXPECT_TRUE(ed.LButtonUp(doc, nullptr, {50, 100}).handled);
    EXPECT_EQ(doc.segmentCount(), 0);
}

TEST_F(SegmentEditing, CbvParametersAreCheckedAndTheVelocityMethodsExcludeEachOther) {
    CLineScanCbvParamsDlg d(doc);
    EXPECT_FALSE(d.validate());
    struct Case {
        double coeflimit;
        int gap;
        double smoothing;
        int window;
        bool ok;
    } cases[] = {{0.0, 1, 0.05, 15, true},     {1.0, 600, 0.05, 15, true},        {-0.01, 1, 0.05, 15, false},
                 {1.01, 1, 0.05, 15, false},   {0.5, 0, 0.05, 15, false},         {0.5, 601, 0.05, 15, false},
                 {0.5, 1, 0.0, 1, true},       {0.5, 1, 1.0, 10000, true},        {0.5, 1, 1.01, 15, false},
                 {0.5, 1, -0.01, 15, false},   {0.5, 1, std::nan(""), 15, false}, {0.5, 1, 0.05, 0, false},
                 {0.5, 1, 0.05, 10001, false}, {0.5, 1, 0.05, -2, false}};
    for (const Case& c : cases) {
        d.settings.coeflimit = c.coeflimit;
        d.settings.gap = c.gap;
        d.settings.smoothing = c.smoothing;
        d.settings.correlpeakwindow = c.window;
        EXPECT_EQ(!d.validate().has_value(), c.ok)
            << c.coeflimit << " " << c.gap << " " << c.smoothing << " " << c.window;
    }
    d.SetDoHough(true);
    d.SetCorrel2Velo(true);
    EXPECT_FALSE(d.settings.dohough);
    d.SetDoHough(true);
    EXPECT_FALSE(d.settings.correl2velo);
    d.SetDoHough(false);
    EXPECT_FALSE(d.settings.correl2velo);
}

TEST_F(SegmentEditing, CbvParametersOkWritesTheDocumentAndTheSettingsAndRecalculates) {
    ASSERT_NE(startScan(doc, 60, 40, 1), nullptr);
    ASSERT_NE(doc.traces.cbv, nullptr);
    doc.traces.cbv->data->fill(7.0);
    script.answerDialog<CLineScanCbvParamsDlg>([](CLineScanCbvParamsDlg& d) {
        d.settings.coeflimit = 0.35;
        d.settings.gap = 3;
        d.settings.filter = 2;
        d.settings.houghmin = 80.0;
        d.SetCorrel2Velo(true);
    });
    ASSERT_TRUE(EditLineScanCbvParameters(doc));
    EXPECT_DOUBLE_EQ(doc.settings.coeflimit, 0.35);
    EXPECT_EQ(doc.settings.gap, 3);
    EXPECT_EQ(doc.settings.filter, 2);
    EXPECT_TRUE(doc.settings.correl2velo);
    EXPECT_EQ(theProfile.GetInt("correlation", "coeflimit", 0), 350);
    EXPECT_EQ(theProfile.GetInt("correlation", "gap", 0), 3);
    EXPECT_EQ(theProfile.GetInt("correlation", "filter", 0), 2);
    EXPECT_EQ(theProfile.GetInt("correlation", "correl2velo", 0), 1);
    EXPECT_EQ(theProfile.GetInt("linescan", "houghmin", 0), 80);
    EXPECT_EQ(theProfile.GetInt("linescan", "houghlowpass", -1), doc.settings.houghlowpass);
    // Recalculated: every row has its velocity or -1.0 again.
    EXPECT_NE(doc.traces.cbv->data->getValue(30), 7.0);

    script.cancelDialog<CLineScanCbvParamsDlg>();
    EXPECT_FALSE(EditLineScanCbvParameters(doc));
}

TEST_F(SegmentEditing, InterpolateResamplesTheActiveTraceToTheSizeAsked) {
    C2DTrace* band = startScan(doc, 20, 30, 1);
    ASSERT_NE(band, nullptr);
    doc.SetModifiedFlag(false);
    script.answerDialog<CInputDlg>([](CInputDlg& d) {
        EXPECT_EQ(d.m_prompt, "Enter new size");
        EXPECT_EQ(d.m_value, "2048");
        d.m_value = "45";
    });
    InterpolateTrace(doc, band);
    EXPECT_EQ(band->data->width, 45u);
    EXPECT_TRUE(doc.IsModified());
    // Cancelled, or a size no row holds: the trace stays, the document is still marked.
    for (const char* answer : {"", "0", "70000"}) {
        doc.SetModifiedFlag(false);
        if (*answer == 0)
            script.cancelDialog<CInputDlg>();
        else
            script.answerDialog<CInputDlg>([answer](CInputDlg& d) { d.m_value = answer; });
        InterpolateTrace(doc, band);
        EXPECT_EQ(band->data->width, 45u) << answer;
        EXPECT_TRUE(doc.IsModified());
    }
}
