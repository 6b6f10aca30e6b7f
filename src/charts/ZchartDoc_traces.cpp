// The chart document's trace and marker operations and its first-view calls.

#include <algorithm>
#include <functional>
#include <new>

#include "charts/ChartMarker.h"
#include "charts/ZchartDoc.h"
#include "charts/ZchartDocDialogs.h"
#include "platform/framework/Frame.h"
#include "platform/framework/Ui.h"
#include "shell/Registrations.h"
#include "shell/UserSettings.h"
#include "signal/C2DTrace.h"
#include "signal/ZZTrace.h"

namespace {
// Every memory failure of the document's trace and marker operations shows this one message,
// 11053, as an exclamation box.
void lowMemory() {
    ui().MessageBox(11053, MB_ICONEXCLAMATION);
}
} // namespace

std::vector<IChartView*> ZchartDoc::chartViews() const {
    std::vector<IChartView*> out;
    for (CView* view : views())
        if (auto* chart = dynamic_cast<IChartView*>(view)) out.push_back(chart);
    return out;
}

IChartView* ZchartDoc::firstChartView() const {
    // Only the first view is examined: when it is not a chart view the result is null, even if a
    // later view is one.
    return views().empty() ? nullptr : dynamic_cast<IChartView*>(views().front());
}

void ZchartDoc::addTraceWatcher(IChartTraceWatcher* watcher) {
    // A null or already registered watcher is ignored, so each watcher is told at most once per
    // removal.
    if (watcher && std::find(m_watchers.begin(), m_watchers.end(), watcher) == m_watchers.end())
        m_watchers.push_back(watcher);
}

void ZchartDoc::removeTraceWatcher(IChartTraceWatcher* watcher) {
    m_watchers.erase(std::remove(m_watchers.begin(), m_watchers.end(), watcher), m_watchers.end());
}

// Chart views drop their screen traces first, then watchers are told. The copy lets a watcher
// unregister itself or others during the loop, and the membership check skips any that left before
// their turn.
void ZchartDoc::notifyTraceRemoval(ZZTrace* trace) {
    if (!trace) return;
    for (IChartView* view : chartViews())
        view->RemoveScreenTrace(trace);
    // A watcher may leave the list while it is told.
    const std::vector<IChartTraceWatcher*> watchers = m_watchers;
    for (IChartTraceWatcher* watcher : watchers)
        if (std::find(m_watchers.begin(), m_watchers.end(), watcher) != m_watchers.end())
            watcher->OnTraceRemoved(trace);
}

// ---------------------------------------------------------------------------
// Traces

bool ZchartDoc::appendTrace(ZZTrace* trace, bool update, bool updateViews) {
    // It stays -1 when Add itself throws, so the handler knows there is no slot to undo.
    intptr_t slot = -1;
    try {
        slot = content.traces.Add(trace);
        SetModifiedFlag();
        if (update && updateViews) UpdateAllViews(nullptr, 0, trace);
        return true;
    } catch (const std::bad_alloc&) {
        // All or nothing: a view that failed half-way drops what it made of the trace.
        if (slot >= 0 && content.traces.GetSize() > slot && content.traces[slot] == trace) {
            notifyTraceRemoval(trace);
            content.traces.RemoveAt(slot);
        }
        lowMemory();
        return false;
    }
}

bool ZchartDoc::AddTrace(ZZTrace* trace, bool update) {
    return appendTrace(trace, update, true);
}

ZZTrace* ZchartDoc::addMadeTrace(const std::function<ZZTrace*()>& make, bool update, bool updateViews,
                                 bool tellLowMemory) {
    // A throwing factory is reported only when tellLowMemory is set. A trace without data, or one
    // the append refused, is deleted here, so the caller receives either an owned trace or null.
    ZZTrace* trace = nullptr;
    try {
        trace = make();
    } catch (const std::bad_alloc&) {
        if (tellLowMemory) lowMemory();
        return nullptr;
    }
    if (!trace) return nullptr;
    if (!trace->data || !appendTrace(trace, update, updateViews)) {
        delete trace;
        return nullptr;
    }
    return trace;
}

ZZTrace* ZchartDoc::NewTrace(int32_t typeCode, uint32_t count, bool update) {
    return addMadeTrace([&] { return new ZZTrace(typeCode, count); }, update, true, true);
}

ZZTrace* ZchartDoc::New2DTrace(int32_t typeCode, uint32_t rows, uint16_t width, bool update) {
    return addMadeTrace([&] { return new C2DTrace(typeCode, rows, width); }, update, true, true);
}

ZZTrace* ZchartDoc::Add2DTrace(const CdataVect& data2D) {
    // Adds silently: no view update and no low-memory message when constructing the clone throws.
    return addMadeTrace([&] { return new C2DTrace(data2D); }, false, false, false);
}

ZZTrace* ZchartDoc::AddTraceCopy(const ZZTrace* trace, bool update) {
    if (!trace) return nullptr;
    return addMadeTrace([&] { return trace->clone(); }, update, true, true);
}

void ZchartDoc::removeTraceAt(intptr_t slot, bool update, bool deleteTrace) {
    // An empty or out-of-range slot does nothing. Views and watchers are told while the trace is
    // still in its slot. The slot is then nulled rather than erased, so every other trace keeps
    // its slot number.
    ZZTrace* trace = content.TraceAt(slot);
    if (!trace) return;
    notifyTraceRemoval(trace);
    content.traces[slot] = nullptr;
    if (deleteTrace) delete trace;
    SetModifiedFlag();
    if (update) UpdateAllViews(nullptr);
}

void ZchartDoc::DeleteTrace(ZZTrace* trace, bool update) {
    const int32_t slot = content.traces.IndexOf(trace);
    if (slot >= 0) DeleteTraceAt(slot, update);
}

void ZchartDoc::DeleteTraceAt(intptr_t slot, bool update) {
    removeTraceAt(slot, update, true);
}

void ZchartDoc::DetachTrace(ZZTrace* trace, bool update) {
    const int32_t slot = content.traces.IndexOf(trace);
    if (slot >= 0) DetachTraceAt(slot, update);
}

void ZchartDoc::DetachTraceAt(intptr_t slot, bool update) {
    removeTraceAt(slot, update, false);
}

// A trace without data counts as 0 samples. Because only a strictly greater count replaces the
// current one, counts 300, 500, 500 give the first 500.
ZZTrace* ZchartDoc::GetLongestTrace() const {
    ZZTrace* longest = nullptr;
    uint32_t most = 0;
    for (CObject* obj : content.traces) {
        auto* trace = static_cast<ZZTrace*>(obj);
        if (!trace) continue;
        const uint32_t n = trace->data ? trace->data->count : 0;
        if (!longest || n > most) {
            longest = trace;
            most = n;
        }
    }
    return longest;
}

void ZchartDoc::AlignTraceEnds() {
    const ZZTrace* longest = GetLongestTrace();
    if (!longest) return;
    const auto countOf = [](const ZZTrace* t) { return t->data ? double(t->data->count) : 0.0; };
    const double end = countOf(longest) * longest->sampleInterval;
    for (CObject* obj : content.traces) {
        auto* trace = static_cast<ZZTrace*>(obj);
        if (trace && trace != longest) trace->setStartTime(end - countOf(trace) * trace->sampleInterval);
    }
}

// Slot 0 may be empty, in which case every chart view is given a null active trace.
void ZchartDoc::ActivateFirstTrace(bool update) {
    for (IChartView* view : chartViews())
        view->SetActiveTrace(content.TraceAt(0));
    if (update) UpdateAllViews(nullptr);
}

// An unchanged count returns before any resize. A negative count resizes every trace to 0 samples,
// e.g. n = −5 gives 0, while NoPtsToSample still records −5. Only the first chart view's scroll
// range is refreshed.
void ZchartDoc::SetNoPtsToSample(int32_t n) {
    if (n == NoPtsToSample) return;
    NoPtsToSample = n;
    // A count below zero is no length: such traces keep none.
    const uint32_t samples = uint32_t(std::max(n, 0));
    for (CObject* obj : content.traces)
        if (auto* trace = static_cast<ZZTrace*>(obj)) trace->resizedata(samples);
    if (IChartView* view = firstChartView()) view->UpdateScrollRange();
}

// The wait cursor covers only the zeroing and the marker deletion. Markers are deleted without
// per-marker updates, and the views are refreshed once at the end.
void ZchartDoc::ClearTraces(bool ask) {
    if (ask && ui().MessageBox(11017, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
    {
        CWaitCursor wait;
        for (CObject* obj : content.traces) {
            auto* trace = static_cast<ZZTrace*>(obj);
            if (trace && trace->data) trace->data->zero();
        }
        DeleteAllMarkers();
    }
    UpdateAllViews(nullptr);
}

// trace is both the current selection passed in and the choice passed out. Choosing the first
// entry stores null and returns false, even after OK.
bool ZchartDoc::SelectTrace(const char* firstEntry, ZZTrace** trace) {
    CSelectTraceDlg dlg(content.traces, firstEntry, trace ? *trace : nullptr);
    if (ui().DoModal(dlg) != IDOK) return false;
    ZZTrace* chosen = dlg.Chosen();
    if (trace) *trace = chosen;
    return chosen != nullptr;
}

// ---------------------------------------------------------------------------
// The first view

int ZchartDoc::ShowFirstView(int nCmdShow) {
    // Returns 0 when the first view is not a chart view, or when there is no view.
    IChartView* view = firstChartView();
    return view ? view->ShowWindow(nCmdShow) : 0;
}

void ZchartDoc::BringToFront() {
    if (views().empty()) return;
    // Unlike the other first-view calls, this accepts a first view of any kind, not only a chart
    // view.
    if (CFrameWnd* frame = views().front()->GetParentFrame()) frame->ActivateFrame();
}

void ZchartDoc::SetSelection(int32_t first, int32_t last) {
    if (IChartView* view = firstChartView()) view->SetSelection(first, last);
}

void ZchartDoc::ScrollToStart() {
    if (IChartView* view = firstChartView()) view->ScrollToStart();
}

void ZchartDoc::AutoScaleActiveTrace() {
    if (IChartView* view = firstChartView()) view->AutoScaleActiveTrace();
}

void ZchartDoc::FitTimeAxis() {
    if (IChartView* view = firstChartView()) view->FitTimeAxis();
}

// Unlike the calls above, this reaches every chart view, not just the first.
void ZchartDoc::ResetFullScaleAllViews() {
    for (IChartView* view : chartViews())
        view->ResetFullScale();
}

// ---------------------------------------------------------------------------
// Markers

ChartUserSettings& ZchartDoc::chartUserSettings() const {
    return userSettingsOf(*this).charts;
}

bool ZchartDoc::AddMarker(CMarker* marker) {
    // As in appendTrace, pos stays null when AddTail throws, so nothing is removed. A throw from
    // the view update instead unwinds the views' items and the list entry.
    POSITION pos = nullptr;
    try {
        pos = content.markers.AddTail(marker);
        SetModifiedFlag();
        UpdateAllViews(nullptr, 0, marker);
        return true;
    } catch (const std::bad_alloc&) {
        if (pos) {
            for (IChartView* view : chartViews())
                view->RemoveMarkerItem(marker);
            content.markers.RemoveAt(pos);
        }
        lowMemory();
        return false;
    }
}

bool ZchartDoc::InsertMarker(CMarker* marker, IMarkerView* view, double x, const char* label,
                             const char* text) {
    try {
        if (label) {
            marker->SetLabel(label);
        } else {
            // The automatic label is the context's shared counter, which is advanced only after
            // the label is set. A counter at 7 gives "7" and leaves 8.
            int& counter = registrationsOf(*this).markerLabelCounter;
            marker->SetLabel(std::to_string(counter));
            ++counter;
        }
        if (text) marker->text += text;
        marker->x = x;
    } catch (const std::bad_alloc&) {
        lowMemory();
        return false;
    }
    const bool added = AddMarker(marker);
    // The marker is opened for editing only when it was actually added and the shared Edit New
    // Marks setting is on.
    if (added && chartUserSettings().editNewMarks) marker->Edit(view);
    return added;
}

bool ZchartDoc::NewMarker(IMarkerView* view, double x, const char* label, const char* text) {
    auto* marker = new CMarker;
    // On failure the marker is never kept by the document, so it is deleted here and the caller
    // receives no pointer.
    if (InsertMarker(marker, view, x, label, text)) return true;
    delete marker;
    return false;
}

// Views drop their items before the marker is unlinked and deleted, so no view is left pointing at
// freed memory.
void ZchartDoc::DeleteMarker(CMarker* marker, bool update) {
    for (IChartView* view : chartViews())
        view->RemoveMarkerItem(marker);
    if (POSITION pos = content.markers.Find(marker)) content.markers.RemoveAt(pos);
    delete marker;
    SetModifiedFlag();
    if (update) UpdateAllViews(nullptr);
}

void ZchartDoc::DeleteAllMarkers() {
    // Each pass deletes the current head until the list is empty. Views are not updated, leaving
    // that to the caller.
    while (!content.markers.IsEmpty())
        DeleteMarker(content.markers.MarkerAt(content.markers.GetHeadPosition()), false);
}
