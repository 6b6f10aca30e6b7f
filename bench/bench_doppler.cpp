// One captured block through the Doppler chain, as the instrument document takes it every
// 4096 frames: 2N of its 512 samples into doubles, the window table set for the current
// window type, the power spectrum and the velocity estimate, at N = 64 and 256 with each of
// the five methods. The block is the synthetic Doppler signal at 20 dB through the sound-card
// capture; then the synthetic source's cost per buffer. budget_ppm: the time per block in millionths of
// the 42.7 ms between blocks at 96 kHz.

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "DidWork.h"

#include "charts/DopplerEstimators.h"
#include "platform/sound/Ctav1.h"
#include "platform/sound/SyntheticDoppler.h"
#include "signal/DopplerSettings.h"

namespace {

constexpr double kBlockSeconds = 4096.0 / 96000.0;

// A block at the peak of a beat, bandwidth 6250 Hz (every 8th frame).
std::vector<int16_t> syntheticBlock() {
    double now = 0.0;
    sound::SyntheticAudioDevice device({}, [&now] { return now; });
    sound::Ctav1 tav(device);
    tav.init(1);
    tav.setsamplerate(12500.0);
    tav.Start();
    std::vector<int16_t> block(sound::Ctav1::kBlockSize);
    for (int b = 0; b < 4; ++b) {
        now = ((b + 1) * 4096.0 + 0.5) / tav.deviceRate();
        if (tav.IsDataReady(0)) tav.getalldata(block.data(), 0);
    }
    return block;
}

void BM_DopplerBlock(benchmark::State& state) {
    const int n = int(state.range(0));
    const DopplerSettings settings{.cbvMethod = int(state.range(1)), .FFTwindow = 2};
    const std::vector<int16_t> block = syntheticBlock();
    DopplerEstimator est;
    const bool sized = est.SetFftSize(n, settings.FFTwindow);
    // Below the band's power (the estimator's own default), so each method finds its top; the
    // percent-power method reads it as the share of the power below the top.
    est.threshold = settings.cbvMethod == 2 ? 90 : 200;
    std::vector<double> work(size_t(2 * n));
    bool computed = false;
    double velocity = 0;
    for (auto _ : state) {
        for (int i = 0; i < 2 * n; ++i)
            work[size_t(i)] = block[size_t(i)];
        computed = est.ComputeSpectrum(work.data());
        velocity = est.EstimateVelocity(settings, work.data(), n);
        benchmark::DoNotOptimize(velocity);
    }
    // A block of silence (the capture gave none) or a spectrum not computed has no velocity.
    didWork(state, sized && computed && velocity > 0 && holdsValues(block.data(), block.size()),
            "a velocity estimated from a captured block");
    state.counters["budget_ppm"] = benchmark::Counter(
        kBlockSeconds * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DopplerBlock)->ArgsProduct({{64, 256}, {0, 1, 2, 3, 4}})->ArgNames({"N", "method"});

// The synthetic source's own cost where it stands in for the sound card: one buffer of 4096
// two-channel frames at 96 kHz.
void BM_SyntheticBuffer(benchmark::State& state) {
    sound::SyntheticDoppler gen({}, 96000);
    std::vector<int16_t> frames(2 * 4096);
    for (auto _ : state) {
        gen.generate(frames.data(), 4096, 2);
        benchmark::DoNotOptimize(frames.data());
    }
    didWork(state, holdsValues(frames.data(), frames.size()), "a buffer of signal made");
    state.counters["budget_ppm"] = benchmark::Counter(
        kBlockSeconds * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SyntheticBuffer);

} // namespace
