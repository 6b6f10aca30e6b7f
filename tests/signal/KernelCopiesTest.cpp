#include "platform/base/KernelDispatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SignalTestSupport.h"
#include "platform/base/ProgramState.h"
#include "signal/C2DTrace.h"
#include "signal/Correlogram.h"
#include "signal/LineScanCorrelation.h"
#include "signal/SampleConvert.h"
#include "signal/TraceFilters.h"
#include "signal/TraceSpans.h"
#include "signal/ZZTrace.h"
#include "support/DirectCorrelogram.h"

namespace {

// The kernels of this library, each of which must be linked in and known.
const char* const kSignalKernels[] = {"correlogram",     "fft", "fir", "fir fft", "sample conversion",
                                      "trace statistics"};

std::vector<double> randomValues(size_t n, uint32_t seed, double range = 1.0) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(-range, range);
    std::vector<double> v(n);
    for (double& x : v)
        x = dist(gen);
    return v;
}

// Every kernel is held to the copy of the test's parameter.
class KernelCopies : public ::testing::TestWithParam<KernelCopy> {
protected:
    void SetUp() override { LimitKernelCopies(GetParam()); }
};

std::string copyName(const ::testing::TestParamInfo<KernelCopy>& info) {
    return info.param == KernelCopy::Avx2 ? "Avx2" : "Default";
}

} // namespace

// On a processor with AVX2 a kernel that runs its default copy has lost its AVX2 copy
// (a build that leaves it out, a dispatch that never takes it).
TEST(KernelDispatch, EveryKernelRunsTheAvx2CopyWhereTheProcessorHasAvx2) {
    const std::vector<std::string> names = KernelNames();
    for (const char* name : kSignalKernels)
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name << " is not known";
    const std::string best = ProcessorHasAvx2() ? "avx2" : "default";
    for (const std::string& name : names)
        EXPECT_EQ(KernelVariant(name), best) << name;
}

TEST(KernelDispatch, TheLimitHoldsEveryKernelToItsDefaultCopyUntilTheReset) {
    LimitKernelCopies(KernelCopy::Default);
    for (const std::string& name : KernelNames())
        EXPECT_EQ(KernelVariant(name), "default") << name;
    resetProgramState();
    EXPECT_EQ(KernelCopyLimit(), KernelCopy::Avx2);
    EXPECT_EQ(KernelVariant("fft"), ProcessorHasAvx2() ? "avx2" : "default");
    EXPECT_EQ(KernelVariant("no such kernel"), "");
}

// Each output of the one- and two-dimensional filters is FirTapSum's, with its products
// added in tap order.
TEST_P(KernelCopies, FirOutputsAreTheTapSums) {
    constexpr int kTaps = 31, kCount = 1000, kLead = kTaps / 2;
    int offsets[kTaps];
    FirFileOffsets(offsets, kTaps);
    const std::vector<double> coefs = randomValues(kTaps, 5);
    const std::vector<double> x = randomValues(kCount + kLead, 7, 1000.0);
    ZZTrace src(SAMPLE_DOUBLE, uint32_t(x.size())), dst(SAMPLE_DOUBLE, uint32_t(x.size()));
    for (uint32_t i = 0; i < x.size(); ++i)
        src.data->set(i, x[i]);
    TraceFir1D(&src, &dst, 0, 0, kCount, offsets, coefs.data(), kTaps);
    int wrong = 0;
    for (int j = 0; j < kCount; ++j) {
        const double expect =
            j < kLead ? x[size_t(j)] : FirTapSum(x.data() + j, offsets, coefs.data(), kTaps);
        const double got = dst.data->getValue(uint32_t(j));
        wrong += std::memcmp(&expect, &got, sizeof expect) != 0;
    }
    EXPECT_EQ(wrong, 0);

    // Rows: element 0 kept, elements 1 ... width - 1 filtered with zeros beyond them.
    constexpr uint32_t kRows = 3, kWidth = 300;
    C2DTrace rows(SAMPLE_2D_DOUBLE, kRows, kWidth), out(SAMPLE_2D_DOUBLE, kRows, kWidth);
    const std::vector<double> y = randomValues(kRows * kWidth, 9, 1000.0);
    for (uint32_t r = 0; r < kRows; ++r)
        std::copy_n(y.data() + r * kWidth, kWidth, static_cast<double*>(rows.data->getAddress(r)));
    TraceFir2D(&rows, &out, 0, 0, int(kRows), offsets, coefs.data(), kTaps);
    wrong = 0;
    for (uint32_t r = 0; r < kRows; ++r) {
        std::vector<double> padded(kWidth - 1 + kTaps - 1, 0.0);
        std::copy_n(y.data() + r * kWidth + 1, kWidth - 1, padded.begin() + kLead);
        const double* got = static_cast<const double*>(out.data->getAddress(r));
        wrong += got[0] != y[r * kWidth];
        for (uint32_t e = 1; e < kWidth; ++e) {
            const double expect = FirTapSum(padded.data() + kLead + (e - 1), offsets, coefs.data(), kTaps);
            wrong += std::memcmp(&expect, got + e, sizeof expect) != 0;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// A long filter goes by FFT: its outputs are the direct form's to rounding, and the same
// bits in both copies (the passes around the transforms keep their order of operations).
TEST_P(KernelCopies, FirByFftEqualsTheDirectFormToRoundingWithTheSameBitsInBothCopies) {
    constexpr int kTaps = 201, kCount = 20000, kLead = kTaps / 2;
    int offsets[kTaps];
    FirFileOffsets(offsets, kTaps);
    const std::vector<double> coefs = randomValues(kTaps, 21);
    const std::vector<double> x = randomValues(kCount + kTaps, 23, 1000.0);
    const auto filtered = [&](KernelCopy copy) {
        LimitKernelCopies(copy);
        ZZTrace src(SAMPLE_DOUBLE, uint32_t(x.size())), dst(SAMPLE_DOUBLE, uint32_t(x.size()));
        std::copy(x.begin(), x.end(), static_cast<double*>(src.data->getAddress(0u)));
        TraceFir1D(&src, &dst, 0, 0, kCount, offsets, coefs.data(), kTaps);
        const double* out = static_cast<const double*>(dst.data->getAddress(0u));
        return std::vector<double>(out, out + kCount);
    };
    const std::vector<double> got = filtered(GetParam());
    double worst = 0, largest = 0;
    for (int j = kLead; j < kCount; ++j) {
        const double direct = FirTapSum(x.data() + j, offsets, coefs.data(), kTaps);
        worst = std::max(worst, std::abs(got[size_t(j)] - direct));
        largest = std::max(largest, std::abs(direct));
    }
    EXPECT_LE(worst, 1e-12 * largest);
    EXPECT_GT(worst, 0.0) << "the FFT was not taken";
    const std::vector<double> other = filtered(KernelCopy::Default);
    EXPECT_EQ(std::memcmp(got.data(), other.data(), got.size() * sizeof(double)), 0);
}

// The one-line correlation takes its product sums several lags at a time; every sum,
// every value and so every stored row and its peak are those of the direct form, to the
// bit: each lag keeps the direct form's order of additions and nothing is fused. Rows of
// lengths around the blocks of lags and the chunks of the sliding form, realistic and
// adversarial: flat (no variance), zero, huge (squares and products overflowing), a
// large offset over small detail, subnormal, a spike, alternating signs.
TEST_P(KernelCopies, RowCorrelationHasTheDirectFormsBitsForAnyRow) {
    struct Rows {
        const char* name;
        double (*earlier)(size_t i, double r);
        double (*later)(size_t i, double r);
    };
    const Rows kinds[] = {
        {"random", [](size_t, double r) { return 200 * r; }, [](size_t, double r) { return 200 * r; }},
        {"moved 3", [](size_t i, double) { return 100 + 50 * std::sin(0.3 * double(i)); },
         [](size_t i, double) { return 100 + 50 * std::sin(0.3 * (double(i) - 3)); }},
        {"flat", [](size_t, double) { return 64.0; }, [](size_t, double r) { return 64 + r; }},
        {"both flat", [](size_t, double) { return 7.25; }, [](size_t, double) { return 7.25; }},
        {"zero", [](size_t, double) { return 0.0; }, [](size_t, double) { return 0.0; }},
        {"huge", [](size_t, double r) { return 1e150 * r; }, [](size_t, double r) { return -3e155 * r; }},
        {"offset", [](size_t, double r) { return 1e9 + r; }, [](size_t, double r) { return 1e9 - r; }},
        {"subnormal", [](size_t, double r) { return 1e-310 * r; },
         [](size_t, double r) { return 4e-320 * r; }},
        {"spike", [](size_t i, double) { return i == 5 ? 1e6 : 1.0; },
         [](size_t i, double) { return double(i); }},
        {"alternating", [](size_t i, double) { return i % 2 ? -1.0 : 1.0; },
         [](size_t i, double r) { return (i % 2 ? -1.0 : 1.0) + 1e-9 * r; }},
    };
    const size_t kLengths[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 34, 64, 100, 129, 130, 200, 256, 258, 1024};
    std::vector<double> got, want, work, dots;
    int wrongDots = 0, wrongValues = 0, wrongRows = 0;
    uint32_t seed = 31;
    for (const Rows& kind : kinds)
        for (const size_t n : kLengths) {
            const std::vector<double> re = randomValues(n, ++seed), rl = randomValues(n, ++seed);
            std::vector<double> earlier(n), later(n);
            for (size_t i = 0; i < n; ++i) {
                earlier[i] = kind.earlier(i, re[i]);
                later[i] = kind.later(i, rl[i]);
            }
            const int32_t half = int32_t(n / 2);
            dots.assign(size_t(half), 0.0);
            slidingDots(earlier.data(), later.data(), half, half, dots.data());
            for (int32_t k = 0; k < half; ++k) {
                const double d = correlogramsums::dot(earlier.data(), later.data() + k, half);
                wrongDots += std::memcmp(&d, &dots[size_t(k)], sizeof d) != 0;
            }
            got.clear();
            correlogramSlidingEach(earlier.data(), later.data(), half, [&](double v) { got.push_back(v); });
            directcorrelogram::sliding(earlier.data(), later.data(), half, want);
            wrongValues +=
                got.size() != want.size() ||
                (!got.empty() && std::memcmp(got.data(), want.data(), got.size() * sizeof(double)) != 0);
            const size_t width = size_t(linescan::OneLineCorrellogramWidth(int32_t(n)));
            std::vector<uint16_t> row(width, 0xABCD), direct(width, 0x1234);
            linescan::twoSidedShiftCorrelogram(earlier, later, 1, row);
            directcorrelogram::twoSided(earlier, later, direct, work);
            if (row != direct) {
                ++wrongRows;
                ADD_FAILURE() << kind.name << " n " << n;
            }
        }
    EXPECT_EQ(wrongDots, 0);
    EXPECT_EQ(wrongValues, 0);
    EXPECT_EQ(wrongRows, 0);
}

// Blocks of every element type written from doubles and read back follow the rule
// element by element, out-of-range values, fractions and NaN included.
TEST_P(KernelCopies, SampleConversionsFollowTheRuleForEveryElementType) {
    constexpr uint32_t kN = 1003; // blocks of 16 and a tail
    std::vector<double> values = randomValues(kN, 11, 5e9);
    std::mt19937 gen(13);
    const double special[] = {std::nan(""), -std::numeric_limits<double>::infinity(),
                              0.5,          -0.5,
                              255.5,        65535.9,
                              2147483647.5, -2147483648.0,
                              4294967295.0, -1e-300};
    for (size_t i = 0; i < values.size(); ++i)
        if (i % 7 == 3)
            values[i] = special[gen() % std::size(special)];
        else if (i % 7 == 5)
            values[i] = double(int32_t(gen() % 600) - 300);
    for (const ElementClass& c : kElementClasses) {
        auto v = makeVect(c.code, kN);
        const DoubleRing ring(*v);
        ring.write(0, kN, values.data());
        std::vector<double> back(kN);
        ring.read(0, kN, back.data());
        visitTyped(*v, [&](auto& t) {
            using E = typename std::remove_cvref_t<decltype(t)>::element_type;
            int wrong = 0;
            for (uint32_t i = 0; i < kN; ++i) {
                const E stored = convertSample<E>(values[i]);
                const double expect = double(stored);
                wrong += std::memcmp(&t.elements[i], &stored, sizeof(E)) != 0;
                wrong += std::memcmp(&back[i], &expect, sizeof(double)) != 0;
            }
            EXPECT_EQ(wrong, 0) << c.name;
        });
    }
}

INSTANTIATE_TEST_SUITE_P(BothCopies, KernelCopies, ::testing::Values(KernelCopy::Default, KernelCopy::Avx2),
                         copyName);
