// The golden-section search: its first probes, and that it finds the maximum of unimodal
// functions and then stops, as a caller drives it.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "signal/GoldenSearch.h"

namespace {

struct Ending {
    bool ended = false;
    int32_t position = 0;
    int steps = 0;
};

// As callers drive it: sample the probe, hand the value on, stop when the same position
// comes back twice. A search that never ends stops the loop after many more steps than a
// golden section over 32 bits needs.
Ending drive(CGoldenSearch& search, int32_t low, int32_t high, const std::function<double(int32_t)>& f) {
    Ending e;
    int32_t position = search.Start(low, high);
    for (e.steps = 1; e.steps < 1000; ++e.steps) {
        const int32_t next = search.Next(f(position));
        if (next == position) {
            e.ended = true;
            break;
        }
        position = next;
    }
    e.position = position;
    return e;
}

} // namespace

TEST(GoldenSearch, FirstProbesDivideTheRangeByTheGoldenSection) {
    CGoldenSearch search;
    EXPECT_EQ(search.Start(0, 1000), 381);
    EXPECT_EQ(search.inner, 381);
    EXPECT_EQ(search.best, 0.0);
    EXPECT_EQ(search.Next(5.0), 618); // the first value: the other golden point
    EXPECT_EQ(search.best, 5.0);
    // Better at 618: the range becomes (381, 1000) around it.
    EXPECT_EQ(search.Next(6.0), 763);
    EXPECT_EQ(search.low, 381);
    EXPECT_EQ(search.inner, 618);
    EXPECT_EQ(search.high, 1000);
    // Worse at 763 (or no number at all): the range is cut there.
    EXPECT_EQ(search.Next(std::numeric_limits<double>::quiet_NaN()), 526);
    EXPECT_EQ(search.high, 763);
    EXPECT_EQ(search.best, 6.0);
    // The focus search's range.
    EXPECT_EQ(search.Start(-32512, 32512), -7675);
}

TEST(GoldenSearch, NarrowRangeGivesItsMidpointFromThenOn) {
    CGoldenSearch search;
    search.minRange = 500;
    search.Start(0, 400);
    EXPECT_EQ(search.Next(1.0), 247);
    EXPECT_EQ(search.Next(0.5), 200);
    EXPECT_EQ(search.Next(3.0), 200);
    EXPECT_EQ(search.Next(0.0), 200);
}

TEST(GoldenSearch, FindsTheMaximumOfUnimodalFunctionsAndEnds) {
    struct Case {
        const char* name;
        int32_t low, high, minRange;
        double peak;    // where the maximum is
        double plateau; // half width of a flat top
        double tolerance;
    };
    const Case cases[] = {
        {"triangle", 0, 1000, 10, 700.0, 0.0, 6.0},
        {"triangle left", 0, 1000, 10, 123.0, 0.0, 6.0},
        {"focus range", -32512, 32512, 500, 10000.0, 0.0, 251.0},
        {"focus range, left", -32512, 32512, 500, -20000.0, 0.0, 251.0},
        {"flat top", 0, 1000, 10, 400.0, 50.0, 6.0},
        {"maximum at the low end", 0, 1000, 10, 0.0, 0.0, 6.0},
        {"maximum at the high end", 0, 1000, 10, 1000.0, 0.0, 6.0},
        {"negative positions", -5000, -1000, 20, -3210.0, 0.0, 11.0},
        // The midpoint of the last range is the inner point: a search that took its value
        // for a first one went back and forth for ever.
        {"midpoint on the inner point", 0, 50, 10, 25.0, 0.0, 6.0},
        {"midpoint on the inner point, wide", -32512, 32512, 2, -29260.8, 0.0, 2.0},
    };
    for (const Case& c : cases) {
        for (int shape = 0; shape < 2; ++shape) {
            // A peak and a parabola, each flat within the plateau.
            auto f = [&](int32_t x) {
                const double d = std::max(0.0, std::fabs(x - c.peak) - c.plateau);
                return shape == 0 ? 1000.0 - d : -d * d;
            };
            CGoldenSearch search;
            search.minRange = c.minRange;
            const Ending e = drive(search, c.low, c.high, f);
            EXPECT_TRUE(e.ended) << c.name << " shape " << shape;
            EXPECT_LE(std::fabs(e.position - c.peak), c.plateau + c.tolerance)
                << c.name << " shape " << shape << " ended at " << e.position;
            EXPECT_GE(e.position, c.low) << c.name;
            EXPECT_LE(e.position, c.high) << c.name;
            EXPECT_LT(e.steps, 40) << c.name;
        }
    }
}

TEST(GoldenSearch, EveryNarrowSearchEnds) {
    // All small ranges, peaks and minimum ranges: none goes on for ever.
    for (int32_t minRange = 0; minRange <= 12; ++minRange)
        for (int32_t high = 1; high <= 80; ++high)
            for (int32_t peak = 0; peak <= high; ++peak) {
                CGoldenSearch search;
                search.minRange = minRange;
                const Ending e = drive(search, 0, high, [&](int32_t x) { return -std::fabs(x - peak); });
                ASSERT_TRUE(e.ended) << "range 0.." << high << " peak " << peak << " minimum range "
                                     << minRange;
            }
}
