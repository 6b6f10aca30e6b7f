// The Doppler review's calculations over a recording of 12 000 blocks: Calculate CBV over a
// 12 000 x 256 spectrum, the power contour (ten such passes at 95 % down to 50 % of the
// power) and Recalculate Doppler shift (12 000 windowed FFTs of 512 raw samples). Each
// has a yardstick beside it: the plainest loop that does the same arithmetic on the same
// rows (no trace, ring, conversion or estimator dispatch). Each pass must stay under 0.5 s.

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "DidWork.h"
#include "charts/DopplerEstimators.h"
#include "charts/ReviewCalculations.h"
#include "signal/C2DTrace.h"
#include "signal/DopplerSettings.h"
#include "signal/Fft.h"
#include "signal/SignalClasses.h"
#include "signal/ZZTrace.h"

namespace {

constexpr uint32_t kRows = 12000;
constexpr int kN = 256;

// A band of power falling from bin 1 to a top that wanders between rows, over a floor.
double bandPower(uint32_t r, int k) {
    const int top = 60 + int(r * 7919 % 150);
    return k <= top ? 3000.0 - 10.0 * k : 40.0 + (k * 31 + r) % 20;
}

// The same rows, one after another, for the yardsticks.
std::vector<uint16_t> bandRows() {
    std::vector<uint16_t> rows(size_t(kRows) * kN);
    for (uint32_t r = 0; r < kRows; ++r)
        for (int k = 0; k < kN; ++k)
            rows[size_t(r) * kN + size_t(k)] = uint16_t(bandPower(r, k));
    return rows;
}

C2DTrace* makeSpectrum() {
    RegisterSignalClasses();
    auto* s = new C2DTrace(SAMPLE_2D_U16, kRows, kN);
    for (uint32_t r = 0; r < kRows; ++r) {
        auto* row = static_cast<uint16_t*>(s->data->getAddress(r));
        for (int k = 0; k < kN; ++k)
            row[k] = uint16_t(bandPower(r, k));
        s->rowValues->set(r, 6000.0);
    }
    return s;
}

ZZTrace* makeRaw() {
    auto* raw = new ZZTrace(SAMPLE_S16, kRows * 2 * kN);
    auto* x = static_cast<int16_t*>(raw->data->getAddress(0));
    for (uint32_t i = 0; i < raw->data->count; ++i)
        x[i] = int16_t(3000.0 * std::sin(0.21 * i) + 1000.0 * std::sin(0.037 * i * (1 + i % 7)));
    raw->sampleInterval = 1.0 / 12000.0;
    return raw;
}

void perPass(benchmark::State& state) {
    state.counters["s_per_pass"] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CalculateCbv(benchmark::State& state) {
    const DopplerSettings settings{.cbvMethod = 0};
    C2DTrace* s = makeSpectrum();
    ZZTrace target(SAMPLE_U16, kRows);
    DopplerEstimator est;
    est.threshold = 500;
    int32_t written = 0;
    for (auto _ : state) {
        written = review::calculateCbv(est, settings, {s, &target, 0, int32_t(kRows) - 1, 0, nullptr});
        benchmark::DoNotOptimize(written);
    }
    didWork(state, written == int32_t(kRows), "a velocity of every row");
    perPass(state);
    delete s;
}
BENCHMARK(BM_CalculateCbv)->Unit(benchmark::kMillisecond);

// Yardstick: the highest run of four bins above the threshold, straight from the rows.
void BM_CalculateCbvYardstick(benchmark::State& state) {
    const std::vector<uint16_t> rows = bandRows();
    std::vector<uint16_t> out(kRows);
    for (auto _ : state) {
        for (uint32_t r = 0; r < kRows; ++r) {
            const uint16_t* p = &rows[size_t(r) * kN];
            int run = 0, top = 0;
            for (int i = kN - 1; i >= 1 && run < 4; --i) {
                if (p[i] > 500.0) {
                    if (run++ == 0) top = i;
                } else {
                    run = 0;
                }
            }
            out[r] = uint16_t(run < 4 ? 0 : top * (6000.0 / kN));
        }
        benchmark::DoNotOptimize(out.data());
    }
    perPass(state);
}
BENCHMARK(BM_CalculateCbvYardstick)->Unit(benchmark::kMillisecond);

// The power contour's work: ten passes by percent of the total power.
void BM_PowerContour(benchmark::State& state) {
    const DopplerSettings settings{.cbvMethod = 2};
    C2DTrace* s = makeSpectrum();
    ZZTrace target(SAMPLE_U16, kRows);
    DopplerEstimator est;
    int32_t written = 0;
    for (auto _ : state) {
        for (int p = 95; p >= 50; p -= 5) {
            est.threshold = p;
            written = review::calculateCbv(est, settings, {s, &target, 0, int32_t(kRows) - 1, 0, nullptr});
            benchmark::DoNotOptimize(written);
        }
    }
    didWork(state, written == int32_t(kRows), "a contour of every row");
    perPass(state);
    delete s;
}
BENCHMARK(BM_PowerContour)->Unit(benchmark::kMillisecond);

// Yardstick: the running sum to each percentage of a row, ten times.
void BM_PowerContourYardstick(benchmark::State& state) {
    const std::vector<uint16_t> rows = bandRows();
    std::vector<uint16_t> out(kRows);
    for (auto _ : state) {
        for (int p = 95; p >= 50; p -= 5) {
            for (uint32_t r = 0; r < kRows; ++r) {
                const uint16_t* row = &rows[size_t(r) * kN];
                double total = 0;
                for (int k = 1; k < kN; ++k)
                    total += row[k];
                const double target = p * total * 0.01;
                double sum = 0;
                int at = 0;
                for (int k = 1; k < kN; ++k) {
                    sum += row[k];
                    if (sum > target) {
                        at = k;
                        break;
                    }
                }
                out[r] = uint16_t((at + 0.5) * (6000.0 / kN));
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    perPass(state);
}
BENCHMARK(BM_PowerContourYardstick)->Unit(benchmark::kMillisecond);

void BM_RecalculateDopplerShift(benchmark::State& state) {
    C2DTrace* s = makeSpectrum();
    ZZTrace* raw = makeRaw();
    DopplerEstimator est;
    std::optional<int32_t> written;
    for (auto _ : state) {
        written = review::recalculateDopplerShift(est, 2, {raw, s, 0, int32_t(kRows) - 1, 0});
        benchmark::DoNotOptimize(written);
    }
    didWork(state, written == int32_t(kRows), "a spectrum of every block");
    perPass(state);
    delete raw;
    delete s;
}
BENCHMARK(BM_RecalculateDopplerShift)->Unit(benchmark::kMillisecond);

// Yardstick: the same window and FFT over contiguous blocks, bins truncated into rows.
void BM_RecalculateDopplerShiftYardstick(benchmark::State& state) {
    ZZTrace* raw = makeRaw();
    const auto* x = static_cast<const int16_t*>(raw->data->getAddress(0));
    CFft fft;
    fft.Init(kN);
    std::vector<double> window(2 * kN), block(2 * kN);
    for (int i = 0; i < 2 * kN; ++i)
        window[size_t(i)] = 0.5 - 0.5 * std::cos(2 * M_PI * i / (2 * kN));
    std::vector<uint16_t> rows(size_t(kRows) * kN);
    for (auto _ : state) {
        for (uint32_t r = 0; r < kRows; ++r) {
            const int16_t* b = x + size_t(r) * 2 * kN;
            for (int i = 0; i < 2 * kN; ++i)
                block[size_t(i)] = b[i] * window[size_t(i)];
            fft.RealPowerSpectrum(block.data(), block.data());
            uint16_t* row = &rows[size_t(r) * kN];
            for (int k = 0; k < kN; ++k)
                row[k] = uint16_t(std::min(block[size_t(k)], 65535.0));
        }
        benchmark::DoNotOptimize(rows.data());
    }
    perPass(state);
    delete raw;
}
BENCHMARK(BM_RecalculateDopplerShiftYardstick)->Unit(benchmark::kMillisecond);

} // namespace
