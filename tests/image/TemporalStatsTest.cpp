// Per-pixel temporal standard deviation.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "ImageTestSupport.h"
#include "image/TemporalStats.h"

// The expected value is worked out here from each pixel's sum and sum of squares as sqrt((Σv² −
// (Σv)²/n)/n), a deviation over n and not n − 1, cut to an integer by int(); finish must also
// return the frame count to 0.
TEST(TemporalStatsTest, StandardDeviationPerPixel) {
    std::mt19937 rng(5);
    std::vector<CZZimage> frames(7);
    // Each of the seven frames gets values 0 to 255 from the seeded generator, so the run is the
    // same every time.
    for (auto& f : frames) fillGrey(f, 5, 3, [&](int32_t, int32_t) { return rng() & 255; });
    CZZimage out;
    fillGrey(out, 5, 3, [](int32_t, int32_t) { return 0; });
    CTemporalStats stats;
    ASSERT_TRUE(stats.create(&out));
    for (const auto& f : frames) stats.add(&f);
    EXPECT_EQ(stats.framesAdded(), 7);
    stats.finish(&out);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            double s = 0, s2 = 0;
            for (const auto& f : frames) {
                s += f.row(y)[x];
                s2 += double(f.row(y)[x]) * f.row(y)[x];
            }
            EXPECT_EQ(out.row(y)[x], int(std::sqrt((s2 - s * s / 7) / 7))) << x << "," << y;
        }
    EXPECT_EQ(stats.framesAdded(), 0);
}

TEST(TemporalStatsTest, ManyBrightFramesDoNotOverflow) {
    // A pixel's sum of squares passes 2^32 after 66052 frames of 255.
    CZZimage bright, dark, out;
    fillGrey(bright, 2, 2, [](int32_t, int32_t) { return 255; });
    fillGrey(dark, 2, 2, [](int32_t, int32_t) { return 0; });
    // The output starts at 9 everywhere, so the 127 checked below can only have been written by
    // finish.
    fillGrey(out, 2, 2, [](int32_t, int32_t) { return 9; });
    CTemporalStats stats;
    ASSERT_TRUE(stats.create(&out));
    // Alternate frames give 70000 of 255 and 70000 of 0: the mean is 127.5 and every value is
    // 127.5 from it, so the deviation is 127.5, cut to 127.
    for (int i = 0; i < 140000; ++i) stats.add(i % 2 ? &dark : &bright);
    stats.finish(&out);
    EXPECT_EQ(out.row(1)[1], 127);
}

TEST(TemporalStatsTest, SizesAndNothingToDo) {
    CTemporalStats stats;
    CZZimage empty, out, larger;
    // create refuses an image with no pixels and a null pointer, and sets up nothing.
    EXPECT_FALSE(stats.create(&empty));
    EXPECT_FALSE(stats.create(nullptr));
    fillGrey(out, 3, 2, [](int32_t, int32_t) { return 50; });
    fillGrey(larger, 5, 4, [](int32_t x, int32_t) { return x * 40; });
    ASSERT_TRUE(stats.create(&out));
    stats.finish(&out); // no frames: all 0
    EXPECT_EQ(rowsOf(out), (std::vector<std::vector<uint8_t>>(2, std::vector<uint8_t>(3, 0))));
    // A larger frame adds only the pixels the sums cover.
    ASSERT_TRUE(stats.create(&out));
    stats.add(&larger);
    // After the first finish, out is all 0, so column 2 sees 80 (2 × 40 from the larger frame) and
    // 0: mean 40, deviation 40; column 0 sees 0 and 0, deviation 0.
    stats.add(&out);
    stats.finish(&out);
    EXPECT_EQ(out.row(0)[0], 0);
    EXPECT_EQ(out.row(0)[2], 40); // values 80 and 0
}
