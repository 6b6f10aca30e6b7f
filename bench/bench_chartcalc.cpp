// The chart's calculation commands against the work they hand on.
//
// BM_ChartPowerSpectrum: "Calculate Power Spectrum" of a 1 M-sample trace
// (about 1 950 spectra of 512 samples) through the command's calculation, new
// trace and all, against the same blocks through the trace power-spectrum
// kernel alone into a trace made beforehand. Wanted: under 100 ms, and
// ours_time/kernel_time under 1.5.
//
// BM_SpectrumProfileRow: one cursor move over a 12 000-row spectrum of 256
// bins: the row under the cursor copied into the profile trace. Wanted: under
// 1 ms, and growing with the row width only (range(0)), not the row count.

#include <cmath>
#include <memory>
#include <random>

#include <benchmark/benchmark.h>

#include "DidWork.h"
#include "PairedTiming.h"
#include "charts/TraceCalculations.h"
#include "charts/ZchartDoc.h"
#include "signal/C2DTrace.h"
#include "signal/SignalClasses.h"
#include "signal/TraceSpectra.h"
#include "signal/ZZTrace.h"
#include "support/InContext.h"

namespace {

class BenchChartDoc : public ZchartDoc {
public:
    BenchChartDoc() { m_bAutoDelete = false; }
};

void BM_ChartPowerSpectrum(benchmark::State& state) {
    RegisterSignalClasses();
    constexpr uint32_t kSamples = 1000000;
    InContext<BenchChartDoc> doc;
    ZZTrace* src = doc.NewTrace(SAMPLE_S16, kSamples, false);
    src->setSampleInterval(1.0 / 96000);
    std::mt19937 gen(7);
    std::normal_distribution<double> noise(0.0, 3000.0);
    for (uint32_t i = 0; i < kSamples; ++i)
        src->data->set(i, std::round(std::max(-32768.0, std::min(32767.0, noise(gen)))));
    const uint32_t rows = kSamples / tracecalc::kSpectrumBlock;
    C2DTrace kernelOut(SAMPLE_2D_U16, rows, tracecalc::kSpectrumBins);
    uint32_t made = 0; // rows of the command's last spectrum
    paired::time(
        state, "kernel",
        [&] {
            C2DTrace* t = tracecalc::addPowerSpectrum(doc, *src, {1.0});
            benchmark::DoNotOptimize(t);
            made = t != nullptr ? t->data->count : 0;
            doc.DeleteTrace(t, false);
        },
        [&] {
            TracePowerSpectrum(&kernelOut, src, tracecalc::kSpectrumBins);
            benchmark::DoNotOptimize(kernelOut.data->getAddress(0u));
        },
        1, paired::NoReset{}, paired::NoReset{},
        [&] { return didWork(state, made == rows, "a spectrum of every block made"); });
}
BENCHMARK(BM_ChartPowerSpectrum)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SpectrumProfileRow(benchmark::State& state) {
    RegisterSignalClasses();
    const auto width = uint16_t(state.range(0));
    constexpr uint32_t kRows = 12000;
    C2DTrace spectrum(SAMPLE_2D_U16, kRows, width);
    for (uint32_t r = 0; r < kRows; ++r)
        spectrum.rowValues->set(r, double(width));
    ZZTrace profile(SAMPLE_U16, width);
    int32_t row = 0;
    bool copied = false;
    for (auto _ : state) {
        copied = tracecalc::copySpectrumRow(spectrum, row, profile);
        benchmark::DoNotOptimize(copied);
        row = (row + 997) % int32_t(kRows);
    }
    didWork(state, copied, "the row copied");
    state.SetItemsProcessed(int64_t(state.iterations()) * width);
}
BENCHMARK(BM_SpectrumProfileRow)->Arg(256)->Arg(4096)->Unit(benchmark::kMicrosecond);

} // namespace
