// Correlograms of data vectors and of rows of two-dimensional vectors, against
// the formula evaluated directly on the windows the operations document.

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "SignalTestSupport.h"
#include "signal/ArrayVect.h"
#include "signal/Cdouble2DVect.h"
#include "signal/CdoubleVect.h"
#include "signal/Cubyte1Vect.h"
#include "signal/Cubyte2Vect.h"

namespace {

// 1000 r^2 of two windows, from the deviations about their means (the code sums raw
// powers in one pass); a flat window gives 0.
double expected(const std::vector<double>& x, const std::vector<double>& y) {
    const double n = double(x.size());
    double mx = 0, my = 0;
    for (size_t i = 0; i < x.size(); ++i)
        mx += x[i] / n, my += y[i] / n;
    // Sums of products of deviations; either window being flat makes a denominator 0, which is
    // mapped to 0 as the code under test does.
    double cxy = 0, cxx = 0, cyy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        cxy += (x[i] - mx) * (y[i] - my);
        cxx += (x[i] - mx) * (x[i] - mx);
        cyy += (y[i] - my) * (y[i] - my);
    }
    return cxx > 0 && cyy > 0 ? 1000 * cxy * cxy / (cxx * cyy) : 0;
}

std::vector<double> ringWindow(const CdataVect& v, int64_t first, int n) {
    std::vector<double> w;
    const int64_t c = v.count;
    for (int i = 0; i < n; ++i)
        w.push_back(v.getValue(uint32_t(((first + i) % c + c) % c)));
    return w;
}

std::unique_ptr<CdoubleVect> randomVect(uint32_t n, uint32_t seed) {
    // n items of width 1 filled from a fixed seed, so a failure repeats on every run.
    auto v = std::make_unique<CdoubleVect>(n, 1);
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(0, 100);
    for (uint32_t i = 0; i < n; ++i)
        v->set(i, d(gen));
    return v;
}

} // namespace

TEST(CorrelogramTest, IdenticalAndNegatedWindowsGive1000AtLagZero) {
    auto a = randomVect(50, 1);
    CdoubleVect neg(50, 1);
    for (uint32_t i = 0; i < 50; ++i)
        neg.set(i, -a->getValue(i));
    CdoubleVect out(10, 1);
    a->correlogram(0, a.get(), 0, &out, 10, false);
    EXPECT_NEAR(out.getValue(0), 1000.0, 1e-9);
    // correlogram writes from out's cursor and advances it, so the cursor is reset before out is
    // reused.
    out.cursor = 0;
    // Negation gives r = -1, and squaring brings it back to 1000.
    a->correlogram(0, &neg, 0, &out, 10, false);
    EXPECT_NEAR(out.getValue(0), 1000.0, 1e-9);
}

TEST(CorrelogramTest, SquaredCoefficientIgnoresTheSignOfTheRelation) {
    auto x = doubles({1, 2, 1, 2});
    auto y = doubles({1, 2, 1, 2, 1});
    CdoubleVect out(4, 1);
    x->correlogram(0, y.get(), 0, &out, 4, false);
    // Lag 0 compares equal windows; lag 1 reads 2, 1, 2, 1, which moves against x, so r = -1 and
    // the result is still 1000.
    EXPECT_NEAR(out.getValue(0), 1000.0, 1e-9);
    EXPECT_NEAR(out.getValue(1), 1000.0, 1e-9);
    // Lags 2 and 3 wrap in y: 1, 2, 1, 1 and 2, 1, 1, 2. About their means x deviates by
    // -1 1 -1 1 (halves), y by -1 3 -1 -1 (quarters) at lag 2: r = 4 / sqrt(4 x 12), r^2 = 1/3.
    // At lag 3 y deviates by 1 -1 -1 1 (halves), at right angles to x: 0.
    EXPECT_NEAR(out.getValue(2), 1000.0 / 3, 1e-9);
    EXPECT_NEAR(out.getValue(3), 0.0, 1e-9);
    // One value per lag: four lags leave the cursor at 4.
    EXPECT_EQ(out.cursor, 4u);
}

TEST(CorrelogramTest, ForwardAndBackwardWindowsAgainstTheDirectFormula) {
    auto a = randomVect(100, 3);
    auto b = randomVect(100, 4);
    const struct {
        int start, otherStart, n;
    } cases[] = {{0, 0, 8}, {10, 10, 4}, {95, 90, 8}, {2, 5, 4}, {50, 3, 16}};
    for (const auto& c : cases) {
        CdoubleVect fwd(c.n, 1), back(c.n, 1);
        a->correlogram(c.start, b.get(), c.otherStart, &fwd, c.n, false);
        a->correlogram(c.start, b.get(), c.otherStart, &back, c.n, true);
        const auto xf = ringWindow(*a, c.start, c.n);
        // Backward, the fixed window is the n values just before start.
        const auto xb = ringWindow(*a, c.start - c.n, c.n);
        for (int k = 0; k < c.n; ++k) {
            EXPECT_NEAR(fwd.getValue(k), expected(xf, ringWindow(*b, c.otherStart + k, c.n)), 1e-6)
                << c.start << " " << k;
            // out[j]: the n values of other that end j + 1 before otherStart.
            EXPECT_NEAR(back.getValue(k), expected(xb, ringWindow(*b, c.otherStart - (k + 1) - c.n, c.n)),
                        1e-6)
                << c.start << " back " << k;
        }
    }
}

TEST(CorrelogramTest, BackwardReversesTheWholeOutput) {
    auto a = randomVect(20, 5);
    CdoubleVect out(6, 1);
    // Positions 4 and 5 lie beyond the four values written, yet backward mode brings them to the
    // front, so the reversal covers all six.
    out.set(4, 111.0);
    out.set(5, 222.0);
    out.cursor = 0;
    a->correlogram(10, a.get(), 10, &out, 4, true);
    EXPECT_EQ(out.getValue(0), 222.0);
    EXPECT_EQ(out.getValue(1), 111.0);
}

TEST(CorrelogramTest, SignalAgainstAShiftedCopyPeaksAtTheShift) {
    auto a = randomVect(256, 7);
    for (int shift : {0, 3, 17, 40}) {
        CdoubleVect delayed(256, 1);
        for (uint32_t i = 0; i < 256; ++i)
            delayed.set(i, a->getValue((i + 256 - uint32_t(shift)) % 256));
        CdoubleVect out(64, 1);
        a->correlogram(0, &delayed, 0, &out, 64, false);
        // With random data no other lag reaches that value, so the peak lands on the shift.
        EXPECT_EQ(out.maxIndex(0, 64), shift);
        EXPECT_NEAR(out.getValue(uint32_t(shift)), 1000.0, 1e-6);
    }
}

TEST(CorrelogramTest, FlatWindowGivesZeroNotADivisionByZero) {
    CdoubleVect flat(8, 1), other(8, 1);
    flat.fill(5.0);
    for (uint32_t i = 0; i < 8; ++i)
        other.set(i, double(i * i));
    CdoubleVect out(4, 1);
    // Both orders and the stepped form must give 0 when one window is flat.
    flat.correlogram(0, &other, 0, &out, 4, false);
    EXPECT_EQ(valuesOf(out), std::vector<double>(4, 0.0));
    out.cursor = 0;
    other.correlogram(0, &flat, 0, &out, 4, false);
    EXPECT_EQ(valuesOf(out), std::vector<double>(4, 0.0));
    out.cursor = 0;
    flat.correlogramStep(0, &other, 0, &out, 4, 1, false);
    EXPECT_EQ(valuesOf(out), std::vector<double>(4, 0.0));
}

TEST(CorrelogramTest, SteppedFormWritesOneValuePerStepAndWraps) {
    auto a = randomVect(30, 9);
    auto b = randomVect(30, 10);
    CdoubleVect out(6, 1);
    out.fill(-1.0);
    // Lags 0, 3, 6 and 9 are the four below n = 10, so four values fill out and position 4 keeps
    // its -1. The other window starts at 25 and wraps past the end of 30.
    a->correlogramStep(0, b.get(), 25, &out, 10, 3, false);
    EXPECT_EQ(out.cursor, 4u);
    const auto x = ringWindow(*a, 0, 10);
    for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(out.getValue(j), expected(x, ringWindow(*b, 25 + 3 * j, 10)), 1e-6) << j;
    EXPECT_EQ(out.getValue(4), -1.0);
}

TEST(CorrelogramTest, AutoCorrelogramHalfOrBothSidesFromElementZero) {
    auto a = randomVect(9, 11);
    CdoubleVect out(10, 1);
    out.fill(-1.0);
    // The cursor is moved to show that the auto form writes from element 0 whatever it holds.
    out.cursor = 5;
    a->autoCorrelogram(a.get(), &out, false);
    // Nine elements yield four lags here, so the cursor stops at 4 and position 4 keeps its -1.
    EXPECT_EQ(out.cursor, 4u);
    EXPECT_NEAR(out.getValue(0), 1000.0, 1e-9);
    EXPECT_EQ(out.getValue(4), -1.0);
    out.cursor = 7;
    a->autoCorrelogram(a.get(), &out, true);
    // Both sides give eight values, again from element 0 although the cursor was 7.
    EXPECT_EQ(out.cursor, 8u);
    // Negative lags first: x from element 4 against y from k; lag 0 at position 4.
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(out.getValue(k), expected(ringWindow(*a, 4, 4), ringWindow(*a, k, 4)), 1e-6);
    EXPECT_NEAR(out.getValue(4), 1000.0, 1e-9);
    CdoubleVect stepped(10, 1);
    a->autoCorrelogramStep(a.get(), &stepped, 2, true);
    // Step 2 writes half of the eight positions, and lag 0 falls at position 2.
    EXPECT_EQ(stepped.cursor, 4u);
    EXPECT_NEAR(stepped.getValue(2), 1000.0, 1e-9);
}

TEST(CorrelogramTest, IntegerOutputStoresByTheRule) {
    auto x = doubles({1, 2, 3, 4});
    auto y = doubles({1, 2, 3, 5});
    Cubyte2Vect out(4, 1);
    x->correlogram(0, y.get(), 0, &out, 4, false);
    // Deviations -3 -1 1 3 (halves) and -7 -3 1 9 (quarters): r = 52 / sqrt(20 x 140),
    // 1000 r^2 = 965.71, stored as 965.
    EXPECT_EQ(out.getValue(0), 965.0);
    // The fixed window is read in its own type.
    Cubyte1Vect bytes(4, 1);
    for (uint32_t i = 0; i < 4; ++i)
        bytes.set(i, double(i + 1));
    CdoubleVect o(4, 1);
    // The byte window 1, 2, 3, 4 equals x, so the double output keeps the unrounded 965.71.
    bytes.correlogram(0, y.get(), 0, &o, 4, false);
    EXPECT_NEAR(o.getValue(0), 1000.0 * 52 * 52 / (20 * 140), 1e-9);
}

TEST(CorrelogramTest, CorrelateRowsTakesTheEarlierRowAsFixedWindow) {
    Cdouble2DVect v(5, 8);
    std::mt19937 gen(13);
    for (uint32_t r = 0; r < 5; ++r)
        for (uint32_t j = 0; j < 8; ++j)
            v.set(r, j, double(gen() % 100));
    CArrayVect dst(3, 8);
    // The expected values take row 4 of the five as the fixed window and row 0 as the sliding one.
    // Windows are 4 of the 8 columns, and the expected values are truncated as the destination
    // stores them.
    v.correlateRows(0, 1, &dst, 2, false);
    std::unique_ptr<CdataVect> r4(v.getArray(4)), r0(v.getArray(0));
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(dst.getValue(2, k), std::trunc(expected(ringWindow(*r4, 0, 4), ringWindow(*r0, k, 4))))
            << k;
    // Only four lags are written into row 2; the rest of that row and row 1 stay 0.
    for (int k = 4; k < 8; ++k)
        EXPECT_EQ(dst.getValue(2, k), 0.0);
    EXPECT_EQ(dst.getValue(1, 0), 0.0);
    CArrayVect stepped(3, 8);
    // Step 2 writes lags 0 and 2 into row 0, leaving column 2 at 0.
    v.correlateRowsStep(0, 1, &stepped, 0, 2, false);
    EXPECT_EQ(stepped.getValue(0, 0), dst.getValue(2, 0));
    EXPECT_EQ(stepped.getValue(0, 1), dst.getValue(2, 2));
    EXPECT_EQ(stepped.getValue(0, 2), 0.0);
}

TEST(CorrelogramTest, CorrelateRowRangeWritesPairsUntilTheSecondRowReachesTo) {
    Cdouble2DVect v(10, 8);
    std::mt19937 gen(17);
    for (uint32_t r = 0; r < 10; ++r)
        for (uint32_t j = 0; j < 8; ++j)
            v.set(r, j, double(gen() % 50));
    Cdouble2DVect dst(10, 8);
    dst.fill(-1.0);
    // Only the pair of rows 2 and 5 is written, into row 3, one value per lag in columns 0 to 3;
    // every other cell keeps its -1 fill.
    v.correlateRowRange(&dst, 2, 6, 3);
    std::unique_ptr<CdataVect> r2(v.getArray(2)), r5(v.getArray(5));
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(dst.getValue(3, k), expected(ringWindow(*r2, 0, 4), ringWindow(*r5, k, 4)), 1e-6);
    for (uint32_t r = 0; r < 10; ++r)
        for (uint32_t j = 0; j < 8; ++j)
            if (r != 3 || j >= 4) {
                EXPECT_EQ(dst.getValue(r, j), -1.0) << r << " " << j;
            }
    // Lag 1 from 8 to 1 walks pairs (8, 9), (9, 0) into rows 1 and 2.
    Cdouble2DVect ring(10, 8);
    v.correlateRowRange(&ring, 8, 1, 1);
    std::unique_ptr<CdataVect> r8(v.getArray(8)), r9(v.getArray(9)), r0(v.getArray(0));
    EXPECT_NEAR(ring.getValue(1, 1), expected(ringWindow(*r8, 0, 4), ringWindow(*r9, 1, 4)), 1e-6);
    EXPECT_NEAR(ring.getValue(2, 1), expected(ringWindow(*r9, 0, 4), ringWindow(*r0, 1, 4)), 1e-6);
    // Nothing goes into row 3 once the second row has reached 1.
    EXPECT_EQ(ring.getValue(3, 0), 0.0);
}
