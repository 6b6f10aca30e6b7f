/*
 * Checks selection statistics, RC smoothing and row sums over traces whose ranges are walked in
 * ring order. A range runs from start up to, but not including, end and wraps past the last
 * sample. When end is never met, the walk stops after one turn. For plain traces the statistics
 * apply scale and offset and skip samples the artifact filter rejects. For two-dimensional traces,
 * element 0 of each row is left out and scale is ignored.
 */
#include "signal/TraceStats.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "SignalTestSupport.h"
#include "signal/ArtifactFilter.h"
#include "signal/C2DTrace.h"
#include "signal/TraceSpectra.h"
#include "signal/ZZTrace.h"

namespace {

class TraceStats : public ::testing::Test {};

// The artifact filter as a chart view starts it.
const ArtifactFilterSettings kDefaultFilter;

// Puts the fields in a fixed order, so each case can state what it expects as one vector.
std::vector<double> asVector(const SelectionStats& s) {
    return {s.average, s.max, s.min, s.percentUsed, s.sum};
}

} // namespace

TEST_F(TraceStats, RangesOfAPlainTraceInRingOrderYScaled) {
    auto t = traceOf({1, 2, 3, -1, 9});
    // Scaled by 2 with offset 1, a raw value v reads 2v + 1, and the sum is the raw sum times 2
    // plus 1 once, so samples 1, 2, 3 give a sum of 13, not 15.
    t->setScale(2);
    t->setOffset(1);
    struct Case {
        int start, end;
        std::vector<double> expect;
    };
    const std::vector<Case> cases = {
        {0, 3, {5, 7, 3, 100, 13}},
        {0, 4, {5, 7, 3, 75, 13}},                 // -1 is skipped
        {4, 2, {9, 19, 3, 100, 2 * 12 + 1}},       // 9, 1, 2 around the end
        {2, 2, {2 * 15 / 4.0 + 1, 19, 3, 80, 31}}, // the whole ring once
        {1, 99, {8.5, 19, 3, 80, 31}},             // an end never met stops after one turn
    };
    for (const auto& c : cases) {
        EXPECT_EQ(asVector(TraceSelectionStatsOf(&kDefaultFilter, *t, c.start, c.end)), c.expect)
            << c.start << ".." << c.end;
    }
}

TEST_F(TraceStats, EverySampleRejectedGivesZeros) {
    auto t = traceOf({-1, -1, -1});
    EXPECT_EQ(asVector(TraceSelectionStatsOf(&kDefaultFilter, *t, 0, 0)), std::vector<double>(5, 0.0));
}

TEST_F(TraceStats, RowsSkipElementZeroAndIgnoreScale) {
    C2DTrace t(SAMPLE_2D_DOUBLE, 3, 3);
    // Only elements 1 and 2 of each row count: rows 0 and 1 give 1, 2, 3, 4, so the average is 2.5
    // and the sum 10, and scale 10 leaves them unscaled.
    const std::vector<std::vector<double>> rows = {{100, 1, 2}, {100, 3, 4}, {100, 5, 6}};
    for (uint32_t r = 0; r < 3; ++r)
        WriteVectRow(*t.data, r, rows[r].data(), 3);
    t.setScale(10);
    struct Case {
        int start, end;
        std::vector<double> expect;
    };
    // Unlike a plain trace, equal ends on rows select nothing: min keeps its starting value, the
    // largest double, and the other fields stay 0.
    const std::vector<Case> cases = {
        {0, 2, {2.5, 4, 1, 100, 10}},
        {2, 1, {3.5, 6, 1, 100, 14}}, // rows 2 and 0
        {1, 1, {0, 0, std::numeric_limits<double>::max(), 0, 0}},
        {1, 0, {3.5, 6, 1, 100, 21}}, // 0 is passed at the wrap: one turn
        {1, 7, {3.5, 6, 1, 100, 21}}, // never met: one turn
    };
    for (const auto& c : cases)
        EXPECT_EQ(asVector(TraceSelectionStatsOf(nullptr, t, c.start, c.end)), c.expect)
            << c.start << ".." << c.end;
}

TEST_F(TraceStats, RcSmoothingFollowsTheLevelAndWritesRejectedSamplesAsInvalid) {
    auto t = traceOf({0, 10, 10, -1, 10, 5});
    t->setSampleInterval(1.0);
    const float tc = float(1.0 / std::log(2.0)); // alpha 0.5
    TraceRcSmooth(&kDefaultFilter, t.get(), 0, 5, tc);
    // With interval 1 each step moves the level halfway to the sample: 0, 5, 7.5. The rejected −1
    // is written back as −1 and the level carries on, so 7.5 + 0.5 × 2.5 = 8.75. Index 5 is the
    // end and keeps 5.
    const std::vector<double> expect = {0, 5, 7.5, -1, 8.75, 5};
    const auto got = samples(*t);
    for (size_t i = 0; i < expect.size(); ++i)
        EXPECT_NEAR(got[i], expect[i], 1e-6) << i;
}

TEST_F(TraceStats, RcSmoothingWithoutATimeConstantChangesNothingButFilteredSamples) {
    // A time constant of 0 or below leaves accepted samples as they were, but the high-limit
    // filter still acts. The 500 inside 0..3 becomes 4, while the 500 that is the first sample of
    // the range 1..0 is kept.
    for (float tc : {0.0f, -2.0f}) {
        auto t = traceOf({3, 500, 4, 4});
        ArtifactFilterSettings s;
        s.highAction = 1, s.highLimit = 100, s.highPercent = 0;
        TraceRcSmooth(&s, t.get(), 1, 0, tc); // end 0 is passed at the wrap: one turn
        EXPECT_EQ(samples(*t), (std::vector<double>{3, 500, 4, 4}));
        auto u = traceOf({3, 4, 500, 4});
        TraceRcSmooth(&s, u.get(), 0, 3, tc);
        EXPECT_EQ(samples(*u), (std::vector<double>{3, 4, 4, 4}));
        C2DTrace rows(SAMPLE_2D_DOUBLE, 2, 2);
        const std::vector<double> r0 = {1, 2}, r1 = {7, 9};
        WriteVectRow(*rows.data, 0, r0.data(), 2);
        WriteVectRow(*rows.data, 1, r1.data(), 2);
        TraceRcSmooth(nullptr, &rows, 0, 1, tc);
        EXPECT_EQ(ReadVectRow(*rows.data, 0), r0);
        EXPECT_EQ(ReadVectRow(*rows.data, 1), r1);
    }
}

TEST_F(TraceStats, RcSmoothingStopsAfterOneTurnWhenTheEndIsNeverMet) {
    auto t = traceOf({4, 0, 0});
    // Each sample moves halfway toward its value: 4, then 4 + 0.5 × (0 − 4) = 2, then 1. Back at
    // index 0 after one turn, the walk stops.
    TraceRcSmooth1D(nullptr, t->data, 0, 99, 0.5);
    EXPECT_EQ(samples(*t), (std::vector<double>{4, 2, 1}));
}

TEST_F(TraceStats, RowSumsSkipElementZeroAndTakeTheHead) {
    C2DTrace src(SAMPLE_2D_DOUBLE, 2, 3);
    const std::vector<double> r0 = {100, 1, 2}, r1 = {100, 3, 4};
    WriteVectRow(*src.data, 0, r0.data(), 3);
    WriteVectRow(*src.data, 1, r1.data(), 3);
    src.wrap = 1;
    src.head = 1;
    // The destination needs one sample per row. It gets the sums 1 + 2 and 3 + 4 and takes the
    // source's head 1, while a three-sample destination below is left as it was, head included.
    auto dst = traceOf({0, 0});
    TraceRowSums(dst.get(), &src);
    EXPECT_EQ(samples(*dst), (std::vector<double>{3, 7}));
    EXPECT_EQ(dst->head, 1u);
    auto other = traceOf({9, 9, 9});
    TraceRowSums(other.get(), &src);
    EXPECT_EQ(samples(*other), (std::vector<double>{9, 9, 9}));
    EXPECT_EQ(other->head, 0u);
}
