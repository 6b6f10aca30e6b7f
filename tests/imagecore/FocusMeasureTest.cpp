// Brightness and sharpness measures against plain references and the documented examples.

#include <gtest/gtest.h>

#include <random>

#include "KernelTestSupport.h"
#include "support/ImageTestSupport.h"

// Checks CZZimage's brightness means and focus measures against plain loops and worked examples.
// The two reference functions fix the definitions in use: over a half-open rectangle, each
// response at spacing d that exceeds the threshold is summed, and the sum is divided by the whole
// rectangle's area, so pixels below the threshold still count in the divisor. Further cases set
// the edge rules: a Laplacian rectangle must keep more than d pixels from every border or the
// score is 0, a field image is measured on its stored rows, and the sums stay correct on frames
// large enough to wrap 32-bit totals.
TEST(FocusMeasureTest, MeanBrightnessRows) {
    CZZimage im;
    fillGrey(im, 8, 10, [](int32_t, int32_t) { return 100; });
    EXPECT_EQ(im.meanbrightness(2), 150); // rows 3, 6, 9 over 2 * width
    fillGrey(im, 8, 10, [](int32_t, int32_t y) { return y * 10; });
    EXPECT_EQ(im.meanbrightness(2), (30 + 60 + 90) * 8 / 16);
    // Fewer rows than n + 1: the step must not be 0, so the call ends.
    fillGrey(im, 4, 2, [](int32_t, int32_t) { return 50; });
    // The row step would be 0; one row of 4 × 50 = 200 is summed and divided by 5 × 4 = 20, giving
    // 10.
    EXPECT_EQ(im.meanbrightness(5), 50 * 4 / 20);
    CZZimage empty;
    EXPECT_EQ(empty.meanbrightness(2), 0);
}

TEST(FocusMeasureTest, MeansOfRegionAndImage) {
    CZZimage im;
    randomGrey(im, 30, 20, 1);
    double s = 0;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 30; ++x)
            s += px(im, x, y);
    EXPECT_DOUBLE_EQ(im.meanvalue(), s / 600);
    double r = 0;
    for (int32_t y = 15; y < 20; ++y)
        for (int32_t x = 25; x < 30; ++x)
            r += px(im, x, y);
    // The rectangle is clipped to x 25..30 and y 15..20, which is 25 pixels.
    EXPECT_DOUBLE_EQ(im.meanROI(CRect(25, 15, 40, 40)), r / 25); // clipped to the image
    EXPECT_EQ(im.meanROI(CRect(40, 40, 50, 50)), 0.0);
    CZZimage empty;
    EXPECT_EQ(empty.meanvalue(), 0.0);
}

namespace {
// Four-neighbour Laplacian at spacing d; only values above th are added.
double refLaplacian(const CZZimage& im, int32_t l, int32_t t, int32_t r, int32_t b, int32_t d, int32_t th) {
    int64_t s = 0;
    for (int32_t y = t; y < b; ++y)
        for (int32_t x = l; x < r; ++x) {
            const int32_t L =
                px(im, x, y - d) + px(im, x, y + d) + px(im, x - d, y) + px(im, x + d, y) - 4 * px(im, x, y);
            if (L > th) s += L;
        }
    return double(s) / (double(b - t) * (r - l));
}
// Same as refLaplacian but along x only: left plus right minus twice the centre.
double refSecond(const CZZimage& im, int32_t l, int32_t t, int32_t r, int32_t b, int32_t d, int32_t th) {
    int64_t s = 0;
    for (int32_t y = t; y < b; ++y)
        for (int32_t x = l; x < r; ++x) {
            const int32_t v = px(im, x - d, y) + px(im, x + d, y) - 2 * px(im, x, y);
            if (v > th) s += v;
        }
    return double(s) / (double(b - t) * (r - l));
}
} // namespace

TEST(FocusMeasureTest, RandomRegionsMatchReferences) {
    struct Case {
        int32_t l, t, r, b, d, th;
    };
    const Case cases[] = {
        {3, 3, 50, 30, 2, 0}, {2, 2, 58, 38, 1, 10}, {10, 8, 20, 30, 5, -20}, {31, 31, 40, 35, 30, 0}};
    CZZimage im;
    randomGrey(im, 80, 70, 2);
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(im.laplacianfocus(c.l, c.t, c.r, c.b, c.d, c.th),
                         refLaplacian(im, c.l, c.t, c.r, c.b, c.d, c.th));
        EXPECT_DOUBLE_EQ(im.secondderivfocus(CRect(c.l, c.t, c.r, c.b), c.d, c.th),
                         refSecond(im, c.l, c.t, c.r, c.b, c.d, c.th));
    }
    // On 80 × 70 with d = 3, the whole-image measure covers x 4..76 and y 4..66, a margin of d + 1
    // on each side.
    EXPECT_DOUBLE_EQ(im.laplacianfocusall(3, 0), refLaplacian(im, 4, 4, 76, 66, 3, 0));
}

TEST(FocusMeasureTest, LaplacianLimitsOfSpacing) {
    CZZimage im;
    randomGrey(im, 640, 480, 3);
    // On 640 × 480 with d = 30, a left or top of 30, or a right or bottom only 30 from the far
    // edge, gives 0; the rectangle 31, 31, 609, 449 is accepted.
    EXPECT_EQ(im.laplacianfocus(30, 100, 300, 200, 30, 0), 0.0);
    EXPECT_EQ(im.laplacianfocus(100, 100, 610, 200, 30, 0), 0.0);
    EXPECT_EQ(im.laplacianfocus(100, 30, 300, 200, 30, 0), 0.0);
    EXPECT_EQ(im.laplacianfocus(100, 100, 300, 450, 30, 0), 0.0);
    EXPECT_GT(im.laplacianfocus(31, 31, 609, 449, 30, 0), 0.0);
    EXPECT_EQ(im.laplacianfocus(100, 200, 300, 200, 30, 0), 0.0); // top >= bottom
}

TEST(FocusMeasureTest, SinglePixelAndEdgeExamples) {
    CZZimage im;
    fillGrey(im, 20, 20, [](int32_t x, int32_t y) { return x == 10 && y == 10 ? 255 : 0; });
    // The four neighbours of the bright pixel each score 255, 1020 in all; the pixel itself scores
    // -1020 and falls under the threshold, so the result is 1020 over the 100 pixels.
    EXPECT_DOUBLE_EQ(im.laplacianfocus(5, 5, 15, 15, 1, 1), 1020.0 / 100.0);
    fillGrey(im, 20, 20, [](int32_t x, int32_t) { return x >= 10 ? 255 : 0; });
    // Each of the 10 rows crosses the edge once inside the rectangle, adding 255² = 65025: 650250
    // over 100 pixels.
    EXPECT_DOUBLE_EQ(im.gradientfocus(5, 5, 15, 15), 6502.5);
    EXPECT_EQ(im.gradientfocus(5, 5, 15, 5), 0.0);
    EXPECT_EQ(im.secondderivfocus(CRect(1, 0, 20, 20), 1, 0), 0.0); // width - right must exceed d
    // A flat image scores 0 for every measure with a threshold of 0.
    fillGrey(im, 20, 20, [](int32_t, int32_t) { return 123; });
    EXPECT_EQ(im.laplacianfocusall(1, 0), 0.0);
    EXPECT_EQ(im.secondderivfocus(CRect(2, 2, 18, 18), 1, 0), 0.0);
    EXPECT_EQ(im.gradientfocus(0, 0, 20, 20), 0.0);
}

TEST(FocusMeasureTest, SecondDerivativeOnFieldClipsToStoredRows) {
    CZZimage field(40, 20, 1, 1, ZZ_GREY); // one field: 10 stored rows
    ASSERT_EQ(field.height(), 10);
    std::mt19937 rng(4);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 40; ++x)
            field.row(y)[x] = uint8_t(rng());
    CRect local(5, 0, 30, 20);
    field.clipROI(&local);
    EXPECT_DOUBLE_EQ(field.secondderivfocus(CRect(5, 0, 30, 20), 2, 0),
                     refSecond(field, local.left, local.top, local.right, local.bottom, 2, 0));
}

TEST(FocusMeasureTest, LargeRegionsDoNotOverflow) {
    // Alternating black and white columns: 32-bit sums would wrap on these frames.
    CZZimage im;
    fillGrey(im, 2048, 1536, [](int32_t x, int32_t) { return (x & 1) ? 255 : 0; });
    EXPECT_DOUBLE_EQ(im.gradientfocus(0, 0, 2048, 1536), 2047.0 * 1536 * 65025 / (2048.0 * 1536));
    const double second = im.secondderivfocus(CRect(2, 0, 2046, 1536), 1, 0);
    // Even columns score 255 + 255 = 510 and odd ones -510, so 1022 of the 2044 columns count.
    EXPECT_DOUBLE_EQ(second, 1022.0 * 1536 * 510 / (2044.0 * 1536));
    fillGrey(im, 2048, 1536, [](int32_t x, int32_t y) { return ((x + y) & 1) ? 255 : 0; });
    EXPECT_DOUBLE_EQ(im.laplacianfocus(2, 2, 2046, 1534, 1, 0), 1020.0 / 2);
    fillGrey(im, 4096, 4096, [](int32_t, int32_t) { return 255; });
    // 4095 rows of 4096 × 255 sum to about 4.28e9, beyond the 32-bit signed range.
    EXPECT_EQ(im.meanbrightness(4095), 255 * 4095 / 4095);
}
