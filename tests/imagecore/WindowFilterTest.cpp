// Window filters and convolution kernels against direct per-pixel references.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "KernelTestSupport.h"
#include "imagecore/Kernels_WindowFilters.h"
#include "imagecore/ZZchildimage.h"
#include "support/ImageTestSupport.h"

namespace {

// Re-sums the clipped window at every pixel.
std::vector<uint8_t> referenceWindow(const CZZimage& src, bool highpass, int32_t size) {
    // A negative size means the mean of the absolute size, whatever highpass says: -7 gives a 7 x
    // 7 mean.
    if (size < 0) highpass = false, size = -size;
    // For size >= 0, half works out to size / 2, so an even size acts as the next odd one: 7 gives
    // a 7 x 7 window and 2 gives 3 x 3.
    const int32_t w = src.width(), h = src.height(), half = (2 * (size / 2) + 1) / 2;
    std::vector<uint8_t> out(size_t(w * h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            int32_t s = 0, n = 0;
            // The window is clipped to the image and n counts only pixels inside it. At a corner
            // with half 3, n is 4 * 4 = 16.
            for (int32_t yy = y - half; yy <= y + half; ++yy)
                for (int32_t xx = x - half; xx <= x + half; ++xx)
                    if (xx >= 0 && yy >= 0 && xx < w && yy < h) s += px(src, xx, yy), ++n;
            const int32_t p = px(src, x, y);
            // Highpass is the pixel minus the mean of the other n - 1 window pixels, plus 128.
            // Lowpass is the window mean. For example, p 100 with the other three summing to 240
            // gives 100 - 80 + 128 = 148. Integer division truncates toward zero.
            int32_t v = highpass ? p - (s - p) / (n - 1) + 128 : s / n;
            out[size_t(y * w + x)] = uint8_t(std::clamp(v, 0, 255));
        }
    return out;
}

// Same rule through a summed-area table, for frames too large to re-sum every window.
std::vector<uint8_t> referenceWindowIntegral(const CZZimage& src, bool highpass, int32_t size) {
    // Takes no sign convention: callers pass the absolute size and fold a negative size into
    // highpass themselves, as at 604 and 626.
    const int32_t w = src.width(), h = src.height(), half = (2 * (size / 2) + 1) / 2;
    // The extra leading row and column of zeros let any window sum be read as four lookups with no
    // edge cases.
    std::vector<int64_t> I(size_t((w + 1) * (h + 1)), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            I[size_t((y + 1) * (w + 1) + x + 1)] = px(src, x, y) + I[size_t(y * (w + 1) + x + 1)] +
                                                   I[size_t((y + 1) * (w + 1) + x)] -
                                                   I[size_t(y * (w + 1) + x)];
    std::vector<uint8_t> out(size_t(w * h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // The upper bounds are exclusive and every bound is clipped, so the window matches the
            // loop bounds at 557.
            const int32_t x0 = std::max(0, x - half), x1 = std::min(w, x + half + 1);
            const int32_t y0 = std::max(0, y - half), y1 = std::min(h, y + half + 1);
            // Inclusion and exclusion of the four corners gives the window sum.
            const int64_t s = I[size_t(y1 * (w + 1) + x1)] - I[size_t(y0 * (w + 1) + x1)] -
                              I[size_t(y1 * (w + 1) + x0)] + I[size_t(y0 * (w + 1) + x0)];
            const int64_t n = int64_t(x1 - x0) * (y1 - y0), p = px(src, x, y);
            const int64_t v = highpass ? p - (s - p) / (n - 1) + 128 : s / n;
            out[size_t(y * w + x)] = uint8_t(std::clamp<int64_t>(v, 0, 255));
        }
    return out;
}

} // namespace

TEST(WindowFilterTest, MatchesDirectWindowSumsOnRandomImages) {
    struct Case {
        int32_t w, h, size;
        bool highpass;
    };
    // The cases cover odd and even sizes, a negative size that turns highpass into a mean, and
    // windows nearly as large as the image (23 on 25 x 25).
    const Case cases[] = {{37, 23, 7, true},  {37, 23, 7, false},  {40, 31, 2, true},  {40, 31, -7, true},
                          {64, 48, 21, true}, {19, 50, 17, false}, {25, 25, 23, true}, {30, 12, 11, true}};
    // The seed grows by one per case, so each image differs while every run repeats the same
    // pixels.
    uint32_t seed = 1;
    for (const Case& c : cases) {
        CZZimage image;
        randomGrey(image, c.w, c.h, seed++);
        const auto expected = referenceWindow(image, c.highpass, c.size);
        // Checking the two references against each other here lets later tests rely on the
        // integral one alone.
        ASSERT_EQ(referenceWindowIntegral(image, c.size > 0 && c.highpass, std::abs(c.size)), expected);
        // Source and destination are the same image. Comparing every pixel shows that CRect()
        // filters the whole image.
        image.windowfilter(c.highpass, &image, CRect(), c.size);
        EXPECT_EQ(pixelsOf(image), expected) << c.w << "x" << c.h << " size " << c.size;
    }
}

// Sums next to multiples of the window count, up to the largest (all 255), where a
// division done by multiplying would first go wrong.
TEST(WindowFilterTest, SumsAtDivisionEdgesMatchReference) {
    struct Pattern {
        const char* what;
        uint8_t lo, hi;
    };
    const Pattern patterns[] = {
        {"254/255", 254, 255}, {"0/1", 0, 1}, {"all 255", 255, 255}, {"0/255", 0, 255}};
    // windowfilter always gets highpass true here. Negative sizes still produce means, so the
    // reference gets size > 0 as its highpass flag.
    const int32_t sizes[] = {3, 5, 8, 15, 31, 63, 101, -3, -15, -101};
    uint32_t seed = 300;
    for (const Pattern& pat : patterns)
        for (int32_t size : sizes) {
            std::mt19937 rng(seed++);
            CZZimage image;
            // (rng() & 7) == 0 picks lo for about one pixel in eight, so window sums land just
            // below multiples of the window count.
            fillGrey(image, 211, 150, [&](int32_t, int32_t) { return (rng() & 7) == 0 ? pat.lo : pat.hi; });
            const auto expected = referenceWindowIntegral(image, size > 0, std::abs(size));
            image.windowfilter(true, &image, CRect(), size);
            EXPECT_EQ(pixelsOf(image), expected) << pat.what << " size " << size;
        }
}

TEST(WindowFilterTest, Size101OnFullFrameAndCornerWindow) {
    CZZimage image;
    randomGrey(image, 640, 480, 99);
    const auto expected = referenceWindowIntegral(image, true, 101);
    CZZimage corner;
    corner.copy(&image);
    image.windowfilter(true, &image, CRect(), 101);
    EXPECT_EQ(pixelsOf(image), expected);
    // Near the corner only 51x51 pixels lie inside the window.
    int32_t s = 0;
    for (int32_t y = 0; y < 51; ++y)
        for (int32_t x = 0; x < 51; ++x)
            s += px(corner, x, y);
    const int32_t p = px(corner, 0, 0);
    EXPECT_EQ(px(image, 0, 0), std::clamp(p - (s - p) / (51 * 51 - 1) + 128, 0, 255));
}

TEST(WindowFilterTest, SizesThatChangeNothing) {
    CZZimage image, before;
    randomGrey(image, 640, 480, 5);
    before.copy(&image);
    // Size 0 and sizes from the image height 480 upward, negative ones included, must leave every
    // pixel as it was.
    for (int32_t size : {0, 480, 481, -480, 1000}) {
        image.windowfilter(true, &image, CRect(), size);
        EXPECT_EQ(pixelsOf(image), pixelsOf(before)) << size;
    }
    image.windowfilter(false, &image, CRect(), 1); // a 1x1 mean is the pixel
    EXPECT_EQ(pixelsOf(image), pixelsOf(before));
    image.windowfilter(true, &image, CRect(), 1); // no other pixel to compare with: unchanged
    EXPECT_EQ(pixelsOf(image), pixelsOf(before));
}

TEST(WindowFilterTest, SeparateSourceEqualsInPlaceAndRegionOnly) {
    CZZimage a, b, src;
    randomGrey(a, 60, 40, 11);
    b.copy(&a);
    src.copy(&a);
    a.windowfilter(true, &a, CRect(10, 5, 50, 35), 9);
    // b reads from an untouched copy. Equal results show that in-place filtering never reads
    // pixels it has already written.
    b.windowfilter(true, &src, CRect(10, 5, 50, 35), 9);
    EXPECT_EQ(pixelsOf(a), pixelsOf(b));
    // Outside the rectangle nothing changes; inside it equals the filter of the cut-out region.
    CZZimage cut;
    // The cut is 40 x 30. Its reference clips windows at the rectangle's edges, so pixels outside
    // the rectangle never enter the sums.
    cut.copyrect(&src, CRect(10, 5, 50, 35));
    const auto expected = referenceWindow(cut, true, 9);
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 60; ++x) {
            const bool in = x >= 10 && x < 50 && y >= 5 && y < 35;
            // (y - 5) * 40 + x - 10 indexes the 40-wide cut.
            const int32_t want = in ? expected[size_t((y - 5) * 40 + x - 10)] : px(src, x, y);
            ASSERT_EQ(px(a, x, y), want) << x << "," << y;
        }
}

TEST(WindowFilterTest, UniformImage) {
    CZZimage image;
    fillGrey(image, 50, 40, [](int32_t, int32_t) { return 77; });
    // Every pixel equals its neighbours' mean, so highpass gives 77 - 77 + 128 = 128 everywhere,
    // corners included.
    image.windowfilter(true, &image, CRect(), 7);
    EXPECT_EQ(px(image, 0, 0), 128);
    EXPECT_EQ(px(image, 25, 20), 128);
    fillGrey(image, 50, 40, [](int32_t, int32_t) { return 77; });
    image.windowfilter(false, &image, CRect(), 7);
    EXPECT_EQ(px(image, 0, 0), 77);
    EXPECT_EQ(px(image, 49, 39), 77);
}

TEST(WindowFilterTest, BoxSumMatchesClippedWindow) {
    CZZimage image;
    randomGrey(image, 30, 20, 3);
    for (int32_t size : {1, 2, 5, 9, 19}) {
        CBoxSum box(&image, size);
        // The call order is allocring once, startrow for each row, then advance for each column
        // before sum and count are read.
        box.allocring();
        // half comes from windowSize() rather than size, so the check follows the window the box
        // reports.
        const int32_t half = box.windowSize() / 2;
        for (int32_t y = 0; y < 20; ++y) {
            box.startrow(y);
            for (int32_t x = 0; x < 30; ++x) {
                box.advance(x);
                uint32_t s = 0;
                int32_t n = 0;
                for (int32_t yy = std::max(0, y - half); yy <= std::min(19, y + half); ++yy)
                    for (int32_t xx = std::max(0, x - half); xx <= std::min(29, x + half); ++xx)
                        s += px(image, xx, yy), ++n;
                ASSERT_EQ(box.sum(), s) << size << " " << x << "," << y;
                ASSERT_EQ(box.count(), n);
            }
        }
    }
}

namespace {
// Weights are read row-major in a 3 x 3 grid. Coordinates are clamped, so edge pixels reuse their
// nearest neighbour.
std::vector<uint8_t> referenceCustom(const CZZimage& im, const int32_t w[9], double factor, int32_t offset) {
    const int32_t W = im.width(), H = im.height();
    std::vector<uint8_t> out(size_t(W * H));
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            int32_t s = 0;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                    s += w[3 * (dy + 1) + dx + 1] *
                         px(im, std::clamp(x + dx, 0, W - 1), std::clamp(y + dy, 0, H - 1));
            const double v = s * factor + offset;
            // Results at or below 0 become 0, at or above 255 become 255, and everything between
            // is truncated. For example, s = 10, factor 0.05 and offset -3 give -2.5, stored as 0.
            out[size_t(y * W + x)] = uint8_t(v <= 0 ? 0 : v >= 255 ? 255 : int32_t(v));
        }
    return out;
}
} // namespace

TEST(CustomFilterTest, CornersAndWeightsTable) {
    struct Case {
        int32_t w[9];
        double factor;
        int32_t offset;
    };
    // The cases are: identity, identity plus 10, a scaled and shifted ramp of weights, a
    // horizontal gradient centred on 128, and a shift that reads the lower-right neighbour.
    const Case cases[] = {{{0, 0, 0, 0, 1, 0, 0, 0, 0}, 1.0, 0},
                          {{0, 0, 0, 0, 1, 0, 0, 0, 0}, 1.0, 10},
                          {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 0.05, -3},
                          {{-1, 0, 1, -2, 0, 2, -1, 0, 1}, 0.5, 128},
                          {{0, 0, 0, 0, 0, 0, 0, 0, 1}, 1.0, 0}};
    uint32_t seed = 20;
    for (const Case& c : cases) {
        CZZimage image;
        randomGrey(image, 23, 17, seed++);
        const auto expected = referenceCustom(image, c.w, c.factor, c.offset);
        image.customfilter(c.w, c.factor, c.offset);
        EXPECT_EQ(pixelsOf(image), expected);
    }
}

TEST(CustomFilterTest, CornerUsesOwnValueForMissingNeighbours) {
    CZZimage image;
    fillGrey(image, 5, 5, [](int32_t x, int32_t y) { return 10 * x + y + 1; });
    // Only the upper-left weight: the corner reads itself, pixel (1,1) reads (0,0).
    const int32_t w[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
    image.customfilter(w, 1.0, 0);
    EXPECT_EQ(px(image, 0, 0), 1);
    EXPECT_EQ(px(image, 1, 1), 1);
    // (3, 2) reads (2, 1): 10 * 2 + 1 + 1 = 22.
    EXPECT_EQ(px(image, 3, 2), 22);
    EXPECT_EQ(px(image, 4, 0), 31); // top row reads its left neighbour in row 0
}

TEST(CustomFilterTest, LaplacianUniformAndSpot) {
    CZZimage image;
    fillGrey(image, 9, 9, [](int32_t, int32_t) { return 200; });
    image.laplacian();
    EXPECT_EQ(pixelsOf(image), std::vector<uint8_t>(81, 0));
    // 63 and 64 sit on either side of the clamp: 4 * 63 = 252 is kept, while 4 * 64 = 256 becomes
    // 255.
    for (int32_t v : {30, 63, 64, 200}) {
        fillGrey(image, 9, 9, [&](int32_t x, int32_t y) { return x == 4 && y == 4 ? v : 0; });
        image.laplacian();
        EXPECT_EQ(px(image, 4, 4), std::min(4 * v, 255));
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx)
                if (dx || dy) {
                    EXPECT_EQ(px(image, 4 + dx, 4 + dy), 0);
                }
    }
}

namespace {
// Blur reference written from the rules, one tap at a time with explicit edge replication.
std::vector<float> blurKernel(float sigma, std::vector<float>* tails) {
    // n taps on one side, the centre included: sigma 1 gives 4, sigma 3 gives 10, sigma 6 gives
    // 19.
    const int32_t n = int32_t(std::ceil(3.0 * double(sigma)) + 1.0);
    std::vector<float> k(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        k[size_t(i)] = float(std::exp(-0.5 * i * i / (double(sigma) * sigma)));
    // Starting from the outermost tap and moving inward over the outer half, sqrt(k[i]) / (n - i)
    // is tracked while it keeps falling. stop marks the first tap where it does not fall. For
    // sigma 1, sqrt(e^-2) / 2 = 0.18 is not below sqrt(e^-4.5) = 0.105, so stop is 2 and nothing
    // is changed.
    if (n > 3) {
        int32_t stop = n / 2;
        float kept = std::sqrt(k[size_t(n - 1)]);
        for (int32_t i = n - 2; i >= n / 2; --i) {
            const float r = std::sqrt(k[size_t(i)]) / float(n - i);
            if (!(r < kept)) {
                stop = i;
                break;
            }
            kept = r;
        }
        // Taps beyond stop + 1 are replaced by (n - j)^2 * kept^2, a parabola that reaches zero at
        // distance n.
        for (int32_t j = stop + 2; j < n; ++j)
            k[size_t(j)] = float((n - j) * (n - j)) * kept * kept;
    }
    // Side taps count twice because the kernel is symmetric, so after division both sides plus the
    // centre sum to 1.
    float total = k[0];
    for (int32_t i = 1; i < n; ++i)
        total += 2.0f * k[size_t(i)];
    for (auto& v : k)
        v /= total;
    tails->assign(size_t(n), 0.0f);
    float cum = 0;
    for (int32_t i = 0; i < n; ++i)
        cum += k[size_t(i)], (*tails)[size_t(i)] = (k[0] + 1.0f) / 2.0f - cum;
    return k;
}
} // namespace

namespace {
// One line by the three-zone rule with tail weights, taps in the documented order.
void referenceBlurLine(std::vector<float>& f, const std::vector<float>& k, const std::vector<float>& t) {
    const int32_t L = int32_t(f.size()), n = int32_t(k.size());
    // Lines whose length is at most about twice n are left unchanged: a line of 7 with n 4 stays
    // as it is.
    if (!(n < L / 2)) return;
    std::vector<float> out(f.size());
    for (int32_t i = 0; i < L; ++i) {
        float acc = k[0] * f[size_t(i)];
        // Near an edge, the missing taps read 0 below, and their total weight is added back as
        // tails times the edge pixel. This amounts to edge replication.
        if (i < n) acc += t[size_t(i)] * f[0];
        if (i >= L - n) acc += t[size_t(L - 1 - i)] * f[size_t(L - 1)];
        for (int32_t j = 1; j < n; ++j) {
            const float right = i + j < L ? f[size_t(i + j)] : 0.0f;
            const float left = i - j >= 0 ? f[size_t(i - j)] : 0.0f;
            acc += k[size_t(j)] * (right + left);
        }
        out[size_t(i)] = acc;
    }
    for (int32_t i = 0; i < L; ++i)
        f[size_t(i)] = std::trunc(out[size_t(i)] < 0 ? 0.0f : out[size_t(i)] > 255 ? 255.0f : out[size_t(i)]);
}
} // namespace

TEST(BlurTest, MatchesLineByLineReferenceOnRandomImages) {
    struct Case {
        int32_t w, h;
        float sigma;
    };
    // Both passes, rows only ({100, 9}), columns only ({9, 80}, {30, 200}) and kernels too
    // long for the one-pass sums (sigma 6). The vertical pass writes interior rows in pairs:
    // an odd count of them ({97, 211}, {301, 77}, {517, 61}) leaves one for the single-row sum.
    const Case cases[] = {{40, 30, 1.0f}, {64, 50, 3.0f},  {23, 70, 2.5f},  {100, 9, 1.0f},
                          {33, 33, 0.5f}, {301, 77, 3.0f}, {97, 211, 1.0f}, {130, 90, 6.0f},
                          {9, 80, 1.0f},  {30, 200, 6.0f}, {517, 61, 4.0f}};
    uint32_t seed = 60;
    for (const Case& c : cases) {
        CZZimage image;
        randomGrey(image, c.w, c.h, seed++);
        std::vector<float> t;
        // The reference blurs every row first, then every column of the row results.
        const auto k = blurKernel(c.sigma, &t);
        std::vector<std::vector<float>> g(size_t(c.h), std::vector<float>(size_t(c.w)));
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x)
                g[size_t(y)][size_t(x)] = float(px(image, x, y));
        for (auto& line : g)
            referenceBlurLine(line, k, t);
        for (int32_t x = 0; x < c.w; ++x) {
            std::vector<float> col(size_t(c.h));
            for (int32_t y = 0; y < c.h; ++y)
                col[size_t(y)] = g[size_t(y)][size_t(x)];
            referenceBlurLine(col, k, t);
            for (int32_t y = 0; y < c.h; ++y)
                g[size_t(y)][size_t(x)] = col[size_t(y)];
        }
        image.blur(c.sigma);
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x)
                ASSERT_EQ(px(image, x, y), int32_t(g[size_t(y)][size_t(x)]))
                    << c.w << "x" << c.h << " at " << x << "," << y;
    }
}

TEST(BlurTest, SigmaOneKernelIsUntaperedGaussian) {
    std::vector<float> t;
    const auto k = blurKernel(1.0f, &t);
    // sigma 1 gives n = ceil(3) + 1 = 4 taps.
    ASSERT_EQ(k.size(), 4u);
    const double total = 1 + 2 * (std::exp(-0.5) + std::exp(-2.0) + std::exp(-4.5));
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_NEAR(k[size_t(i)], std::exp(-i * i / 2.0) / total, 1e-6);
}

TEST(BlurTest, TaperFallsToZeroAtDistanceN) {
    std::vector<float> t;
    const auto k = blurKernel(3.0f, &t);
    ASSERT_EQ(k.size(), 10u);
    for (size_t i = 1; i < k.size(); ++i)
        EXPECT_LT(k[i], k[i - 1]);
    EXPECT_LT(k[9], std::exp(-0.5 * 81 / 9.0) / 1.0); // tapered below the plain Gaussian tail
}

TEST(BlurTest, RowsFilteredColumnsNotOnLowImage) {
    // Seven rows: 4 >= 7/2 so columns stay; each row is blurred with edge replication.
    CZZimage image;
    // Seven rows give L / 2 = 3 and n = 4, so columns are skipped and only rows are blurred.
    randomGrey(image, 640, 7, 77);
    CZZimage before;
    before.copy(&image);
    image.blur(1.0f);
    std::vector<float> t;
    const auto k = blurKernel(1.0f, &t);
    const int32_t L = 640;
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t i = 0; i < L; ++i) {
            float acc = k[0] * px(before, i, y);
            for (int32_t j = 1; j < 4; ++j)
                acc += k[size_t(j)] * (float(px(before, std::min(i + j, L - 1), y)) +
                                       float(px(before, std::max(i - j, 0), y)));
            // Edge replication equals the tail-weight form up to float rounding.
            ASSERT_NEAR(px(image, i, y), std::floor(acc), 1.0) << i << "," << y;
        }
    // A row of one value stays that value (within the truncation of a float sum).
    fillGrey(image, 640, 7, [](int32_t, int32_t) { return 90; });
    image.blur(1.0f);
    EXPECT_GE(px(image, 0, 0), 89);
    EXPECT_LE(px(image, 0, 0), 90);
}

TEST(BlurTest, ColumnsFilteredOnTallImageAndShortLinesUnchanged) {
    CZZimage image, before;
    fillGrey(image, 5, 40, [](int32_t, int32_t y) { return y == 20 ? 255 : 0; });
    before.copy(&image);
    image.blur(1.0f); // rows of 5: 4 >= 5/2, unchanged; columns of 40 are blurred
    EXPECT_LT(px(image, 2, 20), 255);
    EXPECT_GT(px(image, 2, 21), 0);
    EXPECT_EQ(px(image, 2, 21), px(image, 2, 19));
    EXPECT_EQ(px(image, 2, 0), 0);
    CZZimage tiny;
    // 6 / 2 = 3 is below n = 4 in both directions, so the image stays unchanged.
    randomGrey(tiny, 6, 6, 8);
    before.copy(&tiny);
    tiny.blur(1.0f);
    EXPECT_EQ(pixelsOf(tiny), pixelsOf(before));
}

TEST(BinTest, BinfromAveragesVerticalPairs) {
    CZZimage src, dst;
    randomGrey(src, 5, 5, 31);
    // The output is 5 / 2 = 2 by 2. Each pixel averages the vertical pair at the even column and
    // truncates; odd columns and the last row are never read.
    dst.binfrom(&src);
    ASSERT_EQ(dst.width(), 2);
    ASSERT_EQ(dst.height(), 2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x)
            EXPECT_EQ(px(dst, x, y), (px(src, 2 * x, 2 * y) + px(src, 2 * x, 2 * y + 1)) / 2);
}

TEST(BinTest, BinInPlaceTable) {
    struct Case {
        int32_t w, h, ew, eh;
    };
    // A single row bins to height 0 and a single column to width 0.
    const Case cases[] = {{5, 5, 2, 2}, {10, 7, 5, 3}, {9, 1, 4, 0}, {1, 4, 0, 2}};
    uint32_t seed = 50;
    for (const Case& c : cases) {
        CZZimage image, before;
        randomGrey(image, c.w, c.h, seed++);
        before.copy(&image);
        image.bin();
        ASSERT_EQ(image.width(), c.ew);
        ASSERT_EQ(image.height(), c.eh);
        // The stride is the width rounded up to a multiple of 4: 5 gives 8, 2 gives 4, and 0 gives
        // 0.
        EXPECT_EQ(image.stride(), ((c.ew + 3) / 4) * 4);
        for (int32_t y = 0; y < c.eh; ++y)
            for (int32_t x = 0; x < c.ew; ++x)
                EXPECT_EQ(px(image, x, y), (px(before, 2 * x, 2 * y) + px(before, 2 * x, 2 * y + 1)) / 2);
    }
}
