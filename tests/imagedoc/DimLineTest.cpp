// Lines: the width envelope, length to chord, tortuosity with its log, and a line
// handed to the kernels' sampler. Envelope corners are the offset lines' crossings
// worked out on paper; tortuosity values follow the arcs and chords of the shapes
// by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imagecore/Kernels_PixelOffsetList.h"
#include "imagecore/ZZimage.h"
#include "imagedoc/Dim.h"
#include "imagedoc/DimSettings.h"
#include "signal/CdoubleVect.h"
#include "support/DimTestSupport.h"
#include "support/LogCapture.h"

namespace {

// The thresholds each test passes, from their defaults.
class DimTortuosity : public ::testing::Test {
protected:
    TortuositySettings settings;
};

const std::vector<CPoint> kZigZag5{{0, 0}, {20, 20}, {40, 0}, {60, 20}, {80, 0}};
const std::vector<CPoint> kZigZag7{{0, 0}, {20, 20}, {40, 0}, {60, 20}, {80, 0}, {100, 20}, {120, 0}};
// Down, left, down again (first bend at (0,40)), then a square loop back to (0,40)
// and up to the start: the arc round the loop has no chord.
const std::vector<CPoint> kLoop{{0, 0},   {40, 0},  {40, 40}, {0, 40}, {0, 80},
                                {40, 80}, {40, 40}, {0, 40},  {0, 0},  {40, 0}};

const std::vector<CPoint> kWestward{{0, 0}, {-20, 7}, {-40, 0}, {-47, -20}, {-67, -27}, {-87, -20}, {-94, 0}};

} // namespace

TEST(DimEnvelope, RightAnglesGiveMitreCorners) {
    struct Case {
        const char* what;
        std::vector<CPoint> pts;
        std::vector<CPoint> outline;
    };
    // Width 4: every side lies 2 pixels from the line; start right, start left,
    // left corner, end left, end right, right corner.
    const Case cases[] = {
        {"east then south (right turn)",
         {{0, 0}, {10, 0}, {10, 10}},
         {{0, 2}, {0, -2}, {12, -2}, {12, 10}, {8, 10}, {8, 2}}},
        {"east then north (left turn)",
         {{0, 0}, {10, 0}, {10, -10}},
         {{0, 2}, {0, -2}, {8, -2}, {8, -10}, {12, -10}, {12, 2}}},
        {"south then east (vertical first)",
         {{0, 0}, {0, 10}, {10, 10}},
         {{-2, 0}, {2, 0}, {2, 8}, {10, 8}, {10, 12}, {-2, 12}}},
        {"straight", {{0, 0}, {10, 0}}, {{0, 2}, {0, -2}, {10, -2}, {10, 2}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lineOf(c.pts, 4).outline, c.outline) << c.what;
    // Odd widths: the ends take the truncated half width.
    EXPECT_EQ(lineOf({{0, 0}, {10, 0}}, 3).outline,
              (std::vector<CPoint>{{0, 1}, {0, -1}, {10, -1}, {10, 1}}));
}

TEST(DimEnvelope, SlopedSegmentsMeetWhereTheirOffsetLinesCross) {
    struct Case {
        const char* what;
        std::vector<CPoint> pts;
        std::vector<CPoint> outline;
    };
    // Width 4 (2 pixels each side). In coordinates with Y = -y an offset line of a
    // sloped segment is shifted by 2 / cos(its angle), 2.83 at 45 degrees and 8.25
    // for the steep (5, 20) steps; corners truncated toward zero.
    const Case cases[] = {
        // Slopes -1 and 1: X = (b2 - b1) / (s1 - s2) = 10 on both sides; Y = -10 + 2.83
        // inside the V and -10 - 2.83 outside.
        {"a V at 45 degrees",
         {{0, 0}, {10, 10}, {20, 0}},
         {{-1, 1}, {1, -1}, {10, 7}, {19, -1}, {21, 1}, {10, 12}}},
        // The same V travelled the other way: left and right change places.
        {"the V backwards",
         {{20, 0}, {10, 10}, {0, 0}},
         {{19, -1}, {21, 1}, {10, 12}, {-1, 1}, {1, -1}, {10, 7}}},
        // Slopes -4 and 4: solved in Y, Y = -11.75 inside and -28.25 outside, then
        // X = (Y - b1) / s1 = 4.81 and 4.94.
        {"a steep V", {{0, 0}, {5, 20}, {10, 0}}, {{-1, 0}, {1, 0}, {4, 11}, {9, 0}, {11, 0}, {4, 28}}},
        // Down the vertical x = 0 (sides x = 2 and x = -2), then along y = x + 10
        // (sides shifted 2.83): Y = -(2 + 7.17) and -(-2 + 12.83).
        {"vertical, then sloped",
         {{0, 0}, {0, 10}, {10, 20}},
         {{-2, 0}, {2, 0}, {2, 9}, {11, 19}, {9, 21}, {-2, 10}}},
        {"sloped, then vertical",
         {{0, 0}, {10, 10}, {10, 20}},
         {{-1, 1}, {1, -1}, {12, 9}, {12, 20}, {8, 20}, {8, 10}}},
        // Parallel offset lines meet at the joint's X (flat) or Y (steep).
        {"straight at 45 degrees",
         {{0, 0}, {10, 10}, {20, 20}},
         {{-1, 1}, {1, -1}, {10, 7}, {21, 19}, {19, 21}, {10, 12}}},
        {"straight and steep",
         {{0, 0}, {5, 20}, {10, 40}},
         {{-1, 0}, {1, 0}, {7, 20}, {11, 40}, {9, 40}, {2, 20}}},
        // Slope 1/2 then 2 (solved in X, then in Y), then -1/3 westward.
        {"two joints",
         {{0, 0}, {20, -10}, {30, -30}, {0, -40}},
         {{0, 1}, {0, -1}, {18, -11}, {26, -28}, {0, -39}, {0, -41}, {32, -31}, {21, -8}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lineOf(c.pts, 4).outline, c.outline) << c.what;
}

TEST(DimEnvelope, OnlyWideLinesOfTwoPointsOrMore) {
    EXPECT_TRUE(lineOf({{0, 0}, {10, 0}, {10, 10}}, 1).outline.empty());
    EXPECT_TRUE(lineOf({{0, 0}, {10, 0}, {10, 10}}, 0).outline.empty());
    EXPECT_TRUE(lineOf({{5, 5}}, 6).outline.empty());
    EXPECT_EQ(lineOf({{0, 0}, {10, 3}, {20, -7}}, 6).outline.size(), 6u);
    CDimLine line = lineOf({{0, 0}, {10, 3}, {20, -7}, {25, 30}}, 6);
    EXPECT_EQ(line.outline.size(), 8u);
    line.RemovePoint(3);
    EXPECT_EQ(line.outline.size(), 6u);
    line.width = 1;
    line.Recalc();
    EXPECT_TRUE(line.outline.empty());
}

TEST(DimLineMeasure, LengthToChord) {
    EXPECT_DOUBLE_EQ(lineOf({{0, 0}, {30, 40}}).LengthToChord(), 1.0);
    EXPECT_DOUBLE_EQ(lineOf({{0, 0}}).LengthToChord(), 1.0);
    EXPECT_DOUBLE_EQ(lineOf({{0, 0}, {3, 4}, {6, 0}}).LengthToChord(), 10.0 / 6.0);
    // Back at its start: no ratio, and nothing added to a sum.
    EXPECT_EQ(lineOf({{0, 0}, {10, 0}, {10, 10}, {0, 0}}).LengthToChord(), 0.0);
    CDimCircle circle({0, 0});
    circle.AddPoint({10, 0});
    EXPECT_EQ(circle.LengthToChord(), 0.0);
}

TEST_F(DimTortuosity, ShapesWorkedByHand) {
    struct Case {
        const char* what;
        std::vector<CPoint> pts;
        double sx, mincurve;
        double value;
        int32_t bends;
    };
    const double r2 = std::sqrt(2.0);
    const Case cases[] = {
        // First arc (0,0)-(40,0) over two teeth: 40*sqrt2 / 40 - 1; the others are one
        // tooth each (value 0); the path is 80*sqrt2 (5 points) or 120*sqrt2 (7 points).
        {"zig-zag of four teeth", kZigZag5, 1.0, 20.0, (r2 - 1) / (80 * r2), 2},
        {"zig-zag of six teeth", kZigZag7, 1.0, 20.0, 3 * (r2 - 1) / (120 * r2), 4},
        {"calibrated twice as long", kZigZag5, 2.0, 20.0, (r2 - 1) / (160 * r2), 2},
        {"teeth shorter than a curve", kZigZag7, 1.0, 30.0, 0.0, 1},
        {"two points", {{0, 0}, {50, 50}}, 1.0, 20.0, 0.0, 0},
        {"straight in short steps", {{0, 0}, {5, 0}, {10, 0}, {15, 0}, {20, 0}, {25, 0}}, 1.0, 20.0, 0.0, 0},
        // Arcs 120 over chord 40 (value 2), the loop (skipped), 40 over 40; path 360.
        {"a loop back to the last bend", kLoop, 1.0, 20.0, 2.0 / 360.0, 2},
        // Westward, every step sqrt(449) long: turns of +38.6 (across the west, from
        // 160.7 to -160.7 degrees), +51.4, -51.4, -38.6 (across the west again), -51.4.
        // Brought into [-pi, pi] the turns across the west keep their side, so the
        // arcs are 3 steps over the chord (0,0)-(-47,-20) and 2 steps over 40.
        {"turning through the west", kWestward, 1.0, 20.0,
         (3 * std::sqrt(449.0) / std::sqrt(2609.0) - 1 + 2 * std::sqrt(449.0) / 40 - 1) /
             (6 * std::sqrt(449.0)),
         2},
    };
    for (const Case& c : cases) {
        settings.mincurvelength = c.mincurve;
        CDimLine line = lineOf(c.pts);
        int32_t bends = -1;
        const double t = line.Tortuosity(settings, c.sx, c.sx, &bends);
        EXPECT_TRUE(std::isfinite(t)) << c.what;
        EXPECT_NEAR(t, c.value, 1e-12) << c.what;
        EXPECT_EQ(bends, c.bends) << c.what;
    }
}

TEST_F(DimTortuosity, BendPointsAndRecalc) {
    CDimLine zig = lineOf(kZigZag5);
    zig.Tortuosity(settings, 1.0, 1.0, nullptr);
    EXPECT_EQ(zig.bends, (std::vector<CPoint>{{0, 0}, {40, 0}, {60, 20}}));
    CDimLine loop = lineOf(kLoop);
    loop.Tortuosity(settings, 1.0, 1.0, nullptr);
    EXPECT_EQ(loop.bends, (std::vector<CPoint>{{0, 0}, {0, 40}, {0, 40}, {0, 0}}));
    CDimLine west = lineOf(kWestward);
    west.Tortuosity(settings, 1.0, 1.0, nullptr);
    EXPECT_EQ(west.bends, (std::vector<CPoint>{{0, 0}, {-47, -20}, {-87, -20}}));
    // Every recalculation forgets them.
    zig.MoveTo({0, 0});
    EXPECT_TRUE(zig.bends.empty());
    // The base class measures no tortuosity.
    CDim dim({0, 0});
    int32_t bends = 7;
    EXPECT_EQ(dim.Tortuosity(settings, 1.0, 1.0, &bends), 0.0);
    EXPECT_EQ(bends, 0);
}

TEST_F(DimTortuosity, StepsGoToTheLogWhenAsked) {
    LogCapture log;
    CDimLine zig = lineOf(kZigZag5);
    zig.Tortuosity(settings, 1.0, 1.0, nullptr);
    EXPECT_EQ(log.text(), "") << "logging is off unless the given settings ask for it";

    settings.log = true;
    zig.Tortuosity(settings, 1.0, 1.0, nullptr);
    lineOf({{0, 0}, {5, 0}, {30, 0}}).Tortuosity(settings, 1.0, 1.0, nullptr);
    EXPECT_EQ(log.text(),
              "  1\t  0\t  28.28\t  28.28\t0.785\t0.785\t0.000\t\n"
              "  2\t  1\t  28.28\t  56.57\t-0.785\t0.785\t-1.571\t0\t\n"
              "  3\t  2\t  28.28\t  84.85\t0.785\t-0.785\t1.571\t1\t  56.57\t 1\t40.00\t0.414\t0.414\t\n"
              "  4\t  3\t  28.28\t 113.14\t-0.785\t0.785\t-1.571\t0\t  28.28\t 2\t28.28\t0.000\t0.414\t\n"
              // A step within minlength keeps growing; the last point always counts.
              "  1\t  0\t   5.00\t\n"
              "  2\t  0\t  30.00\t  30.00\t0.000\t0.000\t0.000\t0\t\n");
}

TEST(DimSampler, ALineFeedsTheKernelSampler) {
    CZZimage image(32, 16, -1, 0, ZZ_GREY);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 32; ++x)
            image.row(y)[x] = uint8_t(x + 10 * y);
    // Down three rows, then right three pixels: one sample per pixel of length.
    const CDimLine ell = lineOf({{2, 1}, {2, 4}, {5, 4}});
    CPixelOffsetList list;
    CPolylineSampler sampler;
    sampler.build(&ell, 0, &image, &list, 1.0);
    ASSERT_EQ(list.count, 6);
    EXPECT_EQ(list.perEntry, 1);
    CdoubleVect values(6, 1);
    image.samplepointsinto(&list, &values);
    const double expected[] = {12, 22, 32, 42, 43, 44};
    for (uint32_t i = 0; i < 6; ++i) {
        double v = -1;
        values.get(i, v);
        EXPECT_EQ(v, expected[i]) << i;
    }
    // The sampler keeps its own copy: the line may change or go.
    {
        CDimLine wide = lineOf({{3, 8}, {9, 8}}, 3);
        sampler.build(&wide, 0, &image, &list, 1.0);
        wide.MoveTo({20, 2});
    }
    sampler.update();
    ASSERT_EQ(list.count, 6);
    ASSERT_EQ(list.perEntry, 3);
    CdoubleVect means(6, 1);
    image.sampleinto(&list, &means);
    for (uint32_t i = 0; i < 6; ++i) {
        double v = -1;
        means.get(i, v);
        EXPECT_DOUBLE_EQ(v, 3.0 + i + 80.0) << i; // rows 7, 8, 9 averaged
    }
}
