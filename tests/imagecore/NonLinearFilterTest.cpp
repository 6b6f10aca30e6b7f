// Rank and absolute-difference filters against per-pixel references.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "KernelTestSupport.h"
#include "support/ImageTestSupport.h"

namespace {
// Bounds test used by every reference in this file, so a border pixel's window counts only its
// in-image neighbours instead of padding.
bool inside(const CZZimage& im, int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < im.width() && y < im.height();
}

// Each output is the minimum of the 3x3 window clipped to the image, pushed in row-major order
// with x fastest. Starting at 255 means a window that holds only the pixel itself gives that
// pixel, as on a 1x1 image.
std::vector<uint8_t> refMin3x3(const CZZimage& im) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < im.height(); ++y)
        for (int32_t x = 0; x < im.width(); ++x) {
            int32_t m = 255;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                    if (inside(im, x + dx, y + dy)) m = std::min(m, px(im, x + dx, y + dy));
            out.push_back(uint8_t(m));
        }
    return out;
}

// Sum of the absolute horizontal and vertical second differences, clamped to 255. An edge pixel
// uses the single in-image neighbour, and the x == 0 and y == 0 branches read column 1 or row 1,
// so width and height must both be at least 2. Example: a spot of 100 on zeros gives H = V = 200
// and 400 clamps to 255, while its left neighbour gets H = |0 - 0 - 100| = 100 and V = 0.
std::vector<uint8_t> refML(const CZZimage& im) {
    const int32_t w = im.width(), h = im.height();
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t p = px(im, x, y);
            // One-sided difference towards the image when a neighbour is missing.
            const int32_t H = x == 0       ? std::abs(p - px(im, 1, y))
                              : x == w - 1 ? std::abs(p - px(im, x - 1, y))
                                           : std::abs(2 * p - px(im, x - 1, y) - px(im, x + 1, y));
            const int32_t V = y == 0       ? std::abs(p - px(im, x, 1))
                              : y == h - 1 ? std::abs(p - px(im, x, y - 1))
                                           : std::abs(2 * p - px(im, x, y - 1) - px(im, x, y + 1));
            out.push_back(uint8_t(std::min(H + V, 255)));
        }
    return out;
}

// L3 (opening) or U3 (closing) straight from the four squares.
std::vector<uint8_t> refLulu(const CZZimage& im, bool lower) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < im.height(); ++y)
        for (int32_t x = 0; x < im.width(); ++x) {
            // For L3 the result is the largest of the four 2x2 minima, and for U3 the smallest of
            // the four maxima. At corner (0,0), the square from (-1,-1) holds only that pixel, and
            // every square holds it, so the corner always comes back unchanged.
            int32_t best = lower ? 0 : 255;
            for (int32_t sy = y - 1; sy <= y; ++sy)
                for (int32_t sx = x - 1; sx <= x; ++sx) {
                    // Each square starts at the identity for its own extreme, so only its in-image
                    // pixels count.
                    int32_t e = lower ? 255 : 0;
                    for (int32_t yy = sy; yy <= sy + 1; ++yy)
                        for (int32_t xx = sx; xx <= sx + 1; ++xx)
                            if (inside(im, xx, yy))
                                e = lower ? std::min(e, px(im, xx, yy)) : std::max(e, px(im, xx, yy));
                    best = lower ? std::max(best, e) : std::min(best, e);
                }
            out.push_back(uint8_t(best));
        }
    return out;
}
} // namespace

TEST(NonLinearFilterTest, RandomImagesMatchReferences) {
    struct Size {
        int32_t w, h;
    };
    // The smallest sides are 2 because refML needs a second row and column, and a side of 2 puts
    // both of its edge branches next to each other.
    const Size sizes[] = {{2, 2}, {2, 9}, {9, 2}, {17, 13}, {64, 33}};
    uint32_t seed = 1;
    for (const Size& s : sizes)
        for (int32_t levels : {256, 4}) {
            CZZimage a;
            randomGrey(a, s.w, s.h, seed++, levels);
            CZZimage b, c, d;
            b.copy(&a), c.copy(&a), d.copy(&a);
            const auto m = refMin3x3(a), ml = refML(a), l3 = refLulu(a, true), u3 = refLulu(a, false);
            a.min3x3();
            b.modifiedlaplacian();
            c.lulul3();
            d.luluu3();
            EXPECT_EQ(pixelsOf(a), m) << s.w << "x" << s.h;
            EXPECT_EQ(pixelsOf(b), ml) << s.w << "x" << s.h;
            EXPECT_EQ(pixelsOf(c), l3) << s.w << "x" << s.h;
            EXPECT_EQ(pixelsOf(d), u3) << s.w << "x" << s.h;
        }
}

// Min3x3 alone can take 1-pixel sides, which refML could not read. The wide rows exercise long
// runs.
TEST(NonLinearFilterTest, Min3x3ThinAndWideImagesMatchReference) {
    struct Size {
        int32_t w, h;
    };
    const Size sizes[] = {{1, 1}, {1, 6}, {6, 1}, {3, 3}, {131, 7}, {300, 4}};
    uint32_t seed = 60;
    for (const Size& s : sizes) {
        CZZimage im;
        randomGrey(im, s.w, s.h, seed++);
        const auto expected = refMin3x3(im);
        im.min3x3();
        EXPECT_EQ(pixelsOf(im), expected) << s.w << "x" << s.h;
    }
}

TEST(NonLinearFilterTest, Min3x3DarkPixelAndCorner) {
    CZZimage im;
    fillGrey(im, 8, 8, [](int32_t x, int32_t y) { return x == 4 && y == 4 ? 7 : 200; });
    im.min3x3();
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(px(im, x, y), std::abs(x - 4) <= 1 && std::abs(y - 4) <= 1 ? 7 : 200);
    // Corner values are 100, 91, 81 and 72, and every other pixel is 100 or more, so the corner
    // must become 72, the smallest of its four in-image neighbours.
    fillGrey(im, 6, 6,
             [](int32_t x, int32_t y) { return 100 - (x < 2 && y < 2 ? 10 * (x + 2 * y) : 0) + x + y; });
    const int32_t expected = std::min({px(im, 0, 0), px(im, 1, 0), px(im, 0, 1), px(im, 1, 1)});
    im.min3x3();
    EXPECT_EQ(px(im, 0, 0), expected);
}

TEST(NonLinearFilterTest, ModifiedLaplacianUniformAndSpot) {
    CZZimage im;
    // A flat image gives 0 everywhere, including the edges, where the one-sided differences are
    // zero too. The diagonals of the spot stay 0 because only same-row and same-column neighbours
    // count.
    fillGrey(im, 7, 7, [](int32_t, int32_t) { return 99; });
    im.modifiedlaplacian();
    EXPECT_EQ(pixelsOf(im), std::vector<uint8_t>(49, 0));
    fillGrey(im, 7, 7, [](int32_t x, int32_t y) { return x == 3 && y == 3 ? 100 : 0; });
    im.modifiedlaplacian();
    EXPECT_EQ(px(im, 3, 3), 255);
    EXPECT_EQ(px(im, 2, 3), 100);
    EXPECT_EQ(px(im, 4, 3), 100);
    EXPECT_EQ(px(im, 3, 2), 100);
    EXPECT_EQ(px(im, 3, 4), 100);
    EXPECT_EQ(px(im, 2, 2), 0);
    EXPECT_EQ(px(im, 4, 4), 0);
}

// Size 5 is checked as the truncated mean of the modified Laplacian over the 5x5 window clipped to
// the image. At (0,0) only 3x3 = 9 pixels are inside. Size 0 must give the plain modified
// Laplacian.
TEST(NonLinearFilterTest, SumModifiedLaplacianIsWindowMeanOfMl) {
    CZZimage im;
    randomGrey(im, 640, 480, 7);
    CZZimage ml;
    ml.copy(&im);
    ml.modifiedlaplacian();
    im.summodifiedlaplacian(5);
    for (const auto& [x, y] : {std::pair{0, 0}, {639, 479}, {1, 1}, {320, 240}, {0, 200}}) {
        int32_t s = 0, n = 0;
        for (int32_t yy = y - 2; yy <= y + 2; ++yy)
            for (int32_t xx = x - 2; xx <= x + 2; ++xx)
                if (inside(ml, xx, yy)) s += px(ml, xx, yy), ++n;
        EXPECT_EQ(px(im, x, y), s / n) << x << "," << y;
        if (x == 0 && y == 0) {
            EXPECT_EQ(n, 9);
        }
    }
    CZZimage unchanged;
    randomGrey(unchanged, 30, 20, 9);
    ml.copy(&unchanged);
    ml.modifiedlaplacian();
    unchanged.summodifiedlaplacian(0);
    EXPECT_EQ(pixelsOf(unchanged), pixelsOf(ml));
}

TEST(NonLinearFilterTest, LuluSpotsBlocksAndCorners) {
    struct Case {
        bool lower;
        int32_t background, spot;
        bool block;
        int32_t expectCentre;
    };
    // L3 flattens a lone bright pixel but keeps a 2x2 bright block, which fills one square. U3
    // does the same for dark ones.
    const Case cases[] = {{true, 10, 200, false, 10},
                          {true, 10, 200, true, 200},
                          {false, 200, 10, false, 200},
                          {false, 200, 10, true, 10}};
    for (const Case& c : cases) {
        CZZimage im;
        fillGrey(im, 9, 9, [&](int32_t x, int32_t y) {
            const bool in = c.block ? (x == 4 || x == 5) && (y == 4 || y == 5) : x == 4 && y == 4;
            return in ? c.spot : c.background;
        });
        if (c.lower)
            im.lulul3();
        else
            im.luluu3();
        EXPECT_EQ(px(im, 4, 4), c.expectCentre);
    }
    CZZimage im;
    randomGrey(im, 12, 10, 3);
    CZZimage u;
    u.copy(&im);
    const int32_t corners[4] = {px(im, 0, 0), px(im, 11, 0), px(im, 0, 9), px(im, 11, 9)};
    im.lulul3();
    u.luluu3();
    for (CZZimage* r : {&im, &u}) {
        EXPECT_EQ(px(*r, 0, 0), corners[0]);
        EXPECT_EQ(px(*r, 11, 0), corners[1]);
        EXPECT_EQ(px(*r, 0, 9), corners[2]);
        EXPECT_EQ(px(*r, 11, 9), corners[3]);
    }
}

// Mlulu is expected to leave the pixels exactly as they were.
TEST(NonLinearFilterTest, MluluLeavesImage) {
    CZZimage im, before;
    randomGrey(im, 10, 10, 4);
    before.copy(&im);
    im.mlulu();
    EXPECT_EQ(pixelsOf(im), pixelsOf(before));
}
