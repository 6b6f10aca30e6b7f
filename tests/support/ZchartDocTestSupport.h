#pragma once
// What the chart tests share: a chart view double that keeps what a chart view
// keeps of its document (a screen object per trace and per marker), a canvas
// that records what markers draw, hand-made records, and a fixture with its
// own settings file, folder and scripted user.

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "charts/ChartMarker.h"
#include "charts/ChartMarkerItem.h"
#include "charts/ZchartDoc.h"
#include "platform/framework/Document.h"
#include "shell/ModelessWindows.h"
#include "signal/SignalClasses.h"
#include "signal/ZZTrace.h"
#include "support/Bytes.h"
#include "support/LogCapture.h"
#include "support/ScopedProfile.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

// Records the calls; text metrics of 8 x 16.
class RecordingCanvas : public CMarkerCanvas {
public:
    struct Call {
        std::string what;
        CRect rect;
        std::string text;
        COLORREF colour = 0;
        bool clipped = false;
    };
    CSize TextMetrics() const override { return CSize(8, 16); }
    bool IsPrinting() const override { return printing; }
    void Line(CPoint from, CPoint to) override {
        calls.push_back({"line", CRect(from.x, from.y, to.x, to.y), {}, 0, false});
    }
    void FilledBox(const CRect& box, COLORREF fill) override {
        calls.push_back({"box", box, {}, fill, false});
    }
    void Text(CPoint p, const std::string& text, const CRect* clip) override {
        calls.push_back({"text", CRect(p.x, p.y, p.x, p.y), text, 0, clip != nullptr});
    }
    void Invert(const CRect& box) override { calls.push_back({"invert", box, {}, 0, false}); }

    bool printing = false;
    std::vector<Call> calls;
};

// A chart view as the document sees it: it keeps the traces and markers it
// shows, as screen traces and marker items do, and forgets them when told.
class ChartViewDouble : public CView, public IChartView, public IMarkerView {
public:
    explicit ChartViewDouble(CDocument& doc) { doc.AddView(this); }

    void OnUpdate(CView*, intptr_t hint, CObject* object) override {
        updates.push_back(hint);
        if (failNextUpdate) {
            failNextUpdate = false;
            if (auto* trace = dynamic_cast<ZZTrace*>(object)) shown.insert(trace); // made half-way
            throw std::bad_alloc();
        }
        if (auto* trace = dynamic_cast<ZZTrace*>(object)) shown.insert(trace);
        if (auto* marker = dynamic_cast<CMarker*>(object)) items.insert(marker);
    }
    void RemoveScreenTrace(ZZTrace* trace) override {
        removedTraces.push_back(trace);
        shown.erase(trace);
    }
    void RemoveMarkerItem(CMarker* marker) override {
        removedMarkers.push_back(marker);
        items.erase(marker);
    }
    void SetActiveTrace(ZZTrace* trace) override { active = trace; }
    void UpdateScrollRange() override { ++scrollRangeUpdates; }
    void SetSelection(int32_t first, int32_t last) override { selection = {first, last}; }
    void AutoScaleActiveTrace() override { ++autoScales; }
    void FitTimeAxis() override { ++timeFits; }
    void ResetFullScale() override { ++fullScaleResets; }
    void ScrollToStart() override { ++scrollsToStart; }
    int ShowWindow(int nCmdShow) override {
        shownWith = nCmdShow;
        return 1;
    }
    void OnMarkerChanged() override { ++markerChanges; }
    void FocusView() override { ++focusCalls; }
    ModelessWindows* modelessWindows() const override { return &windows; }

    bool failNextUpdate = false;
    std::vector<intptr_t> updates;
    std::set<ZZTrace*> shown;
    std::set<CMarker*> items;
    std::vector<ZZTrace*> removedTraces;
    std::vector<CMarker*> removedMarkers;
    ZZTrace* active = nullptr;
    int scrollRangeUpdates = 0, autoScales = 0, timeFits = 0, fullScaleResets = 0, scrollsToStart = 0,
        shownWith = -1;
    int markerChanges = 0, focusCalls = 0;
    std::pair<int32_t, int32_t> selection{-1, -1};
    // The modeless windows of the view's program (the marker editor's), the test's own.
    mutable ModelessWindows windows;
};

// A document that tests delete themselves, not through its last view.
class TestChartDoc : public ZchartDoc {
public:
    TestChartDoc() { m_bAutoDelete = false; }
};

// A u16 vector record of two samples after its class record (new or a reference).
inline Bytes& twoSampleVector(Bytes& b, uint16_t classRef, uint16_t first, uint16_t second) {
    if (classRef == 0)
        b.newClass(1, "Cubyte2Vect");
    else
        b.u16(classRef);
    return b.u32(2).u16(1).u32(0).u16(first).u16(second);
}

// A version-8 trace record of a default trace named name over two u16 samples;
// the class and vector class as new records (0) or references.
inline Bytes& defaultTraceRecord(Bytes& b, uint16_t traceClassRef, uint16_t vectorClassRef,
                                 const std::string& name, uint16_t first, uint16_t second) {
    if (traceClassRef == 0)
        b.newClass(1, "ZZTrace");
    else
        b.u16(traceClassRef);
    b.u32(0x5A000008).u32(0).u32(0).f64(1.0).f64(1.0);
    twoSampleVector(b, vectorClassRef, first, second);
    b.f64(1.0).f64(1.0).i32(0).i32(0).str(name).str("").str("");
    return b.i32(0).f64(0.0).i32(0).u32(0).u32(0).i32(5);
}

// A marker record after its class record.
inline Bytes& markerRecord(Bytes& b, double x, uint16_t width, uint16_t height, uint16_t pole,
                           const std::string& label, const std::string& text) {
    return b.u16(1).u16(0).f64(x).u16(width).u16(height).u16(pole).str(label).str(text);
}

class ChartFixture : public ::testing::Test {
protected:
    ChartFixture() {
        RegisterSignalClasses();
        char buf[PATH_MAX];
        if (::getcwd(buf, sizeof buf) != nullptr) savedCwd = buf;
        theProfile.WriteString("settings", "directory", (dir.path() + "/").c_str());
    }
    ~ChartFixture() override {
        if (!savedCwd.empty()) (void)::chdir(savedCwd.c_str());
    }

    std::string savedCwd;
    ScopedProfile profile;
    TempDir dir;
    ScriptedUi script;
    ScopedUi installed{script};
    LogCapture log;
};
