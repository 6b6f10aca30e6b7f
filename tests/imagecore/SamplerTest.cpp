// Offsets of measuring lines, their re-basing onto images and sampling through them.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "imagecore/Kernels_PixelOffsetList.h"
#include "imagecore/Kernels_PolylineSampler.h"
#include "imagecore/ZZchildimage.h"
#include "signal/CdoubleVect.h"
#include "support/ImageTestSupport.h"

namespace {
// The polyline for these tests: fixed points and a line width, handed to the sampler unchanged.
class TestPolyline : public CSampledPolyline {
public:
    TestPolyline(std::vector<CPoint> p, int32_t width) : points(std::move(p)), width(width) {}
    CSampledPolyline* Clone() const override { return new TestPolyline(points, width); }
    // Sums the segment lengths with x scaled by xs and y by ys. The ell (0,0)-(0,3)-(2,3) at scale
    // 1 gives 3 + 2 = 5, which matches the five entries it samples to.
    double GetLength(double xs, double ys) const override {
        double L = 0;
        for (size_t i = 1; i < points.size(); ++i)
            L += std::hypot((points[i].x - points[i - 1].x) * xs, (points[i].y - points[i - 1].y) * ys);
        return L;
    }
    void GetPoint(int32_t i, CPoint* out) const override { *out = points[size_t(i)]; }
    int32_t pointCount() const override { return int32_t(points.size()); }
    int32_t lineWidth() const override { return width; }
    std::vector<CPoint> points;
    int32_t width;
};

// Copies entries*perEntry values, so a wide list comes back flat, entry by entry.
std::vector<int32_t> offsetsOf(const CPixelOffsetList& l, int32_t entries) {
    return std::vector<int32_t>(l.offsets, l.offsets + entries * l.perEntry);
}
} // namespace

TEST(PixelOffsetListTest, SizeCopyAndClamp) {
    CPixelOffsetList l;
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(l.perEntry, 1);
    ASSERT_NE(l.setSize(4), nullptr);
    EXPECT_EQ(l.count, 4);
    for (int32_t i = 0; i < 4; ++i)
        l.offsets[i] = i * 10 - 5;
    CPixelOffsetList c;
    // copyOffset adds 3 to each offset: -5, 5, 15, 25 become -2, 8, 18, 28.
    c.copyOffset(&l, 3);
    EXPECT_EQ(offsetsOf(c, 4), (std::vector<int32_t>{-2, 8, 18, 28}));
    // With limit 20, the negative -2 and the 28 beyond the limit both become 0, while 8 and 18
    // stay.
    c.clamp(20);
    EXPECT_EQ(offsetsOf(c, 4), (std::vector<int32_t>{0, 8, 18, 0}));
    // A wider entry on the same list needs a bigger array.
    l.perEntry = 5;
    ASSERT_NE(l.setSize(4), nullptr);
    // After setSize, every slot of the 4 x 5 array reads 0.
    EXPECT_EQ(offsetsOf(l, 4), std::vector<int32_t>(20, 0));
    // Size 0 returns null and leaves no capacity.
    EXPECT_EQ(l.setSize(0), nullptr);
    EXPECT_EQ(l.capacity, 0);
}

TEST(PolylineSamplerTest, ThinAndWideHorizontalLine) {
    CZZimage frame(640, 480, -1, 0, ZZ_GREY);
    struct Case {
        int32_t width;
        std::vector<int32_t> first;
    };
    // An even width samples like the next odd width, and width 0 samples like width 1. The offsets
    // of an entry run from the lowest row upwards. For example, width 3 on row 5 reads rows 6, 5
    // and 4.
    const Case cases[] = {{1, {3210}},
                          {0, {3210}},
                          {3, {6 * 640 + 10, 5 * 640 + 10, 4 * 640 + 10}},
                          {2, {6 * 640 + 10, 5 * 640 + 10, 4 * 640 + 10}},
                          {4, {7 * 640 + 10, 6 * 640 + 10, 5 * 640 + 10, 4 * 640 + 10, 3 * 640 + 10}}};
    for (const Case& c : cases) {
        TestPolyline line({{10, 5}, {20, 5}}, c.width);
        CPixelOffsetList list;
        CPolylineSampler sampler;
        sampler.build(&line, 0, &frame, &list, 1.0);
        ASSERT_EQ(list.count, 10);
        ASSERT_EQ(list.perEntry, int32_t(c.first.size()));
        for (int32_t i = 0; i < 10; ++i)
            for (int32_t k = 0; k < list.perEntry; ++k)
                EXPECT_EQ(list.offsets[i * list.perEntry + k], c.first[size_t(k)] + i) << c.width;
    }
}

TEST(PolylineSamplerTest, CornerCarryAndShortLine) {
    CZZimage frame(640, 480, -1, 0, ZZ_GREY);
    TestPolyline ell({{0, 0}, {0, 3}, {2, 3}}, 1);
    CPixelOffsetList list;
    CPolylineSampler sampler;
    sampler.build(&ell, 0, &frame, &list, 1.0);
    ASSERT_EQ(list.count, 5);
    // The line runs down column 0 for rows 0 to 3. The carried length then turns the corner into
    // column 1 of row 3, giving 3*640 + 1 = 1921.
    EXPECT_EQ(offsetsOf(list, 5), (std::vector<int32_t>{0, 640, 1280, 1920, 1921}));
    // Length 2.5: count 2, but a third entry is written into the spare slot.
    TestPolyline shortLine({{100, 100}, {102, 100}, {102, 100}, {102, 101}}, 1);
    TestPolyline half({{0, 10}, {0, 10}}, 1);
    CPixelOffsetList l2;
    CPolylineSampler s2;
    // (100,100)-(102,100) plus a half step: a vertical segment of one row at aspect 2 is 0.5 long.
    s2.build(&shortLine, 0, &frame, &l2, 2.0);
    ASSERT_EQ(l2.count, 2);
    EXPECT_EQ(l2.capacity, 3);
    // 100*640 + 100 = 64100; the spare third entry reaches column 102.
    EXPECT_EQ(offsetsOf(l2, 3), (std::vector<int32_t>{64100, 64101, 64102}));
    // A polyline without length leaves the list as it was.
    s2.build(&half, 0, &frame, &l2, 1.0);
    EXPECT_EQ(l2.count, 2);
}

// What a damaged file can hold: a line too long or too wide to sample is left unsampled
// (the list as it was) instead of taking the memory.
TEST(PolylineSamplerTest, LinesTooLongOrTooWideAreNotSampled) {
    CZZimage frame(64, 48, -1, 0, ZZ_GREY);
    struct Case {
        const char* what;
        TestPolyline line;
        int32_t entries;
    };
    // The image's width plus height is 112: lines up to 16 x 112 long and 2 x 112 wide.
    const Case cases[] = {
        {"two billion pixels long", TestPolyline({{0, 0}, {2000000000, 0}}, 1), 0},
        {"two billion pixels wide", TestPolyline({{0, 0}, {10, 0}}, INT32_MAX), 0},
        {"a thousand long and 101 wide", TestPolyline({{0, 0}, {1000, 0}}, 101), 1000},
        {"as long as allowed", TestPolyline({{0, 0}, {1792, 0}}, 1), 1792},
        {"longer", TestPolyline({{0, 0}, {1793, 0}}, 1), 0},
        {"as wide as allowed", TestPolyline({{0, 0}, {10, 0}}, 223), 10},
        {"wider", TestPolyline({{0, 0}, {10, 0}}, 225), 0},
    };
    for (const Case& c : cases) {
        CPixelOffsetList list;
        CPolylineSampler sampler;
        // Lists that are refused allocate nothing: offsets stays null exactly when no entry is
        // made.
        sampler.build(&c.line, 0, &frame, &list, 1.0);
        EXPECT_EQ(list.count, c.entries) << c.what;
        EXPECT_EQ(list.offsets != nullptr, c.entries > 0) << c.what;
    }
}

TEST(PolylineSamplerTest, FieldSelectorsAndRebase) {
    CZZimage frame(640, 480, -1, 0, ZZ_GREY);
    TestPolyline vertical({{3, 0}, {3, 20}}, 1);
    CPixelOffsetList list;
    CPolylineSampler sampler;
    // Selector 2 gives sample 7 field row 7/2 = 3, which is frame row 2*3 + 1 = 7, so 7*640 + 3.
    // Selector 1 gives frame row 6.
    sampler.build(&vertical, 2, &frame, &list, 1.0);
    EXPECT_EQ(list.field, 2);
    // Rows are counted in fields: sample i lands at field row i/2, in the odd frame rows.
    ASSERT_EQ(list.count, 20);
    EXPECT_EQ(list.offsets[7], 3 * 1280 + 640 + 3);
    CPixelOffsetList l1;
    CPolylineSampler s1;
    s1.build(&vertical, 1, &frame, &l1, 1.0);
    EXPECT_EQ(l1.offsets[7], 3 * 1280 + 3);

    CZZimage view(640, 100, -1, 0, ZZ_GREY);
    view.setOrigin(4, 3);
    CPixelOffsetList rebased;
    view.rebaseoffsets(&l1, &rebased);
    for (int32_t i = 0; i < l1.count; ++i) {
        // The view's origin row 3 is rebased as row 2, so a field list moves by whole pairs of
        // frame rows. Offsets that would fall before the view's start become 0.
        const int32_t want = l1.offsets[i] - 2 * 640 - 4;
        EXPECT_EQ(rebased.offsets[i], want < 0 ? 0 : want) << i;
    }
    view.rebaseoffsets(&list, &rebased);
    // Offset 7 of the selector-2 list lies after the view's start, so it moves by the same 2*640 +
    // 4 with no clamping.
    EXPECT_EQ(rebased.offsets[7], list.offsets[7] - 2 * 640 - 4);
}

TEST(PolylineSamplerTest, SetpixelsOutsideDoesNotPaintFirstPixel) {
    CZZimage frame(64, 48, -1, 0, ZZ_GREY);
    TestPolyline line({{50, 10}, {90, 10}}, 3);
    CPixelOffsetList list;
    CPolylineSampler sampler;
    // The width-3 line covers rows 9 to 11 and runs from column 50 past the frame's right edge at
    // column 63.
    sampler.build(&line, 0, &frame, &list, 1.0);
    // A view of the frame's buffer: same stride, origin (30, 0), 32 pixels wide.
    auto viewptr = frame.childROI(CRect(30, 0, 62, 32));
    CZZimage& view = *viewptr;
    view.setpixels(&list, 200);
    EXPECT_EQ(view.row(0)[0], 0);
    int32_t painted = 0;
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
            if (view.row(y)[x] == 200) {
                ++painted;
                // The view covers frame columns 30 to 61, so painted pixels start at view column
                // 20.
                EXPECT_TRUE(x >= 20 && y >= 9 && y <= 11) << x << "," << y;
            }
    EXPECT_EQ(painted, 12 * 3); // frame columns 50..61 in three rows
    // Column 62 is in the frame buffer but outside the view, and it stays unpainted.
    EXPECT_EQ(frame.row(10)[62], 0);
    EXPECT_EQ(frame.row(11)[0], 0); // runs past the row end do not wrap into the next row
    // A line lying wholly outside paints nothing, the first pixel included.
    TestPolyline away({{5, 40}, {25, 40}}, 1);
    // Row 40, columns 5 to 25, lies left of the view's first column 30, so every entry is outside
    // it.
    sampler.build(&away, 0, &frame, &list, 1.0);
    view.setpixels(&list, 99);
    EXPECT_EQ(view.row(0)[0], 0);
}

TEST(PolylineSamplerTest, SamplingSkipsPointsOutside) {
    CZZimage frame(64, 48, -1, 0, ZZ_GREY);
    std::mt19937 rng(3);
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
            frame.row(y)[x] = uint8_t(1 + rng() % 250);
    frame.row(0)[0] = 255;
    TestPolyline line({{20, 30}, {20, 60}}, 1); // leaves the frame at row 48
    CPixelOffsetList list;
    CPolylineSampler sampler;
    sampler.build(&line, 0, &frame, &list, 1.0);
    ASSERT_EQ(list.count, 30);
    CdoubleVect points(30, 1);
    frame.samplepointsinto(&list, &points);
    // Rows 30 to 47 are inside the 48-row frame: 18 of the 30 samples.
    for (uint32_t i = 0; i < 18; ++i) {
        double v = 0;
        points.get(i, v);
        EXPECT_EQ(v, frame.row(30 + int32_t(i))[20]) << i;
    }
    for (uint32_t i = 18; i < 30; ++i) {
        double v = -1;
        points.get(i, v);
        EXPECT_EQ(v, 0.0) << "a point outside must not read pixel (0,0)";
    }
    // Wide entries average across the line.
    TestPolyline wide({{10, 10}, {20, 10}}, 3);
    sampler.build(&wide, 0, &frame, &list, 1.0);
    CdoubleVect means(10, 1);
    frame.sampleinto(&list, &means);
    for (uint32_t i = 0; i < 10; ++i) {
        double v = 0;
        means.get(i, v);
        const int32_t x = 10 + int32_t(i);
        // Each width-3 entry averages rows 9, 10 and 11 of its column.
        EXPECT_NEAR(v, (frame.row(9)[x] + frame.row(10)[x] + frame.row(11)[x]) / 3.0, 1e-9);
    }
}

namespace {
// Sampling as it was done by copying each list, shifted onto the image, into a list of its
// own without the entries reaching outside: what reading lists in place must still give.
std::vector<double> sampledByCopy(const CZZimage& image, const CPixelOffsetList& list, bool means,
                                  uint32_t size) {
    // -7 marks each slot that the sampling never wrote.
    std::vector<double> out(size, -7.0);
    // Moves frame offsets onto the image. For the inner view at (20,10) with stride 96, add = -(20
    // + 10*96) = -980.
    int64_t add =
        -(int64_t(image.bytesPerPixel()) * image.originX() + int64_t(image.originY()) * image.stride());
    // A field list read from a view that is not a field moves by an even number of rows, so each
    // offset stays in its field. Origin row 3 moves as 2.
    if (list.field != 0 && !image.isField())
        add = -int64_t(image.originY() / 2) * 2 * image.stride() -
              int64_t(image.bytesPerPixel()) * image.originX();
    // One past the last pixel byte of the last row. Any padding after that row counts as outside.
    const int64_t end =
        image.height() > 0 ? (image.height() - 1) * int64_t(image.stride()) + image.rowBytes() : 0;
    std::vector<int32_t> kept;
    for (int32_t i = 0; i < list.count; ++i) {
        bool inside = true;
        for (int32_t k = 0; k < list.perEntry; ++k) {
            const int32_t o = list.offsets[i * list.perEntry + k];
            const int64_t v = o + add;
            // An entry is dropped if any of its offsets is the outside marker, lies before the
            // start or past the end, or lands in a row's bytes beyond its visible width. The last
            // case keeps a point off a view's right edge from reading a column of the frame next
            // to it.
            inside = inside && o != kOutside && v >= 0 && v < end && v % image.stride() < image.rowBytes();
        }
        if (!inside) continue;
        for (int32_t k = 0; k < list.perEntry; ++k)
            kept.push_back(int32_t(list.offsets[i * list.perEntry + k] + add));
    }
    const uint8_t* px = image.pixels();
    if (!means) {
        // Point sampling gives one value per kept offset, flattened across the entries.
        for (size_t i = 0; i < kept.size() && i < size; ++i)
            out[i] = px[kept[i]];
        return out;
    }
    const size_t m = size_t(list.perEntry), entries = kept.size() / m;
    for (size_t i = 0; i < entries && i < size; ++i) {
        double total = 0;
        for (size_t k = 0; k < m; ++k)
            total += px[kept[i * m + k]];
        // The mean of one entry's perEntry pixels.
        out[i] = total / double(m);
    }
    return out;
}

std::vector<double> valuesOf(const CdoubleVect& v) {
    std::vector<double> out(v.count);
    for (uint32_t i = 0; i < v.count; ++i)
        v.get(i, out[i]);
    return out;
}
} // namespace

TEST(PolylineSamplerTest, SamplingReadsWhatTheShiftedCopyRead) {
    CZZimage frame(96, 64, -1, 0, ZZ_GREY);
    std::mt19937 rng(11);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 96; ++x)
            frame.row(y)[x] = uint8_t(rng() % 256);
    CZZimage field(96, 32, -1, 1, ZZ_GREY);
    for (int32_t y = 0; y < field.height(); ++y)
        for (int32_t x = 0; x < 96; ++x)
            field.row(y)[x] = uint8_t(rng() % 256);
    // Views into the frame's buffer, with origins (20,10) and (0,0).
    const auto inner = frame.childROI(CRect(20, 10, 70, 50));
    const auto corner = frame.childROI(CRect(0, 0, 40, 30));
    const CZZimage* images[] = {&frame, &field, inner.get(), corner.get()};
    const std::vector<std::vector<CPoint>> shapes = {
        {{10, 20}, {60, 20}},           // across
        {{5, 5}, {45, 40}},             // diagonal
        {{30, 12}, {30, 45}, {65, 45}}, // an ell
        {{50, 30}, {130, 30}},          // running off the frame
        {{-20, 70}, {-5, 90}},          // wholly outside
    };
    for (const auto& shape : shapes)
        for (int32_t width : {1, 3, 5})
            for (int32_t selector : {0, 1, 2})
                for (const CZZimage* image : images) {
                    SCOPED_TRACE(testing::Message() << shape.front().x << "," << shape.front().y << " width "
                                                    << width << " selector " << selector << " image "
                                                    << image->width() << "x" << image->height());
                    TestPolyline line(shape, width);
                    CPixelOffsetList list;
                    CPolylineSampler sampler;
                    // Every list is built against the full frame and then read through each image.
                    // Reading it has to do the shift that sampledByCopy does.
                    sampler.build(&line, selector, &frame, &list, 1.0);
                    // Four slots more than the most that could be written, so both ways must also
                    // leave the same tail at -7.
                    const uint32_t size = uint32_t(list.count * list.perEntry + 4);
                    CdoubleVect points(size, 1), means(size, 1);
                    for (uint32_t i = 0; i < size; ++i)
                        points.set(i, -7.0), means.set(i, -7.0);
                    image->samplepointsinto(&list, &points);
                    image->sampleinto(&list, &means);
                    EXPECT_EQ(valuesOf(points), sampledByCopy(*image, list, false, size));
                    EXPECT_EQ(valuesOf(means), sampledByCopy(*image, list, true, size));
                }
}
