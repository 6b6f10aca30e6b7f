// Region labelling, window and regional minima, and the downhill walk.

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <random>
#include <tuple>
#include <vector>

#include "KernelTestSupport.h"
#include "imagecore/Kernels_Minima.h"
#include "support/ImageTestSupport.h"

namespace {
// Records each reported point and its type in call order and returns the new entry's index, which
// SetLabel later uses to attach a label to that same entry.
struct Sink : CPointSink {
    int32_t AddNew(CPoint start, int32_t type) override {
        points.push_back(start);
        types.push_back(type);
        // An empty label is added with every point so the index returned below is always valid for
        // SetLabel.
        labels.emplace_back();
        return int32_t(points.size()) - 1;
    }
    void SetLabel(int32_t index, const std::string& label) override { labels[size_t(index)] = label; }
    std::vector<CPoint> points;
    std::vector<int32_t> types;
    std::vector<std::string> labels;
};

// Fills the image with grey values drawn from 0, step, 2*step, … up to (levels-1)*step, for
// example 0, 60 and 120 for levels 3 and step 60. The fixed seed makes each case repeatable.
void randomLevels(CZZimage& im, int32_t w, int32_t h, uint32_t seed, int32_t levels, int32_t step) {
    std::mt19937 rng(seed);
    fillGrey(im, w, h, [&](int32_t, int32_t) { return int32_t(rng() % uint32_t(levels)) * step; });
}

// Union-find over the whole image; a component is labelled when it holds an interior pixel.
std::vector<uint8_t> refRegions(const CZZimage& src, int32_t* count) {
    const int32_t w = src.width(), h = src.height();
    std::vector<int32_t> parent(size_t(w * h));
    std::iota(parent.begin(), parent.end(), 0);
    // Path halving: each step points a at its grandparent, which keeps later finds short on large
    // components.
    std::function<int32_t(int32_t)> find = [&](int32_t a) {
        while (parent[size_t(a)] != a)
            a = parent[size_t(a)] = parent[size_t(parent[size_t(a)])];
        return a;
    };
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const int32_t nx = x + dx, ny = y + dy;
                    // Only 8-neighbours inside the image with the same grey value are joined. The
                    // dx = dy = 0 case joins a pixel with itself and changes nothing.
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h || px(src, nx, ny) != px(src, x, y)) continue;
                    parent[size_t(find(y * w + x))] = find(ny * w + nx);
                }
    std::vector<int32_t> size(size_t(w * h), 0);
    std::vector<bool> interior(size_t(w * h), false);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t r = find(y * w + x);
            ++size[size_t(r)];
            // Interior means off the outermost ring of pixels, so images less than three pixels
            // high or wide have no interior pixel at all.
            if (x >= 1 && y >= 1 && x <= w - 2 && y <= h - 2) interior[size_t(r)] = true;
        }
    *count = 0;
    std::vector<uint8_t> out(size_t(w * h));
    for (int32_t i = 0; i < w * h; ++i) {
        const int32_t r = find(i);
        // Components with no interior pixel become 0, single interior pixels 255, and larger
        // components 128. A uniform 10x8 image gives 128 everywhere, even on its border.
        out[size_t(i)] = !interior[size_t(r)] ? 0 : size[size_t(r)] == 1 ? 255 : 128;
        // Each component is counted once, at its root. Single-pixel components are labelled but
        // not counted.
        if (i == r && interior[size_t(r)] && size[size_t(r)] > 1) ++*count;
    }
    return out;
}
} // namespace

TEST(RegionLabelTest, MatchesUnionFindOnRandomImages) {
    struct Case {
        int32_t w, h, levels;
    };
    const Case cases[] = {{20, 15, 2}, {33, 21, 3}, {64, 40, 2}, {5, 3, 2}, {8, 2, 2}};
    uint32_t seed = 1;
    for (const Case& c : cases) {
        CZZimage src, labels;
        randomLevels(src, c.w, c.h, seed++, c.levels, 60);
        int32_t expectedCount = 0;
        const auto expected = refRegions(src, &expectedCount);
        const int32_t n = labels.find8regions(&src);
        // For heights below 3 only the zero count is checked.
        if (c.h < 3) {
            EXPECT_EQ(n, 0);
            continue;
        }
        EXPECT_EQ(n, expectedCount) << c.w << "x" << c.h;
        EXPECT_EQ(pixelsOf(labels), expected) << c.w << "x" << c.h;
    }
}

TEST(RegionLabelTest, UniformAndIsolatedPixel) {
    CZZimage src, labels;
    fillGrey(src, 10, 8, [](int32_t, int32_t) { return 40; });
    EXPECT_EQ(labels.find8regions(&src), 1);
    EXPECT_EQ(pixelsOf(labels), std::vector<uint8_t>(80, 128));
    // The single 90 pixel at (5,4) is still surrounded by the 40 region, so the count stays 1 and
    // only that pixel becomes 255.
    src.row(4)[5] = 90;
    EXPECT_EQ(labels.find8regions(&src), 1);
    EXPECT_EQ(px(labels, 5, 4), 255);
}

// Even rows are all 10. In each odd row a single 10 pixel joins them, alternating between the
// right and left edges, so the 10-valued pixels form one path that winds through the whole image.
TEST(RegionLabelTest, LargeRegionDoesNotOverflowStack) {
    CZZimage src, labels;
    // A serpentine single region over three megapixels.
    fillGrey(src, 2048, 1536, [](int32_t x, int32_t y) {
        if (y % 2 == 0) return 10;
        return (y % 4 == 1 ? x == 2047 : x == 0) ? 10 : 200;
    });
    EXPECT_GE(labels.find8regions(&src), 1);
    EXPECT_EQ(px(labels, 1, 1), 128);
}

namespace {
// Window minima straight from the definition, then the plateau walk with its marks.
std::vector<uint8_t> refMinimaWork(const CZZimage& im, int32_t ww, int32_t wh, int32_t threshold,
                                   bool collapse) {
    // The half-sizes give a window of 2*h+1 pixels, clipped at the image edge: ww 5 looks two
    // pixels each way, and ww 0 or 1 looks only at the pixel itself.
    const int32_t w = im.width(), h = im.height(), hx = ww / 2, hy = wh / 2;
    std::vector<uint8_t> work(size_t(w * h), 255);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t p = px(im, x, y);
            if (p >= threshold) continue;
            bool ok = true;
            for (int32_t yy = std::max(0, y - hy); yy <= std::min(h - 1, y + hy) && ok; ++yy)
                for (int32_t xx = std::max(0, x - hx); xx <= std::min(w - 1, x + hx) && ok; ++xx)
                    ok = px(im, xx, yy) >= p;
            // Kept pixels hold their grey value and all others stay 255.
            if (ok) work[size_t(y * w + x)] = uint8_t(p);
        }
    // Without collapsing, this is what findminima writes into its first copy.
    if (!collapse) return work;
    auto at = [&](int32_t x, int32_t y) -> uint8_t& { return work[size_t(y * w + x)]; };
    // Each 4-connected group of equal kept values is reduced to one pixel at its mean position. A
    // depth-first walk visits the group without a stack by storing in each pixel the direction it
    // was entered from.
    for (int32_t y0 = 0; y0 < h; ++y0)
        for (int32_t x0 = 0; x0 < w; ++x0) {
            const uint8_t v = at(x0, y0);
            if (v == 255) continue;
            int32_t x = x0, y = y0;
            int64_t sx = 0, sy = 0, n = 0;
            // The start is marked v+1 so it no longer matches v and is never re-entered.
            at(x, y) = uint8_t(v + 1);
            sx += x, sy += y, ++n;
            for (;;) {
                const int32_t dx[4] = {0, 1, 0, -1}, dy[4] = {-1, 0, 1, 0};
                bool moved = false;
                for (int32_t k = 0; k < 4; ++k) {
                    const int32_t nx = x + dx[k], ny = y + dy[k];
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h || at(nx, ny) != v) continue;
                    x = nx, y = ny;
                    // The mark v+2+k records the step direction (0 up, 1 right, 2 down, 3 left),
                    // so the walk can retrace it later.
                    at(x, y) = uint8_t(v + 2 + k);
                    sx += x, sy += y, ++n;
                    moved = true;
                    break;
                }
                if (moved) continue;
                // Back at the start with no unvisited neighbour, the whole group has been visited.
                if (x == x0 && y == y0) break;
                // Retreat: a pixel entered moving right holds v+3, which gives k = 1. The pixel is
                // cleared and the walk steps one pixel left.
                const int32_t k = uint8_t(at(x, y) - v - 2);
                at(x, y) = 255;
                x -= dx[k], y -= dy[k];
            }
            at(x0, y0) = 255;
            // Integer division truncates the mean. Pixels at x 20, 21 and 22 give 63/3 = 21.
            at(int32_t(sx / n), int32_t(sy / n)) = v;
        }
    return work;
}
} // namespace

TEST(FindMinimaTest, WorkImagesMatchReferenceOnRandomImages) {
    struct Case {
        int32_t w, h, ww, wh, threshold, levels, step;
    };
    const Case cases[] = {{40, 30, 5, 5, 128, 256, 1}, {40, 30, 0, 0, 100, 4, 40},
                          {50, 37, 9, 3, 200, 6, 30},  {30, 30, 50, 50, 255, 3, 50},
                          {64, 20, 1, 7, 90, 5, 20},   {20, 61, 3, 11, 200, 6, 40},
                          {15, 45, 0, 30, 220, 5, 50}, {25, 52, 4, 14, 256, 256, 1}};
    uint32_t seed = 10;
    for (const Case& c : cases) {
        CZZimage im, c1, c2;
        randomLevels(im, c.w, c.h, seed++, c.levels, c.step);
        const auto before = refMinimaWork(im, c.ww, c.wh, c.threshold, false);
        const auto after = refMinimaWork(im, c.ww, c.wh, c.threshold, true);
        Sink sink;
        // c1 is compared with the uncollapsed reference and c2 with the collapsed one.
        im.findminima(&sink, c.ww, c.wh, c.threshold, &c1, &c2);
        EXPECT_EQ(pixelsOf(c1), before);
        EXPECT_EQ(pixelsOf(c2), after);
        size_t n = 0;
        for (uint8_t v : after)
            n += v < 255;
        // One point is reported for each value left in the collapsed reference.
        ASSERT_EQ(sink.points.size(), n);
        // Points come in non-decreasing order of their collapsed grey value. The first term is
        // multiplied by zero and adds nothing.
        for (size_t i = 1; i < n; ++i)
            EXPECT_LE(px(im, sink.points[i - 1].x, sink.points[i - 1].y) * 0 +
                          after[size_t(sink.points[i - 1].y * c.w + sink.points[i - 1].x)],
                      after[size_t(sink.points[i].y * c.w + sink.points[i].x)]);
    }
}

// The dark 3x3 square covers x 20..22 and y 30..32, so its collapsed centre is (21,31).
TEST(FindMinimaTest, DarkSquareGivesOnePointAtCentre) {
    CZZimage im;
    fillGrey(im, 60, 60,
             [](int32_t x, int32_t y) { return x >= 20 && x < 23 && y >= 30 && y < 33 ? 50 : 180; });
    Sink sink;
    im.findminima(&sink, 50, 50, 128, nullptr, nullptr);
    ASSERT_EQ(sink.points.size(), 1u);
    EXPECT_EQ(sink.points[0], CPoint(21, 31));
    EXPECT_EQ(sink.types[0], 0);
    // Nothing below the threshold: no points and the copies stay untouched.
    CZZimage c1;
    Sink none;
    // A threshold of 40 lies below the square's 50, so nothing qualifies and c1 keeps its zero
    // width.
    im.findminima(&none, 50, 50, 40, &c1, nullptr);
    EXPECT_TRUE(none.points.empty());
    EXPECT_EQ(c1.width(), 0);
}

// The searches keep their buffers from call to call: what an earlier search on another
// image left in them must not show in the next one, whichever size comes first.
TEST(FindMinimaTest, ResultsDoNotDependOnEarlierSearches) {
    CZZimage large, small, flat;
    randomLevels(large, 90, 70, 3, 6, 40);
    randomLevels(small, 31, 17, 4, 6, 40);
    fillGrey(flat, 90, 70, [](int32_t, int32_t) { return 200; });
    // Fresh sinks and copies are used for each call, so any difference between runs can only come
    // from state kept inside the searches.
    const auto search = [](const CZZimage& im) {
        Sink window, hexagonal;
        CZZimage c1, c2, f1, f2;
        im.findminima(&window, 7, 5, 150, &c1, &c2);
        im.findminima8(&hexagonal, 150, 30, &f1, &f2);
        return std::make_tuple(window.points, pixelsOf(c1), pixelsOf(c2), hexagonal.points, hexagonal.labels,
                               pixelsOf(f1), pixelsOf(f2));
    };
    const auto largeFirst = search(large);
    const auto smallAfterLarge = search(small);
    // Every pixel of this image is 200, at or above the threshold of 150.
    search(flat); // no pixel qualifies
    EXPECT_EQ(search(large), largeFirst);
    EXPECT_EQ(search(small), smallAfterLarge);
    EXPECT_EQ(std::get<1>(largeFirst), refMinimaWork(large, 7, 5, 150, false));
    EXPECT_EQ(std::get<2>(smallAfterLarge), refMinimaWork(small, 7, 5, 150, true));
    EXPECT_FALSE(std::get<3>(largeFirst).empty());
}

// The pit of 30 merges at path values up to 30 + tolerance: a path of 40 merges with tolerance 10
// but 41 does not, and the same holds for 55 and 56 with tolerance 25. A path of 25 is lower than
// 30, so the 30 pit has a darker neighbour and no point of its own.
TEST(FindMinima8Test, HexagonalMinimaWithTolerance) {
    struct Case {
        int32_t pathValue, tolerance;
        size_t points;
    };
    // Pits of 20 and 30 at (10,10) and (20,10), on 200, joined by a row of pathValue.
    // The shallower pit joins the deeper one when the path stays within its value + tolerance.
    const Case cases[] = {{200, 0, 2}, {40, 10, 1}, {41, 10, 2}, {55, 25, 1}, {56, 25, 2}, {25, 0, 1}};
    for (const Case& c : cases) {
        CZZimage im;
        fillGrey(im, 32, 21, [&](int32_t x, int32_t y) {
            if (y == 10 && x == 10) return 20;
            if (y == 10 && x == 20) return 30;
            if (y == 10 && x > 10 && x < 20) return c.pathValue;
            return 200;
        });
        Sink sink;
        im.findminima8(&sink, 128, c.tolerance, nullptr, nullptr);
        ASSERT_EQ(sink.points.size(), c.points) << c.pathValue << " tol " << c.tolerance;
        EXPECT_EQ(sink.points[0], CPoint(10, 10));
        // The label holds the pit's grey value as decimal text.
        EXPECT_EQ(sink.labels[0], "20");
        if (c.points == 2) {
            EXPECT_EQ(sink.points[1], CPoint(20, 10));
            EXPECT_EQ(sink.labels[1], "30");
        }
    }
}

// The 0 pixel at (0,5) lies on the border and yields no point. The 60 run covers x 5..9 on row 8,
// and its mean x is 35/5 = 7.
TEST(FindMinima8Test, BorderPixelsAreNoCandidatesAndPlateauCentre) {
    CZZimage im;
    fillGrey(im, 20, 20, [](int32_t x, int32_t y) {
        return x == 0 && y == 5 ? 0 : (x >= 5 && x <= 9 && y == 8) ? 60 : 150;
    });
    Sink sink;
    CZZimage c1, c2;
    im.findminima8(&sink, 128, 0, &c1, &c2);
    ASSERT_EQ(sink.points.size(), 1u);
    EXPECT_EQ(sink.points[0], CPoint(7, 8)); // the equal pixels' mean position
    EXPECT_EQ(px(c1, 0, 5), 0);
    // Only these bits of the second copy are checked here.
    EXPECT_EQ(px(c2, 7, 8) & 32, 32);
    EXPECT_EQ(px(c2, 6, 8) & (8 | 4), 8 | 4);
}

// The groove runs from 200 at (0,0) down in steps of 10 to 50 at (15,15). Starting at (2,2) (value
// 180), the walk takes 15-2 = 13 diagonal steps.
TEST(WalkTest, DownhillAlongValleyStopsAtBottom) {
    CZZimage im, out;
    // A diagonal groove falling to (15,15), walled everywhere else.
    fillGrey(im, 30, 30, [](int32_t x, int32_t y) { return x == y && x <= 15 ? 200 - 10 * x : 255; });
    fillGrey(out, 30, 30, [](int32_t, int32_t) { return 255; });
    const int32_t steps = im.walk2minima8(2, 2, &out);
    EXPECT_EQ(steps, 13);
    int32_t marked = 0;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 30; ++x)
            marked += px(out, x, y) != 255;
    EXPECT_EQ(marked, steps + 1);
    // Each visited pixel is marked with its step number, 0 at the start.
    EXPECT_EQ(px(out, 2, 2), 0);
    EXPECT_EQ(px(out, 15, 15), 13);
    // A strict local minimum stops at once.
    fillGrey(im, 10, 10, [](int32_t x, int32_t y) { return x == 5 && y == 5 ? 0 : 100; });
    // Every neighbour of (5,5) is higher, so no step is taken.
    EXPECT_EQ(im.walk2minima8(5, 5, &out), 0);
}

TEST(WalkTest, FlatImageRunsToBorderAndMarksWrap) {
    CZZimage im, out;
    fillGrey(im, 600, 600, [](int32_t, int32_t) { return 7; });
    fillGrey(out, 600, 600, [](int32_t, int32_t) { return 255; });
    // Never climbing, the walk keeps its diagonal until the border row.
    EXPECT_EQ(im.walk2minima8(1, 1, &out), 597);
    int32_t zeros = 0;
    for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 600; ++x)
            zeros += px(out, x, y) == 0;
    // Step numbers are stored in single bytes, so they wrap every 256 steps.
    EXPECT_EQ(zeros, 3); // the start, step 256 and step 512
}
