// Trace calculations beside their yardsticks, each pair timed in one loop
// (PairedTiming.h; the counter ours_time/<yardstick>_time is the ratio of the
// two medians, below 1 when ours is faster): statistics of a selection against
// plain sum/min/max loops, the block power spectra of a recording against
// FFTW on the same blocks, a 201-tap FIR filter against a plain loop, and the
// pedestal cut of a spectrum trace against its per-row core alone.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "PairedTiming.h"
#include "signal/C2DTrace.h"
#include "signal/DopplerSettings.h"
#include "signal/SampleConvert.h"
#include "signal/SpectrumCleanup.h"
#include "signal/TraceFilters.h"
#include "signal/TraceSpectra.h"
#include "signal/TraceStats.h"
#include "signal/ZZTrace.h"

#if VANTREL_BENCH_FFTW
#include <fftw3.h>
#endif

namespace {

template <class T> T* samplesOf(ZZTrace& t) {
    return static_cast<T*>(t.data->getAddress(0u));
}

// Sum, largest and smallest of samples start ... ring - 1 and 0 ... end - 1, in doubles.
PAIRED_PLAIN_LOOP void plainStatsOfDoubles(const int16_t* x, uint32_t start, uint32_t ring, uint32_t end,
                                           double& sum, double& max, double& min) {
    double s = 0, hi = -std::numeric_limits<double>::max(), lo = std::numeric_limits<double>::max();
    for (auto [from, to] : {std::pair{start, ring}, std::pair{0u, end}})
        for (uint32_t i = from; i < to; ++i) {
            const double v = x[i];
            s += v;
            hi = v > hi ? v : hi;
            lo = v < lo ? v : lo;
        }
    sum = s, max = hi, min = lo;
}

// The same in integers: 2^16 samples at a time sum in 32 bits.
PAIRED_PLAIN_LOOP void plainStatsOfIntegers(const int16_t* x, uint32_t start, uint32_t ring, uint32_t end,
                                            double& sum, double& max, double& min) {
    int64_t s = 0;
    int16_t hi = std::numeric_limits<int16_t>::lowest(), lo = std::numeric_limits<int16_t>::max();
    for (auto [from, to] : {std::pair{start, ring}, std::pair{0u, end}})
        for (uint32_t b = from; b < to; b += 65536) {
            int32_t part = 0;
            const uint32_t e = std::min(to, b + 65536);
            for (uint32_t i = b; i < e; ++i) {
                part += x[i];
                hi = x[i] > hi ? x[i] : hi;
                lo = x[i] < lo ? x[i] : lo;
            }
            s += part;
        }
    sum = double(s), max = hi, min = lo;
}

// 10 million 16-bit samples selected around the end of a ring of 12 million,
// with the chart's default artifact filter, against the fastest plain loop over
// the same two runs of samples that gives the same sum and extremes, without a
// filter: range(0) 0 sums doubles, 1 sums integers (which a 16-bit trace allows,
// and which is faster). Both keep their running values in local variables: a loop
// that adds into variables of its caller stores them at every step.
void BM_TraceStatsSelection(benchmark::State& state) {
    constexpr uint32_t kRing = 12000000, kStart = 7000000, kEnd = 5000000;
    const bool whole = state.range(0) == 1;
    ZZTrace trace(SAMPLE_S16, kRing);
    trace.wrap = 1;
    std::mt19937 gen(11);
    int16_t* x = samplesOf<int16_t>(trace);
    for (uint32_t i = 0; i < kRing; ++i)
        x[i] = int16_t(gen() % 4096); // ADC counts, none equal to the invalid marker
    ResetArtifactFilterState();
    SelectionStats ours;
    double sum = 0, max = 0, min = 0;
    const auto plain = [&] {
        if (whole)
            plainStatsOfIntegers(x, kStart, kRing, kEnd, sum, max, min);
        else
            plainStatsOfDoubles(x, kStart, kRing, kEnd, sum, max, min);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(max);
        benchmark::DoNotOptimize(min);
    };
    const auto run = [&] {
        ours = TraceSelectionStatsOf(&theArtifactFilter, trace, int(kStart), int(kEnd));
        benchmark::DoNotOptimize(ours);
    };
    paired::time(state, whole ? "plain_int" : "plain", run, plain);
    if (ours.sum != sum || ours.max != max || ours.min != min) state.SkipWithError("results differ");
}
BENCHMARK(BM_TraceStatsSelection)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

#if VANTREL_BENCH_FFTW
// 60 s of 16-bit samples at 96 kHz into 11 250 spectra of 256 bins: range(0)
// is the destination's element code (16 double rows, 12 unsigned 16-bit rows).
// FFTW takes the same blocks, converted to doubles, and stores the same powers
// (scaled as ours are) into the same kind of rows.
void BM_TracePowerSpectrum(benchmark::State& state) {
    constexpr int kBins = 256, kBlock = 2 * kBins;
    constexpr uint32_t kRows = 11250, kSamples = kRows * kBlock;
    const int32_t code = int32_t(state.range(0));
    ZZTrace src(SAMPLE_S16, kSamples);
    src.setSampleInterval(1.0 / 96000);
    std::mt19937 gen(12);
    std::normal_distribution<double> noise(0.0, 3000.0);
    int16_t* x = samplesOf<int16_t>(src);
    for (uint32_t i = 0; i < kSamples; ++i)
        x[i] = int16_t(std::max(-32768.0, std::min(32767.0, noise(gen))));
    C2DTrace dst(code, kRows, kBins), yard(code, kRows, kBins);

    double* in = fftw_alloc_real(kBlock);
    fftw_complex* spec = fftw_alloc_complex(kBins + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(kBlock, in, spec, FFTW_MEASURE);
    // Ours is c^2 |X|^2 / n^2 with c just below sqrt(1/2).
    const double scale = 0.7071067623730956 * 0.7071067623730956 / (double(kBins) * kBins);
    std::vector<double> power(kBins);
    const auto fftw = [&] {
        for (uint32_t r = 0; r < kRows; ++r) {
            const int16_t* block = x + size_t(r) * kBlock;
            for (int i = 0; i < kBlock; ++i)
                in[i] = block[i];
            fftw_execute(plan);
            double* out =
                code == SAMPLE_2D_DOUBLE ? static_cast<double*>(yard.data->getAddress(r)) : power.data();
            for (int k = 0; k < kBins; ++k)
                out[k] = (spec[k][0] * spec[k][0] + spec[k][1] * spec[k][1]) * scale;
            if (code != SAMPLE_2D_DOUBLE) {
                auto* row = static_cast<uint16_t*>(yard.data->getAddress(r));
                for (int k = 0; k < kBins; ++k)
                    row[k] = convertSample<uint16_t>(power[size_t(k)]);
            }
        }
        benchmark::DoNotOptimize(yard.data->getAddress(0u));
    };
    paired::time(
        state, "fftw",
        [&] {
            TracePowerSpectrum(&dst, &src, kBins);
            benchmark::DoNotOptimize(dst.data->getAddress(0u));
        },
        fftw);
    fftw_destroy_plan(plan);
    fftw_free(spec);
    fftw_free(in);
}
BENCHMARK(BM_TracePowerSpectrum)
    ->Arg(SAMPLE_2D_DOUBLE)
    ->Arg(SAMPLE_2D_U16)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
#endif

// y[j] = x[j] for j < taps / 2, then the sum of c[t] x[j - taps / 2 + t] in tap order.
PAIRED_PLAIN_LOOP void plainFir(const double* x, double* y, int outputs, const double* c, int taps) {
    constexpr int kBlock = 1024;
    const int lead = taps / 2;
    for (int j = 0; j < lead; ++j)
        y[j] = x[j];
    for (int j0 = lead; j0 < outputs; j0 += kBlock) {
        const int m = std::min(kBlock, outputs - j0);
        double* out = y + j0;
        const double* w = x + (j0 - lead);
        for (int j = 0; j < m; ++j)
            out[j] = 0.0;
        for (int t = 0; t < taps; ++t)
            for (int j = 0; j < m; ++j)
                out[j] += c[t] * w[j + t];
    }
}

// A 201-tap filter (a file filter's offsets -100 ... 100) over 1 million
// samples of a double trace in place, as the chart runs it, against a plain
// loop from the same samples into another array: the taps outside, a block of
// outputs inside (each output still adds its products in tap order, so the bits
// are the same), which is several times faster than the taps inside. The trace is
// restored between runs, untimed.
void BM_Fir201(benchmark::State& state) {
    constexpr int kTaps = 201, kOutputs = 1000000;
    constexpr uint32_t kCount = kOutputs + kTaps / 2;
    ZZTrace trace(SAMPLE_DOUBLE, kCount);
    std::mt19937 gen(13);
    std::uniform_real_distribution<double> d(-1000.0, 1000.0);
    std::vector<double> x(kCount), y(kCount);
    for (double& v : x)
        v = d(gen);
    std::vector<double> coefs(kTaps);
    for (double& c : coefs)
        c = d(gen) / 1e5;
    std::vector<int> offsets(kTaps);
    FirFileOffsets(offsets.data(), kTaps);
    double* samples = samplesOf<double>(trace);
    const auto plain = [&] {
        plainFir(x.data(), y.data(), kOutputs, coefs.data(), kTaps);
        benchmark::DoNotOptimize(y.data());
    };
    paired::time(
        state, "plain",
        [&] {
            TraceFir1D(&trace, &trace, 0, 0, kOutputs, offsets.data(), coefs.data(), kTaps);
            benchmark::DoNotOptimize(samples);
        },
        plain, 1, [&] { std::memcpy(samples, x.data(), kCount * sizeof(double)); });
    plain();
    if (std::memcmp(samples, y.data(), kOutputs * sizeof(double)) != 0) state.SkipWithError("results differ");
}
BENCHMARK(BM_Fir201)->UseManualTime()->Unit(benchmark::kMillisecond);

// The pedestal cut over 10 000 spectra of 256 bins, range(0) the trace's
// element code (16 double rows, treated where they lie; 12 unsigned 16-bit
// rows, converted to doubles and back), against the cut alone on the same
// spectra held as doubles. Both are restored between runs, untimed.
void BM_PedestalCut(benchmark::State& state) {
    constexpr uint32_t kRows = 10000, kBins = 256;
    const int32_t code = int32_t(state.range(0));
    C2DTrace trace(code, kRows, kBins);
    std::mt19937 gen(14);
    std::vector<uint16_t> pristine(size_t(kRows) * kBins);
    for (uint32_t r = 0; r < kRows; ++r) {
        const uint32_t top = 60 + gen() % 160; // the Doppler band's top
        for (uint32_t k = 0; k < kBins; ++k)
            pristine[size_t(r) * kBins + k] = uint16_t(k <= top ? 100 + gen() % 2000 : gen() % 60);
    }
    std::vector<double> rows(pristine.size()), rowsPristine(pristine.begin(), pristine.end());
    const DopplerSettings saved = theDopplerSettings;
    theDopplerSettings = DopplerSettings{};
    const PedestalParams params = PedestalParamsFromSettings();
    const double threshold = theDopplerSettings.minThreshold;
    void* elements = trace.data->getAddress(0u);
    const auto restore = [&] {
        if (code == SAMPLE_2D_DOUBLE)
            std::memcpy(elements, rowsPristine.data(), rowsPristine.size() * sizeof(double));
        else
            std::memcpy(elements, pristine.data(), pristine.size() * sizeof(uint16_t));
    };
    paired::time(
        state, "core",
        [&] {
            TraceCutPedestal(&trace, 0, int(kRows));
            benchmark::DoNotOptimize(elements);
        },
        [&] {
            for (uint32_t r = 0; r < kRows; ++r)
                CutSpectrumPedestal(rows.data() + size_t(r) * kBins, int(kBins), threshold, params);
            benchmark::DoNotOptimize(rows.data());
        },
        1, restore, [&] { std::memcpy(rows.data(), rowsPristine.data(), rows.size() * sizeof(double)); });
    bool same = true;
    for (uint32_t r = 0; r < kRows; ++r)
        for (uint32_t k = 0; k < kBins; ++k) {
            const double cut = rows[size_t(r) * kBins + k];
            same &= trace.data->getValue(r, k) ==
                    (code == SAMPLE_2D_DOUBLE ? cut : double(convertSample<uint16_t>(cut)));
        }
    if (!same) state.SkipWithError("results differ");
    theDopplerSettings = saved;
}
BENCHMARK(BM_PedestalCut)
    ->Arg(SAMPLE_2D_DOUBLE)
    ->Arg(SAMPLE_2D_U16)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
