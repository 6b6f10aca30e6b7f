// Region statistics, point operations, two-image operations and the conversions from
// arrays, accumulators and planes, on small images with known answers.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "imagecore/ZZchildimage.h"
#include "imagecore/ZZimage.h"
#include "support/ImageTestSupport.h"

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

// The region (1,1)-(2,2) holds only the pixel of 100. A null CRect covers the whole image, null
// out-pointers must be accepted, and an empty image reports mean 0, lo 255 and hi 0.
TEST(ImageStats, RegionMeanMinMax) {
    CZZimage image;
    makeImage(image, ZZ_GREY, {{250, 3, 4}, {5, 100, 7}});
    double mean = -1;
    uint8_t lo = 0, hi = 0;
    image.statsROI(CRect(1, 1, 2, 2), &mean, &lo, &hi);
    EXPECT_EQ(mean, 100.0);
    EXPECT_EQ(lo, 100);
    EXPECT_EQ(hi, 100);
    image.statsROI(CRect(), &mean, &lo, &hi); // the top-left pixel is the only maximum
    EXPECT_EQ(hi, 250);
    EXPECT_EQ(lo, 3);
    EXPECT_DOUBLE_EQ(mean, (250 + 3 + 4 + 5 + 100 + 7) / 6.0);
    image.statsROI(CRect(), nullptr, nullptr, nullptr);

    CZZimage empty;
    empty.statsROI(CRect(), &mean, &lo, &hi);
    EXPECT_EQ(mean, 0.0);
    EXPECT_EQ(lo, 255);
    EXPECT_EQ(hi, 0);
}

// The name becomes the test-name suffix through the generator lambda. op runs on a single-row
// image built from in.
struct PointCase {
    const char* name;
    std::function<void(CZZimage&)> op;
    std::vector<uint8_t> in, out;
};

class PointOps : public ::testing::TestWithParam<PointCase> {};

TEST_P(PointOps, MapsValues) {
    const PointCase& c = GetParam();
    CZZimage image;
    makeImage(image, ZZ_GREY, {c.in});
    c.op(image);
    EXPECT_EQ(rowsOf(image)[0], c.out) << c.name;
}

// Results are truncated and then clamped. 2x-10 sends 3 to 0 and 200 to 255. 0.5x+0.75 sends 2 to
// 1.75, so 1, and 255 to 128. A NaN gain gives 0. The threshold is strictly greater-than, so 128
// goes to 0. Huge offsets and gains saturate without wrapping. Gain 1.5 sends 3 to 4 and 171 to
// 255.
INSTANTIATE_TEST_SUITE_P(
    Image, PointOps,
    ::testing::Values(
        PointCase{"gainoffset",
                  [](CZZimage& i) { i.gainoffsetROI(CRect(), 2.0, -10.0); },
                  {3, 100, 200, 5, 0},
                  {0, 190, 255, 0, 0}},
        PointCase{"gainoffset_fraction",
                  [](CZZimage& i) { i.gainoffsetROI(CRect(), 0.5, 0.75); },
                  {0, 1, 2, 255},
                  {0, 1, 1, 128}},
        PointCase{"gainoffset_nan",
                  [](CZZimage& i) { i.gainoffsetROI(CRect(), std::nan(""), 0); },
                  {9, 200},
                  {0, 0}},
        PointCase{"threshold",
                  [](CZZimage& i) { i.thresholdROI(CRect(), 128); },
                  {128, 129, 0, 255},
                  {0, 255, 0, 255}},
        PointCase{"offset", [](CZZimage& i) { i.offsetROI(CRect(), -20); }, {10, 20, 255}, {0, 0, 235}},
        PointCase{"offset_large",
                  [](CZZimage& i) { i.offsetROI(CRect(), std::numeric_limits<int32_t>::max()); },
                  {0, 9},
                  {255, 255}},
        PointCase{"gain", [](CZZimage& i) { i.gainROI(CRect(), 1.5); }, {3, 170, 171}, {4, 255, 255}},
        PointCase{"gain_huge", [](CZZimage& i) { i.gainROI(CRect(), 1e300); }, {0, 1}, {0, 255}},
        PointCase{"negative", [](CZZimage& i) { i.negativeROI(CRect()); }, {0, 1, 255}, {255, 254, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The tables must give what the formula gives for every value.
TEST(ImagePointOps, GainOffsetTableMatchesTheFormulaForEveryValue) {
    // The 16x16 ramp holds every value 0..255 once, with value v at row v/16 and column v%16, so a
    // single call covers the whole table.
    for (const auto& [gain, offset] :
         std::vector<std::pair<double, double>>{{1.7, -33.3}, {0.33, 12.9}, {3.0, -0.5}}) {
        CZZimage image;
        fillGrey(image, 16, 16, [](int x, int y) { return 16 * y + x; });
        image.gainoffsetROI(CRect(), gain, offset);
        for (int v = 0; v < 256; ++v) {
            const double n = std::trunc(v * gain + offset);
            const int want = n >= 256 ? 255 : n < 0 ? 0 : int(n);
            ASSERT_EQ(image.row(v / 16)[v % 16], want) << "value " << v << " gain " << gain;
        }
    }
}

TEST(ImagePointOps, OnlyTheClippedRectangleChanges) {
    CZZimage image;
    fillGrey(image, 6, 4, [](int, int) { return 10; });
    image.setOrigin(100, 20);
    image.negativeROI(CRect(101, 21, 103, 22)); // local (1, 1) .. (2, 1)
    EXPECT_EQ(rowsOf(image), (Rows{{10, 10, 10, 10, 10, 10},
                                   {10, 245, 245, 10, 10, 10},
                                   {10, 10, 10, 10, 10, 10},
                                   {10, 10, 10, 10, 10, 10}}));
    image.thresholdROI(CRect(0, 0, 50, 50), 0); // outside the image: nothing
    EXPECT_EQ(image.row(0)[0], 10);
}

// The threshold against the rule written out pixel by pixel: odd widths (so rows end
// mid-vector and before the stride's padding), regions at and over every edge, field
// images (frame rows halved), RGB (width bytes of each row) and Bayer, views into a
// wider buffer, and levels at and beyond the byte range. Every byte of the buffer is
// compared, so a write past the region shows.
TEST(ImagePointOps, ThresholdMatchesThePlainRuleEverywhere) {
    // The levels reach the int32 extremes. The reference compares in int64, so none of them
    // overflows on the expected side.
    const int32_t levels[] = {std::numeric_limits<int32_t>::min(), -7, -1, 0, 1, 127, 128, 254, 255, 256,
                              std::numeric_limits<int32_t>::max()};
    const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {17, 5}, {33, 9}, {67, 3}};
    for (const int32_t mode : {ZZ_GREY, ZZ_RGB, ZZ_BAYER})
        for (const int32_t interlace : {0, 1})
            for (const auto& [w, h] : sizes) {
                const CRect rois[] = {CRect(),
                                      CRect(100, 20, 100 + w, 20 + 2 * h),
                                      CRect(90, 10, 101, 21),
                                      CRect(100 + w / 2, 20 + h / 2, 300, 300),
                                      CRect(101, 21, 100 + w - 1, 20 + h),
                                      CRect(0, 0, 50, 50)};
                for (const CRect& roi : rois)
                    for (const int32_t level : levels) {
                        SCOPED_TRACE(testing::Message()
                                     << "mode " << mode << " interlace " << interlace << " " << w << "x" << h
                                     << " roi " << roi.left << "," << roi.top << "," << roi.right << ","
                                     << roi.bottom << " level " << level);
                        CZZimage image(w, interlace ? 2 * h : h, 0, interlace, mode);
                        image.setOrigin(100, interlace ? 10 : 20);
                        uint32_t seed = uint32_t(w * 131 + h);
                        // The whole capacity, padding included, is filled with pseudo-random bytes
                        // from a linear congruential step. A stray write anywhere would then alter
                        // a byte the reference keeps.
                        for (size_t i = 0; i < image.capacity(); ++i) {
                            seed = seed * 1664525u + 1013904223u;
                            image.pixels()[i] = uint8_t(seed >> 24);
                        }
                        std::vector<uint8_t> want(image.pixels(), image.pixels() + image.capacity());
                        CRect r = roi;
                        // The reference relies on clipROI for the changed rectangle and indexes
                        // the buffer as row y times stride plus x.
                        image.clipROI(&r);
                        for (int32_t y = r.top; y < r.bottom; ++y)
                            for (int32_t x = r.left; x < r.right; ++x) {
                                uint8_t& v = want[size_t(y) * size_t(image.stride()) + size_t(x)];
                                v = int64_t(v) > int64_t(level) ? 255 : 0;
                            }
                        image.thresholdROI(roi, level);
                        ASSERT_EQ(std::vector<uint8_t>(image.pixels(), image.pixels() + image.capacity()),
                                  want);
                    }
            }
}

TEST(ImagePointOps, ThresholdOfAViewStaysInsideIt) {
    std::vector<uint8_t> memory(40 * 7, 200);
    // A 13x5 view starts 3 bytes into a buffer with a 40-byte stride. Only bytes 3..15 of rows
    // 0..4 may turn 200 into 255, and rows 5 and 6 stay untouched.
    CZZchildimage view(13, 5, memory.data() + 3, 40, 0, 0, ZZ_GREY, memory.size() - 3);
    view.thresholdROI(CRect(), 100);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            const bool inside = y < 5 && x >= 3 && x < 16;
            ASSERT_EQ(memory[size_t(y) * 40 + size_t(x)], inside ? 255 : 200) << x << "," << y;
        }
}

struct EqualiseCase {
    const char* name;
    std::vector<uint8_t> in, out;
};

class Equalise : public ::testing::TestWithParam<EqualiseCase> {};

// The range min..max is stretched to 0..255 and truncated. From 50..150, 100 becomes 50 * 255 /
// 100 = 127.5, so 127. A single value has zero range and gives all 0.
TEST_P(Equalise, StretchesTheRangeTo255) {
    const EqualiseCase& c = GetParam();
    CZZimage image;
    makeImage(image, ZZ_GREY, {c.in});
    image.equalise(CRect());
    EXPECT_EQ(rowsOf(image)[0], c.out) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Image, Equalise,
                         ::testing::Values(EqualiseCase{"times_three", {0, 40, 85}, {0, 120, 255}},
                                           EqualiseCase{"from_50", {50, 100, 150}, {0, 127, 255}},
                                           EqualiseCase{"full_range", {0, 7, 255}, {0, 7, 255}},
                                           EqualiseCase{"all_black", {0, 0}, {0, 0}},
                                           EqualiseCase{"one_value", {77, 77, 77}, {0, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The centre is the mean of a vertical interpolation, 2/3 * 90 + 1/3 * 60 = 80, and a horizontal
// one, 2/3 * 30 + 1/3 * 150 = 70, so 75. Border pixels keep their values.
TEST(ImagePointOps, RemovedustInterpolatesTheInsideFromTheBorder) {
    CZZimage image;
    makeImage(image, ZZ_GREY, {{0, 90, 0}, {30, 255, 150}, {0, 60, 0}});
    image.removedust(CRect(0, 0, 3, 3));
    const double vertical = 2.0 / 3 * 90 + 1.0 / 3 * 60;
    const double horizontal = 2.0 / 3 * 30 + 1.0 / 3 * 150;
    EXPECT_EQ(image.row(1)[1], int((vertical + horizontal) / 2));
    EXPECT_EQ(rowsOf(image)[0], (std::vector<uint8_t>{0, 90, 0}));
    EXPECT_EQ(image.row(1)[0], 30);
    EXPECT_EQ(image.row(1)[2], 150);

    // Only the inside of a wider rectangle changes, from its own border.
    CZZimage wide;
    fillGrey(wide, 6, 5, [](int, int) { return 200; });
    wide.removedust(CRect(1, 1, 5, 4));
    EXPECT_EQ(wide.row(2)[2], 200);
    EXPECT_EQ(wide.row(0)[0], 200);
}

TEST(ImageTwoImages, SubtractAverageAnd) {
    CZZimage a, b;
    makeImage(a, ZZ_GREY, {{200, 10, 0xF0}});
    makeImage(b, ZZ_GREY, {{50, 40, 0x3C}});
    CZZimage self;
    makeImage(self, ZZ_GREY, {{1, 100, 255}});
    // Subtracting an image from itself with offset 128 gives 128 everywhere. With offset 0, 10 -
    // 40 clamps to 0. The average truncates, so (240 + 60) / 2 = 150. An image of another size
    // leaves s unchanged.
    self.subtract(&self, 128);
    EXPECT_EQ(rowsOf(self)[0], (std::vector<uint8_t>{128, 128, 128}));

    CZZimage s;
    s.copy(&a);
    s.subtract(&b, 0);
    EXPECT_EQ(rowsOf(s)[0], (std::vector<uint8_t>{150, 0, 0xF0 - 0x3C}));
    s.copy(&a);
    s.average(&b);
    EXPECT_EQ(rowsOf(s)[0], (std::vector<uint8_t>{125, 25, (0xF0 + 0x3C) / 2}));
    s.copy(&a);
    s.andimage(&b);
    EXPECT_EQ(rowsOf(s)[0], (std::vector<uint8_t>{200 & 50, 10 & 40, 0x30}));

    CZZimage taller;
    makeImage(taller, ZZ_GREY, {{1, 1, 1}, {1, 1, 1}});
    s.copy(&a);
    s.subtract(&taller, 128);
    EXPECT_EQ(rowsOf(s), rowsOf(a));
}

// ---------------------------------------------------------------------------
// Conversions.

TEST(ImageConvert, FromU16ScalesTruncatesAndClamps) {
    CZZimage image(3, 2, -1, 0, ZZ_GREY);
    const std::vector<uint16_t> data = {1023, 1020, 1019, 999, 4, 3, 65535, 8, 0, 0}; // rows of 5
    // With a row stride of 5 and scale 0.25, 1019 gives 254.75, so 254. Row 1 starts at index 5: 3
    // gives 0, 65535 clamps to 255, and 8 gives 2. Seven values cannot reach row 1's three pixels
    // at indices 5..7, so false.
    ASSERT_TRUE(image.fromu16(data, 5, 0.25));
    EXPECT_EQ(rowsOf(image), (Rows{{255, 255, 254}, {0, 255, 2}}));
    EXPECT_FALSE(image.fromu16(std::span<const uint16_t>(data).first(7), 5, 1.0)); // too short
}

TEST(ImageConvert, FromDoubleTreatsNotANumberAsZero) {
    CZZimage image(4, 1, -1, 0, ZZ_GREY);
    const std::vector<double> data = {std::nan(""), -5.0, 127.9, 1e9};
    // Scale 2 sends NaN to 0, -10 to 0, and 255.8 and 2e9 to 255. Scale 1 truncates 127.9 to 127.
    ASSERT_TRUE(image.fromdouble(data, 4, 2.0));
    EXPECT_EQ(rowsOf(image)[0], (std::vector<uint8_t>{0, 0, 255, 255}));
    ASSERT_TRUE(image.fromdouble(data, 4, 1.0));
    EXPECT_EQ(image.row(0)[2], 127);
}

TEST(ImageConvert, AccumulateAtOffsetsAndReadTheAverageBack) {
    // A 4 x 3 accumulator at frame (10, 20); two 2 x 2 images overlap at one column.
    std::vector<uint32_t> sums(12), counts(12);
    CZZimage a, b;
    makeImage(a, ZZ_GREY, {{10, 20}, {30, 40}});
    a.setOrigin(10, 21);
    makeImage(b, ZZ_GREY, {{50, 60}, {70, 80}});
    b.setOrigin(11, 21);
    // a lands on accumulator row 1, columns 0..1, and b on row 1, columns 1..2. Column 1 therefore
    // sums 20 + 50 = 70 with count 2.
    ASSERT_TRUE(a.accumulate(sums, 10, 20, 4, counts));
    ASSERT_TRUE(b.accumulate(sums, 10, 20, 4, counts));
    EXPECT_EQ(sums, (std::vector<uint32_t>{0, 0, 0, 0, 10, 70, 60, 0, 30, 110, 80, 0}));
    EXPECT_EQ(counts, (std::vector<uint32_t>{0, 0, 0, 0, 1, 2, 1, 0, 1, 2, 1, 0}));

    // Pixels beyond the accumulator are left out instead of landing in the next row.
    CZZimage edge;
    makeImage(edge, ZZ_GREY, {{1, 2, 3}});
    // At (12,22) the pixels fall on columns 2, 3 and 4 of row 2. Column 4 is past width 4 and is
    // dropped rather than wrapped to the next row.
    edge.setOrigin(12, 22);
    ASSERT_TRUE(edge.accumulate(sums, 10, 20, 4, counts));
    EXPECT_EQ(sums[10], 80u + 1);
    EXPECT_EQ(sums[11], 2u);
    EXPECT_EQ(counts[8], 1u);

    const std::vector<int32_t> signedSums(sums.begin(), sums.end());
    CZZimage mean(4, 3, -1, 0, ZZ_GREY);
    // Each pixel is sum/count, with a zero count giving 0. So 70/2 = 35, 81/2 = 40 and 2/1 = 2.
    ASSERT_TRUE(mean.fromaccumulator(signedSums, 4, counts));
    EXPECT_EQ(rowsOf(mean), (Rows{{0, 0, 0, 0}, {10, 35, 60, 0}, {30, 55, 40, 2}}));
}

TEST(ImageConvert, CopyRgb32ByColourMode) {
    const std::vector<uint32_t> data = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00010203};
    CZZimage rgb(2, 2, -1, 0, ZZ_RGB);
    // Words are 0x00RRGGBB, and RGB pixels are stored blue, green, red, so 0x00FF0000 becomes
    // {0,0,255}. Grey applies the weights: 255 * 0.299 gives 76, and 0x010203 gives 1.815, so 1.
    // Bayer returns false and logs.
    ASSERT_TRUE(rgb.copyrgb32(data, 2, ColourWeights{}));
    EXPECT_EQ(rowsOf(rgb), (Rows{{0, 0, 255, 0, 255, 0}, {255, 0, 0, 3, 2, 1}}));
    CZZimage grey(2, 2, -1, 0, ZZ_GREY);
    ASSERT_TRUE(grey.copyrgb32(data, 2, ColourWeights{}));
    EXPECT_EQ(rowsOf(grey), (Rows{{76, 149}, {29, 1}})); // one sum, truncated once

    LogCapture log;
    CZZimage bayer(2, 2, -1, 0, ZZ_BAYER);
    EXPECT_FALSE(bayer.copyrgb32(data, 2, ColourWeights{}));
    EXPECT_TRUE(log.contains("copyrgb32 00=bayer not supported!\n"));
}

TEST(ImageConvert, PlanesToRgbInterleavesBottomMiddleTop) {
    CZZimage image;
    fillGrey(image, 4, 9, [](int x, int y) { return 10 * y + x; });
    // Nine grey rows become three colour rows. Row y takes blue from grey row y+6, green from y+3
    // and red from y, so pixel 0 is 60,30,0 and row 2 starts with 80.
    ASSERT_TRUE(image.planestorgb());
    // Four colour pixels a row, three rows: blue, green and red bytes from rows 6, 3 and 0.
    EXPECT_EQ(image.width(), 4);
    EXPECT_EQ(image.height(), 3);
    EXPECT_EQ(image.colourMode(), ZZ_RGB);
    EXPECT_EQ(image.bytesPerPixel(), 3);
    EXPECT_EQ(image.rowBytes(), 12);
    EXPECT_EQ(image.stride(), 12);
    EXPECT_EQ(rowsOf(image)[0], (std::vector<uint8_t>{60, 30, 0, 61, 31, 1, 62, 32, 2, 63, 33, 3}));
    EXPECT_EQ(image.row(2)[0], 80);
    EXPECT_EQ(image.row(2)[2], 20);
    // A colour image as it now is, and a mosaic, hold no planes.
    EXPECT_FALSE(image.planestorgb());
    EXPECT_EQ(image.height(), 3);
    CZZimage bayer(4, 9, -1, 0, ZZ_BAYER);
    EXPECT_FALSE(bayer.planestorgb());
    EXPECT_EQ(bayer.height(), 9);
    // A width that is not a multiple of 4: rows keep the colour image's stride.
    CZZimage narrow;
    fillGrey(narrow, 6, 3, [](int x, int y) { return 10 * y + x; });
    ASSERT_TRUE(narrow.planestorgb());
    EXPECT_EQ(narrow.width(), 6);
    EXPECT_EQ(narrow.rowBytes(), 18);
    CZZimage same(6, 1, -1, 0, ZZ_RGB);
    EXPECT_EQ(narrow.stride(), same.stride());
    EXPECT_EQ(rowsOf(narrow)[0],
              (std::vector<uint8_t>{20, 10, 0, 21, 11, 1, 22, 12, 2, 23, 13, 3, 24, 14, 4, 25, 15, 5}));
}

} // namespace
