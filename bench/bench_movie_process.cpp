// Movie reductions on an in-memory movie of 500 frames of 1024 x 768: the mean on the
// offset canvas, the temporal deviation, and the per-pixel flux spectra.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "DidWork.h"
#include "imagecore/Movie.h"
#include "imagecore/ZZimage.h"

namespace {

constexpr int kFrames = 500;
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// Built once: half a gigabyte is too much to make per benchmark.
CZZMovie& movie() {
    static std::unique_ptr<CZZMovie> m = [] {
        auto mv = std::make_unique<CZZMovie>();
        mv->Record(kFrames, "", 0, 0, 0, kWidth, kHeight, nullptr, false);
        CZZimage frame;
        frame.resize(kWidth, kHeight, 1);
        uint32_t seed = 12345;
        for (int k = 0; k < kFrames; ++k) {
            for (int y = 0; y < kHeight; ++y) {
                uint8_t* p = frame.row(y);
                for (int x = 0; x < kWidth; ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    p[x] = uint8_t(((x + y + k) / 8) + (seed >> 27));
                }
            }
            mv->appendFrame(&frame, 0, true);
        }
        mv->stopRecording();
        // Movement-corrected frames wander by a few pixels.
        for (int k = 0; k < kFrames; ++k)
            mv->setOffsets(k % 7 - 3, k % 5 - 2, k, k + 1);
        return mv;
    }();
    return *m;
}

// A reduction of the whole movie into one image (average resizes it to the canvas).
void BM_Reduce(benchmark::State& state, void (CZZMovie::*reduce)(CZZimage*, int, int)) {
    CZZMovie& m = movie();
    CZZimage out;
    out.resize(kWidth, kHeight, 1);
    for (auto _ : state) {
        (m.*reduce)(&out, 0, -1);
        benchmark::DoNotOptimize(out.pixels());
    }
    didWork(state, holdsValues(out.pixels(), out.capacity()), "the frames reduced");
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * kWidth * kHeight);
}
BENCHMARK_CAPTURE(BM_Reduce, average, &CZZMovie::average)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Reduce, rms, &CZZMovie::rms)->Unit(benchmark::kMillisecond);

void BM_FluxMaps(benchmark::State& state) {
    CZZMovie& m = movie();
    const int n = int(state.range(0));
    CZZimage moment, power, ratio;
    for (CZZimage* im : {&moment, &power, &ratio})
        im->resize(kWidth, kHeight, 1);
    for (auto _ : state) {
        m.fluxMaps(n, &moment, &power, &ratio, 1.0, 1, n);
        benchmark::DoNotOptimize(ratio.pixels());
    }
    didWork(state, holdsValues(power.pixels(), power.capacity()), "the flux spectra mapped");
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_FluxMaps)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

} // namespace
