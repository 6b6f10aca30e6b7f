// Dimension lists painted with a QPainter into an image: one-pixel lines in the
// item's colour, dotted when selected, hollow boxes without their right and bottom
// edges, the number with the label on the line below, nothing for a hidden list.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <string>

#include "imagedoc/DimList.h"
#include "imagedoc/ui/QtDimCanvas.h"
#include "support/QtTestEnvironment.h"

namespace {

constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

QImage paint(const CDimList& list, int highlight = -1) {
    QImage image(80, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    {
        QtDimCanvas canvas(painter);
        list.DrawAll(canvas, highlight);
    }
    return image;
}

QRgb rgbOf(COLORREF c) {
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

int countOf(const QImage& image, QRgb colour, int x0, int x1, int y) {
    int n = 0;
    for (int x = x0; x <= x1; ++x)
        n += image.pixel(x, y) == colour;
    return n;
}

// The lowest row between x0 and x1 (and below y0) that is not white; -1 when none.
int lowestInk(const QImage& image, int x0, int x1, int y0) {
    int lowest = -1;
    for (int y = y0; y < image.height(); ++y)
        for (int x = x0; x <= x1; ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) lowest = y;
    return lowest;
}

// A horizontal line at y = 10 and a rectangle (10, 30)-(60, 70), each numbered at its first point.
void lineAndBox(CDimList& list) {
    list.colour = kBlue;
    list.AddNew(CPoint(5, 10), CDimList::line);
    list.GetAt(0)->AddPoint(CPoint(70, 10));
    list.colour = kRed;
    list.AddNew(CPoint(10, 30), CDimList::rectangle);
    list.GetAt(1)->AddPoint(CPoint(60, 70));
}

} // namespace

TEST(QtDimCanvas, LinesAndBoxesInTheItemsColour) {
    CDimList list;
    lineAndBox(list);
    const QImage image = paint(list);
    EXPECT_EQ(countOf(image, rgbOf(kBlue), 30, 70, 10), 41); // solid
    EXPECT_EQ(image.pixel(40, 11), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(40, 30), rgbOf(kRed)); // top edge
    EXPECT_EQ(image.pixel(10, 65), rgbOf(kRed)); // left edge
    EXPECT_EQ(image.pixel(59, 50), rgbOf(kRed)); // the right edge is x = 59
    EXPECT_EQ(image.pixel(60, 50), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(40, 69), rgbOf(kRed)); // the bottom edge is y = 69
    EXPECT_EQ(image.pixel(40, 70), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(40, 55), qRgb(255, 255, 255)); // hollow
}

TEST(QtDimCanvas, SelectedAndHighlightedItemsAreDotted) {
    CDimList list;
    lineAndBox(list);
    list.GetAt(0)->selected = true;
    const QImage image = paint(list, 1);
    const int blue = countOf(image, rgbOf(kBlue), 30, 70, 10);
    EXPECT_GT(blue, 5);
    EXPECT_LT(blue, 35);
    const int red = countOf(image, rgbOf(kRed), 30, 55, 30);
    EXPECT_GT(red, 3);
    EXPECT_LT(red, 22);
}

TEST(QtDimCanvas, HiddenListDrawsNothing) {
    CDimList list;
    lineAndBox(list);
    list.hidden = true;
    QImage blank(80, 80, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_EQ(paint(list), blank);
}

// The number stands at the first point with the label on the line below it.
TEST(QtDimCanvas, NumberAndLabelBelowIt) {
    CDimList list;
    list.AddNew(CPoint(10, 4), CDimList::countingPoint);
    const QImage bare = paint(list);
    const int numberBottom = lowestInk(bare, 10, 40, 8); // below the marker's cross
    ASSERT_GT(numberBottom, 8);

    list.GetAt(0)->label = "cap";
    const QImage labelled = paint(list);
    EXPECT_GT(lowestInk(labelled, 10, 40, 8), numberBottom + 5);
}

TEST(QtDimCanvas, PainterStateIsRestored) {
    QImage image(8, 8, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::green, 3));
    painter.setBrush(Qt::yellow);
    {
        QtDimCanvas canvas(painter);
        canvas.SetPen(kRed, CDimCanvas::dotted);
        EXPECT_EQ(painter.pen().style(), Qt::DotLine);
        EXPECT_TRUE(painter.pen().isCosmetic());
        EXPECT_EQ(painter.brush().style(), Qt::NoBrush);
        canvas.TextAt(CPoint(0, 0), "1", kBlue);
        EXPECT_EQ(painter.pen().color(), QColor(255, 0, 0)); // the text leaves the pen alone
    }
    EXPECT_EQ(painter.pen().color(), QColor(Qt::green));
    EXPECT_EQ(painter.pen().width(), 3);
    EXPECT_EQ(painter.brush().color(), QColor(Qt::yellow));
}

// Given the part being painted, the canvas passes over an item only when neither its
// lines nor its text can reach that part. Image x maps to (x - 10) * 2 on the device;
// the part painted is x 200-240, y 100-140 there, image x 110-130, y 60-80.
TEST(QtDimCanvas, PassesOverOnlyWhatCannotReachThePaintedPart) {
    QImage image(400, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setTransform(QTransform().scale(2, 2).translate(-10, -10));
    const QRect part(200, 100, 40, 40);
    QtDimCanvas canvas(painter, part);
    QtDimCanvas everything(painter);

    std::string manyLines = "7";
    for (int i = 0; i < 20; ++i)
        manyLines += "\nline";
    std::string cyrillic = "7\n";
    for (int i = 0; i < 40; ++i)
        cyrillic += "\xd0\x96"; // Zhe
    const std::string wide = "7\n" + std::string(30, 'W');
    struct Case {
        const char* what;
        CRect strokes;
        CPoint textAt;
        std::string text;
        bool shows;
    };
    const Case cases[] = {
        {"lines across the part", CRect(100, 50, 140, 90), CPoint(100, 50), "", true},
        {"lines touching its corner", CRect(90, 40, 110, 60), CPoint(90, 40), "", true},
        {"lines to its right, no text", CRect(150, 60, 160, 70), CPoint(150, 60), "", false},
        {"lines to its left with a short number", CRect(40, 60, 50, 70), CPoint(40, 60), "7", false},
        {"a long label reaching in from the left", CRect(40, 60, 50, 70), CPoint(40, 60), wide, true},
        {"a label in another script reaching in", CRect(40, 60, 50, 70), CPoint(40, 60), cyrillic, true},
        {"a label in another script falling short", CRect(40, 60, 50, 70), CPoint(40, 60), "7\n\xd0\x96",
         false},
        {"a label starting right of the part", CRect(150, 60, 160, 70), CPoint(150, 60), wide, false},
        {"a label starting below the part", CRect(100, 100, 105, 105), CPoint(100, 100), wide, false},
        {"a label above that ends before the part", CRect(115, -40, 120, -35), CPoint(115, -40), wide, false},
        {"lines of a label running down into the part", CRect(115, 10, 120, 15), CPoint(115, 10), manyLines,
         true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(canvas.Shows(c.strokes, c.textAt, c.text), c.shows) << c.what;
        EXPECT_TRUE(everything.Shows(c.strokes, c.textAt, c.text)) << c.what << ": a canvas for all of it";
    }
}
