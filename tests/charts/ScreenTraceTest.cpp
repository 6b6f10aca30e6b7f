// Screen traces: the sample/pixel and value/height mappings, the columns a line
// draws at more than one sample per pixel against a direct computation, the
// spectrum picture and its bands, and the guards against unusable scales.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "charts/ScreenTrace.h"
#include "charts/ScreenTraceMap.h"
#include "signal/C2DTrace.h"
#include "signal/ZZTrace.h"

namespace {

// Stands in for a real canvas by recording each drawing call instead of painting, so the tests can
// inspect the points, segment ends and stretches that a screen trace produces. Colours are
// ignored.
struct RecordingScreenCanvas : CScreenTraceCanvas {
    // Holds the arguments of one StretchIndexed call. The image itself is not kept, only the
    // column range and the destination rectangle.
    struct Stretch {
        int32_t first, columns;
        CRect dest;
    };
    std::vector<std::vector<CPoint>> polylines;
    std::vector<CPoint> segments;
    std::vector<Stretch> stretches;

    // Each call is stored as a separate polyline, so tests can count how many lines one Draw
    // issued.
    void Polyline(COLORREF, std::span<const CPoint> points) override {
        polylines.emplace_back(points.begin(), points.end());
    }
    // All ends go into one flat list. A cross drawn for a point adds four ends, so tests read the
    // list in groups of four.
    void Segments(COLORREF, std::span<const CPoint> ends) override {
        segments.insert(segments.end(), ends.begin(), ends.end());
    }
    void StretchIndexed(const SpectrumImage&, int32_t first, int32_t columns, const CRect& dest) override {
        stretches.push_back({first, columns, dest});
    }
    // True only when no call of any of the three kinds was recorded.
    bool empty() const { return polylines.empty() && segments.empty() && stretches.empty(); }
};

// Builds a double trace of count samples. interval is seconds per sample, secondsPerPixel becomes
// the trace's display x scale, and startMs places the first sample in time.
std::unique_ptr<ZZTrace> makeTrace(uint32_t count, double interval, double secondsPerPixel,
                                   int32_t startMs = 0) {
    auto t = std::make_unique<ZZTrace>(SAMPLE_DOUBLE, count);
    t->sampleInterval = interval;
    t->displayXScale = secondsPerPixel;
    t->startMs = startMs;
    return t;
}

// The fixed seed makes every run draw the same values, spread over -200..200.
void fillRandom(ZZTrace& t, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-200.0, 200.0);
    for (uint32_t i = 0; i < t.data->count; ++i)
        t.data->set(i, d(rng));
}

// Worked example from the first case: a start of 500 ms at 0.2 s a pixel is 2.5 pixels, which
// rounds up to first pixel 3; ten samples at one a pixel then end at 13. The last case puts 2000
// ms at 0.1 s a pixel, giving pixel 20, and 1000 samples at ten a pixel span 100 pixels, ending at
// 120.
TEST(ScreenTraceMapping, DerivedFieldsFollowTheScales) {
    struct Case {
        int32_t startMs;
        double secondsPerPixel, interval;
        uint32_t count;
        int32_t firstPixel, lastPixel;
        double samplesPerPixel, stepSamples, pixelsPerSample;
    };
    // stepSamples is 1 where samplesPerPixel falls below 1 (the four-pixel case) and equals
    // samplesPerPixel otherwise. That four-pixel case ends at 397, not 400.
    const Case cases[] = {
        {500, 0.2, 0.2, 10, 3, 13, 1.0, 1.0, 1.0},    // 2.5 pixels rounds up to 3
        {500, 1.0, 0.5, 10, 1, 6, 2.0, 2.0, 1.0},     // 0.5 rounds up to 1
        {400, 1.0, 0.5, 10, 0, 5, 2.0, 2.0, 1.0},     // 0.4 rounds down
        {0, 0.01, 0.04, 100, 0, 397, 0.25, 1.0, 4.0}, // four pixels a sample
        {0, 0.5, 0.5, 1000, 0, 1000, 1.0, 1.0, 1.0},  // exactly one sample a pixel
        {2000, 0.1, 0.01, 1000, 20, 120, 10.0, 10.0, 1.0},
    };
    for (const Case& c : cases) {
        // Each case builds a fresh trace and screen trace, so no state carries over between cases.
        auto t = makeTrace(c.count, c.interval, c.secondsPerPixel, c.startMs);
        CScreenTrace s(t.get());
        s.Recompute();
        SCOPED_TRACE(testing::Message() << "start " << c.startMs << " s/px " << c.secondsPerPixel);
        EXPECT_EQ(s.samples, int32_t(c.count));
        EXPECT_EQ(s.firstPixel, c.firstPixel);
        EXPECT_EQ(s.lastPixel, c.lastPixel);
        EXPECT_DOUBLE_EQ(s.samplesPerPixel, c.samplesPerPixel);
        EXPECT_DOUBLE_EQ(s.stepSamples, c.stepSamples);
        EXPECT_DOUBLE_EQ(s.pixelsPerSample, c.pixelsPerSample);
    }
}

// A ring of 100 samples at one sample a pixel with head 10. Pixel x reads offset x from the head,
// so pixel 90 reaches index 0. Pixels past either end clamp to the first or last offset (indices
// 10 and 9).
TEST(ScreenTraceMapping, PixelsMapToRingIndices) {
    auto t = makeTrace(100, 0.01, 0.01);
    t->wrap = 1;
    t->head = 10;
    CScreenTrace s(t.get());
    s.Recompute();
    struct Case {
        double x, index;
    };
    // The first pixel shows the head; the ring wraps after the last index.
    for (const Case& c : {Case{0, 10}, Case{89, 99}, Case{90, 0}, Case{99, 9}, Case{150, 9}, Case{-5, 10}})
        EXPECT_DOUBLE_EQ(s.PixelToSample(c.x), c.index) << c.x;
    // Starting at -1 makes a written result visible.
    double index = -1;
    EXPECT_TRUE(s.PixelToSampleChecked(95, &index));
    EXPECT_DOUBLE_EQ(index, 5);
    // The checked form refuses pixels outside 0..99 instead of clamping them.
    EXPECT_FALSE(s.PixelToSampleChecked(100, &index));
    EXPECT_FALSE(s.PixelToSampleChecked(-1, &index));
    // The test expects 5 for sample 5, not 95, the pixel that shows ring index 5.
    EXPECT_DOUBLE_EQ(s.SampleToPixel(5), 5);
}

// Units per pixel 2 and offset 3. Index 0 holds 100, and 100 x 0.5 / 2 = 25 plus 10 / 2 = 5 gives
// -3 - 30. Index 3 is never set.
TEST(ScreenTraceMapping, ValuesMapToHeights) {
    auto t = makeTrace(4, 1, 1);
    t->yScale = 0.5;
    t->yOffset = 10;
    t->data->set(0u, 100.0);
    t->data->set(1u, -7.0);
    t->data->set(2u, 1e12); // beyond 32 bits
    CScreenTrace s(t.get());
    s.SetUnitsPerPixel(2.0);
    s.SetOffsetPixels(3);
    // y = -offset - (value x yScale / units + yOffset / units), truncated toward zero
    EXPECT_EQ(s.ValueToPixelY(0), -3 - (25 + 5));
    EXPECT_EQ(s.ValueToPixelY(1), -6); // -3 - (-1.75 + 5) = -6.25
    // A value whose height lies outside 32 bits yields 0, as does an index past the data.
    EXPECT_EQ(s.ValueToPixelY(2), 0);
    EXPECT_EQ(s.ValueToPixelY(7), 0); // outside the data
    EXPECT_DOUBLE_EQ(s.PixelToValue(-23), 40.0);
}

// The direct computation: every sample whose time falls into a pixel column.
struct ExpectedColumn {
    // first and last are the heights of a column's first and last samples; top and bottom are the
    // smallest and largest heights among all of them.
    int32_t first, last, top, bottom;
};
// offsetAt floors (px - firstPixel) x samplesPerPixel and clamps it to 0..n, so column x covers
// offsets ks..ke-1. For example, at 1.5 samples a pixel, column 3 spans floor(4.5) = 4 to floor(6)
// = 6, which is samples 4 and 5. Capping ks at n-1 and forcing ke above ks gives every column at
// least one sample, even past the end.
ExpectedColumn directColumn(const CScreenTrace& s, int64_t x) {
    const int32_t n = s.samples;
    const auto offsetAt = [&](int64_t px) {
        return int32_t(std::clamp(std::floor(double(px - s.firstPixel) * s.samplesPerPixel), 0.0, double(n)));
    };
    const int32_t ks = std::min(offsetAt(x), n - 1);
    const int32_t ke = std::max(offsetAt(x + 1), ks + 1);
    ExpectedColumn e{};
    for (int32_t k = ks; k < ke; ++k) {
        // Offset k is turned into a ring index by adding the head modulo n, matching how
        // PixelToSample treats the head.
        const int32_t y = s.ValueToPixelY(int32_t((uint32_t(k) + s.trace->head) % uint32_t(n)));
        // The first sample seeds all three fields, so min and max start from a real height.
        if (k == ks) e.first = e.top = e.bottom = y;
        e.top = std::min(e.top, y);
        e.bottom = std::max(e.bottom, y);
        e.last = y;
    }
    return e;
}

// The intervals are 0.01 divided by the wanted density, because the screen runs at 0.01 s a pixel.
// Spans include one starting left of pixel 0 and one running past the last of the 1200 pixels.
TEST(ScreenTraceLine, ColumnsHoldTheExtremesOfTheirSamples) {
    struct Case {
        double interval;
        uint32_t head;
        int32_t scrollOrigin, x0, x1;
    };
    // samples per pixel 1.5, 3.7, 10 and 64, plain and ring traces, spans at
    // the start, inside and past the end
    const Case cases[] = {
        {0.01 / 1.5, 0, 0, 0, 400},    {0.01 / 3.7, 0, 50, 60, 300}, {0.001, 37, 0, 0, 2000},
        {0.01 / 64, 5, 100, 120, 180}, {0.001, 0, 0, 1190, 5000},    {0.01 / 3.7, 999, 0, -30, 40},
    };
    for (const Case& c : cases) {
        auto t = makeTrace(12000, c.interval, 0.01);
        fillRandom(*t, 7);
        // Every case is a ring; head 0 makes it start at index 0.
        t->wrap = 1;
        t->head = c.head;
        CScreenTrace s(t.get());
        s.Recompute();
        // Guards that each case really takes the path for more than one sample per pixel.
        ASSERT_GT(s.samplesPerPixel, 1.0);
        SCOPED_TRACE(testing::Message()
                     << "samples/pixel " << s.samplesPerPixel << " span " << c.x0 << ".." << c.x1);
        std::vector<CScreenTrace::Column> cols;
        s.LineColumns(c.scrollOrigin, c.x0, c.x1, cols);
        // LineColumns adds one column on each side of the span, clipped to the trace's pixels.
        // Span 1190..5000 gives columns 1189..1199, which is 11 columns.
        const int64_t a = std::max<int64_t>(c.x0 - 1, s.firstPixel),
                      b = std::min<int64_t>(c.x1 + 1, s.lastPixel);
        ASSERT_EQ(int64_t(cols.size()), std::max<int64_t>(b - a, 0));
        for (size_t i = 0; i < cols.size(); ++i) {
            const int64_t x = a + int64_t(i);
            const ExpectedColumn e = directColumn(s, x);
            // A column's x is its screen position, the trace pixel minus the scroll origin.
            ASSERT_EQ(cols[i].x, x - c.scrollOrigin);
            ASSERT_EQ(cols[i].first, e.first) << "x " << x;
            ASSERT_EQ(cols[i].last, e.last) << "x " << x;
            ASSERT_EQ(cols[i].top, e.top) << "x " << x;
            ASSERT_EQ(cols[i].bottom, e.bottom) << "x " << x;
        }
    }
}

// Ten samples a pixel. Draw gets the same origin and span as the later LineColumns call, so the
// polyline's columns line up with the computed ones.
TEST(ScreenTraceLine, PolylineCoversEveryColumnsExtent) {
    auto t = makeTrace(12000, 0.001, 0.01); // ten samples a pixel
    fillRandom(*t, 3);
    CScreenTrace s(t.get());
    s.Recompute();
    RecordingScreenCanvas dc;
    s.Draw(dc, 0, 0, 300);
    ASSERT_EQ(dc.polylines.size(), 1u);
    std::vector<CScreenTrace::Column> cols;
    s.LineColumns(0, 0, 300, cols);
    for (const CScreenTrace::Column& c : cols) {
        // The limits start inverted, so a column that has no point in the polyline fails both
        // checks.
        int32_t lo = std::numeric_limits<int32_t>::max(), hi = std::numeric_limits<int32_t>::min();
        for (const CPoint& p : dc.polylines[0])
            if (p.x == c.x) lo = std::min(lo, p.y), hi = std::max(hi, p.y);
        EXPECT_EQ(lo, c.top) << c.x;
        EXPECT_EQ(hi, c.bottom) << c.x;
    }
    // x only grows: the strokes of one column are vertical
    for (size_t i = 1; i < dc.polylines[0].size(); ++i)
        ASSERT_GE(dc.polylines[0][i].x, dc.polylines[0][i - 1].x);
}

// A trace denser than the screen keeps its peaks: a spike of one sample, anywhere within
// its column, reaches its full height in the drawn line, upwards and downwards, in a
// ring too, and drawn as points has its cross there. Drawing only one sample of each
// column would miss all but one in ten.
TEST(ScreenTraceLine, AOneSampleSpikeInADenseTraceStaysVisible) {
    // points switches the drawing from a line to crosses.
    struct Case {
        uint32_t head;
        int32_t spike; // offset from the oldest sample
        double value;
        bool points = false;
    };
    const Case cases[] = {
        {0, 4327, 150.0},   {0, 4320, 150.0},       {0, 4329, -150.0},       {0, 11999, 150.0},
        {777, 5003, 150.0}, {0, 4327, 150.0, true}, {0, 4329, -150.0, true}, {777, 5003, 150.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "head " << c.head << " spike " << c.spike << " points " << c.points);
        auto t = makeTrace(12000, 0.001, 0.01); // ten samples a pixel
        // All other samples are zero, so the spike is the only height that differs.
        for (uint32_t i = 0; i < 12000; ++i)
            t->data->set(i, 0.0);
        // Only a nonzero head makes the trace a ring.
        t->wrap = c.head != 0 ? 1 : 0;
        t->head = c.head;
        t->showPoints = c.points;
        t->pointSize = 2;
        // The spike's ring index. With head 777 and offset 5003, that is index 5780.
        const uint32_t index = (c.head + uint32_t(c.spike)) % 12000u;
        t->data->set(index, c.value);
        CScreenTrace s(t.get());
        s.Recompute();
        ASSERT_DOUBLE_EQ(s.samplesPerPixel, 10.0);
        const int32_t spikeHeight = s.ValueToPixelY(int32_t(index));
        // The neighbour must sit at a different height; otherwise finding the spike's height would
        // prove nothing.
        ASSERT_NE(spikeHeight, s.ValueToPixelY(int32_t((index + 1) % 12000u)));
        RecordingScreenCanvas dc;
        s.Draw(dc, 0, 0, 1200);
        // At ten samples a pixel from pixel 0, offset 4327 falls in column 432. 4320 and 4329 are
        // that column's first and last samples, and 11999 is in the final column, 1199.
        const int32_t column = c.spike / 10;
        bool reached = false;
        if (c.points) {
            // A cross is four ends: its vertical stroke's two, then its horizontal one's.
            ASSERT_TRUE(dc.polylines.empty());
            ASSERT_EQ(dc.segments.size() % 4, 0u);
            // With pointSize 2, the vertical stroke runs from two pixels below the spike's height
            // to two above it, at the column's x.
            for (size_t i = 0; i < dc.segments.size(); i += 4)
                if (dc.segments[i] == CPoint(column, spikeHeight + 2) &&
                    dc.segments[i + 1] == CPoint(column, spikeHeight - 2))
                    reached = true;
        } else {
            ASSERT_EQ(dc.polylines.size(), 1u);
            for (const CPoint& p : dc.polylines[0])
                if (p.x == column && p.y == spikeHeight) reached = true;
        }
        EXPECT_TRUE(reached) << "column " << column;
    }
}

TEST(ScreenTraceLine, BelowOneSamplePerPixelEverySampleIsAPoint) {
    // 50 samples at 0.04 s each over 0.01 s a pixel give four pixels a sample, and 100 ms is pixel
    // 10. Sample k therefore sits at pixel 10 + 4k.
    auto t = makeTrace(50, 0.04, 0.01, 100); // four pixels a sample, starting at pixel 10
    fillRandom(*t, 11);
    CScreenTrace s(t.get());
    s.Recompute();
    RecordingScreenCanvas dc;
    // Scroll origin 5, so every x is shifted left by 5 from its trace pixel.
    s.Draw(dc, 5, 30, 60);
    ASSERT_EQ(dc.polylines.size(), 1u);
    const std::vector<CPoint>& line = dc.polylines[0];
    // samples 5 .. 12 lie in [30, 60); 4 and 13 join the strips on either side
    ASSERT_EQ(line.size(), 10u);
    for (size_t i = 0; i < line.size(); ++i) {
        // The first drawn point is sample 4, the neighbour left of the span.
        const int32_t k = 4 + int32_t(i);
        EXPECT_EQ(line[i].x, 10 + 4 * k - 5);
        EXPECT_EQ(line[i].y, s.ValueToPixelY(k));
    }
}

TEST(ScreenTraceLine, PointsAreCrossesAndHiddenTracesDrawNothing) {
    // One sample a pixel. Only sample 2 holds a value (5) and is checked, so its height is -5 as
    // asserted.
    auto t = makeTrace(10, 1, 1);
    t->showPoints = true;
    t->pointSize = 3;
    t->data->set(2u, 5.0);
    CScreenTrace s(t.get());
    s.Recompute();
    RecordingScreenCanvas dc;
    s.Draw(dc, 0, 2, 3);
    // samples 1, 2 and 3: four ends each
    ASSERT_EQ(dc.segments.size(), 12u);
    // Sample 2's cross is ends 4..7: a vertical stroke from y + 3 to y - 3, then a horizontal one
    // from x - 3 to x + 3, which is -1..5.
    EXPECT_EQ(dc.segments[4], CPoint(2, -5 + 3));
    EXPECT_EQ(dc.segments[5], CPoint(2, -5 - 3));
    EXPECT_EQ(dc.segments[6], CPoint(-1, -5));
    EXPECT_EQ(dc.segments[7], CPoint(5, -5));

    // A scale set while the trace is about to be hidden is still kept, even though nothing is
    // drawn.
    s.SetUnitsPerPixel(4.0);
    s.SetHidden(true);
    RecordingScreenCanvas none;
    s.Draw(none, 0, 0, 10);
    EXPECT_TRUE(none.empty());
    EXPECT_DOUBLE_EQ(s.unitsPerPixel, 4.0);
}

TEST(ScreenTraceScales, EveryChangeIsWrittenBackIntoTheTrace) {
    // yGroup 2 decides which group-wide changes reach this trace.
    auto t = makeTrace(10, 0.1, 0.1);
    t->yScale = 3.0;
    t->yGroup = 2;
    CScreenTrace s(t.get());
    s.Recompute();
    EXPECT_TRUE(s.SetSecondsPerPixel(0.05));
    EXPECT_DOUBLE_EQ(t->displayXScale, 0.05);
    // 0.1 s samples at 0.05 s a pixel give half a sample a pixel.
    EXPECT_DOUBLE_EQ(s.samplesPerPixel, 0.5);
    EXPECT_TRUE(s.SetUnitsPerPixelInGroup(0.5, 2));
    EXPECT_DOUBLE_EQ(t->displayYScale, 0.5);
    // scaleFactor here is yScale 3 divided by 0.5 units a pixel.
    EXPECT_DOUBLE_EQ(s.scaleFactor, 6.0);
    s.SetOffsetPixelsInGroup(12, 2);
    EXPECT_EQ(t->displayYOffset, 12);
    // another group leaves the trace alone
    EXPECT_FALSE(s.SetUnitsPerPixelInGroup(9.0, 1));
    s.SetOffsetPixelsInGroup(99, -1);
    EXPECT_DOUBLE_EQ(t->displayYScale, 0.5);
    EXPECT_EQ(t->displayYOffset, 12);
    // a new screen trace starts where the last one left the trace
    CScreenTrace again(t.get());
    again.Recompute();
    EXPECT_DOUBLE_EQ(again.secondsPerPixel, 0.05);
    EXPECT_DOUBLE_EQ(again.unitsPerPixel, 0.5);
    EXPECT_EQ(again.offsetPixels, 12);
}

// A sample interval or a scale of 0 (or a broken one) used to reach divisions.
TEST(ScreenTraceScales, UnusableScalesAreGuarded) {
    // Zero, negative, infinite and NaN intervals or scales.
    const double bad[] = {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")};
    for (double v : bad) {
        SCOPED_TRACE(v);
        // The sample interval is the unusable value, while the display scale stays valid.
        auto t = makeTrace(100, v, 0.01);
        fillRandom(*t, 1);
        CScreenTrace s(t.get());
        s.Recompute();
        // Such a trace has no pixel span: nothing is drawn and checked lookups fail, yet unchecked
        // lookups stay finite.
        EXPECT_FALSE(s.HasPixels());
        EXPECT_EQ(s.lastPixel, s.firstPixel);
        RecordingScreenCanvas dc;
        s.Draw(dc, 0, -100, 100);
        EXPECT_TRUE(dc.empty());
        double index = 0;
        EXPECT_FALSE(s.PixelToSampleChecked(0, &index));
        EXPECT_TRUE(std::isfinite(s.PixelToSample(3)));

        auto u = makeTrace(100, 0.01, 0.01);
        CScreenTrace r(u.get());
        r.Recompute();
        // Setters reject the value and keep the previous scale: the default 1.0 and the trace's
        // 0.01.
        EXPECT_FALSE(r.SetUnitsPerPixel(v));
        EXPECT_FALSE(r.SetSecondsPerPixel(v));
        EXPECT_DOUBLE_EQ(r.unitsPerPixel, 1.0);
        EXPECT_DOUBLE_EQ(u->displayXScale, 0.01);
        EXPECT_TRUE(std::isfinite(r.scaleFactor));

        // display fields a file left unusable fall back to the defaults
        u->displayYScale = v;
        u->displayXScale = v;
        CScreenTrace fromFile(u.get());
        fromFile.Recompute();
        EXPECT_DOUBLE_EQ(fromFile.unitsPerPixel, 1.0);
        EXPECT_DOUBLE_EQ(fromFile.secondsPerPixel, 1.0);
        EXPECT_TRUE(fromFile.HasPixels());
    }
}

// ---------------------------------------------------------------- spectra

std::unique_ptr<C2DTrace> makeSpectrum(uint32_t rows, uint16_t width, double interval) {
    // The display x scale equals the interval, so each row takes one pixel until a test changes
    // it.
    auto t = std::make_unique<C2DTrace>(SAMPLE_2D_DOUBLE, rows, width);
    t->sampleInterval = interval;
    t->displayXScale = interval;
    return t;
}

// Returns the start of one row's elements as doubles, matching the SAMPLE_2D_DOUBLE layout.
double* rowOf(C2DTrace& t, uint32_t row) {
    return static_cast<double*>(t.data->getAddress(row));
}

TEST(SpectrumScreenTrace, LevelsFollowTheFullScaleAndBaseline) {
    auto t = makeSpectrum(4, 4, 1);
    C2DScreenTrace s(t.get());
    struct Case {
        double value, baseline;
        int level;
    };
    // Large values saturate at 255, while negative and NaN values give 0. Baseline 250 moves value
    // 0 to the level that 250 has with no baseline.
    const Case cases[] = {{500, 0, 255}, {250, 0, 128}, {-3, 0, 0},      {1.9, 0, 0},
                          {2.0, 0, 1},   {0, 250, 128}, {1e300, 0, 255}, {std::nan(""), 0, 0}};
    for (const Case& c : cases) {
        t->baseline = c.baseline;
        EXPECT_EQ(s.LevelOf(c.value), c.level) << c.value;
    }
}

TEST(SpectrumScreenTrace, PictureColumnsAreTheRowsAndBandsFollowRowValues) {
    // Twenty rows of four elements at 0.01 s a row and 0.01 s a pixel, so one row is one pixel.
    auto t = makeSpectrum(20, 4, 0.01);
    t->palette.SetType(0);
    for (uint32_t r = 0; r < 20; ++r) {
        for (uint32_t e = 0; e < 4; ++e)
            rowOf(*t, r)[e] = double(r * 10 + e * 100);
        // Rows 0..9 share row value 40; from row 10 on, values alternate 80 and 60, so neighbours
        // always differ.
        t->rowValues->set(r, r < 10 ? 40.0 : (r % 2 ? 80.0 : 60.0));
    }
    t->yOffset = 5;
    C2DScreenTrace s(t.get());
    SpectrumImage image;
    std::vector<C2DScreenTrace::Band> bands;
    s.BuildImage(0, 0, 20, image, bands);
    // Image columns are the trace's rows and image rows are its elements.
    ASSERT_EQ(image.columns, 20);
    EXPECT_EQ(image.stride, 20);
    ASSERT_EQ(image.rows, 4);
    for (int32_t c = 0; c < 20; ++c)
        for (int32_t e = 0; e < 4; ++e)
            ASSERT_EQ(image.level(c, e), s.LevelOf(c * 10 + e * 100)) << c << "," << e;
    // The image carries the trace palette's colours by level.
    EXPECT_EQ(image.colours[128], t->palette.ColourAt(128));
    // rows 0..9 share one row value: one band; then every row is a band of its own
    ASSERT_EQ(bands.size(), 11u);
    EXPECT_EQ(bands[0].firstColumn, 0);
    EXPECT_EQ(bands[0].columns, 10);
    // the row's full width spans rowValue pixels above the trace's y offset
    EXPECT_EQ(bands[0].dest, CRect(0, -45, 10, -5));
    EXPECT_EQ(bands[1].firstColumn, 10);
    EXPECT_EQ(bands[1].columns, 1);
    EXPECT_EQ(bands[1].dest, CRect(10, -65, 11, -5));
    EXPECT_EQ(bands[2].dest, CRect(11, -85, 12, -5));

    RecordingScreenCanvas dc;
    s.Draw(dc, 0, 0, 20);
    // Draw issues one stretch per band.
    EXPECT_EQ(dc.stretches.size(), 11u);
}

TEST(SpectrumScreenTrace, WideColumnsAndEmptyRows) {
    // Row 5 has row value 0 and so no height.
    auto t = makeSpectrum(10, 2, 0.04); // four pixels a row
    for (uint32_t r = 0; r < 10; ++r)
        t->rowValues->set(r, r == 5 ? 0.0 : 10.0);
    C2DScreenTrace s(t.get());
    // At 0.01 s a pixel, each 0.04 s row becomes four pixels wide.
    s.SetSecondsPerPixel(0.01);
    SpectrumImage image;
    std::vector<C2DScreenTrace::Band> bands;
    // Pixel 6 lies inside row 1 (pixels 4..7), so the picture starts at that row's left edge.
    // Pixel 30 lies in row 7, so rows 1..7 are covered.
    s.BuildImage(0, 6, 30, image, bands); // from pixel 4, the start of row 1
    ASSERT_EQ(image.columns, 7);          // rows 1..7
    EXPECT_EQ(image.stride, 8);
    // the empty row 5 draws nothing: the bands before and after it only
    ASSERT_EQ(bands.size(), 2u);
    // Rows 1..4 are four rows of four pixels, 4..20, each ten pixels high.
    EXPECT_EQ(bands[0].dest, CRect(4, -10, 20, 0));
    // Row 6 is image column 5 counting from row 1, drawn at pixels 24..32.
    EXPECT_EQ(bands[1].firstColumn, 5);
    EXPECT_EQ(bands[1].dest, CRect(24, -10, 32, 0));
}

TEST(SpectrumScreenTrace, ValueAtReadsTheElementUnderAHeight) {
    // Row 1 is 100 pixels high over eight elements, so each element is 12.5 pixels. Height -50
    // reaches element 4.
    auto t = makeSpectrum(3, 8, 1);
    for (uint32_t e = 0; e < 8; ++e)
        rowOf(*t, 1)[e] = 1000.0 + e;
    t->rowValues->set(1u, 100.0);
    C2DScreenTrace s(t.get());
    EXPECT_DOUBLE_EQ(s.ValueAt(1, -50), 1004.0);
    EXPECT_DOUBLE_EQ(s.ValueAt(1, 0), 1000.0);
    // A height at or beyond the row's top lies above the row and reads 0.
    EXPECT_DOUBLE_EQ(s.ValueAt(1, -100), 0.0); // above the row
    EXPECT_DOUBLE_EQ(s.ValueAt(0, -50), 0.0);  // an empty row
    EXPECT_DOUBLE_EQ(s.ValueAt(7, -50), 0.0);  // no such row
    // Recompute is called after changing yScale so the screen trace picks up the zero scale.
    t->yScale = 0.0;                           // a row without height: no division
    s.Recompute();
    EXPECT_DOUBLE_EQ(s.ValueAt(1, -50), 0.0);
}

TEST(SpectrumScreenTrace, IntensityStepsStopAtTheLimits) {
    auto t = makeSpectrum(3, 4, 1);
    C2DScreenTrace s(t.get());
    // The zoom returns the new full scale and also writes it into the trace.
    EXPECT_DOUBLE_EQ(s.ZoomIntensityIn(), 250);
    EXPECT_DOUBLE_EQ(t->intensityFullScale, 250);
    // Twelve steps in either direction run into the limits, 1 and 1000, and stay there.
    for (int i = 0; i < 12; ++i)
        s.ZoomIntensityIn();
    EXPECT_DOUBLE_EQ(s.intensityFullScale, 1);
    for (int i = 0; i < 12; ++i)
        s.ZoomIntensityOut();
    EXPECT_DOUBLE_EQ(s.intensityFullScale, 1000);
    // The baseline moves in steps of 100 and comes back down to 0.
    EXPECT_DOUBLE_EQ(s.RaiseBaseline(), 100);
    EXPECT_DOUBLE_EQ(s.LowerBaseline(), 0);
    EXPECT_EQ(s.ValueToPixelY(0), 0);
}

// ---------------------------------------------------------------- the view's map

TEST(ScreenTraceMap, OwnsOneScreenTracePerTraceAndForgetsRemovedOnes) {
    // Two plain traces and one spectrum give three entries.
    auto a = makeTrace(10, 1, 1);
    auto b = makeSpectrum(10, 4, 1);
    auto c = makeTrace(10, 1, 1);
    CScreenTraceMap map;
    CScreenTrace* sa = map.Add(a.get());
    // Adding a trace again returns the existing screen trace rather than a second one.
    EXPECT_EQ(map.Add(a.get()), sa);
    // A 2D trace gets a spectrum screen trace; a plain one does not.
    EXPECT_TRUE(map.Add(b.get())->IsKindOf(RUNTIME_CLASS(C2DScreenTrace)));
    EXPECT_FALSE(sa->IsKindOf(RUNTIME_CLASS(C2DScreenTrace)));
    map.Add(c.get());
    // Next follows the order of adding (a, b, c) and goes from the last back to the first.
    EXPECT_EQ(map.Next(a.get()), b.get());
    EXPECT_EQ(map.Next(c.get()), a.get()); // wraps
    EXPECT_TRUE(map.Remove(b.get()));
    EXPECT_EQ(map.Lookup(b.get()), nullptr);
    // A removed trace has no successor, and the one before it now leads to the one after it.
    EXPECT_EQ(map.Next(b.get()), nullptr);
    EXPECT_EQ(map.Next(a.get()), c.get());
    EXPECT_FALSE(map.Remove(b.get()));
    EXPECT_EQ(map.size(), 2u);
}

TEST(ScreenTraceMap, ADetachedScreenTraceReadsNothing) {
    auto t = makeTrace(10, 1, 1);
    CScreenTrace s(t.get());
    s.Recompute();
    // Detaching before the trace is destroyed leaves the screen trace with nothing to read, so
    // Recompute and Draw afterwards touch no freed trace.
    s.DetachTrace();
    t.reset();
    s.Recompute();
    RecordingScreenCanvas dc;
    s.Draw(dc, 0, 0, 10);
    EXPECT_TRUE(dc.empty());
    EXPECT_TRUE(s.IsHidden());
    EXPECT_EQ(s.ValueToPixelY(0), 0);
    // The setter still succeeds and keeps its own scale even without a trace.
    EXPECT_TRUE(s.SetUnitsPerPixel(2.0)); // nothing to write back into
}

} // namespace
