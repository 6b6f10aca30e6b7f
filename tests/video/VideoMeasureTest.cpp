// The video measurements without a window: the capillary measurement table's columns,
// rows and summary (a skipped velocity stays missing), the functional capillary density,
// the flying spot's walk, the width across lines in every frame of a range and the bands
// of lines over the frames, and their velocities through the live line scan, on drawn
// sequences and on the synthetic camera's scene.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <numbers>
#include <numeric>
#include <vector>

#include "imagecore/Movie.h"
#include "imagecore/ZZimage.h"
#include "imagedoc/DimList.h"
#include "linescan/LineScanResults.h"
#include "linescan/ZlineScanDoc.h"
#include "platform/camera/SyntheticCamera.h"
#include "shell/ResultDoc.h"
#include "signal/C2DTrace.h"
#include "signal/LineScanCorrelation.h"
#include "support/DimTestSupport.h"
#include "support/InContext.h"
#include "support/ZBasicDocTestSupport.h"
#include "video/DynaCapDoc.h"
#include "video/VelocityLines.h"
#include "video/VideoMeasure.h"
#include "video/VideoTools.h"

namespace {

// count frames of w x h; pixel(frame, x, y) gives each grey level.
template <class Pixel> void fillFlatMovie(CZZMovie& movie, int count, int w, int h, Pixel pixel) {
    ASSERT_TRUE(movie.Record(count, "", 0, 0, 0, w, h, nullptr, false));
    CZZimage frame(w, h, -1, 0, ZZ_GREY);
    for (int i = 0; i < count; ++i) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                frame.row(y)[x] = uint8_t(pixel(i, x, y));
        frame.setFieldNumber(2 * i);
        movie.appendFrame(&frame, 0, true);
    }
    movie.stopRecording();
    movie.firstFrame();
}

class VideoDocFixture : public ZBasicDocFixture {
protected:
    void SetUp() override {
        doc.m_bAutoDelete = false;
        ASSERT_TRUE(doc.OnNewDocument());
    }
    InContext<CDynaCapDoc> doc;
};

// The one live line scan, without a window: the velocity of a band goes through it.
class LiveScanDoc : public ZlineScanDoc {
public:
    LiveScanDoc() { m_bAutoDelete = false; }
};

class LiveScanFixture : public ZBasicDocFixture {
protected:
    void SetUp() override { ASSERT_TRUE(scan.OnNewDocument()); }
    LineVelocity velocityOf(const LineScanBand& band, double frameSeconds, double unitsPerPoint) {
        RecordedScan p;
        p.frameSeconds = frameSeconds;
        p.unitsPerPoint = unitsPerPoint;
        p.units = "um";
        p.name = "seq line1";
        CResultRecord record;
        return scanRecordedBand(scan, band, p, record) ? lineVelocityOf(record) : LineVelocity{};
    }
    InContext<LiveScanDoc> scan;
};

class VideoSceneFixture : public LiveScanFixture {
protected:
    void SetUp() override {
        LiveScanFixture::SetUp();
        doc.m_bAutoDelete = false;
        ASSERT_TRUE(doc.OnNewDocument());
    }
    InContext<CDynaCapDoc> doc;
};

} // namespace

// ---------------------------------------------------------------------------
// The table

TEST(VideoMeasureTable, ElevenColumnsInTheirPlacesWithTheirFormats) {
    struct Col {
        int slot;
        const char* title;
        int width, field, precision;
    };
    const Col expected[] = {
        {9, "filename", 40, 0, 0}, {10, "units", 6, 0, 0},   {0, "line", 5, 3, 0},   {6, "length", 8, 7, 2},
        {1, "diameter", 9, 7, 2},  {2, "velocity", 9, 7, 0}, {3, "flow", 9, 7, 0},   {4, "x", 6, 5, 1},
        {5, "y", 6, 5, 1},         {7, "av r", 10, 5, 2},    {8, "%good", 10, 5, 1},
    };
    const auto columns = velocityResultColumns();
    ASSERT_EQ(columns.size(), std::size(expected));
    for (size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(columns[i].slot, expected[i].slot) << i;
        EXPECT_STREQ(columns[i].title, expected[i].title) << i;
        EXPECT_EQ(columns[i].width, expected[i].width) << i;
        EXPECT_EQ(columns[i].fieldWidth, expected[i].field) << i;
        EXPECT_EQ(columns[i].precision, expected[i].precision) << i;
        EXPECT_EQ(columns[i].kind, 1) << i;
    }
}

TEST(VideoMeasureTable, FlowsOfTwoLinesAndTheirSummary) {
    std::vector<CResultRecord> rows;
    const double diameters[] = {10.0, 20.0}, velocities[] = {1.0, 3.0}, flows[] = {78.54, 942.48};
    for (int i = 0; i < 2; ++i) {
        CResultRecord row = velocityLineRecord("seq", "um");
        row.m_values[vvDiameter] = diameters[i];
        acceptVelocity(row, velocities[i], 0.8, 90.0);
        EXPECT_NEAR(row.m_values[vvFlow], flows[i], 0.005) << i;
        EXPECT_EQ(row.m_values[vvCorrelation], 0.8);
        EXPECT_EQ(row.m_values[vvGood], 90.0);
        rows.push_back(row);
    }
    const CResultRecord summary = velocitySummaryRecord("seq", "um", rows);
    EXPECT_EQ(summary.m_text1, "seq");
    EXPECT_EQ(summary.m_text2, "um");
    ASSERT_EQ(summary.m_values.size(), size_t(kVelocityValues));
    EXPECT_NEAR(summary.m_values[vvVelocity], 2.0, 1e-12);
    EXPECT_NEAR(summary.m_values[vvFlow], 510.51, 0.005);
    for (size_t v : {vvLine, vvLength, vvDiameter, vvX, vvY, vvCorrelation, vvGood})
        EXPECT_EQ(summary.m_values[v], 0.0) << v;
}

TEST(VideoMeasureTable, ASkippedLineKeepsItsVelocityAndFlowMissing) {
    CResultRecord skipped = velocityLineRecord("seq", "um");
    skipped.m_values[vvDiameter] = 12.0;
    EXPECT_EQ(skipped.m_values[vvVelocity], kNotMeasured);
    EXPECT_EQ(skipped.m_values[vvFlow], kNotMeasured);

    // A diameter not measured gives no flow either, however fast the cells.
    CResultRecord noDiameter = velocityLineRecord("seq", "um");
    acceptVelocity(noDiameter, 500.0, 0.5, 50.0);
    EXPECT_EQ(noDiameter.m_values[vvFlow], kNotMeasured);

    CResultRecord measured = velocityLineRecord("seq", "um");
    measured.m_values[vvDiameter] = 10.0;
    acceptVelocity(measured, 4.0, 0.9, 100.0);
    // The skipped line does not pull the means towards 0.
    const std::vector<CResultRecord> rows{skipped, measured, noDiameter};
    const CResultRecord summary = velocitySummaryRecord("seq", "um", rows);
    EXPECT_NEAR(summary.m_values[vvVelocity], (4.0 + 500.0) / 2, 1e-9);
    // The measured line's flow alone: a 10 um vessel's section, pi x 5 x 5 = 78.540 um2,
    // times 4 um/s.
    EXPECT_NEAR(summary.m_values[vvFlow], 314.159, 0.001);
    const std::vector<CResultRecord> none{skipped};
    EXPECT_EQ(velocitySummaryRecord("seq", "um", none).m_values[vvVelocity], kNotMeasured);
    EXPECT_EQ(velocitySummaryRecord("seq", "um", none).m_values[vvFlow], kNotMeasured);

    // The table shows what was not measured as an empty cell, on screen, on paper and in the
    // export alike: never as -1, which reads as a reversed velocity, nor as a measured 0.
    // Positions: line 0, diameter 1, velocity 2, flow 3, av r 7, %good 8.
    InContext<CResultDoc> table;
    table.AddColumns(int(velocityResultColumns().size()), velocityResultColumns().data());
    skipped.m_values[vvLine] = 1;
    ASSERT_TRUE(table.AddRow(velocityTableRow(skipped)));
    ASSERT_TRUE(table.AddRow(velocityTableRow(noDiameter)));
    ASSERT_TRUE(table.AddRow(velocityTableRow(velocitySummaryRecord("seq", "um", none))));
    EXPECT_EQ(table.CellText(0, 1), "  12.00");
    for (int p : {2, 3, 7, 8})
        EXPECT_EQ(table.CellText(0, p), "") << p;
    for (int p : {1, 3})
        EXPECT_EQ(table.CellText(1, p), "") << p;
    EXPECT_EQ(table.CellText(1, 2), "    500");
    EXPECT_EQ(table.CellText(2, 2), "");
    EXPECT_EQ(table.CellText(2, 3), "");
    const std::string csv = table.ExportText();
    EXPECT_NE(csv.find("\r\n  1,  12.00,,,"), std::string::npos) << "line, diameter, velocity, flow: " << csv;
}

TEST(VideoMeasureTable, AReversedVelocityShowsNegativeAndTheMeanKeepsTheSigns) {
    // Rows: measured velocity, diameter; the flow keeps the velocity's sign.
    struct Case {
        double velocity, diameter, flow;
    };
    const Case cases[] = {
        {-3.0, 20.0, -942.478},
        {1.0, 10.0, 78.540},
        {linescan::StoredVelocity(-1.0), 10.0, -78.540}, // a measured -1 is no missing value
        {-0.5, 0.0, 0.0},
    };
    std::vector<CResultRecord> rows;
    for (const Case& c : cases) {
        CResultRecord row = velocityLineRecord("seq", "um");
        row.m_values[vvDiameter] = c.diameter;
        acceptVelocity(row, c.velocity, 0.7, 80.0);
        EXPECT_EQ(row.m_values[vvVelocity], c.velocity);
        EXPECT_NEAR(row.m_values[vvFlow], c.flow, 0.001) << c.velocity;
        rows.push_back(row);
    }
    // The summary is the mean of the rows as they read.
    const CResultRecord summary = velocitySummaryRecord("seq", "um", rows);
    EXPECT_NEAR(summary.m_values[vvVelocity], (-3.0 + 1.0 - 1.0 - 0.5) / 4, 1e-9);
    EXPECT_NEAR(summary.m_values[vvFlow], (-942.478 + 78.540 - 78.540 + 0.0) / 4, 0.001);
    // A mean of exactly -1 is a measured one, not the mark of none.
    const std::vector<CResultRecord> minusOne{rows[1], rows[0]};
    EXPECT_NE(velocitySummaryRecord("seq", "um", minusOne).m_values[vvVelocity], kNotMeasured);
    EXPECT_NEAR(velocitySummaryRecord("seq", "um", minusOne).m_values[vvVelocity], -1.0, 1e-12);

    InContext<CResultDoc> table;
    table.AddColumns(int(velocityResultColumns().size()), velocityResultColumns().data());
    ASSERT_TRUE(table.AddRow(velocityTableRow(rows[0])));
    EXPECT_EQ(table.CellText(0, 2), "     -3");
    EXPECT_EQ(table.CellText(0, 3), "   -942");
    // A measured -1, and a flow that comes to exactly -1 (pi x 2 x 2 / 4 x -1 / pi), are values.
    CResultRecord minusOneFlow = velocityLineRecord("seq", "um");
    minusOneFlow.m_values[vvDiameter] = 2.0;
    acceptVelocity(minusOneFlow, -1.0 / std::numbers::pi, 0.7, 80.0);
    ASSERT_NE(minusOneFlow.m_values[vvFlow], kNotMeasured);
    for (const CResultRecord& row : {rows[2], minusOneFlow})
        ASSERT_TRUE(table.AddRow(velocityTableRow(row)));
    EXPECT_EQ(table.CellText(1, 2), "     -1");
    EXPECT_EQ(table.CellText(2, 3), "     -1");
}

// ---------------------------------------------------------------------------
// Functional capillary density

TEST(VideoMeasureDensity, LengthPerAreaInTheRoiOrTheWholeImage) {
    CDimList list;
    list.AddCopy(makeDim<CDimLine>({{10, 10}, {10, 50}}).get()); // 40 px, inside the ROI
    list.AddCopy(makeDim<CDimLine>({{60, 20}, {90, 20}}).get()); // 30 px, outside it
    struct Case {
        CRect roi;
        double sx, sy, expected;
    };
    const Case cases[] = {
        {CRect(0, 0, 50, 100), 1.0, 1.0, 40.0 * 1000 / (50 * 100)},
        {CRect(0, 0, 50, 100), 2.0, 0.5, (std::hypot(0, 40 * 0.5)) * 1000 / (50 * 100 * 2.0 * 0.5)},
        {CRect(), 1.0, 1.0, 70.0 * 1000 / (100 * 80)},            // no ROI: the whole 100 x 80 image
        {CRect(5, 5, 5, 50), 1.0, 1.0, 70.0 * 1000 / (100 * 80)}, // an empty ROI is none
    };
    for (const Case& c : cases) {
        const CRect region = densityRegion(c.roi, CSize(100, 80));
        const double got = functionalCapillaryDensity(list, region, c.sx, c.sy);
        EXPECT_TRUE(std::isfinite(got));
        EXPECT_NEAR(got, c.expected, 1e-6 * std::max(1.0, c.expected)) << c.roi.left << "," << c.roi.right;
    }
    // A region without area is no division by 0.
    EXPECT_EQ(functionalCapillaryDensity(list, CRect(5, 5, 5, 50), 1.0, 1.0), 0.0);
    EXPECT_EQ(functionalCapillaryDensity(list, CRect(0, 0, 50, 100), 0.0, 1.0), 0.0);
    EXPECT_EQ(densityText(16.04), "functional capillary density = 16.0 ");
}

// ---------------------------------------------------------------------------
// The flying spot

TEST(VideoMeasureFlyingSpot, MovesByValueOverFpsAndWrapsOnce) {
    struct Case {
        double distance, value, fps, length, expected;
    };
    const Case cases[] = {
        {0.0, 2.0, 25.0, 1.0, 0.08},  // 2 units/s at 25 fps
        {0.96, 2.0, 25.0, 1.0, 0.04}, // past the end: from the start again
        {0.5, 100.0, 25.0, 1.0, 1.0}, // still beyond after one wrap: held at the end
        {0.3, 0.0, 25.0, 1.0, 0.3},   // no speed, no move
        {0.3, 2.0, 0.0, 1.0, 0.0},    // no frame rate
        {0.3, 2.0, 25.0, 0.0, 0.0},   // a line without length
    };
    for (const Case& c : cases)
        EXPECT_NEAR(flyingSpotDistance(c.distance, c.value, c.fps, c.length), c.expected, 1e-12)
            << c.distance << " " << c.value << " " << c.fps << " " << c.length;
    EXPECT_EQ(flyingSpotMaximum(1.0, 25.0), 12);
    EXPECT_EQ(flyingSpotMaximum(0.0, 25.0), 0);
}

TEST(VideoMeasureFlyingSpot, TheChartIsNamedAfterTheDocumentWithoutBlanks) {
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"/data/AB 1/seq one.dvt", "/data/AB-1/seq-one-Flying-spot-velocity"},
        {"/data/a.b/seq", "/data/a.b/seq-Flying-spot-velocity"},
        {"", "-Flying-spot-velocity"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(flyingSpotChartName(c.path), c.expected) << c.path;
}

// ---------------------------------------------------------------------------
// Width versus time

TEST(VideoMeasureFrames, TheRangeOrTheWholeMovie) {
    struct Case {
        int32_t first, last, movie, document, expectFirst, expectCount;
    };
    const Case cases[] = {
        {20, 30, 100, 100, 20, 10},
        {-1, -1, 100, 100, 0, 100},
        {0, 5000, 1800, 1800, 0, 1800},
        {30, 20, 100, 100, 0, 100},
        {-1, 40, 100, 100, 0, 40},
        {10, -1, 50, 50, 10, 40},
        // A range running past the movie's end stops at it; one wholly past it takes the movie.
        {1700, 1900, 1800, 1800, 1700, 100},
        {5000, 5100, 1800, 1800, 0, 1800},
        {1800, 1900, 1800, 1800, 0, 1800},
        // A document counting more frames than its movie holds never reaches past the movie.
        {-1, -1, 100, 200, 0, 100},
        {30, 20, 100, 200, 0, 100},
        {-1, -1, 100, 50, 0, 50},
    };
    for (const Case& c : cases) {
        const FrameSpan span = velocityFrames(c.first, c.last, c.movie, c.document);
        EXPECT_EQ(span.first, c.expectFirst) << c.first << ".." << c.last;
        EXPECT_EQ(span.count, c.expectCount) << c.first << ".." << c.last;
    }
}

// An 8 px dark band x in [28, 36) across 64 x 48 frames; the lines cross it.
class WidthVsTimeTest : public VideoDocFixture {
protected:
    void SetUp() override {
        VideoDocFixture::SetUp();
        fillFlatMovie(*doc.Movie(), 40, 64, 48, [](int, int x, int) { return x >= 28 && x < 36 ? 40 : 200; });
        doc.UpdateCurrentImage();
        params.settings.method = 1;
        params.settings.pointonrise = 0.5;
    }
    CDimLine across = lineOf({{16, 24}, {48, 24}});
    CDimLine noLength = lineOf({{30, 10}, {30, 10}});
    WidthVsTimeParams params;
};

TEST_F(WidthVsTimeTest, TheRangesFramesFillTheFirstSamplesInCalibratedUnits) {
    params.first = 20;
    params.last = 30;
    params.sx = params.sy = 2.0;
    const CDim* lines[] = {&across, &noLength};
    const auto widths = widthsVsTime(doc, lines, params);
    ASSERT_EQ(widths.size(), 2u);
    ASSERT_EQ(widths[0].size(), 40u);
    for (size_t j = 0; j < 40; ++j) {
        if (j < 10)
            EXPECT_NEAR(widths[0][j], 8 * 2.0, 2.0) << j;
        else
            EXPECT_EQ(widths[0][j], 0.0) << j;
        // A line without length is no division by 0.
        EXPECT_TRUE(std::isfinite(widths[1][j])) << j;
        EXPECT_LE(widths[1][j], 0.0) << j;
    }
    std::printf("width vs time: %.2f for 16.00 (calibrated)\n", widths[0][0]);
    EXPECT_EQ(doc.Movie()->currentFrame(), 0);
}

TEST_F(WidthVsTimeTest, ALineOutsideAShiftedFrameIsMinusOne) {
    // Frame 5 was moved 40 px to the right: the line's start lies left of it.
    doc.Movie()->frameRecord(5)->originx = 40;
    doc.Movie()->frameRecord(5)->originy = 0;
    const CDim* lines[] = {&across};
    const auto widths = widthsVsTime(doc, lines, params);
    ASSERT_EQ(widths.size(), 1u);
    for (size_t j = 0; j < 40; ++j) {
        if (j == 5)
            EXPECT_EQ(widths[0][j], -1.0);
        else
            EXPECT_NEAR(widths[0][j], 8.0, 1.0) << j;
    }
}

// ---------------------------------------------------------------------------
// Bands and velocity per line

TEST_F(VideoDocFixture, ABandHoldsEveryPixelOfAWideLineInEveryFrameOfTheSpan) {
    fillFlatMovie(*doc.Movie(), 10, 64, 48, [](int f, int x, int y) { return f * 20 + x + y; });
    doc.UpdateCurrentImage();
    CDimLine wide = lineOf({{10, 20}, {50, 20}}, 3);
    const CDim* lines[] = {&wide};
    const auto bands = lineScanBands(doc, lines, FrameSpan{3, 5}, 1.0);
    ASSERT_EQ(bands.size(), 1u);
    const LineScanBand& b = bands[0];
    EXPECT_EQ(b.lineWidth, 3);
    EXPECT_EQ(b.rows, 5);
    ASSERT_GE(b.points, 40);
    ASSERT_EQ(b.values.size(), size_t(b.points) * 3 * 5);
    for (int j = 0; j < 5; ++j) {
        // Each point's three pixels lie across the line at one x: rows 19, 20 and 21.
        for (int k = 0; k < b.points; ++k) {
            const size_t at = (size_t(j) * size_t(b.points) + size_t(k)) * 3;
            const int sum = b.values[at] + b.values[at + 1] + b.values[at + 2];
            const int x = b.values[at + 1] - (3 + j) * 20 - 20;
            EXPECT_EQ(sum, 3 * ((3 + j) * 20 + x + 20)) << j << " " << k;
            EXPECT_GE(x, 10);
            EXPECT_LE(x, 50);
        }
    }
    EXPECT_EQ(doc.Movie()->currentFrame(), 0);
}

TEST_F(VideoDocFixture, ALineWiderThanTheScanTakesKeepsAnEmptyBand) {
    fillFlatMovie(*doc.Movie(), 10, 64, 48, [](int f, int x, int y) { return f * 20 + x + y; });
    doc.UpdateCurrentImage();
    // 40 points: a row of 40 x 100001 samples is no row the scan takes.
    CDimLine narrow = lineOf({{10, 20}, {50, 20}}, 3);
    CDimLine tooWide = lineOf({{10, 20}, {50, 20}}, 100000);
    const CDim* lines[] = {&tooWide, &narrow};
    const auto bands = lineScanBands(doc, lines, FrameSpan{0, 10}, 1.0);
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0].points, 0);
    EXPECT_EQ(bands[0].rows, 0);
    EXPECT_TRUE(bands[0].values.empty());
    EXPECT_EQ(bands[1].lineWidth, 3);
    EXPECT_EQ(bands[1].values.size(), size_t(bands[1].points) * 3 * 10);
}

TEST_F(LiveScanFixture, ACellPatternMovingAlongALineGivesItsSpeedThroughTheScan) {
    // Rows shift a random pattern by 3 points a row: 3 points per row at 25 rows/s.
    LineScanBand band;
    band.points = 80;
    band.rows = 60;
    band.values.resize(size_t(band.points) * size_t(band.rows));
    std::vector<int> pattern(400);
    uint32_t seed = 12345;
    for (int& v : pattern) {
        seed = seed * 1103515245u + 12345u;
        v = 60 + int((seed >> 16) % 140);
    }
    for (int j = 0; j < band.rows; ++j)
        for (int k = 0; k < band.points; ++k)
            band.values[size_t(j * band.points + k)] = uint16_t(pattern[size_t(200 + k - 3 * j)]);
    const LineVelocity v = velocityOf(band, 1.0 / 25, 0.5);
    EXPECT_NEAR(v.velocity, 3 * 25 * 0.5, 0.05 * 3 * 25 * 0.5);
    EXPECT_GT(v.percentGood, 80.0);
    EXPECT_GT(v.correlation, 0.5);
    EXPECT_LE(v.correlation, 1.0);
    EXPECT_EQ(scan.NoPtsToSample, 60);
    EXPECT_EQ(scan.lineWidth, 1);
    EXPECT_EQ(scan.traces.scanTrace->name, "seq line1");
    EXPECT_DOUBLE_EQ(scan.traces.scanTrace->sampleInterval, 1.0 / 25);

    // The same pattern moving towards the line's first point: the speed with its sign.
    LineScanBand reversed = band;
    for (int j = 0; j < reversed.rows; ++j)
        for (int k = 0; k < reversed.points; ++k)
            reversed.values[size_t(j * reversed.points + k)] = uint16_t(pattern[size_t(100 + k + 3 * j)]);
    const LineVelocity back = velocityOf(reversed, 1.0 / 25, 0.5);
    EXPECT_NEAR(back.velocity, -3 * 25 * 0.5, 0.05 * 3 * 25 * 0.5);
    EXPECT_GT(back.percentGood, 80.0);
    EXPECT_GT(back.correlation, 0.5);

    // Interlace on or a sample period of 2: a recorded row is still one frame.
    scan.settings.useinterlace = true;
    scan.sampleperiod = 2;
    EXPECT_NEAR(velocityOf(band, 1.0 / 25, 0.5).velocity, 3 * 25 * 0.5, 0.05 * 3 * 25 * 0.5);
    scan.settings.useinterlace = false;
    scan.sampleperiod = 1;

    LineScanBand still = band;
    for (int j = 0; j < still.rows; ++j)
        for (int k = 0; k < still.points; ++k)
            still.values[size_t(j * still.points + k)] = 100;
    const LineVelocity none = velocityOf(still, 1.0 / 25, 0.5);
    EXPECT_EQ(none.velocity, kNotMeasured);
    EXPECT_EQ(none.percentGood, 0.0);
    EXPECT_EQ(velocityOf(LineScanBand{}, 1.0 / 25, 1.0).velocity, kNotMeasured);

    // The two-line method takes no band: the line has no velocity.
    scan.settings.cbvmethod = 2;
    EXPECT_EQ(velocityOf(band, 1.0 / 25, 0.5).velocity, kNotMeasured);
}

TEST(VideoMeasureVelocity, TheScansRecordGivesTheLinesVelocity) {
    // Values 2..6 of the statistics, then the correlation: mean, highest, lowest, accepted, sum, r.
    CResultRecord r;
    r.m_text3 = "um/s";
    r.m_values = {0, 0, -42.0, -30.0, -50.0, 75.0, -840.0, 0.85};
    const LineVelocity v = lineVelocityOf(r);
    EXPECT_EQ(v.velocity, -42.0);
    EXPECT_EQ(v.percentGood, 75.0);
    EXPECT_EQ(v.correlation, 0.85);
    const VelocityReading reading = velocityReadingOf(r);
    EXPECT_EQ(reading.units, "um/s");
    EXPECT_EQ(reading.from, -30.0);
    EXPECT_EQ(reading.to, -50.0);
    EXPECT_EQ(velocityMessage(0, reading),
              "line 1 velocity = -42.0 um/s\n-50.000 to -30.000 \npercent good = 75.0 %\nwith average "
              "correlation = 0.85");
    // No accepted row, or the Hough summary without a segment (no value): not measured.
    r.m_values[5] = 0.0;
    EXPECT_EQ(lineVelocityOf(r).velocity, kNotMeasured);
    r.m_values[5] = 2.0;
    r.m_values[2] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(lineVelocityOf(r).velocity, kNotMeasured);
    // A mean of exactly -1 is measured: it is kept apart from the missing mark.
    r.m_values[2] = -1.0;
    EXPECT_NE(lineVelocityOf(r).velocity, kNotMeasured);
    EXPECT_NEAR(lineVelocityOf(r).velocity, -1.0, 1e-12);
}

TEST(VideoMeasureVelocity, AHoughVelocityIsOfferedWithItsStreaksNotAShareOfRows) {
    // A Hough summary: mean, highest and lowest streak velocity, the streaks' count, no correlation.
    CResultRecord r;
    r.m_text3 = "um/s";
    r.m_values.assign(20, 0.0);
    r.m_values[2] = 150.0, r.m_values[3] = 152.0, r.m_values[4] = 148.0, r.m_values[5] = 7.0;
    r.m_values[kVelocityMethodValue] = kHoughMethod;
    EXPECT_EQ(velocityMessage(0, velocityReadingOf(r)),
              "line 1 velocity = 150.0 um/s\n148.000 to 152.000 \nHough streaks = 7");
    // Too few streaks for a velocity: the verdict, and how many there were.
    r.m_values[5] = 1.0;
    addResolution({VelocityVerdict::belowResolution, ResolvingSetting::oneLine, 1}, r);
    EXPECT_EQ(velocityMessage(0, velocityReadingOf(r)),
              "line 1 velocity = below resolution: one line with gap 1 would resolve it\n148.000 to 152.000 "
              "\nHough streaks = 1");
    r.m_values.assign(20, 0.0);
    r.m_values[kVelocityMethodValue] = kHoughMethod;
    addResolution({VelocityVerdict::none}, r);
    EXPECT_EQ(velocityMessage(0, velocityReadingOf(r)), "line 1 velocity = no velocity\n\nHough streaks = 0");
}

TEST(VideoMeasureVelocity, AVelocityTheMethodDoesNotResolveIsSaidNotGiven) {
    CResultRecord r;
    r.m_text3 = "um/s";
    r.m_values = {0, 0, 14.0, 20.0, 9.0, 80.0, 1120.0, 0.9};
    addResolution({VelocityVerdict::belowResolution, ResolvingSetting::gap, 4}, r);
    const LineVelocity v = lineVelocityOf(r);
    EXPECT_EQ(v.velocity, kNotMeasured); // the mean is there, but no confident number
    EXPECT_EQ(v.note, "below resolution: gap 4 would resolve it");
    EXPECT_EQ(v.percentGood, 80.0);
    const VelocityReading reading = velocityReadingOf(r);
    EXPECT_EQ(velocityText(reading), v.note);
    EXPECT_EQ(
        velocityMessage(0, reading).rfind("line 1 velocity = below resolution: gap 4 would resolve it\n", 0),
        0u);
    // Too few rows, or rows that disagree: no velocity, said as such.
    addResolution({VelocityVerdict::none}, r);
    EXPECT_EQ(lineVelocityOf(r).velocity, kNotMeasured);
    EXPECT_EQ(velocityText(velocityReadingOf(r)), "no velocity");
}

// ---------------------------------------------------------------------------
// The synthetic camera's scene

namespace {

camera::SyntheticCameraSettings sceneSettings() {
    camera::SyntheticCameraSettings s;
    s.width = 1024;
    s.height = 768;
    s.loops = 4;
    s.cellSpeeds = "4 6 3 5";
    return s;
}

// A polyline along a loop's centreline from point first, a vertex every step points.
std::unique_ptr<CDimLine> alongCentreline(const camera::SyntheticLoop& loop, size_t first, size_t count,
                                          size_t step) {
    std::vector<CPoint> pts;
    for (size_t i = first; i <= first + count && i < loop.centreline.size(); i += step)
        pts.emplace_back(int32_t(std::lround(loop.centreline[i].x)),
                         int32_t(std::lround(loop.centreline[i].y)));
    return makeDim<CDimLine>(pts);
}

} // namespace

TEST(VideoMeasureScene, DensityOfTheLoopsDrawnAlongTheirCentrelines) {
    camera::SyntheticCamera cam(sceneSettings());
    const CRect roi(100, 100, 900, 700);
    CDimList list;
    double truth = 0.0;
    for (int i = 0; i < cam.loopCount(); ++i) {
        const auto& c = cam.loop(i).centreline;
        list.AddCopy(alongCentreline(cam.loop(i), 0, c.size() - 1, 4).get());
        for (size_t k = 1; k < c.size(); ++k) {
            const auto in = [&](camera::ScenePoint p) {
                return p.x >= roi.left && p.x < roi.right && p.y >= roi.top && p.y < roi.bottom;
            };
            if (in(c[k - 1]) && in(c[k])) truth += std::hypot(c[k].x - c[k - 1].x, c[k].y - c[k - 1].y);
        }
    }
    const double sx = 0.5, sy = 0.5; // um per pixel
    const double expected = truth * sx * 1000 / (roi.Width() * roi.Height() * sx * sy);
    const double got = functionalCapillaryDensity(list, roi, sx, sy);
    std::printf("scene FCD: %.2f for %.2f (%+.2f %%)\n", got, expected, 100 * (got - expected) / expected);
    ASSERT_GT(truth, 100.0);
    EXPECT_NEAR(got, expected, 0.03 * expected);
}

TEST_F(VideoSceneFixture, VelocityAlongLinesDrawnOnTheSceneGivesTheCellSpeeds) {
    camera::SyntheticCamera cam(sceneSettings());
    constexpr int kFrames = 96;
    const camera::SyntheticCameraSettings s = sceneSettings();
    ASSERT_TRUE(doc.Movie()->Record(kFrames, "", 0, 0, 0, s.width, s.height, nullptr, false));
    {
        std::vector<uint8_t> pixels(size_t(s.width) * size_t(s.height));
        CZZimage frame(s.width, s.height, -1, 0, ZZ_GREY);
        for (int f = 0; f < kFrames; ++f) {
            cam.renderFrame(f, pixels.data());
            for (int y = 0; y < s.height; ++y)
                std::copy_n(pixels.data() + size_t(y) * size_t(s.width), s.width, frame.row(y));
            frame.setFieldNumber(2 * f);
            doc.Movie()->appendFrame(&frame, 0, true);
        }
        doc.Movie()->stopRecording();
        doc.Movie()->firstFrame();
        doc.UpdateCurrentImage();
    }
    std::vector<std::unique_ptr<CDimLine>> owned;
    std::vector<const CDim*> lines;
    for (int i = 0; i < cam.loopCount(); ++i) {
        owned.push_back(alongCentreline(cam.loop(i), 10, 120, 6));
        lines.push_back(owned.back().get());
    }
    const auto bands = lineScanBands(doc, lines, FrameSpan{0, kFrames}, 1.0);
    for (int i = 0; i < cam.loopCount(); ++i) {
        const double truth = cam.loop(i).speed * s.fps;
        const double pixels = lines[size_t(i)]->GetLength(1.0, 1.0);
        ASSERT_GT(pixels, 0.0);
        const LineVelocity v = velocityOf(bands[size_t(i)], 1.0 / s.fps, 1.0);
        std::printf("scene velocity, loop %d: %.1f px/s for %.1f (%+.2f %%), %.0f %% good, r %.2f\n", i,
                    v.velocity, truth, 100 * (v.velocity - truth) / truth, v.percentGood, v.correlation);
        EXPECT_NEAR(v.velocity, truth, 0.05 * truth) << i;
    }
}
