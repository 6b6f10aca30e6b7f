// The correlation velocities of a line scan: the row kernels on hand-checked
// rows, the steps on traces laid out as the line-scan document keeps them, and
// the speeds recovered from hand-made scans of known speed.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "signal/C2DTrace.h"
#include "signal/LineScanCorrelation.h"
#include "support/LineScanFixture.h"
#include "support/SpaceTimeScan.h"

namespace {

using namespace linescan;

double r2x1000(const std::vector<double>& x, const std::vector<double>& y) {
    const double n = double(x.size());
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sx += x[i], sy += y[i], sxx += x[i] * x[i], syy += y[i] * y[i], sxy += x[i] * y[i];
    }
    const double num = n * sxy - sx * sy, den = (n * sxx - sx * sx) * (n * syy - sy * sy);
    return den > 0 ? 1000 * num * num / den : 0;
}

std::vector<double> randomRow(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(0, 200);
    std::vector<double> v(n);
    for (double& x : v)
        x = d(gen);
    return v;
}

// Random values blurred over a few samples: a signal whose correlation with itself
// falls off smoothly, as blurred cells give it.
std::vector<double> smoothRow(size_t n, uint32_t seed, double sigma = 1.0) {
    const std::vector<double> raw = randomRow(n + 40, seed);
    std::vector<double> v(n);
    for (size_t i = 0; i < n; ++i) {
        double sum = 0, weight = 0;
        for (int k = -12; k <= 12; ++k) {
            const double w = std::exp(-0.5 * k * k / (sigma * sigma));
            sum += w * raw[i + 20 + size_t(k)];
            weight += w;
        }
        v[i] = sum / weight;
    }
    return v;
}

} // namespace

// ---- kernels

TEST(LineScanKernelTest, HighPassSubtractsTheBackgroundAddsSixtyFourAndUpdatesTheBackground) {
    const std::vector<double> x{10, 20, 30, 5};
    std::vector<double> bg{10, 10, 10, 25}, d(4);
    highPassRow(x, bg, d, 0.5);
    EXPECT_EQ(d, (std::vector<double>{64, 74, 84, 44}));
    EXPECT_EQ(bg, (std::vector<double>{10, 15, 20, 15}));
}

TEST(LineScanKernelTest, ShiftCorrelogramMatchesTheFormulaAndPeaksAtTheShift) {
    const auto earlier = randomRow(40, 3);
    std::vector<double> later(40);
    for (size_t i = 0; i < 40; ++i)
        later[i] = i >= 6 ? earlier[i - 6] : 100.0 + double(i); // moved 6 points on
    std::vector<uint16_t> out(20, 0xABCD);
    ASSERT_EQ(shiftCorrelogram(earlier, later, 1, out), 20);
    for (size_t k = 0; k < 20; ++k) {
        const std::vector<double> x(earlier.begin(), earlier.begin() + 20);
        const std::vector<double> y(later.begin() + std::ptrdiff_t(k),
                                    later.begin() + std::ptrdiff_t(k) + 20);
        EXPECT_NEAR(out[k], r2x1000(x, y), 1.0) << "shift " << k;
    }
    EXPECT_GE(out[6], 999);
    EXPECT_EQ(std::max_element(out.begin(), out.end()) - out.begin(), 6);
}

TEST(LineScanKernelTest, TwoSidedCorrelogramPutsReversedFlowLeftOfTheMiddle) {
    const auto tex = randomRow(80, 4);
    for (int32_t moved : {6, -6, 0}) {
        std::vector<double> earlier(40), later(40);
        for (size_t i = 0; i < 40; ++i) {
            earlier[i] = tex[20 + i];
            later[i] = tex[size_t(20 + int32_t(i) - moved)];
        }
        std::vector<uint16_t> both(size_t(OneLineCorrellogramWidth(40)), 0xABCD), forward(20);
        ASSERT_EQ(both.size(), 39u);
        const int32_t zero = ZeroShiftColumn(39);
        ASSERT_EQ(zero, 19);
        twoSidedShiftCorrelogram(earlier, later, 1, both);
        shiftCorrelogram(earlier, later, 1, forward);
        for (int32_t k = 1; k < 20; ++k) { // shift -k: later from k on against the start of earlier
            const std::vector<double> x(later.begin(), later.begin() + 20);
            const std::vector<double> y(earlier.begin() + k, earlier.begin() + k + 20);
            EXPECT_NEAR(both[size_t(zero - k)], r2x1000(x, y), 1.0) << moved << " shift " << -k;
        }
        // The forward half is the one-way correllogram as it stands.
        EXPECT_TRUE(std::equal(forward.begin(), forward.end(), both.begin() + zero)) << moved;
        EXPECT_EQ(std::max_element(both.begin(), both.end()) - both.begin(), zero + moved) << moved;
    }
}

TEST(LineScanKernelTest, SteppedCorrelogramTakesEveryStepthLagAndNeverWritesPastTheRow) {
    const auto earlier = randomRow(30, 5), later = randomRow(30, 6);
    // half 15, step 4: lags 0, 4, 8, 12 -> four values; a row of three keeps three.
    std::vector<uint16_t> out(4, 0), narrow(4, 0x7777);
    EXPECT_EQ(shiftCorrelogram(earlier, later, 4, out), 4);
    EXPECT_EQ(shiftCorrelogram(earlier, later, 4, std::span<uint16_t>(narrow.data(), 3)), 3);
    for (size_t i = 0; i < 4; ++i) {
        const std::vector<double> x(earlier.begin(), earlier.begin() + 15);
        const std::vector<double> y(later.begin() + std::ptrdiff_t(4 * i),
                                    later.begin() + std::ptrdiff_t(4 * i) + 15);
        EXPECT_NEAR(out[i], r2x1000(x, y), 1.0) << i;
    }
    EXPECT_EQ(narrow[3], 0x7777);
}

TEST(LineScanKernelTest, RowSmoothingMovesAFractionOfTheWayAndClampsTheFilter) {
    struct Case {
        int32_t filter;
        std::vector<uint16_t> prev, row, expected;
    } cases[] = {
        {4, {100, 100, 0}, {200, 0, 65535}, {125, 75, 16383}},
        {2, {0, 10, 65535}, {65535, 3, 0}, {32767, 6, 32767}},
        {1, {0, 0}, {500, 7}, {500, 7}},
        {0, {0, 0}, {500, 7}, {500, 7}},  // no division by zero
        {-3, {0, 0}, {500, 7}, {500, 7}}, // nor a step away from the previous row
    };
    for (auto& c : cases) {
        smoothCorrelogramRow(c.prev, c.row, c.filter);
        EXPECT_EQ(c.row, c.expected) << "filter " << c.filter;
    }
}

TEST(LineScanKernelTest, RowSmoothingIsUndoneToWithinItsTruncation) {
    // A smoothed row taken back is the row it was to within half the filter: the
    // smoothing truncated (row - previous) / filter to a whole count.
    std::mt19937 gen(3);
    std::uniform_int_distribution<int> value(0, 1000);
    for (int32_t filter : {2, 4, 7}) {
        std::vector<uint16_t> prev(64), row(64), back(64);
        for (size_t j = 0; j < row.size(); ++j)
            prev[j] = uint16_t(value(gen)), row[j] = uint16_t(value(gen));
        std::vector<uint16_t> smoothed = row;
        smoothCorrelogramRow(prev, smoothed, filter);
        unsmoothCorrelogramRow(prev, smoothed, filter, back);
        for (size_t j = 0; j < row.size(); ++j)
            EXPECT_LE(std::abs(int(back[j]) - int(row[j])), (filter + 1) / 2) << filter << " " << j;
    }
    // A filter of 1 smoothed nothing.
    const std::vector<uint16_t> prev{5, 6}, row{700, 8};
    std::vector<uint16_t> back(2);
    unsmoothCorrelogramRow(prev, row, 1, back);
    EXPECT_EQ(back, row);
}

TEST(LineScanKernelTest, PeakSearchWithAndWithoutTheZeroShift) {
    struct Case {
        std::vector<uint16_t> row;
        int32_t zero; // the column of shift 0
        bool zeropeak;
        double threshold;
        double value;
        int32_t position;
    } cases[] = {
        {{5, 3, 8, 2}, 0, false, 0, 8, 2},
        {{5, 3, 8, 2}, 0, true, 0, 8, 2},
        {{9, 3, 2, 1}, 0, false, 0, 0, -1}, // a maximum at shift 0 alone is no peak
        {{9, 3, 2, 1}, 0, true, 0, 9, 0},
        {{1, 3, 3, 2, 8}, 0, false, 0, 3, 1},
        {{1, 3, 3, 2, 8}, 0, true, 0, 8, 4},
        {{1, 3, 2}, 0, false, 3, 3, -1}, // not above the threshold
        {{1, 3, 2}, 0, false, 2.9, 3, 1},
        // Two-sided rows: shift 0 in the middle.
        {{2, 8, 3, 9, 4, 1, 0}, 3, false, 0, 8, 1}, // reversed flow: the peak left of the middle
        {{2, 8, 3, 9, 4, 1, 0}, 3, true, 0, 9, 3},
        {{1, 2, 4, 9, 4, 2, 1}, 3, false, 0, 0, -1}, // still: shift 0 alone, either way
        {{1, 7, 2, 5, 2, 7, 1}, 3, false, 0, 7, 5},  // a tie goes forward
        {{9, 3, 2, 1, 2, 3, 8}, 3, false, 0, 0, -1}, // neither end is a local peak
        {{9, 3, 2, 1, 2, 3, 8}, 3, true, 0, 9, 0},
        {{0, 6, 1, 2, 1, 5, 0}, 3, false, 5.5, 6, 1},
    };
    for (auto& c : cases) {
        const CorrelationPeak p = correlationPeak(c.row, c.zero, c.zeropeak, c.threshold);
        EXPECT_EQ(p.value, c.value) << ::testing::PrintToString(c.row) << c.zeropeak;
        EXPECT_EQ(p.position, c.position) << ::testing::PrintToString(c.row) << c.zeropeak;
    }
}

TEST(LineScanKernelTest, OnlyARejectedRowIsStoredAsMinusOne) {
    const double below = std::nextafter(-1.0, 0.0);
    const struct {
        double v, stored;
    } cases[] = {{-1.0, below}, {-2.0, -2.0}, {0.0, 0.0}, {1.0, 1.0}, {below, below}, {-300.0, -300.0}};
    for (const auto& c : cases)
        EXPECT_EQ(StoredVelocity(c.v), c.stored) << c.v;
    EXPECT_EQ(kRejectedVelocity, -1.0);
    EXPECT_EQ(OneLineCorrellogramWidth(200), 199);
    EXPECT_EQ(OneLineCorrellogramWidth(201), 199);
    EXPECT_EQ(TwoLineCorrellogramWidth(10), 20);
}

TEST(LineScanKernelTest, DelayCorrelogramFindsTheDelayOfTheLaterLine) {
    const auto line1 = randomRow(200, 11);
    for (int32_t delay : {1, 4, 9}) {
        const int32_t n = 10, now = 150;
        std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(2 * n - 1)),
            out(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i)
            x[size_t(i)] = line1[size_t(now - n + i - delay)]; // line 2 repeats line 1 `delay` later
        for (int32_t i = 0; i < 2 * n - 1; ++i)
            y[size_t(i)] = line1[size_t(now - 2 * n + i)];
        delayCorrelogram(x, y, out);
        EXPECT_EQ(std::max_element(out.begin(), out.end()) - out.begin(), delay - 1) << delay;
        EXPECT_NEAR(out[size_t(delay - 1)], 1000, 1e-6);
    }
}

// ---- the steps on traces

TEST(LineScanCorrelationTest, OneLineVelocityIsTheShiftOverTheTimeBetweenTheRows) {
    struct Case {
        int32_t gap;
        int32_t shift;   // points on from the row `gap` rows before
        double expected; // points per second
    } cases[] = {{1, 4, 4 / 0.02}, {2, 4, 4 / 0.04}, {1, -4, -4 / 0.02}, {2, -3, -3 / 0.04}};
    for (const Case& c : cases) {
        OneLineScan d(8, 64, 0.02);
        d.p.gap = c.gap;
        d.p.filter = 1;
        const auto tex = randomRow(200, 21);
        for (int32_t j = 0; j < 8; ++j) {
            std::vector<double> row(64);
            for (int32_t x = 0; x < 64; ++x)
                row[size_t(x)] = tex[size_t(100 + x - c.shift * (j / c.gap))];
            d.put(j, row);
        }
        d.t.difference = nullptr;
        d.p.hipass = false;
        for (int32_t j = 0; j < 8; ++j) {
            d.cg->head = uint32_t(j);
            d.cbv->head = d.cbvUncut->head = d.correlation->head = uint32_t(j);
            PerLineCorrelation(d.t, d.p, d.s, j);
        }
        // Row 1 (gap 1) or 2 (gap 2) compares rows one shift apart.
        const uint32_t r = uint32_t(c.gap == 1 ? 3 : 4);
        EXPECT_DOUBLE_EQ(d.cg->rowValues->getValue(r), 64 / (2.0 * c.gap * 0.02));
        EXPECT_NEAR(d.cbvAt(r), c.expected, 1e-9) << "gap " << c.gap << " shift " << c.shift;
        EXPECT_GE(d.cgAt(r, uint32_t(ZeroShiftColumn(63) + c.shift)), 999) << c.shift;
        EXPECT_EQ(d.uncutAt(r), d.cbvAt(r));
        EXPECT_GE(d.correlationAt(r), 999);
    }
}

TEST(LineScanCorrelationTest, StillScanHasNoVelocityWithoutZeroPeakAndZeroWithIt) {
    for (bool zeropeak : {false, true}) {
        OneLineScan d(6, 40, 0.02, 1, false);
        d.p.hipass = false;
        d.p.zeropeak = zeropeak;
        const auto row = randomRow(40, 8);
        for (int32_t j = 0; j < 6; ++j)
            d.put(j, row);
        d.runLive();
        for (uint32_t j = 1; j < 6; ++j) {
            if (zeropeak) {
                EXPECT_EQ(d.cbvAt(j), 0.0) << j;
                EXPECT_GE(d.correlationAt(j), 999);
            } else {
                EXPECT_EQ(d.cbvAt(j), -1.0) << j;
            }
        }
    }
}

TEST(LineScanCorrelationTest, AReversedVelocityOfExactlyOneIsNotTakenForARejection) {
    // Half a second between the rows, gap 2: one point back over a second.
    OneLineScan d(6, 64, 0.5, 1, false);
    d.p.hipass = false;
    d.p.filter = 1;
    d.p.gap = 2;
    const auto tex = randomRow(100, 23);
    for (int32_t j = 0; j < 6; ++j) {
        std::vector<double> row(64);
        for (int32_t x = 0; x < 64; ++x)
            row[size_t(x)] = tex[size_t(20 + x + j / 2)];
        d.put(j, row);
    }
    d.runLive();
    for (uint32_t j : {2u, 4u}) {
        EXPECT_NE(d.cbvAt(j), kRejectedVelocity) << j;
        EXPECT_NEAR(d.cbvAt(j), -1.0, 1e-12) << j;
        EXPECT_EQ(d.uncutAt(j), d.cbvAt(j)) << j;
    }
}

TEST(LineScanCorrelationTest, ACorrelationOfExactlyTheLimitIsRejected) {
    OneLineScan d(4, 64, 0.02, 1, false);
    d.p.hipass = false;
    d.p.filter = 1;
    const auto a = randomRow(64, 1), b = randomRow(64, 2); // unrelated rows: a modest peak
    d.put(0, a);
    d.put(1, b);
    // Row 0 first, as a run takes it: row 1 is correlated with a row of the run.
    PerLineCorrelation(d.t, d.p, d.s, 0);
    d.cg->head = d.cbv->head = d.cbvUncut->head = d.correlation->head = 1;
    PerLineCorrelation(d.t, d.p, d.s, 1);
    const double c = d.correlationAt(1);
    ASSERT_GT(c, 0);
    ASSERT_GE(d.uncutAt(1), 0);
    for (double limit : {c / 1000, (c - 1) / 1000}) {
        d.p.coeflimit = limit;
        PerLineCorrelation(d.t, d.p, d.s, 1);
        EXPECT_EQ(d.cbvAt(1), limit * 1000 < c ? d.uncutAt(1) : -1.0) << limit;
    }
}

TEST(LineScanCorrelationTest, AnEmptyRowGivesAnEmptyCorrellogramRowAndNoVelocity) {
    OneLineScan d(4, 32, 0.02, 1, false);
    d.p.hipass = false;
    d.put(0, randomRow(32, 4));
    d.cg->rowValues->set(1, 5.0);
    d.cg->head = d.cbv->head = d.cbvUncut->head = d.correlation->head = 1;
    PerLineCorrelation(d.t, d.p, d.s, 1); // row 1 was never sampled
    EXPECT_EQ(d.cg->rowValues->getValue(1), 0.0);
    EXPECT_EQ(d.cbvAt(1), -1.0);
    EXPECT_EQ(d.uncutAt(1), -1.0);
    EXPECT_EQ(d.correlationAt(1), -1.0);
}

TEST(LineScanCorrelationTest, TheFirstRowThatMeasuresIsNotSmoothedAndLaterRowsMoveAQuarterOfTheWay) {
    OneLineScan d(4, 32, 0.02, 1, false);
    d.p.hipass = false;
    d.p.filter = 4;
    for (int32_t j = 0; j < 4; ++j)
        d.put(j, randomRow(32, uint32_t(30 + j)));
    // What each row gives unsmoothed.
    OneLineScan raw(4, 32, 0.02, 1, false);
    raw.p = d.p;
    raw.p.filter = 1;
    for (int32_t j = 0; j < 4; ++j)
        raw.put(j, randomRow(32, uint32_t(30 + j)));
    raw.runLive();
    d.runLive();
    // Row 0 has no row of the run before it: no velocity, and nothing to smooth with.
    EXPECT_EQ(d.cg->rowValues->getValue(0), 0.0);
    EXPECT_EQ(d.cbvAt(0), kRejectedVelocity);
    for (uint32_t k = 0; k < uint32_t(d.cg->data->width); ++k) {
        EXPECT_EQ(d.cgAt(0, k), 0) << k;
        EXPECT_EQ(d.cgAt(1, k), raw.cgAt(1, k)) << k; // the first that measures: as computed
        const double prev = d.cgAt(1, k);
        EXPECT_EQ(d.cgAt(2, k), uint16_t(std::trunc(prev + (raw.cgAt(2, k) - prev) / 4))) << k;
    }
}

TEST(LineScanCorrelationTest, ARowAfterAnEmptyOneIsNotSmoothedWithIt) {
    // Fields went by unsampled: row 2 is empty, its correllogram row holds an older lap.
    OneLineScan d(5, 32, 0.02, 1, false);
    d.p.hipass = false;
    d.p.filter = 4;
    OneLineScan raw(5, 32, 0.02, 1, false);
    raw.p = d.p;
    raw.p.filter = 1;
    for (OneLineScan* s : {&d, &raw})
        for (int32_t j = 0; j < 5; ++j)
            if (j != 2) s->put(j, randomRow(32, uint32_t(60 + j)));
    std::fill_n(static_cast<uint16_t*>(d.cg->data->getAddress(2)), d.cg->data->width, uint16_t(900));
    raw.runLive();
    d.runLive();
    EXPECT_EQ(d.cbvAt(2), kRejectedVelocity);
    EXPECT_EQ(d.cbvAt(3), kRejectedVelocity); // its row gap rows before is the empty one
    for (uint32_t k = 0; k < uint32_t(d.cg->data->width); ++k)
        EXPECT_EQ(d.cgAt(4, k), raw.cgAt(4, k)) << k; // not smoothed with row 3's empty row
}

TEST(LineScanCorrelationTest, HighPassRowsStartFromTheirOwnBackground) {
    OneLineScan d(3, 8, 0.02);
    const std::vector<double> r0{10, 20, 30, 40, 50, 60, 70, 80}, r1{12, 20, 27, 40, 50, 61, 70, 90};
    d.put(0, r0);
    d.put(1, r1);
    CorrelateLine(d.t, d.p, d.s, 0);
    CorrelateLine(d.t, d.p, d.s, 1);
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(d.diff->data->getValue(0, i), 64.0) << i;
        EXPECT_EQ(d.diff->data->getValue(1, i), r1[i] - r0[i] + 64.0) << i;
        // The mean of the rows so far until 1 / smoothing of them are in.
        EXPECT_DOUBLE_EQ(d.s.background[i], r0[i] + 0.5 * (r1[i] - r0[i])) << i;
    }
    EXPECT_EQ(d.diff->rowValues->getValue(1), 8.0);
}

TEST(LineScanCorrelationTest, TheBandIsBinnedIntoTheScanAndAHighPassedBandIsClampedNotWrapped) {
    // Line width 3: the scan row is the truncated mean of each point's three samples.
    OneLineScan d(2, 4, 0.02, 3, false);
    d.p.hipass = false;
    d.put(0, {1, 2, 4, 10, 10, 10, 0, 0, 1, 7, 8, 9});
    CorrelateLine(d.t, d.p, d.s, 0);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(d.scan->data->getValue(0, i), (std::vector<double>{2, 10, 0, 8})[i]) << i;

    // High-passed band: a drop of 100 below the background would wrap to 65000-odd.
    OneLineScan h(2, 2, 0.02, 2);
    h.p.use2D = true;
    h.makeDifference();
    h.put(0, {200, 200, 100, 100});
    h.put(1, {60, 60, 100, 100});
    CorrelateLine(h.t, h.p, h.s, 0);
    CorrelateLine(h.t, h.p, h.s, 1);
    EXPECT_EQ(h.scan->data->getValue(1, 0), 0.0);  // 60 - 200 + 64 < 0
    EXPECT_EQ(h.scan->data->getValue(1, 1), 64.0); // unchanged point
}

TEST(LineScanCorrelationTest, TwoLinesGiveTheDistanceOverTheDelay) {
    // Thirty samples a window of a signal that a cell takes some samples to pass.
    const double dt = 0.01, distance = 30.0;
    for (int32_t delay : {3, 7, -3, -7}) { // below 0: line 2 leads
        TwoLineScan d(100, dt, distance, 30);
        const auto sig = smoothRow(130, 40);
        for (int32_t j = 0; j < 100; ++j) {
            d.line1.data->set(uint32_t(j), sig[size_t(j + 20)]);
            d.line2.data->set(uint32_t(j), sig[size_t(j + 20 - delay)]);
        }
        for (int32_t r : {70, 90}) {
            // The whole delay's peak is perfect; between its neighbours the top moves a little.
            EXPECT_NEAR(d.correlateAt(r), distance / (delay * dt), 0.02 * distance / std::abs(delay * dt))
                << delay;
            EXPECT_DOUBLE_EQ(d.cg.rowValues->getValue(uint32_t(r)), dt * 30 / distance);
            EXPECT_GE(d.correlation.data->getValue(uint32_t(r)), 999);
            const int32_t column = delay > 0 ? 30 + delay - 1 : 30 + delay;
            EXPECT_GE(d.cg.data->getValue(uint32_t(r), uint32_t(column)), 999) << delay;
        }
    }
}

TEST(LineScanCorrelationTest, ATwoLinePeakAtEitherEndOfTheDelaysIsNoPeak) {
    // The nearest delay may be the flank of what both lines see at once, the longest one
    // still rising beyond the window.
    for (int32_t delay : {1, -1, 30, -30}) {
        TwoLineScan d(100, 0.01, 30.0, 30);
        const auto sig = smoothRow(200, 41);
        // Started 40 samples in, so that a delay of 30 either way stays inside the row.
        for (int32_t j = 0; j < 100; ++j) {
            d.line1.data->set(uint32_t(j), sig[size_t(j + 40)]);
            d.line2.data->set(uint32_t(j), sig[size_t(j + 40 - delay)]);
        }
        for (int32_t r : {70, 90}) {
            EXPECT_EQ(d.correlateAt(r), kRejectedVelocity) << delay;
            EXPECT_GE(d.correlation.data->getValue(uint32_t(r)), 999) << delay; // the peak was there
        }
        EXPECT_EQ(d.s.tally.measured, 0) << delay;
        EXPECT_GE(std::abs(delay) == 1 ? d.s.tally.tooFast : d.s.tally.tooSlow, 1) << delay;
    }
}

TEST(LineScanCorrelationTest, ANarrowTwoLinePeakIsPlacedWhereItsTransitIsLongEnough) {
    // A row of delays (n = 40 each way) with one Gaussian peak of squared correlation,
    // sigma `width` samples, whose top lies `delay` samples on (line 2 lagging).
    const int32_t n = 40;
    const auto row = [&](double delay, double width) {
        std::vector<uint16_t> r(size_t(2 * n), 0);
        for (int32_t d = 1; d <= n; ++d)
            r[size_t(n + d - 1)] =
                uint16_t(std::trunc(950.0 * std::exp(-0.5 * (d - delay) * (d - delay) / (width * width))));
        return r;
    };
    struct Case {
        double delay, width;
        TransitPeak::Kind kind;
    };
    // Cells that change much between samples (sigma 0.6, neighbours at a quarter of the
    // top) are placed between samples from kNarrowLagSamples on; with no correlation left
    // at the neighbours (sigma 0.2) only their whole sample counts, from kWholeLagSamples.
    const Case cases[] = {{12.3, 0.6, TransitPeak::Kind::measured}, {20.0, 0.6, TransitPeak::Kind::measured},
                          {6.3, 0.6, TransitPeak::Kind::tooFast},   {12.0, 0.2, TransitPeak::Kind::tooFast},
                          {30.0, 0.2, TransitPeak::Kind::measured}, {12.3, 1.2, TransitPeak::Kind::measured}};
    for (const Case& c : cases) {
        const TransitPeak t = transitPeak(row(c.delay, c.width), 200.0, true);
        EXPECT_EQ(t.kind, c.kind) << c.delay << " " << c.width;
        if (t.kind == TransitPeak::Kind::measured)
            EXPECT_NEAR(t.lag, c.delay, 0.02) << c.delay << " " << c.width;
    }
}

TEST(LineScanCorrelationTest, ATransitHoldsOnlyWhereBothHalvesOfItsWindowCarryIt) {
    // Line 2 repeats line 1 twelve samples later; from sample 150 on the cells stand.
    const int32_t n = 30, delay = 12;
    TwoLineScan d(200, 0.01, 30.0, n);
    const auto sig = smoothRow(230, 44, 0.6);
    std::mt19937 gen(6);
    std::normal_distribution<double> noise(0.0, 0.2);
    for (int32_t j = 0; j < 200; ++j) {
        const int32_t k = std::min(j, 150);
        d.line1.data->set(uint32_t(j), sig[size_t(k + 20)] + noise(gen));
        d.line2.data->set(uint32_t(j), sig[size_t(k + 20 - delay)] + noise(gen));
    }
    const auto confirmed = [&](int32_t r, double lag) {
        TransitPeak peak;
        peak.kind = TransitPeak::Kind::measured;
        peak.value = 950.0;
        peak.lag = lag;
        ConfirmTransitHalves(d.line1, d.line2, r, r, n, peak);
        EXPECT_NE(peak.kind, TransitPeak::Kind::none);
        return peak.kind == TransitPeak::Kind::measured;
    };
    EXPECT_TRUE(confirmed(140, delay));
    EXPECT_FALSE(confirmed(140, 4.0));   // a delay the cells did not take
    EXPECT_FALSE(confirmed(140, -12.0)); // nor the other way
    // A window whose later half stood still: that half follows no delay.
    EXPECT_FALSE(confirmed(150 + n / 2 + 2, delay));
    // Through the whole run, what a row gives is the transit or nothing.
    for (int32_t r = 2 * n; r < 200; ++r) {
        const double v = d.correlateAt(r);
        if (v != kRejectedVelocity) EXPECT_NEAR(v, 30.0 / (delay * 0.01), 0.02 * 30.0 / (delay * 0.01)) << r;
        if (r < 150) EXPECT_NE(v, kRejectedVelocity) << r;
    }
}

TEST(LineScanCorrelationTest, ATwoLineRowMeasuresOnlyWithAFullWindowOfThisRun) {
    const auto sig = smoothRow(230, 42);
    TwoLineScan d(200, 0.01, 30.0, 30);
    const auto fill = [&] {
        for (int32_t j = 0; j < 200; ++j) {
            d.line1.data->set(uint32_t(j), sig[size_t(j + 20)]);
            d.line2.data->set(uint32_t(j), sig[size_t(j + 20 - 4)]);
        }
    };
    fill();
    // A run that began at row 30 (the rows before it emptied, as a new scan has them):
    // until 2 x 30 samples are in, the delays reach back before it.
    for (int32_t j = 0; j < 30; ++j)
        d.line1.data->set(uint32_t(j), 0.0), d.line2.data->set(uint32_t(j), 0.0);
    int32_t measured = 0;
    for (int32_t r = 30; r < 130; ++r) {
        const double v = d.correlateAt(r);
        if (r - 30 < TwoLineWindowRows(30)) {
            EXPECT_EQ(v, kRejectedVelocity) << r;
            EXPECT_EQ(d.cg.rowValues->getValue(uint32_t(r)), 0.0) << r;
        } else if (v != kRejectedVelocity) {
            EXPECT_NEAR(v, 30.0 / (4 * 0.01), 0.02 * 30.0 / 0.04) << r;
            ++measured;
        }
    }
    EXPECT_GT(measured, 30); // of the 40 rows after the window
    // A sample emptied (fields skipped) within the window: no velocity until it is out.
    d.line1.data->set(130, 0.0);
    EXPECT_EQ(d.correlateAt(131), kRejectedVelocity);
    EXPECT_EQ(d.correlateAt(190), kRejectedVelocity);
    EXPECT_EQ(d.cg.rowValues->getValue(190), 0.0);
    d.correlateAt(191);
    EXPECT_NE(d.cg.rowValues->getValue(191), 0.0); // the window is whole again
    // A recalculation's pass starts at the oldest row: its first rows' delays would reach
    // the newest ones, another time.
    fill();
    for (ZZTrace* z : {&d.line1, &d.line2, &d.correlation, &d.cbv, static_cast<ZZTrace*>(&d.cg)})
        z->head = 0;
    RecalculateRows(d.t, d.p, d.s);
    measured = 0;
    for (uint32_t r = 0; r < 200; ++r) {
        const double v = d.cbv.data->getValue(r);
        if (r < uint32_t(TwoLineWindowRows(30) - 1)) {
            EXPECT_EQ(v, kRejectedVelocity) << r;
        } else if (v != kRejectedVelocity) {
            EXPECT_NEAR(v, 30.0 / (4 * 0.01), 0.02 * 30.0 / 0.04) << r;
            ++measured;
        }
    }
    EXPECT_GT(measured, 100); // of the 141 after the window
}

TEST(LineScanCorrelationTest, WhatBothLinesSeeAtOnceIsNoTransit) {
    // The lamp flickering slowly: both lines follow it together, as well at every delay
    // one way as the other.
    TwoLineScan d(200, 0.01, 30.0);
    std::mt19937 gen(5);
    std::normal_distribution<double> noise(0.0, 0.3);
    for (int32_t j = 0; j < 200; ++j) {
        const double lamp = 100 + 10 * std::sin(2 * std::numbers::pi * j / 37.0);
        d.line1.data->set(uint32_t(j), lamp + noise(gen));
        d.line2.data->set(uint32_t(j), lamp + noise(gen));
    }
    int32_t high = 0;
    for (int32_t r = 0; r < 200; ++r) {
        EXPECT_EQ(d.correlateAt(r), kRejectedVelocity) << r;
        high += d.correlation.data->getValue(uint32_t(r)) > 900;
    }
    EXPECT_GT(high, 100); // the lines do correlate, at every delay
    EXPECT_EQ(d.s.tally.measured + d.s.tally.tooFast + d.s.tally.tooSlow, 0);
}

TEST(LineScanCorrelationTest, ARejectedTwoLineRowStaysMinusOneRatherThanAVelocityBackwards) {
    TwoLineScan d(60, 0.01, 1.0);
    const auto a = randomRow(60, 50), b = randomRow(60, 51);
    for (int32_t j = 0; j < 60; ++j) {
        d.line1.data->set(uint32_t(j), a[size_t(j)]);
        d.line2.data->set(uint32_t(j), b[size_t(j)]);
    }
    d.p.coeflimit = 0.999; // nothing unrelated reaches it
    EXPECT_EQ(d.correlateAt(40), -1.0);
}

TEST(LineScanCorrelationTest, RecalculatingEmptyRowsLeavesMinusOneAndTheHeadsWhereTheyWere) {
    OneLineScan d(10, 16, 0.02);
    for (ZZTrace* z :
         {static_cast<ZZTrace*>(d.scan.get()), static_cast<ZZTrace*>(d.cg.get()),
          static_cast<ZZTrace*>(d.diff.get()), d.correlation.get(), d.cbv.get(), d.cbvUncut.get()})
        z->head = 3;
    d.cbv->data->fill(7.0);
    RecalculateRows(d.t, d.p, d.s);
    for (uint32_t j = 0; j < 10; ++j) {
        EXPECT_EQ(d.cbvAt(j), -1.0);
        EXPECT_EQ(d.uncutAt(j), -1.0);
        EXPECT_EQ(d.correlationAt(j), -1.0);
    }
    EXPECT_EQ(d.scan->head, 3u);
    EXPECT_EQ(d.cbv->head, 3u);
}

TEST(LineScanCorrelationTest, RecalculationMeasuresFromItsFirstRowsAndAgreesWithTheLiveRows) {
    OneLineScan live(120, 100, 0.01), again(120, 100, 0.01);
    const SpaceTimeScan sc = makeScan(120, 100, 3.0, 77);
    live.fill(sc);
    again.fill(sc);
    live.runLive();
    // A full ring ago the heads were where they are now.
    RecalculateRows(again.t, again.p, again.s);
    // Live, the background starts from the first row and has to settle; the recalculation
    // starts it settled, so its rows measure from the first one that has a row before it.
    const uint32_t settled = uint32_t(BackgroundSettleRows(live.p.smoothing) + live.p.gap);
    int32_t accepted = 0;
    for (uint32_t j = 0; j < 120; ++j) {
        if (j < settled) EXPECT_EQ(live.cbvAt(j), kRejectedVelocity) << j;
        if (j >= uint32_t(again.p.gap)) {
            // The rows the estimate was taken from stand in it a little: within 3 % there.
            EXPECT_NE(again.cbvAt(j), kRejectedVelocity) << j;
            EXPECT_NEAR(again.cbvAt(j), 300.0, j < 20 ? 9.0 : 3.0) << j;
        }
        if (j >= settled + 20) EXPECT_NEAR(again.cbvAt(j), live.cbvAt(j), 1.0) << j;
        accepted += again.cbvAt(j) > 0;
    }
    EXPECT_EQ(again.cbvAt(0), kRejectedVelocity); // row 0's partner is the ring's last, another time
    EXPECT_GT(accepted, 115);
}

TEST(LineScanCorrelationTest, LiveRowsMeasureOnceTheBackgroundHasSettled) {
    // Cells moving 2 points a row: with the background started from the first row, its
    // cells stand still in every difference until the later rows outweigh them.
    for (double smoothing : {0.05, 0.2}) {
        OneLineScan d(200, 120, 0.01);
        d.p.smoothing = smoothing;
        d.fill(makeScan(200, 120, 2.0, 78));
        d.runLive();
        const int32_t first = BackgroundSettleRows(smoothing) + d.p.gap;
        for (int32_t j = 0; j < 200; ++j) {
            if (j < first)
                EXPECT_EQ(d.cbvAt(uint32_t(j)), kRejectedVelocity) << j;
            else
                EXPECT_NEAR(d.cbvAt(uint32_t(j)), 200.0, 2.0) << smoothing << " row " << j;
        }
    }
    EXPECT_EQ(BackgroundSettleRows(0.05), 20);
    EXPECT_EQ(BackgroundSettleRows(0.0), kUnsmoothedSettleRows);
    EXPECT_EQ(BackgroundSettleRows(1.0), 1);
    EXPECT_EQ(SettledEstimateRows(0.05, 1000), 20);
    EXPECT_EQ(SettledEstimateRows(0.0, 300), 300);
}

// Cells 3 points a row, under noise, that stand still between row j - 1 and row j
// where stood(j) says so, and go on from where they stood.
template <class Stood>
SpaceTimeScan cellsThatStand(int32_t rows, int32_t points, uint32_t seed, Stood stood) {
    const StreakTexture tex = StreakTexture::random(-700, points + 20, 9.0, seed);
    SpaceTimeScan sc;
    sc.rows = rows, sc.points = points;
    std::mt19937 gen(seed + 1);
    std::normal_distribution<double> noise(0.0, 2.0);
    double moved = 0.0;
    for (int32_t j = 0; j < rows; ++j) {
        if (j > 0 && !stood(j)) moved += 3.0;
        for (int32_t x = 0; x < points; ++x)
            sc.values.push_back(tex.at(x - moved) + noise(gen));
    }
    return sc;
}

TEST(LineScanCorrelationTest, CellsThatStopHaveNoVelocityAndLeaveNoTraceInTheRowsAfter) {
    // Cells that stand from row 80 to row 130.
    const int32_t rows = 220, points = 120, from = 80, to = 130;
    const SpaceTimeScan sc = cellsThatStand(rows, points, 91, [&](int32_t j) { return j > from && j <= to; });
    for (const bool live : {true, false}) {
        OneLineScan d(rows, points, 0.01);
        d.fill(sc);
        if (live)
            d.runLive();
        else
            RecalculateRows(d.t, d.p, d.s);
        for (int32_t j = from + 1; j <= to; ++j)
            EXPECT_EQ(d.cbvAt(uint32_t(j)), kRejectedVelocity) << (live ? "live" : "again") << " row " << j;
        // From the row after the stop on, the cells that stood are in no difference: the
        // rows read the speed as before it.
        for (int32_t j = live ? 40 : 20; j < rows; ++j) {
            if (j > from && j <= to) continue;
            EXPECT_NEAR(d.cbvAt(uint32_t(j)), 300.0, 3.0) << (live ? "live" : "again") << " row " << j;
        }
    }
}

TEST(LineScanCorrelationTest, OnlyAStopStartsTheRowsAfterItAfresh) {
    // Cells that stand for one row at row 60 (a lone still row), and for kMinStillRows
    // rows from row 120 (a stop).
    const int32_t rows = 200, points = 120, lone = 60, stop = 120;
    const SpaceTimeScan sc = cellsThatStand(
        rows, points, 93, [&](int32_t j) { return j == lone || (j >= stop && j < stop + kMinStillRows); });
    OneLineScan d(rows, points, 0.01);
    d.fill(sc);
    d.runLive();
    const size_t width = d.cg->data->width;
    // Row j as correlated, before any smoothing, and as stored.
    const auto raw = [&](int32_t j) {
        std::vector<uint16_t> r(width);
        const auto diff = [&](int32_t k) {
            return static_cast<const double*>(d.diff->data->getAddress(uint32_t(k)));
        };
        twoSidedShiftCorrelogram(std::span<const double>(diff(j - 1), size_t(points)),
                                 std::span<const double>(diff(j), size_t(points)), 1, r);
        return r;
    };
    const auto stored = [&](int32_t j) {
        const auto* r = static_cast<const uint16_t*>(d.cg->data->getAddress(uint32_t(j)));
        return std::vector<uint16_t>(r, r + width);
    };
    EXPECT_EQ(d.cbvAt(uint32_t(lone)), kRejectedVelocity);
    // Kept as it was, and smoothed across: the row after it with the row before it.
    EXPECT_EQ(stored(lone), raw(lone));
    std::vector<uint16_t> smoothed = raw(lone + 1);
    smoothCorrelogramRow(stored(lone - 1), smoothed, d.p.filter);
    EXPECT_EQ(stored(lone + 1), smoothed);
    // After the stop, afresh.
    const int32_t restart = stop + kMinStillRows;
    for (int32_t j = stop; j < restart; ++j)
        EXPECT_EQ(d.cbvAt(uint32_t(j)), kRejectedVelocity) << j;
    EXPECT_EQ(stored(restart), raw(restart));
    EXPECT_NEAR(d.cbvAt(uint32_t(restart)), 300.0, 3.0);
}

TEST(LineScanKernelTest, AStillRowTopsAtNoShift) {
    struct Case {
        std::vector<uint16_t> row;
        bool still;
    } cases[] = {
        {{100, 300, 900, 300, 100}, true},  // top at no shift, even either side
        {{100, 300, 900, 200, 100}, true},  // leaning a little: within kStillShift
        {{100, 200, 900, 900, 100}, false}, // half a point on: cells that moved
        {{100, 300, 800, 300, 950}, false}, // another shift tops it
        {{100, 150, 190, 150, 100}, false}, // noise topping there, under the limit
    };
    for (const Case& c : cases)
        EXPECT_EQ(StillRow(c.row, 2, 200.0), c.still) << c.row[1] << " " << c.row[3] << " " << c.row[4];
}

// ---- known speeds in, the same speeds out

namespace {

struct Recovered {
    double median = 0;
    double acceptedFraction = 0;
};

Recovered oneLine(double speed, int32_t gap, bool use2D, uint32_t seed) {
    const int32_t rows = 300, points = 200, lineWidth = use2D ? 3 : 1;
    OneLineScan d(rows, points, 0.01, lineWidth, false);
    d.p.gap = gap;
    d.p.use2D = use2D;
    d.makeDifference();
    d.fill(makeScan(rows, points, speed, seed));
    d.runLive();
    std::vector<double> v;
    for (int32_t j = 20; j < rows; ++j)
        if (d.cbvAt(uint32_t(j)) != kRejectedVelocity) v.push_back(d.cbvAt(uint32_t(j)));
    return {medianOf(v), double(v.size()) / (rows - 20)};
}

} // namespace

TEST(LineScanAccuracyTest, OneLineCorrelationRecoversKnownSpeeds) {
    struct Case {
        double speed; // points per row
        int32_t gap;
        bool use2D;
    } cases[] = {{1.5, 10, false},  {4.2, 10, false},  {7.7, 10, false},  {3.0, 1, false},  {4.2, 10, true},
                 {-1.5, 10, false}, {-4.2, 10, false}, {-7.7, 10, false}, {-3.0, 1, false}, {-4.2, 10, true}};
    for (const Case& c : cases) {
        const double truth = c.speed / 0.01;
        const Recovered r = oneLine(c.speed, c.gap, c.use2D, 1000 + uint32_t(std::fabs(c.speed) * 10));
        const double err = (r.median - truth) / truth;
        std::printf(
            "one line: speed %.1f points/row, gap %d%s: %.1f points/s for %.1f (%+.2f %%), %.0f %% of "
            "rows accepted\n",
            c.speed, c.gap, c.use2D ? ", band" : "", r.median, truth, 100 * err, 100 * r.acceptedFraction);
        EXPECT_LT(std::fabs(err), 0.05) << c.speed;
        EXPECT_GT(r.acceptedFraction, 0.8) << c.speed;
    }
}

TEST(LineScanAccuracyTest, OneLineCorrelationGivesNoVelocityForStillFlow) {
    for (int32_t gap : {1, 10}) {
        const Recovered r = oneLine(0.0, gap, false, 555);
        std::printf("one line: still, gap %d: %.0f %% of rows accepted (median %.1f)\n", gap,
                    100 * r.acceptedFraction, r.median);
        EXPECT_LT(r.acceptedFraction, 0.05) << gap;
    }
}

TEST(LineScanAccuracyTest, TwoLineCorrelationRecoversKnownTransitTimes) {
    const double dt = 0.01, distance = 16.0;
    // A random texture of cells blurred over some 3 points moves past two points 16 apart:
    // delays of 6.4 and 4 rows, below 0 the cells meet line 2 first; windows of 30 samples.
    const std::vector<double> texture = smoothRow(3000, 900, 3.0);
    const auto at = [&](double x) {
        const double i = std::floor(x), f = x - i;
        return (1 - f) * texture[size_t(i)] + f * texture[size_t(i) + 1];
    };
    for (double speed : {2.5, 4.0, -2.5, -4.0}) {
        const int32_t rows = 400;
        TwoLineScan d(rows, dt, distance, 30);
        // The texture moves by up to 1600 points over the rows: it starts at the end it moves from.
        const double start = speed > 0 ? 2900.0 - distance : 100.0;
        for (int32_t j = 0; j < rows; ++j) {
            d.line1.data->set(uint32_t(j), at(start - speed * j));
            d.line2.data->set(uint32_t(j), at(start + distance - speed * j));
        }
        std::vector<double> v;
        for (int32_t j = 0; j < rows; ++j)
            if (const double c = d.correlateAt(j); c != kRejectedVelocity) v.push_back(c);
        double mean = 0;
        for (double x : v)
            mean += x;
        mean /= double(std::max<size_t>(v.size(), 1));
        const double truth = speed / dt, err = (mean - truth) / truth;
        std::printf(
            "two lines: speed %.1f points/row: mean %.1f points/s for %.1f (%+.2f %%), %zu rows measured, "
            "%d too fast, %d too slow\n",
            speed, mean, truth, 100 * err, v.size(), d.s.tally.tooFast, d.s.tally.tooSlow);
        EXPECT_GT(v.size(), size_t(rows / 20)) << speed;
        EXPECT_LT(std::fabs(err), 0.02) << speed;
    }
}

TEST(LineScanAccuracyTest, TwoLineCorrelationGivesNoVelocityForStillFlowAtTheDefaultLimit) {
    // A still vessel leaves only noise on both lines: ten samples of it pass r2 0.2
    // at one of twenty lags nearly always, but not the window's own noise limit.
    const int32_t rows = 400;
    for (uint32_t seed : {901u, 902u, 903u}) {
        const SpaceTimeScan sc = makeScan(rows, 100, 0.0, seed);
        TwoLineScan d(rows, 0.01, 24.0);
        ASSERT_EQ(d.p.coeflimit, 0.2);
        for (int32_t j = 0; j < rows; ++j) {
            d.line1.data->set(uint32_t(j), sc.at(j, 40));
            d.line2.data->set(uint32_t(j), sc.at(j, 64));
        }
        int32_t accepted = 0;
        for (int32_t j = 30; j < rows; ++j)
            accepted += d.correlateAt(j) != kRejectedVelocity;
        std::printf("two lines: still: %.1f %% of rows accepted\n", 100.0 * accepted / (rows - 30));
        // About one row in a hundred by the limit's chance; a window shares all but one
        // sample with the next, so the rows that pass come in small runs.
        EXPECT_LT(accepted, (rows - 30) / 20) << seed;
    }
}

// ---- the two-line noise limit

TEST(LineScanNoiseLimitTest, TheTailMatchesNoiseDrawnAtRandom) {
    // Odd and even degrees of freedom take different series.
    std::mt19937 gen(2024);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (int32_t n : {3, 4, 7, 10, 25}) {
        const int32_t trials = 40000;
        std::vector<double> r2(static_cast<size_t>(trials)), x(static_cast<size_t>(n)),
            y(static_cast<size_t>(n));
        for (double& v : r2) {
            for (int32_t i = 0; i < n; ++i)
                x[size_t(i)] = noise(gen), y[size_t(i)] = noise(gen);
            v = r2x1000(x, y) / 1000.0;
        }
        for (double t : {0.05, 0.2, 0.5, 0.8}) {
            const double seen =
                double(std::count_if(r2.begin(), r2.end(), [t](double v) { return v > t; })) / trials;
            const double expected = NoiseCorrelationTail(t, n);
            EXPECT_NEAR(seen, expected, 4 * std::sqrt(expected * (1 - expected) / trials) + 1e-4)
                << "n " << n << " r2 " << t;
        }
    }
}

TEST(LineScanNoiseLimitTest, TheLimitLeavesNoiseItsChanceOverAllDelays) {
    const double perDelay = kTwoLineNoiseChance / 8; // four samples, eight delays
    // Four samples give a correlation spread evenly over -1 .. 1: P(r2 > t) = 1 - sqrt(t).
    EXPECT_NEAR(TwoLineNoiseLimit(4), (1 - perDelay) * (1 - perDelay), 1e-12);
    const double r3 = std::sin(std::numbers::pi / 2 * (1 - kTwoLineNoiseChance / 6));
    EXPECT_NEAR(TwoLineNoiseLimit(3), r3 * r3, 1e-12);
    for (int32_t n : {5, 10, 20, 100})
        EXPECT_NEAR(NoiseCorrelationTail(TwoLineNoiseLimit(n), n), kTwoLineNoiseChance / (2 * n), 1e-9) << n;
    // Longer windows need less, and from some length on the user's 0.2 is the stricter.
    EXPECT_GT(TwoLineNoiseLimit(10), 0.75);
    EXPECT_LT(TwoLineNoiseLimit(100), 0.2);
    for (int32_t n : {-1, 0, 1, 2})
        EXPECT_EQ(TwoLineNoiseLimit(n), 1.0) << n; // two points always correlate
}

TEST(LineScanNoiseLimitTest, ARowAboveTheUsersLimitButWithinNoiseIsRejected) {
    // Line 2 is line 1 four samples later plus as much noise again: r2 near 0.5.
    TwoLineScan d(200, 0.01, 30.0);
    std::mt19937 gen(77);
    std::normal_distribution<double> noise(0.0, 10.0);
    const std::vector<double> a = smoothRow(200, 78, 1.0);
    double sd = 0;
    for (double v : a)
        sd += (v - 100) * (v - 100);
    sd = std::sqrt(sd / 200);
    std::normal_distribution<double> extra(0.0, sd);
    for (int32_t j = 0; j < 200; ++j) {
        d.line1.data->set(uint32_t(j), a[size_t(j)]);
        d.line2.data->set(uint32_t(j), (j >= 4 ? a[size_t(j - 4)] : 100.0) + extra(gen));
    }
    int32_t between = 0;
    for (int32_t r = 40; r < 200; ++r) {
        const double v = d.correlateAt(r);
        const double c = d.correlation.data->getValue(uint32_t(r));
        const bool aboveLimits = c > 1000 * std::max(d.p.coeflimit, TwoLineNoiseLimit(10));
        if (!aboveLimits) EXPECT_EQ(v, kRejectedVelocity) << r << " " << c;
        between += c > 1000 * d.p.coeflimit && !aboveLimits;
    }
    EXPECT_GT(between, 20); // the case is met, not passed over
}
