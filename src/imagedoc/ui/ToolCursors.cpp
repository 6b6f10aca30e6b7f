/*
 * Builds tool cursors as 32 by 32 pixmaps. Each holds an aliased cross whose centre pixel, (10,
 * 10), is the hot spot, and an antialiased line picture of the tool in the 12-pixel square from
 * (18, 18) to (30, 30). picture chooses the path by resource number, stroke draws any path black
 * over a white rim, and drawnCursor combines the two. toolCursor decides which numbers get a drawn
 * cursor and which a system shape.
 */
#include "imagedoc/ui/ToolCursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "shell/res/commands.h"

namespace {

constexpr int kSize = 32;
constexpr int kHot = 10;     // the cross's centre, the pixel the tool acts on
constexpr double kBox = 18;  // the picture's corner, below and right of the cross
constexpr double kSpan = 12; // the picture's size

// Maps unit-square coordinates to pixmap pixels: at(0.5, 0.5) is (24, 24), the picture's centre.
// Arguments a little outside 0..1 reach past the square for arrowheads and overshoots, still
// inside the 32-pixel pixmap.
QPointF at(double x, double y) {
    return QPointF(kBox + x * kSpan, kBox + y * kSpan);
}

// The picture of each tool, in a unit square (0..1) below and right of the cross.
QPainterPath picture(int32_t resource) {
    QPainterPath p;
    const QRectF box(at(0, 0), at(1, 1));
    switch (resource) {
    case IDC_CURSOR_ROI:
        p.addRect(box);
        break;
    case IDC_CURSOR_MOVE_ROI:
        p.addRect(QRectF(at(0.2, 0.2), at(0.8, 0.8)));
        for (const QPointF& d : {QPointF(0, -1), QPointF(0, 1), QPointF(-1, 0), QPointF(1, 0)}) {
            const QPointF tip = at(0.5 + 0.5 * d.x(), 0.5 + 0.5 * d.y());
            // side is d turned a quarter turn and scaled to 1.44 pixels, and each chevron's ends
            // sit 1.8 pixels back from the tip. For d = (0, -1) the tip is (24, 18) and the ends
            // are (22.56, 19.8) and (25.44, 19.8).
            const QPointF side(d.y() * 0.12 * kSpan, d.x() * 0.12 * kSpan);
            p.moveTo(tip - d * 0.15 * kSpan + side);
            p.lineTo(tip);
            p.lineTo(tip - d * 0.15 * kSpan - side);
        }
        break;
    case IDC_CURSOR_ORIGIN:
        p.moveTo(at(0, 0));
        p.lineTo(at(0, 1));
        p.lineTo(at(1, 1));
        p.moveTo(at(-0.15, 0.2));
        p.lineTo(at(0, 0));
        p.lineTo(at(0.15, 0.2));
        p.moveTo(at(0.8, 0.85));
        p.lineTo(at(1, 1));
        p.lineTo(at(0.8, 1.15));
        break;
    case IDC_CURSOR_COUNTING:
        // The dots have a fixed radius of 1.6 pixels, independent of kSpan.
        for (const QPointF& c : {at(0.2, 0.8), at(0.5, 0.25), at(0.85, 0.7)})
            p.addEllipse(c, 1.6, 1.6);
        break;
    case IDC_CURSOR_LINES:
        p.moveTo(at(0, 1));
        p.lineTo(at(1, 0));
        p.moveTo(at(-0.1, 0.8));
        p.lineTo(at(0.2, 1.1));
        p.moveTo(at(0.8, -0.1));
        p.lineTo(at(1.1, 0.2));
        break;
    case IDC_CURSOR_POLYLINE:
        p.moveTo(at(0, 1));
        p.lineTo(at(0.3, 0.2));
        p.lineTo(at(0.65, 0.75));
        p.lineTo(at(1, 0));
        break;
    case IDC_CURSOR_FREEHAND_LINES:
        p.moveTo(at(0, 0.7));
        p.cubicTo(at(0.25, 0), at(0.45, 1.1), at(0.7, 0.4));
        p.quadTo(at(0.85, 0.05), at(1, 0.3));
        break;
    case IDC_CURSOR_CROSSHAIR:
        p.addEllipse(box.center(), 0.4 * kSpan, 0.4 * kSpan);
        p.moveTo(at(0.5, -0.05));
        p.lineTo(at(0.5, 1.05));
        p.moveTo(at(-0.05, 0.5));
        p.lineTo(at(1.05, 0.5));
        break;
    case IDC_CURSOR_CIRCLE:
        p.addEllipse(box);
        p.moveTo(at(0.15, 0.85));
        p.lineTo(at(0.85, 0.15));
        break;
    case IDC_CURSOR_POLYGON:
        p.moveTo(at(0.1, 0.9));
        p.lineTo(at(0, 0.3));
        p.lineTo(at(0.55, 0));
        p.lineTo(at(1, 0.45));
        p.lineTo(at(0.7, 1));
        p.closeSubpath();
        break;
    case IDC_CURSOR_FREEHAND_AREA:
        p.moveTo(at(0.1, 0.5));
        p.cubicTo(at(0, -0.1), at(0.8, -0.1), at(0.9, 0.35));
        p.cubicTo(at(1.05, 0.9), at(0.5, 1.1), at(0.3, 0.85));
        p.quadTo(at(0.2, 0.75), at(0.1, 0.5));
        break;
    case IDC_CURSOR_TRACE:
        // A capillary loop: down, round the apex and back up.
        p.moveTo(at(0.15, 1));
        p.lineTo(at(0.15, 0.4));
        // The arc's box is centred at height 0.35, so arcTo first joins the line's end at 0.4 to
        // the arc's start with a short straight piece. The arc then runs from 180 degrees, the
        // left end, clockwise over the top to the right end.
        p.arcTo(QRectF(at(0.15, 0), at(0.85, 0.7)), 180, -180);
        p.lineTo(at(0.85, 1));
        break;
    case IDC_CURSOR_DUST_MASK:
        p.addRect(box);
        for (const QPointF& c : {at(0.3, 0.35), at(0.7, 0.6), at(0.4, 0.75)})
            p.addEllipse(c, 1.0, 1.0);
        break;
    case IDC_CURSOR_SHIFT: // adds to the selection
        p.moveTo(at(0.5, 0.05));
        p.lineTo(at(0.5, 0.95));
        p.moveTo(at(0.05, 0.5));
        p.lineTo(at(0.95, 0.5));
        break;
    case IDC_CURSOR_CTRL: // turns the selection
    {
        // arcMoveTo starts a new subpath on the ellipse at 200 degrees with no connecting line.
        // The arc sweeps 250 degrees clockwise, and the arrowhead is fixed in pixels at wherever
        // the arc ends.
        p.arcMoveTo(box, 200);
        p.arcTo(box, 200, -250);
        const QPointF end = p.currentPosition();
        p.moveTo(end + QPointF(-4, -1));
        p.lineTo(end);
        p.lineTo(end + QPointF(1, -4));
        break;
    }
    // A number with no case gets an empty path, so only the cross is drawn.
    default:
        break;
    }
    return p;
}

// White under black, so the cursor shows on dark and light images alike.
void stroke(QPainter& painter, const QPainterPath& path, double width) {
    // The white pen is two pixels wider, so it shows one pixel either side of the black line drawn
    // over it. Round caps and joins keep that rim at the ends and corners too.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, width + 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
}

QCursor drawnCursor(int32_t resource) {
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // The cross is drawn aliased so each arm covers exactly one pixel column or row; coordinates
    // at pixel centres (n + 0.5) put it on whole pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The cross leaves its centre pixel free, so the pixel pointed at stays in view.
    QPainterPath cross;
    // h = 10.5 is the centre of pixel 10. The arms run from 0.5 to 7.5 and from 13.5 to 20.5 on
    // each axis, so the uncovered gap is symmetric about the hot spot.
    const double h = kHot + 0.5;
    cross.moveTo(h, 0.5);
    cross.lineTo(h, h - 3);
    cross.moveTo(h, h + 3);
    cross.lineTo(h, 2 * h - 0.5);
    cross.moveTo(0.5, h);
    cross.lineTo(h - 3, h);
    cross.moveTo(h + 3, h);
    cross.lineTo(2 * h - 0.5, h);
    stroke(painter, cross, 1.0);
    painter.setRenderHint(QPainter::Antialiasing, true);
    stroke(painter, picture(resource), 1.2);
    // Painting must end before the pixmap is handed to QCursor.
    painter.end();
    return QCursor(pixmap, kHot, kHot);
}

} // namespace

QCursor toolCursor(int32_t resource) {
    // Pan keeps the system's open hand and needs no drawing.
    if (resource == IDC_CURSOR_PAN) return QCursor(Qt::OpenHandCursor);
    // The drawn cursors are those numbered after IDC_CURSOR_PAN up to IDC_CURSOR_DUST_MASK, plus
    // IDC_CURSOR_SHIFT, so this test depends on the order of the numbers in commands.h. Any other
    // number gets the system cross.
    const bool known = (resource > int32_t(IDC_CURSOR_PAN) && resource <= int32_t(IDC_CURSOR_DUST_MASK)) ||
                       resource == int32_t(IDC_CURSOR_SHIFT);
    if (!known) return QCursor(Qt::CrossCursor);
    return drawnCursor(resource);
}
