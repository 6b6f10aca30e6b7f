// The estimators on the synthetic Doppler signal taken through the sound-card capture, at two
// signal-to-noise ratios, against what each method should find in a band of flat power from 0
// to the top frequency over white noise. The errors are printed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "charts/DopplerEstimators.h"
#include "platform/sound/Ctav1.h"
#include "platform/sound/SyntheticDoppler.h"
#include "signal/DopplerSettings.h"

using namespace sound;

namespace {

constexpr int kN = 256;           // spectrum bins
constexpr int kBandwidth = 6250;  // the monitor's first bandwidth: every 8th frame of 96 kHz
constexpr double kLevel = 3000.0; // rms of the band signal, counts
constexpr double kSeconds = 3.0;

struct Block {
    double topLow = 0.0; // lowest and highest top frequency while the block was captured, Hz
    double topHigh = 0.0;
    std::vector<double> power; // kN bins
};

struct Capture {
    double binHz = 0.0;
    double nyquist = 0.0;
    std::vector<Block> blocks;
};

// kSeconds of the source through Ctav1 and the windowed FFT.
Capture capture(const SyntheticDopplerSettings& settings) {
    double now = 0.0;
    SyntheticAudioDevice device(settings, [&now] { return now; });
    Ctav1 tav(device);
    EXPECT_TRUE(tav.init(1));
    const double rate = tav.setsamplerate(2.0 * kBandwidth);
    DopplerEstimator est;
    EXPECT_TRUE(est.SetFftSize(kN));
    const SyntheticDoppler truth(settings, tav.deviceRate());
    Capture run;
    run.binHz = rate / (2.0 * kN);
    run.nyquist = rate / 2.0;
    tav.Start();
    std::vector<int16_t> samples(Ctav1::kBlockSize);
    const double bufferSeconds = double(Ctav1::kFramesPerBuffer) / tav.deviceRate();
    for (int b = 0; b < int(kSeconds / bufferSeconds); ++b) {
        // Half a frame past the buffer's end, clear of rounding.
        now = ((b + 1) * double(Ctav1::kFramesPerBuffer) + 0.5) / tav.deviceRate();
        EXPECT_EQ(tav.IsDataReady(0), 1);
        tav.getalldata(samples.data(), 0);
        Block block;
        block.topLow = 1e300;
        for (int j = 0; j <= 32; ++j) {
            const double f = truth.maxFrequencyAt(b * bufferSeconds + j * bufferSeconds / 32);
            block.topLow = std::min(block.topLow, f);
            block.topHigh = std::max(block.topHigh, f);
        }
        block.power.assign(samples.begin(), samples.end());
        EXPECT_TRUE(est.ComputeSpectrum(block.power.data()));
        block.power.resize(kN);
        run.blocks.push_back(std::move(block));
    }
    tav.stop();
    return run;
}

double noiseRms(double snrDb) {
    return kLevel * std::pow(10.0, -snrDb / 20.0);
}

// Mean bin power of white noise of that rms through the same capture.
double noisePower(double rms) {
    SyntheticDopplerSettings quiet;
    quiet.level = 1e-6;
    quiet.snr = 20.0 * std::log10(1e-6 / rms);
    const Capture run = capture(quiet);
    double sum = 0.0;
    int count = 0;
    for (const Block& b : run.blocks)
        for (int k = 1; k < kN; ++k, ++count)
            sum += b.power[k];
    return sum / count;
}

// How far below the band's top the maximum-frequency method may stop: a bin of the band is a
// draw of noise-like power, and the method needs nOverThresh (4) of them in a row above the
// threshold. At 20 dB a band bin is some 70 times the noise and passes 8 times the noise nine
// times in ten; at 10 dB only two times in three, so the run can start well below the top.
struct Accuracy {
    double snr;
    double shortfallHz;
};

class DopplerAccuracy : public ::testing::TestWithParam<Accuracy> {
protected:
    DopplerAccuracy() : m_saved(theDopplerSettings) { theDopplerSettings = DopplerSettings{}; }
    ~DopplerAccuracy() override { theDopplerSettings = m_saved; }

private:
    DopplerSettings m_saved;
};

using DopplerNoise = DopplerAccuracy;

struct Tally {
    const char* method;
    const char* against;
    double worst = 0.0;
    double squares = 0.0;
    double bias = 0.0;
    int count = 0;
    double worstOutside = 0.0; // beyond the method's tolerance
    void add(double error, double outsideBy) {
        worst = std::max(worst, std::abs(error));
        squares += error * error;
        bias += error;
        worstOutside = std::max(worstOutside, std::abs(outsideBy));
        ++count;
    }
    void print(double snr) const {
        std::printf("  %-18s SNR %2.0f dB, error against %-15s mean %7.1f, rms %6.1f, worst %6.1f Hz; "
                    "worst beyond tolerance %.1f Hz\n",
                    method, snr, against, bias / std::max(1, count), std::sqrt(squares / std::max(1, count)),
                    worst, worstOutside);
    }
};

// Distance of x from the interval [low, high].
double outside(double x, double low, double high) {
    return x < low ? x - low : (x > high ? x - high : 0.0);
}

} // namespace

TEST_P(DopplerAccuracy, EachEstimatorFollowsTheTruth) {
    const double snr = GetParam().snr;
    const double shortfall = GetParam().shortfallHz;
    SyntheticDopplerSettings settings; // 3420 Hz at the peak of a beat (1 mm/s), half between beats
    settings.snr = snr;
    settings.level = kLevel;
    const Capture run = capture(settings);
    const double noise = noisePower(noiseRms(snr));
    const double S = kLevel * kLevel, N = noiseRms(snr) * noiseRms(snr);
    DopplerSettings& s = theDopplerSettings;
    DopplerEstimator est;
    // Eight times the mean noise power: a bin of noise passes once in e^8 times.
    const int high = int(8.0 * noise);
    const int low = int(3.0 * noise);
    ASSERT_GT(low, 10) << "power units large enough for an integer threshold";

    Tally maxF{"maximum frequency", "the top"}, peak{"peak", "the top"},
        percent{"percent of power", "the median"}, mean{"mean frequency", "the mean"},
        automatic{"automatic", "the top"};
    const double binHz = run.binHz;
    for (const Block& b : run.blocks) {
        const double top = 0.5 * (b.topLow + b.topHigh);
        std::vector<double> p;
        auto estimate = [&](int method, int threshold) {
            s.cbvMethod = method;
            est.threshold = threshold;
            p = b.power;
            return est.EstimateVelocity(p.data(), kN) * binHz;
        };
        // Maximum frequency: the band's top, between its lowest and highest value in the
        // block, to within 4 bins of edge leakage above and the shortfall below.
        double f = estimate(0, high);
        maxF.add(f - top, outside(f, b.topLow - shortfall, b.topHigh + 4 * binHz));
        // Peak: some bin of the flat band between half the top found and the top.
        f = estimate(1, high);
        peak.add(f - top, outside(f, 0.5 * (b.topLow - shortfall), b.topHigh + 4 * binHz));
        // Percent of power (50 %): the median frequency of band and noise together; one
        // block's bins are one draw of noise-like power, so it scatters by up to 15 % of the
        // highest top.
        s.minThreshold = low;
        const double median = 0.5 * (S + N) / (S / top + N / run.nyquist);
        f = estimate(2, 50);
        percent.add(f - median, outside(f, median - 0.15 * 3420.0, median + 0.15 * 3420.0));
        // Mean frequency: the first moment of band and noise together, scattering the same way.
        const double moment = (S * top / 2 + N * run.nyquist / 2) / (S + N);
        f = estimate(3, low);
        mean.add(f - moment, outside(f, moment - 0.15 * 3420.0, moment + 0.15 * 3420.0));
        // Automatic: the ramps favour the band's third quarter; the largest bin above the
        // threshold lies between half the top found and the top.
        f = estimate(4, high);
        automatic.add(f - top, outside(f, 0.5 * (b.topLow - shortfall), b.topHigh + 4 * binHz));
    }
    std::printf("Doppler estimators, %zu blocks of %d bins of %.2f Hz, top 1710..3420 Hz:\n",
                run.blocks.size(), kN, run.binHz);
    for (const Tally* t : {&maxF, &peak, &percent, &mean, &automatic}) {
        t->print(snr);
        EXPECT_EQ(t->worstOutside, 0.0) << t->method;
    }
}

INSTANTIATE_TEST_SUITE_P(TwoNoiseLevels, DopplerAccuracy,
                         ::testing::Values(Accuracy{20.0, 4 * 6000.0 / kN},
                                           Accuracy{10.0, 30 * 6000.0 / kN}));

TEST_F(DopplerNoise, NoiseAloneGivesNoVelocity) {
    const double rms = noiseRms(10.0);
    const double noise = noisePower(rms);
    SyntheticDopplerSettings quiet;
    quiet.level = 1e-6;
    quiet.snr = 20.0 * std::log10(1e-6 / rms);
    quiet.seed = 7;
    const Capture run = capture(quiet);
    DopplerSettings& s = theDopplerSettings;
    s.minThreshold = int(3.0 * noise);
    DopplerEstimator est;
    const int thresholds[] = {int(8.0 * noise), int(8.0 * noise), 50, int(3.0 * noise), int(8.0 * noise)};
    for (int method = 0; method < 5; ++method) {
        s.cbvMethod = method;
        est.threshold = thresholds[method];
        int flows = 0;
        for (const Block& b : run.blocks) {
            std::vector<double> p = b.power;
            flows += est.EstimateVelocity(p.data(), kN) != 0.0;
        }
        EXPECT_EQ(flows, 0) << "method " << method;
    }
}
