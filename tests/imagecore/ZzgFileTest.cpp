// The own image file: its three header forms, whole images, rectangles, fields and
// raw 16-bit rows, from hand-made bytes; damaged files are refused before anything is
// allocated or changed.

#include <gtest/gtest.h>

#include <vector>

#include "imagecore/ZZchildimage.h"
#include "imagecore/ZZimage.h"
#include "support/ImageTestSupport.h"

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

// Builds the 36-byte header of the -2 form: marker, header length, field number, interlace, width,
// height, origin x, origin y and colour mode, as nine 32-bit values in that order.
std::vector<uint8_t> header36(int32_t fn, int32_t il, int32_t w, int32_t h, int32_t ox, int32_t oy,
                              int32_t cm) {
    return Bytes().i32(-2).i32(36).i32(fn).i32(il).i32(w).i32(h).i32(ox).i32(oy).i32(cm).b;
}

TEST(Zzg, FiveByThreeRgbIs81BytesAndReadsBack) {
    // Arguments are width 5, height 3, field number 8 and interlace 0, as the read-back checks
    // confirm.
    CZZimage image(5, 3, 8, 0, ZZ_RGB);
    image.setOrigin(-4, 9);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t i = 0; i < 15; ++i)
            image.row(y)[i] = uint8_t(15 * y + i);
    // A row holds 15 bytes but the stride is 24, while the file gets only the 45 pixel bytes: 36 +
    // 45 = 81, with no padding.
    ASSERT_EQ(image.stride(), 24);
    CMemStream out;
    ASSERT_TRUE(image.writefile(&out));
    Bytes want;
    // Colour mode 1 in the header stands for ZZ_RGB here.
    want.raw(header36(8, 0, 5, 3, -4, 9, 1));
    for (int i = 0; i < 45; ++i)
        want.u8(uint8_t(i));
    EXPECT_EQ(out.bytes(), want.b);
    ASSERT_EQ(out.bytes().size(), 81u);

    // Rewound so readfile starts at the header just written.
    out.rewind();
    CZZimage back;
    ASSERT_TRUE(back.readfile(&out));
    EXPECT_EQ(rowsOf(back), rowsOf(image));
    EXPECT_EQ(back.colourMode(), ZZ_RGB);
    EXPECT_EQ(back.stride(), 24);
    EXPECT_EQ(back.originX(), -4);
    EXPECT_EQ(back.originY(), 9);
    EXPECT_EQ(back.fieldNumber(), 8);
}

struct HeaderCase {
    const char* name;
    std::vector<uint8_t> bytes;
    // Expected return of readheader: header size plus the pixel bytes it announces, or 0 when
    // refused.
    int32_t result;
    ImageFileHeader want;
};

class HeaderForms : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderForms, ReadAndNormalised) {
    const HeaderCase& c = GetParam();
    CMemStream in(c.bytes);
    ImageFileHeader h;
    EXPECT_EQ(CZZimage::readheader(&in, &h), c.result) << c.name;
    // Every form is normalised to the -2 form with a 36-byte header, whatever the file held.
    EXPECT_EQ(h.marker, -2);
    EXPECT_EQ(h.headerlength, 36);
    EXPECT_EQ(h.width, c.want.width);
    EXPECT_EQ(h.height, c.want.height);
    EXPECT_EQ(h.fieldnumber, c.want.fieldnumber);
    EXPECT_EQ(h.interlace, c.want.interlace);
    EXPECT_EQ(h.originx, c.want.originx);
    EXPECT_EQ(h.originy, c.want.originy);
    EXPECT_EQ(h.colourmode, c.want.colourmode);
}

// In the oldest form, four ints give width, height, field number and interlace: 16 + 640*3 = 1936.
// The -1 form has eight ints and its second (12345) is replaced by 36: 32 + 7*2. The -7 form adds
// colour mode 1, which counts three bytes a pixel: 36 + 7*2*3 = 78.
INSTANTIATE_TEST_SUITE_P(
    Image, HeaderForms,
    ::testing::Values(HeaderCase{"oldest",
                                 Bytes().i32(640).i32(3).i32(11).i32(2).b,
                                 16 + 640 * 3,
                                 {-2, 36, 11, 2, 640, 3, 0, 0, 0}},
                      HeaderCase{"minus_one",
                                 Bytes().i32(-1).i32(12345).i32(4).i32(1).i32(7).i32(2).i32(5).i32(6).b,
                                 32 + 14,
                                 {-2, 36, 4, 1, 7, 2, 5, 6, 0}},
                      HeaderCase{"minus_seven",
                                 Bytes().i32(-7).i32(0).i32(4).i32(0).i32(7).i32(2).i32(5).i32(6).i32(1).b,
                                 36 + 42,
                                 {-2, 36, 4, 0, 7, 2, 5, 6, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadHeaderCase {
    const char* name;
    std::vector<uint8_t> bytes;
};

class BadHeaders : public ::testing::TestWithParam<BadHeaderCase> {};

TEST_P(BadHeaders, AreRefusedWithoutTouchingTheImage) {
    const BadHeaderCase& c = GetParam();
    // Captures the log so the error text can be matched to what was logged.
    LogCapture log;
    CMemStream in(c.bytes);
    ImageFileHeader h;
    EXPECT_EQ(CZZimage::readheader(&in, &h), 0) << c.name;
    CZZimage image;
    // Filled first so the test can prove that a failed readfile leaves pixels untouched.
    makeImage(image, ZZ_GREY, {{1, 2}, {3, 4}});
    CMemStream again(c.bytes);
    EXPECT_FALSE(image.readfile(&again)) << c.name;
    EXPECT_EQ(rowsOf(image), (Rows{{1, 2}, {3, 4}}));
    EXPECT_FALSE(image.fileError().empty());
    EXPECT_TRUE(log.contains(image.fileError()));
}

// These cases give short headers, a negative height, a colour mode of 7, an interlace of 3, and
// sizes too large to hold. In "beyond_int", 65536*40000 = 2621440000 exceeds the int range.
INSTANTIATE_TEST_SUITE_P(
    Image, BadHeaders,
    ::testing::Values(BadHeaderCase{"empty", {}},
                      BadHeaderCase{"short_oldest", Bytes().i32(5).i32(5).i32(0).b},
                      BadHeaderCase{"short_36", Bytes().i32(-2).i32(36).i32(0).i32(0).i32(5).b},
                      BadHeaderCase{
                          "negative_height",
                          Bytes().i32(-2).i32(36).i32(0).i32(0).i32(5).i32(-3).i32(0).i32(0).i32(0).b},
                      BadHeaderCase{"colour_mode_7", header36(0, 0, 2, 2, 0, 0, 7)},
                      BadHeaderCase{"interlace_3", header36(0, 3, 2, 2, 0, 0, 0)},
                      BadHeaderCase{"huge", header36(0, 0, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0, 1)},
                      BadHeaderCase{"beyond_int", Bytes().i32(65536).i32(40000).i32(0).i32(0).b}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Zzg, TruncatedFileIsAnError) {
    LogCapture log;
    Bytes file;
    // A 4x3 grey header announces 12 pixel bytes but only 11 follow.
    file.raw(header36(0, 0, 4, 3, 0, 0, 0)).zeros(11); // 12 pixels announced
    CMemStream in(file.b);
    CZZimage image;
    makeImage(image, ZZ_GREY, {{9}});
    EXPECT_FALSE(image.readfile(&in));
    EXPECT_EQ(rowsOf(image), (Rows{{9}}));
    // The error reports how many bytes came against how many were wanted.
    EXPECT_NE(image.fileError().find("11 of 12"), std::string::npos) << image.fileError();
    EXPECT_TRUE(log.contains("cut short"));

    CMemStream pixelsOnly(std::vector<uint8_t>(5));
    // readpixels alone needs 3*2 = 6 bytes and finds 5.
    CZZimage sized(3, 2, -1, 0, ZZ_GREY);
    EXPECT_FALSE(sized.readpixels(&pixelsOnly));
}

TEST(Zzg, LoadheaderResizesForThePixelsToFollow) {
    Bytes file;
    file.raw(header36(3, 2, 4, 2, 1, 1, 0)).raw({1, 2, 3, 4, 5, 6, 7, 8});
    CMemStream in(file.b);
    CZZimage image;
    // Returns the header size plus pixel bytes, 36 + 8, and resizes the image so readpixels can go
    // on from the same stream position.
    EXPECT_EQ(image.loadheader(&in), 36 + 8);
    EXPECT_EQ(image.width(), 4);
    EXPECT_EQ(image.interlace(), 2);
    ASSERT_GE(image.capacity(), 8u);
    ASSERT_TRUE(image.readpixels(&in));
    EXPECT_EQ(rowsOf(image), (Rows{{1, 2, 3, 4}, {5, 6, 7, 8}}));

    // A header whose pixels are not in the file does not size the buffer.
    CMemStream headerOnly(header36(0, 0, 30000, 30000, 0, 0, 1));
    CZZimage untouched(4, 2, -1, 0, ZZ_GREY);
    // 30000*30000 bytes at three a pixel are far beyond the stream, so loadheader returns 0 and
    // neither the size nor the capacity changes.
    EXPECT_EQ(untouched.loadheader(&headerOnly), 0);
    EXPECT_EQ(untouched.width(), 4);
    EXPECT_EQ(untouched.capacity(), 8u);

    // A view that cannot hold the size refuses the header.
    std::vector<uint8_t> memory(4);
    // A view over a 4-byte vector it does not own cannot grow to the 4x2 image the file needs.
    CZZchildimage view(4, 1, memory.data(), 4, -1, 0, ZZ_GREY, memory.size());
    CMemStream again(file.b);
    EXPECT_EQ(view.loadheader(&again), 0);
    EXPECT_EQ(view.height(), 1);
}

TEST(Zzg, WriteROIWritesTheClippedPartWithTheWholeImagesOrigin) {
    CZZimage image;
    fillGrey(image, 6, 4, [](int x, int y) { return 10 * y + x; });
    image.setOrigin(7, 8);
    CMemStream out;
    // Asking for 5x5 at (4,2) on a 6x4 image clips to columns 4-5 and rows 2-3, so pixels 10*y+x
    // give 24, 25, 34, 35.
    ASSERT_TRUE(image.writeROI(&out, 4, 2, 5, 5)); // 2 columns, 2 rows remain
    Bytes want;
    // The region header has field number -1 and keeps the whole image's origin 7, 8.
    want.raw(header36(-1, 0, 2, 2, 7, 8, 0)).raw({24, 25, 34, 35});
    EXPECT_EQ(out.bytes(), want.b);
}

TEST(Zzg, ReadROIPlacesTheFileAtTheCorner) {
    CZZimage small;
    fillGrey(small, 3, 2, [](int x, int y) { return 1 + x + 10 * y; });
    CMemStream file;
    ASSERT_TRUE(small.writefile(&file));
    CZZimage image;
    fillGrey(image, 5, 4, [](int, int) { return 0; });
    file.rewind();
    // The 3x2 file lands at column 3, row 1, cut to the two columns left of width 5, and the rest
    // stays 0.
    ASSERT_TRUE(image.readROI(&file, 3, 1, 10, 10)); // cut to two columns
    EXPECT_EQ(rowsOf(image), (Rows{{0, 0, 0, 0, 0}, {0, 0, 0, 1, 2}, {0, 0, 0, 11, 12}, {0, 0, 0, 0, 0}}));

    CZZimage rgb(5, 4, -1, 0, ZZ_RGB);
    file.rewind();
    // A grey file is refused by an RGB image.
    EXPECT_FALSE(rgb.readROI(&file, 0, 0, 5, 4));
}

TEST(Zzg, ReadROIBetweenFieldsAndFrames) {
    // A field file into a whole frame: each file row fills two image rows.
    CZZimage field;
    fillGrey(field, 2, 2, [](int, int y) { return 50 + y; });
    // Interlace 1 marks the written file as a field.
    field.setInterlace(1);
    CMemStream fieldFile;
    ASSERT_TRUE(field.writefile(&fieldFile));
    CZZimage frame(2, 4, -1, 0, ZZ_GREY);
    fieldFile.rewind();
    ASSERT_TRUE(frame.readROI(&fieldFile, 0, 0, 2, 4));
    EXPECT_EQ(rowsOf(frame), (Rows{{50, 50}, {50, 50}, {51, 51}, {51, 51}}));

    // A frame file into the second field: every second file row from row 1.
    CZZimage whole;
    fillGrey(whole, 2, 6, [](int, int y) { return 60 + y; });
    CMemStream frameFile;
    ASSERT_TRUE(whole.writefile(&frameFile));
    // Interlace 2 with height 6 keeps three stored rows, filled from frame rows 1, 3 and 5.
    CZZimage second(2, 6, -1, 2, ZZ_GREY); // 3 stored rows
    frameFile.rewind();
    ASSERT_TRUE(second.readROI(&frameFile, 0, 0, 2, 3));
    EXPECT_EQ(rowsOf(second), (Rows{{61, 61}, {63, 63}, {65, 65}}));
}

TEST(Zzg, ReadROIOfATruncatedFileChangesNothing) {
    Bytes file;
    // Six pixels announced and five present, so readROI must fail before writing anything.
    file.raw(header36(0, 0, 2, 3, 0, 0, 0)).raw({1, 2, 3, 4, 5}); // last pixel missing
    CMemStream in(file.b);
    CZZimage image;
    fillGrey(image, 4, 4, [](int, int) { return 9; });
    EXPECT_FALSE(image.readROI(&in, 0, 0, 4, 4));
    for (const auto& r : rowsOf(image))
        EXPECT_EQ(r, (std::vector<uint8_t>{9, 9, 9, 9}));
}

TEST(Zzg, WritefieldBySelector) {
    CZZimage frame;
    fillGrey(frame, 2, 5, [](int, int y) { return 70 + y; });
    frame.setOrigin(0, 9);
    CMemStream second;
    // Selector 2 takes frame rows 1 and 3 (71, 73), writes interlace 2 and height 2, and origin y
    // 9 becomes 4.
    ASSERT_TRUE(frame.writefield(&second, 2));
    Bytes want;
    want.raw(header36(-1, 2, 2, 2, 0, 4, 0)).raw({71, 71, 73, 73});
    EXPECT_EQ(second.bytes(), want.b);

    CMemStream whole;
    // Selector 0 writes all 5 rows: 36 + 2*5 bytes.
    ASSERT_TRUE(frame.writefield(&whole, 0));
    EXPECT_EQ(whole.bytes().size(), 36u + 10);

    CZZimage field(2, 4, -1, 1, ZZ_GREY);
    CMemStream relabelled;
    ASSERT_TRUE(field.writefield(&relabelled, 2));
    // Byte 12 is the interlace value, after marker, header length and field number; the field is
    // relabelled as 2.
    EXPECT_EQ(relabelled.bytes()[12], 2); // interlace
    EXPECT_EQ(relabelled.bytes().size(), 36u + 4);
}

TEST(Zzg, Raw16KeepsBitsTwoToNine) {
    CZZimage image(3, 2, -1, 0, ZZ_GREY);
    // Only bits 2 to 9 of each value survive: 0x03FF gives 255, 0x0400 gives 0, 0x0004 gives 1,
    // 0xFFFF gives 255, 0x0003 gives 0 and 0x0200 gives 128.
    CMemStream in(Bytes().u16(0x03FF).u16(0x0400).u16(0x0004).u16(0xFFFF).u16(0x0003).u16(0x0200).b);
    ASSERT_TRUE(image.readraw16(&in));
    EXPECT_EQ(rowsOf(image), (Rows{{255, 0, 1}, {255, 0, 128}}));
    CMemStream shortFile(Bytes().u16(1).u16(2).b);
    // Two values for six pixels fail, and row 0 keeps the 255 from before.
    EXPECT_FALSE(image.readraw16(&shortFile));
    EXPECT_EQ(image.row(0)[0], 255);
}

} // namespace
