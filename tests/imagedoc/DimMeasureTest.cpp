// Measuring dimensions: lengths, angles, areas (also inside the ROI), centres,
// points along the chord, perpendiculars, moves, copies and the point rules of
// the two-point shapes.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "imagedoc/Dim.h"
#include "support/DimTestSupport.h"

namespace {

constexpr double pi = std::numbers::pi;

} // namespace

// Expected lengths add the segments in order, repeated points included, and each step's x and y
// are scaled before they are combined.
TEST(DimMeasure, LengthsAndAngles) {
    // A 3-4-5 step, a step back along x and a repeated point.
    const auto line = makeDim<CDimLine>({{0, 0}, {3, 4}, {0, 4}, {0, 4}});
    // The segments are 5, 3 and 0, which add to 8.
    EXPECT_DOUBLE_EQ(line->GetLength(1.0, 1.0), 8.0);
    // dx is scaled by 2 and dy by 0.5. So (3,4) becomes (6,2), giving sqrt(40), and (-3,0) becomes
    // (-6,0), giving 6.
    EXPECT_DOUBLE_EQ(line->GetLength(2.0, 0.5), std::sqrt(36.0 + 4.0) + 6.0);
    // The x steps 3, -3 and 0 count by size: 6 times 2 gives 12.
    EXPECT_DOUBLE_EQ(line->GetLengthX(2.0), 12.0);
    // Only the first step moves in y: 4 times 0.5 gives 2.
    EXPECT_DOUBLE_EQ(line->GetLengthY(0.5), 2.0);
    // The path from point 1 to point 3 runs 3 and then 0.
    EXPECT_DOUBLE_EQ(line->GetLengthBetween(1, 3, 1.0, 1.0), 3.0);
    // A straight distance skips the middle point: (0,0) to (0,4) is 4.
    EXPECT_DOUBLE_EQ(line->GetDistance(0, 2, 1.0, 1.0), 4.0);
    // Swapping the ends keeps the distance, and the y scale of 3 turns the 4 into 12.
    EXPECT_DOUBLE_EQ(line->GetDistance(2, 0, 1.0, 3.0), 12.0);
    // y grows downward: a step down is a positive angle.
    EXPECT_DOUBLE_EQ(line->GetAngle(0, 2, 1.0, 1.0), pi / 2);
    // Going the other way flips the sign.
    EXPECT_DOUBLE_EQ(line->GetAngle(2, 0, 1.0, 1.0), -pi / 2);
    // (3,4) to (0,4) is a pure step left.
    EXPECT_DOUBLE_EQ(line->GetAngle(1, 2, 1.0, 1.0), pi);
    // The step (3,4) is scaled to (12,12) before the angle is taken, which gives pi/4 rather than
    // atan(4/3).
    EXPECT_DOUBLE_EQ(line->GetAngle(0, 1, 4.0, 3.0), pi / 4);
    // Index 4 is past the last point (0..3), so the result must be exactly zero in either
    // position.
    EXPECT_EQ(line->GetAngle(0, 4, 1.0, 1.0), 0.0);
    EXPECT_EQ(line->GetAngle(4, 0, 1.0, 1.0), 0.0);

    // One point has no segment, so its length is zero. A default CDim with no points gives zero
    // too.
    const auto point = makeDim<CDimLine>({{5, 5}});
    EXPECT_EQ(point->GetLength(1.0, 1.0), 0.0);
    EXPECT_EQ(point->GetLengthX(1.0), 0.0);
    EXPECT_EQ(CDim().GetLength(1.0, 1.0), 0.0);
    // A closed polygon measures its ring, the closing side included.
    const auto square = makeDim<CDimPolygon>({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // Close appends the first point again, as the point-rule test shows. So the ring's fourth
    // side, from (0,10) back to (0,0), supplies the last 10.
    square->Close();
    EXPECT_DOUBLE_EQ(square->GetLength(1.0, 1.0), 40.0);
}

TEST(DimMeasure, Areas) {
    struct Case {
        const char* what;
        std::unique_ptr<CDim> dim;
        double sx, sy, area;
    };
    // The two circle points are the ends of a diameter, and each axis takes its own scale. A
    // vertical diameter of 10 with sx 2 and sy 3 gives semi-axes 10 and 15, so 150 pi. Polygons
    // give the same area in either winding. The L shape is 36 minus 16.
    Case cases[] = {
        {"circle of diameter 10", makeDim<CDimCircle>({{0, 0}, {10, 0}}), 1.0, 1.0, 25.0 * pi},
        {"circle calibrated", makeDim<CDimCircle>({{0, 0}, {0, 10}}), 2.0, 3.0, 150.0 * pi},
        {"circle of one point", makeDim<CDimCircle>({{0, 0}}), 1.0, 1.0, 0.0},
        {"rectangle", makeDim<CDimRect>({{0, 0}, {10, 5}}), 1.0, 1.0, 50.0},
        {"rectangle drawn up", makeDim<CDimRect>({{0, 5}, {10, 0}}), 1.0, 1.0, 50.0},
        {"rectangle drawn left", makeDim<CDimRect>({{10, 0}, {0, 5}}), 2.0, 1.0, 100.0},
        {"rectangle drawn up and left", makeDim<CDimRect>({{10, 5}, {0, 0}}), 1.0, 1.0, 50.0},
        {"rectangle of one point", makeDim<CDimRect>({{10, 5}}), 1.0, 1.0, 0.0},
        {"square with its repeat", closedPolygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), 1.0, 1.0, 100.0},
        {"square calibrated", closedPolygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), 0.5, 3.0, 150.0},
        {"square the other way round", closedPolygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}}), 1.0, 1.0, 100.0},
        {"L shape", closedPolygon({{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 6}, {0, 6}}), 1.0, 1.0, 20.0},
        {"triangle", closedPolygon({{0, 0}, {4, 0}, {0, 3}}), 1.0, 1.0, 6.0},
        {"polygon of one point", makeDim<CDimPolygon>({{3, 3}}), 1.0, 1.0, 0.0},
        {"line", makeDim<CDimLine>({{0, 0}, {10, 0}, {10, 10}}), 1.0, 1.0, 0.0},
    };
    // A tolerance is needed because the expected values carry products of pi.
    for (const Case& c : cases)
        EXPECT_NEAR(c.dim->GetArea(c.sx, c.sy), c.area, 1e-9) << c.what;
}

TEST(DimMeasure, AreasInsideTheRoi) {
    const CRect roi(0, 0, 21, 21); // as a circle: centre (10, 10), radius 10.5
    struct Case {
        const char* what;
        std::unique_ptr<CDim> dim;
        double inRect, inCircle;
    };
    Case cases[] = {
        {"circle inside", makeDim<CDimCircle>({{8, 10}, {12, 10}}), 4.0 * pi, 4.0 * pi},
        // Its box (16..24) overlaps the rectangle; its centre (20,20) lies outside the circle.
        {"circle in the corner", makeDim<CDimCircle>({{16, 20}, {24, 20}}), 16.0 * pi, 0.0},
        // Centre (17,10), 7 from the ROI centre: counted, though it reaches past the edge.
        {"circle across the edge", makeDim<CDimCircle>({{11, 10}, {23, 10}}), 36.0 * pi, 36.0 * pi},
        {"circle outside", makeDim<CDimCircle>({{30, 30}, {34, 30}}), 0.0, 0.0},
        // Only the part inside counts; the circular flag is not used.
        {"rectangle half out", makeDim<CDimRect>({{15, 5}, {25, 10}}), 30.0, 30.0},
        {"rectangle drawn up, half out", makeDim<CDimRect>({{15, 10}, {25, 5}}), 30.0, 30.0},
        {"rectangle drawn left, half out", makeDim<CDimRect>({{25, 5}, {15, 10}}), 30.0, 30.0},
        {"rectangle outside", makeDim<CDimRect>({{30, 30}, {40, 40}}), 0.0, 0.0},
        // A polygon counts whole when any point is inside.
        {"polygon with one corner in", closedPolygon({{18, 18}, {30, 18}, {30, 30}, {18, 30}}), 144.0, 0.0},
        {"polygon outside", closedPolygon({{30, 30}, {40, 30}, {40, 40}}), 0.0, 0.0},
        {"line", makeDim<CDimLine>({{1, 1}, {5, 5}}), 0.0, 0.0},
    };
    // Every shape is measured against one ROI twice, as a rectangle and as a circle. Unit scales
    // keep the expected values in plain pixels.
    for (const Case& c : cases) {
        // Against the rectangle, a rectangle is clipped: 15..25 becomes 15..21, which is 6 by 5,
        // so 30. A circle or polygon that touches the ROI counts whole, so the corner circle gives
        // all of 16 pi.
        EXPECT_NEAR(c.dim->GetAreaInROI(roi, false, 1.0, 1.0), c.inRect, 1e-9) << c.what;
        // Against the circle, the corner polygon scores 0. Its inside corner (18,18) lies
        // sqrt(128), about 11.3, from (10,10), which is beyond 10.5.
        EXPECT_NEAR(c.dim->GetAreaInROI(roi, true, 1.0, 1.0), c.inCircle, 1e-9) << c.what;
    }
}

// Each shape defines its own centre. The integer result is the exact centre with each coordinate
// truncated toward zero.
TEST(DimMeasure, Centres) {
    struct Case {
        const char* what;
        std::unique_ptr<CDim> dim;
        CPoint centre;
        double x, y;
    };
    Case cases[] = {
        {"base: point 0", makeDim<CDim>({{4, 7}, {10, 10}}), {4, 7}, 4.0, 7.0},
        {"empty", makeDim<CDim>({}), {0, 0}, 0.0, 0.0},
        {"line: midpoint of the ends", makeDim<CDimLine>({{0, 0}, {9, 9}, {5, 3}}), {2, 1}, 2.5, 1.5},
        {"line drawn left and up", makeDim<CDimLine>({{0, 0}, {-5, -3}}), {-2, -1}, -2.5, -1.5},
        {"line of one point", makeDim<CDimLine>({{6, 2}}), {6, 2}, 6.0, 2.0},
        {"circle", makeDim<CDimCircle>({{1, 1}, {6, 4}}), {3, 2}, 3.5, 2.5},
        {"circle of one point", makeDim<CDimCircle>({{1, 1}}), {1, 1}, 1.0, 1.0},
        {"rectangle: middle of the box", makeDim<CDimRect>({{0, 0}, {5, 3}}), {2, 1}, 2.5, 1.5},
        {"rectangle drawn left", makeDim<CDimRect>({{5, 0}, {0, 3}}), {2, 1}, 2.5, 1.5},
        {"square", closedPolygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), {5, 5}, 5.0, 5.0},
        {"triangle", closedPolygon({{0, 0}, {4, 0}, {0, 3}}), {1, 1}, 4.0 / 3.0, 1.0},
        {"polygon just begun", makeDim<CDimPolygon>({{7, 8}}), {7, 8}, 7.0, 8.0},
        {"empty polygon", makeDim<CDimPolygon>({}), {0, 0}, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        // The outputs start at -1 so that the empty cases prove that (0,0) is written, not left
        // untouched.
        double x = -1, y = -1;
        // For a line the centre is the midpoint of its first and last points, whatever lies
        // between. (0,0) to (-5,-3) gives -2.5,-1.5 and the point (-2,-1).
        EXPECT_EQ(c.dim->GetCentre(&x, &y), c.centre) << c.what;
        EXPECT_DOUBLE_EQ(x, c.x) << c.what;
        EXPECT_DOUBLE_EQ(y, c.y) << c.what;
        // The overload without outputs must give the same truncated point.
        EXPECT_EQ(c.dim->GetCentre(), c.centre) << c.what;
    }
}

TEST(DimMeasure, PointsAlongTheChord) {
    const auto line = makeDim<CDimLine>({{0, 0}, {30, 0}, {30, 40}});
    CPoint p(-1, -1);
    // The point lies on the chord from the first to the last point, (0,0) to (30,40), not on the
    // bent path.
    line->GetPointAtFraction(0.5, &p);
    EXPECT_EQ(p, CPoint(15, 20));
    line->GetPointAtFraction(0.33, &p);
    EXPECT_EQ(p, CPoint(9, 13)); // 9.9 and 13.2 truncated
    // Distance counts along the path (70), the point lies on the chord.
    line->GetPointAtDistance(35, &p);
    EXPECT_EQ(p, CPoint(15, 20));
    const auto back = makeDim<CDimLine>({{0, 0}, {-10, -5}});
    back->GetPointAtFraction(0.5, &p);
    EXPECT_EQ(p, CPoint(-5, -2)); // -2.5 toward zero
    // Without length every distance is at the start.
    const auto still = makeDim<CDimLine>({{4, 4}, {4, 4}});
    still->GetPointAtDistance(10, &p);
    EXPECT_EQ(p, CPoint(4, 4));
    const auto one = makeDim<CDimLine>({{6, 1}});
    one->GetPointAtDistance(10, &p);
    EXPECT_EQ(p, CPoint(6, 1));
    p = CPoint(-1, -1);
    // An empty line writes nothing, so p keeps its sentinel.
    makeDim<CDimLine>({})->GetPointAtFraction(0.5, &p);
    EXPECT_EQ(p, CPoint(-1, -1));
    // A null output pointer must be accepted without a write.
    line->GetPointAtFraction(0.5, nullptr);
}

TEST(DimMeasure, Perpendiculars) {
    const auto line = makeDim<CDimLine>({{0, 0}, {10, 0}});
    // Colour and width are set on the source so the copies can show which one carries over.
    line->colour = 0x123456;
    line->width = 5;
    struct Case {
        int32_t length;
        std::vector<CPoint> expected;
    };
    // The perpendicular crosses the chord's midpoint (5,0). A length of 4 gives 2 to each side. A
    // length of 0 or below falls back to the line's own length, 10.
    const Case cases[] = {{0, {{5, 5}, {5, -5}}}, {4, {{5, 2}, {5, -2}}}, {-3, {{5, 5}, {5, -5}}}};
    for (const Case& c : cases) {
        std::unique_ptr<CDimLine> perp(line->CreatePerpendicular(c.length));
        EXPECT_EQ(perp->points, c.expected) << c.length;
        EXPECT_EQ(perp->colour, 0x123456u);
        // Width is always reset to 1, whatever the source width.
        EXPECT_EQ(perp->width, 1);
    }
    // A polyline: the factor uses the path length (20), the chord runs (0,0)-(10,10).
    const auto bent = makeDim<CDimLine>({{0, 0}, {0, 10}, {10, 10}});
    std::unique_ptr<CDimLine> perp(bent->CreatePerpendicular(0));
    EXPECT_EQ(perp->points, (std::vector<CPoint>{{0, 10}, {10, 0}}));
    // The half chord (5,5), turned 90 degrees, is scaled by 10/20. That puts the ends at (2.5,7.5)
    // and (7.5,2.5), which truncate to (2,7) and (7,2).
    perp.reset(bent->CreatePerpendicular(10));
    EXPECT_EQ(perp->points, (std::vector<CPoint>{{2, 7}, {7, 2}}));
    // No length: a line of no length at the point, not one at infinity.
    perp.reset(makeDim<CDimLine>({{3, 3}, {3, 3}})->CreatePerpendicular(8));
    EXPECT_EQ(perp->points, (std::vector<CPoint>{{3, 3}, {3, 3}}));
    // A single point gives a result that holds only (0,0), not the line's point.
    perp.reset(makeDim<CDimLine>({{3, 3}})->CreatePerpendicular(8));
    EXPECT_EQ(perp->points, (std::vector<CPoint>{{0, 0}}));

    CDimLine a, b;
    // A starts with a stray point so the test shows its contents are replaced, not appended to.
    a.AddPoint({99, 99});
    makeDim<CDimLine>({{2, 3}, {9, 9}, {6, 4}})->MakePerpendiculars(&a, &b);
    // From the first point (2,3), the chord step (4,1) is turned to (-1,4) for a and to (1,-4) for
    // b. Each side is one chord long.
    EXPECT_EQ(a.points, (std::vector<CPoint>{{2, 3}, {1, 7}}));
    EXPECT_EQ(b.points, (std::vector<CPoint>{{2, 3}, {3, -1}}));
    // A single-point source leaves both outputs as they were.
    makeDim<CDimLine>({{2, 3}})->MakePerpendiculars(&a, &b);
    EXPECT_EQ(a.points.size(), 2u);
    // With b null, a is not touched either.
    line->MakePerpendiculars(&a, nullptr);
    EXPECT_EQ(a.points, (std::vector<CPoint>{{2, 3}, {1, 7}}));
}

TEST(DimMeasure, MovingRotatingScaling) {
    auto line = makeDim<CDimLine>({{1, 1}, {3, 4}});
    // The first point lands on the target and the others keep their offsets from it.
    line->MoveTo({10, 10});
    EXPECT_EQ(line->points, (std::vector<CPoint>{{10, 10}, {12, 13}}));

    struct Rot {
        double angle, cx, cy;
        CPoint from, to;
    };
    // A positive angle turns counter-clockwise on the screen (y down).
    const Rot rots[] = {{pi / 2, 0, 0, {10, 0}, {0, -10}},
                        {pi, 0, 0, {10, 3}, {-10, -3}},
                        {pi / 4, 0, 0, {10, 0}, {7, -7}},
                        {-pi / 2, 5, 5, {10, 5}, {5, 10}},
                        {pi / 2, 0.5, 0.5, {1, 0}, {0, 0}}};
    // The centre may be fractional. Take (1,0) about (0.5,0.5): the offset (0.5,-0.5) turns a
    // quarter to (-0.5,-0.5), which ends at (0,0).
    for (const Rot& r : rots) {
        auto p = makeDim<CDimLine>({r.from});
        p->Rotate(r.angle, r.cx, r.cy);
        EXPECT_EQ(p->points[0], r.to) << r.angle << " " << r.from.x << "," << r.from.y;
    }

    auto scaled = makeDim<CDimLine>({{5, -7}, {9, 9}});
    // The coordinates are multiplied by 2/3 and truncated toward zero. So 5 gives 3.33, then 3,
    // and -7 gives -4.67, then -4.
    scaled->Scale(2, 3);
    EXPECT_EQ(scaled->points, (std::vector<CPoint>{{3, -4}, {6, 6}}));
    scaled->Scale(1, 0); // no division by zero: unchanged
    EXPECT_EQ(scaled->points, (std::vector<CPoint>{{3, -4}, {6, 6}}));

    // Moves and rotations rebuild the box.
    auto rect = makeDim<CDimRect>({{0, 0}, {4, 2}});
    rect->MoveTo({10, 20});
    EXPECT_EQ(rect->box, CRect(10, 20, 14, 22));
    rect->Rotate(pi, 12, 21);
    // A half turn about the box's middle swaps the corners. The box is rebuilt from the points as
    // they stand, not normalised.
    EXPECT_EQ(rect->box, CRect(14, 22, 10, 20));
}

TEST(DimMeasure, PointRulesOfTheShapes) {
    // Both two-point shapes are checked through the base pointer. The unique_ptr owns each one for
    // the loop body.
    for (CDim* shape : {static_cast<CDim*>(new CDimCircle), static_cast<CDim*>(new CDimRect)}) {
        std::unique_ptr<CDim> owner(shape);
        EXPECT_EQ(shape->AddPoint({1, 2}), 0);
        EXPECT_EQ(shape->AddPoint({5, 8}), -1); // the second point completes the shape
        EXPECT_EQ(shape->AddPoint({9, 9}), -1);
        EXPECT_EQ(shape->points, (std::vector<CPoint>{{1, 2}, {5, 8}}));
    }
    CDimLine line({4, 4});
    // AddPoint on a line returns the new point's index. The constructor supplied index 0.
    EXPECT_EQ(line.AddPoint({5, 5}), 1);
    EXPECT_EQ(line.AddPoint({6, 6}), 2);
    // RemovePoint returns how many points are left: 3 minus 1.
    EXPECT_EQ(line.RemovePoint(1), 2);
    EXPECT_EQ(line.points, (std::vector<CPoint>{{4, 4}, {6, 6}}));
    // An out-of-range index removes nothing and still returns the count.
    EXPECT_EQ(line.RemovePoint(7), 2);
    line.RemoveAllPoints();
    EXPECT_TRUE(line.points.empty());

    CDimCircle circle({0, 0});
    EXPECT_EQ(circle.box, CRect());
    circle.AddPoint({10, 0});
    // The circle's box is the square whose side is the diameter, centred on the midpoint (5,0).
    EXPECT_EQ(circle.box, CRect(0, -5, 10, 5));
    circle.RemovePoint(1);
    // Going back to one point empties the box again.
    EXPECT_EQ(circle.box, CRect());
    CDimRect rect({7, 7});
    rect.AddPoint({2, 3});
    EXPECT_EQ(rect.box, CRect(7, 7, 2, 3)); // as given

    // A polygon closes once it has three points, and only once.
    CDimPolygon poly({0, 0});
    poly.AddPoint({4, 0});
    // With only two points, Close does nothing.
    poly.Close();
    EXPECT_EQ(poly.points.size(), 2u);
    poly.AddPoint({0, 3});
    poly.Close();
    poly.Close();
    EXPECT_EQ(poly.points, (std::vector<CPoint>{{0, 0}, {4, 0}, {0, 3}, {0, 0}}));
}

TEST(DimMeasure, HitsAndRectangles) {
    const CDimLine line({10, 20});
    struct Case {
        CPoint p;
        bool hit;
    };
    const Case cases[] = {
        {{10, 20}, true}, {{13, 17}, true}, {{7, 23}, true}, {{14, 20}, false}, {{10, 16}, false}};
    // The hit zone reaches 3 pixels on each axis. (13,17), about 4.24 away, hits, while (14,20),
    // only 4 away, misses, so the check works per axis rather than by distance.
    for (const Case& c : cases)
        EXPECT_EQ(line.HitFirstPoint(c.p), c.hit) << c.p.x << "," << c.p.y;
    EXPECT_FALSE(CDim().HitFirstPoint({0, 0}));

    const auto two = makeDim<CDimLine>({{0, 0}, {9, 9}});
    // The right edge is excluded. x=9 passes when right is 10 and fails when right is 9.
    EXPECT_TRUE(two->IsInRect(CRect(0, 0, 10, 10)));
    EXPECT_FALSE(two->IsInRect(CRect(0, 0, 9, 10)));
    // A shape with no points is never inside.
    EXPECT_FALSE(CDim().IsInRect(CRect(0, 0, 10, 10)));
}

TEST(DimMeasure, ClonesKeepClassAndFields) {
    std::unique_ptr<CDim> items[] = {
        makeDim<CDim>({{1, 1}, {2, 2}}), makeDim<CDimLine>({{1, 1}, {5, 1}, {5, 5}}),
        makeDim<CDimCircle>({{0, 0}, {10, 0}}), makeDim<CDimRect>({{0, 0}, {3, 4}}),
        makeDim<CDimPolygon>({{0, 0}, {4, 0}, {0, 3}})};
    for (auto& item : items) {
        item->colour = 0xABCDEF;
        item->width = 4;
        item->label = "cell";
        item->selected = true;
        // The clone keeps its class, style, label and points, but selection is not copied.
        std::unique_ptr<CDim> copy(item->Clone());
        EXPECT_EQ(copy->GetRuntimeClass(), item->GetRuntimeClass());
        EXPECT_EQ(copy->colour, item->colour);
        EXPECT_EQ(copy->width, 4);
        EXPECT_EQ(copy->label, "cell");
        EXPECT_FALSE(copy->selected);
        EXPECT_EQ(copy->points, item->points);
    }
    // The copy is recalculated with its width.
    std::unique_ptr<CDimLine> line(static_cast<CDimLine*>(items[1]->Clone()));
    // The clone's outline is rebuilt straight away: a three-point line of width 4 gives six
    // outline points.
    EXPECT_EQ(line->outline.size(), 6u);
    std::unique_ptr<CDimCircle> circle(static_cast<CDimCircle*>(items[2]->Clone()));
    // The circle clone's box is rebuilt from its diameter, as in the point-rule test.
    EXPECT_EQ(circle->box, CRect(0, -5, 10, 5));
}
