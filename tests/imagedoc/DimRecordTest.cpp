// The dimension record inside a framework object record: exact bytes of every
// class, the older versions, and damaged records.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "imagedoc/Dim.h"
#include "support/ArchiveBytes.h"
#include "support/Bytes.h"
#include "support/DimTestSupport.h"

namespace {

// Writes the pointer as one object record, so the bytes start with the class header that newClass
// builds in the expected records below.
std::vector<uint8_t> store(const CDim* dim) {
    return storeBytes([&](CArchive& ar) { ar << dim; });
}

// Reads one object record as the clipboard does: any dimension class.
std::unique_ptr<CDim> load(const std::vector<uint8_t>& bytes) {
    // Reads through a base-class pointer, so the record's class header alone decides which class
    // is made; the unique_ptr then owns the object read.
    return loadBytes(bytes, [](CArchive& ar) {
        CDim* dim = nullptr;
        ar >> dim;
        return std::unique_ptr<CDim>(dim);
    });
}

// Appends each point as two 32-bit integers, x then y, so every point costs 8 bytes; returns the
// same builder so calls can chain.
Bytes& addPoints(Bytes& b, const std::vector<CPoint>& pts) {
    for (CPoint p : pts)
        b.i32(p.x).i32(p.y);
    return b;
}

// Colour 0x00402010, width 3 and label "ab" are the values that the expected records encode as
// u32, i32 and str.
template <class T> std::unique_ptr<T> labelledDim(const std::vector<CPoint>& pts) {
    auto d = makeDim<T>(pts, 3);
    d->colour = 0x00402010;
    d->label = "ab";
    return d;
}

} // namespace

// Every class shares one version-3 layout, and reading it back restores every stored field;
// selected comes back false because it is not in the record.
TEST(DimRecord, EveryClassWritesVersion3AndReadsBack) {
    struct Case {
        const char* name;
        std::unique_ptr<CDim> dim;
        std::vector<CPoint> pts;
    };
    Case cases[] = {
        {"CDim", labelledDim<CDim>({{1, 2}, {-3, 4}}), {{1, 2}, {-3, 4}}},
        {"CDimLine", labelledDim<CDimLine>({{1, 2}, {-3, 4}, {7, -8}}), {{1, 2}, {-3, 4}, {7, -8}}},
        {"CDimCircle", labelledDim<CDimCircle>({{10, 10}, {20, 10}}), {{10, 10}, {20, 10}}},
        {"CDimRect", labelledDim<CDimRect>({{5, 6}, {1, 2}}), {{5, 6}, {1, 2}}},
        {"CDimPolygon",
         labelledDim<CDimPolygon>({{0, 0}, {4, 0}, {0, 3}, {0, 0}}),
         {{0, 0}, {4, 0}, {0, 3}, {0, 0}}},
    };
    for (Case& c : cases) {
        EXPECT_STREQ(c.dim->GetRuntimeClass()->m_lpszClassName, c.name);
        Bytes expected;
        // For the three-point line this is the class header, version 3, colour, width 3, the label
        // "ab", the count 3 as a u16, then 24 bytes of points.
        expected.newClass(1, c.name).u32(3).u32(0x00402010).i32(3).str("ab").u16(uint16_t(c.pts.size()));
        addPoints(expected, c.pts);
        const std::vector<uint8_t> bytes = store(c.dim.get());
        EXPECT_EQ(bytes, expected.b) << c.name;

        const auto back = load(bytes);
        ASSERT_TRUE(back) << c.name;
        EXPECT_STREQ(back->GetRuntimeClass()->m_lpszClassName, c.name);
        EXPECT_EQ(back->colour, 0x00402010u);
        EXPECT_EQ(back->width, 3);
        EXPECT_EQ(back->label, "ab");
        EXPECT_EQ(back->points, c.pts) << c.name;
        EXPECT_FALSE(back->selected);
    }
}

// Each record stores only its points; the shape each class draws with is rebuilt on reading.
TEST(DimRecord, ReadingRebuildsWhatIsNotStored) {
    const auto line = load(addPoints(Bytes().newClass(1, "CDimLine").u32(3).u32(0).i32(6).str("").u16(3),
                                     {{0, 0}, {10, 0}, {10, 10}})
                               .b);
    // A line read with three points and width 6 gets an outline of six entries.
    EXPECT_EQ(static_cast<CDimLine*>(line.get())->outline.size(), 6u);
    const auto circle = load(
        addPoints(Bytes().newClass(1, "CDimCircle").u32(3).u32(0).i32(1).str("").u16(2), {{0, 0}, {10, 0}})
            .b);
    // The two points span a diameter: the midpoint is (5,0) and the radius is 5, which gives the
    // box (0,-5,10,5).
    EXPECT_EQ(static_cast<CDimCircle*>(circle.get())->box, CRect(0, -5, 10, 5));
    const auto rect = load(
        addPoints(Bytes().newClass(1, "CDimRect").u32(3).u32(0).i32(1).str("").u16(2), {{9, 9}, {1, 2}}).b);
    // The box takes the two points in stored order and is not normalised, so left 9 stays above
    // right 1.
    EXPECT_EQ(static_cast<CDimRect*>(rect.get())->box, CRect(9, 9, 1, 2));
    // A polygon read open is closed.
    const auto poly = load(addPoints(Bytes().newClass(1, "CDimPolygon").u32(3).u32(0).i32(1).str("").u16(3),
                                     {{0, 0}, {4, 0}, {0, 3}})
                               .b);
    // Three points read in, and the first is appended again to close the ring.
    EXPECT_EQ(poly->points, (std::vector<CPoint>{{0, 0}, {4, 0}, {0, 3}, {0, 0}}));

    // Writing stores the ring as it is and closes it afterwards.
    auto open = labelledDim<CDimPolygon>({{0, 0}, {4, 0}, {0, 3}});
    Bytes three;
    three.newClass(1, "CDimPolygon").u32(3).u32(0x00402010).i32(3).str("ab").u16(3);
    // The stored count is 3, not 4; the closing point appears in memory only after writing.
    EXPECT_EQ(store(open.get()), addPoints(three, {{0, 0}, {4, 0}, {0, 3}}).b);
    EXPECT_EQ(open->points.size(), 4u);
}

// Version 255 holds only the points, so colour falls back to 255 and width to 1; versions 0 to 2
// add colour and width; only version 3 adds the label.
TEST(DimRecord, OlderVersions) {
    struct Case {
        const char* what;
        Bytes bytes;
        COLORREF colour;
        int32_t width;
        std::string label;
    };
    const std::vector<CPoint> pts{{3, 4}, {-5, 6}};
    Case cases[] = {
        {"255: points only, red", Bytes().newClass(1, "CDimLine").u32(255).u16(2), 255, 1, ""},
        {"2: no label", Bytes().newClass(1, "CDimLine").u32(2).u32(0xFF00).i32(4).u16(2), 0xFF00, 4, ""},
        {"1: no label", Bytes().newClass(1, "CDimCircle").u32(1).u32(0x10).i32(2).u16(2), 0x10, 2, ""},
        {"0: no label", Bytes().newClass(1, "CDimRect").u32(0).u32(0x20).i32(5).u16(2), 0x20, 5, ""},
        {"3: label", Bytes().newClass(1, "CDim").u32(3).u32(0x30).i32(1).str("x y").u16(2), 0x30, 1, "x y"},
    };
    for (Case& c : cases) {
        // The same two points follow every header, so only the fields before them differ between
        // cases.
        addPoints(c.bytes, pts);
        const auto dim = load(c.bytes.b);
        ASSERT_TRUE(dim) << c.what;
        EXPECT_EQ(dim->colour, c.colour) << c.what;
        EXPECT_EQ(dim->width, c.width) << c.what;
        EXPECT_EQ(dim->label, c.label) << c.what;
        EXPECT_EQ(dim->points, pts) << c.what;
    }
}

// The count 0x10000 does not fit the 16-bit field, so 0xFFFF is written as a marker and the real
// count follows as a u32.
TEST(DimRecord, LongCountsUseTheWideForm) {
    auto line = std::make_unique<CDimLine>();
    for (int32_t i = 0; i < 0x10000; ++i)
        line->points.push_back(CPoint(i, -i));
    const std::vector<uint8_t> bytes = store(line.get());
    Bytes head;
    head.newClass(1, "CDimLine").u32(3).u32(0).i32(1).str("").u16(0xFFFF).u32(0x10000);
    // The header, including the wide count, is followed by 8 bytes for each of the 0x10000 points.
    ASSERT_EQ(bytes.size(), head.b.size() + 0x10000u * 8u);
    EXPECT_TRUE(std::equal(head.b.begin(), head.b.end(), bytes.begin()));
    const auto back = load(bytes);
    EXPECT_EQ(back->points, line->points);
}

TEST(DimRecord, DamagedRecordsAreArchiveErrors) {
    Bytes good;
    good.newClass(1, "CDimLine").u32(3).u32(0x123).i32(2).str("label").u16(3);
    addPoints(good, {{1, 1}, {2, 2}, {3, 3}});
    // Cut off anywhere.
    for (size_t n = 0; n < good.b.size(); ++n) {
        const std::vector<uint8_t> cut(good.b.begin(), good.b.begin() + std::ptrdiff_t(n));
        EXPECT_THROW(load(cut), CArchiveException) << n << " bytes";
    }
    struct Case {
        const char* what;
        Bytes bytes;
    };
    Case cases[] = {
        {"a huge wide count",
         Bytes().newClass(1, "CDimLine").u32(3).u32(0).i32(1).str("").u16(0xFFFF).u32(0x7FFFFFFF)},
        {"a count past the end", Bytes().newClass(1, "CDimLine").u32(3).u32(0).i32(1).str("").u16(0xFFFE)},
        {"an old record with a huge count",
         Bytes().newClass(1, "CDimLine").u32(255).u16(0xFFFF).u32(0xFFFFFFFF)},
        {"a huge label",
         Bytes().newClass(1, "CDimLine").u32(3).u32(0).i32(1).u8(0xFF).u16(0xFFFF).u32(0x7FFFFFF0)},
        {"an unknown class", Bytes().newClass(1, "CDimEllipse").u32(3)},
        {"another schema", Bytes().newClass(2, "CDimLine").u32(3)},
    };
    for (Case& c : cases) {
        // Two points follow every header; the 0xFFFE count runs past them, and the other cases
        // must still fail with this data present.
        c.bytes.i32(1).i32(1).i32(2).i32(2);
        EXPECT_THROW(load(c.bytes.b), CArchiveException) << c.what;
    }
}
