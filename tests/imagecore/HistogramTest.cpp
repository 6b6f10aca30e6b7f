// Histograms, their mode, and the dark and bright levels of the automatic contrast.

#include <gtest/gtest.h>

#include <vector>

#include "imagecore/ZZimage.h"
#include "support/ImageTestSupport.h"

namespace {

// Checks CZZimage's histogram, modeROI, autolevelsROI, levels and peakbrightness on small built
// images. histogram clears and fills the caller's vector over a rectangle given in frame
// coordinates and clipped to the image, with an empty rectangle meaning the whole image. The mode
// leaves out 0 and 255, and levels samples rows at a step set by the requested count, then reports
// the mode with dark and bright levels. The cases include empty images, a vector too short for the
// values, images lower than the sample count and unusual arguments.
TEST(ImageHistogram, CountsTheClippedRectangle) {
    CZZimage image;
    makeImage(image, ZZ_GREY, {{0, 7, 7, 255}, {7, 1, 1, 3}});
    image.setOrigin(10, 10);
    std::vector<int32_t> h(256, -1);
    EXPECT_EQ(image.histogram(CRect(), h), 1);
    EXPECT_EQ(h[0], 1);
    EXPECT_EQ(h[7], 3);
    EXPECT_EQ(h[1], 2);
    EXPECT_EQ(h[255], 1);
    EXPECT_EQ(h[2], 0);
    // With origin (10, 10), this frame rectangle is local x 1..3 and y 0..2, which holds the
    // values 7, 7, 1, 1.
    EXPECT_EQ(image.histogram(CRect(11, 10, 13, 12), h), 1);
    EXPECT_EQ(h[7], 2);
    EXPECT_EQ(h[0], 0);
    EXPECT_EQ(h[1], 2);

    // A vector of ten cannot hold 255, so the call returns 0 while the lower values are still
    // counted.
    std::vector<int32_t> shortOne(10, -1);
    EXPECT_EQ(image.histogram(CRect(), shortOne), 0); // the last write had no element
    EXPECT_EQ(shortOne[7], 3);
    CZZimage empty;
    EXPECT_EQ(empty.histogram(CRect(), h), 0);
    EXPECT_EQ(image.histogram(CRect(), {}), 0);
}

TEST(ImageHistogram, ModeIgnoresBlackAndWhiteAndTakesTheLowestTie) {
    CZZimage image;
    makeImage(image, ZZ_GREY, {{0, 0, 0, 255, 255, 255, 9, 9, 4, 4, 200}});
    // 9 and 4 both occur twice; 0 and 255 occur three times but are not counted, and the lower
    // value of the tie wins.
    EXPECT_EQ(image.modeROI(CRect()), 4);
    CZZimage blackWhite;
    makeImage(blackWhite, ZZ_GREY, {{0, 255}});
    EXPECT_EQ(blackWhite.modeROI(CRect()), 0);
    CZZimage empty;
    EXPECT_EQ(empty.modeROI(CRect()), 0);
}

TEST(ImageHistogram, AutolevelsOfOneValue) {
    CZZimage image;
    fillGrey(image, 100, 80, [](int, int) { return 100; }); // 8000 pixels
    uint8_t mode = 0, dark = 0, bright = 0;
    EXPECT_EQ(image.autolevelsROI(CRect(), &mode, &dark, &bright, 10), 1000);
    EXPECT_EQ(mode, 100);
    EXPECT_EQ(dark, 99);
    EXPECT_EQ(bright, 118); // smoothed bin 117 holds 103, bin 118 holds 90

    CZZimage empty;
    mode = dark = bright = 7;
    // An empty image returns -1 and leaves mode and dark as they were.
    EXPECT_EQ(empty.autolevelsROI(CRect(), &mode, &dark, &bright, 10), -1);
    EXPECT_EQ(mode, 7);
    EXPECT_EQ(dark, 7);
}

TEST(ImageHistogram, LevelsWithoutPixelsOnlySetTheMode) {
    CZZimage empty;
    uint8_t mode = 0, dark = 5, bright = 6;
    EXPECT_EQ(empty.levels(32, &mode, &dark, &bright, 10), 0);
    EXPECT_EQ(mode, 128);
    EXPECT_EQ(dark, 5);
    EXPECT_EQ(bright, 6);
}

TEST(ImageHistogram, LevelsSampleEveryStepRow) {
    // 99 rows, n = 32: step 3, rows 3, 6, ..., 96 hold 50; the twice as many others 200.
    CZZimage image;
    fillGrey(image, 20, 99, [](int, int y) { return y % 3 == 0 && y > 0 ? 50 : 200; });
    uint8_t mode = 0, dark = 0, bright = 0;
    EXPECT_GT(image.levels(32, &mode, &dark, &bright, 10), 0);
    // Every sampled row is a row of 50, so the mode is 50 although two thirds of the image is 200.
    EXPECT_EQ(mode, 50);
    EXPECT_EQ(dark, 49);
    EXPECT_EQ(image.peakbrightness(32), 50);
}

// Fewer rows than sample rows: the step would be 0; every row is counted instead.
TEST(ImageHistogram, LowImagesFinish) {
    CZZimage image;
    fillGrey(image, 50, 5, [](int x, int) { return x < 30 ? 60 : 90; });
    uint8_t mode = 0, dark = 0, bright = 0;
    EXPECT_GT(image.levels(32, &mode, &dark, &bright, 10), 0);
    // 30 of the 50 pixels in each row are 60, so 60 is the mode.
    EXPECT_EQ(mode, 60);
    EXPECT_EQ(image.peakbrightness(32), 60);
    CZZimage oneRow;
    fillGrey(oneRow, 10, 1, [](int, int) { return 33; });
    EXPECT_EQ(oneRow.peakbrightness(100), 33);
    EXPECT_GT(oneRow.levels(-1, &mode, &dark, &bright, 0), 0); // odd counts and divisor
}

TEST(ImageHistogram, PeakBrightnessOfBlackAndOfNothing) {
    CZZimage black(10, 10, -1, 0, ZZ_GREY);
    EXPECT_EQ(black.peakbrightness(3), 1);
    LogCapture log;
    CZZimage empty;
    EXPECT_EQ(empty.peakbrightness(3), -1);
    EXPECT_EQ(log.text(), "peakbrightness -1 at -1\n");
}

} // namespace
