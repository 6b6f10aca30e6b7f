// The slope segment table: a segment enters with its first end and can be dropped before
// its second, ends are grabbed strictly inside a box, the order follows the centre time,
// and a vertical segment has no velocity.

#include <gtest/gtest.h>

#include <cmath>

#include "linescan/SlopeSegments.h"

namespace {

std::vector<SlopeSegment> contents(const SlopeSegmentTable& t) {
    std::vector<SlopeSegment> out;
    for (int i = 0; i < t.count(); ++i)
        out.push_back(t.at(i));
    return out;
}

} // namespace

TEST(SlopeSegmentTable, NothingIsKeptWithoutATable) {
    SlopeSegmentTable t;
    EXPECT_FALSE(t.Append({0, 0, 1, 1}));
    EXPECT_EQ(t.BeginSegment(1, 2), -1);
    EXPECT_EQ(t.FindSegmentEnd(-10, -10, 10, 10), -1);
    EXPECT_FALSE(t.Remove(0));
    EXPECT_EQ(t.count(), 0);
    ASSERT_TRUE(t.Ensure());
    EXPECT_TRUE(t.exists());
}

// A drawing abandoned after its first end leaves the table as it was; a finished one
// holds both ends; the segment being drawn is followed through a sort.
TEST(SlopeSegmentTable, ASegmentBeingDrawnIsWholeOrGone) {
    SlopeSegmentTable t;
    ASSERT_TRUE(t.Ensure());
    ASSERT_TRUE(t.Append({5, 0, 7, 1}));
    EXPECT_EQ(t.BeginSegment(1.0, 2.0), 1);
    EXPECT_EQ(t.count(), 2);
    EXPECT_EQ(t.at(1), (SlopeSegment{1, 2, 1, 2})); // both ends set, never left over bytes
    t.DropUnfinished();
    EXPECT_EQ(contents(t), (std::vector<SlopeSegment>{{5, 0, 7, 1}}));
    EXPECT_EQ(t.unfinished(), -1);

    EXPECT_EQ(t.BeginSegment(1.0, 2.0), 1);
    t.Sort(); // the new one moves in front
    EXPECT_EQ(t.unfinished(), 0);
    EXPECT_TRUE(t.FinishSegment(3.0, 6.0));
    EXPECT_FALSE(t.FinishSegment(9.0, 9.0));
    EXPECT_EQ(contents(t), (std::vector<SlopeSegment>{{1, 2, 3, 6}, {5, 0, 7, 1}}));
    t.DropUnfinished(); // nothing unfinished: nothing dropped
    EXPECT_EQ(t.count(), 2);
}

TEST(SlopeSegmentTable, TheThousandthIsTheLast) {
    SlopeSegmentTable t;
    ASSERT_TRUE(t.Ensure());
    for (int i = 0; i < SlopeSegmentTable::kCapacity; ++i)
        ASSERT_TRUE(t.Append({double(i), 0, double(i) + 1, 1}));
    EXPECT_FALSE(t.Append({0, 0, 1, 1}));
    EXPECT_EQ(t.BeginSegment(0, 0), -1);
    EXPECT_EQ(t.count(), 1000);
}

TEST(SlopeSegmentTable, AnEndIsFoundOnlyStrictlyInsideTheBox) {
    struct Case {
        const char* what;
        double x0, y0, x1, y1;
        int found;
        SlopeSegment after; // segment 1 afterwards
    };
    const SlopeSegment first{0, 0, 1, 1}, second{2, 2, 4, 8};
    const Case cases[] = {
        {"around the first end: ends swapped", 1.5, 1.5, 2.5, 2.5, 1, {4, 8, 2, 2}},
        {"around the second end", 3.5, 7.5, 4.5, 8.5, 1, second},
        {"the first end on the box's left edge", 2.0, 1.5, 3.0, 2.5, -1, second},
        {"the second end on the box's top edge", 3.5, 8.0, 4.5, 9.0, -1, second},
        {"nowhere near", 10, 10, 11, 11, -1, second},
    };
    for (const Case& c : cases) {
        SlopeSegmentTable t;
        ASSERT_TRUE(t.Ensure());
        t.Append(first);
        t.Append(second);
        EXPECT_EQ(t.FindSegmentEnd(c.x0, c.y0, c.x1, c.y1), c.found) << c.what;
        EXPECT_EQ(t.at(1), c.after) << c.what;
        EXPECT_EQ(t.at(0), first) << c.what;
    }
}

TEST(SlopeSegmentTable, SortedByCentreTimeAndRemovalMovesTheRestDown) {
    SlopeSegmentTable t;
    ASSERT_TRUE(t.Ensure());
    t.Append({9, 0, 9, 1});  // 18
    t.Append({0, 0, 10, 1}); // 10
    t.Append({3, 0, 4, 1});  // 7
    t.Append({6, 0, 12, 5}); // 18, after its equal
    t.Sort();
    EXPECT_EQ(contents(t),
              (std::vector<SlopeSegment>{{3, 0, 4, 1}, {0, 0, 10, 1}, {9, 0, 9, 1}, {6, 0, 12, 5}}));
    EXPECT_TRUE(t.Remove(1));
    EXPECT_EQ(contents(t), (std::vector<SlopeSegment>{{3, 0, 4, 1}, {9, 0, 9, 1}, {6, 0, 12, 5}}));
    EXPECT_FALSE(t.Remove(3));
    EXPECT_FALSE(t.Remove(-1));
    t.Clear();
    EXPECT_EQ(t.count(), 0);
}

TEST(SlopeSegment, VelocityAndLabel) {
    struct Case {
        SlopeSegment s;
        double velocity; // NaN: no value
        const char* label;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {{0, 0, 2, 5}, 2.5, "1\n   2.50"},
        {{1, 10, 3, 4}, -3.0, "1\n  -3.00"},
        {{1, 0, 1, 5}, nan, "1\n      -"}, // vertical
        {{1, 2, 1, 2}, nan, "1\n      -"}, // a point
    };
    for (const Case& c : cases) {
        const double v = SlopeVelocity(c.s);
        if (std::isnan(c.velocity))
            EXPECT_TRUE(std::isnan(v));
        else
            EXPECT_DOUBLE_EQ(v, c.velocity);
        EXPECT_EQ(SlopeLabel(0, c.s), c.label);
    }
    EXPECT_EQ(SlopeLabel(11, {0, 0, 1, 1}), "12\n   1.00");
}
