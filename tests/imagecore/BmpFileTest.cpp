// Windows bitmaps: the bytes the writer produces, decoding of hand-made files of every
// supported depth, the grey weights, clipboard DIBs, and damaged files refused cleanly.

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "KernelTestSupport.h"
#include "imagecore/ColourWeights.h"
#include "imagecore/Dib.h"
#include "imagecore/PixelClamp.h"
#include "imagecore/ZZimage.h"
#include "support/ImageTestSupport.h"
#include "support/SpecialFiles.h"
#include "support/TempDir.h"

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

// Info header of a packed DIB.
Bytes infoHeader(int32_t w, int32_t h, uint16_t bits, uint32_t compression = BI_RGB, uint32_t clrUsed = 0) {
    Bytes b;
    b.u32(40).i32(w).i32(h).u16(1).u16(bits).u32(compression).u32(0).i32(0).i32(0).u32(clrUsed).u32(0);
    return b;
}

// The 12-byte header of OS/2 bitmaps: 16-bit sizes, rows always bottom-up, no compression.
Bytes coreHeader(uint16_t w, uint16_t h, uint16_t bits) {
    Bytes b;
    b.u32(12).u16(w).u16(h).u16(1).u16(bits);
    return b;
}

// The 256-entry grey ramp after a header: indices are their own grey.
Bytes withGreyRamp(Bytes header) {
    for (int i = 0; i < 256; ++i)
        header.raw({uint8_t(i), uint8_t(i), uint8_t(i), 0});
    return header;
}

// A BMP file around a packed DIB; the bits offset as a writer would set it.
std::vector<uint8_t> bmpFile(const std::vector<uint8_t>& dib, uint32_t offBits) {
    Bytes b;
    b.text("BM").u32(uint32_t(14 + dib.size())).u16(0).u16(0).u32(offBits).raw(dib);
    return b.b;
}

class Bmp : public PlainDisplayTest {};

TEST_F(Bmp, Width3RgbRowsArePaddedToTwelveBytes) {
    CZZimage image;
    makeImage(image, ZZ_RGB, {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}});
    CMemStream out;
    ASSERT_TRUE(image.savebmp(&out, plain));
    Bytes want;
    want.text("BM").u32(78).u16(0).u16(0).u32(54);
    want.u32(40).i32(3).i32(-2).u16(1).u16(24).u32(0).u32(24).i32(0).i32(0).u32(0).u32(0);
    want.raw({1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0});
    EXPECT_EQ(out.bytes(), want.b);

    out.rewind();
    CZZimage back(1, 1, -1, 0, ZZ_RGB); // a colour image keeps the file's colour
    ASSERT_TRUE(back.loadbmp(&out, ColourWeights{}));
    EXPECT_EQ(rowsOf(back), rowsOf(image));
    EXPECT_EQ(back.fieldNumber(), 0);
}

TEST_F(Bmp, GreyImageCarriesItsDisplayTable) {
    CZZimage image;
    makeImage(image, ZZ_GREY, {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}});
    image.setpalette(2, plain); // red ramp
    CMemStream out;
    ASSERT_TRUE(image.savebmp(&out, plain));
    const std::vector<uint8_t>& b = out.bytes();
    ASSERT_EQ(b.size(), 14u + 40 + 1024 + 16);
    EXPECT_EQ(b[10], uint8_t(1078 & 0xFF));
    EXPECT_EQ(b[11], uint8_t(1078 >> 8));
    EXPECT_EQ(b[14 + 14], 8); // bits
    EXPECT_EQ(b[14 + 32], 0); // 256 colours: 0x100
    EXPECT_EQ(b[14 + 33], 1);
    const size_t table = 54;
    EXPECT_EQ(b[table + 4 * 200 + 2], 200); // entry 200: red 200
    EXPECT_EQ(b[table + 4 * 200 + 1], 0);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 1078, b.end()),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 0, 0, 0, 6, 7, 8, 9, 10, 0, 0, 0}));

    out.rewind();
    CZZimage back;
    ASSERT_TRUE(back.loadbmp(&out, ColourWeights{})); // indices come back as grey values
    EXPECT_EQ(rowsOf(back), rowsOf(image));
}

TEST_F(Bmp, BottomUpWidth3DecodesWithoutDrift) {
    Bytes dib = infoHeader(3, 2, 24);
    dib.raw({1, 1, 1, 2, 2, 2, 3, 3, 3, 0xAA, 0xAA, 0xAA}); // stored first: the bottom row
    dib.raw({4, 4, 4, 5, 5, 5, 6, 6, 6, 0xBB, 0xBB, 0xBB});
    CMemStream in(bmpFile(dib.b, 54));
    CZZimage image(1, 1, -1, 0, ZZ_RGB);
    ASSERT_TRUE(image.loadbmp(&in, ColourWeights{}));
    EXPECT_EQ(rowsOf(image), (Rows{{4, 4, 4, 5, 5, 5, 6, 6, 6}, {1, 1, 1, 2, 2, 2, 3, 3, 3}}));
}

// The OS/2 header of 24-bit pictures: the same rows after 12 header bytes instead of 40.
TEST_F(Bmp, Os2HeaderTwentyFourBits) {
    Bytes dib = coreHeader(3, 2, 24);
    dib.raw({1, 2, 3, 4, 5, 6, 7, 8, 9, 0xAA, 0xAA, 0xAA}); // stored first: the bottom row
    dib.raw({10, 20, 30, 40, 50, 60, 70, 80, 90, 0xBB, 0xBB, 0xBB});
    CMemStream in(bmpFile(dib.b, 26));
    CZZimage image(1, 1, -1, 0, ZZ_RGB);
    ASSERT_TRUE(image.loadbmp(&in, ColourWeights{})) << image.fileError();
    EXPECT_EQ(rowsOf(image), (Rows{{10, 20, 30, 40, 50, 60, 70, 80, 90}, {1, 2, 3, 4, 5, 6, 7, 8, 9}}));
}

struct WeightCase {
    uint8_t b, g, r;
    uint8_t grey;
};

class GreyWeights : public Bmp, public ::testing::WithParamInterface<WeightCase> {};

TEST_P(GreyWeights, EachStepTruncates) {
    const WeightCase c = GetParam();
    for (uint16_t bits : {24, 32}) {
        Bytes dib = infoHeader(1, -1, bits);
        dib.raw({c.b, c.g, c.r});
        if (bits == 32)
            dib.u8(0x99);
        else
            dib.u8(0);
        CZZimage grey;
        ASSERT_TRUE(grey.readdib(dib.b, false, ColourWeights{}));
        EXPECT_EQ(grey.colourMode(), ZZ_GREY);
        EXPECT_EQ(grey.row(0)[0], c.grey) << bits << " bits";
    }
}

INSTANTIATE_TEST_SUITE_P(Image, GreyWeights,
                         ::testing::Values(WeightCase{0, 0, 255, 76}, WeightCase{255, 0, 0, 29},
                                           WeightCase{0, 255, 0, 149}, WeightCase{255, 255, 255, 254},
                                           WeightCase{0, 0, 0, 0}));

TEST_F(Bmp, WeightsComeFromTheCaller) {
    Bytes dib = infoHeader(1, 1, 24);
    dib.raw({77, 10, 200, 0});
    CZZimage grey;
    ASSERT_TRUE(grey.readdib(dib.b, false, ColourWeights{0.0, 0.0, 1.0}));
    EXPECT_EQ(grey.row(0)[0], 77);
}

TEST_F(Bmp, GreyFollowsEachTruncatedStepForAnyWeights) {
    // Weights a user may set, negative and above 1 included; each changes the result.
    const ColourWeights cases[] = {
        {0.299, 0.587, 0.114}, {0.9, -0.25, 0.5}, {-0.1, 0.33, 1.7}, {0.0, 0.0, 0.0}};
    for (const ColourWeights& w : cases) {
        Bytes dib = infoHeader(256, -1, 24);
        for (int i = 0; i < 256; ++i)
            dib.raw({uint8_t(i), uint8_t(i * 37), uint8_t(i * 101)});
        CZZimage grey;
        ASSERT_TRUE(grey.readdib(dib.b, false, w));
        for (int i = 0; i < 256; ++i) {
            const uint8_t b = uint8_t(i), g = uint8_t(i * 37), r = uint8_t(i * 101);
            uint8_t v = truncClamp(b * w.blue);
            v = truncClamp(g * w.green + v);
            v = truncClamp(r * w.red + v);
            ASSERT_EQ(grey.row(0)[i], v)
                << "pixel " << i << " with weights " << w.red << ", " << w.green << ", " << w.blue;
        }
    }
}

TEST_F(Bmp, EightBitIndicesShowTheirColours) {
    Bytes dib = infoHeader(2, -1, 8, BI_RGB, 2);
    dib.raw({0, 0, 255, 0, 255, 255, 255, 0}); // red, white
    dib.raw({1, 0, 0, 0});
    CZZimage image;
    ASSERT_TRUE(image.readdib(dib.b, true, ColourWeights{}));
    EXPECT_EQ(image.colourMode(), ZZ_GREY);
    EXPECT_EQ(rowsOf(image), (Rows{{255, 76}}));
}

// Pictures of colour-table indices, packed or run-length coded, decoded here plainly:
// the indices the stream means are written out by hand, rows top first, and each goes
// through its table entry (a grey entry is its level; any other the weighted sum) unless
// the table is the grey ramp.
struct Colour {
    uint8_t r, g, b;
};

struct IndexedCase {
    const char* name;
    uint16_t bits;
    uint32_t compression;
    int32_t width, height; // height > 0: rows stored bottom-up
    std::vector<Colour> table;
    std::vector<uint8_t> stored; // the bits as the file holds them
    Rows indices;                // what they mean, top row first
    bool core = false;           // an OS/2 header, its table of 3-byte entries
};

void PrintTo(const IndexedCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<Colour> colourTable(size_t n) {
    std::vector<Colour> t;
    for (size_t i = 0; i < n; ++i)
        t.push_back(Colour{uint8_t(17 * i + 3), uint8_t(255 - 13 * i), uint8_t(i * i % 256)});
    t[2] = Colour{90, 90, 90}; // a grey entry among colours
    return t;
}

std::vector<Colour> greyRamp(size_t n) {
    std::vector<Colour> t;
    for (size_t i = 0; i < n; ++i)
        t.push_back(Colour{uint8_t(i), uint8_t(i), uint8_t(i)});
    return t;
}

Rows plainGrey(const IndexedCase& c, const ColourWeights& w) {
    bool ramp = true;
    for (size_t i = 0; i < c.table.size(); ++i)
        ramp = ramp && c.table[i].r == i && c.table[i].g == i && c.table[i].b == i;
    Rows out = c.indices;
    if (ramp) return out;
    for (auto& row : out)
        for (uint8_t& v : row) {
            const Colour e = c.table.at(v);
            v = e.r == e.g && e.g == e.b ? e.r : truncClamp(e.r * w.red + e.g * w.green + e.b * w.blue);
        }
    return out;
}

class IndexedBmp : public Bmp, public ::testing::WithParamInterface<IndexedCase> {};

TEST_P(IndexedBmp, ShowsWhatItsTableMeans) {
    const IndexedCase& c = GetParam();
    Bytes dib = c.core ? coreHeader(uint16_t(c.width), uint16_t(c.height), c.bits)
                       : infoHeader(c.width, c.height, c.bits, c.compression, uint32_t(c.table.size()));
    for (const Colour& e : c.table) {
        dib.raw({e.b, e.g, e.r});
        if (!c.core) dib.u8(0);
    }
    const uint32_t offBits = uint32_t(dib.b.size() + 14);
    dib.raw(c.stored);
    for (const ColourWeights& w : {ColourWeights{}, ColourWeights{0.5, 0.25, 0.25}}) {
        CMemStream in(bmpFile(dib.b, offBits));
        CZZimage image(1, 1, -1, 0, ZZ_RGB); // even a colour image reads indices as grey
        ASSERT_TRUE(image.loadbmp(&in, w)) << image.fileError();
        EXPECT_EQ(image.colourMode(), ZZ_GREY);
        EXPECT_EQ(rowsOf(image), plainGrey(c, w)) << "weights " << w.red << ", " << w.green << ", " << w.blue;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Image, IndexedBmp,
    ::testing::Values(
        // Run of 3; literal of 3 with its pad byte; end of line; a move of 2 right and 1
        // up; run of 2; literal of 4 (no pad); end of line; run of 2; end of bitmap.
        IndexedCase{"rle8_every_code",
                    8,
                    BI_RLE8,
                    8,
                    4,
                    colourTable(14),
                    {3, 1, 0, 3, 5, 6, 7, 0, 0, 0, 0, 2, 2, 1, 2, 9, 0, 4, 10, 11, 12, 13, 0, 0, 2, 4, 0, 1},
                    {{4, 4, 0, 0, 0, 0, 0, 0},
                     {0, 0, 9, 9, 10, 11, 12, 13},
                     {0, 0, 0, 0, 0, 0, 0, 0},
                     {1, 1, 1, 5, 6, 7, 0, 0}}},
        IndexedCase{"rle8_grey_ramp",
                    8,
                    BI_RLE8,
                    3,
                    2,
                    greyRamp(256),
                    {2, 200, 1, 7, 0, 0, 0, 3, 30, 40, 50, 0, 0, 1},
                    {{30, 40, 50}, {200, 200, 7}}},
        // Run of 4 alternating nibbles; literal of 3 nibbles in two bytes; end of line; a
        // move of 1 right and 1 up; literal of 5 nibbles in three bytes and a pad byte;
        // end of bitmap.
        IndexedCase{"rle4_every_code",
                    4,
                    BI_RLE4,
                    7,
                    3,
                    colourTable(16),
                    {4, 0x12, 0, 3, 0x34, 0x50, 0, 0, 0, 2, 1, 1, 0, 5, 0x56, 0x78, 0x90, 0, 0, 1},
                    {{0, 5, 6, 7, 8, 9, 0}, {0, 0, 0, 0, 0, 0, 0}, {1, 2, 1, 2, 3, 4, 5}}},
        // Rows 6 wide, stored 8: runs and a literal that reach into a row's padding, as
        // other programs write the padding pixels. Bottom row: runs of 4 and 4 (2 kept),
        // end of line; a literal of 7 (6 kept) and its pad byte, end of line; a run of 6,
        // a run of 2 of the padding alone, end of bitmap.
        IndexedCase{"rle8_runs_into_the_row_padding",
                    8,
                    BI_RLE8,
                    6,
                    3,
                    colourTable(12),
                    {4, 1, 4, 2, 0, 0, 0, 7, 5, 6, 7, 8, 9, 10, 11, 0, 0, 0, 6, 3, 2, 0, 0, 1},
                    {{3, 3, 3, 3, 3, 3}, {5, 6, 7, 8, 9, 10}, {1, 1, 1, 1, 2, 2}}},
        // A move may land in the padding too: a run of 2, a move of 5 right to x = 7, a
        // run of 1 there, end of line; a run of 6, end of bitmap.
        IndexedCase{"rle8_move_into_the_row_padding",
                    8,
                    BI_RLE8,
                    6,
                    2,
                    colourTable(4),
                    {2, 1, 0, 2, 5, 0, 1, 2, 0, 0, 6, 3, 0, 1},
                    {{3, 3, 3, 3, 3, 3}, {1, 1, 0, 0, 0, 0}}},
        // Rows 5 wide, stored 8 nibbles: a run of 8 (5 kept), end of line; a run of 3, a
        // literal of 5 from x = 3 (2 kept) with its pad byte, end of bitmap.
        IndexedCase{"rle4_runs_into_the_row_padding",
                    4,
                    BI_RLE4,
                    5,
                    2,
                    colourTable(16),
                    {8, 0x12, 0, 0, 3, 0x34, 0, 5, 0x56, 0x78, 0x90, 0, 0, 1},
                    {{3, 4, 3, 5, 6}, {1, 2, 1, 2, 1}}},
        IndexedCase{"eight_bit_colours",
                    8,
                    BI_RGB,
                    3,
                    -2,
                    colourTable(6),
                    {0, 1, 2, 0, 3, 4, 5, 0},
                    {{0, 1, 2}, {3, 4, 5}}},
        IndexedCase{"eight_bit_grey_ramp",
                    8,
                    BI_RGB,
                    2,
                    2,
                    greyRamp(256),
                    {9, 250, 0, 0, 3, 4, 0, 0},
                    {{3, 4}, {9, 250}}},
        IndexedCase{"eight_bit_short_grey_ramp", 8, BI_RGB, 2, -1, greyRamp(4), {3, 1, 0, 0}, {{3, 1}}},
        IndexedCase{"four_bit_colours", 4, BI_RGB, 3, -1, colourTable(16), {0x9A, 0xF0, 0, 0}, {{9, 10, 15}}},
        IndexedCase{"os2_eight_bit_colours",
                    8,
                    BI_RGB,
                    3,
                    2,
                    colourTable(256),
                    {0, 1, 2, 0, 3, 4, 5, 0},
                    {{3, 4, 5}, {0, 1, 2}},
                    true},
        IndexedCase{"os2_four_bit_colours",
                    4,
                    BI_RGB,
                    3,
                    1,
                    colourTable(16),
                    {0x9A, 0xF0, 0, 0},
                    {{9, 10, 15}},
                    true},
        IndexedCase{"os2_one_bit",
                    1,
                    BI_RGB,
                    10,
                    2,
                    {Colour{0, 0, 0}, Colour{255, 200, 0}},
                    {0b01000000, 0b01000000, 0, 0, 0b10110000, 0b11000000, 0, 0},
                    {{1, 0, 1, 1, 0, 0, 0, 0, 1, 1}, {0, 1, 0, 0, 0, 0, 0, 0, 0, 1}},
                    true},
        IndexedCase{"one_bit_colours",
                    1,
                    BI_RGB,
                    10,
                    2,
                    {Colour{0, 0, 0}, Colour{255, 200, 0}},
                    {0b01000000, 0b01000000, 0, 0, 0b10110000, 0b11000000, 0, 0},
                    {{1, 0, 1, 1, 0, 0, 0, 0, 1, 1}, {0, 1, 0, 0, 0, 0, 0, 0, 0, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// This program writes the display colours (a pseudo-colour scale, a stretched ramp) as the
// table of its 8-bit files; what it wrote reads back as the bytes it had. Movie frames
// carry their stream's own table and are always shown through it.
TEST_F(Bmp, OwnFilesKeepTheirBytesWhateverTheDisplayTable) {
    CZZimage image;
    makeImage(image, ZZ_GREY, {{0, 64, 128, 255}, {7, 8, 9, 10}});
    for (int palette : {1, 5, 0}) {
        image.setpalette(palette, plain);
        for (const DisplayContrast& contrast : {plain, DisplayContrast{}}) {
            CMemStream out;
            ASSERT_TRUE(image.savebmp(&out, contrast));
            out.rewind();
            CZZimage back;
            ASSERT_TRUE(back.loadbmp(&out, ColourWeights{}));
            EXPECT_EQ(rowsOf(back), rowsOf(image)) << "palette " << palette;
            if (palette != 1) continue;
            // A movie frame laid out the same way shows what its table means.
            const std::vector<uint8_t>& b = out.bytes();
            Rows shown = rowsOf(image);
            for (auto& row : shown)
                for (uint8_t& v : row) {
                    const uint8_t* e = b.data() + 54 + 4 * v;
                    v = e[0] == e[1] && e[1] == e[2] ? e[0]
                                                     : truncClamp(e[2] * 0.299 + e[1] * 0.587 + e[0] * 0.114);
                }
            CZZimage frame;
            ASSERT_TRUE(frame.readdib(std::span(b).subspan(14), false, ColourWeights{}));
            EXPECT_EQ(rowsOf(frame), shown);
            EXPECT_NE(rowsOf(frame), rowsOf(image));
        }
    }
}

TEST_F(Bmp, SixteenAndThirtyTwoBitsWithAndWithoutMasks) {
    // 5-5-5: red, green, blue, white.
    Bytes d555 = infoHeader(4, -1, 16);
    d555.u16(0x7C00).u16(0x03E0).u16(0x001F).u16(0x7FFF);
    CZZimage rgb(1, 1, -1, 0, ZZ_RGB);
    ASSERT_TRUE(rgb.readdib(d555.b, true, ColourWeights{}));
    EXPECT_EQ(rowsOf(rgb), (Rows{{0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255}}));
    CZZimage grey;
    ASSERT_TRUE(grey.readdib(d555.b, false, ColourWeights{}));
    EXPECT_EQ(rowsOf(grey), (Rows{{76, 149, 29, 254}}));

    // 5-6-5 through bit-field masks after the header.
    Bytes d565 = infoHeader(2, -1, 16, BI_BITFIELDS);
    d565.u32(0xF800).u32(0x07E0).u32(0x001F);
    d565.u16(0x07E0).u16(0x0400); // full green; green half (32 of 63)
    ASSERT_TRUE(rgb.readdib(d565.b, true, ColourWeights{}));
    EXPECT_EQ(rowsOf(rgb), (Rows{{0, 255, 0, 0, 130, 0}}));

    // 32 bits: the fourth byte is skipped.
    Bytes d32 = infoHeader(2, -1, 32);
    d32.raw({10, 20, 30, 99, 40, 50, 60, 99});
    ASSERT_TRUE(rgb.readdib(d32.b, true, ColourWeights{}));
    EXPECT_EQ(rowsOf(rgb), (Rows{{10, 20, 30, 40, 50, 60}}));
}

struct BadBmp {
    const char* name;
    std::vector<uint8_t> file;
};

class DamagedBmp : public Bmp, public ::testing::WithParamInterface<BadBmp> {};

TEST_P(DamagedBmp, IsRefusedAndTheImageStays) {
    LogCapture log;
    const BadBmp& c = GetParam();
    CMemStream in(c.file);
    CZZimage image;
    makeImage(image, ZZ_GREY, {{5, 6}});
    EXPECT_FALSE(image.loadbmp(&in, ColourWeights{})) << c.name;
    EXPECT_EQ(rowsOf(image), (Rows{{5, 6}})) << c.name;
    EXPECT_FALSE(image.fileError().empty()) << c.name;
    EXPECT_TRUE(log.contains(image.fileError())) << c.name;
}

std::vector<uint8_t> withBits(Bytes header, size_t bits) {
    header.zeros(bits);
    return bmpFile(header.b, 54);
}

// An RLE8 file with a one-entry table.
std::vector<uint8_t> runLength(int32_t w, int32_t h, std::initializer_list<uint8_t> stream) {
    Bytes dib = infoHeader(w, h, 8, BI_RLE8, 1);
    dib.zeros(4).raw(stream);
    return bmpFile(dib.b, 58);
}

INSTANTIATE_TEST_SUITE_P(
    Image, DamagedBmp,
    ::testing::Values(
        BadBmp{"empty", {}}, BadBmp{"file_header_only", Bytes().text("BM").zeros(12).b},
        BadBmp{"no_signature", Bytes().text("XX").zeros(12).raw(infoHeader(1, 1, 24).b).zeros(4).b},
        BadBmp{"header_cut", bmpFile(Bytes().u32(40).i32(4).b, 54)},
        BadBmp{"header_size_beyond_file", bmpFile(Bytes().u32(4000).i32(1).i32(1).zeros(40).b, 54)},
        BadBmp{"zero_width", withBits(infoHeader(0, 1, 24), 4)},
        BadBmp{"most_negative_height", withBits(infoHeader(1, INT_MIN, 24), 4)},
        BadBmp{"pixels_cut_short", withBits(infoHeader(3, 2, 24), 23)},
        BadBmp{"absurd_size", withBits(infoHeader(0x7FFFFFFF, 0x7FFFFFFF, 32), 16)},
        BadBmp{"table_beyond_file", withBits(infoHeader(1, 1, 8, BI_RGB, 0x40000000), 4)},
        BadBmp{"two_bits", withBits(infoHeader(8, 1, 2), 4 + 16)},
        BadBmp{"run_length_ends_before_its_mark", runLength(4, 2, {2, 1, 0, 0, 2, 1})},
        BadBmp{"run_length_no_end_mark_cut_inside_a_code", runLength(4, 2, {4, 1, 0})},
        BadBmp{"run_length_run_past_the_row", runLength(4, 2, {5, 1, 0, 1})},
        BadBmp{"run_length_literal_past_the_row", runLength(4, 2, {2, 1, 0, 3, 1, 2, 3, 0, 0, 1})},
        BadBmp{"run_length_literal_cut_short", runLength(4, 2, {0, 4, 1, 2})},
        BadBmp{"run_length_move_past_the_top", runLength(4, 2, {0, 2, 0, 3, 0, 1})},
        BadBmp{"run_length_move_past_the_side", runLength(4, 2, {0, 2, 5, 0, 0, 1})},
        BadBmp{"run_length_move_cut_short", runLength(4, 2, {0, 2, 1})},
        BadBmp{"run_length_past_the_top", runLength(4, 2, {0, 0, 0, 0, 1, 1, 0, 1})},
        BadBmp{"run_length_top_down", runLength(4, -2, {0, 1})},
        BadBmp{"run_length_far_too_few_bytes", runLength(8192, 4096, {0, 1})},
        BadBmp{"run_length_on_four_bits", withBits(infoHeader(4, 1, 4, BI_RLE8), 64 + 2)},
        BadBmp{"run_length_size_beyond_file", [] {
                   Bytes h = infoHeader(4, 1, 8, BI_RLE8, 1);
                   h.b[20] = 100; // image size
                   h.zeros(4).raw({0, 1});
                   return bmpFile(h.b, 58);
               }()},
        BadBmp{"empty_mask", withBits(infoHeader(1, 1, 16, BI_BITFIELDS), 12 + 4)},
        BadBmp{"two_planes", [] {
                   Bytes h;
                   h.u32(40).i32(1).i32(1).u16(2).u16(24).u32(0).u32(0).i32(0).i32(0).u32(0).u32(0).zeros(4);
                   return bmpFile(h.b, 54);
               }()}),
    [](const auto& info) { return std::string(info.param.name); });

// A file of gigabytes, most of it a hole, takes only what its header declares, or is
// refused before anything is read past the header.
TEST_F(Bmp, AHugeFileIsReadOnlyAsFarAsItsHeaderDeclares) {
    TempDir dir;
    const long long huge = 3LL << 30;
    const std::string small = dir.file("small.bmp"), big = dir.file("big.bmp"),
                      beyond = dir.file("beyond.bmp");
    ASSERT_TRUE(makeSparseFile(
        small, bmpFile(withGreyRamp(infoHeader(4, 2, 8)).u32(0x04030201).u32(0x08070605).b, 54), huge));
    ASSERT_TRUE(makeSparseFile(big, bmpFile(infoHeader(32768, 32767, 24).b, 54), huge));
    ASSERT_TRUE(makeSparseFile(beyond, bmpFile(infoHeader(32768, 32767, 32).b, 54), huge));
    EXPECT_TRUE(runsWithinMemory(256LL << 20, [&] {
        CZZimage image;
        return image.load(small, 0, 0, 0, 0, ColourWeights{}) &&
               rowsOf(image) == Rows{{5, 6, 7, 8}, {1, 2, 3, 4}};
    }));
    for (const std::string& path : {big, beyond}) {
        EXPECT_TRUE(runsWithinMemory(256LL << 20, [&] {
            CZZimage image;
            return !image.load(path, 0, 0, 0, 0, ColourWeights{}) &&
                   image.fileError().find("the bitmap declares") == 0;
        })) << path;
    }
}

TEST_F(Bmp, ColourFilesTurnGreyInAGreyImage) {
    Bytes dib = infoHeader(1, 1, 24);
    dib.raw({0, 0, 255, 0});
    CMemStream in(bmpFile(dib.b, 54));
    CZZimage image;
    ASSERT_TRUE(image.loadbmp(&in, ColourWeights{}));
    EXPECT_EQ(image.colourMode(), ZZ_GREY);
    EXPECT_EQ(image.row(0)[0], 76);
}

TEST_F(Bmp, BayerImageIsSavedDemosaicked) {
    CZZimage mosaic;
    fillGrey(mosaic, 8, 6, [](int x, int y) { return (x % 2 == 0 && y % 2 == 0) ? 200 : 50; });
    mosaic.colourset(ZZ_BAYER);
    CMemStream out;
    ASSERT_TRUE(mosaic.savebmp(&out, plain));
    ASSERT_EQ(out.bytes().size(), 54u + 24 * 6);
    out.rewind();
    CZZimage back(1, 1, -1, 0, ZZ_RGB);
    ASSERT_TRUE(back.loadbmp(&out, ColourWeights{}));
    EXPECT_EQ(back.row(2)[3 * 2 + 2], 200); // red site keeps its red
    EXPECT_EQ(back.row(2)[3 * 2 + 0], 50);
    EXPECT_EQ(back.row(0)[0], 0); // the border is not demosaicked
}

TEST_F(Bmp, PastedDibDecodesAsAFileWould) {
    Bytes topDown = infoHeader(2, -2, 24);
    topDown.raw({1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0});
    CZZimage rgb(1, 1, -1, 0, ZZ_RGB);
    int32_t direction = 5;
    ASSERT_TRUE(rgb.pastedib(topDown.b, &direction, ColourWeights{}));
    EXPECT_EQ(direction, -1);
    EXPECT_EQ(rowsOf(rgb), (Rows{{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}));
    EXPECT_EQ(rgb.bytesPerPixel(), 3);

    Bytes bottomUp = infoHeader(1, 2, 8);
    bottomUp = withGreyRamp(bottomUp);
    bottomUp.raw({20, 0, 0, 0, 30, 0, 0, 0});
    CZZimage grey;
    ASSERT_TRUE(grey.pastedib(bottomUp.b, &direction, ColourWeights{}));
    EXPECT_EQ(direction, 0);
    EXPECT_EQ(rowsOf(grey), (Rows{{30}, {20}}));

    LogCapture log;
    direction = 5;
    const std::vector<uint8_t> junk = {1, 2, 3};
    EXPECT_FALSE(grey.pastedib(junk, &direction, ColourWeights{}));
    EXPECT_EQ(direction, 5);
    EXPECT_EQ(rowsOf(grey), (Rows{{30}, {20}}));
    EXPECT_FALSE(grey.pastedib({}, &direction, ColourWeights{}));
}

TEST_F(Bmp, SaveDIBRefusesWhatItCannotWrite) {
    CMemStream out;
    EXPECT_FALSE(SaveDIB(nullptr, &out, nullptr));
    BITMAPINFO info{};
    info.bmiHeader.biSize = 12;
    EXPECT_FALSE(SaveDIB(&info, &out, nullptr));
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biCompression = BI_RLE8;
    EXPECT_FALSE(SaveDIB(&info, &out, nullptr));
    EXPECT_TRUE(out.bytes().empty());
}

TEST_F(Bmp, ColourTableSizes) {
    struct Case {
        uint16_t bits;
        uint32_t clrUsed;
        uint32_t colours;
    };
    for (const Case c : {Case{1, 0, 2}, Case{4, 0, 16}, Case{8, 0, 256}, Case{8, 17, 17}, Case{24, 0, 0},
                         Case{24, 3, 3}, Case{32, 0, 0}}) {
        BITMAPINFOHEADER h;
        h.biBitCount = c.bits;
        h.biClrUsed = c.clrUsed;
        EXPECT_EQ(DibNumColors(h), c.colours) << c.bits << " bits, " << c.clrUsed;
        EXPECT_EQ(PaletteSize(h), 4u * c.colours);
    }
}

} // namespace
