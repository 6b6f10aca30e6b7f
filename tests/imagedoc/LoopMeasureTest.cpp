// Nailfold loops: the straight-line fit, and the loop measurement over lines whose widths
// come from a scripted measurer, so each row, outline and summary value can be checked
// against numbers worked out by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "imagedoc/Dim.h"
#include "imagedoc/DimList.h"
#include "imagedoc/LoopMeasure.h"

namespace {

TEST(LinearFitTest, FitsAndRefusesWhatHasNoSlope) {
    struct Case {
        const char* what;
        std::vector<double> x, y;
        int result;
        double slope, intercept, r;
    };
    const Case cases[] = {
        {"a rising line", {0, 1, 2, 5}, {3, 5, 7, 13}, 0, 2.0, 3.0, 1.0},
        {"a falling line", {10, 20, 30}, {5, 3, 1}, 0, -0.2, 7.0, -1.0},
        {"scattered", {0, 1, 2, 3}, {0, 1, 1, 3}, 0, 0.9, -0.1, 4.5 / std::sqrt(4.75 * 5.0)},
        // Every loop on one row: the line is level and there is no correlation to speak of.
        {"one row", {100, 200, 300}, {40, 40, 40}, 0, 0.0, 40.0, 0.0},
        {"one point", {7}, {9}, 1, 0.0, 0.0, 0.0},
        {"one column", {50, 50, 50}, {1, 2, 3}, 1, 0.0, 0.0, 0.0},
        {"nothing", {}, {}, 1, 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double slope = -9, intercept = -9, r = -9;
        EXPECT_EQ(LinearFit(int(c.x.size()), c.x.data(), c.y.data(), &slope, &intercept, &r), c.result);
        EXPECT_NEAR(slope, c.slope, 1e-12);
        EXPECT_NEAR(intercept, c.intercept, 1e-12);
        EXPECT_NEAR(r, c.r, 1e-12);
        double s2 = 0, i2 = 0;
        EXPECT_EQ(LinearFit(int(c.x.size()), c.x.data(), c.y.data(), &s2, &i2, nullptr), c.result);
        EXPECT_EQ(s2, slope);
    }
}

// Answers measurements in turn: apex, then the two limbs, line by line.
struct ScriptedLoopWidths {
    struct Answer {
        int32_t result;
        double width;
        int32_t left, right;
        std::string text;
    };
    std::deque<Answer> answers;
    std::vector<std::vector<CPoint>> asked; // the points of each line measured

    LoopWidthMeasurer measurer() {
        return [this](const CDim& line, std::string* text, double* width, int32_t* left, int32_t* right) {
            asked.push_back(line.points);
            if (answers.empty()) {
                ADD_FAILURE() << "a measurement nobody expected";
                return 0;
            }
            const Answer a = answers.front();
            answers.pop_front();
            *width = a.width;
            *left = a.left;
            *right = a.right;
            if (a.result > 0) *text = a.text;
            return a.result;
        };
    }
};

void addLine(CDimList& list, CPoint a, CPoint b) {
    const int32_t i = list.AddNew(a, CDimList::line);
    list.GetAt(i)->AddPoint(b);
}

std::vector<int32_t> allOf(const CDimList& list) {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        v.push_back(i);
    return v;
}

enum { cLine, cApex, cLoop, cLeft, cRight, cX, cY, cDensity, cFit, cCord };

class LoopMeasureTest : public ::testing::Test {
protected:
    std::vector<CResultRecord> run(const LoopMeasureInput& input, std::vector<int32_t> indices) {
        const LoopMeasure measure(input, widths.measurer());
        return measure.run(lines, indices, outlines);
    }

    CDimList lines;
    CDimList outlines;
    ScriptedLoopWidths widths;
};

TEST_F(LoopMeasureTest, OneLoopMeasuredWhole) {
    // Up from inside the loop at (100, 200) across the apex: 100 pixels long.
    addLine(lines, CPoint(100, 200), CPoint(100, 100));
    lines.GetAt(0)->width = 3;
    lines.GetAt(0)->label = "old";
    widths.answers = {
        {12, 6.0, 40, 52, "6.0 um "}, {10, 5.0, 30, 42, "5.0 um "}, {11, 5.5, 33, 46, "5.5 um "}};
    LoopMeasureInput input{"nailfold", "um", 0.5, 0.5, 640};
    std::vector<CResultRecord> seen;
    const LoopMeasure measure(input, widths.measurer());
    const std::vector<CResultRecord> rows =
        measure.run(lines, allOf(lines), outlines, [&](const CResultRecord& r) { seen.push_back(r); });

    // The limbs are measured at right angles from the first point, as wide as the line.
    ASSERT_EQ(widths.asked.size(), 3u);
    EXPECT_EQ(widths.asked[1], (std::vector<CPoint>{{100, 200}, {200, 200}}));
    EXPECT_EQ(widths.asked[2], (std::vector<CPoint>{{100, 200}, {0, 200}}));
    EXPECT_EQ(lines.GetAt(0)->label, "w=6.0 um \n5.0 um \n5.5 um ");
    EXPECT_EQ(lines.current, 0);

    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].m_values, rows[0].m_values);
    const CResultRecord& loop = rows[0];
    EXPECT_EQ(loop.m_text1, "nailfold");
    EXPECT_EQ(loop.m_text2, "um");
    // Apex band 40-52: its centre 46 pixels up the line; the loop 42 + 46 pixels, 44 um across.
    EXPECT_EQ(loop.m_values, (std::vector<double>{1, 6.0, 44, 5.0, 5.5, 100, 154, 0, 0, 0}));

    // The outline runs from the apex's outer edge to the outer edges of the limbs.
    ASSERT_EQ(outlines.GetCount(), 2);
    EXPECT_NE(dynamic_cast<const CDimPolygon*>(outlines.GetAt(0)), nullptr);
    EXPECT_EQ(outlines.GetAt(0)->points, (std::vector<CPoint>{{100, 148}, {142, 200}, {54, 200}}));
    EXPECT_EQ(outlines.GetAt(1)->points, (std::vector<CPoint>{{100, 154}}));

    // One loop: no line to fit, no density, no chord.
    const CResultRecord& summary = rows[1];
    EXPECT_EQ(summary.m_values, (std::vector<double>{1, 6.0, 44, 5.0, 5.5, 0, 0, 0, 0, 0}));
}

TEST(LoopMeasureUnits, TheLoopWidthKeepsItsFractionInAnyUnits) {
    struct Case {
        const char* units;
        double perPixel;
        int32_t rightA, rightB;
        double loop, mean;
    };
    const Case cases[] = {
        {"um", 0.5, 42, 46, 44.0, 44.0},      {"um", 0.3, 42, 46, 26.4, 26.4},
        {"mm", 0.0005, 42, 46, 0.044, 0.044}, // no longer 0 and left out of the mean
        {"mm", 0.0005, 1, 0, 0.0005, 0.0},    // a pixel across: no loop found
        {"um", 2.0, 0, 0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.units) + " " + std::to_string(c.perPixel));
        CDimList lines, outlines;
        addLine(lines, CPoint(100, 200), CPoint(100, 100));
        ScriptedLoopWidths widths;
        widths.answers = {
            {12, 6.0, 40, 52, "6 "}, {10, 5.0, 30, c.rightA, "5 "}, {11, 5.5, 33, c.rightB, "5.5 "}};
        const LoopMeasure measure(LoopMeasureInput{"nailfold", c.units, c.perPixel, c.perPixel, 640},
                                  widths.measurer());
        const std::vector<CResultRecord> rows = measure.run(lines, allOf(lines), outlines);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_NEAR(rows[0].m_values[cLoop], c.loop, 1e-12);
        EXPECT_NEAR(rows[1].m_values[cLoop], c.mean, 1e-12);
    }
}

TEST_F(LoopMeasureTest, LoopsFromLeftToRightAndTheFittedLine) {
    // Apex centres at x = 300, 100, 200 and y = 50, 10, 30: one straight line.
    const CPoint centres[] = {{300, 50}, {100, 10}, {200, 30}};
    for (const CPoint& c : centres) {
        addLine(lines, CPoint(c.x, c.y + 20), CPoint(c.x, c.y - 20));
        // The band 15-25 along the 40-pixel line centres 20 up: on c.
        widths.answers.push_back({10, 10.0, 15, 25, "10 "});
        widths.answers.push_back({-1, 0.0, 0, 9, ""});
        widths.answers.push_back({0, 0.0, 0, 11, ""});
    }
    const std::vector<CResultRecord> rows = run({"n", "pixel", 1.0, 2.0, 1000}, allOf(lines));
    ASSERT_EQ(rows.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[size_t(i)].m_values[cX], centres[i].x);
        EXPECT_EQ(rows[size_t(i)].m_values[cY], centres[i].y);
        EXPECT_EQ(rows[size_t(i)].m_values[cLeft], 0.0);
        EXPECT_EQ(rows[size_t(i)].m_values[cRight], 0.0);
        // (9 + 11) pixels of a line 2 units a pixel long.
        EXPECT_EQ(rows[size_t(i)].m_values[cLoop], 40.0);
    }
    ASSERT_EQ(outlines.GetCount(), 5);
    EXPECT_EQ(outlines.GetAt(3)->points, (std::vector<CPoint>{{100, 10}, {200, 30}, {300, 50}}));
    // y = 0.2 x + -10 across the 1000-pixel image.
    EXPECT_EQ(outlines.GetAt(4)->points, (std::vector<CPoint>{{0, -10}, {1000, 190}}));

    const std::vector<double>& s = rows[3].m_values;
    EXPECT_EQ(s[cLine], 3);
    EXPECT_EQ(s[cApex], 10.0);
    EXPECT_EQ(s[cLoop], 40.0);
    // No limb measured: their means are 0, not 0 / 0.
    EXPECT_EQ(s[cLeft], 0.0);
    EXPECT_EQ(s[cRight], 0.0);
    EXPECT_NEAR(s[cX], 0.2, 1e-12);
    EXPECT_NEAR(s[cY], -10.0, 1e-12);
    EXPECT_NEAR(s[cDensity], 3 * 1000.0 / std::hypot(1000.0 * 1.0, 200.0 * 2.0), 1e-9);
    EXPECT_NEAR(s[cFit], 1.0, 1e-12);
    // The loops lie on one straight line: the chord is the whole position line.
    EXPECT_NEAR(s[cCord], 1.0, 1e-12);
}

TEST_F(LoopMeasureTest, TheChordTakesEachEndsOwnPosition) {
    // Sorted by x the ends are the third and the second measured: their own y, not the
    // y of the first and last measured.
    const CPoint centres[] = {{200, 10}, {300, 80}, {100, 40}};
    for (const CPoint& c : centres) {
        addLine(lines, CPoint(c.x, c.y + 20), CPoint(c.x, c.y - 20));
        widths.answers.push_back({10, 10.0, 15, 25, "10 "});
        widths.answers.push_back({0, 0.0, 0, 0, ""});
        widths.answers.push_back({0, 0.0, 0, 0, ""});
    }
    const std::vector<CResultRecord> rows = run({"n", "pixel", 1.0, 1.0, 400}, allOf(lines));
    const double chord = std::hypot(200.0, 40.0);
    const double path = std::hypot(100.0, 30.0) + std::hypot(100.0, 70.0);
    EXPECT_NEAR(rows.back().m_values[cCord], chord / path, 1e-12);
}

TEST_F(LoopMeasureTest, LoopsOnOneRowGiveALevelLineAndNoNonsense) {
    for (int32_t x : {50, 150, 250, 350}) {
        addLine(lines, CPoint(x, 120), CPoint(x, 80));
        widths.answers.push_back({10, 10.0, 15, 25, "10 "});
        widths.answers.push_back({0, 0.0, 0, 0, ""});
        widths.answers.push_back({0, 0.0, 0, 0, ""});
    }
    const std::vector<CResultRecord> rows = run({"n", "um", 0.5, 0.5, 400}, allOf(lines));
    const std::vector<double>& s = rows.back().m_values;
    for (double v : s)
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(s[cX], 0.0);
    EXPECT_EQ(s[cY], 100.0);
    EXPECT_EQ(s[cFit], 0.0);
    EXPECT_NEAR(s[cDensity], 4 * 1000.0 / 200.0, 1e-9);
    EXPECT_EQ(outlines.GetAt(outlines.GetCount() - 1)->points, (std::vector<CPoint>{{0, 100}, {400, 100}}));
}

TEST_F(LoopMeasureTest, ACountingPointAndAFlatLineMeasureNothing) {
    lines.AddNew(CPoint(30, 40), CDimList::countingPoint);
    addLine(lines, CPoint(60, 70), CPoint(60, 70));
    // The flat line is still asked, and answers with edges, but has no length to scale by.
    widths.answers = {{5, 2.0, 1, 3, "2 "}, {4, 1.0, 0, 6, "1 "}, {4, 1.0, 0, 7, "1 "}};
    const std::vector<CResultRecord> rows = run({"n", "um", 1.0, 1.0, 100}, allOf(lines));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].m_values, (std::vector<double>{1, 0, 0, 0, 0, 30, 40, 0, 0, 0}));
    EXPECT_EQ(rows[1].m_values, (std::vector<double>{2, 2.0, 0, 1.0, 1.0, 60, 70, 0, 0, 0}));
    for (double v : rows[2].m_values)
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(outlines.GetAt(0)->points, (std::vector<CPoint>{{30, 40}}));
    // Two loops at different x: a line is fitted.
    EXPECT_EQ(outlines.GetCount(), 4);
    EXPECT_EQ(rows[2].m_values[cLoop], 0.0);
}

TEST_F(LoopMeasureTest, EveryLoopCountsInTheFitTheDensityAndThePositionLine) {
    // 150 counting points on y = x / 2 + 10.
    for (int32_t i = 0; i < 150; ++i)
        lines.AddNew(CPoint(4 * i, 2 * i + 10), CDimList::countingPoint);
    const std::vector<CResultRecord> rows = run({"n", "pixel", 1.0, 1.0, 600}, allOf(lines));
    const std::vector<double>& s = rows.back().m_values;
    EXPECT_EQ(s[cLine], 150);
    EXPECT_NEAR(s[cX], 0.5, 1e-12);
    EXPECT_NEAR(s[cDensity], 150 * 1000.0 / std::hypot(600.0, 300.0), 1e-9);
    EXPECT_EQ(outlines.GetAt(150)->pointCount(), 150);
    EXPECT_NEAR(s[cCord], 1.0, 1e-9);
}

TEST_F(LoopMeasureTest, RunningAgainGivesTheSameOutlines) {
    addLine(lines, CPoint(100, 120), CPoint(100, 80));
    addLine(lines, CPoint(200, 130), CPoint(200, 90));
    auto script = [&] {
        for (int i = 0; i < 2; ++i) {
            widths.answers.push_back({10, 10.0, 15, 25, "10 "});
            widths.answers.push_back({8, 8.0, 4, 12, "8 "});
            widths.answers.push_back({8, 8.0, 4, 14, "8 "});
        }
    };
    script();
    run({"n", "um", 1.0, 1.0, 300}, allOf(lines));
    std::vector<std::vector<CPoint>> first;
    for (int32_t i = 0; i < outlines.GetCount(); ++i)
        first.push_back(outlines.GetAt(i)->points);
    script();
    run({"n", "um", 1.0, 1.0, 300}, allOf(lines));
    ASSERT_EQ(outlines.GetCount(), int32_t(first.size()));
    for (int32_t i = 0; i < outlines.GetCount(); ++i)
        EXPECT_EQ(outlines.GetAt(i)->points, first[size_t(i)]) << i;
    EXPECT_EQ(first.size(), 4u);
}

TEST_F(LoopMeasureTest, TheOutlinesCannotReplaceTheLinesTheyComeFrom) {
    addLine(lines, CPoint(100, 120), CPoint(100, 80));
    const LoopMeasure measure({"n", "um", 1.0, 1.0, 300}, widths.measurer());
    EXPECT_TRUE(measure.run(lines, allOf(lines), lines).empty());
    EXPECT_EQ(lines.GetCount(), 1);
    EXPECT_TRUE(widths.asked.empty());
}

} // namespace
