// The image buffer: geometry and stride, the coordinate systems, pixel access, copies,
// views and the bytes they may touch, field split and merge, rectangle normalisers.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imagecore/RandomPointTable.h"
#include "imagecore/ZZchildimage.h"
#include "imagecore/ZZimage.h"
#include "support/ImageTestSupport.h"

namespace {

// Checks CZZimage and its view CZZchildimage as pixel buffers: stride rounding, field images,
// frame and local coordinates, clipping, pixel access, row extraction, the copy family, views over
// caller memory, and field split, flip, swap and merge. A field image (interlace 1 or 2) stores
// every other frame row, so a frame y is halved and then offset by the origin, whose y is kept in
// stored rows; many tests check a value in both systems. Views share a parent's or caller's pixels
// and refuse sizes that do not fit their stride or the memory they were given.
struct StrideCase {
    int32_t width;
    int32_t colourmode;
    int32_t stride;
    int32_t rowbytes;
};

class StrideTable : public ::testing::TestWithParam<StrideCase> {};

// Stride is the width rounded up to a multiple of 4 and then multiplied by the bytes per pixel;
// rowBytes is the unpadded width × bytes per pixel, and capacity is stride × rows.
TEST_P(StrideTable, WidthRoundedToFourPixelsThenTimesBytesPerPixel) {
    const StrideCase c = GetParam();
    CZZimage image(c.width, 3, -1, 0, c.colourmode);
    EXPECT_EQ(image.stride(), c.stride);
    EXPECT_EQ(image.rowBytes(), c.rowbytes);
    EXPECT_EQ(image.bytesPerPixel(), c.colourmode == ZZ_RGB ? 3 : 1);
    EXPECT_EQ(image.capacity(), size_t(c.stride) * 3);
}

// Worked example: 5 RGB pixels round up to 8 and take 24 bytes a row, and even 1 RGB pixel takes
// 12.
INSTANTIATE_TEST_SUITE_P(Image, StrideTable,
                         ::testing::Values(StrideCase{5, ZZ_GREY, 8, 5}, StrideCase{5, ZZ_RGB, 24, 15},
                                           StrideCase{4, ZZ_GREY, 4, 4}, StrideCase{1, ZZ_RGB, 12, 3},
                                           StrideCase{3, ZZ_RGB, 12, 9}, StrideCase{6, ZZ_RGB, 24, 18},
                                           StrideCase{7, ZZ_BAYER, 8, 7},
                                           StrideCase{640, ZZ_GREY, 640, 640}));

TEST(ImageGeometry, NewImageIsEmpty) {
    CZZimage image;
    EXPECT_EQ(image.fieldNumber(), -1);
    EXPECT_EQ(image.interlace(), 0);
    EXPECT_EQ(image.width(), 0);
    EXPECT_FALSE(image.hasPixels());
    EXPECT_EQ(image.paletteIndex(), 0);
    EXPECT_EQ(image.zeroBlack(), 1);
    EXPECT_EQ(image.colourMode(), ZZ_GREY);
    EXPECT_STREQ(image.tag(), "00");
    EXPECT_EQ(image.displayHeader(), nullptr);
    // Checked access on an image without pixels returns -1 instead of reading.
    EXPECT_EQ(image.getframepixelchecked(0, 0), -1);
}

TEST(ImageGeometry, FieldImageStoresHalfTheFrameRows) {
    CZZimage field(100, 575, 7, 1, ZZ_GREY);
    // 575 frame rows store 287, and frameheight reports 287 × 2 = 574, dropping the odd last row.
    EXPECT_EQ(field.height(), 287);
    EXPECT_EQ(field.frameheight(), 574);
    EXPECT_EQ(field.fieldNumber(), 7);

    // Frame row 101 is stored row 50, and reading it back gives frame row 100, so odd frame
    // origins fall to the even row below.
    EXPECT_EQ(field.setframeoriginy(101), 50);
    EXPECT_EQ(field.originY(), 50);
    EXPECT_EQ(field.frameoriginy(), 100);

    CZZimage frame(100, 575, -1, 0, ZZ_GREY);
    EXPECT_EQ(frame.height(), 575);
    EXPECT_EQ(frame.setframeoriginy(101), 101);
    EXPECT_EQ(frame.frameoriginy(), 101);
}

TEST(ImageGeometry, ResizeKeepsTheBufferOnlyWhenTheByteCountStays) {
    CZZimage image(640, 480, -1, 0, ZZ_GREY);
    image.row(10)[20] = 99;
    const uint8_t* before = image.pixels();
    ASSERT_TRUE(image.resize(480, 640, 1));
    // 640 × 480 and 480 × 640 both need 307200 bytes, so the buffer and its bytes stay; the value
    // keeps its byte offset, not its pixel position, under the new stride.
    EXPECT_EQ(image.pixels(), before);
    EXPECT_EQ(image.pixels()[10 * 640 + 20], 99);
    EXPECT_EQ(image.stride(), 480);

    ASSERT_TRUE(image.resize(640, 240, 1));
    EXPECT_EQ(image.capacity(), 640u * 240u);
    // A different byte count gives a new buffer of zeros.
    for (size_t i = 0; i < image.capacity(); ++i)
        ASSERT_EQ(image.pixels()[i], 0) << i;
}

TEST(ImageGeometry, ImpossibleSizesFailAndLeaveTheImage) {
    LogCapture log;
    CZZimage image(8, 2, -1, 0, ZZ_GREY);
    const uint8_t* before = image.pixels();
    EXPECT_FALSE(image.resize(-1, 4, 1));
    EXPECT_FALSE(image.resize(100000, 100000, 3)); // far beyond any frame
    EXPECT_FALSE(image.resize(INT32_MAX, 1, 3));
    // None of the three failures changes the buffer or the width.
    EXPECT_EQ(image.pixels(), before);
    EXPECT_EQ(image.width(), 8);
    EXPECT_TRUE(log.contains("image::resize failed!\n"));
}

TEST(ImageGeometry, ColoursetChangesBytesPerPixelAndLogsOnlyAChange) {
    LogCapture log;
    CZZimage image(100, 10, -1, 0, ZZ_GREY);
    image.colourset(ZZ_RGB);
    EXPECT_EQ(image.stride(), 300);
    EXPECT_EQ(image.rowBytes(), 300);
    EXPECT_EQ(image.bytesPerPixel(), 3);
    EXPECT_EQ(log.text(), "00 colourset 0->1\n");
    image.colourset(ZZ_RGB);
    // A second call with the mode already set adds nothing to the log.
    EXPECT_EQ(log.text(), "00 colourset 0->1\n");
    image.colourset(ZZ_BAYER);
    EXPECT_EQ(image.bytesPerPixel(), 1);
    EXPECT_EQ(image.stride(), 100);
}

TEST(ImageGeometry, ResetReplacesTheRandomTableWithAnEmptyOne) {
    CZZimage image(4, 4, -1, 0, ZZ_GREY);
    auto table = std::make_unique<CRandomPointTable>();
    table->points.push_back({1, 2});
    image.setRandomTable(std::move(table));
    // reset drops the pixels and leaves an empty table rather than none.
    image.reset();
    ASSERT_NE(image.randomTable(), nullptr);
    EXPECT_TRUE(image.randomTable()->points.empty());
    EXPECT_FALSE(image.hasPixels());
}

// ---------------------------------------------------------------------------

struct ClipCase {
    const char* name;
    int32_t interlace;
    int32_t originx, originy;
    CRect in;
    CRect clip, local;
};

class ClipTable : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClipTable, FrameAndLocalRectangles) {
    const ClipCase c = GetParam();
    // Interlaced cases get 100 frame rows, so every case stores 50 rows.
    CZZimage image(100, c.interlace ? 100 : 50, -1, c.interlace, ZZ_GREY);
    ASSERT_EQ(image.height(), 50);
    image.setOrigin(c.originx, c.originy);
    CRect r = c.in;
    image.clipROI(&r);
    EXPECT_EQ(r, c.clip) << c.name;
    CRect l = c.in;
    image.cliplocalROI(&l);
    EXPECT_EQ(l, c.local) << c.name;
}

// Worked example, field with origin: x 10..50 less origin 5 gives 5..45; y 21..41 halves to
// 10..20, and less origin 3 gives 7..17. cliplocalROI halves y too but ignores the origin. An
// empty or zero-height rectangle means the whole image, and one wholly outside comes back empty.
INSTANTIATE_TEST_SUITE_P(Image, ClipTable,
                         ::testing::Values(ClipCase{"empty means whole despite origin", 0, 30, 40, CRect(),
                                                    CRect(0, 0, 100, 50), CRect(0, 0, 100, 50)},
                                           ClipCase{"zero height", 0, 0, 0, CRect(5, 5, 9, 5),
                                                    CRect(0, 0, 100, 50), CRect(0, 0, 100, 50)},
                                           ClipCase{"field with origin", 1, 5, 3, CRect(10, 21, 50, 41),
                                                    CRect(5, 7, 45, 17), CRect(10, 10, 50, 20)},
                                           ClipCase{"reversed corners", 0, 0, 0, CRect(50, 40, 10, 20),
                                                    CRect(10, 20, 50, 40), CRect(10, 20, 50, 40)},
                                           ClipCase{"origin cuts", 0, 10, 10, CRect(0, 0, 20, 20),
                                                    CRect(0, 0, 10, 10), CRect(0, 0, 20, 20)},
                                           ClipCase{"outside", 0, 0, 0, CRect(200, 0, 300, 10), CRect(),
                                                    CRect()},
                                           ClipCase{"beyond the edge", 2, 0, 0, CRect(90, 90, 120, 130),
                                                    CRect(90, 45, 100, 50), CRect(90, 45, 100, 50)}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(ImageClip, ForFieldHalvesAgainOnlyForAWholeFrame) {
    CZZimage frame(100, 50, -1, 0, ZZ_GREY);
    CRect r(0, 10, 20, 30);
    EXPECT_TRUE(frame.clipROIforfield(&r, 2));
    EXPECT_EQ(r, CRect(0, 5, 20, 15));
    r = CRect(0, 10, 20, 30);
    EXPECT_FALSE(frame.clipROIforfield(&r, 0));
    EXPECT_EQ(r, CRect(0, 10, 20, 30));
    CZZimage field(100, 100, -1, 1, ZZ_GREY);
    r = CRect(0, 10, 20, 30);
    // On a field image the call returns false, yet the rectangle is halved once, not twice.
    EXPECT_FALSE(field.clipROIforfield(&r, 1));
    EXPECT_EQ(r, CRect(0, 5, 20, 15));
}

// ---------------------------------------------------------------------------

TEST(ImagePixels, FramePixelsOfAFieldImage) {
    CZZimage field(4, 10, -1, 2, ZZ_GREY); // 5 stored rows
    field.setOrigin(3, 10);
    fillGrey(field, 4, 5, [](int x, int y) { return 10 * y + x; });
    field.setOrigin(3, 10);
    // Stored row k holds frame rows 20 + 2k and 21 + 2k.
    EXPECT_EQ(field.getframepixelchecked(3, 20), 0);
    EXPECT_EQ(field.getframepixelchecked(4, 21), 1);
    // Frame (6, 29): x is 6 - 3 = 3 and the row is 29 / 2 - 10 = 4, so the value is 10 × 4 + 3 =
    // 43.
    EXPECT_EQ(field.getframepixelchecked(6, 29), 43);
    // Rows 19 and 30 fall above and below the five stored rows, and x 2 and 7 fall left and right
    // of the four columns.
    EXPECT_EQ(field.getframepixelchecked(3, 19), -1);
    EXPECT_EQ(field.getframepixelchecked(3, 30), -1);
    EXPECT_EQ(field.getframepixelchecked(2, 20), -1);
    EXPECT_EQ(field.getframepixelchecked(7, 20), -1);
    // getpixel ignores the origin but halves the row.
    EXPECT_EQ(field.getpixel(1, 5), 21);
    field.setframepixel(5, 25, 200);
    EXPECT_EQ(field.row(2)[2], 200);
}

TEST(ImagePixels, UncheckedAccessStaysInsideTheBuffer) {
    CZZimage image(4, 4, -1, 0, ZZ_GREY);
    // setframepixel ignores coordinates outside the image, and reads outside it return 0.
    image.setframepixel(-100, -100, 7);
    image.setframepixel(4, 1000, 7);
    EXPECT_EQ(image.getframepixel(1000, 1000), 0u);
    EXPECT_EQ(image.getpixel(-1, -1), 0);
}

// ---------------------------------------------------------------------------

struct ExtractCase {
    int32_t selector;
    std::vector<uint8_t> rows; // source rows expected in the four destination rows
};

class ExtractTable : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(ExtractTable, SelectorPicksTheRows) {
    const ExtractCase c = GetParam();
    CZZimage frame;
    fillGrey(frame, 3, 8, [](int, int y) { return 100 + y; });
    frame.setFieldNumber(12);
    frame.setOrigin(5, 6);
    CZZimage out(3, 4, -1, 0, ZZ_GREY);
    ASSERT_TRUE(out.extractfrom(&frame, c.selector));
    for (int32_t y = 0; y < 4; ++y)
        EXPECT_EQ(out.row(y)[2], 100 + c.rows[size_t(y)]) << "row " << y;
    EXPECT_EQ(out.interlace(), c.selector);
    EXPECT_EQ(out.fieldNumber(), 12);
    EXPECT_EQ(out.originX(), 0);
    EXPECT_EQ(out.originY(), 0);
    EXPECT_EQ(out.height(), 4); // nothing is resized
}

INSTANTIATE_TEST_SUITE_P(Image, ExtractTable,
                         ::testing::Values(ExtractCase{0, {0, 1, 2, 3}}, ExtractCase{1, {0, 2, 4, 6}},
                                           ExtractCase{2, {1, 3, 5, 7}}));

TEST(ImageExtract, ColourMismatchIsRefusedAndNullIsNothing) {
    LogCapture log;
    CZZimage rgb(4, 4, -1, 0, ZZ_RGB);
    CZZimage grey(4, 4, -1, 0, ZZ_GREY);
    grey.row(0)[0] = 9;
    // A colour mismatch leaves the destination untouched; a null source copies nothing and still
    // reports success.
    EXPECT_FALSE(grey.extractfrom(&rgb, 0));
    EXPECT_EQ(grey.row(0)[0], 9);
    EXPECT_TRUE(log.contains("CZZimage::extractfrom() colour missmatch! 0<-1\n"));
    EXPECT_TRUE(grey.extractfrom(nullptr, 1));
}

TEST(ImageExtract, FewerSourceRowsThanTheFieldLimitsTheCopy) {
    CZZimage frame;
    fillGrey(frame, 2, 5, [](int, int y) { return 50 + y; });
    CZZimage out;
    fillGrey(out, 2, 4, [](int, int) { return 1; });
    // Frame rows 1 and 3 exist and row 5 does not, so destination row 2 keeps its 1.
    ASSERT_TRUE(out.extractfrom(&frame, 2)); // rows 1 and 3 only
    EXPECT_EQ(out.row(0)[0], 51);
    EXPECT_EQ(out.row(1)[0], 53);
    EXPECT_EQ(out.row(2)[0], 1);
}

// ---------------------------------------------------------------------------

TEST(ImageCopy, CopyOfAViewGetsItsOwnStrideAndEveryField) {
    std::vector<uint8_t> memory(1024 * 4);
    for (size_t i = 0; i < memory.size(); ++i)
        memory[i] = uint8_t(i * 7);
    CZZchildimage view(640, 4, memory.data(), 1024, 33, 1, ZZ_GREY, memory.size());
    view.setOrigin(12, 8);
    CZZimage copy;
    // The palette index set before the copy does not survive it.
    copy.setpalette(3, DisplayContrast{});
    ASSERT_TRUE(copy.copy(&view));
    // The copy packs rows to its own stride of 640, not the view's 1024, and the memcmp below
    // compares each row with the view's memory.
    EXPECT_EQ(copy.stride(), 640);
    EXPECT_EQ(copy.fieldNumber(), 33);
    EXPECT_EQ(copy.interlace(), 1);
    EXPECT_EQ(copy.originX(), 12);
    EXPECT_EQ(copy.originY(), 8);
    EXPECT_EQ(copy.paletteIndex(), 0);
    EXPECT_STREQ(copy.tag(), "0c");
    for (int32_t y = 0; y < 4; ++y)
        ASSERT_EQ(std::memcmp(copy.row(y), memory.data() + y * 1024, 640), 0);
}

TEST(ImageCopy, CopyrectTakesTheClippedRectangleToOriginZero) {
    CZZimage source;
    fillGrey(source, 10, 6, [](int x, int y) { return 10 * y + x; });
    source.setOrigin(100, 50);
    source.setFieldNumber(4);
    CZZimage part;
    // With origin (100, 50), the rectangle is local x -2..3 and y 2..4; clipping leaves x 0..3, so
    // three columns of rows 2 and 3.
    ASSERT_TRUE(part.copyrect(&source, CRect(98, 52, 103, 54)));
    EXPECT_EQ(part.width(), 3);
    EXPECT_EQ(part.height(), 2);
    EXPECT_EQ(part.originX(), 0);
    EXPECT_EQ(part.fieldNumber(), 4);
    EXPECT_EQ(rowsOf(part), (std::vector<std::vector<uint8_t>>{{20, 21, 22}, {30, 31, 32}}));
}

TEST(ImageCopy, CopyROILandsAtTheSameFramePosition) {
    CZZimage source;
    fillGrey(source, 8, 8, [](int x, int y) { return 10 * y + x; });
    CZZimage target;
    fillGrey(target, 4, 4, [](int, int) { return 0; });
    target.setOrigin(2, 3);
    CRect r(3, 4, 5, 6);
    ASSERT_TRUE(target.copyROI(&source, &r));
    // Target local (1, 1) with origin (2, 3) is frame (3, 4), source value 10 × 4 + 3 = 43; only
    // the two-by-two rectangle changes.
    EXPECT_EQ(target.row(1)[1], 43); // frame (3, 4) in both
    EXPECT_EQ(target.row(2)[2], 54);
    EXPECT_EQ(target.row(0)[0], 0);
    EXPECT_EQ(target.row(3)[3], 0);
    CZZimage a;
    fillGrey(a, 8, 8, [](int x, int y) { return 10 * y + x; });
    CZZimage b;
    fillGrey(b, 8, 8, [](int, int) { return 0; });
    CRect inner(2, 3, 4, 5);
    ASSERT_TRUE(b.copyROI(&a, &inner));
    EXPECT_EQ(b.row(3)[2], 32);
    EXPECT_EQ(b.row(4)[3], 43);
    EXPECT_EQ(b.row(2)[2], 0);
    EXPECT_EQ(b.row(3)[4], 0);

    LogCapture log;
    CZZimage rgb(8, 8, -1, 0, ZZ_RGB);
    EXPECT_FALSE(b.copyROI(&rgb, &inner));
    EXPECT_TRUE(log.contains("copyROI failed. different interlace or colour!\n"));
}

TEST(ImageCopy, CopyfromToROIPutsTheSourceIntoTheRectangle) {
    CZZimage small;
    fillGrey(small, 2, 2, [](int x, int y) { return 1 + x + 2 * y; });
    CZZimage big;
    fillGrey(big, 6, 6, [](int, int) { return 0; });
    ASSERT_TRUE(big.copyfromToROI(&small, CRect(3, 3, 6, 6)));
    EXPECT_EQ(big.row(3)[3], 1);
    EXPECT_EQ(big.row(4)[4], 4);
    // The 2 × 2 source fills only the top-left of the 3 × 3 rectangle.
    EXPECT_EQ(big.row(5)[5], 0);
}

TEST(ImageCopy, CopyconvertedBetweenColourModes) {
    CZZimage grey;
    makeImage(grey, ZZ_GREY, {{10, 20}, {30, 40}});
    CZZimage rgb(2, 2, -1, 0, ZZ_RGB);
    ASSERT_TRUE(rgb.copyconverted(&grey));
    EXPECT_EQ(rowsOf(rgb),
              (std::vector<std::vector<uint8_t>>{{10, 10, 10, 20, 20, 20}, {30, 30, 30, 40, 40, 40}}));
    CZZimage back(2, 2, -1, 0, ZZ_GREY);
    CZZimage colour;
    makeImage(colour, ZZ_RGB, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
    ASSERT_TRUE(back.copyconverted(&colour));
    EXPECT_EQ(rowsOf(back), (std::vector<std::vector<uint8_t>>{{1, 4}, {7, 10}})); // first byte of each pixel
    EXPECT_EQ(colour.row(0)[1], 2);
}

// ---------------------------------------------------------------------------
// Views.

TEST(ImageView, ChildROISharesPixelsAndKnowsItsOrigin) {
    CZZimage field(20, 40, 3, 1, ZZ_GREY); // 20 stored rows
    field.setOrigin(100, 10);
    field.setTagChar('L');
    auto view = field.childROI(CRect(105, 24, 110, 30)); // stored rows 12..15 -> local 2..5
    ASSERT_TRUE(view);
    EXPECT_EQ(view->width(), 5);
    EXPECT_EQ(view->height(), 3);
    EXPECT_EQ(view->originX(), 105);
    // The view's y origin is in stored rows, 12, while x stays in frame pixels.
    EXPECT_EQ(view->originY(), 12);
    EXPECT_EQ(view->stride(), field.stride());
    EXPECT_EQ(view->interlace(), 1);
    EXPECT_STREQ(view->tag(), "cL");
    view->row(0)[0] = 77;
    // The write through the view lands in the parent's memory at local (5, 2).
    EXPECT_EQ(field.row(2)[5], 77);
    EXPECT_EQ(view->getframepixelchecked(105, 24), 77);
}

TEST(ImageView, ResizedataStaysInsideTheStrideAndTheMemory) {
    LogCapture log;
    std::vector<uint8_t> memory(64 * 3 + 20);
    CZZchildimage view(20, 4, memory.data(), 64, -1, 0, ZZ_GREY, memory.size());
    // The memory is 64 × 3 + 20 = 212 bytes: width 65 passes the stride, 21 × 4 needs 3 × 64 + 21
    // = 213 and 20 × 5 needs 276, while 64 × 3 needs exactly 192.
    EXPECT_FALSE(view.resizedata(65, 4, 1));
    EXPECT_TRUE(log.contains("fail CZZchildimage::resizedata! from 20,4,1 to 65,4,1\n"));
    EXPECT_EQ(view.width(), 20);
    EXPECT_FALSE(view.resizedata(21, 4, 1)); // the last row would end past the memory
    EXPECT_FALSE(view.resizedata(20, 5, 1));
    EXPECT_TRUE(view.resizedata(64, 3, 1));
    EXPECT_EQ(view.stride(), 64);
    EXPECT_EQ(view.pixels(), memory.data());
    view.colourset(ZZ_RGB); // 64 * 3 bytes do not fit the stride: no change
    EXPECT_EQ(view.colourMode(), ZZ_GREY);
    EXPECT_EQ(view.bytesPerPixel(), 1);
}

TEST(ImageView, ViewThatDoesNotFitItsMemoryStartsEmpty) {
    LogCapture log;
    std::vector<uint8_t> memory(100);
    CZZchildimage view(10, 20, memory.data(), 10, -1, 0, ZZ_GREY, memory.size());
    // 20 rows at stride 10 need 200 bytes of the 100 given, so the view is left 0 × 0.
    EXPECT_EQ(view.width(), 0);
    EXPECT_EQ(view.height(), 0);
    CZZchildimage packed(4, 2, memory.data(), 0, -1, 0, ZZ_RGB, memory.size());
    EXPECT_EQ(packed.stride(), 12); // a stride below 1 is the row bytes
    EXPECT_EQ(packed.width(), 4);
}

TEST(ImageView, UsedataofTakesTheParentsLayout) {
    LogCapture log;
    CZZimage parent(8, 6, 2, 2, ZZ_RGB);
    parent.setOrigin(4, 5);
    CZZchildimage view;
    view.usedataof(nullptr);
    EXPECT_TRUE(log.contains("usedataof(NULL)!\n"));
    view.usedataof(&parent);
    EXPECT_EQ(view.pixels(), parent.pixels());
    EXPECT_EQ(view.stride(), parent.stride());
    // 8 RGB pixels give 24 row bytes.
    EXPECT_EQ(view.rowBytes(), 24);
    EXPECT_EQ(view.capacity(), parent.capacity());
    EXPECT_EQ(view.originY(), 5);
    EXPECT_STREQ(view.tag(), "c0");
}

// A view whose memory ends right after its last row's pixels, in a vector of exactly
// that size: AddressSanitizer reports any operation that reaches beyond.
TEST(ImageView, NoOperationTouchesBytesPastTheView) {
    const int32_t w = 6, h = 5, stride = 16;
    // (5 - 1) × 16 + 6 = 70 bytes, with the fifth row ending on the vector's last byte.
    std::vector<uint8_t> memory(size_t((h - 1) * stride + w), 5);
    CZZchildimage view(w, h, memory.data(), stride, -1, 0, ZZ_GREY, memory.size());
    ASSERT_EQ(view.width(), w);
    CZZimage source;
    fillGrey(source, w, h, [](int x, int y) { return x + y; });
    source.resize(w, h, 1); // same size: stride 8
    ASSERT_TRUE(view.copy(&source));
    view.negativeROI(CRect());
    view.flipvertical();
    view.swapfields();
    view.equalise(CRect());
    view.removedust(CRect());
    ImageDisplayBits bits;
    ASSERT_TRUE(view.preparedraw(&bits, DisplayContrast{}));
    EXPECT_EQ(bits.bytesPerLine, stride);
    CMemStream out;
    ASSERT_TRUE(view.writefile(&out));
    ASSERT_TRUE(view.savebmp(&out, DisplayContrast{}));
    out.rewind();
    ASSERT_TRUE(view.readfile(&out));
    uint8_t mode = 0, dark = 0, bright = 0;
    view.levels(32, &mode, &dark, &bright, 10);
    // A larger image cannot be copied into the view.
    CZZimage bigger(w + 1, h, -1, 0, ZZ_GREY);
    EXPECT_FALSE(view.copy(&bigger));
    // One plane row of three times the stride still lies inside the memory.
    ASSERT_TRUE(view.planestorgb());
    EXPECT_EQ(view.width(), w);
    EXPECT_EQ(view.rowBytes(), 3 * w);
    EXPECT_EQ(view.height(), 1);
    EXPECT_EQ(view.stride(), 3 * stride);
}

TEST(ImageView, PointToChecksTheNewMemory) {
    std::vector<uint8_t> a(32 * 4), b(32 * 2);
    CZZchildimage view;
    view.pointTo(a.data(), a.size(), 32);
    // Four rows of 30 at stride 32 need 3 × 32 + 30 = 126 of the 128 bytes.
    ASSERT_TRUE(view.setsize(30, 4));
    EXPECT_EQ(view.width(), 30);
    view.pointTo(b.data(), b.size(), 32); // four rows no longer fit
    EXPECT_EQ(view.height(), 0);
    // In 64 bytes, three rows need 94 and two need 62.
    EXPECT_FALSE(view.setsize(30, 3));
    EXPECT_TRUE(view.setsize(30, 2));
}

// ---------------------------------------------------------------------------
// Rows and fields.

TEST(ImageFields, FlipAndSwap) {
    CZZimage image;
    makeImage(image, ZZ_GREY, {{1}, {2}, {3}, {4}, {5}});
    image.flipvertical();
    EXPECT_EQ(rowsOf(image), (std::vector<std::vector<uint8_t>>{{5}, {4}, {3}, {2}, {1}}));
    image.swapfields();
    // swapfields exchanges rows 0 and 1, then rows 2 and 3; the odd last row stays.
    EXPECT_EQ(rowsOf(image), (std::vector<std::vector<uint8_t>>{{4}, {5}, {2}, {3}, {1}}));
}

TEST(ImageFields, SplitThenMergeGivesTheFrameBack) {
    CZZimage frame;
    makeImage(frame, ZZ_RGB,
              {{1, 1, 1, 2, 2, 2}, {3, 3, 3, 4, 4, 4}, {5, 5, 5, 6, 6, 6}, {7, 7, 7, 8, 8, 8}});
    frame.setFieldNumber(5);
    frame.setOrigin(10, 7);
    CZZimage first(1, 1, -1, 0, ZZ_RGB), second(1, 1, -1, 0, ZZ_RGB);
    frame.split(&first, &second);
    // The second field takes the next field number and interlace 2; the y origin 7 is halved to 3
    // and x is kept.
    EXPECT_EQ(first.fieldNumber(), 5);
    EXPECT_EQ(second.fieldNumber(), 6);
    EXPECT_EQ(first.interlace(), 1);
    EXPECT_EQ(second.interlace(), 2);
    EXPECT_EQ(first.originY(), 3);
    EXPECT_EQ(second.originX(), 10);
    // first gets frame rows 0 and 2, and second gets rows 1 and 3.
    EXPECT_EQ(rowsOf(first), (std::vector<std::vector<uint8_t>>{{1, 1, 1, 2, 2, 2}, {5, 5, 5, 6, 6, 6}}));
    EXPECT_EQ(rowsOf(second), (std::vector<std::vector<uint8_t>>{{3, 3, 3, 4, 4, 4}, {7, 7, 7, 8, 8, 8}}));

    CZZimage merged(1, 1, -1, 0, ZZ_RGB);
    merged.merge(&first, &second);
    EXPECT_EQ(rowsOf(merged), rowsOf(frame));
    EXPECT_EQ(merged.interlace(), 0);
    // Merging doubles the fields' y origin of 3 back to 6, not to the frame's 7.
    EXPECT_EQ(merged.originY(), 6);
    EXPECT_EQ(merged.fieldNumber(), 5);

    LogCapture log;
    CZZimage grey(1, 1, -1, 0, ZZ_GREY);
    frame.split(&grey, &second);
    EXPECT_TRUE(log.contains("split:colour missmatch!!\n"));
    merged.merge(&grey, &second);
    EXPECT_TRUE(log.contains("merge:colour missmatch!!\n"));
}

TEST(ImageFields, MergeShiftsTheSecondFieldByTheOriginDifference) {
    CZZimage first, second;
    makeImage(first, ZZ_GREY, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
    makeImage(second, ZZ_GREY, {{2, 3, 4}, {5, 6, 7}, {8, 9, 10}});
    second.setOrigin(1, 1); // one pixel right, one field row down
    CZZimage merged;
    merged.merge(&first, &second);
    ASSERT_EQ(merged.height(), 6);
    // The second field's origin (1, 1) pushes its rows one field row down and one pixel right, so
    // merged row 1 is zeros and later odd rows start with a 0.
    EXPECT_EQ(std::vector<uint8_t>(merged.row(1), merged.row(1) + 3), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(merged.row(3), merged.row(3) + 3), (std::vector<uint8_t>{0, 2, 3}));
    EXPECT_EQ(std::vector<uint8_t>(merged.row(5), merged.row(5) + 3), (std::vector<uint8_t>{0, 5, 6}));

    second.setOrigin(-1, -1); // negative: the leading part is skipped
    CZZimage again;
    again.merge(&first, &second);
    // With (-1, -1), the first row and column of the second field are skipped, and the last merged
    // row has nothing to take.
    EXPECT_EQ(std::vector<uint8_t>(again.row(1), again.row(1) + 3), (std::vector<uint8_t>{6, 7, 0}));
    EXPECT_EQ(std::vector<uint8_t>(again.row(3), again.row(3) + 3), (std::vector<uint8_t>{9, 10, 0}));
    EXPECT_EQ(std::vector<uint8_t>(again.row(5), again.row(5) + 3), (std::vector<uint8_t>{0, 0, 0}));
}

TEST(ImageFields, CopyheaderfromResizesTheBuffer) {
    CZZimage model(30, 20, 9, 2, ZZ_RGB); // 10 stored rows
    model.setOrigin(1, 2);
    CZZimage image;
    ASSERT_TRUE(image.copyheaderfrom(&model));
    EXPECT_EQ(image.width(), 30);
    EXPECT_EQ(image.height(), 10);
    EXPECT_EQ(image.colourMode(), ZZ_RGB);
    // copyheaderfrom also sizes the buffer for the 10 stored rows of the field layout.
    EXPECT_GE(image.capacity(), size_t(image.stride()) * 10);
    EXPECT_EQ(image.fieldNumber(), 9);
}

} // namespace
