// The chart's clipboard commands on a 12 000 x 256 spectrum of 16-bit bins with 200
// markers: Copy of the whole trace, Cut of a 6 000-row selection and Paste of the whole
// trace into a chart, each through its command as the chart view runs it.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "BenchChartView.h"
#include "DidWork.h"
#include "charts/ChartViewLogic.h"
#include "charts/TraceClipboard.h"
#include "charts/TraceEditCommands.h"
#include "charts/ZchartDoc.h"
#include "platform/framework/Ui.h"
#include "signal/C2DTrace.h"
#include "signal/CdataVect.h"
#include "signal/SignalClasses.h"
#include "support/InContext.h"

namespace {

// The spectrum is 12 000 rows of 256 two-byte bins, which is 12000 * 256 * 2 = 6 144 000 bytes.
// The copy check and the byte rate below use that as the smallest possible clipboard record.
constexpr uint32_t kRows = 12000;
constexpr uint16_t kBins = 256;

// Answers Yes and keeps the clipboard in memory.
class BenchUi : public NullUi {
public:
    using NullUi::MessageBox;
    // Any message box that a command raises gets IDYES at once, so no dialog waits for a person
    // while the benchmark is timing.
    int MessageBox(const std::string&, unsigned, const std::string&) override { return IDYES; }
    // Each Copy or Cut replaces the bytes stored under its MIME type, so the map holds one record
    // per type however many passes run.
    void SetClipboard(const std::string& mime, const std::vector<uint8_t>& bytes) override {
        clipboard[mime] = bytes;
    }
    // Hands back the stored bytes for that type, or nullopt when nothing has been set under it.
    std::optional<std::vector<uint8_t>> GetClipboard(const std::string& mime) override {
        auto it = clipboard.find(mime);
        if (it == clipboard.end()) return std::nullopt;
        return it->second;
    }
    std::map<std::string, std::vector<uint8_t>> clipboard;
};

struct Chart {
    // doc is declared before view, so it is built first and the view is made over a live document.
    // UpdateAllViews comes after the spectrum and markers are added, so the view sees both.
    Chart() : view(doc) {
        RegisterSignalClasses();
        addBenchSpectrum(doc, kRows, kBins);
        for (int m = 0; m < 200; ++m)
            doc.NewMarker(nullptr, m * 0.6, nullptr, "marker text");
        doc.UpdateAllViews(nullptr);
    }
    InContext<BenchDoc> doc;
    BenchView view;
};

void BM_CopySpectrum(benchmark::State& state) {
    BenchUi user;
    setUi(&user);
    // The Ui is set before the chart is built. setUi(nullptr) at the end runs before user is
    // destroyed, so the global never points at a BenchUi that is gone.
    Chart chart;
    for (auto _ : state)
        if (!copyActiveTrace(chart.view.logic)) state.SkipWithError("copy failed");
    didWork(state, user.clipboard[kTraceClipboardFormat].size() >= size_t(kRows) * kBins * 2,
            "the whole spectrum on the clipboard");
    state.SetBytesProcessed(state.iterations() * int64_t(kRows) * kBins * 2);
    setUi(nullptr);
}
BENCHMARK(BM_CopySpectrum)->Unit(benchmark::kMillisecond);

void BM_CutSpectrumSelection(benchmark::State& state) {
    BenchUi user;
    setUi(&user);
    Chart chart;
    // Rows 3000 to 9000 make the 6000-row selection that the check and the byte rate count: 6000 *
    // 256 * 2 = 3 072 000 bytes. Every pass cuts from the same chart.
    chart.view.logic.selectionStart = 3000;
    chart.view.logic.selectionEnd = 9000;
    for (auto _ : state)
        if (!cutOrDelete(chart.view.logic, {true, 11018, 11019})) state.SkipWithError("cut failed");
    didWork(state, user.clipboard[kTraceClipboardFormat].size() >= size_t(6000) * kBins * 2,
            "the selection on the clipboard");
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
        // Building the empty target document and view and restoring the record are untimed. The
        // target is also destroyed while paused, at the end of the inner scope, so only pasteTrace
        // is measured.
        state.PauseTiming();
        {
            InContext<BenchDoc> target;
            BenchView view(target);
            user.clipboard[kTraceClipboardFormat] = record;
            state.ResumeTiming();
            if (pasteTrace(view.logic) == nullptr) state.SkipWithError("paste failed");
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    // The rate counts the clipboard record, headers included, not just the bins.
    state.SetBytesProcessed(state.iterations() * int64_t(record.size()));
    setUi(nullptr);
}
BENCHMARK(BM_PasteSpectrum)->Unit(benchmark::kMillisecond);

} // namespace
