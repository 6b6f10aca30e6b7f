// The chart document's trace and marker operations as its views see them, its
// settings, its commands and the save-copy road.

#include <gtest/gtest.h>

#include <memory>

#include "charts/ChartMarker.h"
#include "charts/ChartMarkerEditor.h"
#include "charts/ZchartDocDialogs.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/StandardIds.h"
#include "shell/AppContext.h"
#include "shell/res/commands.h"
#include "signal/C2DTrace.h"
#include "signal/Cdouble2DVect.h"
#include "signal/ZZTrace.h"
#include "support/InContext.h"
#include "support/ZchartDocTestSupport.h"

namespace {

// Checks the chart document through fake views, a scripted dialog queue and a test profile. Traces
// are added, copied, detached and deleted in numbered slots that keep their places, and every view
// and registered watcher hears of each removal. Markers take running labels from a count shared by
// all charts of one program, and they are dropped again when a view cannot take them. Settings
// round-trip through the profile in a fixed key order. The clearing, monitoring, trace-choice and
// save-as-copy command handlers are driven by queued answers.
ZZTrace* traceOf(uint32_t count, double interval, const std::string& name = "") {
    auto* t = new ZZTrace(8, count);
    t->sampleInterval = interval;
    t->name = name;
    return t;
}

// Keeps a pointer to a trace as a calculation keeps its source, and forgets it when told.
class SourceHolder : public IChartTraceWatcher {
public:
    // Clears the pointer only when the removed trace is the one held, so removing some other trace
    // leaves the source in place.
    void OnTraceRemoved(ZZTrace* trace) override {
        if (source == trace) source = nullptr;
    }
    // Each test sets this to the trace in use and reads it back afterwards to learn whether the
    // document told this watcher of the removal.
    ZZTrace* source = nullptr;
};

// Each test gets a document in a context and one fake view of it, so the view's recorded shown
// traces, updates and removals reflect every document call.
class ChartDoc : public ChartFixture {
protected:
    // In a context: its markers take their automatic labels from the program's count and
    // follow the chart windows' Edit New Marks.
    InContext<TestChartDoc> doc;
    // Members initialise in declaration order, so doc must be declared before the view that is
    // built from it.
    ChartViewDouble view{doc};
};

} // namespace

// A new document in the same context resets editNewMarks to 0 and linkYAxes to 1 in the shared
// user settings, not only in its own fields. It also starts with 500 samples, lastTC 1 and tc 3.
TEST_F(ChartDoc, ConstructionResetsTheProgramWideSwitches) {
    ChartUserSettings& charts = userSettingsOf(doc).charts;
    charts.editNewMarks = 1;
    charts.linkYAxes = 0;
    InContext<TestChartDoc> another(appContext(doc));
    EXPECT_EQ(charts.editNewMarks, 0);
    EXPECT_EQ(charts.linkYAxes, 1);
    EXPECT_EQ(another.NoPtsToSample, 500);
    EXPECT_EQ(another.lastTC, 1.0f);
    EXPECT_EQ(another.tc, 3.0);
}

// Slots are never compacted. Deleting b at slot 1 leaves a null there, so c stays at slot 2, and
// the next new trace d lands at 3 rather than refilling 1.
TEST_F(ChartDoc, NewTracesGoAfterTheLastSlotAndDeletingLeavesTheNumbers) {
    ZZTrace* a = doc.NewTrace(8, 10, true);
    ZZTrace* b = doc.New2DTrace(16, 4, 8, true);
    ZZTrace* c = doc.AddTraceCopy(a, true);
    ASSERT_TRUE(a && b && c);
    EXPECT_NE(c, a);
    EXPECT_EQ(doc.content.traces.GetSize(), 3);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(view.shown, (std::set<ZZTrace*>{a, b, c}));

    doc.DeleteTrace(b, true);
    EXPECT_EQ(doc.content.TraceAt(1), nullptr);
    EXPECT_EQ(doc.content.TraceAt(2), c);
    EXPECT_EQ(view.removedTraces, (std::vector<ZZTrace*>{b}));
    EXPECT_EQ(view.shown, (std::set<ZZTrace*>{a, c}));
    ZZTrace* d = doc.NewTrace(3, 5, false);
    EXPECT_EQ(doc.content.traces.IndexOf(d), 3);
    EXPECT_EQ(doc.content.GetFirstTrace(), a);

    doc.DeleteTrace(b, true); // no longer there: nothing
    // The removal count stays at one, so the second delete did not notify the views.
    EXPECT_EQ(view.removedTraces.size(), 1u);

    ZZTrace* detached = doc.content.TraceAt(0);
    // Detaching empties the slot and tells the views, as a delete does, but it hands the trace
    // back undeleted, so the test frees it. GetFirstTrace then skips the null slots 0 and 1 to
    // reach c.
    doc.DetachTraceAt(0, false);
    EXPECT_EQ(doc.content.TraceAt(0), nullptr);
    EXPECT_EQ(view.removedTraces.back(), detached);
    delete detached; // the caller's now
    EXPECT_EQ(doc.content.GetFirstTrace(), c);

    // Without data nothing is added.
    EXPECT_EQ(doc.NewTrace(8, 0, true), nullptr);
    EXPECT_EQ(doc.New2DTrace(3, 4, 4, true), nullptr); // not a two-dimensional code
    // The size is four: the empty slots 0 and 1, then c and d. Neither failed creation took a
    // slot.
    EXPECT_EQ(doc.content.traces.GetSize(), 4);

    Cdouble2DVect spectrum;
    spectrum.setWidth(4);
    spectrum.setCount(3);
    const size_t updates = view.updates.size();
    // Add2DTrace builds a two-dimensional trace from the given vector; the unchanged update count
    // shows it does not refresh the views.
    ZZTrace* e = doc.Add2DTrace(spectrum);
    ASSERT_NE(e, nullptr);
    EXPECT_NE(dynamic_cast<C2DTrace*>(e), nullptr);
    EXPECT_EQ(view.updates.size(), updates); // no view update
}

// A view that fails its update makes AddTrace report low memory and return false, and the list
// stays as it was.
TEST_F(ChartDoc, AddTraceReportsAMemoryFailureAndKeepsNothing) {
    ZZTrace* first = doc.NewTrace(8, 4, true);
    auto trace = std::unique_ptr<ZZTrace>(traceOf(4, 1.0));
    view.failNextUpdate = true;
    EXPECT_FALSE(doc.AddTrace(trace.get(), true));
    EXPECT_TRUE(script.shown("Low memory"));
    EXPECT_EQ(doc.content.traces.GetSize(), 1);
    EXPECT_EQ(doc.content.TraceAt(0), first);
    EXPECT_EQ(view.shown.count(trace.get()), 0u); // the view dropped what it had made
    // The caller still owns it; the document never deletes it.
    EXPECT_TRUE(doc.AddTrace(trace.release(), true));
    EXPECT_EQ(doc.content.traces.GetSize(), 2);

    // The same failure inside NewTrace yields null with the size still 2, so the trace it made is
    // not kept.
    view.failNextUpdate = true;
    EXPECT_EQ(doc.NewTrace(8, 4, true), nullptr);
    EXPECT_EQ(doc.content.traces.GetSize(), 2);
}

// Every view and each registered watcher is told of a removal, whether by delete at a slot, by
// detach, or by OnNewDocument emptying the document. Once unregistered, a watcher hears nothing.
TEST_F(ChartDoc, RemovedTracesAreForgottenByEveryViewAndWatcher) {
    ChartViewDouble second(doc);
    SourceHolder calculation;
    doc.addTraceWatcher(&calculation);
    ZZTrace* a = doc.NewTrace(8, 4, true);
    ZZTrace* b = doc.NewTrace(8, 4, true);
    calculation.source = a;
    doc.DeleteTraceAt(0, true);
    EXPECT_EQ(calculation.source, nullptr);
    EXPECT_EQ(view.shown, (std::set<ZZTrace*>{b}));
    EXPECT_EQ(second.shown, (std::set<ZZTrace*>{b}));

    calculation.source = b;
    doc.DetachTrace(b, false);
    EXPECT_EQ(calculation.source, nullptr);
    delete b;

    ZZTrace* c = doc.NewTrace(8, 4, true);
    calculation.source = c;
    doc.OnNewDocument(); // empties the document
    EXPECT_EQ(calculation.source, nullptr);
    EXPECT_TRUE(view.shown.empty());
    EXPECT_EQ(doc.content.traces.GetSize(), 0);

    doc.removeTraceWatcher(&calculation);
    ZZTrace* d = doc.NewTrace(8, 4, true);
    calculation.source = d;
    doc.DeleteTrace(d, false);
    EXPECT_EQ(calculation.source, d); // no longer told
}

// Duration is count times interval: a lasts 1 s, b 3 s and c 0.6 s. AlignTraceEnds moves each
// start so that it ends with b, giving a 3000 − 1000 = 2000 ms and c 3000 − 600 = 2400 ms.
TEST_F(ChartDoc, LongestTraceAndAlignedEnds) {
    EXPECT_EQ(doc.GetLongestTrace(), nullptr);
    doc.AlignTraceEnds();            // nothing to do
    ZZTrace* a = traceOf(100, 0.01); // 1 s
    ZZTrace* b = traceOf(300, 0.01); // 3 s, the longest
    ZZTrace* c = traceOf(300, 0.002);
    ZZTrace* d = traceOf(50, 0.1);
    for (ZZTrace* t : {a, b, c, d})
        ASSERT_TRUE(doc.AddTrace(t, false));
    // At 50 × 0.1 = 5 s, d would be the longest; deleting it shows that removed slots are left
    // out.
    doc.DeleteTraceAt(3, false);
    EXPECT_EQ(doc.GetLongestTrace(), b);
    doc.AlignTraceEnds();
    EXPECT_EQ(a->startMs, 2000);
    EXPECT_EQ(b->startMs, 0);
    EXPECT_EQ(c->startMs, 2400);
}

// Setting the current count of 500 changes nothing and leaves the scroll range alone. Setting 64
// resizes both the one- and two-dimensional traces and updates the scroll range once.
TEST_F(ChartDoc, SamplesToSampleResizeEveryTraceOnlyOnAChange) {
    ZZTrace* a = doc.NewTrace(8, 10, false);
    ZZTrace* b = doc.New2DTrace(16, 10, 4, false);
    doc.SetNoPtsToSample(500);
    EXPECT_EQ(view.scrollRangeUpdates, 0);
    EXPECT_EQ(a->data->count, 10u);
    doc.SetNoPtsToSample(64);
    EXPECT_EQ(doc.NoPtsToSample, 64);
    EXPECT_EQ(a->data->count, 64u);
    EXPECT_EQ(b->data->count, 64u);
    EXPECT_EQ(view.scrollRangeUpdates, 1);
}

// The answer queue drives the confirmation. IDNO leaves both the data and the marker. IDYES zeroes
// the samples and deletes the markers inside a wait cursor whose depth returns to 0.
TEST_F(ChartDoc, ClearTracesAsksThenZeroesAndDeletesTheMarkers) {
    ZZTrace* a = doc.NewTrace(8, 3, false);
    a->data->set(1, 5.0);
    doc.NewMarker(nullptr, 1.0, nullptr, nullptr);
    script.answers.push_back(IDNO);
    doc.OnClearTraces();
    EXPECT_EQ(a->data->getValue(1), 5.0);
    EXPECT_EQ(doc.content.markers.GetCount(), 1);
    EXPECT_TRUE(script.shown("clear all traces to zero"));

    script.answers.push_back(IDYES);
    doc.OnClearTraces();
    EXPECT_EQ(a->data->getValue(1), 0.0);
    EXPECT_EQ(doc.content.markers.GetCount(), 0);
    EXPECT_EQ(script.waitCursorDepth, 0);
    EXPECT_GT(script.waitCursorBegins, 0);
}

// Labels come from a counter in the program's registrations, not from each document. 41 goes to
// doc's first marker and 42 to the other document's. An explicit label such as "given" uses no
// number, so the count ends at 43. A new marker is 2 wide.
TEST_F(ChartDoc, MarkersGetRunningLabelsAndLeaveEveryViewFirst) {
    registrationsOf(doc).markerLabelCounter = 41; // the program's count so far
    ASSERT_TRUE(doc.NewMarker(&view, 1.0, nullptr, "note"));
    InContext<TestChartDoc> other(appContext(doc)); // another chart of the same program
    ASSERT_TRUE(other.NewMarker(nullptr, 2.0, nullptr, nullptr));
    ASSERT_TRUE(doc.NewMarker(&view, 3.0, "given", nullptr));
    CMarkerList& list = doc.content.markers;
    CMarker* first = list.MarkerAt(list.GetHeadPosition());
    EXPECT_EQ(first->label, "41");
    EXPECT_EQ(first->text, "note");
    EXPECT_EQ(first->x, 1.0);
    EXPECT_EQ(first->width, 2);
    EXPECT_EQ(other.content.markers.MarkerAt(other.content.markers.GetHeadPosition())->label, "42");
    EXPECT_EQ(list.MarkerAt(list.GetTailPosition())->label, "given");
    EXPECT_EQ(registrationsOf(doc).markerLabelCounter, 43);
    EXPECT_EQ(view.items.size(), 2u);
    EXPECT_EQ(markerEditorIn(&view.windows), nullptr); // editNewMarks is off

    // Deleting a marker tells each view which one left; DeleteAllMarkers also empties the view's
    // items.
    doc.DeleteMarker(first, true);
    EXPECT_EQ(view.removedMarkers, (std::vector<CMarker*>{first}));
    EXPECT_EQ(list.GetCount(), 1);
    doc.DeleteAllMarkers();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(view.items.empty());
}

// OnEditNewMarks toggles the check. Once it is on, the next new marker opens an editor in that
// view's windows, holding the view and the label, and removing the marker closes the editor again.
TEST_F(ChartDoc, EditNewMarksOpensTheEditorOnEachNewMarker) {
    CCmdUI state;
    doc.OnUpdateEditNewMarks(&state);
    EXPECT_EQ(state.m_nCheck, 0);
    doc.OnEditNewMarks();
    doc.OnUpdateEditNewMarks(&state);
    EXPECT_EQ(state.m_nCheck, 1);
    ASSERT_TRUE(doc.NewMarker(&view, 1.0, "e", nullptr));
    CEditMarkerDlg* editor = markerEditorIn(&view.windows);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->m_view, &view);
    EXPECT_EQ(editor->m_label, "e");
    doc.DeleteAllMarkers(); // the edited marker goes: the editor closes
    EXPECT_EQ(markerEditorIn(&view.windows), nullptr);
}

// When a view fails on a new marker, AddMarker returns false, keeps it out of the list and reports
// it removed to the views. It does not delete the marker, so the test frees m.
TEST_F(ChartDoc, AMarkerTheViewsCannotTakeIsNotKept) {
    auto* m = new CMarker;
    view.failNextUpdate = true;
    EXPECT_FALSE(doc.AddMarker(m));
    EXPECT_EQ(doc.content.markers.GetCount(), 0);
    EXPECT_EQ(view.removedMarkers, (std::vector<CMarker*>{m}));
    delete m;
    view.failNextUpdate = true;
    EXPECT_FALSE(doc.NewMarker(&view, 1.0, "x", nullptr));
    EXPECT_EQ(doc.content.markers.GetCount(), 0);
}

// A document without views returns 0 from ShowFirstView and ignores the other calls. With two
// views, selection, scroll and auto-scale reach only the first view, so the second keeps -1,-1.
// Full-scale resets and trace activation reach both.
TEST_F(ChartDoc, FirstViewCalls) {
    TestChartDoc empty;
    EXPECT_EQ(empty.ShowFirstView(5), 0);
    empty.SetSelection(1, 2);
    empty.ScrollToStart();
    empty.BringToFront();

    ChartViewDouble second(doc);
    ZZTrace* a = doc.NewTrace(8, 4, false);
    EXPECT_EQ(doc.ShowFirstView(5), 1);
    EXPECT_EQ(view.shownWith, 5);
    doc.SetSelection(3, 9);
    EXPECT_EQ(view.selection, (std::pair<int32_t, int32_t>{3, 9}));
    EXPECT_EQ(second.selection, (std::pair<int32_t, int32_t>{-1, -1}));
    doc.ScrollToStart();
    doc.AutoScaleActiveTrace();
    EXPECT_EQ(view.scrollsToStart, 1);
    EXPECT_EQ(view.autoScales, 1);
    doc.ResetFullScaleAllViews();
    EXPECT_EQ(view.fullScaleResets + second.fullScaleResets, 2);
    doc.ActivateFirstTrace(false);
    EXPECT_EQ(view.active, a);
    EXPECT_EQ(second.active, a);
}

// The list holds the none entry, if given, then one entry per slot as a space-padded index, a
// colon and the name; the deleted slot shows no name. The initial choice is the entry of the trace
// pointed to: 3 for velocity behind none, or -1 for a null pointer. Choosing none returns false
// and null, while Cancel returns false and leaves the pointer as it was.
TEST_F(ChartDoc, SelectTraceListsTheSlotsAndReturnsTheChoice) {
    doc.NewTrace(8, 4, false)->name = "flow";
    doc.NewTrace(8, 4, false)->name = "gone";
    ZZTrace* third = doc.NewTrace(8, 4, false);
    third->name = "velocity";
    doc.DeleteTraceAt(1, false);

    std::vector<std::string> entries;
    int initial = -1;
    script.answerDialog<CSelectTraceDlg>([&](CSelectTraceDlg& dlg) {
        entries = dlg.m_entries;
        initial = dlg.m_selected;
        dlg.m_selected = 0;
    });
    ZZTrace* chosen = third;
    EXPECT_FALSE(doc.SelectTrace("none", &chosen));
    EXPECT_EQ(entries, (std::vector<std::string>{"none", " 0:flow", " 1:", " 2:velocity"}));
    EXPECT_EQ(initial, 3);
    EXPECT_EQ(chosen, nullptr);

    script.answerDialog<CSelectTraceDlg>([&](CSelectTraceDlg& dlg) {
        initial = dlg.m_selected;
        dlg.m_selected = 2;
    });
    EXPECT_TRUE(doc.SelectTrace(nullptr, &chosen));
    EXPECT_EQ(initial, -1);
    EXPECT_EQ(chosen, third);

    script.cancelDialog<CSelectTraceDlg>();
    EXPECT_FALSE(doc.SelectTrace(nullptr, &chosen));
    EXPECT_EQ(chosen, third);
}

// Keys absent from the profile keep the document's current value, so tc stays 7. Saving writes
// circular, lastTCradio and tc in that order, and a fresh document reads them all back.
TEST_F(ChartDoc, SettingsLoadKeepingMissingKeysAndSaveInOrder) {
    theProfile.WriteInt("chartdoc", "NoPtsToSample", 2048);
    theProfile.WriteDouble("chartdoc", "lastTC", 0.3);
    doc.tc = 7.0;
    ASSERT_TRUE(doc.LoadSettings());
    EXPECT_EQ(doc.NoPtsToSample, 2048);
    EXPECT_EQ(doc.lastTC, 0.3f);
    EXPECT_EQ(doc.tc, 7.0); // missing: kept
    EXPECT_FALSE(doc.circular);

    doc.circular = true;
    doc.lastTCradio = 2;
    ASSERT_TRUE(doc.SaveSettings());
    TestChartDoc fresh;
    fresh.LoadSettings();
    EXPECT_TRUE(fresh.circular);
    EXPECT_EQ(fresh.lastTCradio, 2);
    EXPECT_EQ(fresh.tc, 7.0);
    const std::string text = profile.text();
    EXPECT_LT(text.find("circular"), text.find("lastTCradio"));
    EXPECT_LT(text.find("lastTCradio"), text.find("tc="));
}

// Starting with circular set resets fillPosition to 0 and marks the document modified.
TEST_F(ChartDoc, MonitoringStartsAndStops) {
    doc.circular = true;
    doc.fillPosition = 40;
    EXPECT_TRUE(doc.StartMonitor(&view));
    EXPECT_TRUE(doc.running);
    EXPECT_EQ(doc.fillPosition, 0);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.StopMonitor());
    EXPECT_FALSE(doc.running);
}

// The call with no trace shows no message. Slot 0 then holds a downward parabola peaking at sample
// 137, and the single message reports the x found, its value and the evaluation count, read back
// with sscanf.
TEST_F(ChartDoc, GoldenSearchTestFindsTheMaximumOfSlotZero) {
    doc.OnGoldenSearchTest(); // no trace: nothing
    EXPECT_TRUE(script.messages.empty());
    ZZTrace* t = doc.NewTrace(8, 200, false);
    for (uint32_t i = 0; i < 200; ++i)
        t->data->set(i, -(double(i) - 137) * (double(i) - 137));
    doc.OnGoldenSearchTest();
    ASSERT_EQ(script.messages.size(), 1u);
    int x = -1, n = 0;
    double value = 1;
    ASSERT_EQ(std::sscanf(script.lastMessage().c_str(), "x=%i val=%lf n=%i", &x, &value, &n), 3);
    EXPECT_NEAR(x, 137, 1);
    EXPECT_LE(value, 0.0);
    EXPECT_GT(n, 3);
}

// With kSaveWritesCopy, Save As writes the chosen file and records it in savedPath while the
// document keeps its own path, then asks whether to open the copy; the queued IDNO answers that
// question.
TEST_F(ChartDoc, SaveWithFlag8WritesACopyAndOffersToOpenIt) {
    ZZTrace* t = doc.NewTrace(8, 4, false);
    t->name = "t";
    const std::string original = dir.file("orig.zz1");
    ASSERT_TRUE(doc.OnSaveDocument(original));
    doc.SetPathName(original, false);
    EXPECT_EQ(doc.savedPath, original);

    doc.flags |= ZchartDoc::kSaveWritesCopy;
    const std::string copy = dir.file("copy.zz1");
    script.saveFileAnswers.push_back(copy);
    script.answers.push_back(IDNO);
    doc.OnFileSaveAs();
    EXPECT_EQ(doc.GetPathName(), original); // the document keeps its name
    EXPECT_EQ(doc.savedPath, copy);
    EXPECT_TRUE(dir.readBytes("copy.zz1").has_value());
    EXPECT_EQ(script.lastMessage(), "Open new file?");

    // Without flag 8 no question; a failed save leaves savedPath empty and asks nothing.
    doc.flags = 0;
    // Counting messages from here shows that neither a plain save nor a cancelled file choice asks
    // the question.
    const size_t before = script.messages.size();
    doc.OnFileSave();
    EXPECT_EQ(script.messages.size(), before);
    doc.flags = ZchartDoc::kSaveWritesCopy;
    script.saveFileAnswers.push_back(std::nullopt);
    doc.OnFileSaveAs();
    EXPECT_EQ(doc.savedPath, "");
    EXPECT_EQ(script.messages.size(), before);
}

// A name without a folder resolves against the working folder that holds dir's file, and the
// opened document starts unmodified.
TEST_F(ChartDoc, OpeningABareNameLooksInTheWorkingFolder) {
    doc.NewTrace(8, 2, false)->name = "w";
    ASSERT_TRUE(doc.OnSaveDocument(dir.file("bare.zz1")));
    TestChartDoc opened;
    ASSERT_TRUE(opened.OnOpenDocument("bare.zz1"));
    EXPECT_EQ(opened.content.GetFirstTrace()->name, "w");
    EXPECT_FALSE(opened.IsModified());
}
