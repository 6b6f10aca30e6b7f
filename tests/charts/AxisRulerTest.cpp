// The ruler scales: which step and subdivision they choose for a scale
// (decimal and time, several ranges), the ticks and labels they draw, and the
// scales they refuse.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "charts/AxisRuler.h"
#include "charts/ScreenTrace.h"
#include "shell/res/ProgramStrings.h"
#include "signal/ZZTrace.h"

namespace {

// A fixed-pitch font eight pixels wide, sixteen high.
AxisTextMetrics font8x16() {
    AxisTextMetrics tm;
    tm.avgCharWidth = 8;
    tm.height = 16;
    return tm;
}

struct RecordingAxisCanvas : CAxisCanvas {
    struct TextAt {
        CPoint p;
        Align align;
        std::string text;
    };
    std::vector<std::pair<CPoint, CPoint>> lines;
    std::vector<TextAt> texts;
    void Line(CPoint a, CPoint b) override { lines.emplace_back(a, b); }
    int32_t TextWidth(const std::string& text) override { return 8 * int32_t(text.size()); }
    void Text(CPoint p, Align align, const std::string& text) override { texts.push_back({p, align, text}); }

    // Positions of the ticks of a length, along x (horizontal ruler) or y.
    std::vector<int32_t> ticks(int32_t length, bool alongX) const {
        std::vector<int32_t> out;
        for (const auto& [a, b] : lines) {
            const int32_t reach = alongX ? b.y - a.y : a.x - b.x;
            if (reach == length) out.push_back(alongX ? a.x : a.y);
        }
        return out;
    }
};

class AxisRuler : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterProgramStrings(); }
};

TEST_F(AxisRuler, TimeStepsAndUnits) {
    struct Case {
        double secondsPerPixel;
        double step;
        int32_t subdivisions;
        const char* units;
        double unitScale;
    };
    // capsCharWidth 8: majors wanted 56 to 144 pixels apart, minors at least 8
    const Case cases[] = {
        {0.01, 1.0, 10, "seconds", 0.01},       // span 1.44 s: the time table
        {0.1, 10.0, 10, "seconds", 0.1},        // 5.6 .. 14.4 s
        {0.005, 0.5, 10, "seconds", 0.005},     // span 0.72 s: the decimal table
        {1.0, 1.0, 5, "minutes", 1.0 / 60},     // 0.93 .. 2.4 min
        {5.0, 10.0, 10, "minutes", 5.0 / 60},   // 4.67 .. 12 min
        {100.0, 2.0, 4, "hours", 100.0 / 3600}, // 1.56 .. 4 h
    };
    for (const Case& c : cases) {
        CXAxis axis;
        axis.SetTextMetrics(font8x16());
        ASSERT_TRUE(axis.setScale(c.secondsPerPixel));
        SCOPED_TRACE(c.secondsPerPixel);
        EXPECT_DOUBLE_EQ(axis.step, c.step);
        EXPECT_EQ(axis.subdivisions, c.subdivisions);
        EXPECT_EQ(axis.units, c.units);
        EXPECT_NEAR(axis.unitScale, c.unitScale, 1e-15);
        EXPECT_DOUBLE_EQ(axis.scale, c.secondsPerPixel);
    }
}

TEST_F(AxisRuler, DecimalStepsOfTheValueRuler) {
    struct Case {
        double unitsPerPixel, step;
        int32_t subdivisions, decimals;
    };
    // lineHeight 16: majors wanted 33 to 128 pixels apart
    const Case cases[] = {
        {1.0, 100, 10, 0},  {0.01, 1, 10, 0}, {0.02, 1, 5, 0},   {0.05, 2, 4, 0},
        {3e-4, 0.01, 2, 2}, {2.5, 100, 5, 0}, {1e6, 1e8, 10, 0},
    };
    for (const Case& c : cases) {
        CYAxis axis;
        axis.SetTextMetrics(font8x16());
        EXPECT_EQ(axis.minSpacing, 33);
        EXPECT_EQ(axis.maxSpacing, 128);
        ASSERT_TRUE(axis.setScale(c.unitsPerPixel));
        SCOPED_TRACE(c.unitsPerPixel);
        EXPECT_NEAR(axis.step, c.step, c.step * 1e-12);
        EXPECT_EQ(axis.subdivisions, c.subdivisions);
        EXPECT_EQ(AxisDecimals(axis.step), c.decimals);
        const double pixels = axis.step / axis.unitScale;
        EXPECT_GT(pixels, 33);
        EXPECT_LT(pixels, 128);
    }
}

TEST_F(AxisRuler, DecimalsOfLabels) {
    struct Case {
        double step;
        int32_t decimals;
    };
    for (const Case& c : {Case{1, 0}, Case{20, 0}, Case{0.5, 1}, Case{0.25, 1}, Case{0.05, 2},
                          Case{0.1 * 0.1, 2}, Case{0.001, 3}, Case{0, 0}, Case{-0.5, 0}})
        EXPECT_EQ(AxisDecimals(c.step), c.decimals) << c.step;
}

// A negative, zero or infinite scale used to send the step search round for ever.
TEST_F(AxisRuler, UnusableScalesAreRefused) {
    const double bad[] = {0.0,
                          -0.01,
                          -1e300,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::nan("")};
    for (double s : bad) {
        for (bool time : {true, false}) {
            SCOPED_TRACE(testing::Message() << s << (time ? " time" : " decimal"));
            CXAxis axis;
            axis.timeAxis = time;
            axis.SetTextMetrics(font8x16());
            ASSERT_TRUE(axis.setScale(0.01));
            const double step = axis.step;
            EXPECT_FALSE(axis.setScale(s));
            EXPECT_DOUBLE_EQ(axis.step, step);
            EXPECT_DOUBLE_EQ(axis.scale, 0.01);
            // the search itself stops too, with the fallback step
            EXPECT_EQ(axis.findfactor(s, kDecimalFactors, 3), -1);
            EXPECT_EQ(axis.findfactor(s, kTimeFactors, 6), -1);
        }
    }
    // a ruler whose font is not known yet has no spacing to search in
    CYAxis bare;
    EXPECT_TRUE(bare.setScale(100.0));
    EXPECT_DOUBLE_EQ(bare.step, 1.0);
    EXPECT_EQ(bare.subdivisions, 1);
    bare.length = 300;
    RecordingAxisCanvas dc;
    bare.Draw(dc); // every tick would fall within a pixel of the next: none drawn
    EXPECT_EQ(dc.lines.size(), 1u);
}

TEST_F(AxisRuler, TimeRulerDrawsTicksLabelsAndUnits) {
    CXAxis axis;
    axis.SetTextMetrics(font8x16());
    axis.unitsMargin = 2;
    axis.length = 400;
    axis.setScale(0.01); // one second every 100 pixels, ten minors each
    RecordingAxisCanvas dc;
    axis.Draw(dc);
    EXPECT_EQ(dc.lines.front(), std::make_pair(CPoint(0, 0), CPoint(400, 0)));
    EXPECT_EQ(dc.ticks(axis.majorTickLength, true), (std::vector<int32_t>{0, 100, 200, 300}));
    EXPECT_EQ(dc.ticks(axis.minorTickLength, true).size(), 40u);
    // the label at 200 would run into "seconds" at the centre and is left out
    ASSERT_EQ(dc.texts.size(), 4u);
    EXPECT_EQ(dc.texts[0].text, "0     ");
    EXPECT_EQ(dc.texts[0].p, CPoint(1, axis.minorTickLength));
    EXPECT_EQ(dc.texts[1].text, "1     ");
    EXPECT_EQ(dc.texts[2].text, "3     ");
    EXPECT_EQ(dc.texts[2].p, CPoint(301, axis.minorTickLength));
    EXPECT_EQ(dc.texts[3].text, "seconds");
    EXPECT_EQ(dc.texts[3].p, CPoint(200, axis.thickness - 2));
    EXPECT_EQ(dc.texts[3].align, CAxisCanvas::LeftBottom);

    // scrolled by 250 pixels, at 0.05 s steps
    axis.origin = 250;
    axis.setScale(0.0005);
    RecordingAxisCanvas scrolled;
    axis.Draw(scrolled);
    EXPECT_DOUBLE_EQ(axis.step, 0.05);
    EXPECT_EQ(scrolled.ticks(axis.majorTickLength, true), (std::vector<int32_t>{50, 150, 250, 350}));
    ASSERT_EQ(scrolled.texts.size(), 4u);
    EXPECT_EQ(scrolled.texts[0].text, "0.15  ");
    EXPECT_EQ(scrolled.texts[0].p, CPoint(51, axis.minorTickLength));
    EXPECT_EQ(scrolled.texts[1].text, "0.20  ");
    EXPECT_EQ(scrolled.texts[2].text, "0.30  "); // 0.25 at 250 meets the unit name
}

// The x ruler shows the first trace's x units: times in the unit their span asks for,
// any other units as they stand, with decimal steps in those units.
TEST_F(AxisRuler, TheTimeRulerShowsTheXUnitsOfItsTrace) {
    struct Case {
        const char* xUnits;
        const char* shown;
        double step;
        double unitScale;
    };
    // One unit per pixel, majors wanted 56 to 144 pixels apart.
    const Case cases[] = {
        {"", "minutes", 1.0, 1.0 / 60},
        {"s", "minutes", 1.0, 1.0 / 60},
        {"um", "um", 100.0, 1.0},
        {"level", "level", 100.0, 1.0},
        {"correlation limit", "correlation limit", 100.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xUnits);
        // A ruler that showed the other kind of axis before: nothing of it is left.
        for (const char* before : {"", "pixel"}) {
            CXAxis axis;
            axis.SetTextMetrics(font8x16());
            axis.unitsMargin = 2;
            axis.length = 400;
            axis.SetXUnits(before, IsTimeUnits(before));
            ASSERT_TRUE(axis.setScale(1.0));
            axis.SetXUnits(c.xUnits, IsTimeUnits(c.xUnits));
            EXPECT_EQ(axis.name, c.xUnits);
            EXPECT_DOUBLE_EQ(axis.step, c.step);
            EXPECT_NEAR(axis.unitScale, c.unitScale, 1e-15);
            RecordingAxisCanvas dc;
            axis.Draw(dc);
            ASSERT_FALSE(dc.texts.empty());
            EXPECT_EQ(dc.texts.back().text, c.shown);
            EXPECT_EQ(dc.texts.front().text, "0     ");
            // Zooming keeps the units.
            ASSERT_TRUE(axis.setScale(0.1));
            EXPECT_EQ(axis.units, c.shown == std::string("minutes") ? "seconds" : c.shown);
        }
    }
}

TEST_F(AxisRuler, ValueRulerDrawsUpwardsAroundTheTraceOffset) {
    CYAxis axis;
    axis.SetTextMetrics(font8x16());
    axis.unitsMargin = 2;
    axis.length = 200;
    axis.units = "mV";
    axis.setScale(1.0); // 100 a step, 100 pixels apart
    RecordingAxisCanvas dc;
    axis.Draw(dc);
    const int32_t x0 = axis.thickness - 1;
    EXPECT_EQ(dc.lines.front(), std::make_pair(CPoint(x0, 0), CPoint(x0, -200)));
    EXPECT_EQ(dc.ticks(axis.majorTickLength, false), (std::vector<int32_t>{0, -100}));
    ASSERT_EQ(dc.texts.size(), 3u);
    EXPECT_EQ(dc.texts[0].text, "     0");
    EXPECT_EQ(dc.texts[1].text, "   100");
    EXPECT_EQ(dc.texts[1].p, CPoint(x0 - axis.majorTickLength, -100));
    // the unit name moves off the label at its place
    EXPECT_EQ(dc.texts[2].text, "mV");
    EXPECT_EQ(dc.texts[2].p, CPoint(2 + 2, -116));

    // the trace shifted up by 50 pixels: zero sits at -50, negative values below it
    axis.origin = 50;
    RecordingAxisCanvas shifted;
    axis.Draw(shifted);
    EXPECT_EQ(shifted.ticks(axis.majorTickLength, false), (std::vector<int32_t>{-50, -150}));
    EXPECT_EQ(shifted.texts[0].text, "     0");
    EXPECT_EQ(shifted.ticks(axis.minorTickLength, false).size(), 20u);
}

TEST_F(AxisRuler, RulersTakeTheirScaleFromAScreenTrace) {
    ZZTrace trace(SAMPLE_S16, 100);
    trace.setName("flow");
    trace.setUnits("PU");
    trace.displayXScale = 0.01;
    trace.displayYScale = 0.02;
    trace.displayYOffset = 30;
    CScreenTrace s(&trace);
    s.Recompute();
    CYAxis y;
    y.SetTextMetrics(font8x16());
    y.SetFromScreenTrace(&s);
    EXPECT_EQ(y.origin, 30);
    EXPECT_DOUBLE_EQ(y.scale, 0.02);
    EXPECT_EQ(y.name, "flow");
    EXPECT_EQ(y.units, "PU");
    CXAxis x;
    x.SetTextMetrics(font8x16());
    x.SetFromScreenTrace(&s);
    EXPECT_DOUBLE_EQ(x.scale, 0.01);
    x.SetFromScreenTrace(nullptr);
    EXPECT_DOUBLE_EQ(x.scale, 0.01);
}

} // namespace
