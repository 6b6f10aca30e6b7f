// Images shown through Qt: the buffer wrapped without copying, the palette as the
// colour table, and drawing at the frame position with fields stretched.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include "imagecore/ZZchildimage.h"
#include "imagecore/ZZimage.h"
#include "imagecore/ui/ZZimageQt.h"

namespace {

class ImageQt : public ::testing::Test {
protected:
    // With auto contrast off, displayed values follow stored ones, so expected colours can be
    // worked from the pixels.
    const DisplayContrast plain{.autoContrast = false};
};

TEST_F(ImageQt, GreyImageIsIndexedOverItsOwnPixels) {
    CZZimage image(5, 3, -1, 0, ZZ_GREY);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image.row(y)[x] = uint8_t(50 * y + 10 * x);
    image.setpalette(2, plain); // red ramp
    ImageDisplayBits bits;
    ASSERT_TRUE(image.preparedraw(&bits, plain));
    const QImage q = ZZimageToQImage(bits);
    ASSERT_EQ(q.format(), QImage::Format_Indexed8);
    EXPECT_EQ(q.constBits(), image.pixels()); // no copy
    EXPECT_EQ(q.bytesPerLine(), image.stride());
    EXPECT_EQ(q.colorCount(), 256);
    // At (4,2) the value is 50*2 + 10*4 = 140, and palette 2 shows it as red 140.
    EXPECT_EQ(q.pixelIndex(4, 2), 140);
    EXPECT_EQ(q.pixel(4, 2), qRgb(140, 0, 0));
    EXPECT_EQ(q.pixel(0, 0), qRgb(0, 0, 0)); // zero as black
}

TEST_F(ImageQt, RgbImageIsBlueGreenRedOverItsOwnPixels) {
    CZZimage image(3, 2, -1, 0, ZZ_RGB);
    // Third pixel of row 1: three bytes a pixel, stored blue, green, red.
    uint8_t* p = image.row(1) + 2 * 3;
    p[0] = 10; // blue
    p[1] = 20;
    p[2] = 30; // red
    ImageDisplayBits bits;
    ASSERT_TRUE(image.preparedraw(&bits, plain));
    const QImage q = ZZimageToQImage(bits);
    EXPECT_EQ(q.constBits(), image.pixels());
    EXPECT_EQ(q.pixel(2, 1), qRgb(30, 20, 10));
    EXPECT_EQ(q.pixel(0, 0), qRgb(0, 0, 0));
}

TEST_F(ImageQt, BayerImageIsShownDemosaicked) {
    CZZimage mosaic(8, 6, -1, 0, ZZ_GREY);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            mosaic.row(y)[x] = (x % 2 == 0 && y % 2 == 0) ? 240 : 60;
    mosaic.colourset(ZZ_BAYER);
    ImageDisplayBits bits;
    ASSERT_TRUE(mosaic.preparedraw(&bits, plain));
    const QImage q = ZZimageToQImage(bits);
    EXPECT_EQ(q.format(), QImage::Format_BGR888);
    // At (2,2) the red site stays 240, green and blue come from the 60s around it.
    EXPECT_EQ(q.pixel(2, 2), qRgb(240, 60, 60));
    EXPECT_EQ(q.pixel(3, 3), qRgb(240, 60, 60)); // a blue site takes red from its diagonals
    EXPECT_EQ(q.pixel(0, 0), qRgb(0, 0, 0));     // the border is not demosaicked
}

TEST_F(ImageQt, FieldImageIsDrawnTwiceAsHighAtItsFramePosition) {
    // Interlace 2 keeps two stored rows of a four-row frame.
    CZZimage field(4, 4, -1, 2, ZZ_GREY); // two stored rows
    field.setOrigin(3, 0);
    field.setframeoriginy(5); // stored 2: frame rows 4..7
    for (int x = 0; x < 4; ++x) {
        field.row(0)[x] = 100;
        field.row(1)[x] = 200;
    }
    // Filled with a distinct colour so untouched pixels can be told from drawn ones.
    QImage canvas(12, 12, QImage::Format_RGB32);
    canvas.fill(qRgb(1, 2, 3));
    {
        QPainter painter(&canvas);
        // The painter finishes at the end of this scope, before the canvas is read.
        DrawZZimage(painter, field, plain);
    }
    // Each stored row covers two canvas rows: row 0 covers 4-5 and row 1 covers 6-7, in columns 3
    // to 6 from origin x 3. The checks at rows 3 and 8 and columns 2 and 7 prove nothing spills
    // out.
    EXPECT_EQ(canvas.pixel(3, 4), qRgb(100, 100, 100));
    EXPECT_EQ(canvas.pixel(6, 5), qRgb(100, 100, 100));
    EXPECT_EQ(canvas.pixel(3, 6), qRgb(200, 200, 200));
    EXPECT_EQ(canvas.pixel(6, 7), qRgb(200, 200, 200));
    EXPECT_EQ(canvas.pixel(3, 3), qRgb(1, 2, 3));
    EXPECT_EQ(canvas.pixel(3, 8), qRgb(1, 2, 3));
    EXPECT_EQ(canvas.pixel(2, 5), qRgb(1, 2, 3));
    EXPECT_EQ(canvas.pixel(7, 5), qRgb(1, 2, 3));
}

TEST_F(ImageQt, ViewOfARegionDrawsItsOwnPixels) {
    CZZimage image(10, 6, -1, 0, ZZ_RGB);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) {
            uint8_t* p = image.row(y) + 3 * x;
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = 99;
        }
    // Covers columns 7-9 and rows 3-5, starting mid-row in the parent's buffer.
    auto view = image.childROI(CRect(7, 3, 10, 6)); // the bottom-right corner, unaligned
    QImage canvas(12, 8, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        DrawZZimage(painter, *view, plain);
    }
    // Canvas (7,3) is parent pixel x 7, y 3, with bytes 7, 3, 99 shown as red 99, green 3, blue 7,
    // so the view draws at its place in the parent.
    EXPECT_EQ(canvas.pixel(7, 3), qRgb(99, 3, 7));
    EXPECT_EQ(canvas.pixel(9, 5), qRgb(99, 5, 9));
    EXPECT_EQ(canvas.pixel(6, 3), qRgb(0, 0, 0));

    CZZimage empty;
    QPainter painter(&canvas);
    // An image with no pixels draws nothing.
    DrawZZimage(painter, empty, plain); // nothing, no crash
}

} // namespace
