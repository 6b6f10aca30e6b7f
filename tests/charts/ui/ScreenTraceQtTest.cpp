// Screen traces painted offscreen: a line at its height, the extremes of a
// column drawn at several samples a pixel, and a spectrum column in its palette
// colours, each checked at a few pixels.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "charts/ScreenTrace.h"
#include "charts/ui/ScreenTraceQt.h"
#include "signal/C2DTrace.h"
#include "signal/ZZTrace.h"
#include "support/QtTestEnvironment.h"

namespace {

constexpr QRgb kBlank = 0xFFFFFFFF;

QImage blankChart() {
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(kBlank);
    return image;
}

TEST(ScreenTraceQt, LineAtItsHeightWithTheExtremesOfEachColumn) {
    ZZTrace trace(SAMPLE_DOUBLE, 400);
    trace.sampleInterval = 0.0025;
    trace.displayXScale = 0.01; // four samples a pixel
    trace.colour = RGB(255, 0, 0);
    for (uint32_t i = 0; i < 400; ++i)
        trace.data->set(i, i % 4 == 1 ? 30.0 : 10.0); // one high sample in every column
    CScreenTrace s(&trace);
    s.Recompute();
    QImage image = blankChart();
    {
        QPainter p(&image);
        DrawScreenTrace(p, s, QRect(0, 0, 200, 100), 0, 0, 200);
    }
    const QRgb red = qRgb(255, 0, 0);
    // chart height 10 is row 90 and 30 is row 70; the whole stroke between them is drawn
    EXPECT_EQ(image.pixel(50, 90), red);
    EXPECT_EQ(image.pixel(50, 70), red);
    EXPECT_EQ(image.pixel(50, 80), red);
    EXPECT_EQ(image.pixel(50, 69), kBlank);
    EXPECT_EQ(image.pixel(50, 91), kBlank);
    // the trace ends at pixel 100
    EXPECT_EQ(image.pixel(150, 90), kBlank);
}

TEST(ScreenTraceQt, SpectrumColumnInPaletteColours) {
    C2DTrace trace(SAMPLE_2D_DOUBLE, 50, 4);
    trace.sampleInterval = 0.01;
    trace.displayXScale = 0.01;
    trace.palette.SetType(1);
    for (uint32_t r = 0; r < 50; ++r) {
        auto* row = static_cast<double*>(trace.data->getAddress(r));
        for (uint32_t e = 0; e < 4; ++e)
            row[e] = 125.0 * e; // levels 0, 64, 128, 192 of 500
        trace.rowValues->set(r, 40.0);
    }
    C2DScreenTrace s(&trace);
    QImage image = blankChart();
    {
        QPainter p(&image);
        DrawScreenTrace(p, s, QRect(0, 0, 200, 100), 0, 0, 200);
    }
    const auto colour = [&](int level) {
        const COLORREF c = trace.palette.ColourAt(level);
        return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
    };
    // the four elements share 40 rows from the chart's bottom, element 0 lowest
    EXPECT_EQ(image.pixel(5, 95), colour(0));
    EXPECT_EQ(image.pixel(5, 85), colour(64));
    EXPECT_EQ(image.pixel(5, 75), colour(128));
    EXPECT_EQ(image.pixel(5, 65), colour(192));
    EXPECT_EQ(image.pixel(5, 55), kBlank);
    EXPECT_EQ(image.pixel(49, 65), colour(192));
    EXPECT_EQ(image.pixel(50, 65), kBlank); // 50 rows, 50 pixels
    EXPECT_NE(colour(64), colour(192));
}

} // namespace
