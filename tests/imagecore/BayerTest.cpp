// The Bayer mosaic (red at even x in even rows, blue at odd x in odd rows) to RGB and
// to grey, on synthetic mosaics whose answers are known.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "imagecore/ZZimage.h"
#include "platform/base/KernelDispatch.h"
#include "support/ImageTestSupport.h"

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

enum Site { red, green, blue };
Site siteOf(int x, int y) {
    if (x % 2 == 0 && y % 2 == 0) return red;
    if (x % 2 == 1 && y % 2 == 1) return blue;
    return green;
}

// A scene of one colour seen through the mosaic.
void uniformScene(CZZimage& mosaic, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    fillGrey(mosaic, w, h, [&](int x, int y) {
        const Site s = siteOf(x, y);
        return s == red ? r : s == green ? g : b;
    });
    mosaic.colourset(ZZ_BAYER);
}

const uint8_t* rgbAt(const std::vector<uint8_t>& rgb, int w, int x, int y) {
    return &rgb[size_t(y * w * 3 + x * 3)];
}

TEST(Bayer, UniformSceneGivesItsColourInside) {
    CZZimage mosaic;
    uniformScene(mosaic, 8, 6, 200, 100, 40);
    ASSERT_EQ(mosaic.colourMode(), ZZ_BAYER);
    const std::vector<uint8_t> rgb = mosaic.bayertorgb();
    ASSERT_EQ(rgb.size(), 8u * 6 * 3);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint8_t* p = rgbAt(rgb, 8, x, y);
            const bool inside = x >= 1 && x <= 6 && y >= 1 && y <= 4;
            if (inside) {
                EXPECT_EQ(p[0], 40) << x << "," << y; // blue first
                EXPECT_EQ(p[1], 100) << x << "," << y;
                EXPECT_EQ(p[2], 200) << x << "," << y;
            } else {
                EXPECT_EQ(p[0] | p[1] | p[2], 0) << "border " << x << "," << y;
            }
        }
}

// A linear ramp interpolates exactly, whichever site a pixel is: any neighbour taken
// from the wrong place shows.
TEST(Bayer, LinearRampIsInterpolatedExactly) {
    CZZimage mosaic;
    fillGrey(mosaic, 10, 8, [](int x, int y) { return 3 * x + 10 * y; });
    mosaic.colourset(ZZ_BAYER);
    const std::vector<uint8_t> rgb = mosaic.bayertorgb();
    for (int y = 1; y <= 6; ++y)
        for (int x = 1; x <= 8; ++x) {
            const uint8_t* p = rgbAt(rgb, 10, x, y);
            const int want = 3 * x + 10 * y;
            ASSERT_EQ(p[0], want) << x << "," << y;
            ASSERT_EQ(p[1], want) << x << "," << y;
            ASSERT_EQ(p[2], want) << x << "," << y;
        }
}

TEST(Bayer, OddWidthLeavesTwoColumnsAndCallerBufferIsChecked) {
    CZZimage mosaic;
    uniformScene(mosaic, 7, 6, 90, 60, 30);
    std::vector<uint8_t> out(size_t(5 * 30 + 7 * 3), 0xEE); // row length 30 bytes
    EXPECT_FALSE(mosaic.bayertorgb(out.data(), 30, out.size() - 1));
    ASSERT_TRUE(mosaic.bayertorgb(out.data(), 30, out.size()));
    EXPECT_EQ(out[size_t(1 * 30 + 4 * 3)], 30);   // column 4 written
    EXPECT_EQ(out[size_t(1 * 30 + 5 * 3)], 0xEE); // columns 5 and 6 not
    EXPECT_EQ(out[size_t(3 * 30 + 3 * 3 + 2)], 90);
    EXPECT_EQ(out[size_t(4 * 30 + 3 + 1)], 60);                  // green of (1, 4)
    EXPECT_EQ(out[size_t(5 * 30 + 3)], 0xEE);                    // last row not
    EXPECT_FALSE(mosaic.bayertorgb(out.data(), 20, out.size())); // rows shorter than the width

    CZZimage grey(8, 8, -1, 0, ZZ_GREY);
    EXPECT_TRUE(grey.bayertorgb().empty());
}

TEST(Bayer, ToGreyKeepsRedAndBlueAndFillsGreens) {
    CZZimage mosaic;
    uniformScene(mosaic, 6, 6, 200, 100, 40);
    mosaic.bayertogrey();
    EXPECT_EQ(mosaic.colourMode(), ZZ_GREY);
    EXPECT_EQ(mosaic.bytesPerPixel(), 1);
    EXPECT_EQ(rowsOf(mosaic), (Rows{{200, 200, 200, 200, 200, 200},
                                    {146, 40, 120, 40, 120, 40},
                                    {200, 120, 200, 120, 200, 100},
                                    {146, 40, 120, 40, 120, 40},
                                    {200, 120, 200, 120, 200, 100},
                                    {40, 40, 40, 40, 40, 40}}));
}

TEST(Bayer, ToGreyOfAShortImageTreatsOnlyFirstAndLastRows) {
    CZZimage mosaic;
    makeImage(mosaic, ZZ_GREY, {{10, 1, 30, 2, 50}, {7, 8, 9, 10, 11}, {1, 20, 3, 40, 5}});
    mosaic.colourset(ZZ_BAYER);
    mosaic.bayertogrey();
    EXPECT_EQ(mosaic.colourMode(), ZZ_GREY);
    EXPECT_EQ(rowsOf(mosaic), (Rows{{10, 20, 30, 40, 50}, {7, 8, 9, 10, 11}, {20, 20, 30, 40, 5}}));

    CZZimage grey;
    makeImage(grey, ZZ_GREY, {{1, 2, 3}});
    grey.bayertogrey(); // not a mosaic: nothing
    EXPECT_EQ(rowsOf(grey)[0], (std::vector<uint8_t>{1, 2, 3}));
}

// The grey image pixel by pixel from the untouched mosaic m: reds and blues stay; a green
// of the first or last row becomes the mean of its two row neighbours (the last green of
// the first row copies its left one, the first of the last row its right one); a green
// inside becomes the mean of its four neighbours, the first of a blue row of its three,
// in the rows the conversion reaches: blue rows up to h - 3, red rows up to h - 2. The
// last column and the greens without a right neighbour stay.
Rows referenceGrey(const Rows& m) {
    const int h = int(m.size()), w = int(m[0].size());
    Rows g = m;
    for (int x = 1; x < w; x += 2)
        g[0][x] = x + 1 < w ? uint8_t((m[0][x - 1] + m[0][x + 1]) >> 1) : m[0][x - 1];
    // A single row is both: the second rule reads the greens the first one made.
    const std::vector<uint8_t> last = h == 1 ? g[0] : m[h - 1];
    if (w >= 2) g[h - 1][0] = last[1];
    for (int x = 2; x <= w - 2; x += 2)
        g[h - 1][x] = uint8_t((last[x - 1] + last[x + 1]) >> 1);
    for (int y = 1; y <= h - 2; ++y) {
        const bool blueRow = y % 2 == 1;
        if (y + (blueRow ? 3 : 2) > h) continue;
        const auto four = [&](int x) {
            return uint8_t((m[y - 1][x] + m[y + 1][x] + m[y][x - 1] + m[y][x + 1]) / 4);
        };
        if (blueRow) {
            if (w >= 2) g[y][0] = uint8_t((m[y - 1][0] + m[y + 1][0] + m[y][1]) / 3);
            for (int x = 2; x <= w - 2; x += 2)
                g[y][x] = four(x);
        } else {
            for (int x = 1; x <= w - 3; x += 2)
                g[y][x] = four(x);
        }
    }
    return g;
}

// Random mosaics of every width around the conversion's 32-pixel steps, odd and even
// heights, in both copies of the kernels.
TEST(Bayer, ToGreyEqualsThePixelByPixelFormAtEverySize) {
    std::mt19937 gen(7);
    for (KernelCopy copy : {KernelCopy::Default, KernelCopy::Avx2}) {
        LimitKernelCopies(copy);
        for (int w : {1, 2, 3, 4, 5, 6, 7, 33, 34, 35, 36, 37, 65, 66, 67, 68, 69, 99, 131})
            for (int h : {1, 2, 3, 4, 5, 6, 7, 8, 9}) {
                Rows m(size_t(h), Rows::value_type(size_t(w), 0));
                for (auto& r : m)
                    for (uint8_t& v : r)
                        v = uint8_t(gen());
                CZZimage mosaic;
                makeImage(mosaic, ZZ_BAYER, m);
                mosaic.bayertogrey();
                ASSERT_EQ(rowsOf(mosaic), referenceGrey(m)) << w << " x " << h;
            }
    }
    LimitKernelCopies(KernelCopy::Avx2);
}

TEST(Bayer, ConvertedCopyOfAMosaicIntoAnRgbImage) {
    CZZimage mosaic;
    uniformScene(mosaic, 8, 6, 200, 100, 40);
    CZZimage rgb(8, 6, -1, 0, ZZ_RGB);
    ASSERT_TRUE(rgb.copyconverted(&mosaic));
    EXPECT_EQ(rgb.row(2)[3 * 3], 40);
    EXPECT_EQ(rgb.row(2)[3 * 3 + 2], 200);
    CZZimage other(9, 6, -1, 0, ZZ_RGB); // different size: nothing copied
    ASSERT_TRUE(other.copyconverted(&mosaic));
    EXPECT_EQ(other.row(2)[3 * 3], 0);
}

} // namespace
