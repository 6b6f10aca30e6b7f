// The block match's random sample points: the Windows runtime's sequence and the table
// built from it.

#include <gtest/gtest.h>

#include <vector>

#include "imagecore/RandomPointTable.h"
#include "imagecore/ZZimage.h"

// Seeding with 1 must give exactly these six values. Every table built after crtSrand(1) in this
// file depends on this sequence.
TEST(RandomPointTable, FollowsTheWindowsRuntimeSequenceFromSeedOne) {
    crtSrand(1);
    std::vector<int32_t> first;
    for (int i = 0; i < 6; ++i)
        first.push_back(crtRand());
    EXPECT_EQ(first, (std::vector<int32_t>{41, 18467, 6334, 26500, 19169, 15724}));
}

// The table holds width*height/step² points; here 4*4/4 = 4. Each point takes two draws, so
// building it uses eight values of the seeded sequence.
TEST(RandomPointTable, OffsetsComeFromTwoDrawsEach) {
    crtSrand(1);
    CRandomPointTable table;
    table.build(2, 4, 4, 8);
    ASSERT_EQ(table.count(), 4); // 4 x 4 / 2^2
    std::vector<int64_t> offsets;
    for (size_t i = 0; i < 4; ++i)
        offsets.push_back(table.offset(i));
    // Each offset is y*stride + x of its point. Point (7,1) with stride 8 gives 1*8 + 7 = 15.
    EXPECT_EQ(offsets, (std::vector<int64_t>{1, 7, 15, 11}));
    EXPECT_EQ(table.points[2], CPoint(7, 1)); // split at the stride
    // 26962 is the ninth value after seeding with 1, which shows the build took exactly eight
    // draws.
    EXPECT_EQ(crtRand(), 26962);              // eight draws used
}

// Rebuilding with the same step, size and stride keeps the points and draws nothing. Changing only
// the stride draws a new table.
TEST(RandomPointTable, IsKeptForTheSameBlockAndRedrawnForAnother) {
    crtSrand(1);
    CRandomPointTable table;
    table.build(2, 4, 4, 8);
    const std::vector<CPoint> first = table.points;
    table.build(2, 4, 4, 8);
    EXPECT_EQ(table.points, first);
    EXPECT_EQ(crtRand(), 26962); // nothing drawn for the same values
    table.build(2, 4, 4, 12);
    EXPECT_EQ(table.stride, 12);
    EXPECT_EQ(table.count(), 4);
    EXPECT_NE(table.points, first);
}

// The highest offset a point may have is (height-1)*stride + (width-1) = 22*40 + 36. The count
// uses integer division: 851/9 = 94.
TEST(RandomPointTable, NeverLeavesTheBlock) {
    crtSrand(7);
    CRandomPointTable table;
    table.build(3, 37, 23, 40);
    ASSERT_EQ(table.count(), 37 * 23 / 9);
    for (size_t i = 0; i < table.points.size(); ++i) {
        ASSERT_GE(table.offset(i), 0);
        ASSERT_LE(table.offset(i), 22 * 40 + 36);
        ASSERT_LT(table.points[i].x, 40);
    }
}

// A step that is zero or negative, a width or height that is zero or negative, or a stride
// narrower than the width each leaves the table empty and marked with step -1.
TEST(RandomPointTable, ImpossibleBlocksGiveAnEmptyTable) {
    struct Case {
        int32_t step, width, height, stride;
    };
    for (const Case c :
         {Case{0, 8, 8, 8}, Case{-2, 8, 8, 8}, Case{2, 0, 8, 8}, Case{2, 8, -1, 8}, Case{2, 8, 8, 4}}) {
        CRandomPointTable table;
        table.build(c.step, c.width, c.height, c.stride);
        EXPECT_EQ(table.count(), 0) << c.step << " " << c.width << " " << c.height << " " << c.stride;
        EXPECT_EQ(table.step, -1);
    }
}

// reset() keeps the table object but leaves it empty, with step -1.
TEST(RandomPointTable, AnImageResetKeepsAnEmptyTable) {
    CZZimage image(8, 8, -1, 0, ZZ_GREY);
    auto table = std::make_unique<CRandomPointTable>();
    table->build(2, 8, 8, 8);
    image.setRandomTable(std::move(table));
    image.reset();
    ASSERT_NE(image.randomTable(), nullptr);
    EXPECT_EQ(image.randomTable()->step, -1);
    EXPECT_EQ(image.randomTable()->count(), 0);
}
