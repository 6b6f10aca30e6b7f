// Per-pixel temporal standard deviation.

#include <gtest/gtest.h>

#include "imagecore/TemporalStats.h"
#include "support/ImageTestSupport.h"

// The population deviation (divided by n, not n - 1), cut to an integer. Each pixel of a 3 x 2
// image follows its own series of eight frames, its deviation worked out by hand.
TEST(TemporalStatsTest, StandardDeviationPerPixel) {
    struct Series {
        uint8_t frames[8];
        int deviation;
    };
    const Series series[6] = {
        // mean 5; squared deviations 9 + 1 + 1 + 1 + 0 + 0 + 4 + 16 = 32; 32 / 8 = 4 -> 2
        {{2, 4, 4, 4, 5, 5, 7, 9}, 2},
        // mean 2.5; 400 / 8 - 2.5^2 = 43.75 -> 6.61 -> 6 (n - 1 would give sqrt(50) = 7.07)
        {{0, 0, 0, 0, 0, 0, 0, 20}, 6},
        // mean 45; 2 * (35^2 + 25^2 + 15^2 + 5^2) = 4200; 4200 / 8 = 525 -> 22.9 -> 22 (n - 1: 24)
        {{10, 20, 30, 40, 50, 60, 70, 80}, 22},
        // mean 127.5, every value 127.5 away -> 127 (rounding would give 128)
        {{0, 255, 0, 255, 0, 255, 0, 255}, 127},
        // constant -> 0
        {{200, 200, 200, 200, 200, 200, 200, 200}, 0},
        // mean 0.125; 1 / 8 - 1 / 64 = 7 / 64 -> 0.33 -> 0
        {{0, 0, 0, 1, 0, 0, 0, 0}, 0},
    };
    CZZimage out;
    fillGrey(out, 3, 2, [](int32_t, int32_t) { return 99; });
    CTemporalStats stats;
    ASSERT_TRUE(stats.create(&out));
    for (int k = 0; k < 8; ++k) {
        CZZimage frame;
        fillGrey(frame, 3, 2, [&](int32_t x, int32_t y) { return series[y * 3 + x].frames[k]; });
        stats.add(&frame);
    }
    EXPECT_EQ(stats.framesAdded(), 8);
    stats.finish(&out);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(out.row(y)[x], series[y * 3 + x].deviation) << x << "," << y;
    EXPECT_EQ(stats.framesAdded(), 0);
}

TEST(TemporalStatsTest, ManyBrightFramesDoNotOverflow) {
    // A pixel's sum of squares passes 2^32 after 66052 frames of 255.
    CZZimage bright, dark, out;
    fillGrey(bright, 2, 2, [](int32_t, int32_t) { return 255; });
    fillGrey(dark, 2, 2, [](int32_t, int32_t) { return 0; });
    fillGrey(out, 2, 2, [](int32_t, int32_t) { return 9; });
    CTemporalStats stats;
    ASSERT_TRUE(stats.create(&out));
    for (int i = 0; i < 140000; ++i)
        stats.add(i % 2 ? &dark : &bright);
    stats.finish(&out);
    EXPECT_EQ(out.row(1)[1], 127);
}

TEST(TemporalStatsTest, SizesAndNothingToDo) {
    CTemporalStats stats;
    CZZimage empty, out, larger;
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
    stats.add(&out);
    stats.finish(&out);
    EXPECT_EQ(out.row(0)[0], 0);
    EXPECT_EQ(out.row(0)[2], 40); // values 80 and 0
}
