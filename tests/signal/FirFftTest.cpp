// Long FIR filters run by FFT (overlap-save) give the direct form's outputs to rounding:
// the lead-in copies, the samples after the range (round the ring's end), in place, odd
// and even tap counts, sparse taps, runs shorter than a block and runs of many blocks, a
// large offset in the samples, and a sample that is not a number.

#include "signal/FirFft.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "signal/C2DTrace.h"
#include "signal/TraceFilters.h"
#include "signal/TraceSpectra.h"
#include "signal/ZZTrace.h"

namespace {

std::vector<double> firNoise(size_t n, uint32_t seed, double offset, double range) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(-range, range);
    std::vector<double> v(n);
    for (double& x : v)
        x = offset + d(gen);
    return v;
}

// The direct form one output at a time, as the filter is specified: output j < lead copies
// sample j, later outputs sum coefs[t] times sample j + offsets[t] in tap order; sample r
// is read from the trace just before output r (r < lead), else just before output
// max(lead, r - maxOff), so in place a sample may have been written over by then.
std::vector<double> firOneByOne(std::vector<double> ring, uint32_t srcIdx, uint32_t dstIdx, int n,
                                const std::vector<int>& offsets, const std::vector<double>& coefs) {
    const int minOff = std::min(0, *std::min_element(offsets.begin(), offsets.end()));
    const int maxOff = std::max(0, *std::max_element(offsets.begin(), offsets.end()));
    const int lead = -minOff;
    const size_t count = ring.size();
    std::vector<double> taken; // source samples 0, 1, ... as read
    const auto readTo = [&](int64_t r) {
        while (int64_t(taken.size()) <= r)
            taken.push_back(ring[(srcIdx + taken.size()) % count]);
    };
    for (int j = 0; j < n; ++j) {
        double out;
        if (j < lead) {
            readTo(j);
            out = taken[size_t(j)];
        } else {
            readTo(int64_t(j) + maxOff);
            out = 0.0;
            for (size_t t = 0; t < offsets.size(); ++t)
                out += coefs[t] * taken[size_t(j + offsets[t])];
        }
        ring[(dstIdx + size_t(j)) % count] = out;
    }
    return ring;
}

struct FirCase {
    const char* name;
    int taps;        // file filter offsets i - taps / 2, unless sparse
    bool sparse;     // offsets spread over five times the taps
    int count;       // samples in the ring
    uint32_t srcIdx; // range start
    uint32_t dstIdx; // output start (in the same ring when inPlace)
    int n;           // outputs
    bool inPlace;    // src and dst one trace
    double offset;   // added to every sample
    bool notANumber; // one sample is NaN
};

const FirCase kFirCases[] = {
    {"201 taps, 300 000 outputs", 201, false, 300200, 0, 0, 300000, false, 0, false},
    {"200 taps (one more before the centre)", 200, false, 60000, 5, 5, 59000, false, 0, false},
    {"801 taps, in place", 801, false, 50000, 0, 0, 49000, true, 0, false},
    {"801 taps, round the ring's end", 801, false, 40000, 30000, 30000, 35000, false, 0, false},
    {"201 taps, in place, output 700 behind", 201, false, 40000, 1000, 300, 30000, true, 0, false},
    {"201 taps, in place, output 50 ahead", 201, false, 40000, 1000, 1050, 30000, true, 0, false},
    // Outputs written over samples still to be read: those read the outputs.
    {"201 taps, in place, output 150 ahead", 201, false, 40000, 1000, 1150, 30000, true, 0, false},
    {"201 taps, shorter than a block", 201, false, 5000, 100, 100, 600, false, 0, false},
    {"3001 taps", 3001, false, 30000, 0, 0, 25000, false, 0, false},
    {"96 sparse taps", 96, true, 50000, 0, 0, 45000, false, 0, false},
    {"201 taps, offset 1e6", 201, false, 50000, 0, 0, 45000, false, 1e6, false},
    {"201 taps, a sample not a number", 201, false, 50000, 0, 0, 45000, false, 0, true},
};

class FirFft : public ::testing::TestWithParam<FirCase> {};

TEST_P(FirFft, EqualsTheDirectFormToRounding) {
    const FirCase& c = GetParam();
    std::vector<int> offsets(size_t(c.taps));
    if (c.sparse) {
        std::mt19937 gen(3);
        for (int& o : offsets)
            o = int(gen() % uint32_t(5 * c.taps)) - 2 * c.taps;
        offsets[0] = 0;
    } else {
        FirFileOffsets(offsets.data(), c.taps);
    }
    // A low pass with a little noise: outputs of the samples' size, not of their noise.
    std::vector<double> coefs = firNoise(size_t(c.taps), 5, 1.0 / c.taps, 0.2 / c.taps);
    const int span = FirTapSpan(offsets.data(), c.taps);
    ASSERT_TRUE(FirFftPays(c.taps, span, size_t(c.n) / 2)) << "the case must take the FFT";
    std::vector<double> x = firNoise(size_t(c.count), 7, c.offset, 1000.0);
    const size_t nanAt = (c.srcIdx + size_t(c.n) / 2) % x.size();
    if (c.notANumber) x[nanAt] = std::numeric_limits<double>::quiet_NaN();

    ZZTrace src(SAMPLE_DOUBLE, uint32_t(c.count)), other(SAMPLE_DOUBLE, uint32_t(c.count));
    std::copy(x.begin(), x.end(), static_cast<double*>(src.data->getAddress(0u)));
    std::copy(x.begin(), x.end(), static_cast<double*>(other.data->getAddress(0u)));
    ZZTrace& dst = c.inPlace ? src : other;
    TraceFir1D(&src, &dst, int(c.srcIdx), int(c.dstIdx), c.n, offsets.data(), coefs.data(), c.taps);
    const std::vector<double> want = firOneByOne(x, c.srcIdx, c.dstIdx, c.n, offsets, coefs);
    const double* got = static_cast<const double*>(dst.data->getAddress(0u));

    // Error against the size of the outputs, and per output against the size of its terms.
    double scale = 0.0, worst = 0.0, worstOfTerms = 0.0;
    int nanWrong = 0, copiesWrong = 0;
    const int lead = -std::min(0, *std::min_element(offsets.begin(), offsets.end()));
    for (int j = 0; j < c.n; ++j) {
        const size_t at = (c.dstIdx + size_t(j)) % x.size();
        if (std::isnan(want[at]) || std::isnan(got[at])) {
            nanWrong += std::isnan(want[at]) != std::isnan(got[at]);
            continue;
        }
        if (j < lead) {
            copiesWrong += got[at] != want[at];
            continue;
        }
        scale = std::max(scale, std::abs(want[at]));
        worst = std::max(worst, std::abs(got[at] - want[at]));
    }
    for (int j = lead; j < c.n; j += 97) {
        const size_t at = (c.dstIdx + size_t(j)) % x.size();
        if (std::isnan(want[at])) continue;
        double terms = 0.0; // the sum of |c x| over the output's taps, from the source
        for (int t = 0; t < c.taps; ++t)
            terms += std::abs(coefs[size_t(t)] * x[(c.srcIdx + size_t(j + offsets[size_t(t)])) % x.size()]);
        worstOfTerms = std::max(worstOfTerms, std::abs(got[at] - want[at]) / terms);
    }
    std::printf("%s: largest error %.3g of the largest output, %.3g of an output's terms\n", c.name,
                worst / scale, worstOfTerms);
    EXPECT_LE(worst, 1e-12 * scale) << c.name;
    EXPECT_LE(worstOfTerms, 1e-12) << c.name;
    EXPECT_EQ(copiesWrong, 0) << c.name;
    EXPECT_EQ(nanWrong, 0) << c.name;
    if (c.notANumber) EXPECT_TRUE(std::isnan(got[(c.dstIdx + size_t(c.n) / 2) % x.size()]));
    // Outside the range nothing changes.
    if (!c.inPlace)
        for (size_t i = 0; i < x.size(); ++i)
            if ((i + x.size() - c.dstIdx) % x.size() >= size_t(c.n)) {
                ASSERT_EQ(got[i], x[i]) << c.name << " sample " << i;
            }
}

INSTANTIATE_TEST_SUITE_P(Cases, FirFft, ::testing::ValuesIn(kFirCases));

// Rows long enough for the FFT: each row filtered along its elements 1 ... with zeros
// beyond them, element 0 kept.
TEST(FirFftRows, LongRowsEqualTheDirectFormToRounding) {
    constexpr int kTaps = 201;
    constexpr uint32_t kRows = 3, kWidth = 20000;
    std::vector<int> offsets(kTaps);
    FirFileOffsets(offsets.data(), kTaps);
    const std::vector<double> coefs = firNoise(kTaps, 11, 1.0 / kTaps, 0.2 / kTaps);
    ASSERT_TRUE(FirFftPays(kTaps, kTaps, kWidth - 1));
    const std::vector<double> y = firNoise(kRows * kWidth, 13, 0.0, 1000.0);
    C2DTrace rows(SAMPLE_2D_DOUBLE, kRows, kWidth);
    for (uint32_t r = 0; r < kRows; ++r)
        WriteVectRow(*rows.data, r, y.data() + r * kWidth, kWidth);
    TraceFir2D(&rows, &rows, 0, 0, int(kRows), offsets.data(), coefs.data(), kTaps);
    double worst = 0.0, scale = 0.0;
    for (uint32_t r = 0; r < kRows; ++r) {
        const std::vector<double> got = ReadVectRow(*rows.data, r);
        std::vector<double> padded(kWidth - 1 + kTaps - 1, 0.0);
        std::copy_n(y.data() + r * kWidth + 1, kWidth - 1, padded.begin() + kTaps / 2);
        EXPECT_EQ(got[0], y[r * kWidth]);
        for (uint32_t e = 1; e < kWidth; ++e) {
            const double want =
                FirTapSum(padded.data() + kTaps / 2 + (e - 1), offsets.data(), coefs.data(), kTaps);
            scale = std::max(scale, std::abs(want));
            worst = std::max(worst, std::abs(got[e] - want));
        }
    }
    std::printf("rows: largest error %.3g of the largest output\n", worst / scale);
    EXPECT_LE(worst, 1e-12 * scale);
}

// A trace of whole numbers truncates its outputs: a 64-sample mean of whole samples is a
// whole number in direct form and must not come out one less, as an FFT's hair below it
// would truncate.
TEST(FirFftRows, IntegerTracesKeepTheDirectFormsWholeNumbers) {
    constexpr int kTaps = 64, kCount = 20000;
    std::vector<int> offsets(kTaps);
    FirFileOffsets(offsets.data(), kTaps);
    const std::vector<double> coefs(kTaps, 1.0 / kTaps);
    ASSERT_TRUE(FirFftPays(kTaps, kTaps, kCount)) << "a double trace would take the FFT";
    std::mt19937 gen(19);
    std::vector<double> x(kCount);
    for (int i = 0; i < kCount; ++i)
        x[size_t(i)] = 100.0 + double(gen() % 64) * (i / 640 % 2); // whole runs of 640 and noise
    ZZTrace src(SAMPLE_S16, kCount), dst(SAMPLE_S16, kCount);
    for (int i = 0; i < kCount; ++i)
        src.data->set(uint32_t(i), x[size_t(i)]);
    TraceFir1D(&src, &dst, 0, 0, kCount - kTaps, offsets.data(), coefs.data(), kTaps);
    int wrong = 0;
    for (int j = kTaps / 2; j < kCount - kTaps; ++j) {
        const double direct = FirTapSum(x.data() + j, offsets.data(), coefs.data(), kTaps);
        wrong += dst.data->getValue(uint32_t(j)) != std::trunc(direct);
    }
    EXPECT_EQ(wrong, 0);
}

// Below the crossover, and for runs too short to fill a transform, the direct form stays.
TEST(FirFftRows, ShortFiltersAndShortRunsStayDirect) {
    EXPECT_FALSE(FirFftPays(21, 21, 1000000));
    EXPECT_FALSE(FirFftPays(kFirFftMinTaps - 1, kFirFftMinTaps - 1, 1000000));
    EXPECT_TRUE(FirFftPays(201, 201, 1000000));
    EXPECT_FALSE(FirFftPays(201, 201, 10));
    EXPECT_FALSE(FirFftPays(201, 5000, 1000000)); // spans more than a transform holds
}

} // namespace
