// Dimension lists painted with a QPainter into an image: one-pixel lines in the
// item's colour, dotted when selected, hollow boxes without their right and bottom
// edges, the number with the label on the line below, nothing for a hidden list.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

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
