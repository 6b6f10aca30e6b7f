// Transform speed: the complex transform and the real power spectrum at four
// sizes, in ns per transform, beside FFTW at the same sizes when the benchmark
// was built with it, and BM_RatioToFftw: both run alternately in one loop, the
// counter "ratio" is our time over FFTW's. Then the row operations of the
// two-dimensional vectors over 1000 rows.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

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

void BM_ComplexFft(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    CFft fft;
    fft.Init(n);
    const std::vector<double> re0 = noise(n, 1), im0 = noise(n, 2);
    std::vector<double> re = re0, im = im0;
    for (auto _ : state) {
        // Fresh input each time: repeated forward runs (scaled by 1/n) would sink into denormals.
        std::copy(re0.begin(), re0.end(), re.begin());
        std::copy(im0.begin(), im0.end(), im.begin());
        fft.Transform(re.data(), im.data(), false);
        benchmark::DoNotOptimize(re.data());
        benchmark::DoNotOptimize(im.data());
    }
    state.counters["ns_per_transform"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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
    state.counters["ns_per_transform"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

#if VANTREL_BENCH_FFTW
void BM_FftwComplex(benchmark::State& state) {
    const int n = int(state.range(0));
    fftw_complex* buf = fftw_alloc_complex(n);
    fftw_plan plan = fftw_plan_dft_1d(n, buf, buf, FFTW_FORWARD, FFTW_MEASURE);
    const std::vector<double> re = noise(n, 1), im = noise(n, 2);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            buf[i][0] = re[i];
            buf[i][1] = im[i];
        }
        fftw_execute(plan);
        benchmark::DoNotOptimize(buf);
    }
    fftw_destroy_plan(plan);
    fftw_free(buf);
}

void BM_FftwRealPower(benchmark::State& state) {
    const int n = int(state.range(0));
    double* in = fftw_alloc_real(2 * n);
    fftw_complex* spec = fftw_alloc_complex(n + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(2 * n, in, spec, FFTW_MEASURE);
    const std::vector<double> x = noise(2 * size_t(n), 3);
    std::vector<double> out(n);
    for (auto _ : state) {
        for (int i = 0; i < 2 * n; ++i)
            in[i] = x[i];
        fftw_execute(plan);
        for (int k = 0; k < n; ++k)
            out[k] = spec[k][0] * spec[k][0] + spec[k][1] * spec[k][1];
        benchmark::DoNotOptimize(out.data());
    }
    fftw_destroy_plan(plan);
    fftw_free(spec);
    fftw_free(in);
}

// range(1): 0 complex transform, 1 real power spectrum.
void BM_RatioToFftw(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    const int n = int(state.range(0));
    const bool real = state.range(1) != 0;
    CFft fft;
    fft.Init(n);
    const std::vector<double> re0 = noise(2 * size_t(n), 1), im0 = noise(n, 2);
    std::vector<double> re = re0, im = im0, out(n);
    double* rin = fftw_alloc_real(2 * n);
    fftw_complex* buf = fftw_alloc_complex(n + 1);
    fftw_plan plan = real ? fftw_plan_dft_r2c_1d(2 * n, rin, buf, FFTW_MEASURE)
                          : fftw_plan_dft_1d(n, buf, buf, FFTW_FORWARD, FFTW_MEASURE);
    for (int i = 0; i < 2 * n; ++i)
        rin[i] = re[i];
    constexpr int kReps = 32;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto t0 = clock::now();
        for (int r = 0; r < kReps; ++r) {
            if (real) {
                fft.RealPowerSpectrum(re.data(), out.data());
            } else {
                // Fresh input each time, on both sides: repeated runs would sink into denormals.
                std::copy(re0.begin(), re0.begin() + n, re.begin());
                std::copy(im0.begin(), im0.end(), im.begin());
                fft.Transform(re.data(), im.data(), false);
            }
            benchmark::ClobberMemory();
        }
        auto t1 = clock::now();
        for (int r = 0; r < kReps; ++r) {
            if (!real)
                for (int i = 0; i < n; ++i) {
                    buf[i][0] = re0[i];
                    buf[i][1] = im0[i];
                }
            fftw_execute(plan);
            if (real)
                for (int k = 0; k < n; ++k)
                    out[k] = buf[k][0] * buf[k][0] + buf[k][1] * buf[k][1];
            benchmark::ClobberMemory();
        }
        auto t2 = clock::now();
        ours += std::chrono::duration<double, std::nano>(t1 - t0).count();
        theirs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    const double runs = double(state.iterations()) * kReps;
    state.counters["vantrel_ns"] = ours / runs;
    state.counters["fftw_ns"] = theirs / runs;
    state.counters["ratio"] = ours / theirs;
    fftw_destroy_plan(plan);
    fftw_free(buf);
    fftw_free(rin);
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
    state.SetItemsProcessed(int64_t(state.iterations()) * rows);
}

} // namespace

BENCHMARK(BM_AutoCorrelogramRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FftRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DftCosRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComplexFft)->Arg(64)->Arg(256)->Arg(1024)->Arg(4096);
BENCHMARK(BM_RealPowerSpectrum)->Arg(64)->Arg(256)->Arg(1024)->Arg(4096);
#if VANTREL_BENCH_FFTW
BENCHMARK(BM_FftwComplex)->Arg(64)->Arg(256)->Arg(1024)->Arg(4096);
BENCHMARK(BM_FftwRealPower)->Arg(64)->Arg(256)->Arg(1024)->Arg(4096);
BENCHMARK(BM_RatioToFftw)->ArgsProduct({{64, 256, 1024, 4096}, {0, 1}});
#endif
