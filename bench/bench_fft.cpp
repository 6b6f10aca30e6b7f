// Transform speed: the complex transform and the real power spectrum at four sizes,
// ours alone and beside FFTW when the benchmark was built with it (BM_*VsFftw: both
// timed in one loop, see PairedTiming.h; ours_time/fftw_time is the ratio of the
// medians). FFTW plans with FFTW_PATIENT, its fastest; before timing, each pair's
// outputs are compared (max_diff: the largest difference over the largest value; ours
// carry the stored tables' single-precision pi, about 1e-7). Then the row operations of
// the two-dimensional vectors over 1000 rows.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "DidWork.h"
#include "PairedTiming.h"
#include "SmokeRun.h"
#include "signal/ArrayVect.h"
#include "signal/CdoubleVect.h"
#include "signal/Fft.h"

#if VANTREL_BENCH_FFTW
#include <fftw3.h>
#endif

namespace {

std::vector<double> noise(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<double> v(n);
    for (double& x : v)
        x = d(gen);
    return v;
}

void perTransform(benchmark::State& state) {
    state.counters["ns_per_transform"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ComplexFft(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    CFft fft;
    fft.Init(n);
    std::vector<double> re = noise(n, 1), im = noise(n, 2);
    bool inverse = false;
    for (auto _ : state) {
        // Forward (scaled) and inverse (unscaled) in turn keep the values where they are,
        // with no copy in the loop.
        fft.Transform(re.data(), im.data(), inverse);
        inverse = !inverse;
        benchmark::DoNotOptimize(re.data());
        benchmark::DoNotOptimize(im.data());
    }
    didWork(state, holdsValues(re.data(), re.size()) && holdsValues(im.data(), im.size()), "a spectrum");
    perTransform(state);
}

void BM_RealPowerSpectrum(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    CFft fft;
    fft.Init(n);
    const std::vector<double> in = noise(2 * size_t(n), 3);
    std::vector<double> out(n);
    for (auto _ : state) {
        fft.RealPowerSpectrum(in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    didWork(state, holdsValues(out.data(), out.size()), "a power spectrum");
    perTransform(state);
}

#if VANTREL_BENCH_FFTW
// Reports the difference of the outputs; false (the benchmark skipped) when they differ by
// more than the stored tables explain.
bool checked(benchmark::State& state, double diff) {
    state.counters["max_diff"] = diff;
    if (diff <= 1e-6) return true;
    state.SkipWithError("our output differs from FFTW's");
    return false;
}

// Transforms per timed batch: 16 forward runs in place keep the values far from denormals
// and from overflow on both sides (each run scales them by about sqrt(n) up or down).
constexpr int kBatch = 16;
// FFTW's fastest plan takes seconds to find; a smoke run takes its first.
const unsigned kPlanning = steadyOrSmoke(unsigned(FFTW_PATIENT), unsigned(FFTW_ESTIMATE));

// Forward complex transform in place of the same values on both sides: ours on separate
// real and imaginary arrays, FFTW on its interleaved array, each refilled untimed.
void BM_ComplexVsFftw(benchmark::State& state) {
    const int n = int(state.range(0));
    CFft fft;
    fft.Init(n);
    const std::vector<double> re0 = noise(n, 1), im0 = noise(n, 2);
    std::vector<double> re(n), im(n);
    fftw_complex* buf = fftw_alloc_complex(n);
    fftw_plan plan = fftw_plan_dft_1d(n, buf, buf, FFTW_FORWARD, kPlanning);
    // Ours carries the 1/n of the forward direction.
    re = re0, im = im0;
    fft.Transform(re.data(), im.data(), false);
    for (int i = 0; i < n; ++i)
        buf[i][0] = re0[i], buf[i][1] = im0[i];
    fftw_execute(plan);
    double diff = 0, scale = 0;
    for (int k = 0; k < n; ++k) {
        diff = std::max(diff, std::hypot(re[k] - buf[k][0] / n, im[k] - buf[k][1] / n));
        scale = std::max(scale, std::hypot(buf[k][0], buf[k][1]) / n);
    }
    if (checked(state, diff / scale))
        paired::time(
            state, "fftw", [&] { fft.Transform(re.data(), im.data(), false); }, [&] { fftw_execute(plan); },
            kBatch,
            [&] {
                std::copy(re0.begin(), re0.end(), re.begin());
                std::copy(im0.begin(), im0.end(), im.begin());
            },
            [&] {
                for (int i = 0; i < n; ++i)
                    buf[i][0] = re0[i], buf[i][1] = im0[i];
            });
    fftw_destroy_plan(plan);
    fftw_free(buf);
}

// Power of bins 0 ... n - 1 of 2n real samples: ours in one call, FFTW's real transform
// (which leaves its input as it is) and the power loop over its output.
void BM_RealPowerVsFftw(benchmark::State& state) {
    const int n = int(state.range(0));
    CFft fft;
    fft.Init(n);
    const std::vector<double> x = noise(2 * size_t(n), 3);
    std::vector<double> out(n);
    double* in = fftw_alloc_real(2 * n);
    fftw_complex* spec = fftw_alloc_complex(n + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(2 * n, in, spec, kPlanning);
    std::copy(x.begin(), x.end(), in);
    // Ours is c^2 |X|^2 / n^2 with c just below sqrt(1/2).
    fft.RealPowerSpectrum(x.data(), out.data());
    fftw_execute(plan);
    const double c2 = 0.7071067623730956 * 0.7071067623730956 / (double(n) * n);
    double diff = 0, scale = 0;
    for (int k = 0; k < n; ++k) {
        const double theirs = (spec[k][0] * spec[k][0] + spec[k][1] * spec[k][1]) * c2;
        diff = std::max(diff, std::abs(out[k] - theirs));
        scale = std::max(scale, theirs);
    }
    if (checked(state, diff / scale))
        paired::time(
            state, "fftw", [&] { fft.RealPowerSpectrum(x.data(), out.data()); },
            [&] {
                fftw_execute(plan);
                for (int k = 0; k < n; ++k)
                    out[k] = spec[k][0] * spec[k][0] + spec[k][1] * spec[k][1];
            },
            kBatch);
    fftw_destroy_plan(plan);
    fftw_free(spec);
    fftw_free(in);
}
#endif

// Row correlograms: every row of 512 against the row before it, one-sided.
void BM_AutoCorrelogramRows(benchmark::State& state) {
    const uint32_t rows = 1000, width = 512;
    CArrayVect src(rows, width), dst(rows, width);
    std::mt19937 gen(5);
    for (uint32_t i = 0; i < rows * width; ++i)
        src.elements[i] = uint16_t(gen() % 1000);
    for (auto _ : state) {
        for (uint32_t r = 0; r < rows; ++r)
            src.correlateRows(int32_t(r), 1, &dst, int32_t(r), false);
        benchmark::DoNotOptimize(dst.elements);
    }
    didWork(state, holdsValues(dst.elements, size_t(rows) * width), "correlograms");
    state.SetItemsProcessed(int64_t(state.iterations()) * rows);
}

void BM_FftRows(benchmark::State& state) {
    const uint32_t rows = 1000, width = 256;
    CArrayVect dst(rows + 2 * width, width);
    CdoubleVect src(rows + 2 * width, 1);
    std::mt19937 gen(6);
    for (uint32_t i = 0; i < src.count; ++i)
        src.elements[i] = double(gen() % 1000);
    for (auto _ : state) {
        // from 0 to the source's end: 1000 windows into rows 512 ... 1511.
        dst.fftRows(0, int32_t(src.count), &src, nullptr);
        benchmark::DoNotOptimize(dst.elements);
    }
    didWork(state, holdsValues(dst.elements + size_t(2 * width) * width, size_t(rows) * width), "spectra");
    state.SetItemsProcessed(int64_t(state.iterations()) * rows);
}

void BM_DftCosRows(benchmark::State& state) {
    const uint32_t rows = 1000, width = 256;
    CArrayVect src(rows, width);
    CdoubleVect out(rows, 1);
    std::mt19937 gen(7);
    for (uint32_t i = 0; i < rows * width; ++i)
        src.elements[i] = uint16_t(gen() % 1000);
    for (auto _ : state) {
        src.dftCos(&out, 0, 0, 3.0);
        benchmark::DoNotOptimize(out.elements);
    }
    didWork(state, holdsValues(out.elements, rows), "a cosine term of every row");
    state.SetItemsProcessed(int64_t(state.iterations()) * rows);
}

} // namespace

BENCHMARK(BM_AutoCorrelogramRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FftRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DftCosRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComplexFft)->RangeMultiplier(4)->Range(64, 4096);
BENCHMARK(BM_RealPowerSpectrum)->RangeMultiplier(4)->Range(64, 4096);
#if VANTREL_BENCH_FFTW
BENCHMARK(BM_ComplexVsFftw)->RangeMultiplier(4)->Range(64, 4096)->UseManualTime();
BENCHMARK(BM_RealPowerVsFftw)->RangeMultiplier(4)->Range(64, 4096)->UseManualTime();
#endif
