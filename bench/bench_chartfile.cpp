// Chart files: opening and saving a 6 MB chart (four 12 000-sample double traces,
// a 11 500 x 256 spectrum of 16-bit bins and 200 markers) through the document,
// as File > Open and File > Save run them.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "BenchFolder.h"
#include "DidWork.h"
#include "charts/ChartMarker.h"
#include "charts/ZchartDoc.h"
#include "signal/SignalClasses.h"
#include "signal/ZZTrace.h"
#include "support/InContext.h"

namespace {

// The samples the chart holds: four traces of 12 000 doubles and the spectrum's 16-bit bins.
constexpr uintmax_t kSampleBytes = 4 * 12000 * 8 + uintmax_t(11500) * 256 * 2;

const BenchFolder& folder() {
    // The comma expression runs RegisterSignalClasses once, the first time folder() is called. The
    // folder is likewise made only once.
    static const bool registered = (RegisterSignalClasses(), true);
    (void)registered;
    static BenchFolder f("bench_chartfile");
    return f;
}

void fill(ZchartDoc& doc) {
    // A fixed seed makes each call to fill produce the same traces, bins and markers.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> value(-100.0, 100.0);
    for (int t = 0; t < 4; ++t) {
        ZZTrace* trace = doc.NewTrace(8, 12000, false);
        trace->sampleInterval = 0.01;
        trace->name = "trace " + std::to_string(t);
        for (uint32_t i = 0; i < 12000; ++i)
            trace->data->set(i, value(rng));
    }
    ZZTrace* spectrum = doc.New2DTrace(12, 11500, 256, false);
    std::uniform_int_distribution<int> bin(0, 4000);
    // The loop writes all 11 500 * 256 bins through row 0's address. It relies on the rows lying
    // end to end in one block.
    auto* bins = static_cast<uint16_t*>(spectrum->data->getAddress(0));
    for (size_t i = 0; i < size_t(11500) * 256; ++i)
        bins[i] = uint16_t(bin(rng));
    // Markers sit at 0, 0.6, … 119.4.
    for (int m = 0; m < 200; ++m)
        doc.NewMarker(nullptr, m * 0.6, nullptr, "marker text");
}

void BM_SaveChart(benchmark::State& state) {
    InContext<ZchartDoc> doc;
    fill(doc);
    const std::string path = folder().file("big.zz1");
    // Each pass saves over the same file.
    for (auto _ : state)
        if (!doc.OnSaveDocument(path)) state.SkipWithError("save failed");
    // kSampleBytes is 4 * 12000 * 8 + 11500 * 256 * 2 = 384 000 + 5 888 000 = 6 272 000, so the
    // file must hold at least every sample.
    didWork(state, fileBytes(path) >= kSampleBytes, "every sample written");
    state.SetBytesProcessed(state.iterations() * int64_t(std::filesystem::file_size(path)));
}
BENCHMARK(BM_SaveChart)->Unit(benchmark::kMillisecond);

void BM_OpenChart(benchmark::State& state) {
    {
        // The file is written by a separate document that is destroyed before timing starts. Every
        // pass then opens it again into the same doc.
        InContext<ZchartDoc> source;
        fill(source);
        if (!source.OnSaveDocument(folder().file("open.zz1"))) state.SkipWithError("save failed");
    }
    const std::string path = folder().file("open.zz1");
    InContext<ZchartDoc> doc;
    for (auto _ : state)
        if (!doc.OnOpenDocument(path)) state.SkipWithError("open failed");
    // Five traces means the four line traces plus the spectrum.
    didWork(state, doc.content.traces.GetSize() == 5 && doc.content.markers.GetCount() == 200,
            "every trace and marker read");
    state.SetBytesProcessed(state.iterations() * int64_t(std::filesystem::file_size(path)));
}
BENCHMARK(BM_OpenChart)->Unit(benchmark::kMillisecond);

} // namespace
