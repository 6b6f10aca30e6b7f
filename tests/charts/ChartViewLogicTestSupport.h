#pragma once
// A chart view without a screen: the view logic over a recording host,
// attached to a chart document as its view, so the document's calls reach it.

#include <string>
#include <utility>
#include <vector>

#include "charts/ChartViewLogic.h"
#include "charts/ZchartDoc.h"
#include "signal/ZZTrace.h"
#include "support/ZchartDocTestSupport.h"

class LogicView : public CView, public IChartView, public IMarkerView, public ChartViewHost {
public:
    // The chart area is width x height; the rulers take 40 and 30 pixels.
    LogicView(ZchartDoc& doc, int32_t width, int32_t height) : logic(doc, *this, *this, *this) {
        doc.AddView(this);
        logic.Layout(width + kRulerWidth, height + kRulerHeight, kRulerWidth, kRulerHeight);
    }
    ~LogicView() override {
        if (CDocument* doc = GetDocument()) doc->RemoveView(this);
    }

    static constexpr int32_t kRulerWidth = 40, kRulerHeight = 30;

    // ---- CView
    void OnUpdate(CView*, intptr_t, CObject* object) override { logic.OnUpdate(object); }
    // ---- IChartView
    void RemoveScreenTrace(ZZTrace* trace) override { logic.RemoveScreenTrace(trace); }
    void RemoveMarkerItem(CMarker* marker) override { logic.RemoveMarkerItem(marker); }
    void SetActiveTrace(ZZTrace* trace) override { logic.SetActiveTrace(trace); }
    void UpdateScrollRange() override { logic.UpdateScrollRange(); }
    void SetSelection(int32_t first, int32_t last) override { logic.SetSelection(first, last); }
    void AutoScaleActiveTrace() override { logic.AutoScaleActiveTrace(); }
    void FitTimeAxis() override { logic.FitTimeAxis(); }
    void ResetFullScale() override { logic.ResetFullScale(); }
    void ScrollToStart() override { logic.Scroll(ChartViewLogic::kTop); }
    int ShowWindow(int) override { return 1; }
    // ---- IMarkerView
    void OnMarkerChanged() override {}
    void FocusView() override {}
    ModelessWindows* modelessWindows() const override { return &windows; }
    // ---- ChartViewHost
    void invalidateChart() override { ++invalidations; }
    void overlayChanged() override { ++overlayChanges; }
    void updateNow() override { ++immediateUpdates; }
    void setScrollBarPos(int32_t pos) override { scrollBar = pos; }
    void setValueRuler(const CScreenTrace& trace) override {
        valueRulerOffset = trace.offsetPixels;
        valueRulerScale = trace.unitsPerPixel;
    }
    void setTimeRulerScale(double s, bool) override { timeRulerScale = s; }
    void setTimeRulerOrigin(int32_t origin, bool) override { timeRulerOrigin = origin; }
    void setTimeRulerName(const std::string& name, bool timeFormat) override {
        timeRulerName = name;
        timeRulerTimes = timeFormat;
    }
    void setRulerMarks(int32_t y, int32_t x) override { marks = {y, x}; }
    void setStatusLine(int line, const std::string& text) override {
        if (line >= 0 && line < 9) status[size_t(line)] = text;
    }
    const CMarkerCanvas& markerMetrics() const override { return canvas; }
    void scrollLive(const CRect& rect, int32_t n) override { liveScrolls.emplace_back(rect, n); }

    // The modeless windows of the view's program, the test's own; made before the logic,
    // whose marker items reach them as they go.
    mutable ModelessWindows windows;
    ChartViewLogic logic;
    RecordingCanvas canvas;
    int invalidations = 0, overlayChanges = 0, immediateUpdates = 0;
    int32_t scrollBar = -1;
    int32_t valueRulerOffset = 0;
    double valueRulerScale = 0.0, timeRulerScale = 0.0;
    int32_t timeRulerOrigin = 0;
    std::string timeRulerName;
    bool timeRulerTimes = false;
    std::pair<int32_t, int32_t> marks{0, 0};
    std::string status[9];
    std::vector<std::pair<CRect, int32_t>> liveScrolls;
};

// A double trace of n samples with sample k = values(k), in the document.
template <class F>
ZZTrace* addDoubleTrace(ZchartDoc& doc, uint32_t n, double interval, double secondsPerPixel, F values) {
    auto* t = new ZZTrace(SAMPLE_DOUBLE, n);
    t->sampleInterval = interval;
    t->displayXScale = secondsPerPixel;
    for (uint32_t k = 0; k < n; ++k)
        t->data->set(k, values(k));
    EXPECT_TRUE(doc.AddTrace(t, true));
    return t;
}
