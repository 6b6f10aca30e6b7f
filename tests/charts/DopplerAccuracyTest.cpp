// The estimators on the synthetic Doppler signal taken through the sound-card capture, at two
// signal-to-noise ratios, against what each method should find in a band of flat power from 0
// to the top frequency over white noise. The errors are printed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "DopplerAccuracySupport.h"
#include "charts/DopplerEstimators.h"
#include "signal/DopplerSettings.h"

using namespace sound;
using namespace doppler_accuracy;

namespace {

// Each instance runs the whole check at one signal from kSignals, so the two noise levels are
// reported and judged separately.
class DopplerAccuracy : public ::testing::TestWithParam<Signal> {};

using DopplerNoise = DopplerAccuracy;

// Collects one method's errors over every block: the signed sum gives the mean (bias), the squares
// give the rms, and worst keeps the largest absolute error; the test passes only while
// worstOutside stays 0.
struct Tally {
    const char* method;
    const char* against = "";
    double worst = 0.0;
    double squares = 0.0;
    double bias = 0.0;
    int count = 0;
    double worstOutside = 0.0; // beyond the method's tolerance
    // Here error is the estimate minus the method's reference, and outsideBy is how far the
    // estimate falls beyond its accepted band.
    void add(double error, double outsideBy) {
        worst = std::max(worst, std::abs(error));
        squares += error * error;
        bias += error;
        worstOutside = std::max(worstOutside, std::abs(outsideBy));
        ++count;
    }
    // Dividing by at least 1 keeps the mean and rms at 0 when no block was added.
    void print(double snr) const {
        std::printf("  %-18s SNR %2.0f dB, error against %-15s mean %7.1f, rms %6.1f, worst %6.1f Hz; "
                    "worst beyond tolerance %.1f Hz\n",
                    method, snr, against, bias / std::max(1, count), std::sqrt(squares / std::max(1, count)),
                    worst, worstOutside);
    }
};

} // namespace

TEST_P(DopplerAccuracy, EachEstimatorFollowsTheTruth) {
    const Signal sig = GetParam();
    SyntheticDopplerSettings settings; // 3420 Hz at the peak of a beat (1 mm/s), half between beats
    settings.snr = sig.snr;
    settings.level = kLevel;
    const Capture run = capture(settings);
    const double noise = noisePower(noiseRms(sig.snr));
    DopplerSettings s;
    DopplerEstimator est;
    // The threshold is truncated to an int, so 3 x noise power above 10 keeps the part truncation
    // drops under a tenth of it.
    ASSERT_GT(int(3.0 * noise), 10) << "power units large enough for an integer threshold";
    s.minThreshold = int(3.0 * noise);

    Tally tallies[] = {
        {"maximum frequency"}, {"peak"}, {"percent of power"}, {"mean frequency"}, {"automatic"}};
    for (const Block& b : run.blocks) {
        // Method numbers 0 to 4 index the tallies in the order they were listed.
        for (int method = 0; method < 5; ++method) {
            s.cbvMethod = method;
            est.threshold = methodThreshold(method, noise);
            // EstimateVelocity can zero bins of the array it is given, so each method gets a fresh
            // copy of the block's power and never sees another method's cuts.
            std::vector<double> p = b.power;
            // The estimate comes back in bins; times the bin width it is in hertz.
            const double f = est.EstimateVelocity(s, p.data(), kN) * run.binHz;
            const Expected e = expectedFor(method, b, run, sig);
            tallies[method].against = e.against;
            tallies[method].add(f - e.reference, outside(f, e.low, e.high));
        }
    }
    std::printf("Doppler estimators, %zu blocks of %d bins of %.2f Hz, top 1710..3420 Hz:\n",
                run.blocks.size(), kN, run.binHz);
    for (const Tally& t : tallies) {
        t.print(sig.snr);
        EXPECT_EQ(t.worstOutside, 0.0) << t.method;
    }
}

INSTANTIATE_TEST_SUITE_P(TwoNoiseLevels, DopplerAccuracy, ::testing::ValuesIn(kSignals));

TEST_F(DopplerNoise, NoiseAloneGivesNoVelocity) {
    const double rms = noiseRms(10.0);
    const double noise = noisePower(rms);
    SyntheticDopplerSettings quiet;
    quiet.level = 1e-6;
    quiet.snr = 20.0 * std::log10(1e-6 / rms);
    quiet.seed = 7;
    const Capture run = capture(quiet);
    DopplerSettings s;
    s.minThreshold = int(3.0 * noise);
    DopplerEstimator est;
    for (int method = 0; method < 5; ++method) {
        s.cbvMethod = method;
        est.threshold = methodThreshold(method, noise);
        // The count restarts for each method, so a failure names the method that found flow.
        int flows = 0;
        for (const Block& b : run.blocks) {
            std::vector<double> p = b.power;
            // Any nonzero estimate counts as flow; noise alone must give none in any block.
            flows += est.EstimateVelocity(s, p.data(), kN) != 0.0;
        }
        EXPECT_EQ(flows, 0) << "method " << method;
    }
}
