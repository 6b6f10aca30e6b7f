#include "charts/DopplerEstimators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "signal/DopplerSettings.h"

namespace {

// The calculation settings each test passes, from their defaults.
class DopplerFixture : public ::testing::Test {
protected:
    DopplerSettings s;
    DopplerEstimator e;
};

std::vector<double> spectrum(std::initializer_list<double> v) {
    return std::vector<double>(v);
}

} // namespace

TEST_F(DopplerFixture, MaximumFrequencyAndPeak) {
    struct Case {
        const char* what;
        int method;
        int cutTop;
        std::vector<double> p;
        double expected;
        std::vector<double> after; // empty: unchanged
    };
    const Case cases[] = {
        {"three bins above the threshold anywhere are not a band",
         0,
         0,
         spectrum({0, 20, 20, 20, 0, 0, 20, 0, 20, 20, 20, 0}),
         0,
         {}},
        {"two runs of four: the top bin of the higher one",
         0,
         0,
         spectrum({0, 20, 20, 20, 20, 0, 20, 20, 20, 20, 0, 0}),
         9,
         {}},
        {"a run down to bin 1 counts; bin 0 does not", 0, 0, spectrum({99, 20, 20, 20, 20, 0, 0, 0}), 4, {}},
        {"peak: the largest bin from the top down to half of it, exclusive",
         1,
         0,
         spectrum({0, 0, 0, 0, 90, 30, 40, 40, 20, 20, 0, 0}),
         7,
         {}},
        {"peak: bin 4 is half of 9 and not searched",
         1,
         0,
         spectrum({0, 0, 0, 0, 90, 20, 20, 20, 20, 20, 0, 0}),
         9,
         {}},
        {"trim above the result", 0, 1, spectrum({5, 20, 20, 20, 20, 5, 5, 5}), 4,
         spectrum({5, 20, 20, 20, 20, 0, 0, 0})},
        {"trim with result 0 keeps only bin 0", 0, 1, spectrum({5, 5, 20, 5, 5}), 0,
         spectrum({5, 0, 0, 0, 0})},
    };
    e.threshold = 10;
    s.nOverThresh = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.cbvMethod = c.method;
        s.cutDopTop = c.cutTop;
        std::vector<double> p = c.p;
        EXPECT_EQ(e.EstimateVelocity(s, p.data(), int(p.size())), c.expected);
        EXPECT_EQ(p, c.after.empty() ? c.p : c.after);
    }
}

// The estimator follows the settings it is given, none of the program's.
TEST_F(DopplerFixture, TheGivenSettingsRule) {
    s.cbvMethod = 0;
    s.nOverThresh = 2;
    e.threshold = 10;
    // Maximum frequency over two bins: bin 5 stands alone above the threshold, 2 and 3 are a run.
    std::vector<double> p = spectrum({0, 5, 20, 20, 5, 20, 5, 5});
    const std::vector<double> before = p;
    EXPECT_EQ(e.EstimateVelocity(s, p.data(), 8), 3.0);
    EXPECT_EQ(e.threshold, 10) << "no automatic noise level";
    EXPECT_EQ(p, before) << "no trim";
    s.FFTwindow = 2;
    ASSERT_TRUE(e.SetFftSize(16, s.FFTwindow));
    EXPECT_EQ(e.window.type, 2);
}

TEST_F(DopplerFixture, PercentOfTotalPower) {
    s.cbvMethod = 2;
    s.minThreshold = 5;
    e.threshold = 50;
    // Bins 1..7 hold 70; half is passed at bin 4 (sum 40 > 35).
    std::vector<double> p = spectrum({1000, 10, 10, 10, 10, 10, 10, 10});
    EXPECT_EQ(e.EstimateVelocity(s, p.data(), 8), 4.5) << "the median bin plus 0.5";
    e.threshold = 100;
    EXPECT_EQ(e.EstimateVelocity(s, p.data(), 8), 0.0) << "the whole sum is never passed";
    s.minThreshold = 10;
    e.threshold = 50;
    EXPECT_EQ(e.EstimateVelocity(s, p.data(), 8), 0.0) << "mean of bins 1.. not above minThreshold";
    EXPECT_EQ(e.EstimateVelocity(s, p.data(), 1), 0.0);
}

TEST_F(DopplerFixture, MeanFrequency) {
    s.cbvMethod = 3;
    std::vector<double> p = spectrum({1000, 0, 30, 0, 10});
    e.threshold = 7;
    EXPECT_DOUBLE_EQ(e.EstimateVelocity(s, p.data(), 5), (2 * 30 + 4 * 10) / 40.0);
    e.threshold = 8;
    EXPECT_EQ(e.EstimateVelocity(s, p.data(), 5), 0.0) << "40 / 5 bins, bin 0 counted in n, is not above 8";
    // A spectrum without power gives no flow, whatever the threshold.
    std::vector<double> zero(8, 0.0);
    e.threshold = -1;
    EXPECT_EQ(e.EstimateVelocity(s, zero.data(), 8), 0.0);
}

TEST_F(DopplerFixture, AutomaticOnACopyOrInPlace) {
    s.cbvMethod = 4;
    s.nOverThresh = 2;
    // Ramps of 0: the first three quarters of the band count for nothing.
    s.ped1 = s.ped2 = s.ped3 = 0;
    e.threshold = 10;
    // Band top at bin 9, its last quarter from bin 6: the largest bin there is the estimate.
    const std::vector<double> band = spectrum({0, 90, 90, 90, 90, 90, 60, 70, 40, 30, 2, 2});
    struct Case {
        int keepDop;
        int cutTop;
    };
    for (const Case c : {Case{1, 0}, Case{0, 0}, Case{1, 1}}) {
        SCOPED_TRACE(testing::Message() << "keepDop " << c.keepDop << " cutDopTop " << c.cutTop);
        s.keepDop = c.keepDop;
        s.cutDopTop = c.cutTop;
        std::vector<double> p = band;
        const double k = e.EstimateVelocity(s, p.data(), int(p.size()));
        EXPECT_EQ(k, 7.0);
        if (c.keepDop && !c.cutTop) {
            EXPECT_EQ(p, band) << "the input is left as it was";
        }
        if (!c.keepDop) {
            EXPECT_EQ(p[10], 0.0) << "the pedestal cut acted on the input";
        }
        if (c.cutTop) {
            EXPECT_EQ(p[8], 0.0);
            EXPECT_EQ(p[9], 0.0);
            EXPECT_EQ(p[11], 0.0);
            EXPECT_EQ(p[7], 70.0);
            EXPECT_EQ(p[1], 90.0) << "the ramps acted on the copy only";
        }
    }
    // A band reaching the last bin: the cut counts n bins and nothing past the end is read.
    std::vector<double> full(6, 50.0);
    full[5] = 80.0;
    s.keepDop = 1;
    s.cutDopTop = 0;
    EXPECT_EQ(e.EstimateVelocity(s, full.data(), 6), 5.0);
    std::vector<double> noise(12, 5.0);
    EXPECT_EQ(e.EstimateVelocity(s, noise.data(), 12), 0.0);
}

TEST_F(DopplerFixture, NoiseThresholdFromTheTopSixteenBins) {
    s.threshOfAv2 = 100;
    s.noisefloorRC = 1;
    // Bins below the top 16 are not looked at.
    std::vector<double> p(20, 1000.0);
    for (int i = 4; i < 20; ++i)
        p[i] = i % 2 == 0 ? 10.0 : 20.0;
    const double sd = std::sqrt(16 * 25.0 / 15);
    EXPECT_NEAR(e.NoiseThreshold(s, p.data(), 20), 15.0 + sd, 1e-12);
    // Smoothing: a quarter of the way to the new level.
    s.noisefloorRC = 4;
    e.noiseLevel = 0.0;
    EXPECT_NEAR(e.NoiseThreshold(s, p.data(), 20), (15.0 + sd) / 4, 1e-12);
    // A smoothing constant of 0 takes the new level at once instead of dividing by zero.
    s.noisefloorRC = 0;
    EXPECT_NEAR(e.NoiseThreshold(s, p.data(), 20), 15.0 + sd, 1e-12);
    // A spectrum shorter than 16 bins gives the level of the bins it has.
    std::vector<double> shortOne = {10.0, 20.0, 10.0, 20.0};
    EXPECT_NEAR(e.NoiseThreshold(s, shortOne.data(), 4), 15.0 + std::sqrt(4 * 25.0 / 3), 1e-12);
}

TEST_F(DopplerFixture, EachEstimatorSmoothsItsOwnNoiseLevel) {
    s.threshOfAv2 = 0;
    s.noisefloorRC = 2;
    const std::vector<double> loud(16, 100.0), quiet(16, 10.0);
    EXPECT_DOUBLE_EQ(e.NoiseThreshold(s, loud.data(), 16), 50.0);
    EXPECT_DOUBLE_EQ(e.NoiseThreshold(s, loud.data(), 16), 75.0);
    // Another document starts from 0, whatever the first has seen, and leaves it alone.
    DopplerEstimator other;
    EXPECT_DOUBLE_EQ(other.NoiseThreshold(s, quiet.data(), 16), 5.0);
    EXPECT_DOUBLE_EQ(e.noiseLevel, 75.0);
    EXPECT_DOUBLE_EQ(e.NoiseThreshold(s, loud.data(), 16), 87.5);
}

TEST_F(DopplerFixture, AutomaticNoiseSetsTheThreshold) {
    s.autonoise = true;
    s.threshOfAv2 = 30;
    s.noisefloorRC = 1;
    s.cbvMethod = 0;
    s.nOverThresh = 4;
    std::vector<double> p(64, 100.0);
    for (int i = 1; i <= 20; ++i)
        p[i] = 1000.0;
    e.threshold = 5000;
    EXPECT_EQ(e.EstimateVelocity(s, p.data(), 64), 20.0);
    EXPECT_EQ(e.threshold, 100) << "the truncated noise level";
    e.noiseLevel = 0.0;
    // The 16 noise bins alternate 90 and 310: mean 200, each 110 off, squares summing to
    // 193600. 193600 / 15 = 12906.7, whose root is 113.61 (over 16 it would be 110, and 233).
    // 30 % of 113.61 is 34.08: 234.08, truncated 234.
    for (int i = 48; i < 64; ++i)
        p[i] = i % 2 == 0 ? 90.0 : 310.0;
    e.EstimateVelocity(s, p.data(), 64);
    EXPECT_EQ(e.threshold, 234);
}

TEST_F(DopplerFixture, FftSizeAndSpectrum) {
    s.FFTwindow = 2;
    EXPECT_FALSE(e.SetFftSize(100, s.FFTwindow)) << "the FFT refuses sizes that are not a power of 4";
    std::vector<double> block(200, 1.0);
    EXPECT_FALSE(e.ComputeSpectrum(block.data())) << "no spectrum from an unset FFT";
    ASSERT_TRUE(e.SetFftSize(256, s.FFTwindow));
    ASSERT_TRUE(e.SetFftSize(64, s.FFTwindow)) << "an FFT of another size is replaced";
    EXPECT_EQ(e.fftPoints, 64);
    EXPECT_EQ(e.window.n, 128);
    EXPECT_EQ(e.window.type, 2);
    // A sine of bin 10 over the 128 samples.
    block.assign(128, 0.0);
    for (int i = 0; i < 128; ++i)
        block[i] = 1000.0 * std::sin(2.0 * std::numbers::pi * 10 * i / 128);
    ASSERT_TRUE(e.ComputeSpectrum(block.data()));
    int peak = 0;
    for (int k = 1; k < 64; ++k)
        if (block[k] > block[peak]) peak = k;
    EXPECT_EQ(peak, 10);
    EXPECT_LT(block[20], 1e-3 * block[10]) << "the Hann window keeps the leakage near the line";
}

// Wild noise, from a huge percentage in the settings file or a review spectrum of doubles,
// holds the threshold at the int range's edge; bins that are no number, or whose spread
// overflows, leave the smoothed level as it was instead of poisoning every later one.
TEST_F(DopplerFixture, WildNoiseKeepsTheThresholdAnIntAndTheLevelANumber) {
    s.autonoise = true;
    s.noisefloorRC = 1;
    s.cbvMethod = 0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The top 16 bins alternate between 10 and odd.
    auto mean = [](double odd) { return (10.0 + odd) / 2; };
    auto sd = [](double odd) { return (odd - 10.0) / 2 * std::sqrt(16.0 / 15); };
    struct Case {
        int percent;
        double odd;
        double level; // the noise level afterwards
        int threshold;
    } cases[] = {
        {30, 20.0, mean(20.0) + 0.3 * sd(20.0), 16},
        {INT32_MAX, 1e6, mean(1e6) + INT32_MAX * 0.01 * sd(1e6), INT32_MAX},
        {-INT32_MAX, 1e6, mean(1e6) - INT32_MAX * 0.01 * sd(1e6), INT32_MIN},
        {30, 1e150, mean(1e150) + 0.3 * sd(1e150), INT32_MAX},
        {30, nan, 7.0, 7},
        {30, inf, 7.0, 7},
        {30, 1e300, 7.0, 7}, // the squares overflow
    };
    for (const Case& c : cases) {
        s.threshOfAv2 = c.percent;
        e.noiseLevel = 7.0;
        e.threshold = 5000;
        std::vector<double> p(32, 10.0);
        for (int i = 17; i < 32; i += 2)
            p[size_t(i)] = c.odd;
        e.EstimateVelocity(s, p.data(), 32);
        EXPECT_DOUBLE_EQ(e.noiseLevel, c.level) << c.percent << " " << c.odd;
        EXPECT_EQ(e.threshold, c.threshold) << c.percent << " " << c.odd;
    }
}
