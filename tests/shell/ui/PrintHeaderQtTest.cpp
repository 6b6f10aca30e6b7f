// The printed page header drawn with QPainter: its font from the settings, the
// same layout on every device at the same resolution, and where the ink lands.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include "platform/profile/ProfileIni.h"
#include "shell/ui/PrintHeader.h"
#include "support/QtTestEnvironment.h"
#include "support/TempDir.h"

namespace {

// The one resolution used for image pages and the PDF writer, so layouts from both can be
// compared; at 300 dpi a point is 300 / 72, about 4.17 pixels.
constexpr int kDpi = 300;

QImage whitePage(int width, int height, int dpi = kDpi) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Qt keeps an image's resolution in dots per metre: 300 / 0.0254 is 11811.02, stored as 11811.
    // Painters and font metrics on the image read it back as 300 dpi.
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

// The bounding box of everything not white inside area; null when it is all white.
QRect inkIn(const QImage& image, const QRect& area) {
    // Starts as a null rectangle; uniting it with a 1x1 rectangle per non-white pixel grows it to
    // the bounding box. Clipping to the image first keeps pixel() inside the image when a
    // requested area reaches past the edge.
    QRect box;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) box |= QRect(x, y, 1, 1);
    return box;
}

// Only exact black counts, so grey antialiased text edges never pass for frame lines.
bool black(const QImage& image, int x, int y) {
    return image.pixel(x, y) == qRgb(0, 0, 0);
}

class PrintHeaderQt : public ::testing::Test {
protected:
    // Every test points the program-wide profile at its own file in the temporary directory. So
    // whatever settings() writes there is what CreateFont reads next.
    void SetUp() override { theProfile.SetPath(dir.file("vantrel.ini")); }
    void settings(const std::string& text) { dir.write("vantrel.ini", text); }

    TempDir dir;
};

TEST_F(PrintHeaderQt, FontSizeInTenthsOfAPointAtTheDevicesResolution) {
    struct Case {
        const char* ini;
        const char* family;
        double points;
    };
    // The size is stored in tenths of a point: 120 gives 12.0 and 95 gives 9.5. An empty file
    // falls back to Arial at 8. The third case spells the section and key in another case and
    // still takes effect.
    const Case cases[] = {
        {"", "Arial", 8.0},
        {"[settings]\nheaderptsz=120\nheaderfont=DejaVu Sans\n", "DejaVu Sans", 12.0},
        {"[Settings]\nHeaderPtSz=95\n", "Arial", 9.5},
    };
    for (const Case& c : cases) {
        settings(c.ini);
        QImage image = whitePage(2000, 2000);
        QPainter dc(&image);
        CPrintHeader header;
        CRect page(0, 0, 2000, 2000);
        ASSERT_TRUE(header.CreateFont(dc, &page, 3, 1)) << c.ini;
        ASSERT_TRUE(header.font().has_value());
        EXPECT_EQ(header.font()->family(), c.family) << c.ini;
        EXPECT_DOUBLE_EQ(header.font()->pointSizeF(), c.points) << c.ini;
        // Line height and margin are the font's own at 300 dpi: a point is 300 / 72 pixels
        // here, and a line is a little taller than the point size.
        const QFontMetrics metrics(*header.font(), &image);
        EXPECT_EQ(header.layout().lineHeight, metrics.height()) << c.ini;
        EXPECT_EQ(header.layout().fieldLeft, metrics.maxWidth()) << c.ini;
        // The line height is bounded by the point size in pixels: at 12 points, 12 * 300 / 72 =
        // 50, so between 50 and 75 pixels.
        EXPECT_GE(header.layout().lineHeight, c.points * kDpi / 72) << c.ini;
        EXPECT_LE(header.layout().lineHeight, 1.5 * c.points * kDpi / 72) << c.ini;
        // 3 lines and the two-row title band from the top of the page.
        EXPECT_EQ(page.top, 5 * header.layout().lineHeight) << c.ini;
        // Only the page's top moves down under the header; its other three edges stay where the
        // caller put them.
        EXPECT_EQ(page, CRect(0, page.top, 2000, 2000)) << c.ini;
    }
}

TEST_F(PrintHeaderQt, PdfAndImageAtTheSameResolutionGetTheSameLayout) {
    settings("[settings]\nheaderptsz=120\nheaderfont=DejaVu Sans\n");
    // A PDF writer at the same 300 dpi as the image. Matching layouts show the result depends on
    // resolution and not on the kind of device.
    QPdfWriter pdf(QString::fromStdString(dir.file("page.pdf")));
    pdf.setResolution(kDpi);
    QPainter pdfPainter(&pdf);
    CPrintHeader onPdf;
    CRect pdfPage(0, 0, 2400, 3300);
    ASSERT_TRUE(onPdf.CreateFont(pdfPainter, &pdfPage, 4, 2));
    EXPECT_DOUBLE_EQ(onPdf.font()->pointSizeF(), 12.0);
    // Drawing on the PDF is exercised here but not inspected; only the layouts are compared below.
    onPdf.DrawFrame(pdfPainter, "Subject 12");
    pdfPainter.end();

    QImage image = whitePage(2400, 3300);
    QPainter imagePainter(&image);
    CPrintHeader onImage;
    CRect imagePage(0, 0, 2400, 3300);
    ASSERT_TRUE(onImage.CreateFont(imagePainter, &imagePage, 4, 2));

    EXPECT_EQ(onPdf.layout().header, onImage.layout().header);
    EXPECT_EQ(onPdf.layout().fieldLeft, onImage.layout().fieldLeft);
    EXPECT_EQ(onPdf.layout().columnWidth, onImage.layout().columnWidth);
    EXPECT_EQ(pdfPage, imagePage);
}

TEST_F(PrintHeaderQt, CallersCoordinatesAreConvertedAndTheirPainterStateKept) {
    settings("[settings]\nheaderptsz=100\n");
    QImage image = whitePage(1200, 1600);
    QPainter dc(&image);
    // With the scale, the caller's page (10, 20, 590, 790) is (20, 40, 1180, 1580) in device
    // pixels. That is why the header starts at 20, 40 and reaches 1180.
    dc.scale(2, 2); // the caller draws in half-size units
    const QFont callerFont("DejaVu Serif", 20);
    dc.setFont(callerFont);
    dc.setPen(QPen(Qt::red, 3));

    CPrintHeader header;
    CRect page(10, 20, 590, 790);
    ASSERT_TRUE(header.CreateFont(dc, &page, 2, 1));
    // Laid out in device pixels...
    const PrintHeaderLayout& l = header.layout();
    EXPECT_EQ(l.header.left, 20);
    EXPECT_EQ(l.header.top, 40);
    EXPECT_EQ(l.header.right, 1180);
    EXPECT_EQ(l.header.bottom, 40 + 4 * l.lineHeight);
    // ...and only the page's top moves, back in the caller's units.
    EXPECT_EQ(page, CRect(10, qRound((40 + 4 * l.lineHeight) / 2.0), 590, 790));

    header.DrawFrame(dc, "title");
    header.DrawField(dc, 0, 0, "field");
    header.DrawTextBox(dc, 1, 0, "box");
    // All three draw calls leave the caller's transform, font and pen as they were before.
    EXPECT_EQ(dc.transform(), QTransform::fromScale(2, 2));
    EXPECT_EQ(dc.font(), callerFont);
    EXPECT_EQ(dc.pen(), QPen(Qt::red, 3));
    dc.end();
    // Drawn in device pixels: the frame's left edge is at x = 20, not 40.
    EXPECT_TRUE(black(image, 20, l.header.top + 1));
}

TEST_F(PrintHeaderQt, WithoutAFontNothingIsLaidOutOrDrawn) {
    // A point size of 0 yields no font. CreateFont then fails, leaves the page alone, and every
    // draw call afterwards paints nothing.
    settings("[settings]\nheaderptsz=0\n");
    QImage image = whitePage(800, 800);
    QPainter dc(&image);
    CPrintHeader header;
    CRect page(0, 0, 800, 800);
    EXPECT_FALSE(header.CreateFont(dc, &page, 3, 1));
    EXPECT_EQ(page, CRect(0, 0, 800, 800));
    header.DrawFrame(dc, "title");
    header.DrawField(dc, 0, 0, "field");
    header.DrawTextBox(dc, 0, 0, "box");
    dc.end();
    EXPECT_TRUE(inkIn(image, image.rect()).isNull());

    // Nor on a painter that paints nowhere.
    settings("");
    // A default-constructed painter has no device and is not active. CreateFont refuses it even
    // though the now empty settings would give the default font.
    QPainter inactive;
    EXPECT_FALSE(header.CreateFont(inactive, &page, 3, 1));
    EXPECT_EQ(page, CRect(0, 0, 800, 800));
}

class PrintHeaderDrawing : public PrintHeaderQt {
protected:
    void SetUp() override {
        PrintHeaderQt::SetUp();
        settings("[settings]\nheaderptsz=100\nheaderfont=DejaVu Sans\n");
        image = whitePage(1600, 1200);
        // The painter is a member built before the image has contents, so it is begun here. A
        // failing ASSERT inside SetUp stops the test before its body runs.
        dc.begin(&image);
        ASSERT_TRUE(header.CreateFont(dc, &page, 3, 2));
    }
    const PrintHeaderLayout& l() const { return header.layout(); }

    QImage image;
    QPainter dc;
    CPrintHeader header;
    CRect page{40, 30, 1560, 1170};
};

TEST_F(PrintHeaderDrawing, FrameAndTitleBandWithRightAndBottomExclusive) {
    header.DrawFrame(dc, "");
    dc.end();
    const CRect h = l().header;
    // The title band is two lines tall from the header's top; below it come the field rows.
    const int band = h.top + 2 * l().lineHeight;
    const int midY = (h.top + h.bottom) / 2;
    EXPECT_TRUE(black(image, h.left, midY));
    EXPECT_TRUE(black(image, h.right - 1, midY));
    // The frame's right and bottom edges are exclusive, so ink ends one pixel short of them.
    EXPECT_FALSE(black(image, h.right, midY));
    EXPECT_TRUE(black(image, 800, h.top));
    EXPECT_TRUE(black(image, 800, h.bottom - 1));
    EXPECT_FALSE(black(image, 800, h.bottom));
    EXPECT_TRUE(black(image, 800, band - 1));
    // The band's dividing line lies just above band; two pixels below it the page must still be
    // white.
    EXPECT_FALSE(black(image, 800, band + 2));
    // Nothing outside the frame: the page below is the caller's.
    EXPECT_TRUE(inkIn(image, QRect(0, h.bottom, 1600, 1200 - h.bottom)).isNull());
    EXPECT_EQ(page.top, h.bottom);
}

TEST_F(PrintHeaderDrawing, TitleIsCentredInTheBand) {
    header.DrawFrame(dc, "Nailfold WWW");
    dc.end();
    const CRect h = l().header;
    // The search is inset one pixel from the frame and kept within the band, so frame lines do not
    // count as title ink.
    const QRect ink = inkIn(image, QRect(h.left + 1, h.top + 1, h.Width() - 2, 2 * l().lineHeight - 2));
    ASSERT_FALSE(ink.isNull());
    // Three pixels of slack allow for glyph side bearings and rounding when centring.
    EXPECT_NEAR(ink.center().x(), l().titleAnchor().x, 3);
    EXPECT_GE(ink.top(), l().titleAnchor().y);
    EXPECT_LT(ink.bottom(), h.top + 2 * l().lineHeight);
}

TEST_F(PrintHeaderDrawing, FieldTextStartsAtItsCell) {
    header.DrawField(dc, 1, 1, "Exam 7");
    dc.end();
    const QRect ink = inkIn(image, image.rect());
    ASSERT_FALSE(ink.isNull());
    const CPoint origin = l().fieldOrigin(1, 1);
    EXPECT_GE(ink.left(), origin.x);
    // The text may start a little right of the cell's origin, but by less than half a line.
    EXPECT_LT(ink.left(), origin.x + l().lineHeight / 2);
    EXPECT_GE(ink.top(), origin.y);
    EXPECT_LT(ink.bottom(), origin.y + l().lineHeight);
}

TEST_F(PrintHeaderDrawing, TextBoxWrapsInsideItsFrame) {
    // Two columns of ~700 pixels; this text needs several lines.
    const std::string words = "comment: capillary loops dilated and tortuous in the distal row, "
                              "haemorrhages in fingers two & four, avascular areas none";
    header.DrawTextBox(dc, 0, 1, words);
    dc.end();
    const CRect box = l().textBox(0, 1);
    const CRect inner = l().textBoxInner(0, 1);
    EXPECT_TRUE(black(image, box.left, (box.top + box.bottom) / 2));
    EXPECT_TRUE(black(image, box.right - 1, (box.top + box.bottom) / 2));
    EXPECT_TRUE(black(image, (box.left + box.right) / 2, box.bottom - 1));

    const QRect text = inkIn(image, QRect(inner.left, inner.top, inner.Width(), inner.Height()));
    ASSERT_FALSE(text.isNull());
    EXPECT_GT(text.height(), l().lineHeight); // wrapped onto more than one line
    // Nothing between the frame and the shrunk area.
    const QRect gapAbove(box.left + 1, box.top + 1, box.Width() - 2, inner.top - box.top - 1);
    EXPECT_TRUE(inkIn(image, gapAbove).isNull());
    const QRect gapLeft(box.left + 1, box.top + 1, inner.left - box.left - 1, box.Height() - 2);
    EXPECT_TRUE(inkIn(image, gapLeft).isNull());
}

TEST_F(PrintHeaderDrawing, AmpersandsAreNotMnemonics) {
    // If '&' were treated as a mnemonic marker, each "&&" pair would print as one '&', leaving
    // three glyphs. A width above five advances shows all six were drawn.
    header.DrawTextBox(dc, 0, 0, "&&&&&&");
    dc.end();
    const CRect inner = l().textBoxInner(0, 0);
    const QRect ink = inkIn(image, QRect(inner.left, inner.top, inner.Width(), inner.Height()));
    ASSERT_FALSE(ink.isNull());
    // Six glyphs, not the three that "&&" pairs would leave.
    const QFontMetrics metrics(*header.font(), &image);
    EXPECT_GT(ink.width(), 5 * metrics.horizontalAdvance('&'));
}

} // namespace
