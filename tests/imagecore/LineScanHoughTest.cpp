// The Hough velocities of a line scan: the accumulator on hand-checked votes,
// its peaks, the segments they give, and the speeds recovered from hand-made
// scans of known speed.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "imagecore/LineScanHough.h"
#include "signal/C2DTrace.h"
#include "signal/LineScanCorrelation.h"
#include "support/SpaceTimeScan.h"

namespace {

// A double scan of rows x width, every row filled, ring head at `head`
// (row j of values lands in ring row head + j).
std::unique_ptr<C2DTrace> scanTrace(int32_t rows, int32_t width, const std::vector<double>& values,
                                    uint32_t head = 0) {
    auto t = std::make_unique<C2DTrace>(16, uint32_t(rows), uint16_t(width));
    t->wrap = 1;
    for (int32_t j = 0; j < rows; ++j) {
        const uint32_t r = (head + uint32_t(j)) % uint32_t(rows);
        auto* d = static_cast<double*>(t->data->getAddress(r));
        for (int32_t x = 0; x < width; ++x)
            d[x] = values[size_t(j) * size_t(width) + size_t(x)];
        t->rowValues->set(r, double(width));
    }
    t->head = head;
    return t;
}

std::unique_ptr<C2DTrace> houghTrace(int32_t rhoMax) {
    auto h = std::make_unique<C2DTrace>(12, uint32_t(rhoMax), uint16_t(kHoughColumns));
    h->rowValues->fill(90.0); // every accumulator row counts
    return h;
}

uint16_t bin(const C2DTrace& h, int32_t rho, int32_t a) {
    return static_cast<const uint16_t*>(h.data->getAddress(uint32_t(rho)))[a];
}

} // namespace

TEST(LineScanHoughTest, SizesAndAnglesFollowTheScan) {
    EXPECT_EQ(HoughRhoMax(3, 4), 5);
    EXPECT_EQ(HoughRhoMax(1800, 200), 1811);
    EXPECT_DOUBLE_EQ(HoughThetaMin(0.01, 50.0), std::atan(0.5));
    EXPECT_DOUBLE_EQ(HoughAngleStep(0.0), 1.57079632675 / 256);
    const HoughAngleTable t(0.2);
    EXPECT_EQ(t.sinA[255], 0.0);
    EXPECT_EQ(t.cosA[255], 1.0);
    EXPECT_NEAR(std::atan2(t.sinA[0], t.cosA[0]), 255 * (1.57079632675 - 0.2) / 256, 1e-12);
}

TEST(LineScanHoughTest, OneBrightPixelVotesOnceAtEveryAngleAlongItsSinusoid) {
    // Rows 4 (oldest first), width 3; one bright pixel in ring order row 1, column 2,
    // stored with the ring's head at 2 so the oldest row is not row 0.
    std::vector<double> v(12, 0.0);
    v[1 * 3 + 2] = 100.0;
    auto src = scanTrace(4, 3, v, 2);
    auto h = houghTrace(HoughRhoMax(4, 3));
    const HoughVotes votes = HoughAccumulate(*src, *h, HoughParams{});
    // The statistics run from the first filled row up to the last, not including
    // it (ring rows 2, 3, 0): mean 100/9, sd sqrt(10000/9 - mean^2), T = trunc(11.1 + 0.7 x 31.4) = 33.
    EXPECT_EQ(votes.threshold, 33);
    EXPECT_EQ(votes.votes, 511); // both ways, theta 0 once
    EXPECT_EQ(src->head, 2u);    // left where it was
    const HoughAngleTable angles(0.0);
    for (int32_t a : {255, 200, 128, 0}) {
        // x = 2, y = rows - 1 = 3: rho = trunc(5 - (2 sin + 3 cos)).
        const int32_t rho =
            int32_t(std::trunc(5 - (angles.sinA[size_t(a)] * 2 + angles.cosA[size_t(a)] * 3)));
        EXPECT_EQ(bin(*h, rho, a), 1) << a;
    }
    EXPECT_EQ(bin(*h, 2, 255), 1); // theta 0: rho = 5 - 3
    for (int32_t a : {254, 200, 128, 0}) {
        // The other way the pixel stands at x' = 3 - 1 - 2 = 0 of the mirrored scan.
        const int32_t rho = int32_t(std::trunc(5 - angles.cosA[size_t(a)] * 3));
        EXPECT_EQ(bin(*h, rho, kHoughColumns - 1 - a), 1) << a;
    }
}

TEST(LineScanHoughTest, VotesMatchTheDirectLoopForwardAndOnTheMirroredScan) {
    // Random grey levels, one empty row: every bin against the plain per-pixel loop.
    const int32_t rows = 37, width = 23, threshold = 120, H = HoughRhoMax(rows, width);
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> grey(0, 255);
    std::vector<double> v(size_t(rows) * width);
    for (double& x : v)
        x = grey(gen);
    std::vector<uint8_t> filled(size_t(rows), 1);
    filled[4] = 0;
    const HoughAngleTable angles(0.3);
    std::vector<uint16_t> acc(size_t(H) * kHoughColumns), expected(acc.size(), 0);
    houghVote(v.data(), filled.data(), rows, width, threshold, angles, acc.data(), H);
    for (int32_t j = 0; j < rows; ++j)
        for (int32_t x = 0; x < width; ++x) {
            if (!filled[size_t(j)] || int64_t(v[size_t(j) * width + size_t(x)]) <= threshold) continue;
            for (int32_t a = 0; a < kHoughAngles; ++a)
                for (const bool mirrored : {false, true}) {
                    if (mirrored && a == kHoughAngles - 1) continue; // theta 0 once
                    const double px = mirrored ? width - 1 - x : x;
                    const int32_t rho =
                        int32_t(H - (angles.sinA[size_t(a)] * px + angles.cosA[size_t(a)] * (rows - j)));
                    if (rho < 0 || rho >= H) continue;
                    ++expected[size_t(rho) * kHoughColumns + size_t(mirrored ? kHoughColumns - 1 - a : a)];
                }
        }
    EXPECT_EQ(acc, expected);
}

TEST(LineScanHoughTest, ACrowdedBinStopsAtTheTopInsteadOfWrapping) {
    // One row of 70000 bright points: the horizontal line (theta 0) gets 70000 votes.
    const int32_t width = 70000, rhoMax = 4;
    std::vector<double> row(width, 1.0);
    const uint8_t filled = 1;
    std::vector<uint16_t> acc(size_t(rhoMax) * kHoughColumns, 7);
    houghVote(row.data(), &filled, 1, width, 0, HoughAngleTable(0.0), acc.data(), rhoMax);
    EXPECT_EQ(acc[3 * kHoughColumns + 255], 65535);
    EXPECT_EQ(acc[255], 0); // cleared first: theta 0 puts every vote in row 3
}

TEST(LineScanHoughTest, EmptyRowsVoteForNothingAndGiveNoPeaks) {
    auto src = std::make_unique<C2DTrace>(16, 50, 20); // every row empty
    src->data->fill(200.0);
    auto h = houghTrace(HoughRhoMax(50, 20));
    EXPECT_EQ(HoughAccumulate(*src, *h, HoughParams{}).votes, 0);
    HoughGeometry g;
    g.scanRows = 50, g.scanWidth = 20, g.rhoMax = HoughRhoMax(50, 20);
    EXPECT_TRUE(FindHoughPeaks(*h, HoughParams{}, g).empty());
}

TEST(LineScanHoughTest, SegmentsCrossTheWholeLineOnThePeaksLine) {
    HoughGeometry g;
    g.scanRows = 200, g.scanWidth = 100, g.yScale = 2.0, g.dt = 0.01, g.rhoMax = HoughRhoMax(200, 100);
    g.thetaMin = 0.3;
    const CPoint peak(255 - 64, 150);
    const std::vector<HoughSegment> s = HoughToSlopes({peak, CPoint(255, 40)}, g);
    ASSERT_EQ(s.size(), 1u); // theta 0 has no finite slope
    const double theta = 64 * HoughAngleStep(0.3), rhoP = g.rhoMax - 150;
    EXPECT_EQ(s[0].y1, 0.0);
    EXPECT_EQ(s[0].y2, 200.0);
    // Both ends lie on x sin + (R - row) cos = rhoP, x in points, row = time / dt.
    EXPECT_NEAR(0 * std::sin(theta) + (200 - s[0].x1 / 0.01) * std::cos(theta), rhoP, 1e-9);
    EXPECT_NEAR(100 * std::sin(theta) + (200 - s[0].x2 / 0.01) * std::cos(theta), rhoP, 1e-9);
    EXPECT_NEAR(s[0].velocity(), 2.0 / (0.01 * std::tan(theta)), 1e-9);

    // The same column on the other side of theta 0: the mirrored line, the speed reversed.
    const std::vector<HoughSegment> r = HoughToSlopes({CPoint(255 + 64, 150)}, g);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].y1, 0.0);
    EXPECT_EQ(r[0].y2, 200.0);
    // Position x of the scan is 99 - x of the mirror.
    EXPECT_NEAR((99 - 0) * std::sin(theta) + (200 - r[0].x1 / 0.01) * std::cos(theta), rhoP, 1e-9);
    EXPECT_NEAR((99 - 100) * std::sin(theta) + (200 - r[0].x2 / 0.01) * std::cos(theta), rhoP, 1e-9);
    EXPECT_NEAR(r[0].velocity(), -s[0].velocity(), 1e-9);
}

TEST(LineScanHoughTest, NoMoreThanAThousandSegments) {
    std::vector<CPoint> peaks;
    for (int32_t i = 0; i < 1500; ++i)
        peaks.emplace_back(i % 200, i % 300);
    HoughGeometry g;
    g.scanRows = 300, g.scanWidth = 50, g.rhoMax = HoughRhoMax(300, 50);
    EXPECT_EQ(HoughToSlopes(peaks, g).size(), 1000u);
}

TEST(LineScanHoughTest, TheSourceIsTheDifferenceUnlessTheBandIsHighPassed) {
    C2DTrace scan, diff;
    LineScanTraces t;
    t.scanTrace = &scan, t.difference = &diff;
    LineScanCorrelationParams p;
    struct Case {
        bool use2D, hipass, withScan;
        C2DTrace* expected;
    } cases[] = {{false, true, true, &diff},
                 {true, false, true, &diff},
                 {true, true, true, &scan},
                 {true, true, false, &diff}};
    for (const Case& c : cases) {
        p.use2D = c.use2D, p.hipass = c.hipass;
        t.scanTrace = c.withScan ? &scan : nullptr;
        EXPECT_EQ(HoughSource(t, p), c.expected) << c.use2D << c.hipass << c.withScan;
    }
}

namespace {

struct HoughRun {
    std::vector<HoughSegment> segments;
    double median = 0;
    int32_t threshold = 0;
};

HoughRun houghOn(const SpaceTimeScan& sc, double dt, int32_t lowpass,
                 const std::function<void(HoughParams&)>& adjust = {}) {
    auto src = scanTrace(sc.rows, sc.points, sc.values);
    const int32_t H = HoughRhoMax(sc.rows, sc.points);
    auto h = houghTrace(H);
    HoughParams p;
    p.thetaMin = HoughThetaMin(dt, 50.0);
    p.houghlowpass = lowpass;
    if (adjust) adjust(p);
    const int32_t threshold = HoughAccumulate(*src, *h, p).threshold;
    HoughGeometry g;
    g.scanRows = sc.rows, g.scanWidth = sc.points, g.dt = dt, g.rhoMax = H, g.thetaMin = p.thetaMin;
    HoughRun r;
    r.threshold = threshold;
    r.segments = HoughToSlopes(FindHoughPeaks(*h, p, g), g);
    std::vector<double> v;
    for (const HoughSegment& s : r.segments)
        v.push_back(s.velocity());
    r.median = medianOf(v);
    return r;
}

} // namespace

TEST(LineScanAccuracyTest, HoughRecoversKnownSpeeds) {
    const double dt = 0.01;
    for (double speed : {0.7, 1.5, 3.0, -0.7, -1.5, -3.0}) { // points per row
        // Cells some 25 points apart, spots of sigma 3: streaks a few points wide.
        const HoughRun r = houghOn(makeScan(300, 200, speed, 302, 2.0, 25.0, 3.0), dt, 3);
        const double truth = speed / dt, err = (r.median - truth) / truth;
        std::printf("hough: speed %.1f points/row: %.1f points/s for %.1f (%+.2f %%) from %zu segments\n",
                    speed, r.median, truth, 100 * err, r.segments.size());
        ASSERT_FALSE(r.segments.empty());
        EXPECT_LT(std::fabs(err), 0.05) << speed;
    }
}

namespace {

// Dark cells 6 to 9 points long in single file, mostly close behind each other and now
// and then after a bright plasma gap of 4 to 20 points, moving `speed` points a row;
// each point the share of it the plasma covers, as a high-passed scan shows them.
// The cells' displacement may also be given row by row (flow that stops): moved(j) points by row j.
SpaceTimeScan cellTrainScan(int32_t rows, int32_t points, const std::function<double(int32_t)>& moved,
                            uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double travel = std::fabs(moved(rows)) + 40;
    std::vector<double> a, b; // cells as [a, b)
    for (double x = -travel; x < points + travel;) {
        const double length = 6 + 3 * u(gen);
        a.push_back(x);
        b.push_back(x + length);
        x += length + (u(gen) < 0.15 ? 4 + 16 * u(gen) : 0.3 + 1.7 * u(gen));
    }
    const auto covered = [&](double from, double to) {
        double sum = 0.0;
        for (size_t i = 0; i < a.size(); ++i)
            if (b[i] > from && a[i] < to) sum += std::min(b[i], to) - std::max(a[i], from);
        return sum;
    };
    std::normal_distribution<double> noise(0.0, 2.0);
    SpaceTimeScan s;
    s.rows = rows, s.points = points;
    s.values.resize(size_t(rows) * size_t(points));
    for (int32_t j = 0; j < rows; ++j)
        for (int32_t x = 0; x < points; ++x) {
            const double from = x - 0.5 - moved(j);
            s.values[size_t(j) * size_t(points) + size_t(x)] =
                100.0 - 60.0 * covered(from, from + 1) + noise(gen);
        }
    return s;
}

SpaceTimeScan cellTrainScan(int32_t rows, int32_t points, double speed, uint32_t seed) {
    return cellTrainScan(
        rows, points, [speed](int32_t j) { return speed * j; }, seed);
}

} // namespace

TEST(LineScanAccuracyTest, HoughReadsAWideStreaksAngleBetweenTheEndsOfItsFlatTop) {
    // One point a row at 60 rows a second, just above the slowest 50 points/s: a plasma
    // gap's bright band fills as many bins a few columns either side of its angle as at it. The strongest bin
    // lies anywhere along that flat top; the angle at which the votes gather most tightly is the streaks'
    // own.
    const double dt = 1 / 60.0;
    for (double speed : {1.0, -1.0, 1.3}) {
        const SpaceTimeScan sc = cellTrainScan(400, 160, speed, 5);
        auto src = scanTrace(sc.rows, sc.points, sc.values);
        const int32_t H = HoughRhoMax(sc.rows, sc.points);
        auto h = houghTrace(H);
        HoughParams p;
        p.thetaMin = HoughThetaMin(dt, 50.0);
        HoughAccumulate(*src, *h, p);
        HoughGeometry g;
        g.scanRows = sc.rows, g.scanWidth = sc.points, g.dt = dt, g.rhoMax = H, g.thetaMin = p.thetaMin;
        const std::vector<CPoint> peaks = FindHoughPeaks(*h, p, g);
        ASSERT_FALSE(peaks.empty()) << speed;
        const auto mean = [](const std::vector<HoughSegment>& s) {
            double m = 0.0;
            for (const HoughSegment& x : s)
                m += x.velocity();
            return m / double(s.size());
        };
        const double truth = speed / dt;
        const double atPeaks = mean(HoughToSlopes(peaks, g));
        const std::vector<HoughSegment> refined = HoughStreaks(*h, p, g);
        ASSERT_EQ(refined.size(), peaks.size());
        std::printf("hough, wide streaks at %.1f points/row: %.2f at the peaks, %.2f refined, for %.2f\n",
                    speed, atPeaks, mean(refined), truth);
        EXPECT_NEAR(mean(refined), truth, 0.005 * std::fabs(truth)) << speed;
        // Each turned about the middle of its stretch: it still crosses the scan there.
        for (size_t i = 0; i < peaks.size(); ++i) {
            const HoughSegment a = HoughToSlopes({peaks[i]}, g)[0], b = refined[i];
            EXPECT_NEAR((a.x1 + a.x2) / 2, (b.x1 + b.x2) / 2, 0.5) << speed << " segment " << i;
        }
    }
}

TEST(LineScanHoughTest, AnyLowPassSettingButZeroBlursTheSame) {
    const SpaceTimeScan sc = makeScan(200, 100, 2.0, 8);
    const HoughRun a = houghOn(sc, 0.01, 3), b = houghOn(sc, 0.01, 1), none = houghOn(sc, 0.01, 0);
    ASSERT_EQ(a.segments.size(), b.segments.size());
    for (size_t i = 0; i < a.segments.size(); ++i)
        EXPECT_EQ(a.segments[i].x1, b.segments[i].x1) << i;
    EXPECT_NE(a.segments.size(), none.segments.size());
}

// Values a damaged file or settings file can hold: percentages take the nearest end,
// a threshold beyond any grey level votes nothing, an undefined slowest speed none.
TEST(LineScanHoughTest, SettingsBeyondTheirRangeTakeTheNearestEnd) {
    const SpaceTimeScan sc = makeScan(200, 100, 2.0, 8);
    const auto run = [&](const std::function<void(HoughParams&)>& adjust) {
        return houghOn(sc, 0.01, 3, adjust);
    };
    const auto sameSegments = [](const HoughRun& a, const HoughRun& b) {
        if (a.segments.size() != b.segments.size()) return false;
        for (size_t i = 0; i < a.segments.size(); ++i)
            if (a.segments[i].x1 != b.segments[i].x1 || a.segments[i].y2 != b.segments[i].y2) return false;
        return true;
    };
    struct Case {
        const char* what;
        std::function<void(HoughParams&)> beyond, end;
    };
    const Case cases[] = {
        {"peak level above 100 %", [](HoughParams& p) { p.houghthreshold = 1074266112; },
         [](HoughParams& p) { p.houghthreshold = 100; }},
        {"peak level below 0 %", [](HoughParams& p) { p.houghthreshold = -1074266112; },
         [](HoughParams& p) { p.houghthreshold = 0; }},
        {"peak height above 100 %", [](HoughParams& p) { p.houghtol = INT32_MAX; },
         [](HoughParams& p) { p.houghtol = 100; }},
        {"peak height below 0 %", [](HoughParams& p) { p.houghtol = INT32_MIN; },
         [](HoughParams& p) { p.houghtol = 0; }},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(sameSegments(run(c.beyond), run(c.end))) << c.what;
    EXPECT_FALSE(run({}).segments.empty());

    for (double d : {1e300, std::nan("")}) {
        const HoughRun r = run([d](HoughParams& p) { p.houghdifthreshold = d; });
        EXPECT_EQ(r.threshold, INT32_MAX) << d;
        EXPECT_TRUE(r.segments.empty()) << d;
    }
    EXPECT_EQ(run([](HoughParams& p) { p.houghdifthreshold = -1e300; }).threshold, INT32_MIN);
    EXPECT_EQ(HoughThetaMin(0.01, std::nan("")), 0.0);
    EXPECT_EQ(HoughThetaMin(0.01, -50.0), 0.0);
    EXPECT_EQ(HoughThetaMin(std::nan(""), 50.0), 0.0);
}

TEST(LineScanAccuracyTest, HoughFindsNoStreakInAStillScan) {
    // Still cells draw vertical streaks, steeper than the slowest angle of
    // either side; wide spots or narrow, blurred or not, none is a velocity.
    struct Case {
        double spacing, spot;
        int32_t lowpass;
        uint32_t seed;
    } cases[] = {{25.0, 3.0, 3, 302}, {9.0, 1.5, 3, 7}, {25.0, 3.0, 0, 11}, {12.0, 2.0, 1, 19}};
    for (const Case& c : cases) {
        const HoughRun r = houghOn(makeScan(300, 200, 0.0, c.seed, 2.0, c.spacing, c.spot), 0.01, c.lowpass);
        std::printf("hough: still, cells %.0f points apart: %zu segments (median %.1f points/s)\n", c.spacing,
                    r.segments.size(), r.median);
        EXPECT_TRUE(r.segments.empty()) << c.seed;
    }
}

TEST(LineScanHoughTest, ABinCoversThePixelsOfTheFilledRowsThatVoteIntoIt) {
    // Every pixel bright: each bin gets exactly the votes of the pixel centres it covers.
    const int32_t rows = 37, width = 23, H = HoughRhoMax(rows, width);
    std::vector<double> v(size_t(rows) * width, 200.0);
    std::vector<uint8_t> filled(size_t(rows), 1);
    filled[0] = filled[4] = filled[36] = 0;
    for (const double thetaMin : {0.0, 0.3, 1.03}) {
        const HoughAngleTable angles(thetaMin);
        std::vector<uint16_t> acc(size_t(H) * kHoughColumns);
        houghVote(v.data(), filled.data(), rows, width, 0, angles, acc.data(), H);
        const std::vector<double> everyPixel(size_t(rows), 1.0);
        for (int32_t rho = 0; rho < H; ++rho)
            for (int32_t a = 0; a < kHoughColumns; ++a) {
                ASSERT_EQ(HoughBinCoverage(filled, rows, width, angles, a, rho, H),
                          acc[size_t(rho) * kHoughColumns + size_t(a)])
                    << thetaMin << " column " << a << " rho " << rho;
                // Every pixel of every row voting: its rows' even share is the bin's votes.
                ASSERT_EQ(HoughBinRowVotes(filled, rows, width, angles, a, rho, H, everyPixel),
                          acc[size_t(rho) * kHoughColumns + size_t(a)]);
            }
    }
    // Without a row flag each row counts.
    const HoughAngleTable angles(0.0);
    EXPECT_EQ(HoughBinCoverage({}, rows, width, angles, 255, H - 1, H), width);
    EXPECT_EQ(HoughBinCoverage(filled, rows, width, angles, 255, H - rows, H), 0); // the empty oldest row
    // A line at one instant lies along one row: a quarter of row 5's pixels voting gives
    // a quarter of its width.
    std::vector<double> density(size_t(rows), 0.0);
    density[5] = 0.25;
    EXPECT_DOUBLE_EQ(HoughBinRowVotes(filled, rows, width, angles, 255, H - rows + 5, H, density),
                     0.25 * width);
    EXPECT_DOUBLE_EQ(HoughBinRowVotes(filled, rows, width, angles, 255, H - rows + 6, H, density), 0.0);
}

namespace {

// A live scan stopped before its ring was full: the oldest `empty` rows hold what an
// earlier run left there (steep streaks of another line) but no row value; the rest
// the high-passed still vessel, sensor noise around a constant level.
std::unique_ptr<C2DTrace> partlyFilledStillScan(int32_t rows, int32_t width, int32_t empty, uint32_t seed) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(64.0, 2.3);
    std::vector<double> v(size_t(rows) * width);
    for (int32_t j = 0; j < rows; ++j)
        for (int32_t x = 0; x < width; ++x)
            v[size_t(j) * width + size_t(x)] = j < empty ? ((x + 2 * j) % 9 < 2 ? 140.0 : 30.0) : noise(gen);
    auto t = scanTrace(rows, width, v, uint32_t(seed % uint32_t(rows)));
    for (int32_t j = 0; j < empty; ++j)
        t->rowValues->set((t->head + uint32_t(j)) % uint32_t(rows), 0.0);
    return t;
}

std::vector<HoughSegment> houghOnTrace(C2DTrace& src, double dt) {
    const int32_t R = int32_t(src.data->count), W = int32_t(src.data->width), H = HoughRhoMax(R, W);
    auto h = houghTrace(H);
    HoughParams p;
    p.thetaMin = HoughThetaMin(dt, 50.0);
    HoughAccumulate(src, *h, p);
    HoughGeometry g;
    g.scanRows = R, g.scanWidth = W, g.dt = dt, g.rhoMax = H, g.thetaMin = p.thetaMin;
    g.filled = HoughFilledRows(src);
    return HoughToSlopes(FindHoughPeaks(*h, p, g), g);
}

} // namespace

TEST(LineScanAccuracyTest, HoughFindsNoStreakInTheNoiseOfAStillScanLeftPartlyEmpty) {
    // 300 rows at 30 rows a second, the run stopped with 240, 150 or 60 of them filled.
    // The noise's strongest line, often at two points a row where a bin gathers the most
    // pixels, comes to under twice its even share of the voters of the filled rows.
    for (const int32_t empty : {60, 150, 240})
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            auto src = partlyFilledStillScan(300, 121, empty, seed);
            const std::vector<HoughSegment> s = houghOnTrace(*src, 1 / 30.0);
            EXPECT_TRUE(s.empty()) << empty << " rows empty, seed " << seed << ": " << s.size()
                                   << " segments, the first " << (s.empty() ? 0.0 : s[0].velocity())
                                   << " points/s";
        }
}

TEST(LineScanAccuracyTest, HoughFindsNoStreakWhereTheLampBrightensAFewRowsTogether) {
    // A still vessel's skin under a lamp swinging a tenth and jittering half that from
    // frame to frame, high-passed against its mean row: the texture stays, scaled by the
    // lamp's departure from its mean, so a few rows the lamp brightened together vote
    // at the texture's bright points. A line across such a band in as many rows gathers
    // a streak's votes from it, but no more than the band holds.
    int found = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 gen(seed);
        std::normal_distribution<double> unit(0.0, 1.0);
        const int32_t rows = 300, width = 160;
        std::vector<double> skin(static_cast<size_t>(width)), gain(static_cast<size_t>(rows));
        // Blurred to a few points, as the optics leave it.
        std::vector<double> grain(size_t(width) + 4);
        for (double& t : grain)
            t = 40.0 * unit(gen);
        for (int32_t x = 0; x < width; ++x)
            skin[size_t(x)] = (grain[size_t(x)] + 2 * grain[size_t(x) + 1] + 3 * grain[size_t(x) + 2] +
                               2 * grain[size_t(x) + 3] + grain[size_t(x) + 4]) /
                              9.0;
        for (int32_t j = 0; j < rows; ++j)
            gain[size_t(j)] = 0.1 * (std::sin(2 * 3.14159265358979 * j / 53.0) + 0.5 * unit(gen));
        // High-passed against a running background, as the correlation pass does.
        std::vector<double> v(size_t(rows) * width), background(skin.size(), 0.0);
        for (int32_t j = 0; j < rows; ++j)
            for (int32_t x = 0; x < width; ++x) {
                const double seen = (1.0 + gain[size_t(j)]) * (100.0 + skin[size_t(x)]) + 1.5 * unit(gen);
                double& b = background[size_t(x)];
                b = j == 0 ? seen : b + 0.1 * (seen - b);
                v[size_t(j) * width + size_t(x)] = 64.0 + seen - b;
            }
        auto src = scanTrace(rows, width, v);
        const std::vector<HoughSegment> s = houghOnTrace(*src, 1 / 25.0);
        found += s.empty() ? 0 : 1;
        EXPECT_TRUE(s.empty()) << "seed " << seed << ": " << s.size() << " segments, the first "
                               << (s.empty() ? 0.0 : s[0].velocity()) << " points/s";
    }
    std::printf("lamp bands: %d of 12 scans with segments\n", found);
}

TEST(LineScanAccuracyTest, HoughRecoversKnownSpeedsFromAScanLeftPartlyEmpty) {
    const double dt = 1 / 30.0;
    for (double speed : {2.0, 3.0, -2.0, -3.0}) { // points per row
        const SpaceTimeScan sc = makeScan(300, 120, speed, 41, 2.0, 25.0, 3.0);
        auto src = scanTrace(sc.rows, sc.points, sc.values, 77);
        for (uint32_t j = 0; j < 60; ++j)
            src->rowValues->set((src->head + j) % 300u, 0.0);
        std::vector<double> v;
        for (const HoughSegment& s : houghOnTrace(*src, dt))
            v.push_back(s.velocity());
        ASSERT_FALSE(v.empty()) << speed;
        const double truth = speed / dt, got = medianOf(v);
        std::printf(
            "hough, 240 of 300 rows: speed %.1f points/row: %.1f points/s for %.1f from %zu segments\n",
            speed, got, truth, v.size());
        EXPECT_NEAR(got, truth, 0.05 * std::fabs(truth)) << speed;
    }
}

TEST(LineScanAccuracyTest, HoughSetsAsideTheRowsInWhichTheCellsStood) {
    // Three points a row at 25 rows a second across 160 points, standing three times for 10
    // to 20 rows: the stood rows hold the cells' still pattern, which a line at the
    // streaks' angle crosses and gathers. Set aside, they vote for nothing, and a line
    // across one of them between moving rows (a chord of streaks the stop broke, slow by
    // a fifth) gives no segment: the streaks' own rows give their speed.
    const double dt = 0.04, speed = 3.0;
    const std::vector<std::pair<int32_t, int32_t>> stops = {{80, 10}, {180, 15}, {290, 20}};
    const auto moved = [&](int32_t j) {
        double rows = j;
        for (const auto& [from, n] : stops)
            rows -= std::clamp(j - from, 0, n);
        return speed * rows;
    };
    const SpaceTimeScan sc = cellTrainScan(400, 160, moved, 23);
    std::vector<uint8_t> stood(size_t(sc.rows), 0);
    for (const auto& [from, n] : stops)
        std::fill_n(stood.begin() + from + 1, n, uint8_t(1));
    auto src = scanTrace(sc.rows, sc.points, sc.values, 31);
    const int32_t H = HoughRhoMax(sc.rows, sc.points);
    HoughParams p;
    p.thetaMin = HoughThetaMin(dt, 50.0);
    HoughGeometry g;
    g.scanRows = sc.rows, g.scanWidth = sc.points, g.dt = dt, g.rhoMax = H, g.thetaMin = p.thetaMin;

    // Only the other rows vote, as the plain form votes them.
    auto aside = houghTrace(H);
    const int32_t threshold = HoughAccumulate(*src, *aside, p, stood).threshold;
    const std::vector<uint8_t> voting = HoughVotingRows(*src, stood);
    ASSERT_EQ(voting.size(), stood.size());
    for (size_t j = 0; j < stood.size(); ++j)
        EXPECT_EQ(voting[j], stood[j] != 0 ? 0 : 1) << j;
    std::vector<uint16_t> direct(size_t(H) * kHoughColumns);
    houghVote(sc.values.data(), voting.data(), sc.rows, sc.points, threshold, HoughAngleTable(p.thetaMin),
              direct.data(), H);
    const auto* a = static_cast<const uint16_t*>(aside->data->getAddress(0));
    EXPECT_TRUE(std::equal(direct.begin(), direct.end(), a));

    const auto meanSpeed = [&](C2DTrace& h, const std::vector<uint8_t>& filled) {
        g.filled = filled;
        const std::vector<HoughSegment> s = HoughStreaks(h, p, g);
        double m = 0.0;
        for (const HoughSegment& x : s)
            m += x.velocity() / double(s.size());
        return std::make_pair(m, s.size());
    };
    auto all = houghTrace(H);
    HoughAccumulate(*src, *all, p);
    const auto [withStops, n0] = meanSpeed(*all, HoughFilledRows(*src));
    const auto [moving, n1] = meanSpeed(*aside, voting);
    const double truth = speed / dt;
    std::printf(
        "hough, three stops: %.2f points/s from %zu segments with the stood rows, %.2f from %zu without, "
        "for %.2f\n",
        withStops, n0, moving, n1, truth);
    ASSERT_GE(n1, 3u);
    EXPECT_NEAR(moving, truth, 0.01 * truth);
}
