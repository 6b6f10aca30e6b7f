// The chart's editing commands on a view without a screen: the clipboard record of a
// trace and its markers, Copy, Cut, Delete and Paste through the scripted user's
// clipboard, Trace Properties and the commands' update rules.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "charts/ChartMarker.h"
#include "charts/ChartViewLogic.h"
#include "charts/ChartViewLogicTestSupport.h"
#include "charts/TraceClipboard.h"
#include "charts/TraceEditCommands.h"
#include "charts/TracePropertiesDlg.h"
#include "platform/framework/Archive.h"
#include "signal/ZZTrace.h"
#include "support/InContext.h"
#include "support/ZchartDocTestSupport.h"

namespace {

double ramp(uint32_t k) {
    return double(k + 1);
}

// A ramp of n samples at 0.01 s, shown at 0.01 s per pixel, starting at startSeconds.
ZZTrace* addEditRamp(ZchartDoc& doc, uint32_t n, double startSeconds, const std::string& name = "flow") {
    auto* t = new ZZTrace(SAMPLE_DOUBLE, n);
    t->sampleInterval = 0.01;
    t->displayXScale = 0.01;
    t->setStartTime(startSeconds);
    t->setName(name);
    for (uint32_t k = 0; k < n; ++k)
        t->data->set(k, ramp(k));
    EXPECT_TRUE(doc.AddTrace(t, true));
    return t;
}

std::vector<double> markerTimes(const CMarkerList& list) {
    std::vector<double> out;
    for (const CObject* obj : list)
        out.push_back(static_cast<const CMarker*>(obj)->x);
    return out;
}

class TraceEditing : public ChartFixture {
protected:
    PastedTrace clipboardTrace() {
        auto it = script.clipboard.find(kTraceClipboardFormat);
        if (it == script.clipboard.end()) {
            ADD_FAILURE() << "nothing on the clipboard";
            return {};
        }
        return traceFromClipboardBytes(it->second);
    }
    size_t traceCount(const ZchartDoc& d) const {
        size_t n = 0;
        for (const CObject* obj : d.content.traces)
            n += obj != nullptr;
        return n;
    }

    InContext<TestChartDoc> doc; // its markers follow the chart windows' Edit New Marks
    LogicView view{doc, 400, 200};
};

// The whole trace goes with every marker of its span, their times counted from the
// trace's first pixel; markers before and after it stay behind.
TEST_F(TraceEditing, CopyWithoutSelectionTakesTheWholeTraceAndTheMarkersOfItsSpanRebased) {
    addEditRamp(doc, 1000, 0.5); // pixels [50, 1050)
    for (double x : {0.25, 0.6, 10.0, 11.0})
        ASSERT_TRUE(doc.NewMarker(&view, x, nullptr, nullptr));
    ASSERT_TRUE(copyActiveTrace(view.logic));
    PastedTrace pasted = clipboardTrace();
    ASSERT_TRUE(pasted.trace && pasted.trace->data);
    EXPECT_EQ(pasted.trace->data->count, 1000u);
    EXPECT_EQ(pasted.trace->data->getValue(999), 1000.0);
    EXPECT_EQ(pasted.trace->name, "flow");
    const std::vector<double> times = markerTimes(*pasted.markers);
    ASSERT_EQ(times.size(), 2u);
    EXPECT_NEAR(times[0], 0.1, 1e-9);
    EXPECT_NEAR(times[1], 9.5, 1e-9);
}

// Cut of a selection: the copy starts at 0 s and holds the selected samples; the trace
// keeps its length with those samples 0.
TEST_F(TraceEditing, CutOfASelectionClearsItsSamplesAndPutsTheRangeOnTheClipboard) {
    ZZTrace* t = addEditRamp(doc, 1000, 0.0);
    view.logic.selectionStart = 200;
    view.logic.selectionEnd = 100; // dragged leftwards
    script.answers.push_back(IDYES);
    ASSERT_TRUE(cutOrDelete(view.logic, {true, 11018, 11019}));
    EXPECT_TRUE(script.shown("cut selected data from flow trace"));
    ASSERT_EQ(t->data->count, 1000u);
    EXPECT_EQ(t->data->getValue(99), 100.0);
    for (uint32_t k = 100; k < 200; ++k)
        ASSERT_EQ(t->data->getValue(k), 0.0) << k;
    EXPECT_EQ(t->data->getValue(200), 201.0);
    PastedTrace pasted = clipboardTrace();
    ASSERT_TRUE(pasted.trace && pasted.trace->data);
    EXPECT_EQ(pasted.trace->startMs, 0);
    EXPECT_GE(pasted.trace->data->count, 100u);
    EXPECT_EQ(pasted.trace->data->getValue(0), 101.0);
}

// On a ring the selection may run over the ring's end: both pieces are cleared, as
// both were copied.
TEST_F(TraceEditing, CutOfASelectionOverTheRingsEndClearsBothPieces) {
    auto* t = new ZZTrace(SAMPLE_DOUBLE, 100);
    t->sampleInterval = 0.01;
    t->displayXScale = 0.01;
    t->setWrap(1);
    t->setHead(60);
    t->setName("ring");
    for (uint32_t k = 0; k < 100; ++k)
        t->data->set(k, ramp(k));
    ASSERT_TRUE(doc.AddTrace(t, true));
    view.logic.selectionStart = 30; // ring index 90
    view.logic.selectionEnd = 50;   // ring index 10
    script.answers.push_back(IDYES);
    ASSERT_TRUE(cutOrDelete(view.logic, {true, 11018, 11019}));
    for (uint32_t k : {90u, 95u, 99u, 0u, 9u})
        EXPECT_EQ(t->data->getValue(k), 0.0) << k;
    EXPECT_EQ(t->data->getValue(89), 90.0);
    EXPECT_EQ(t->data->getValue(10), 11.0);
    PastedTrace pasted = clipboardTrace();
    ASSERT_TRUE(pasted.trace && pasted.trace->data);
    EXPECT_EQ(pasted.trace->data->getValue(0), 91.0);
    EXPECT_EQ(pasted.trace->data->getValue(10), 1.0);
}

// A cut changes data only once its copy is on the clipboard: an empty trace cannot be
// copied, so it stays, and what the clipboard held stays too.
TEST_F(TraceEditing, CutKeepsTheDataWhenTheCopyFailsOrTheUserSaysNo) {
    struct Case {
        const char* name;
        uint32_t samples;
        int answer;
        bool deleted;
        const char* said; // besides the question; null: nothing
    };
    const Case cases[] = {
        {"empty trace", 0, IDYES, false, "The trace empty holds no samples: nothing was copied."},
        {"answered no", 10, IDNO, false, nullptr},
        {"copied", 10, IDYES, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestChartDoc d;
        LogicView v(d, 400, 200);
        auto* t = new ZZTrace(SAMPLE_DOUBLE, 10);
        t->data->setCount(c.samples);
        t->setName("empty");
        ASSERT_TRUE(d.AddTrace(t, true));
        ASSERT_EQ(v.logic.activeTrace, t);
        script.messages.clear();
        script.clipboard[kTraceClipboardFormat] = {1, 2, 3};
        script.answers.push_back(c.answer);
        EXPECT_EQ(cutOrDelete(v.logic, {true, 11018, 11019}), c.deleted);
        EXPECT_EQ(traceCount(d), c.deleted ? 0u : 1u);
        EXPECT_FALSE(script.shown("Low memory"));
        if (c.said != nullptr)
            EXPECT_EQ(script.lastMessage(), c.said);
        else
            EXPECT_EQ(script.messages.size(), 1u) << script.lastMessage();
        EXPECT_EQ(script.clipboard[kTraceClipboardFormat] == std::vector<uint8_t>({1, 2, 3}), !c.deleted);
    }
}

// Delete: a selected marker goes alone, even with a range selected; the instrument's
// chart asks nothing for a trace; otherwise the whole trace goes after Yes.
TEST_F(TraceEditing, DeleteTakesASelectedMarkerFirstAndTheTraceOnlyWhereAllowed) {
    ZZTrace* t = addEditRamp(doc, 100, 0.0);
    ASSERT_TRUE(doc.NewMarker(&view, 0.3, nullptr, nullptr));
    CMarker* marker = doc.content.markers.MarkerAt(doc.content.markers.GetHeadPosition());
    view.logic.markerItems.Lookup(marker)->selected = true;
    view.logic.selectionStart = 10;
    view.logic.selectionEnd = 20;
    deleteSelection(view.logic);
    EXPECT_TRUE(doc.content.markers.IsEmpty());
    EXPECT_TRUE(script.messages.empty());
    EXPECT_EQ(t->data->getValue(15), 16.0);

    view.logic.selectionStart = view.logic.selectionEnd = -1000;
    doc.flags = ZchartDoc::kNoCutPaste;
    deleteSelection(view.logic);
    EXPECT_TRUE(script.messages.empty());
    EXPECT_EQ(traceCount(doc), 1u);

    doc.flags = 0;
    view.logic.sourceTrace = t;
    script.answers.push_back(IDYES);
    deleteSelection(view.logic);
    EXPECT_TRUE(script.shown("Do you really want to delete the flow trace?"));
    EXPECT_EQ(traceCount(doc), 0u);
    EXPECT_EQ(view.logic.activeTrace, nullptr);
    EXPECT_EQ(view.logic.sourceTrace, nullptr);
}

// Paste at a selection starting at pixel 200 (0.01 s per pixel) starts the trace at
// 2 s and moves its markers by 2 s; a marker equal to one of the chart's is not added
// twice. Without a selection the trace starts at 0 s.
TEST_F(TraceEditing, PastePlacesTheTraceAtTheSelectionWithItsMarkersAndNoDuplicates) {
    {
        InContext<TestChartDoc> source;
        LogicView sourceView(source, 400, 200);
        addEditRamp(source, 50, 0.0, "pasted");
        ASSERT_TRUE(source.NewMarker(&sourceView, 0.1, "a", nullptr));
        ASSERT_TRUE(source.NewMarker(&sourceView, 0.2, "b", nullptr));
        ASSERT_TRUE(copyActiveTrace(sourceView.logic));
    }
    addEditRamp(doc, 1000, 0.0);
    ASSERT_TRUE(doc.NewMarker(&view, 2.2, "b", nullptr)); // what b becomes
    view.logic.selectionStart = 200;
    view.logic.selectionEnd = 300;
    ZZTrace* pasted = pasteTrace(view.logic);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->startMs, 2000);
    EXPECT_EQ(pasted->name, "pasted");
    EXPECT_EQ(view.logic.activeTrace, pasted);
    EXPECT_NE(view.logic.screenTraces.Lookup(pasted), nullptr);
    const std::vector<double> times = markerTimes(doc.content.markers);
    ASSERT_EQ(times.size(), 2u);
    EXPECT_NEAR(times[0], 2.2, 1e-9);
    EXPECT_NEAR(times[1], 2.1, 1e-9);

    view.logic.selectionStart = view.logic.selectionEnd = -1000;
    ZZTrace* again = pasteTrace(view.logic);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->startMs, 0);
    EXPECT_EQ(markerTimes(doc.content.markers).size(), 4u);
    EXPECT_EQ(traceCount(doc), 3u);
}

// Bytes any program may leave under the format's name: damage and values no chart can
// show are refused with a message, and nothing is added.
TEST_F(TraceEditing, PasteRefusesDamagedOrUnusableRecords) {
    auto recordOf = [](double interval, uint32_t samples, double markerTime) {
        ZZTrace t(SAMPLE_U16, 4);
        t.sampleInterval = interval;
        t.data->setCount(samples);
        CMarkerList markers;
        auto* m = new CMarker;
        m->x = markerTime;
        markers.AddTail(m);
        return traceClipboardBytes(t, markers, 0.0, std::numeric_limits<double>::infinity());
    };
    const std::vector<uint8_t> good = recordOf(0.01, 4, 1.0);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    const Case cases[] = {
        {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2)), "damaged"},
        {"not a trace", Bytes().newClass(1, "CMarker").b, "damaged"},
        {"interval not a number", recordOf(std::nan(""), 4, 1.0), "damaged"},
        {"marker far away", recordOf(0.01, 4, 1e300), "damaged"},
        {"no samples", recordOf(0.01, 0, 1.0), "holds no samples: nothing was pasted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script.messages.clear();
        script.clipboard[kTraceClipboardFormat] = c.bytes;
        EXPECT_EQ(pasteTrace(view.logic), nullptr);
        EXPECT_TRUE(script.shown(c.message)) << script.lastMessage();
        EXPECT_EQ(traceCount(doc), 0u);
        EXPECT_TRUE(doc.content.markers.IsEmpty());
    }
    script.clipboard[kTraceClipboardFormat] = good;
    EXPECT_NE(pasteTrace(view.logic), nullptr);
}

// OK writes the fields into the trace; the X scale goes to the active screen trace
// alone, the start time is kept in whole milliseconds.
TEST_F(TraceEditing, TracePropertiesWriteTheTraceAndOnlyTheActiveScreenTrace) {
    ZZTrace* other = addEditRamp(doc, 100, 0.0, "other");
    ZZTrace* t = addEditRamp(doc, 100, 0.0);
    ASSERT_EQ(view.logic.activeTrace, t);
    script.answerDialog<CTracePropertiesDlg>([](CTracePropertiesDlg& d) {
        EXPECT_EQ(d.m_name, "flow");
        EXPECT_EQ(d.m_length, "100 samples");
        EXPECT_EQ(d.m_sampleInterval, 0.01);
        d.m_name = "renamed";
        d.m_xUnits = "mm";
        d.m_yUnits = "grey";
        d.m_sampleInterval = 0.02;
        d.m_yScale = 99.0; // the dialog never changes it
        d.m_yOffset = 3.0;
        d.m_timeScale = 0.05;
        d.m_start = 1.2345;
        d.m_offset = -7;
        d.m_colour = RGB(1, 2, 3);
        d.m_yGroup = 2;
        d.m_points = true;
        d.m_pointSize = 9;
    });
    ASSERT_TRUE(editTraceProperties(view.logic));
    EXPECT_EQ(t->name, "renamed");
    EXPECT_EQ(t->xUnits, "mm");
    EXPECT_EQ(t->yUnits, "grey");
    EXPECT_EQ(t->sampleInterval, 0.02);
    EXPECT_EQ(t->yOffset, 3.0);
    EXPECT_EQ(t->startMs, 1234);
    EXPECT_EQ(t->colour, RGB(1, 2, 3));
    EXPECT_EQ(t->yGroup, 2);
    EXPECT_TRUE(t->showPoints);
    EXPECT_EQ(t->pointSize, 9);
    EXPECT_EQ(view.logic.screenTraces.Lookup(t)->secondsPerPixel, 0.05);
    EXPECT_EQ(view.logic.screenTraces.Lookup(t)->offsetPixels, -7);
    EXPECT_EQ(view.logic.screenTraces.Lookup(other)->secondsPerPixel, 0.01);
    EXPECT_EQ(view.logic.secondsPerPixel, 0.01);
    EXPECT_TRUE(doc.IsModified());
}

// A sample interval or X scale of 0 or below would divide the screen mapping: refused,
// with a message, and the trace keeps what it had.
TEST_F(TraceEditing, TracePropertiesRefuseAnIntervalOrScaleOfZeroOrBelow) {
    ZZTrace* t = addEditRamp(doc, 100, 0.0);
    struct Case {
        double interval, timeScale;
    };
    const Case cases[] = {{0.0, 0.01}, {-0.5, 0.01}, {std::nan(""), 0.01}, {0.01, 0.0}, {0.01, -1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.interval << " " << c.timeScale);
        CTracePropertiesDlg dlg(*t, 0.01, *view.logic.activeScreenTrace());
        dlg.m_sampleInterval = c.interval;
        dlg.m_timeScale = c.timeScale;
        EXPECT_TRUE(dlg.validate().has_value());
        script.messages.clear();
        script.dialogs.push_back([c](DialogData& data) {
            auto& d = dynamic_cast<CTracePropertiesDlg&>(data);
            d.m_name = "changed";
            d.m_sampleInterval = c.interval;
            d.m_timeScale = c.timeScale;
            return IDOK;
        });
        EXPECT_FALSE(editTraceProperties(view.logic));
        EXPECT_EQ(script.messages.size(), 1u);
        EXPECT_EQ(t->name, "flow");
        EXPECT_EQ(t->sampleInterval, 0.01);
    }
}

// Copy needs an active trace; Cut and Delete a chart that allows editing; Paste also
// a trace on the clipboard.
TEST_F(TraceEditing, UpdateRulesFollowTheFlagsAndTheClipboard) {
    EXPECT_FALSE(canCopy(view.logic));
    EXPECT_FALSE(canEditTrace(view.logic));
    EXPECT_FALSE(enablesTraceProperties(view.logic));
    addEditRamp(doc, 10, 0.0);
    struct Case {
        uint32_t flags;
        bool onClipboard, edit, paste;
    };
    const Case cases[] = {
        {0, false, true, false},
        {0, true, true, true},
        {ZchartDoc::kNoTraceEditing, true, false, false},
        {ZchartDoc::kNoCutPaste | ZchartDoc::kSaveWritesCopy, true, false, false},
        {ZchartDoc::kSaveWritesCopy, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.onClipboard);
        doc.flags = c.flags;
        script.clipboard.clear();
        if (c.onClipboard) script.clipboard[kTraceClipboardFormat] = {0};
        EXPECT_TRUE(canCopy(view.logic));
        EXPECT_EQ(canEditTrace(view.logic), c.edit);
        EXPECT_EQ(canPaste(view.logic), c.paste);
        EXPECT_TRUE(enablesTraceProperties(view.logic));
    }
}

// A right click near a trace picks it for its properties; one on nothing picks none.
TEST_F(TraceEditing, RightClickPicksTheNearestTraceOnly) {
    ZZTrace* t = addEditRamp(doc, 400, 0.0);
    ChartViewLogic& l = view.logic;
    l.SetActiveTrace(nullptr);
    l.cursorX = 100;
    l.cursorY = l.screenTraces.Lookup(t)->ValueToPixelY(100);
    EXPECT_TRUE(l.RButtonDown(l.chartRect.left + 100, l.chartRect.bottom + l.cursorY));
    EXPECT_EQ(l.activeTrace, t);
    l.cursorY = -100000;
    EXPECT_FALSE(l.RButtonDown(l.chartRect.left + 100, l.chartRect.bottom - 100000));
}

} // namespace
