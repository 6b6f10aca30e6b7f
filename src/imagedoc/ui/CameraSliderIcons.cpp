/*
 * Maps a slider of the video input controls to an icon resource, and paints that icon in code
 * rather than loading it from a file. cameraSliderIconId turns a control id into an IDI_SLIDER_*
 * value. cameraSliderIcon picks a drawing routine for that value; for the red, green and blue ids
 * it picks a fill colour, drawn as a plain disc. Every routine draws on a 16 x 16 grid that
 * cameraSliderIcon scales to the size asked for. An unknown id gives 0 or a null pixmap
 * respectively.
 */
#include "imagedoc/ui/CameraSliderIcons.h"

#include <QPainter>
#include <QPainterPath>

#include "imagedoc/CameraVideoDlg.h"

namespace {

// The pen colour of every icon, and also the fill of the dark half in drawWhiteLevel.
const QColor kOutline(0x30, 0x30, 0x30);

// Drawn on a 16 x 16 grid.
void drawFlash(QPainter& p) {
    QPainterPath bolt;
    bolt.moveTo(9.5, 1);
    bolt.lineTo(3.5, 9);
    bolt.lineTo(7.5, 9);
    bolt.lineTo(6, 15);
    bolt.lineTo(12.5, 6.5);
    bolt.lineTo(8.5, 6.5);
    bolt.closeSubpath();
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(0xf5, 0xc5, 0x2a));
    p.drawPath(bolt);
}

// Contrast: a disc half dark, half light.
void drawWhiteLevel(QPainter& p) {
    const QRectF disc(2, 2, 12, 12);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(disc);
    p.setBrush(kOutline);
    // Angles are in sixteenths of a degree, counter-clockwise from 3 o'clock. Starting at 90
    // degrees (12 o'clock) and spanning 180 degrees darkens the left half, leaving the right half
    // white.
    p.drawPie(disc, 90 * 16, 180 * 16);
    // The outline is drawn after both fills so that the dark half does not cover it.
    p.setPen(QPen(kOutline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(disc);
}

// Brightness: a sun.
void drawBlackLevel(QPainter& p) {
    const QPointF c(8, 8);
    p.setPen(QPen(kOutline, 1.2, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 8; ++i) {
        // save/restore around each ray keeps the rotations from adding up: ray i is turned 45 * i
        // degrees about the centre, so the 8 rays go once round. Each ray runs from radius 5 to 7,
        // clear of the 3.5-radius disc.
        p.save();
        p.translate(c);
        p.rotate(45.0 * i);
        p.drawLine(QPointF(0, -5), QPointF(0, -7));
        p.restore();
    }
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(0xf5, 0xc5, 0x2a));
    p.drawEllipse(c, 3.5, 3.5);
}

// A look-up table: a curve from black to white in its frame.
void drawLut(QPainter& p) {
    p.setPen(QPen(kOutline, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    QPainterPath curve;
    curve.moveTo(2, 14);
    // y grows downward, so the curve rises from the lower left corner to the upper right corner of
    // the frame.
    curve.cubicTo(QPointF(4, 4), QPointF(8, 3), QPointF(14, 2));
    p.setPen(QPen(QColor(0x2f, 0x7f, 0xd0), 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
}

void drawColour(QPainter& p, const QColor& colour) {
    p.setPen(QPen(kOutline, 1));
    p.setBrush(colour);
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
}

} // namespace

// IDC_FLASH is taken from CBrightnessDlg and the others from CCameraVideoDlg. All seven must still
// be distinct values, since duplicate case labels do not compile.
int cameraSliderIconId(int sliderId) {
    switch (sliderId) {
    case CBrightnessDlg::IDC_FLASH:
        return IDI_SLIDER_FLASH;
    case CCameraVideoDlg::IDC_WHITE:
        return IDI_SLIDER_WHITE;
    case CCameraVideoDlg::IDC_BLACK:
        return IDI_SLIDER_BLACK;
    case CCameraVideoDlg::IDC_LUT:
        return IDI_SLIDER_LUT;
    case CCameraVideoDlg::IDC_RED:
        return IDI_SLIDER_RED;
    case CCameraVideoDlg::IDC_GREEN:
        return IDI_SLIDER_GREEN;
    case CCameraVideoDlg::IDC_BLUE:
        return IDI_SLIDER_BLUE;
    default:
        return 0;
    }
}

QPixmap cameraSliderIcon(int iconId, int size) {
    // draw stays null for the three colour ids; the colour is then drawn as a disc by drawColour.
    void (*draw)(QPainter&) = nullptr;
    QColor colour;
    switch (iconId) {
    case IDI_SLIDER_FLASH:
        draw = drawFlash;
        break;
    case IDI_SLIDER_WHITE:
        draw = drawWhiteLevel;
        break;
    case IDI_SLIDER_BLACK:
        draw = drawBlackLevel;
        break;
    case IDI_SLIDER_LUT:
        draw = drawLut;
        break;
    case IDI_SLIDER_RED:
        colour = QColor(0xd0, 0x30, 0x30);
        break;
    case IDI_SLIDER_GREEN:
        colour = QColor(0x30, 0xa0, 0x40);
        break;
    case IDI_SLIDER_BLUE:
        colour = QColor(0x30, 0x50, 0xd0);
        break;
    default:
        // An unknown id returns before any pixmap is made or painted.
        return QPixmap();
    }
    QPixmap pixmap(size, size);
    // A new QPixmap's contents are undefined, so it is cleared to transparent first, which leaves
    // the icon's corners see-through.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 16-unit grid onto size pixels. For size 32 the factor is 2, so the bolt's first
    // point (9.5, 1) lands at (19, 2).
    p.scale(size / 16.0, size / 16.0);
    if (draw != nullptr)
        draw(p);
    else
        drawColour(p, colour);
    return pixmap;
}
