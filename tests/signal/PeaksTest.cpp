// Maxima, peaks, band widths and slope projection.

#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "SignalTestSupport.h"
#include "signal/ArrayVect.h"
#include "signal/Cdouble2DVect.h"
#include "signal/CdoubleVect.h"
#include "signal/Cubyte1Vect.h"
#include "signal/Cubyte2Vect.h"

namespace {

std::unique_ptr<Cubyte1Vect> bytes(const std::vector<int>& values) {
    auto v = std::make_unique<Cubyte1Vect>(uint32_t(values.size()), 1);
    for (size_t i = 0; i < values.size(); ++i)
        v->elements[i] = uint8_t(values[i]);
    return v;
}

} // namespace

TEST(PeaksTest, FindMaxAndFindPeakTable) {
    const struct {
        const char* what;
        std::vector<int> values;
        bool peak;
        int start;
        double threshold, value, pos;
    } cases[] = {
        {"max not above threshold", {3, 9, 9, 2}, false, 0, 10, 9, -1},
        {"max above threshold, first of equals", {3, 9, 9, 2}, false, 0, 8, 9, 1},
        {"max from start, position in the whole vector", {9, 1, 5, 5}, false, 2, 0, 5, 2},
        {"peak: first of a flat top, last element never", {1, 3, 3, 2, 8}, true, 0, 0, 3, 1},
        {"peak: largest of several", {0, 4, 1, 6, 2, 5, 0}, true, 0, 0, 6, 3},
        {"peak at start is not found", {9, 1, 2, 1}, true, 0, 0, 2, 2},
        {"no peak: lowest value, position -1", {1, 2, 3, 4}, true, 0, 0, 0, -1},
        {"equal to threshold is not above it", {0, 5, 0}, true, 0, 5, 5, -1},
    };
    for (const auto& c : cases) {
        auto v = bytes(c.values);
        CdoubleVect val(2, 1), pos(2, 1);
        val.fill(-7);
        pos.fill(-7);
        if (c.peak)
            v->findPeak(c.start, &val, 1, &pos, 1, c.threshold);
        else
            v->findMax(c.start, &val, 1, &pos, 1, c.threshold);
        EXPECT_EQ(val.getValue(1), c.value) << c.what;
        EXPECT_EQ(pos.getValue(1), c.pos) << c.what;
        EXPECT_EQ(val.getValue(0), -7) << c.what;
    }
}

TEST(PeaksTest, NoPeakInAFlatDoubleRowReportsTheLowestDouble) {
    Cdouble2DVect v(2, 5);
    v.set(1, -1.0);
    CdoubleVect val(1, 1), pos(1, 1);
    v.findPeak(1, &val, 0, &pos, 0, -100.0);
    EXPECT_EQ(val.getValue(0), std::numeric_limits<double>::lowest());
    EXPECT_EQ(pos.getValue(0), -1.0);
    // Row forms search the row from its first element; positions are columns.
    v.set(0, 3, 4.0);
    v.findMax(0, &val, 0, &pos, 0, 1.0);
    EXPECT_EQ(val.getValue(0), 4.0);
    EXPECT_EQ(pos.getValue(0), 3.0);
    v.findMax(0, nullptr, 0, &pos, 0, 10.0);
    EXPECT_EQ(pos.getValue(0), -1.0);
}

TEST(PeaksTest, IsValleyComparesRingMeans) {
    // Samples 4..7 (mean 10) against 2..3 (mean 50) and 8..9 (mean 30).
    auto v = bytes({0, 0, 50, 50, 10, 10, 10, 10, 30, 30, 0, 0});
    EXPECT_TRUE(v->isValley(4, 8));
    auto shallow = bytes({0, 0, 50, 50, 40, 40, 40, 40, 30, 30, 0, 0});
    EXPECT_FALSE(shallow->isValley(4, 8));
}

TEST(PeaksTest, ShortProfilesGiveNoWidthAndLeaveTheEdges) {
    int32_t left = -5, right = -6;
    auto five = bytes({9, 0, 0, 0, 9});
    EXPECT_EQ(five->measureWidthEdges(0.5, &left, &right), 0);
    EXPECT_EQ(five->measureWidthValley(0.5, &left, &right), 0);
    auto ten = bytes({9, 9, 9, 0, 0, 0, 0, 9, 9, 9});
    EXPECT_EQ(ten->measureWidthMean(0.5, &left, &right), 0);
    EXPECT_EQ(left, -5);
    EXPECT_EQ(right, -6);
}

TEST(PeaksTest, WidthAtTheMeanMethodLevels) {
    // Mean 76; darkest point of the central half at 8; the mean is regained at 5 and 13.
    const std::vector<int> profile = {100, 100, 100, 100, 100, 100, 60,  20,  0,   0,
                                      0,   0,   40,  80,  120, 120, 120, 120, 120, 120};
    const struct {
        double factor;
        int32_t left, right, width;
    } cases[] = {
        // Right level 0.5 x 800/7, left level 50.
        {0.5, 6, 13, 6},
        // Each edge where the profile regains its bright side's mean (800/7 and 100).
        {1.0, 5, 14, 8},
    };
    auto v = bytes(profile);
    for (const auto& c : cases) {
        int32_t left = -1, right = -1;
        EXPECT_EQ(v->measureWidthMean(c.factor, &left, &right), c.width) << c.factor;
        EXPECT_EQ(left, c.left) << c.factor;
        EXPECT_EQ(right, c.right) << c.factor;
    }
}

TEST(PeaksTest, WidthAtTheMeanWithNothingBrightOnTheLeftIsNoWidth) {
    // The mean is regained on the left only at element 0: the left part is empty.
    std::vector<int> profile(20, 100);
    profile[0] = 200;
    for (int i = 1; i < 10; ++i)
        profile[i] = 0;
    auto v = bytes(profile);
    int32_t left = -1, right = -1;
    EXPECT_EQ(v->measureWidthMean(0.5, &left, &right), 0);
    EXPECT_EQ(left, 0);
}

TEST(PeaksTest, ValleyMethodRefusesABandThatIsNotAValley) {
    // The darkest sample is a notch; right of it lies a long darker stretch, so the
    // notch's band is not darker than its right side.
    std::vector<int> notch(24, 30);
    notch[12] = 0;
    for (int i = 14; i < 22; ++i)
        notch[i] = 5;
    int32_t left = -1, right = -1;
    EXPECT_EQ(bytes(notch)->measureWidthValley(0, &left, &right), -1);
    EXPECT_NE(left, -1) << "edges are written in both cases";
    // A clear dark band between bright sides is measured between its steepest edges.
    std::vector<int> band(24, 200);
    for (int i = 9; i < 15; ++i)
        band[i] = 10;
    const int32_t w = bytes(band)->measureWidthValley(0, &left, &right);
    EXPECT_EQ(w, right - left);
    EXPECT_GT(w, 0);
    EXPECT_LE(left, 9);
    EXPECT_GE(right, 14);
    const int32_t we = bytes(band)->measureWidthEdges(0, &left, &right);
    EXPECT_EQ(we, right - left);
    EXPECT_GT(we, 0);
}

TEST(PeaksTest, AddAtIndexesRowAndColumn) {
    CArrayVect v(3, 4);
    v.addAt(2, 1, 5.7);
    v.addAt(2, 1, 5.7);
    EXPECT_EQ(v.getValue(2, 1), 10.0) << "5, then 5 + 5.7 truncated";
    Cubyte1Vect b(2, 1);
    b.addAt(1, 0, 300.0);
    EXPECT_EQ(b.getValue(1), 44.0) << "stored by the rule: low bits";
}

TEST(PeaksTest, ProjectSlopesAddsAlongEachSlope) {
    auto row = doubles({1, 2, 3, 4});
    Cdouble2DVect dst(10, 3);
    const double slopes[] = {99.0, 1.0, 2.5};
    row->projectSlopes(&dst, 5, slopes, 3, 6);
    // Column 1: offsets 0, 1, 2, 3 -> rows 5, 4, 3, 2.
    EXPECT_EQ(dst.getValue(5, 1), 1.0);
    EXPECT_EQ(dst.getValue(2, 1), 4.0);
    // Column 2: offsets 0, 2, 5, 7 (7 >= limit 6 is skipped) -> rows 5, 3, 0.
    EXPECT_EQ(dst.getValue(5, 2), 1.0);
    EXPECT_EQ(dst.getValue(3, 2), 2.0);
    EXPECT_EQ(dst.getValue(0, 2), 3.0);
    double total = 0;
    for (uint32_t r = 0; r < 10; ++r)
        total += dst.getValue(r, 0) + dst.getValue(r, 1) + dst.getValue(r, 2);
    EXPECT_EQ(total, 10.0 + 6.0);
    // Offsets past the centre wrap once to the end of dst.
    Cdouble2DVect wrap(10, 2);
    const double steep[] = {0, 3.0};
    row->projectSlopes(&wrap, 1, steep, 2, 10);
    EXPECT_EQ(wrap.getValue(1, 1), 1.0);
    EXPECT_EQ(wrap.getValue(8, 1), 2.0);
    EXPECT_EQ(wrap.getValue(5, 1), 3.0);
    // n = 1 uses no slope.
    Cdouble2DVect none(10, 2);
    row->projectSlopes(&none, 5, steep, 1, 10);
    EXPECT_EQ(none.getValue(5, 0), 0.0);
}

TEST(PeaksTest, ProjectRowClearsTheCentreRowFirst) {
    CArrayVect src(2, 3);
    src.set(1, uint16_t(2));
    CArrayVect dst(6, 2);
    dst.set(3, uint16_t(100));
    const double slopes[] = {0, 0.0};
    src.projectRow(1, &dst, 3, slopes, 2, 5);
    EXPECT_EQ(dst.getValue(3, 0), 0.0);
    EXPECT_EQ(dst.getValue(3, 1), 6.0);
    // One-dimensional vectors have no rows to project.
    Cubyte2Vect flat(3, 1);
    flat.projectRow(0, &dst, 3, slopes, 2, 5);
    EXPECT_EQ(dst.getValue(3, 1), 6.0);
}
