// What the Hough segments of a flow that turns, or of streaks read between coarse
// angle columns, amount to: each way's share of the time and whether each way stands,
// and the finer pass that lets coarse columns stand.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "imagecore/LineScanHough.h"
#include "linescan/LineScanResults.h"

namespace {

// Segments at these centres (seconds), in time order, each at +v or -v points per second.
struct Streaks {
    std::vector<double> velocities;
    HoughScanEvidence scan;
};
Streaks streaks(const std::vector<double>& ahead, const std::vector<double>& back, double v, double from,
                double to) {
    Streaks s;
    size_t i = 0, k = 0;
    while (i < ahead.size() || k < back.size()) {
        const bool forward = k == back.size() || (i < ahead.size() && ahead[i] < back[k]);
        const double centre = forward ? ahead[i++] : back[k++];
        // A little scatter, alike both ways: the ways agree within themselves.
        const double jitter = 1.0 + 0.004 * double(int(s.velocities.size() % 3) - 1);
        s.velocities.push_back((forward ? v : -v) * jitter);
        s.scan.centres.push_back(centre);
    }
    s.scan.from = from;
    s.scan.to = to;
    return s;
}

} // namespace

TEST(HoughVerdict, EachWaysShareIsOfTheTimeItsRunsOfSegmentsHold) {
    // 4 points a row at 25 rows a second across 200 points: each way resolved.
    const double dt = 0.04, thetaMin = HoughThetaMin(dt, 50.0), v = 100.0;
    struct Case {
        const char* what;
        Streaks s;
        double forwardShare;
    } cases[] = {
        // Five forward streaks bunched before the turn at 6.4 s, six after it: 40 % of the
        // time, though five of eleven segments.
        {"one turn", streaks({0.6, 1.6, 4.8, 5.8, 6.0}, {6.8, 6.9, 7.9, 10.9, 11.9, 13.6}, v, 0.0, 16.0),
         40.0},
        // Forward until 5.2 s and again from 10.8 s.
        {"two turns",
         streaks({0.8, 1.3, 3.1, 4.0, 12.0, 12.5, 14.3, 15.2}, {6.4, 7.2, 9.0, 9.6}, v, 0.0, 16.0), 65.0},
        // A run stopped before the ring was full: its time runs from its first row.
        {"from the first row", streaks({4.5, 5.0, 7.5, 8.0}, {12.0, 13.0, 14.0}, v, 4.0, 16.0), 50.0},
        // Without the centres the segments are counted.
        {"no centres", streaks({0.6, 1.6, 4.8, 5.8, 6.0}, {6.8, 6.9, 7.9, 10.9, 11.9, 13.6}, v, 0.0, 16.0),
         100.0 * 5 / 11},
    };
    cases[3].s.scan.centres.clear();
    for (const Case& c : cases) {
        const VelocityResolution r =
            houghSegmentsResolution(c.s.velocities, 1.0, dt, thetaMin, 200, 0.5, c.s.scan);
        ASSERT_EQ(r.verdict, VelocityVerdict::reverses) << c.what;
        EXPECT_NEAR(r.pattern.forwardShare, c.forwardShare, 1e-9) << c.what;
        EXPECT_NEAR(r.pattern.forwardShare + r.pattern.backwardShare, 100.0, 1e-9) << c.what;
        EXPECT_NEAR(r.pattern.forward, 0.5 * v, 0.01 * v) << c.what;
    }
}

TEST(HoughVerdict, EachWayOfATurnStandsAsASteadyVelocityWould) {
    // Ten points a row at 25 rows a second across 160 points: streaks of 16 rows, timed
    // too coarsely at their ends whichever way they run.
    const double dt = 0.04, thetaMin = HoughThetaMin(dt, 50.0);
    const Streaks fast = streaks({1, 2, 3, 4}, {8, 9, 10, 11, 12}, 250.0, 0.0, 16.0);
    const VelocityResolution quick =
        houghSegmentsResolution(fast.velocities, 1.0, dt, thetaMin, 160, 1.0, fast.scan);
    EXPECT_EQ(resolutionText(quick), "below resolution: one line would resolve it");
    // Half as quick they last 32 rows, and stand.
    const Streaks half = streaks({1, 2, 3, 4}, {8, 9, 10, 11, 12}, 125.0, 0.0, 16.0);
    EXPECT_EQ(houghSegmentsResolution(half.velocities, 1.0, dt, thetaMin, 160, 1.0, half.scan).verdict,
              VelocityVerdict::reverses);
    // One way's streaks that disagree (a flow that changed on the way back).
    Streaks bent = streaks({1, 2, 3, 4}, {8, 9, 10, 11, 12}, 100.0, 0.0, 16.0);
    bent.velocities[5] = -80.0, bent.velocities[7] = -125.0;
    EXPECT_EQ(
        resolutionText(houghSegmentsResolution(bent.velocities, 1.0, dt, thetaMin, 200, 1.0, bent.scan)),
        "below resolution: one line would resolve it");
}

TEST(HoughVerdict, CoarseColumnsStandWhenAFinerMinimumFindsTheSameStreaks) {
    // Five points a row at 60 rows a second: the default minimum of 50 points/s leaves
    // columns 1.8 % of the velocity apart.
    const double dt = 1 / 60.0, thetaMin = HoughThetaMin(dt, 50.0), v = 300.0;
    const std::vector<double> segments = {300.8, 299.1, 301.5, 298.9, 300.2};
    const VelocityResolution alone = houghSegmentsResolution(segments, 0.8, dt, thetaMin, 160);
    ASSERT_EQ(alone.verdict, VelocityVerdict::belowResolution);
    ASSERT_EQ(alone.setting, ResolvingSetting::houghmin);
    struct Case {
        const char* what;
        std::vector<double> finer;
        VelocityVerdict verdict;
    } cases[] = {
        {"the same streaks", {299.5, 300.6, 299.9, 300.3}, VelocityVerdict::velocity},
        {"the same streaks in the other half too",
         {299.5, 300.6, 299.9, 300.3, -150.0},
         VelocityVerdict::velocity},
        {"streaks 3 % quicker", {309.0, 309.5, 308.4}, VelocityVerdict::belowResolution},
        {"two streaks", {300.1, 299.8}, VelocityVerdict::belowResolution},
        {"streaks that disagree", {270.0, 300.0, 330.0}, VelocityVerdict::belowResolution},
    };
    for (const Case& c : cases) {
        std::vector<double> asked;
        HoughScanEvidence scan;
        scan.trial = [&](double m) {
            asked.push_back(m);
            return c.finer;
        };
        const VelocityResolution r = houghSegmentsResolution(segments, 0.8, dt, thetaMin, 160, 1.0, scan);
        EXPECT_EQ(r.verdict, c.verdict) << c.what;
        if (r.verdict == VelocityVerdict::belowResolution) EXPECT_EQ(r.value, alone.value) << c.what;
        // The pass at the minimum that would be named, and no other.
        EXPECT_EQ(asked, std::vector<double>{double(alone.value)}) << c.what;
    }
    // Each way of a turn alike: there, the finer pass's streaks of each way.
    Streaks turn = streaks({0.5, 1.0, 1.5, 2.0}, {4.0, 4.5, 5.0, 5.5}, v, 0.0, 6.0);
    turn.scan.trial = [](double) { return std::vector<double>{300.4, -299.6, 299.7, -300.5, 300.1, -300.2}; };
    EXPECT_EQ(houghSegmentsResolution(turn.velocities, 1.0, dt, thetaMin, 160, 1.0, turn.scan).verdict,
              VelocityVerdict::reverses);
    turn.scan.trial = [](double) { return std::vector<double>{300.4, 299.7, 300.1}; };
    EXPECT_EQ(houghSegmentsResolution(turn.velocities, 1.0, dt, thetaMin, 160, 1.0, turn.scan).setting,
              ResolvingSetting::houghmin);
}

TEST(HoughVerdict, AScanWithoutStreaksWhoseRowsTurnNamesTheOneLineGap) {
    // Gap 1 tops next to no shift and names gap 3, whose rows run one way, then the other.
    std::vector<int32_t> tried;
    const auto turning = [&](int32_t g) -> VelocityResolution {
        tried.push_back(g);
        if (g < 3) return {VelocityVerdict::belowResolution, ResolvingSetting::gap, 3};
        return {VelocityVerdict::reverses};
    };
    const VelocityResolution r = movingScanResolution(1, turning);
    EXPECT_EQ(tried, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(resolutionText(r), "below resolution: one line with gap 3 would resolve it");
}
