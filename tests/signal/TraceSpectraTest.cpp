/*
 * Checks the trace spectrum and row-comparison routines against reference results computed in the
 * tests themselves. The power spectrum is compared with `CFft` output on ring-ordered blocks of a
 * `ZZTrace`. Single-row correlation is checked against a fresh Pearson coefficient, and
 * correlograms against pairs of `RowCorrelation` calls. The whole-trace routines are checked for
 * how they handle empty rows, skip them and wrap row indices.
 */
#include "signal/TraceSpectra.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "signal/C2DTrace.h"
#include "signal/Fft.h"
#include "signal/ZZTrace.h"

namespace {

// Reads through `getValue`, so rows of both U16 and double traces compare as plain double vectors.
std::vector<double> rowOf(const C2DTrace& t, uint32_t row) {
    std::vector<double> v;
    for (uint32_t j = 0; j < t.data->width; ++j)
        v.push_back(t.data->getValue(row, j));
    return v;
}

// Writes raw `uint16_t` through `getAddress`, so it only suits U16 traces. A row value of 0 is
// what `TraceRowCorrelograms` treats as an empty row.
void fillRow(C2DTrace& t, uint32_t row, const std::vector<uint16_t>& values, double rowValue) {
    auto* p = static_cast<uint16_t*>(t.data->getAddress(row));
    for (size_t i = 0; i < values.size(); ++i)
        p[i] = values[i];
    t.rowValues->set(row, rowValue);
}

} // namespace

TEST(TracePowerSpectrum, BlocksFollowEachOtherInRingOrderFromTheHead) {
    ZZTrace src(SAMPLE_DOUBLE, 1100);
    ASSERT_TRUE(src.data);
    for (uint32_t i = 0; i < 1100; ++i)
        src.data->set(i, std::sin(i * 0.37) * 100 + double(i % 13));
    // With `wrap` set, reading starts at `head`: row 0 takes samples 700..1099 and then 0..111,
    // and row 1 starts at (700 + 512) % 1100 = 112.
    src.wrap = 1;
    src.head = 700;
    src.setSampleInterval(0.004);
    C2DTrace dst(SAMPLE_2D_DOUBLE, 2, 256);
    ASSERT_TRUE(dst.data);

    // Each row consumes 2 × 256 = 512 samples and keeps only the first 256 power bins.
    TracePowerSpectrum(&dst, &src, 256);

    for (uint32_t r = 0; r < 2; ++r) {
        std::vector<double> block(512);
        for (uint32_t i = 0; i < 512; ++i)
            block[i] = src.data->getValue((700 + r * 512 + i) % 1100);
        CFft fft;
        ASSERT_TRUE(fft.Init(256));
        fft.RealPowerSpectrum(block.data(), block.data());
        block.resize(256);
        EXPECT_EQ(rowOf(dst, r), block) << "row " << r;
        // The row value is 1 / (2 × 0.004) = 125 for every row.
        EXPECT_DOUBLE_EQ(dst.rowValues->getValue(r), 1.0 / (2 * 0.004));
    }
}

TEST(TracePowerSpectrum, ASizeTheTransformRefusesLeavesTheRowsAlone) {
    ZZTrace src(SAMPLE_DOUBLE, 600);
    for (uint32_t i = 0; i < 600; ++i)
        src.data->set(i, double(i));
    // For each of these sizes, the row and its row value stay at their initial zero.
    for (int n : {0, 100, 8192}) {
        C2DTrace dst(SAMPLE_2D_DOUBLE, 1, 8);
        TracePowerSpectrum(&dst, &src, n);
        EXPECT_EQ(dst.rowValues->getValue(0u), 0.0) << n;
        EXPECT_EQ(rowOf(dst, 0), std::vector<double>(8, 0.0)) << n;
    }
}

TEST(RowCorrelation, CoefficientTimesThousandNeverNegative) {
    struct Case {
        const char* what;
        std::vector<uint16_t> x, y;
        // Correlation is scaled to 0..1000, so a perfect match may round to 999. -2 only requires
        // a value below that.
        std::vector<int> expect; // -1: 999 or 1000
    };
    const std::vector<Case> cases = {
        {"window 0 equals x", {1, 5, 2, 8}, {1, 5, 2, 8, 3, 3, 3}, {-1}},
        {"shifted copy found at its shift", {1, 5, 2, 8}, {9, 9, 1, 5, 2, 8, 0}, {-2, -2, -1}},
        {"anti-correlated window gives 0", {1, 2, 3, 4}, {4, 3, 2, 1, 0, 0, 0}, {0}},
        {"constant x gives 0 everywhere", {7, 7, 7, 7}, {1, 5, 2, 8, 3, 9, 4}, {0, 0, 0, 0}},
        {"constant window gives 0", {1, 5, 2, 8}, {6, 6, 6, 6, 1, 2, 3}, {0}},
    };
    for (const auto& c : cases) {
        const int n = int(c.x.size());
        // The 0xFFFF fill exposes any checked entry the routine left unwritten.
        std::vector<uint16_t> out(n, 0xFFFF);
        // Shift k reads y[k..k+n-1], so y needs at least 2n − 1 values (7 here for n = 4).
        RowCorrelation(c.x.data(), c.y.data(), out.data(), n);
        for (size_t k = 0; k < c.expect.size(); ++k) {
            if (c.expect[k] == -1) {
                EXPECT_GE(out[k], 999) << c.what << " k=" << k;
                EXPECT_LE(out[k], 1000) << c.what << " k=" << k;
            } else if (c.expect[k] == -2) {
                EXPECT_LT(out[k], 999) << c.what << " k=" << k;
            } else {
                EXPECT_EQ(out[k], c.expect[k]) << c.what << " k=" << k;
            }
        }
    }
}

TEST(RowCorrelation, SlidingSumsMatchAFreshComputationAtEveryShift) {
    const std::vector<uint16_t> x = {3, 9, 4, 4, 12, 1};
    const std::vector<uint16_t> y = {5, 1, 8, 2, 9, 9, 3, 7, 6, 0, 11};
    std::vector<uint16_t> out(6);
    RowCorrelation(x.data(), y.data(), out.data(), 6);
    for (int k = 0; k < 6; ++k) {
        double mx = 0, my = 0;
        for (int i = 0; i < 6; ++i)
            mx += x[i] / 6.0, my += y[k + i] / 6.0;
        double sxy = 0, sxx = 0, syy = 0;
        for (int i = 0; i < 6; ++i) {
            sxy += (x[i] - mx) * (y[k + i] - my);
            sxx += (x[i] - mx) * (x[i] - mx);
            syy += (y[k + i] - my) * (y[k + i] - my);
        }
        // Negative coefficients are expected as 0, and positive ones are truncated toward zero.
        // The tolerance of 1 absorbs rounding differences between running sums and this direct
        // computation.
        const double r = 1000 * sxy / std::sqrt(sxx * syy);
        const int expect = r < 0 ? 0 : int(r);
        EXPECT_NEAR(out[k], expect, 1) << "k=" << k;
    }
}

TEST(RowCorrelogram, NegativeDisplacementsComeFirst) {
    const std::vector<uint16_t> x = {1, 5, 2, 8, 3, 6, 0, 4};
    const std::vector<uint16_t> y = {9, 2, 7, 1, 5, 2, 8};
    std::vector<uint16_t> out(8), a(4), b(4);
    // With n = 8, `out[0..3]` correlates `x[4..7]` against y and `out[4..7]` correlates `x[0..3]`,
    // each over the 7 values of y.
    RowCorrelogram(x.data(), y.data(), out.data(), 8);
    RowCorrelation(x.data() + 4, y.data(), a.data(), 4);
    RowCorrelation(x.data(), y.data(), b.data(), 4);
    EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.begin() + 4), a);
    EXPECT_EQ(std::vector<uint16_t>(out.begin() + 4, out.end()), b);
    EXPECT_GE(out[7], 999); // y[3..6] = x[0..3]
}

TEST(TraceRowCorrelograms, AnEmptyRowIsSkippedAndTheNextComparedWithTheLastFilled) {
    C2DTrace src(SAMPLE_2D_U16, 3, 8), dst(SAMPLE_2D_U16, 3, 8);
    const std::vector<uint16_t> r0 = {1, 5, 2, 8, 3, 6, 0, 4}, r2 = {9, 2, 7, 1, 5, 2, 8, 3};
    fillRow(src, 0, r0, 8);
    fillRow(src, 1, {3, 3, 3, 3, 3, 3, 3, 3}, 0.0);
    fillRow(src, 2, r2, 8);
    for (uint32_t r = 0; r < 3; ++r)
        dst.rowValues->set(r, 5.0);

    // The arguments are source start row, destination start row and row count.
    TraceRowCorrelograms(&src, &dst, 0, 0, 3);

    // Row 0 has no earlier filled row, so its row value is cleared. Row 1 is empty and is cleared
    // as well.
    EXPECT_EQ(dst.rowValues->getValue(0u), 0.0);
    EXPECT_EQ(dst.rowValues->getValue(1u), 0.0);
    EXPECT_EQ(dst.rowValues->getValue(2u), 8.0);
    EXPECT_EQ(rowOf(dst, 1), std::vector<double>(8, 0.0));
    std::vector<uint16_t> expect(8);
    // Row 2 is compared with row 0, the last filled row, and keeps its source row value of 8.
    RowCorrelogram(r0.data(), r2.data(), expect.data(), 8);
    EXPECT_EQ(rowOf(dst, 2), std::vector<double>(expect.begin(), expect.end()));
}

TEST(TraceRowCorrelograms, RowIndicesWrapAtTheirOwnTraces) {
    C2DTrace src(SAMPLE_2D_U16, 2, 4), dst(SAMPLE_2D_U16, 3, 4);
    fillRow(src, 0, {1, 5, 2, 8}, 4);
    fillRow(src, 1, {2, 9, 4, 1}, 4);
    TraceRowCorrelograms(&src, &dst, 1, 2, 2); // source 1 then 0, destination 2 then 0
    // Destination row 2 gets source row 1, which has no predecessor. Destination row 0 gets source
    // row 0 compared with row 1. Row 1 is never reached.
    EXPECT_EQ(dst.rowValues->getValue(2u), 0.0);
    EXPECT_EQ(dst.rowValues->getValue(0u), 4.0);
    EXPECT_EQ(dst.rowValues->getValue(1u), 0.0);
}

TEST(RowMeanSquareDiff, IntegerMeanOfSquaredDifferences) {
    // n = 2: x[1], x[2] against y[k], y[k + 1]
    const std::vector<uint16_t> x = {100, 4, 10}, y = {1, 7, 10};
    std::vector<uint16_t> out(2);
    RowMeanSquareDiff(x.data(), y.data(), out.data(), 2);
    // out[0] = ((4 − 1)² + (10 − 7)²) / 2 = 9, and out[1] = (9 + 0) / 2 = 4 by integer division.
    EXPECT_EQ(out[0], (9 + 9) / 2);
    EXPECT_EQ(out[1], (9 + 0) / 2);
    uint16_t untouched = 77;
    // With n = 0, nothing is written.
    RowMeanSquareDiff(x.data(), y.data(), &untouched, 0);
    EXPECT_EQ(untouched, 77);
}

TEST(TraceRowMinimumShift, DisplacementFromTheMiddleDividedByRowsSinceTheLastFilled) {
    C2DTrace src(SAMPLE_2D_U16, 5, 9);
    fillRow(src, 0, {1, 9, 9, 9, 9, 2, 9, 9, 9}, 9); // minimum at 5: (5 - 1 - 4) = 0
    fillRow(src, 1, {0, 1, 1, 1, 1, 1, 1, 1, 1}, 9); // element 0 is 0: empty
    fillRow(src, 2, {0, 1, 1, 1, 1, 1, 1, 1, 1}, 9);
    fillRow(src, 3, {1, 9, 9, 9, 9, 9, 9, 9, 2}, 9); // minimum at 8: 3 / 3
    fillRow(src, 4, {1, 9, 3, 9, 9, 3, 9, 9, 9}, 9); // first of equal minima: (2 - 1 - 4)
    ZZTrace dst(SAMPLE_DOUBLE, 5);
    for (uint32_t i = 0; i < 5; ++i)
        dst.data->set(i, 42.0);
    TraceRowMinimumShift(&src, &dst, 0, 0, 5);
    // Row 3's displacement of 3 is divided by the three rows since row 0, giving 1. Row 4 follows
    // row 3 directly, so it keeps −3.
    const std::vector<double> expect = {0.0, 0.0, 0.0, 1.0, -3.0};
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(dst.data->getValue(i), expect[i]) << i;
}
