// Trace calculations beside their yardsticks, each pair timed in one loop
// (PairedTiming.h; the counter ours_time/<yardstick>_time is the ratio of the
// two medians, below 1 when ours is faster): statistics of a selection against
// the fastest plain sum/min/max loop, the block power spectra of a recording against
// FFTW on the same blocks, a 201-tap FIR filter against a plain loop, long FIR
// filters (by FFT) against an overlap-save filter on FFTW, the crossover of the
// direct form and the FFT, and the pedestal cut of a spectrum trace against its
// per-row core alone.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "PairedTiming.h"
#include "SmokeRun.h"
#include "signal/C2DTrace.h"
#include "signal/DopplerSettings.h"
#include "signal/FirFft.h"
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

// The largest difference of a and b over the largest |b|.
double relativeDifference(const double* a, const double* b, size_t n) {
    double diff = 0, scale = 0;
    for (size_t i = 0; i < n; ++i) {
        diff = std::max(diff, std::abs(a[i] - b[i]));
        scale = std::max(scale, std::abs(b[i]));
    }
    return scale > 0 ? diff / scale : diff;
}

// Sum, largest and smallest of samples start ... ring - 1 and 0 ... end - 1, in integers:
// 2^16 samples at a time sum in 32 bits. Faster than any loop in doubles.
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
// filter (it sums integers, which a 16-bit trace allows). Both keep their running
// values in local variables: a loop that adds into variables of its caller stores
// them at every step.
void BM_TraceStatsSelection(benchmark::State& state) {
    constexpr uint32_t kRing = 12000000, kStart = 7000000, kEnd = 5000000;
    ZZTrace trace(SAMPLE_S16, kRing);
    trace.wrap = 1;
    std::mt19937 gen(11);
    int16_t* x = samplesOf<int16_t>(trace);
    for (uint32_t i = 0; i < kRing; ++i)
        x[i] = int16_t(gen() % 4096); // ADC counts, none equal to the invalid marker
    const ArtifactFilterSettings filter;
    SelectionStats ours;
    double sum = 0, max = 0, min = 0;
    const auto plain = [&] {
        plainStatsOfIntegers(x, kStart, kRing, kEnd, sum, max, min);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(max);
        benchmark::DoNotOptimize(min);
    };
    const auto run = [&] {
        ours = TraceSelectionStatsOf(&filter, trace, int(kStart), int(kEnd));
        benchmark::DoNotOptimize(ours);
    };
    paired::time(state, "plain", run, plain);
    if (ours.sum != sum || ours.max != max || ours.min != min) state.SkipWithError("results differ");
}
BENCHMARK(BM_TraceStatsSelection)->UseManualTime()->Unit(benchmark::kMillisecond);

#if VANTREL_BENCH_FFTW
// 60 s of 16-bit samples at 96 kHz into 11 250 spectra of 256 bins: range(0)
// is the destination's element code (16 double rows, 12 unsigned 16-bit rows).
// FFTW (its fastest plan, FFTW_PATIENT) takes the same blocks, converted to doubles,
// and stores the same powers (scaled as ours are) into the same kind of rows; the
// rows are compared afterwards (max_diff).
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
    fftw_plan plan = fftw_plan_dft_r2c_1d(kBlock, in, spec, steadyOrSmoke(FFTW_PATIENT, FFTW_ESTIMATE));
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
    // The same spectra: within the stored tables' 1e-7 in doubles, within one count in
    // 16-bit rows (a value at a rounding boundary may fall either way).
    double diff = 0, largest = 0;
    for (uint32_t r = 0; r < kRows; ++r)
        for (uint32_t k = 0; k < uint32_t(kBins); ++k) {
            const double a = dst.data->getValue(r, k), b = yard.data->getValue(r, k);
            diff = std::max(diff, std::abs(a - b));
            largest = std::max(largest, std::abs(b));
        }
    const double maxDiff = code == SAMPLE_2D_DOUBLE ? diff / largest : diff;
    state.counters["max_diff"] = maxDiff;
    if (maxDiff > (code == SAMPLE_2D_DOUBLE ? 1e-6 : 1.0)) state.SkipWithError("results differ");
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

// Samples in -1000 ... 1000 and a file filter of `taps` random coefficients.
struct FirData {
    FirData(int taps, size_t samples, uint32_t seed)
        : x(samples), coefs(size_t(taps)), offsets(size_t(taps)) {
        std::mt19937 gen(seed);
        std::uniform_real_distribution<double> d(-1000.0, 1000.0);
        for (double& v : x)
            v = d(gen);
        for (double& c : coefs)
            c = d(gen) / 1e5;
        FirFileOffsets(offsets.data(), taps);
    }
    std::vector<double> x, coefs;
    std::vector<int> offsets;
};

// A 201-tap filter (a file filter's offsets -100 ... 100) over 1 million
// samples of a double trace in place, as the chart runs it, against a plain
// loop of the direct form from the same samples into another array: the taps
// outside, a block of outputs inside, which is several times faster than the taps
// inside. Ours filters by FFT at this length: the outputs agree within 1e-12 of the
// largest (max_diff). The trace is restored between runs, untimed.
void BM_Fir201(benchmark::State& state) {
    constexpr int kTaps = 201, kOutputs = 1000000;
    constexpr uint32_t kCount = kOutputs + kTaps / 2;
    ZZTrace trace(SAMPLE_DOUBLE, kCount);
    FirData data(kTaps, kCount, 13);
    const std::vector<double>& x = data.x;
    const std::vector<double>& coefs = data.coefs;
    const std::vector<int>& offsets = data.offsets;
    std::vector<double> y(kCount);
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
    const double diff = relativeDifference(samples, y.data(), kOutputs);
    state.counters["max_diff"] = diff;
    if (!(diff <= 1e-12)) state.SkipWithError("results differ");
}
BENCHMARK(BM_Fir201)->UseManualTime()->Unit(benchmark::kMillisecond);

#if VANTREL_BENCH_FFTW
// Overlap-save on FFTW's real transforms of `size` points, the fastest plain form of an
// FFT filter: out[j] = sum of c[t] x[j + t] (the correlation the FIR filter is), each
// block of size samples giving size - taps + 1 outputs.
class FftwFir {
public:
    FftwFir(const std::vector<double>& c, int size) : m_size(size), m_taps(int(c.size())) {
        m_in = fftw_alloc_real(size_t(size));
        m_spec = fftw_alloc_complex(size_t(size) / 2 + 1);
        m_filter = fftw_alloc_complex(size_t(size) / 2 + 1);
        m_forward = fftw_plan_dft_r2c_1d(size, m_in, m_spec, FFTW_MEASURE);
        m_inverse = fftw_plan_dft_c2r_1d(size, m_spec, m_in, FFTW_MEASURE);
        std::fill(m_in, m_in + size, 0.0);
        std::copy(c.begin(), c.end(), m_in);
        fftw_execute_dft_r2c(m_forward, m_in, m_filter);
        // Correlation: the conjugate spectrum, with the inverse's 1/size.
        for (int k = 0; k <= size / 2; ++k) {
            m_filter[k][0] /= size;
            m_filter[k][1] = -m_filter[k][1] / size;
        }
    }
    ~FftwFir() {
        fftw_destroy_plan(m_forward);
        fftw_destroy_plan(m_inverse);
        fftw_free(m_filter);
        fftw_free(m_spec);
        fftw_free(m_in);
    }
    // m outputs from x (x[0 ... m + taps - 2] read).
    void run(const double* x, double* out, size_t m) {
        const size_t block = size_t(m_size - m_taps + 1);
        for (size_t s = 0; s < m; s += block) {
            const size_t mb = std::min(block, m - s), nb = mb + size_t(m_taps) - 1;
            std::copy(x + s, x + s + nb, m_in);
            std::fill(m_in + nb, m_in + m_size, 0.0);
            fftw_execute(m_forward);
            for (int k = 0; k <= m_size / 2; ++k) {
                const double a = m_spec[k][0], b = m_spec[k][1];
                m_spec[k][0] = a * m_filter[k][0] - b * m_filter[k][1];
                m_spec[k][1] = a * m_filter[k][1] + b * m_filter[k][0];
            }
            fftw_execute(m_inverse);
            std::copy(m_in, m_in + mb, out + s);
        }
    }

private:
    int m_size, m_taps;
    double* m_in;
    fftw_complex* m_spec;
    fftw_complex* m_filter;
    fftw_plan m_forward, m_inverse;
};

// A file filter of range(0) taps over 1 million samples of a double trace in place (as
// BM_Fir201), ours by FFT, beside FFTW's overlap-save at the transform size that is
// fastest for that filter (tried untimed first; fftw_size). The outputs are compared
// first: max_diff is the largest difference over the largest output.
void BM_FirFft(benchmark::State& state) {
    const int taps = int(state.range(0));
    constexpr int kOutputs = 1000000;
    const int lead = taps / 2;
    const uint32_t count = uint32_t(kOutputs + taps);
    ZZTrace trace(SAMPLE_DOUBLE, count);
    FirData data(taps, count, 13);
    const std::vector<double>& x = data.x;
    const std::vector<double>& coefs = data.coefs;
    const std::vector<int>& offsets = data.offsets;
    std::vector<double> y(count);
    double* samples = samplesOf<double>(trace);
    // The yardstick filters outputs lead ... kOutputs - 1 from the samples before them;
    // the lead-in copies are ours alone.
    const size_t filtered = size_t(kOutputs - lead);
    int bestSize = 0;
    double bestTime = 0;
    for (int size = 1024; size <= 65536; size *= 2) {
        if (size < 2 * taps) continue;
        FftwFir trial(coefs, size);
        const auto t0 = std::chrono::steady_clock::now();
        trial.run(x.data(), y.data() + lead, filtered);
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (bestSize == 0 || t < bestTime) bestSize = size, bestTime = t;
    }
    FftwFir fftw(coefs, bestSize);
    fftw.run(x.data(), y.data() + lead, filtered);
    std::memcpy(samples, x.data(), count * sizeof(double));
    TraceFir1D(&trace, &trace, 0, 0, kOutputs, offsets.data(), coefs.data(), taps);
    const double diff = relativeDifference(samples + lead, y.data() + lead, filtered);
    state.counters["max_diff"] = diff;
    state.counters["fftw_size"] = bestSize;
    if (!(diff <= 1e-12)) {
        state.SkipWithError("results differ");
        return;
    }
    paired::time(
        state, "fftw",
        [&] {
            TraceFir1D(&trace, &trace, 0, 0, kOutputs, offsets.data(), coefs.data(), taps);
            benchmark::DoNotOptimize(samples);
        },
        [&] {
            fftw.run(x.data(), y.data() + lead, filtered);
            benchmark::DoNotOptimize(y.data());
        },
        1, [&] { std::memcpy(samples, x.data(), count * sizeof(double)); });
}
BENCHMARK(BM_FirFft)->Arg(201)->Arg(801)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

// The crossover: range(0) contiguous taps over 100 000 outputs, by FFT (ours) beside the
// direct form ("direct"), both on the same samples. Where ours_time/direct_time falls
// below 1 the FFT pays: kFirFftMinTaps.
void BM_FirCrossover(benchmark::State& state) {
    const int taps = int(state.range(0));
    constexpr size_t kOutputs = 100000;
    FirData data(taps, kOutputs + size_t(taps), 17);
    const std::vector<double>& x = data.x;
    const std::vector<double>& coefs = data.coefs;
    const std::vector<int>& offsets = data.offsets;
    std::vector<double> ours(kOutputs), direct(kOutputs);
    const double* centre = x.data() + taps / 2;
    FirFftFilter fft;
    if (!fft.prepare(offsets.data(), coefs.data(), taps, kOutputs)) {
        state.SkipWithError("no transform for this filter");
        return;
    }
    paired::time(
        state, "direct",
        [&] {
            fft.outputs(centre, ours.data(), kOutputs, FirDirectOutputs);
            benchmark::DoNotOptimize(ours.data());
        },
        [&] {
            FirDirectOutputs(centre, direct.data(), kOutputs, offsets.data(), coefs.data(), taps);
            benchmark::DoNotOptimize(direct.data());
        });
    const double diff = relativeDifference(ours.data(), direct.data(), kOutputs);
    state.counters["max_diff"] = diff;
    state.counters["fft_pays"] = FirFftPays(taps, taps, kOutputs);
    if (!(diff <= 1e-12)) state.SkipWithError("results differ");
}
BENCHMARK(BM_FirCrossover)
    ->Arg(16)
    ->Arg(24)
    ->Arg(32)
    ->Arg(40)
    ->Arg(48)
    ->Arg(64)
    ->Arg(96)
    ->Arg(128)
    ->Arg(201)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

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
    const DopplerSettings settings;
    const PedestalParams params = pedestalParams(settings);
    const double threshold = settings.minThreshold;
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
            TraceCutPedestal(&trace, 0, int(kRows), threshold, params);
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
}
BENCHMARK(BM_PedestalCut)
    ->Arg(SAMPLE_2D_DOUBLE)
    ->Arg(SAMPLE_2D_U16)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
