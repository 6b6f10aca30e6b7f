// One video field committed to the live line scan: n = 200 points, line width 5, the row
// stored, the traces advanced and the row's velocity computed by correlation; and the image
// view's side of a field, the measuring line sampled from the frame into the sample buffer.
// The benchmarks count the allocations a field makes (allocs_per_field; it should make none).
// Beside them, the live window's velocity of the newest rows, which runs twice a second.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "CountedAllocations.h"
#include "DidWork.h"
#include "imagecore/Kernels_PolylineSampler.h"
#include "imagecore/ZZchildimage.h"
#include "imagecore/ZZimage.h"
#include "linescan/ZlineScanDoc.h"
#include "signal/Cubyte2Vect.h"
#include "support/InContext.h"
#include "support/SpaceTimeScan.h"

namespace {

constexpr int kPoints = 200, kWidth = 5, kRows = 64;

// The live scan set up and running, fed rows of a scan moving 3 points a field, cycled.
struct RunningScan {
    InContext<ZlineScanDoc> doc;
    Cubyte2Vect* buffer = nullptr;
    const SpaceTimeScan scan = makeScan(kRows, kPoints, 3.0, 11u);

    // False (the state told why) when the scan did not open.
    bool open(benchmark::State& state) {
        doc.m_bAutoDelete = false;
        if (!doc.OnNewDocument()) {
            state.SkipWithError("the live line scan did not open");
            return false;
        }
        doc.settings.useinterlace = true;
        buffer = doc.SetupLineScan(nullptr, kPoints, kWidth, 0.01, 1.0, "um", "bench");
        if (buffer == nullptr || !doc.StartMonitor(nullptr)) {
            state.SkipWithError("no scan");
            return false;
        }
        return true;
    }
    void fillRow(int j) {
        for (int x = 0; x < kPoints; ++x)
            for (int k = 0; k < kWidth; ++k)
                buffer->elements[x * kWidth + k] = uint16_t(scan.at(j % kRows, x));
    }
    void commit(int j) {
        fillRow(j);
        buffer = doc.AddSampledLines(1);
    }
};

void BM_AddSampledLines(benchmark::State& state) {
    RunningScan s;
    if (!s.open(state)) return;
    // The first rows start the high-pass; they are not what a running scan costs.
    for (int j = 0; j < 8; ++j)
        s.commit(j);
    int64_t fields = 0;
    const double seconds = s.doc.runSeconds;
    const int64_t before = gAllocations.load();
    for (auto _ : state) {
        state.PauseTiming();
        s.fillRow(int(fields));
        state.ResumeTiming();
        s.buffer = s.doc.AddSampledLines(1);
        benchmark::DoNotOptimize(s.buffer);
        ++fields;
    }
    state.counters["allocs_per_field"] =
        fields > 0 ? double(gAllocations.load() - before) / double(fields) : 0.0;
    // A scan that stopped takes no row and hands out no buffer.
    didWork(state, s.buffer != nullptr && s.doc.runSeconds > seconds, "the rows committed");
}
BENCHMARK(BM_AddSampledLines)->Unit(benchmark::kMicrosecond);

// The velocity the live window shows, of the rows of the last two seconds over a full ring:
// it runs twice a second of the run, not for every field.
void BM_LiveVelocityText(benchmark::State& state) {
    RunningScan s;
    if (!s.open(state)) return;
    for (int j = 0; j < s.doc.NoPtsToSample + 8; ++j)
        s.commit(j);
    std::string text;
    for (auto _ : state) {
        text = s.doc.LiveVelocityText(2.0);
        benchmark::DoNotOptimize(text);
    }
    didWork(state, !text.empty(), "a velocity text");
}
BENCHMARK(BM_LiveVelocityText)->Unit(benchmark::kMicrosecond);

// A line of kPoints points and width kWidth across a 1024 x 768 frame.
class FieldLine : public CSampledPolyline {
public:
    CSampledPolyline* Clone() const override { return new FieldLine; }
    double GetLength(double xs, double ys) const override { return std::hypot(160.0 * xs, 120.0 * ys); }
    void GetPoint(int32_t i, CPoint* out) const override {
        *out = i == 0 ? CPoint(300, 200) : CPoint(460, 320);
    }
    int32_t pointCount() const override { return 2; }
    int32_t lineWidth() const override { return kWidth; }
};

// Arg 0: the frame itself; arg 1: a view of it with an origin, whose list is shifted.
void BM_SampleMeasuringLine(benchmark::State& state) {
    CZZimage frame(1024, 768, -1, 0, ZZ_GREY);
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
            frame.row(y)[x] = uint8_t(x * 7 + y * 3);
    const auto part = frame.childROI(CRect(100, 80, 900, 700));
    const CZZimage& image = state.range(0) == 0 ? frame : *part;
    FieldLine line;
    CPixelOffsetList list;
    CPolylineSampler sampler;
    sampler.build(&line, 0, &frame, &list, 1.0);
    Cubyte2Vect buffer(uint32_t(list.count * list.perEntry), 1);
    image.samplepointsinto(&list, &buffer); // a kept buffer grows once
    int64_t fields = 0;
    const int64_t before = gAllocations.load();
    for (auto _ : state) {
        image.samplepointsinto(&list, &buffer);
        benchmark::ClobberMemory();
        ++fields;
    }
    state.counters["allocs_per_field"] =
        fields > 0 ? double(gAllocations.load() - before) / double(fields) : 0.0;
    state.counters["points"] = list.count;
    didWork(state, list.count > 0 && holdsValues(buffer.elements, buffer.count), "the line sampled");
}
BENCHMARK(BM_SampleMeasuringLine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
