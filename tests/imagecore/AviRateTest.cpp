// The stream rate of an AVI file for a measured frame rate.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "imagecore/AviRate.h"

TEST(AviRate, RatesStateTheNearestSimpleRate) {
    struct Case {
        double fps;
        AviRate rate;
    };
    const Case cases[] = {
        {29.999945, {30, 1}}, // a 30 frames a second camera by its own clock
        {29.999, {30, 1}},    // the same, kept to the millisecond
        {25.0, {25, 1}},
        {30000.0 / 1001.0, {30000, 1001}}, // the video rates stay exact
        {29.97, {30000, 1001}},
        {24000.0 / 1001.0, {24000, 1001}},
        {60000.0 / 1001.0, {60000, 1001}},
        {25.9, {259, 10}}, // neither: to the thousandth, in lowest terms
        {12.5, {25, 2}},
        {0.5, {1, 2}},
        {14.2857, {7143, 500}},
        {0.0, {1, 1}},
        {-25.0, {1, 1}},
        {std::numeric_limits<double>::quiet_NaN(), {1, 1}},
        {std::numeric_limits<double>::infinity(), {1, 1}},
    };
    for (const Case& c : cases) {
        const AviRate got = aviRateOf(c.fps);
        EXPECT_EQ(got.rate, c.rate.rate) << c.fps;
        EXPECT_EQ(got.scale, c.rate.scale) << c.fps;
        if (std::isfinite(c.fps) && c.fps > 0.0)
            EXPECT_LT(std::fabs(got.fps() - c.fps) / c.fps, 1e-4) << c.fps;
    }
}

// Whatever comes in, both numbers are positive, as a stream header needs them.
TEST(AviRate, ExtremesStayWithinTheHeader) {
    for (double fps : {1e-9, 0.0004, 1e5, 999999.9, 1e12, 5e-324}) {
        const AviRate got = aviRateOf(fps);
        EXPECT_GE(got.rate, 1) << fps;
        EXPECT_GE(got.scale, 1) << fps;
    }
}
