// One video field committed to the live line scan: n = 200 points, line width 5, the row
// stored, the traces advanced and the row's velocity computed by correlation. The
// benchmark counts the allocations a field makes (allocs_per_field; it should make none).

#include <benchmark/benchmark.h>

#include <cstdint>

#include "CountedAllocations.h"
#include "linescan/ZlineScanDoc.h"
#include "signal/Cubyte2Vect.h"
#include "support/SpaceTimeScan.h"

namespace {

constexpr int kPoints = 200, kWidth = 5, kRows = 64;

void BM_AddSampledLines(benchmark::State& state) {
    ZlineScanDoc doc;
    doc.m_bAutoDelete = false;
    if (!doc.OnNewDocument()) {
        state.SkipWithError("the live line scan did not open");
        return;
    }
    doc.useinterlace = true;
    Cubyte2Vect* buffer = doc.SetupLineScan(nullptr, kPoints, kWidth, 0.01, 1.0, "um", "bench");
    if (buffer == nullptr || !doc.StartMonitor(nullptr)) {
        state.SkipWithError("no scan");
        return;
    }
    // Rows of a scan moving 3 points a field, cycled.
    const SpaceTimeScan scan = makeScan(kRows, kPoints, 3.0, 11u);
    auto fillRow = [&](int j) {
        for (int x = 0; x < kPoints; ++x)
            for (int k = 0; k < kWidth; ++k)
                buffer->elements[x * kWidth + k] = uint16_t(scan.at(j % kRows, x));
    };
    // The first rows start the high-pass; they are not what a running scan costs.
    for (int j = 0; j < 8; ++j) {
        fillRow(j);
        buffer = doc.AddSampledLines(1);
    }
    int64_t fields = 0;
    const int64_t before = gAllocations.load();
    for (auto _ : state) {
        state.PauseTiming();
        fillRow(int(fields));
        state.ResumeTiming();
        buffer = doc.AddSampledLines(1);
        benchmark::DoNotOptimize(buffer);
        ++fields;
    }
    state.counters["allocs_per_field"] =
        fields > 0 ? double(gAllocations.load() - before) / double(fields) : 0.0;
}
BENCHMARK(BM_AddSampledLines)->Unit(benchmark::kMicrosecond);

} // namespace
