#pragma once
// A chart document that the benchmark owns and a chart view without a window: the view
// logic over a host that draws nothing, attached to the document as its view.

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

#include "charts/ChartMarkerItem.h"
#include "charts/ChartViewLogic.h"
#include "charts/ZchartDoc.h"
#include "signal/C2DTrace.h"
#include "signal/CdataVect.h"

// A chart that outlives its last view (the benchmark owns it).
class BenchDoc : public ZchartDoc {
public:
    BenchDoc() { m_bAutoDelete = false; }
};

// A chart view without a window: the logic over a host that draws nothing.
class BenchView : public CView, public IChartView, public IMarkerView, public ChartViewHost {
public:
    explicit BenchView(ZchartDoc& doc) : logic(doc, *this, *this, *this) {
        doc.AddView(this);
        logic.Layout(1040, 330, 40, 30);
    }
    ~BenchView() override {
        if (CDocument* doc = GetDocument()) doc->RemoveView(this);
    }
    void OnUpdate(CView*, intptr_t, CObject* object) override { logic.OnUpdate(object); }
    void RemoveScreenTrace(ZZTrace* trace) override { logic.RemoveScreenTrace(trace); }
    void RemoveMarkerItem(CMarker* marker) override { logic.RemoveMarkerItem(marker); }
    void SetActiveTrace(ZZTrace* trace) override { logic.SetActiveTrace(trace); }
    void UpdateScrollRange() override { logic.UpdateScrollRange(); }
    void SetSelection(int32_t first, int32_t last) override { logic.SetSelection(first, last); }
    void AutoScaleActiveTrace() override {}
    void FitTimeAxis() override {}
    void ResetFullScale() override {}
    void ScrollToStart() override {}
    int ShowWindow(int) override { return 1; }
    void OnMarkerChanged() override {}
    void FocusView() override {}
    // No program stands behind it: no marker editor opens.
    ModelessWindows* modelessWindows() const override { return nullptr; }
    void invalidateChart() override {}
    void overlayChanged() override {}
    void updateNow() override {}
    void setScrollBarPos(int32_t) override {}
    void setValueRuler(const CScreenTrace&) override {}
    void setTimeRulerScale(double, bool) override {}
    void setTimeRulerOrigin(int32_t, bool) override {}
    void setTimeRulerName(const std::string&, bool) override {}
    void setRulerMarks(int32_t, int32_t) override {}
    void setStatusLine(int, const std::string&) override {}
    const CMarkerCanvas& markerMetrics() const override { return m_canvas; }
    void scrollLive(const CRect&, int32_t) override {}

    ChartViewLogic logic;

private:
    class Canvas : public CMarkerCanvas {
    public:
        CSize TextMetrics() const override { return CSize(8, 16); }
        bool IsPrinting() const override { return false; }
        void Line(CPoint, CPoint) override {}
        void FilledBox(const CRect&, COLORREF) override {}
        void Text(CPoint, const std::string&, const CRect*) override {}
        void Invert(const CRect&) override {}
    } m_canvas;
};

// A spectrum of rows x bins random 16-bit bins at 0.01 s per row, shown a row per pixel.
inline C2DTrace* addBenchSpectrum(ZchartDoc& doc, uint32_t rows, uint16_t bins) {
    auto* spectrum = static_cast<C2DTrace*>(doc.New2DTrace(SAMPLE_2D_U16, rows, bins, false));
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> bin(0, 4000);
    auto* values = static_cast<uint16_t*>(spectrum->data->getAddress(0));
    for (size_t i = 0; i < size_t(rows) * bins; ++i)
        values[i] = uint16_t(bin(rng));
    for (uint32_t r = 0; r < rows; ++r)
        spectrum->rowValues->set(r, double(bins));
    spectrum->sampleInterval = 0.01;
    spectrum->displayXScale = 0.01;
    return spectrum;
}
