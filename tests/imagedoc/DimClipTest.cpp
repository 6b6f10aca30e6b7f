// Clipping segments to rectangles and to the ROI circle, lengths inside the ROI
// and cutting items to the ROI. Expected points are worked out by hand from the
// edge crossings (integer division toward zero, circle chords truncated toward
// the centre).

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imagedoc/Dim.h"
#include "support/DimTestSupport.h"

namespace {

struct ClipCase {
    const char* what;
    CPoint a, b;
    bool survives;
    CPoint ca, cb; // the clipped ends when it survives
};

void expectClip(const ClipCase& c, bool result, CPoint a, CPoint b) {
    EXPECT_EQ(result, c.survives) << c.what;
    if (c.survives && result) {
        EXPECT_EQ(a, c.ca) << c.what << ": a is " << a.x << "," << a.y;
        EXPECT_EQ(b, c.cb) << c.what << ": b is " << b.x << "," << b.y;
    }
}

} // namespace

TEST(DimClip, SegmentsAgainstARectangle) {
    const CRect r(0, 0, 10, 10);
    const ClipCase cases[] = {
        {"inside", {2, 3}, {5, 6}, true, {2, 3}, {5, 6}},
        {"leaves to the right, ends on the edge", {2, 5}, {20, 5}, true, {2, 5}, {10, 5}},
        {"same, travelling the other way", {20, 5}, {2, 5}, true, {10, 5}, {2, 5}},
        {"enters from the left", {-10, 5}, {5, 5}, true, {0, 5}, {5, 5}},
        {"crosses the whole rectangle", {-5, 5}, {15, 5}, true, {0, 5}, {10, 5}},
        {"diagonal through two corners", {-5, -5}, {15, 15}, true, {0, 0}, {10, 10}},
        {"cuts truncated toward zero", {5, -1}, {-5, 6}, true, {4, 0}, {0, 3}},
        {"ends on the bottom edge", {-1, 0}, {2, 10}, true, {0, 3}, {2, 10}},
        {"lies on the left edge", {0, 0}, {0, 9}, true, {0, 0}, {0, 9}},
        {"lies on the right coordinate", {10, 0}, {10, 9}, false, {}, {}},
        {"lies on the bottom coordinate", {0, 10}, {9, 10}, false, {}, {}},
        {"wholly above", {2, -5}, {8, -1}, false, {}, {}},
        {"passes outside a corner", {-5, 3}, {3, -5}, false, {}, {}},
        {"degenerate inside", {3, 3}, {3, 3}, true, {3, 3}, {3, 3}},
        // Outside a corner: the edges are taken left, top, right, bottom, and the
        // truncated cuts show which one came first.
        {"left edge before the top", {-1, -1}, {2, 9}, true, {0, 2}, {2, 9}},
        {"top edge before the right", {11, -1}, {8, 9}, true, {10, 3}, {8, 9}},
        {"right edge before the bottom", {11, 11}, {8, 1}, true, {10, 8}, {8, 1}},
        // The second end is cut onto the edge where the first already lies: no division by zero.
        {"meets the corner on the edge", {0, -10}, {10, 0}, true, {10, 0}, {10, 0}},
    };
    for (const ClipCase& c : cases) {
        CPoint a = c.a, b = c.b;
        const bool result = ClipLineToRect(a, b, r);
        expectClip(c, result, a, b);
        // Without the circular flag the ellipse clipping is the rectangle clipping.
        CPoint ea = c.a, eb = c.b;
        EXPECT_EQ(ClipLineToEllipse(ea, eb, r, false), result) << c.what;
        if (result) {
            EXPECT_TRUE(ea == a && eb == b) << c.what;
        }
    }
}

TEST(DimClip, SegmentsAgainstTheRoiCircle) {
    // Centre (10, 10), radius 10.5: chord ends never fall on whole numbers here.
    const CRect r(0, 0, 21, 21);
    const ClipCase cases[] = {
        {"through the centre", {-5, 10}, {25, 10}, true, {0, 10}, {20, 10}},
        {"through the centre, backwards", {25, 10}, {-5, 10}, true, {20, 10}, {0, 10}},
        // Half chord sqrt(10.5^2 - 6^2) = 8.62: 10 -/+ 8 after truncation toward the centre.
        {"six below the centre", {-5, 16}, {25, 16}, true, {2, 16}, {18, 16}},
        // Along the diagonal 10.5 / sqrt(2) = 7.42 each way.
        {"diagonal", {0, 0}, {21, 21}, true, {3, 3}, {17, 17}},
        {"inside the circle", {8, 8}, {12, 12}, true, {8, 8}, {12, 12}},
        {"starts inside", {10, 10}, {30, 10}, true, {10, 10}, {20, 10}},
        // Shifted to the centre: (-15,2)-(15,8), the line y = x/5 + 5. Foot of the
        // perpendicular (-0.96, 4.81), half chord 0.3035 * (30, -6): chord ends
        // (8.14, 6.63) and (-10.07, 2.99), box (-10, 2, 8, 6). Cut at x = -10 to
        // (-10, 3), then at x = 8 to (8, 7), then at y = 6 to (4, 6).
        {"sloped, off the centre", {-5, 12}, {25, 18}, true, {0, 13}, {14, 16}},
        {"misses below", {-5, 21}, {25, 21}, false, {}, {}},
        {"in a corner of the rectangle, outside the circle", {0, 0}, {3, 0}, false, {}, {}},
        {"degenerate at the centre", {10, 10}, {10, 10}, false, {}, {}},
        {"vertical left of the rectangle", {-3, 0}, {-3, 20}, false, {}, {}},
        {"vertical right of the rectangle", {22, 0}, {22, 20}, false, {}, {}},
    };
    for (const ClipCase& c : cases) {
        CPoint a = c.a, b = c.b;
        expectClip(c, ClipLineToEllipse(a, b, r, true), a, b);
    }
    // A line that only touches the circle (radius 10, tangent at y = 20) does not survive.
    CPoint a(-5, 20), b(25, 20);
    EXPECT_FALSE(ClipLineToEllipse(a, b, CRect(0, 0, 20, 20), true));
}

TEST(DimClip, ExtremeCoordinatesClipWithoutOverflow) {
    CPoint a(INT32_MIN, 5), b(INT32_MAX, 5);
    ASSERT_TRUE(ClipLineToRect(a, b, CRect(0, 0, 10, 10)));
    EXPECT_EQ(a, CPoint(0, 5));
    EXPECT_EQ(b, CPoint(10, 5));
    CPoint c(INT32_MIN, 10), d(INT32_MAX, 10);
    ASSERT_TRUE(ClipLineToEllipse(c, d, CRect(0, 0, 21, 21), true));
    EXPECT_EQ(c, CPoint(0, 10));
    EXPECT_EQ(d, CPoint(20, 10));
}

TEST(DimClip, LengthInsideTheRoi) {
    // In at (2,4), out at (10,4), back in at (10,5) toward (2,6): 8 + sqrt(65).
    const CDimLine outAndBack = lineOf({{2, 4}, {20, 4}, {2, 6}});
    EXPECT_NEAR(outAndBack.GetLengthInROI(CRect(0, 0, 10, 10), false, 1.0, 1.0), 8.0 + std::sqrt(65.0),
                1e-12);
    // Calibrated: x steps count double, y steps triple.
    EXPECT_NEAR(outAndBack.GetLengthInROI(CRect(0, 0, 10, 10), false, 2.0, 3.0),
                16.0 + std::sqrt(16.0 * 16.0 + 9.0), 1e-12);
    const CDimLine across = lineOf({{-5, 10}, {25, 10}});
    EXPECT_DOUBLE_EQ(across.GetLengthInROI(CRect(0, 0, 21, 21), true, 1.0, 1.0), 20.0);
    EXPECT_DOUBLE_EQ(across.GetLengthInROI(CRect(0, 0, 21, 21), false, 1.0, 1.0), 21.0);
    EXPECT_EQ(lineOf({{30, 30}, {40, 40}}).GetLengthInROI(CRect(0, 0, 21, 21), false, 1.0, 1.0), 0.0);
}

TEST(DimClip, PointsAndIntersections) {
    const CRect roi(0, 0, 21, 21); // centre (10, 10), radius 10.5
    struct Case {
        std::vector<CPoint> pts;
        bool inRect, inCircle;
    };
    const Case cases[] = {
        {{}, false, false},
        {{{10, 10}}, true, true},
        {{{0, 0}}, true, false}, // a corner of the rectangle lies outside the circle
        {{{-1, 10}}, false, false},
        {{{0, 0}, {3, 0}}, true, false},
        {{{-5, 10}, {-1, 10}, {-1, 30}, {10, 30}, {10, 15}}, true, true},
        {{{30, 30}, {40, 30}}, false, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const CDimLine line = lineOf(cases[i].pts);
        EXPECT_EQ(line.IntersectsROI(roi, false), cases[i].inRect) << i;
        EXPECT_EQ(line.IntersectsROI(roi, true), cases[i].inCircle) << i;
    }
    // The circle test of one point takes the radius from the height and ignores the rectangle.
    const CRect tall(0, 0, 10, 30); // centre (5, 15), radius 15
    EXPECT_TRUE(lineOf({{12, 15}}).IntersectsROI(tall, true));
    EXPECT_FALSE(lineOf({{12, 15}}).IntersectsROI(tall, false));

    const CDimLine line = lineOf({{0, 0}, {10, 10}, {20, 20}, {21, 10}, {4, 17}});
    const bool inRect[] = {true, true, true, false, true};
    const bool inCircle[] = {false, true, false, false, true};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(line.IsPointInROI(i, roi, false), inRect[i]) << i;
        EXPECT_EQ(line.IsPointInROI(i, roi, true), inCircle[i]) << i;
    }
    EXPECT_FALSE(line.IsPointInROI(5, roi, false));
    EXPECT_FALSE(line.IsPointInROI(-1, roi, false));
    EXPECT_TRUE(line.AnyPointInROI(roi, true));
    EXPECT_FALSE(lineOf({{0, 0}, {20, 20}}).AnyPointInROI(roi, true));
    EXPECT_FALSE(lineOf({}).AnyPointInROI(roi, false));
}

TEST(DimClip, ClippingItemsToTheRoi) {
    struct Case {
        const char* what;
        std::vector<CPoint> pts;
        CRect roi;
        bool circular;
        bool result;
        std::vector<CPoint> after;
    };
    const CRect ten(0, 0, 10, 10);
    const Case cases[] = {
        {"out and back: exit and re-entry replace the point outside",
         {{2, 4}, {20, 4}, {2, 6}},
         ten,
         false,
         true,
         {{2, 4}, {10, 4}, {10, 5}, {2, 6}}},
        {"leaves to the right: keeps the start, ends at the edge",
         {{2, 5}, {20, 5}},
         ten,
         false,
         true,
         {{2, 5}, {10, 5}}},
        {"enters, turns and leaves", {{-5, 5}, {5, 5}, {5, 15}}, ten, false, true, {{0, 5}, {5, 5}, {5, 10}}},
        {"a point one pixel outside stays",
         {{2, 2}, {10, 5}, {2, 8}},
         ten,
         false,
         true,
         {{2, 2}, {10, 5}, {2, 8}}},
        {"across the circle", {{-5, 10}, {25, 10}}, CRect(0, 0, 21, 21), true, true, {{0, 10}, {20, 10}}},
        // The entry point goes in front of the segment's start and the exit point in
        // front of its end; ends one pixel left of the rectangle stay, so the order shows.
        {"cut ends go in front of the points they replace",
         {{-1, 5}, {5, 5}, {-1, 3}},
         ten,
         false,
         true,
         {{0, 5}, {-1, 5}, {5, 5}, {0, 3}, {-1, 3}}},
        // (1,1) lies in the widened rectangle but 12.7 from the centre, outside the
        // widened circle (radius 11.5): removed. The diagonal enters the circle at (3,3).
        {"points outside the circle go",
         {{1, 1}, {10, 10}},
         CRect(0, 0, 21, 21),
         true,
         true,
         {{3, 3}, {10, 10}}},
        // (21,10) is 11 from the centre: inside the circle widened by one pixel, so it stays.
        {"a point just outside the circle stays",
         {{10, 10}, {21, 10}, {10, 12}},
         CRect(0, 0, 21, 21),
         true,
         true,
         {{10, 10}, {20, 10}, {20, 10}, {21, 10}, {10, 12}}},
        {"misses: unchanged", {{20, 20}, {30, 25}}, ten, false, false, {{20, 20}, {30, 25}}},
        {"one point inside", {{3, 3}}, ten, false, true, {{3, 3}}},
        {"one point outside", {{13, 3}}, ten, false, false, {{13, 3}}},
        {"no points", {}, ten, false, false, {}},
    };
    for (const Case& c : cases) {
        CDimLine line = lineOf(c.pts);
        EXPECT_EQ(line.ClipToROI(c.roi, c.circular), c.result) << c.what;
        EXPECT_EQ(line.points, c.after) << c.what;
    }
}

TEST(DimClip, ClippingRebuildsTheEnvelope) {
    CDimLine line = lineOf({{2, 5}, {20, 5}});
    line.width = 4;
    line.Recalc();
    ASSERT_EQ(line.outline.size(), 4u);
    ASSERT_TRUE(line.ClipToROI(CRect(0, 0, 10, 10), false));
    EXPECT_EQ(line.outline, (std::vector<CPoint>{{2, 7}, {2, 3}, {10, 3}, {10, 7}}));
}
