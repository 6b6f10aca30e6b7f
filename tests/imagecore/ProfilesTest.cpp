// Squared-difference images and column and row mean profiles.

#include <gtest/gtest.h>

#include <random>

#include "signal/Cbyte4Vect.h"
#include "support/ImageTestSupport.h"

namespace {

// Reads all count elements through get, so they can be compared as a plain vector.
std::vector<int32_t> valuesOf(const Cbyte4Vect& v) {
    std::vector<int32_t> out(v.count);
    for (uint32_t i = 0; i < v.count; ++i)
        v.get(i, out[i]);
    return out;
}

} // namespace

TEST(ProfilesTest, SquaredDifferenceOverTheShiftedOverlap) {
    CZZimage a, b, out;
    fillGrey(a, 6, 4, [](int32_t x, int32_t y) { return 10 * x + y; });
    fillGrey(b, 6, 4, [](int32_t x, int32_t y) { return 3 * x + 2 * y; });
    fillGrey(out, 6, 4, [](int32_t, int32_t) { return 99; });
    a.setOrigin(100, 50);
    // The overlap is a's columns 2..5 and rows 0..2, 12 pixels in all. The returned mean is
    // unclamped, while each overlap pixel of out holds d squared clamped to 255 and the rest keep
    // 99.
    b.setOrigin(102, 49); // b(x, y) lies on a(x + 2, y - 1)
    double sum = 0;
    int n = 0;
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 2; x < 6; ++x) {
            const int d = a.row(y)[x] - b.row(y + 1)[x - 2];
            sum += d * d;
            ++n;
        }
    EXPECT_DOUBLE_EQ(out.squareddifference(&a, &b), sum / n);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const bool inside = y < 3 && x >= 2;
            const int d = inside ? a.row(y)[x] - b.row(y + 1)[x - 2] : 0;
            EXPECT_EQ(out.row(y)[x], inside ? std::min(d * d, 255) : 99) << x << "," << y;
        }
}

TEST(ProfilesTest, SquaredDifferenceWithoutOverlapOrOfOtherSizes) {
    CZZimage a, b, out, small;
    fillGrey(a, 4, 4, [](int32_t, int32_t) { return 200; });
    fillGrey(b, 4, 4, [](int32_t, int32_t) { return 0; });
    fillGrey(out, 4, 4, [](int32_t, int32_t) { return 7; });
    fillGrey(small, 3, 4, [](int32_t, int32_t) { return 7; });
    b.setOrigin(4, 0);
    // An offset of a full width or height leaves no overlap. Mismatched sizes or a null image also
    // give 0 and leave out untouched. Equal images of 200 against 0 give a mean of 40000 with
    // pixels clamped to 255.
    EXPECT_EQ(out.squareddifference(&a, &b), 0.0);
    b.setOrigin(0, -4);
    EXPECT_EQ(out.squareddifference(&a, &b), 0.0);
    b.setOrigin(0, 0);
    EXPECT_EQ(small.squareddifference(&a, &b), 0.0);
    EXPECT_EQ(out.squareddifference(&a, &small), 0.0);
    EXPECT_EQ(out.squareddifference(nullptr, &b), 0.0);
    EXPECT_EQ(out.row(0)[0], 7);
    // Unclamped mean: 200^2 at every pixel.
    EXPECT_DOUBLE_EQ(out.squareddifference(&a, &b), 40000.0);
    EXPECT_EQ(out.row(3)[3], 255);
}

TEST(ProfilesTest, SquaredDifferenceInPlaceNeedsTheSameSize) {
    CZZimage a, b, c;
    fillGrey(a, 5, 3, [](int32_t x, int32_t y) { return 100 + x * 3 + y; });
    fillGrey(b, 5, 3, [](int32_t x, int32_t) { return 100 + x; });
    // In place, a becomes (a - b) squared, where the difference here is 2x + y. An image of
    // another height changes nothing.
    a.squareddifference(&b);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(a.row(y)[x], std::min((2 * x + y) * (2 * x + y), 255));
    fillGrey(c, 5, 2, [](int32_t, int32_t) { return 0; });
    const auto before = rowsOf(a);
    a.squareddifference(&c);
    EXPECT_EQ(rowsOf(a), before);
}

TEST(ProfilesTest, ColumnAndRowMeansByField) {
    CZZimage im;
    fillGrey(im, 6, 6, [](int32_t x, int32_t y) { return 10 * y + x; });
    struct Case {
        const char* name;
        CRect rect;
        int32_t selector;
        std::vector<int32_t> columns; // vector of 6, untouched elements stay -1
        std::vector<int32_t> rows;
    };
    // Selector 0 takes all rows. Selectors 1 and 2 read the rectangle's rows as field rows, mapped
    // to image rows 2r and 2r+1. Unlike statsROI, a null, empty or outside rectangle writes
    // nothing, so every element stays -1. The clipped case keeps column 5, whose row means are 10y
    // + 5.
    const Case cases[] = {
        // Rows 1..3, columns 1..3: column means 20 + x, row means 10 y + 2.
        {"all rows", CRect(1, 1, 4, 4), 0, {21, 22, 23, -1, -1, -1}, {12, 22, 32, -1, -1, -1}},
        // Halved rows 0..1, first field: image rows 0 and 2.
        {"first field", CRect(0, 0, 2, 4), 1, {10, 11, -1, -1, -1, -1}, {0, 20, -1, -1, -1, -1}},
        // Second field: image rows 1 and 3.
        {"second field", CRect(0, 0, 2, 4), 2, {20, 21, -1, -1, -1, -1}, {10, 30, -1, -1, -1, -1}},
        // Clipped to the image; truncated means (5 + 15 + 25 + 35 + 45 + 55) / 6 = 30.
        {"clipped", CRect(5, -3, 9, 9), 0, {30, -1, -1, -1, -1, -1}, {5, 15, 25, 35, 45, 55}},
        {"no rows", CRect(0, 2, 4, 2), 0, {-1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1}},
        {"no columns", CRect(3, 0, 3, 4), 0, {-1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1}},
        {"null", CRect(), 0, {-1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1}},
        {"outside", CRect(10, 10, 20, 20), 0, {-1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        Cbyte4Vect columns(6, 1), rows(6, 1);
        columns.fill(-1);
        rows.fill(-1);
        im.columnprofile(c.rect, &columns, c.selector);
        im.rowprofile(c.rect, &rows, c.selector);
        EXPECT_EQ(valuesOf(columns), c.columns) << c.name;
        EXPECT_EQ(valuesOf(rows), c.rows) << c.name;
    }
}

TEST(ProfilesTest, ProfileStopsAtTheVectorsEnd) {
    CZZimage im;
    fillGrey(im, 8, 8, [](int32_t x, int32_t) { return x; });
    Cbyte4Vect shortOne(3, 1);
    shortOne.fill(-1);
    // A vector of 3 receives only the first three column means. Row means of x over 0..7 are 28/8,
    // truncated to 3, and a null vector must be accepted.
    im.columnprofile(CRect(0, 0, 8, 8), &shortOne, 0);
    EXPECT_EQ(valuesOf(shortOne), (std::vector<int32_t>{0, 1, 2}));
    im.rowprofile(CRect(0, 0, 8, 8), &shortOne, 0);
    EXPECT_EQ(valuesOf(shortOne), (std::vector<int32_t>{3, 3, 3}));
    im.columnprofile(CRect(0, 0, 8, 8), nullptr, 0);
}
