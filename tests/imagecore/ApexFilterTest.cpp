// The apex filter against a direct per-pixel sum over the kernel cells inside the image.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "KernelTestSupport.h"
#include "imagecore/ZZchildimage.h"
#include "support/ImageTestSupport.h"

namespace {
std::vector<int32_t> apexKernel(int32_t apexw) {
    const int32_t n = 2 * (apexw / 2) + 1, half = n / 2;
    const double stddev = 0.7079664, gpeak = 1000.0, ggain = 2000.0;
    std::vector<int32_t> k(size_t(n * n));
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j) {
            const double dx = j - half, dy = i - half;
            k[size_t(i * n + j)] = (dx == 0 && dy == 0)
                                       ? int32_t(gpeak - ggain)
                                       : int32_t(gpeak - ggain * std::exp(-(dx * dx + dy * dy) /
                                                                          (2 * std::pow(stddev * half, 2))));
        }
    return k;
}
// Row y of the filtered image, summed cell by cell over the kernel part inside the image.
std::vector<uint8_t> referenceApexRow(const CZZimage& im, int32_t n, const std::vector<int32_t>& k,
                                      double factor, int32_t offset, int32_t y) {
    const int32_t W = im.width(), H = im.height(), half = n / 2;
    std::vector<uint8_t> out(static_cast<size_t>(W));
    for (int32_t x = 0; x < W; ++x) {
        int64_t s = 0, wsum = 0;
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = 0; j < n; ++j) {
                const int32_t xx = x - half + j, yy = y - half + i;
                if (xx < 0 || yy < 0 || xx >= W || yy >= H) continue;
                s += int64_t(k[size_t(i * n + j)]) * px(im, xx, yy);
                wsum += k[size_t(i * n + j)];
            }
        double v = wsum == 0 ? 0.0 : double(s) * (factor / double(wsum)) + offset;
        out[size_t(x)] = uint8_t(v <= 0 ? 0 : v >= 255 ? 255 : int32_t(v));
    }
    return out;
}
std::vector<uint8_t> referenceApex(const CZZimage& im, int32_t n, const std::vector<int32_t>& k,
                                   double factor, int32_t offset) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < im.height(); ++y) {
        const auto row = referenceApexRow(im, n, k, factor, offset, y);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}
} // namespace

TEST(ApexFilterTest, MatchesDirectOnRandomImages) {
    struct Case {
        int32_t w, h, apexw;
    };
    const Case cases[] = {{40, 35, 29}, {29, 29, 29}, {31, 50, 7}, {20, 16, 5}};
    uint32_t seed = 40;
    for (const Case& c : cases) {
        CZZimage image;
        randomGrey(image, c.w, c.h, seed++);
        const int32_t n = 2 * (c.apexw / 2) + 1;
        const auto k = apexKernel(c.apexw);
        const auto expected = referenceApex(image, n, k, 0.5, 128);
        image.apexfilter(n, k.data(), 0.5, 128);
        EXPECT_EQ(pixelsOf(image), expected) << c.w << "x" << c.h;
    }
}

TEST(ApexFilterTest, LargeWeightsStayExact) {
    // Weights whose sums exceed 32 bits take the wide path; the result must not change.
    CZZimage image;
    randomGrey(image, 30, 26, 77);
    std::vector<int32_t> k(81);
    std::mt19937 rng(9);
    for (auto& v : k)
        v = int32_t(rng() % 2000001) - 1000000;
    const auto expected = referenceApex(image, 9, k, 0.001, 100);
    image.apexfilter(9, k.data(), 0.001, 100);
    EXPECT_EQ(pixelsOf(image), expected);
}

// Random kernels of every kind the row-wise sum groups differently: symmetric ones
// (equal rows and equal weights within a row), few distinct values (groups of more than
// two cells), zeros, all-distinct weights, even sides, and weights too large for 32 bits.
TEST(ApexFilterTest, RandomKernelsMatchDirectSum) {
    enum Kind { Symmetric, FewValues, Distinct, Huge };
    struct Case {
        int32_t w, h, n;
        Kind kind;
        double factor;
        int32_t offset;
    };
    const Case cases[] = {
        {29, 29, 29, Symmetric, 0.5, 128}, {30, 31, 29, Symmetric, 0.5, 128}, {33, 29, 29, FewValues, 1.0, 0},
        {11, 12, 11, Distinct, 0.7, 100},  {64, 40, 9, FewValues, -0.3, 90},  {50, 37, 7, Distinct, 2.0, 10},
        {6, 5, 4, Distinct, 1.0, 50},      {17, 9, 1, Distinct, 1.0, 0},      {20, 18, 15, Huge, 0.001, 100},
        {70, 45, 13, Symmetric, 3.0, -20},
    };
    std::mt19937 rng(2024);
    auto uniform = [&](int64_t lo, int64_t hi) {
        return int32_t(lo + int64_t(rng() % uint64_t(hi - lo + 1)));
    };
    for (const Case& c : cases) {
        const int32_t n = c.n, half = n / 2;
        std::vector<int32_t> k(size_t(n * n));
        std::vector<int32_t> values(4);
        for (auto& v : values)
            v = uniform(-9, 9);
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = 0; j < n; ++j) {
                int32_t& cell = k[size_t(i * n + j)];
                if (c.kind == Symmetric) {
                    const int32_t di = std::abs(i - half), dj = std::abs(j - half);
                    cell = 1000 - 37 * (std::min(di, dj) * 3 + std::max(di, dj)) - (di + dj == 0 ? 2000 : 0);
                } else if (c.kind == FewValues)
                    cell = values[rng() % values.size()];
                else if (c.kind == Distinct)
                    cell = uniform(-5000, 5000);
                else
                    cell = uniform(-2000000000, 2000000000);
            }
        for (uint32_t seed = 0; seed < 2; ++seed) {
            CZZimage image;
            randomGrey(image, c.w, c.h, 500 + seed);
            const auto expected = referenceApex(image, n, k, c.factor, c.offset);
            image.apexfilter(n, k.data(), c.factor, c.offset);
            EXPECT_EQ(pixelsOf(image), expected) << c.w << "x" << c.h << " n=" << n << " kind " << c.kind;
        }
    }
}

TEST(ApexFilterTest, ViewOfRegionFiltersOnlyTheRegion) {
    CZZimage image, region;
    randomGrey(image, 60, 50, 91);
    const CRect r(7, 5, 47, 41);
    fillGrey(region, r.Width(), r.Height(),
             [&](int32_t x, int32_t y) { return px(image, r.left + x, r.top + y); });
    const auto k = apexKernel(13);
    const auto expected = referenceApex(region, 13, k, 0.5, 128);
    CZZimage before;
    before.copy(&image);
    image.childROI(r)->apexfilter(13, k.data(), 0.5, 128);
    for (int32_t y = 0; y < image.height(); ++y)
        for (int32_t x = 0; x < image.width(); ++x) {
            const bool inside = r.PtInRect(CPoint(x, y));
            const int32_t want =
                inside ? expected[size_t((y - r.top) * r.Width() + x - r.left)] : px(before, x, y);
            ASSERT_EQ(px(image, x, y), want) << x << "," << y;
        }
}

TEST(ApexFilterTest, LargeImagesSplitIntoBandsGiveTheSameResult) {
    // Big enough for the rows to be shared out in bands, a view with its own origin
    // inside a wider image included.
    CZZimage image, wide;
    randomGrey(image, 420, 330, 123);
    const auto k = apexKernel(29);
    const auto expected = referenceApex(image, 29, k, 0.5, 128);
    randomGrey(wide, 440, 340, 5);
    for (int32_t y = 0; y < 330; ++y)
        for (int32_t x = 0; x < 420; ++x)
            wide.row(y + 4)[x + 9] = image.row(y)[x];
    image.apexfilter(29, k.data(), 0.5, 128);
    EXPECT_EQ(pixelsOf(image), expected);
    wide.childROI(CRect(9, 4, 429, 334))->apexfilter(29, k.data(), 0.5, 128);
    for (int32_t y = 0; y < 330; ++y)
        for (int32_t x = 0; x < 420; ++x)
            ASSERT_EQ(wide.row(y + 4)[x + 9], expected[size_t(y * 420 + x)]) << x << "," << y;
}

TEST(ApexFilterTest, UniformBecomesHalfPlus128EverywhereIncludingCorners) {
    const auto k = apexKernel(29);
    int64_t sum = 0;
    for (int32_t v : k)
        sum += v;
    EXPECT_LT(sum, 0);
    CZZimage image;
    fillGrey(image, 60, 40, [](int32_t, int32_t) { return 100; });
    image.apexfilter(29, k.data(), 0.5, 128);
    EXPECT_EQ(px(image, 30, 20), 178);
    EXPECT_EQ(px(image, 0, 0), 178); // the corner normalises by its inside weights only
    EXPECT_EQ(px(image, 59, 39), 178);
}

// The camera kernel and smaller ones on random images of every width round the blocks of
// 16 and 32 outputs the rows are summed in, odd and even, from the kernel's own side up;
// heights from the side up too, so the top and bottom rows miss up to half the kernel.
TEST(ApexFilterTest, EveryWidthAroundTheOutputBlocksMatchesDirect) {
    struct Case {
        int32_t apexw, w0, w1, h;
    };
    const Case cases[] = {{29, 29, 70, 29}, {29, 95, 99, 31}, {13, 13, 50, 14}, {5, 5, 40, 5},
                          {3, 3, 36, 4},    {1, 1, 20, 1},    {4, 5, 40, 6},    {2, 3, 35, 3}};
    uint32_t seed = 300;
    for (const Case& c : cases) {
        const int32_t n = 2 * (c.apexw / 2) + 1;
        const auto k = apexKernel(c.apexw);
        for (int32_t w = c.w0; w <= c.w1; ++w) {
            CZZimage image;
            randomGrey(image, w, c.h + w % 3, seed++);
            const auto expected = referenceApex(image, n, k, 0.5, 128);
            image.apexfilter(n, k.data(), 0.5, 128);
            ASSERT_EQ(pixelsOf(image), expected) << w << "x" << c.h + w % 3 << " n=" << n;
        }
    }
}

// An image narrower or lower than the kernel has no output with the whole kernel inside: it
// is left as it is, and nothing is read beyond it.
TEST(ApexFilterTest, ImageSmallerThanTheKernelIsLeftAsItIs) {
    struct Case {
        int32_t w, h, apexw;
    };
    const Case cases[] = {{28, 40, 29}, {40, 28, 29}, {1, 1, 3}, {2, 9, 3}, {12, 2, 5}};
    for (const Case& c : cases) {
        CZZimage image;
        randomGrey(image, c.w, c.h, 7);
        const auto before = pixelsOf(image);
        const auto k = apexKernel(c.apexw);
        image.apexfilter(2 * (c.apexw / 2) + 1, k.data(), 0.5, 128);
        EXPECT_EQ(pixelsOf(image), before) << c.w << "x" << c.h;
    }
}

// Kernels at the edges of what 16-bit row sums and weights hold, on white images where the
// sums are largest: weights of -32768 and 32767 (and one step beyond), and classes of
// 128 and 129 equal kernel rows, whose summed pixels reach 32640 and 32895.
TEST(ApexFilterTest, WeightsAndRowSumsAtTheEdgeOfSixteenBitsStayExact) {
    struct Case {
        int32_t n, w, h;
        int32_t lo, hi; // weights drawn from lo ... hi
        bool extremes;  // and every other one at lo or hi
        bool equalRows; // every kernel row the same
        double factor;
    };
    const Case cases[] = {
        {15, 40, 33, -32768, 32767, true, false, 0.001}, {15, 37, 30, -32768, 32767, true, true, 0.001},
        {15, 40, 33, -32769, 32768, true, true, 0.001},  {9, 33, 20, 32000, 32767, false, false, 0.5},
        {128, 130, 129, -2, 3, false, true, 0.5},        {129, 131, 130, -2, 3, false, true, 0.5},
    };
    std::mt19937 rng(31);
    for (const Case& c : cases) {
        std::vector<int32_t> k(size_t(c.n) * size_t(c.n));
        std::uniform_int_distribution<int32_t> weight(c.lo, c.hi);
        for (size_t i = 0; i < k.size(); ++i) {
            if (c.equalRows && i >= size_t(c.n)) {
                k[i] = k[i % size_t(c.n)];
                continue;
            }
            k[i] = c.extremes && i % 2 ? (rng() % 2 ? c.lo : c.hi) : weight(rng);
        }
        CZZimage image;
        std::mt19937 pixels(c.n);
        // 255 but for one pixel in 256, so that most columns of a class sum to the most they can.
        fillGrey(image, c.w, c.h, [&](int32_t, int32_t) {
            const uint32_t r = pixels();
            return int32_t(r % 256 ? 255 : r >> 24);
        });
        CZZimage source;
        source.copy(&image);
        image.apexfilter(c.n, k.data(), c.factor, 100);
        // The first and last rows, and the middle ones, under every kernel row.
        for (int32_t y : {0, c.h / 2 - 1, c.h / 2, c.h - 1}) {
            const auto expected = referenceApexRow(source, c.n, k, c.factor, 100, y);
            EXPECT_EQ(std::vector<uint8_t>(image.row(y), image.row(y) + c.w), expected)
                << "n=" << c.n << " weights " << c.lo << "..." << c.hi << " row " << y;
        }
    }
}
