// The chart's clipboard commands on a 12 000 x 256 spectrum of 16-bit bins with 200
// markers: Copy of the whole trace, Cut of a 6 000-row selection and Paste of the whole
// trace into a chart, each through its command as the chart view runs it.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "charts/ChartViewLogic.h"
#include "charts/TraceClipboard.h"
#include "charts/TraceEditCommands.h"
#include "charts/ZchartDoc.h"
#include "platform/framework/Ui.h"
#include "signal/C2DTrace.h"
#include "signal/CdataVect.h"
#include "signal/SignalClasses.h"

namespace {

constexpr uint32_t kRows = 12000;
constexpr uint16_t kBins = 256;

// Answers Yes and keeps the clipboard in memory.
class BenchUi : public NullUi {
public:
    using NullUi::MessageBox;
    int MessageBox(const std::string&, unsigned, const std::string&) override { return IDYES; }
    void SetClipboard(const std::string& mime, const std::vector<uint8_t>& bytes) override {
        clipboard[mime] = bytes;
    }
    std::optional<std::vector<uint8_t>> GetClipboard(const std::string& mime) override {
        auto it = clipboard.find(mime);
        if (it == clipboard.end()) return std::nullopt;
        return it->second;
    }
    std::map<std::string, std::vector<uint8_t>> clipboard;
};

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
    void ResetFullScale() override {}
    void ScrollToStart() override {}
    int ShowWindow(int) override { return 1; }
    void OnMarkerChanged() override {}
    void FocusView() override {}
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

struct Chart {
    Chart() : view(doc) {
        RegisterSignalClasses();
        auto* spectrum = static_cast<C2DTrace*>(doc.New2DTrace(SAMPLE_2D_U16, kRows, kBins, false));
        std::mt19937 rng(3);
        std::uniform_int_distribution<int> bin(0, 4000);
        auto* bins = static_cast<uint16_t*>(spectrum->data->getAddress(0));
        for (size_t i = 0; i < size_t(kRows) * kBins; ++i)
            bins[i] = uint16_t(bin(rng));
        for (uint32_t r = 0; r < kRows; ++r)
            spectrum->rowValues->set(r, double(kBins));
        spectrum->sampleInterval = 0.01;
        spectrum->displayXScale = 0.01;
        for (int m = 0; m < 200; ++m)
            doc.NewMarker(nullptr, m * 0.6, nullptr, "marker text");
        doc.UpdateAllViews(nullptr);
    }
    BenchDoc doc;
    BenchView view;
};

void BM_CopySpectrum(benchmark::State& state) {
    BenchUi user;
    setUi(&user);
    Chart chart;
    for (auto _ : state)
        if (!copyActiveTrace(chart.view.logic)) state.SkipWithError("copy failed");
    state.SetBytesProcessed(state.iterations() * int64_t(kRows) * kBins * 2);
    setUi(nullptr);
}
BENCHMARK(BM_CopySpectrum)->Unit(benchmark::kMillisecond);

void BM_CutSpectrumSelection(benchmark::State& state) {
    BenchUi user;
    setUi(&user);
    Chart chart;
    chart.view.logic.selectionStart = 3000;
    chart.view.logic.selectionEnd = 9000;
    for (auto _ : state)
        if (!cutOrDelete(chart.view.logic, {true, 11018, 11019})) state.SkipWithError("cut failed");
    state.SetBytesProcessed(state.iterations() * int64_t(6000) * kBins * 2);
    setUi(nullptr);
}
BENCHMARK(BM_CutSpectrumSelection)->Unit(benchmark::kMillisecond);

void BM_PasteSpectrum(benchmark::State& state) {
    BenchUi user;
    setUi(&user);
    std::vector<uint8_t> record;
    {
        Chart source;
        if (!copyActiveTrace(source.view.logic)) state.SkipWithError("copy failed");
        record = user.clipboard[kTraceClipboardFormat];
    }
    for (auto _ : state) {
        state.PauseTiming();
        {
            BenchDoc target;
            BenchView view(target);
            user.clipboard[kTraceClipboardFormat] = record;
            state.ResumeTiming();
            if (pasteTrace(view.logic) == nullptr) state.SkipWithError("paste failed");
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(record.size()));
    setUi(nullptr);
}
BENCHMARK(BM_PasteSpectrum)->Unit(benchmark::kMillisecond);

} // namespace
