// Capillary finding: fill, threshold, blob collection and tracing.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "KernelTestSupport.h"
#include "imagecore/Kernels_CapillaryFind.h"
#include "imagecore/ZZchildimage.h"
#include "support/ImageTestSupport.h"

namespace {

// Area limits of 200 to 5000 pixels, with nonzero values for the first two weights; the area test
// below relies on a 100-pixel square falling under umin.
CapillaryFindArgs loadedDefaults() {
    CapillaryFindArgs a;
    a.uw1 = -7, a.uw2 = 101, a.w3 = 0, a.w4 = 0, a.umin = 200, a.umax = 5000;
    return a;
}
// All four weights zero; capillarypreprocess given these leaves the pixels unchanged, so the
// search sees the drawn shapes exactly.
CapillaryFindArgs noPreprocessing(int32_t umin, int32_t umax) {
    CapillaryFindArgs a;
    a.uw1 = a.uw2 = a.w3 = a.w4 = 0, a.umin = umin, a.umax = umax;
    return a;
}

// 4-connected flood with an explicit queue: the fill's reference.
void referenceFill(std::vector<uint8_t>& img, int32_t w, int32_t h, uint8_t label, int32_t x, int32_t y) {
    const uint8_t v = img[size_t(y * w + x)];
    std::vector<std::pair<int32_t, int32_t>> q{{x, y}};
    img[size_t(y * w + x)] = label;
    // q.size() is reread each pass because neighbours are appended while the loop runs.
    for (size_t i = 0; i < q.size(); ++i) {
        const auto [cx, cy] = q[i];
        const int32_t nb[4][2] = {{cx, cy - 1}, {cx + 1, cy}, {cx, cy + 1}, {cx - 1, cy}};
        for (const auto& n : nb)
            if (n[0] >= 0 && n[1] >= 0 && n[0] < w && n[1] < h && img[size_t(n[1] * w + n[0])] == v) {
                img[size_t(n[1] * w + n[0])] = label;
                q.push_back({n[0], n[1]});
            }
    }
}

// Each pixel is independently 0 with probability dark and 255 otherwise, so one seed always gives
// the same image.
void randomBinary(CZZimage& im, int32_t w, int32_t h, uint32_t seed, double dark) {
    std::mt19937 rng(seed);
    std::bernoulli_distribution d(dark);
    fillGrey(im, w, h, [&](int32_t, int32_t) { return d(rng) ? 0 : 255; });
}
} // namespace

// Five fills run in turn on the same image, each checked against the reference applied to the
// current pixels, so later fills start from earlier labels; the 1-wide and 1-high cases exercise
// fills along a single column or row.
TEST(WalkFillTest, MatchesQueueFloodOnRandomImages) {
    struct Case {
        int32_t w, h;
        double dark;
        uint8_t label;
    };
    const Case cases[] = {
        {30, 20, 0.55, 1}, {30, 20, 0.45, 254}, {64, 48, 0.6, 200}, {1, 40, 0.8, 1}, {40, 1, 0.8, 1}};
    uint32_t seed = 1;
    for (const Case& c : cases) {
        CZZimage im;
        randomBinary(im, c.w, c.h, seed++, c.dark);
        // Seed points come from a generator one seed ahead of the image's, so they do not follow
        // the image's own sequence.
        std::mt19937 rng(seed);
        for (int32_t k = 0; k < 5; ++k) {
            const int32_t x = int32_t(rng() % uint32_t(c.w)), y = int32_t(rng() % uint32_t(c.h));
            // Dark seeds take the case's label, with 254 moved to 1 so dark fills never share the
            // 254 that bright seeds get.
            const uint8_t label = px(im, x, y) == 0 ? (c.label == 254 ? 1 : c.label) : 254;
            auto expected = pixelsOf(im);
            referenceFill(expected, c.w, c.h, label, x, y);
            im.walkfill(label, x, y);
            ASSERT_EQ(pixelsOf(im), expected) << c.w << "x" << c.h << " seed at " << x << "," << y;
        }
    }
}

// Even rows are all dark; odd rows open only at the right end (y % 4 == 1) or the left end (y % 4
// == 3), making one serpentine path of about three million pixels.
TEST(WalkFillTest, ThreeMegapixelSerpentine) {
    CZZimage im;
    fillGrey(im, 2048, 1536, [](int32_t x, int32_t y) {
        if (y % 2 == 0) return 0;
        return (y % 4 == 1 ? x == 2047 : x == 0) ? 0 : 255;
    });
    im.walkfill(1, 0, 0);
    // Row 1534 is the last dark row, reachable from (0, 0) only by walking every turn of the
    // serpentine.
    EXPECT_EQ(px(im, 0, 1534), 1);
    // Walls stay bright: (5, 1) lies in an odd row away from its opening.
    EXPECT_EQ(px(im, 5, 1), 255);
}

TEST(IntermeansTest, BimodalAndUniform) {
    struct Case {
        int32_t low, high;
        double lowShare;
    };
    // With noise of standard deviation 4 the two modes stay well apart, so the level must land at
    // least 8 grey steps inside them; for {60, 120} that means 68 < level < 112.
    const Case cases[] = {{40, 200, 0.5}, {10, 240, 0.2}, {60, 120, 0.7}};
    for (const Case& c : cases) {
        CZZimage im;
        std::mt19937 rng(3);
        std::normal_distribution<double> noise(0, 4);
        std::bernoulli_distribution pick(c.lowShare);
        fillGrey(im, 100, 80, [&](int32_t, int32_t) {
            return std::clamp(int32_t(std::lround((pick(rng) ? c.low : c.high) + noise(rng))), 0, 255);
        });
        uint8_t level = 0;
        EXPECT_TRUE(im.intermeans(&level));
        EXPECT_GT(level, c.low + 8);
        EXPECT_LT(level, c.high - 8);
    }
    CZZimage flat;
    fillGrey(flat, 10, 10, [](int32_t, int32_t) { return 77; });
    uint8_t level = 0;
    // A single-valued image has no second mode; the level is expected to be that value itself.
    flat.intermeans(&level);
    EXPECT_EQ(level, 77);
}

namespace {
// Inclusive test on pixel positions, so a radius-15 disc centred at 80.5 covers about pi*225 = 707
// pixels; returns the image for chaining.
CZZimage& drawDisc(CZZimage& im, double cx, double cy, double r, int32_t value) {
    for (int32_t y = 0; y < im.height(); ++y)
        for (int32_t x = 0; x < im.width(); ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) im.row(y)[x] = uint8_t(value);
    return im;
}
// No bounds checks; callers keep the square inside the image.
void drawSquare(CZZimage& im, int32_t x0, int32_t y0, int32_t side, int32_t value) {
    for (int32_t y = y0; y < y0 + side; ++y)
        for (int32_t x = x0; x < x0 + side; ++x)
            im.row(y)[x] = uint8_t(value);
}
} // namespace

TEST(FindCapillariesTest, AreaLimitsWithLoadedDefaults) {
    const CapillaryFindArgs args = loadedDefaults();
    CZZimage im;
    fillGrey(im, 300, 300, [](int32_t, int32_t) { return 200; });
    drawDisc(im, 80.5, 80.5, 15, 30);
    drawSquare(im, 200, 200, 10, 30);
    // Ten slots with maxcount 10, so the array size never limits the count here.
    std::vector<uint32_t> areas(10);
    std::vector<double> xs(10), ys(10);
    uint8_t level = 0;
    // A flat synthetic background lands on the automatic level itself; a level below it
    // separates the shapes as a real background would.
    level = 100;
    // Returns the number of accepted blobs; accepted blobs end at 0 and everything else at 255, as
    // the checks below show.
    const int32_t n = im.findcapillaries(areas.data(), xs.data(), ys.data(), &level, 10, args);
    ASSERT_EQ(n, 1);
    // About the disc's 707 pixels; the 7x7 mean can widen it by at most 3 pixels all round.
    EXPECT_GT(areas[0], 650u);
    // A disc widened by 3 pixels has radius 18, about pi*324 = 1018 pixels.
    EXPECT_LT(areas[0], 1018u);
    EXPECT_NEAR(xs[0], 80.5, 1.0);
    EXPECT_NEAR(ys[0], 80.5, 1.0);
    EXPECT_EQ(px(im, 80, 80), 0);
    // The square is 100 pixels, below umin 200, so it is rejected and set to 255.
    EXPECT_EQ(px(im, 205, 205), 255); // the small square joined the background
    EXPECT_EQ(px(im, 5, 5), 255);
}

TEST(FindCapillariesTest, FieldImageCountsFramePixels) {
    const CapillaryFindArgs args = noPreprocessing(200, 5000);
    CZZimage field(60, 120, 1, 1, ZZ_GREY);
    ASSERT_TRUE(field.isField());
    for (int32_t y = 0; y < field.height(); ++y)
        std::fill(field.row(y), field.row(y) + 60, uint8_t(200));
    drawSquare(field, 20, 20, 10, 30);
    uint32_t area = 0;
    double x = 0, y = 0;
    uint8_t level = 100;
    ASSERT_EQ(field.findcapillaries(&area, &x, &y, &level, 5, args), 1);
    // The 10x10 square drawn in field rows is reported as 200 pixels, twice its row count.
    EXPECT_EQ(area, 200u);
    CZZimage frame;
    fillGrey(frame, 60, 60, [](int32_t, int32_t) { return 200; });
    drawSquare(frame, 20, 20, 10, 30);
    level = 100;
    // The same square in a plain frame counts 100 pixels, under umin 200, so nothing is found.
    EXPECT_EQ(frame.findcapillaries(&area, &x, &y, &level, 5, args), 0);
}

TEST(FindCapillariesTest, RingFilledTopRowBlobAndMaxcount) {
    const CapillaryFindArgs args = noPreprocessing(20, 100000);
    CZZimage im;
    fillGrey(im, 80, 80, [](int32_t, int32_t) { return 200; });
    drawDisc(im, 40, 50, 12, 30);
    drawDisc(im, 40, 50, 7, 200); // a ring with a bright inside
    drawSquare(im, 10, 0, 6, 30); // touches the top row
    CZZimage copy;
    copy.copy(&im);
    int32_t discArea = 0;
    for (int32_t y = 0; y < 80; ++y)
        for (int32_t x = 0; x < 80; ++x)
            discArea += (x - 40) * (x - 40) + (y - 50) * (y - 50) <= 144;
    uint32_t areas[4];
    double xs[4], ys[4];
    uint8_t level = 100;
    // Blobs are taken in raster order of their first dark pixel, so the top-row square comes
    // first.
    ASSERT_EQ(im.findcapillaries(areas, xs, ys, &level, 4, args), 2);
    EXPECT_EQ(level, 100); // a given level is used unchanged
    EXPECT_EQ(areas[0], 36u);
    // The square covers rows 0 to 5, whose mean is 2.5.
    EXPECT_DOUBLE_EQ(ys[0], 2.5);
    // The ring's bright centre is counted as part of the blob, so its area equals the full disc.
    EXPECT_EQ(int32_t(areas[1]), discArea); // the inside counts
    EXPECT_EQ(px(im, 40, 50), 0);
    EXPECT_EQ(px(im, 12, 0), 0);
    // maxcount 1: the lower ring stays dark but unfilled.
    level = 100;
    ASSERT_EQ(copy.findcapillaries(areas, xs, ys, &level, 1, args), 1);
    EXPECT_EQ(areas[0], 36u);
    // With maxcount 1 the ring is never collected: its dark pixels stay 0 and its bright centre
    // stays 255.
    EXPECT_EQ(px(copy, 40, 50), 255);
    EXPECT_EQ(px(copy, 40, 39), 0);
}

// Searches run side by side while an opening document loads its settings: a search goes
// by the settings it was given alone, here no preprocessing and an area range that takes
// the square.
TEST(FindCapillariesTest, GoesByTheSettingsItIsGiven) {
    CZZimage im;
    fillGrey(im, 80, 80, [](int32_t, int32_t) { return 200; });
    drawSquare(im, 30, 30, 10, 30);
    CZZimage preprocessed;
    preprocessed.copy(&im);
    preprocessed.capillarypreprocess(CRect(), noPreprocessing(1, 100000));
    EXPECT_EQ(pixelsOf(preprocessed), pixelsOf(im));
    uint32_t area = 0;
    double x = 0, y = 0;
    uint8_t level = 100;
    // umin 50 and umax 150 admit only the 100-pixel square.
    EXPECT_EQ(im.findcapillaries(&area, &x, &y, &level, 5, noPreprocessing(50, 150)), 1);
    EXPECT_EQ(area, 100u);
}

TEST(FindCapillariesTest, CentroidInParentFrame) {
    const CapillaryFindArgs args = noPreprocessing(10, 100000);
    CZZimage big;
    fillGrey(big, 300, 200, [](int32_t, int32_t) { return 200; });
    // The square's pixels run from 120 to 124 and 60 to 64, so its centroid is (122, 62) in the
    // parent.
    drawSquare(big, 120, 60, 5, 20); // view coordinates (20, 10)
    auto view = big.childROI(CRect(100, 50, 200, 150));
    uint32_t area = 0;
    double x = 0, y = 0;
    uint8_t level = 100;
    ASSERT_EQ(view->findcapillaries(&area, &x, &y, &level, 3, args), 1);
    EXPECT_DOUBLE_EQ(x, 122.0);
    // The centroid comes back in parent coordinates, not the view's (22, 12).
    EXPECT_DOUBLE_EQ(y, 62.0);
}

namespace {
struct Blob {
    uint32_t area;
    double x, y;
};
// The collection rules applied literally: whole-image scans for every step.
std::vector<Blob> referenceCollect(std::vector<uint8_t>& img, int32_t w, int32_t h, int32_t umin,
                                   int32_t umax, int32_t maxcount) {
    std::vector<Blob> out;
    while (int32_t(out.size()) < maxcount) {
        int32_t seed = -1;
        for (int32_t i = 0; i < w * h && seed < 0; ++i)
            if (img[size_t(i)] == 0) seed = i;
        if (seed < 0) break;
        referenceFill(img, w, h, 1, seed % w, seed / w);
        int32_t area = 0;
        for (uint8_t v : img)
            area += v == 1;
        if (area < umin || area > umax) {
            for (uint8_t& v : img)
                if (v == 1) v = 255;
            continue;
        }
        // Holes: pixels not 1 that cannot reach the border without crossing the blob.
        std::vector<uint8_t> outside(size_t(w * h), 0);
        std::vector<int32_t> q;
        for (int32_t i = 0; i < w * h; ++i) {
            const int32_t x = i % w, y = i / w;
            if ((x == 0 || y == 0 || x == w - 1 || y == h - 1) && img[size_t(i)] != 1)
                outside[size_t(i)] = 1, q.push_back(i);
        }
        for (size_t k = 0; k < q.size(); ++k) {
            const int32_t x = q[k] % w, y = q[k] / w;
            const int32_t nb[4][2] = {{x, y - 1}, {x + 1, y}, {x, y + 1}, {x - 1, y}};
            for (const auto& n : nb) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
                const int32_t j = n[1] * w + n[0];
                if (!outside[size_t(j)] && img[size_t(j)] != 1) outside[size_t(j)] = 1, q.push_back(j);
            }
        }
        for (int32_t i = 0; i < w * h; ++i)
            if (!outside[size_t(i)]) img[size_t(i)] = 1;
        int64_t n = 0, sx = 0, sy = 0;
        for (int32_t i = 0; i < w * h; ++i)
            if (img[size_t(i)] == 1) ++n, sx += i % w, sy += i / w, img[size_t(i)] = 254;
        out.push_back({uint32_t(n), double(sx) / double(n), double(sy) / double(n)});
    }
    for (uint8_t& v : img)
        if (v == 254) v = 0;
    return out;
}
} // namespace

TEST(FindCapillariesTest, MatchesLiteralCollectionOnRandomImages) {
    struct Case {
        int32_t w, h, umin, umax, maxcount;
        double dark;
    };
    const Case cases[] = {{40, 30, 3, 50, 100, 0.45},
                          {50, 50, 1, 100000, 1000, 0.55},
                          {33, 17, 5, 20, 4, 0.4},
                          {60, 40, 2, 400, 1000, 0.5}};
    uint32_t seed = 70;
    for (const Case& c : cases) {
        const CapillaryFindArgs args = noPreprocessing(c.umin, c.umax);
        CZZimage im;
        randomBinary(im, c.w, c.h, seed++, c.dark);
        auto expectedImage = pixelsOf(im);
        const auto expected = referenceCollect(expectedImage, c.w, c.h, c.umin, c.umax, c.maxcount);
        // maxcount sizes the outputs; the {33, 17} case with maxcount 4 checks that collection
        // stops at the limit.
        std::vector<uint32_t> areas(size_t(c.maxcount));
        std::vector<double> xs(size_t(c.maxcount)), ys(size_t(c.maxcount));
        uint8_t level = 128;
        const int32_t n = im.findcapillaries(areas.data(), xs.data(), ys.data(), &level, c.maxcount, args);
        ASSERT_EQ(n, int32_t(expected.size()));
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_EQ(areas[size_t(i)], expected[size_t(i)].area);
            EXPECT_DOUBLE_EQ(xs[size_t(i)], expected[size_t(i)].x);
            EXPECT_DOUBLE_EQ(ys[size_t(i)], expected[size_t(i)].y);
        }
        // The whole image must match too: accepted blobs 0, rejected ones 255, uncollected dark
        // pixels still 0.
        EXPECT_EQ(pixelsOf(im), expectedImage);
    }
}

TEST(TraceCapillaryTest, MarksConnectedDarkVessel) {
    CZZimage im;
    std::mt19937 rng(5);
    fillGrey(im, 120, 80, [&](int32_t x, int32_t y) {
        const bool vessel = (y >= 30 && y < 36) || (x >= 60 && x < 64 && y >= 30);
        return vessel ? 30 + int32_t(rng() % 10) : 180 + int32_t(rng() % 20);
    });
    drawSquare(im, 5, 5, 4, 35); // dark but not connected
    CZZimage before;
    before.copy(&im);
    // Only the dark band and the dark column joined to it become 0; every other pixel, the
    // separate dark square included, must keep its value.
    im.tracecapillary(3, 10, 32, 100);
    for (int32_t y = 0; y < 80; ++y)
        for (int32_t x = 0; x < 120; ++x) {
            const bool vessel = (y >= 30 && y < 36) || (x >= 60 && x < 64 && y >= 30);
            ASSERT_EQ(px(im, x, y), vessel ? 0 : px(before, x, y)) << x << "," << y;
        }
}
