/*
 * Draws the toolbar and program icons in code, as vector art. Each draw function paints on a 24 by
 * 24 unit canvas. render scales a painter to the requested pixel size and calls the function, and
 * iconFrom gathers four rendered sizes into one QIcon. The icons table maps command ids to draw
 * functions, and the public functions look a command up in it, list its ids, or build the program
 * icon from drawProgram. The helpers set the painter's pen and brush and do not put back the
 * previous ones, so the order of calls inside a draw function matters.
 */
#include "shell/ui/ToolbarIcons.h"

#include <cmath>
#include <map>

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "shell/res/commands.h"

namespace {

using Draw = void (*)(QPainter&);

// The shared palette. kPaper is the opaque fill for shapes that must hide strokes beneath them,
// since the pixmap background is transparent.
const QColor kInk(0x2b, 0x3a, 0x4a);
const QColor kAccent(0x2f, 0x7f, 0xd0);
const QColor kAccentLight(0xcf, 0xe3, 0xf7);
const QColor kRed(0xd0, 0x30, 0x30);
const QColor kPaper(Qt::white);

constexpr double kPi = 3.14159265358979323846;

// Every stroke has round caps and joins. Widths are in 24-unit canvas units, so 1.6 becomes about
// 1.07 pixels at 16 and 3.2 at 48.
QPen pen(const QColor& c = kInk, double w = 1.6) {
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Ink outline with no fill; draw functions also call it to drop a brush left by an earlier fill.
void ink(QPainter& p, double w = 1.6) {
    p.setPen(pen(kInk, w));
    p.setBrush(Qt::NoBrush);
}

void accent(QPainter& p, double w = 1.8) {
    p.setPen(pen(kAccent, w));
    p.setBrush(Qt::NoBrush);
}

// Filled disc with no outline. Afterwards the brush is NoBrush but the pen is still NoPen, so any
// later stroke needs a pen set again.
void dot(QPainter& p, QPointF c, double r, const QColor& fill = kInk) {
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(c, r, r);
    p.setBrush(Qt::NoBrush);
}

// Leaves the accent pen of width 2 set on the painter.
void plus(QPainter& p, QPointF c, double r = 3) {
    p.setPen(pen(kAccent, 2));
    p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
}

void minus(QPainter& p, QPointF c, double r = 3) {
    p.setPen(pen(kAccent, 2));
    p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
}

// The two barbs leave the tip at the arrow's angle plus and minus 0.8π, pointing back at 36
// degrees to either side of the shaft. Example: for angle 0, an arrow to the right, the barbs
// point at 144 and -144 degrees and end about 2.83 to the left and 2.06 above and below the tip.
void arrowHead(QPainter& p, QPointF tip, double angle, double size = 3.5) {
    const double a1 = angle + kPi * 0.8, a2 = angle - kPi * 0.8;
    p.drawLine(tip, tip + QPointF(size * std::cos(a1), size * std::sin(a1)));
    p.drawLine(tip, tip + QPointF(size * std::cos(a2), size * std::sin(a2)));
}

void arrow(QPainter& p, QPointF from, QPointF to) {
    p.drawLine(from, to);
    // The head's direction comes from atan2 of the shaft, so an arrow can run in any direction.
    arrowHead(p, to, std::atan2(to.y() - from.y(), to.x() - from.x()));
}

// A sine over [x0, x1] around y.
void wave(QPainter& p, double x0, double x1, double y, double amplitude, double cycles) {
    // Forty-eight straight segments approximate the curve. y is reduced by the sine because screen
    // y grows downward, so a positive amplitude rises first. Example: one cycle from x 2 to 22
    // peaks at x 7 and bottoms out at x 17.
    QPainterPath path;
    const int n = 48;
    for (int i = 0; i <= n; ++i) {
        const double t = double(i) / n;
        const QPointF pt(x0 + t * (x1 - x0), y - amplitude * std::sin(t * cycles * 2 * kPi));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    p.drawPath(path);
}

// A paper-filled lens, so anything drawn inside it afterwards sits on white. The handle starts at
// 0.72 r along the diagonal, which is about on the rim since 0.72·√2 ≈ 1.02, and runs 6 units
// further on each axis.
void magnifier(QPainter& p, QPointF c, double r) {
    ink(p, 1.8);
    p.setBrush(kPaper);
    p.drawEllipse(c, r, r);
    p.setPen(pen(kInk, 3));
    const double d = r * 0.72;
    p.drawLine(c + QPointF(d, d), c + QPointF(d + 6, d + 6));
}

// Eight rays, one every 45 degrees, each starting 1.5 units outside the disc; ray is their length.
void sun(QPainter& p, QPointF c, double r, double ray, const QColor& fill) {
    ink(p, 1.4);
    p.setBrush(fill);
    p.drawEllipse(c, r, r);
    for (int i = 0; i < 8; ++i) {
        const double a = i * kPi / 4;
        const QPointF u(std::cos(a), std::sin(a));
        p.drawLine(c + u * (r + 1.5), c + u * (r + 1.5 + ray));
    }
}

// Draws a white disc, then fills its left half. arcTo starts at 90 degrees (the top) and sweeps
// 180 counter-clockwise over the left side to the bottom, and closeSubpath joins the bottom back
// to the top.
void halfDisc(QPainter& p, QPointF c, double r) {
    ink(p, 1.6);
    p.setBrush(kPaper);
    p.drawEllipse(c, r, r);
    QPainterPath half;
    half.moveTo(c.x(), c.y() - r);
    half.arcTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 90, 180);
    half.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawPath(half);
}

// A nailfold capillary: a hairpin loop open at the bottom.
QPainterPath hairpin(double x0, double x1, double top, double bottom) {
    // The loop's radius is half the width, so the straight legs stop at top + r, and an arc from
    // 180 to 0 degrees (sweep -180, clockwise over the top) joins them. Example: hairpin(6, 18, 6,
    // 22) has r 6, legs from y 22 up to 12, and an arch reaching y 6.
    QPainterPath path;
    const double r = (x1 - x0) / 2;
    path.moveTo(x0, bottom);
    path.lineTo(x0, top + r);
    path.arcTo(QRectF(x0, top, 2 * r, 2 * r), 180, -180);
    path.lineTo(x1, bottom);
    return path;
}

// Red stroke from corner to corner, drawn last by the icons that mark something as hidden.
void redSlash(QPainter& p) {
    p.setPen(pen(kRed, 2.2));
    p.drawLine(QPointF(4, 20), QPointF(20, 4));
}

// The accent line comes first, then ink ticks at both ends; ink also clears any leftover brush.
void dimensionLine(QPainter& p) {
    accent(p);
    const QPointF a(4, 17), b(20, 7);
    p.drawLine(a, b);
    ink(p, 1.6);
    // End ticks square to the line.
    const QPointF d(b - a);
    const double len = std::hypot(d.x(), d.y());
    // Each tick reaches 3 units either side of its end point, along the unit normal (-dy, dx)/len.
    // Example: a (4,17) to b (20,7) gives d (16,-10), len ≈ 18.87 and n ≈ (1.59, 2.54).
    const QPointF n(-d.y() / len * 3, d.x() / len * 3);
    p.drawLine(a - n, a + n);
    p.drawLine(b - n, b + n);
}

// --- the icons, by command

void drawOpen(QPainter& p) {
    // The folder's back is an open path, and QPainter fills it as if closed. The front flap is a
    // closed accent shape painted over it.
    ink(p);
    p.setBrush(kAccentLight);
    QPainterPath back;
    back.moveTo(3, 19);
    back.lineTo(3, 6);
    back.lineTo(9, 6);
    back.lineTo(11, 8);
    back.lineTo(19, 8);
    back.lineTo(19, 11);
    p.drawPath(back);
    p.setBrush(kAccent);
    QPainterPath flap;
    flap.moveTo(3, 19);
    flap.lineTo(6.5, 11);
    flap.lineTo(22, 11);
    flap.lineTo(18.5, 19);
    flap.closeSubpath();
    p.drawPath(flap);
}

void drawSave(QPainter& p) {
    ink(p);
    p.setBrush(kAccent);
    // The paper rectangles are drawn over the accent body with the ink pen that ink set earlier.
    p.drawRoundedRect(QRectF(4, 4, 16, 16), 1.5, 1.5);
    p.setBrush(kPaper);
    p.drawRect(QRectF(7.5, 4, 9, 6));
    p.drawRect(QRectF(7, 14, 10, 6));
}

// The crossing blades come first; the paper-filled rings are then drawn over their ends, so the
// lines do not show through.
void drawCut(QPainter& p) {
    ink(p, 1.8);
    p.drawLine(QPointF(9.5, 15.5), QPointF(16.5, 3.5));
    p.drawLine(QPointF(14.5, 15.5), QPointF(7.5, 3.5));
    p.setBrush(kPaper);
    p.drawEllipse(QPointF(7.5, 18), 3, 3);
    p.drawEllipse(QPointF(16.5, 18), 3, 3);
}

void drawCopy(QPainter& p) {
    ink(p);
    p.setBrush(kAccentLight);
    p.drawRect(QRectF(4, 3, 10, 13));
    p.setBrush(kPaper);
    // The front sheet is paper-filled, so it hides the part of the back sheet it overlaps.
    p.drawRect(QRectF(10, 8, 10, 13));
}

void drawPaste(QPainter& p) {
    ink(p);
    p.setBrush(kAccentLight);
    p.drawRoundedRect(QRectF(4, 5, 13, 16), 1.5, 1.5);
    p.setBrush(kInk);
    p.drawRect(QRectF(8, 3, 5, 4));
    // Clears the brush after the solid clip, before the front sheet sets its own paper fill.
    ink(p);
    p.setBrush(kPaper);
    p.drawRect(QRectF(11, 10, 9, 11));
}

// A grey jagged line of fixed sample heights, taken every 2 units from x 2 to 22, sits under one
// accent sine cycle.
void drawSmooth(QPainter& p) {
    p.setPen(pen(QColor(0x9a, 0xa8, 0xb6), 1.2));
    const double ys[] = {14, 9, 15, 8, 13, 6, 12, 9, 16, 11, 14};
    QPainterPath noisy;
    for (int i = 0; i < 11; ++i) {
        const QPointF pt(2 + i * 2, ys[i]);
        if (i == 0)
            noisy.moveTo(pt);
        else
            noisy.lineTo(pt);
    }
    p.drawPath(noisy);
    accent(p, 2);
    wave(p, 2, 22, 12, 3, 1);
}

void drawAverage(QPainter& p) {
    const QPointF pts[] = {{4, 8}, {7, 15}, {10, 10}, {13, 16}, {16, 7}, {19, 13}};
    // Six scattered dots under a horizontal accent line at y 11.5.
    for (const QPointF& pt : pts)
        dot(p, pt, 1.5);
    accent(p, 2);
    p.drawLine(QPointF(2, 11.5), QPointF(22, 11.5));
}

void drawBrighter(QPainter& p) {
    // Brighter and dimmer share sun and differ in radius, ray length and fill; the sign sits in
    // the top right corner.
    sun(p, QPointF(10, 12), 4, 3, QColor(0xf5, 0xc5, 0x2a));
    plus(p, QPointF(19, 5), 2.8);
}

void drawDim(QPainter& p) {
    sun(p, QPointF(10, 12), 3, 1.5, QColor(0x9a, 0xa8, 0xb6));
    minus(p, QPointF(19, 5), 2.8);
}

void drawContrastPlus(QPainter& p) {
    halfDisc(p, QPointF(10, 13), 7);
    plus(p, QPointF(19.5, 4.5), 2.8);
}

void drawContrastMinus(QPainter& p) {
    halfDisc(p, QPointF(10, 13), 7);
    minus(p, QPointF(19.5, 4.5), 2.8);
}

// Three accent strokes to the right of the half disc form an A shape: two legs meet at (18,2),
// joined by a bar at y 6.3.
void drawAutoContrast(QPainter& p) {
    halfDisc(p, QPointF(9, 13), 7);
    p.setPen(pen(kAccent, 1.8));
    p.drawLine(QPointF(15, 9), QPointF(18, 2));
    p.drawLine(QPointF(18, 2), QPointF(21, 9));
    p.drawLine(QPointF(16.3, 6.3), QPointF(19.7, 6.3));
}

void drawHideTrace(QPainter& p) {
    accent(p, 2);
    wave(p, 2, 22, 12, 5, 1.5);
    redSlash(p);
}

// The slow and fast icons differ only in cycles, 1 against 4, over the same 20 units.
void drawSlowCbv(QPainter& p) {
    accent(p, 2);
    wave(p, 2, 22, 12, 6, 1);
    ink(p, 1.2);
    p.drawLine(QPointF(2, 21), QPointF(22, 21));
}

void drawFastCbv(QPainter& p) {
    accent(p, 2);
    wave(p, 2, 22, 12, 6, 4);
    ink(p, 1.2);
    p.drawLine(QPointF(2, 21), QPointF(22, 21));
}

void drawOrigin(QPainter& p) {
    ink(p, 1.6);
    arrow(p, QPointF(5, 19), QPointF(5, 3));
    arrow(p, QPointF(5, 19), QPointF(21, 19));
    // The dot is drawn last, so it covers the point where the two axes meet.
    dot(p, QPointF(5, 19), 2.6, kAccent);
}

void drawCrosshair(QPainter& p) {
    accent(p, 1.6);
    p.drawEllipse(QPointF(12, 12), 6, 6);
    ink(p, 1.6);
    // The four ticks stop 3 units from the centre, inside the circle of radius 6.
    p.drawLine(QPointF(12, 2), QPointF(12, 9));
    p.drawLine(QPointF(12, 15), QPointF(12, 22));
    p.drawLine(QPointF(2, 12), QPointF(9, 12));
    p.drawLine(QPointF(15, 12), QPointF(22, 12));
}

void drawPan(QPainter& p) {
    ink(p, 1.8);
    const QPointF c(12, 12);
    arrow(p, c, QPointF(12, 2.5));
    arrow(p, c, QPointF(12, 21.5));
    arrow(p, c, QPointF(2.5, 12));
    arrow(p, c, QPointF(21.5, 12));
}

void drawZoomIn(QPainter& p) {
    magnifier(p, QPointF(10, 10), 6.5);
    plus(p, QPointF(10, 10), 3);
}

void drawZoomOut(QPainter& p) {
    magnifier(p, QPointF(10, 10), 6.5);
    minus(p, QPointF(10, 10), 3);
}

void drawRoi(QPainter& p) {
    QPen dashed = pen(kAccent, 1.8);
    // Dash lengths are measured in pen widths: 2 on, then 1.5 off.
    dashed.setDashPattern({2, 1.5});
    p.setPen(dashed);
    p.drawRect(QRectF(4, 6, 16, 12));
    dot(p, QPointF(4, 6), 1.8);
    dot(p, QPointF(20, 18), 1.8);
}

void drawCircularRoi(QPainter& p) {
    QPen dashed = pen(kAccent, 1.8);
    dashed.setDashPattern({2, 1.5});
    p.setPen(dashed);
    p.drawEllipse(QPointF(12, 12), 8, 8);
    dot(p, QPointF(12, 12), 1.6);
}

void drawGrid(QPainter& p) {
    ink(p, 1.3);
    p.drawRect(QRectF(3, 3, 18, 18));
    for (int i = 1; i < 3; ++i) {
        // Lines at 3 + 6i for i = 1 and 2, that is at 9 and 15, split the 18-unit square into
        // three by three.
        p.drawLine(QPointF(3 + 6 * i, 3), QPointF(3 + 6 * i, 21));
        p.drawLine(QPointF(3, 3 + 6 * i), QPointF(21, 3 + 6 * i));
    }
}

void drawTimedSave(QPainter& p) {
    ink(p, 1.6);
    p.setBrush(kPaper);
    p.drawEllipse(QPointF(12, 12), 9, 9);
    accent(p, 2);
    // Hands run from the centre to (12,6) and to (16.5,14); the dot drawn afterwards covers where
    // they join.
    p.drawLine(QPointF(12, 12), QPointF(12, 6));
    p.drawLine(QPointF(12, 12), QPointF(16.5, 14));
    dot(p, QPointF(12, 12), 1.4);
}

void drawDustMask(QPainter& p) {
    ink(p, 1.4);
    p.drawRect(QRectF(3, 3, 18, 18));
    dot(p, QPointF(8, 8), 1.8);
    dot(p, QPointF(15, 7), 1.1);
    dot(p, QPointF(11, 14), 2.2);
    dot(p, QPointF(17, 16), 1.4);
    dot(p, QPointF(6.5, 17), 1.0);
}

void drawMeasurement(QPainter& p) {
    // Moves the origin to the canvas centre and rotates 35 degrees counter-clockwise, so the ruler
    // is drawn around (0,0). This transform stays in place until render's painter ends.
    p.translate(12, 12);
    p.rotate(-35);
    ink(p, 1.4);
    p.setBrush(QColor(0xf5, 0xd7, 0x7a));
    p.drawRect(QRectF(-10, -4, 20, 8));
    // Nine ticks 2 units apart, from x -8 to 8; even ticks reach -0.5 and odd ticks stop at -2.
    for (int i = 0; i < 9; ++i) {
        const double x = -8 + i * 2;
        p.drawLine(QPointF(x, -4), QPointF(x, i % 2 == 0 ? -0.5 : -2));
    }
}

void drawCounting(QPainter& p) {
    p.setPen(pen(kAccent, 2));
    const QPointF pts[] = {{6, 7}, {17, 9}, {9, 17}, {18, 19}};
    for (const QPointF& c : pts) {
        // Each cross reaches 2.5 units from its centre on both axes.
        p.drawLine(c - QPointF(2.5, 0), c + QPointF(2.5, 0));
        p.drawLine(c - QPointF(0, 2.5), c + QPointF(0, 2.5));
    }
}

void drawDimensionLines(QPainter& p) {
    dimensionLine(p);
}

void drawPolyline(QPainter& p) {
    accent(p);
    const QPointF pts[] = {{3, 18}, {8, 7}, {14, 15}, {21, 5}};
    // Dots are drawn on every vertex after the polyline, so they sit on top of it.
    p.drawPolyline(pts, 4);
    for (const QPointF& pt : pts)
        dot(p, pt, 1.8);
}

void drawFreehandLines(QPainter& p) {
    accent(p);
    QPainterPath path;
    path.moveTo(3, 17);
    path.cubicTo(6, 3, 10, 22, 14, 10);
    path.cubicTo(16, 4, 19, 8, 21, 5);
    p.drawPath(path);
}

void drawFreehandArea(QPainter& p) {
    p.setPen(pen(kAccent, 1.8));
    p.setBrush(kAccentLight);
    QPainterPath path;
    path.moveTo(5, 12);
    path.cubicTo(4, 3, 15, 2, 19, 7);
    path.cubicTo(23, 12, 17, 14, 18, 18);
    // The third curve ends at the start point (5,12), which closes the filled outline.
    path.cubicTo(19, 22, 7, 22, 5, 12);
    p.drawPath(path);
}

void drawPolygon(QPainter& p) {
    p.setPen(pen(kAccent, 1.8));
    p.setBrush(kAccentLight);
    const QPointF pts[] = {{4, 10}, {11, 3}, {20, 8}, {18, 20}, {7, 19}};
    p.drawPolygon(pts, 5);
    for (const QPointF& pt : pts)
        dot(p, pt, 1.6);
}

void drawCircles(QPainter& p) {
    accent(p);
    p.drawEllipse(QPointF(12, 12), 8, 8);
    ink(p, 1.4);
    // The radius line ends on the circle, since 5.7·√2 ≈ 8.06, close to the radius of 8.
    p.drawLine(QPointF(12, 12), QPointF(17.7, 6.3));
    dot(p, QPointF(12, 12), 1.6);
}

void drawCapillaryWidth(QPainter& p) {
    p.setPen(pen(kRed, 1.8));
    p.drawLine(QPointF(7, 2), QPointF(7, 22));
    p.drawLine(QPointF(17, 2), QPointF(17, 22));
    ink(p, 1.5);
    // Red walls at x 7 and 17. Two arrows from the middle point outwards and stop 1.5 units short
    // of each wall.
    arrow(p, QPointF(12, 12), QPointF(8.5, 12));
    arrow(p, QPointF(12, 12), QPointF(15.5, 12));
}

void drawMeasureLoops(QPainter& p) {
    p.setPen(pen(kRed, 2));
    p.drawPath(hairpin(6, 18, 6, 22));
    ink(p, 1.4);
    // A bracket at y 4 with end ticks at x 3 and 21 spans the width of the hairpin below it.
    p.drawLine(QPointF(3, 4), QPointF(21, 4));
    p.drawLine(QPointF(3, 2), QPointF(3, 6));
    p.drawLine(QPointF(21, 2), QPointF(21, 6));
}

void drawTraceCapillaries(QPainter& p) {
    QPen dashed = pen(kRed, 2);
    dashed.setDashPattern({1.5, 1.5});
    p.setPen(dashed);
    p.drawPath(hairpin(5, 15, 4, 21));
    ink(p, 1.4);
    p.setBrush(kAccent);
    const QPointF tip[] = {{15, 15}, {21, 9}, {22.5, 10.5}, {16.5, 16.5}};
    // A filled four-point shape at the lower right end of the dashed hairpin.
    p.drawPolygon(tip, 4);
}

void drawFindCapillaries(QPainter& p) {
    p.setPen(pen(kRed, 2));
    p.drawPath(hairpin(3, 11, 3, 21));
    magnifier(p, QPointF(14, 11), 5);
    p.setPen(pen(kRed, 1.4));
    // The small hairpin is drawn after magnifier, so it sits on the lens's paper fill.
    p.drawPath(hairpin(12, 16, 8, 14));
}

void drawVoronoi(QPainter& p) {
    ink(p, 1.3);
    p.drawRect(QRectF(3, 3, 18, 18));
    // Ink edges meet at (10,12) and (14,16), with one accent seed point inside each of the four
    // cells.
    p.drawLine(QPointF(3, 10), QPointF(10, 12));
    p.drawLine(QPointF(10, 12), QPointF(12, 3));
    p.drawLine(QPointF(10, 12), QPointF(14, 16));
    p.drawLine(QPointF(14, 16), QPointF(21, 11));
    p.drawLine(QPointF(14, 16), QPointF(12, 21));
    const QPointF seeds[] = {{6, 6}, {16, 7}, {6, 17}, {18, 18}};
    for (const QPointF& s : seeds)
        dot(p, s, 1.6, kAccent);
}

void drawHideDims(QPainter& p) {
    dimensionLine(p);
    redSlash(p);
}

void drawSwitchList(QPainter& p) {
    ink(p, 1.6);
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(3, 4 + i * 3), QPointF(10, 4 + i * 3));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(14, 14 + i * 3), QPointF(21, 14 + i * 3));
    accent(p, 1.8);
    arrow(p, QPointF(7, 14), QPointF(12, 19));
    arrow(p, QPointF(17, 10), QPointF(12, 5));
}

void drawTools(QPainter& p) {
    // A spanner: handle, round head, and a jaw cut out of the head.
    p.setPen(pen(kInk, 3.4));
    p.drawLine(QPointF(4.5, 19.5), QPointF(13, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawEllipse(QPointF(15.5, 8.5), 5.5, 5.5);
    // CompositionMode_Clear makes the rectangle erase the head's pixels to transparent instead of
    // painting over them. save and restore keep this mode and the rotation to the rectangle alone.
    // The rectangle runs from -7 to -0.5 along the rotated y axis, so it passes the head's 5.5
    // radius and opens the jaw at the rim.
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.translate(15.5, 8.5);
    p.rotate(-45);
    p.drawRect(QRectF(-1.8, -7, 3.6, 6.5));
    p.restore();
}

void drawAdjust(QPainter& p) {
    ink(p, 1.6);
    p.drawLine(QPointF(3, 8), QPointF(21, 8));
    p.drawLine(QPointF(3, 16), QPointF(21, 16));
    p.setBrush(kAccent);
    // Accent knobs sit on the two slider lines, one at the left and one at the right.
    p.drawRect(QRectF(7, 5, 4, 6));
    p.drawRect(QRectF(14, 13, 4, 6));
}

void drawEqualise(QPainter& p) {
    ink(p, 1.2);
    p.drawLine(QPointF(2, 21), QPointF(22, 21));
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    // Five 3-unit bars spaced 4 units apart stand on the baseline at y 21.
    for (int i = 0; i < 5; ++i)
        p.drawRect(QRectF(3 + i * 4, 9, 3, 12));
}

void drawHighPass(QPainter& p) {
    ink(p, 1.2);
    p.drawLine(QPointF(3, 21), QPointF(21, 21));
    p.drawLine(QPointF(3, 21), QPointF(3, 3));
    accent(p, 2);
    QPainterPath response;
    response.moveTo(4, 19);
    // The curve stays low, rises between x 10 and 14, then stays flat at y 7 to the right edge.
    response.cubicTo(10, 19, 10, 7, 14, 7);
    response.lineTo(21, 7);
    p.drawPath(response);
}

void drawNegative(QPainter& p) {
    ink(p, 1.4);
    p.setBrush(kPaper);
    p.drawRect(QRectF(3, 3, 18, 18));
    p.setBrush(kInk);
    const QPointF dark[] = {{21, 3}, {21, 21}, {3, 21}};
    // The lower-right half of the white square is covered by a solid ink triangle.
    p.drawPolygon(dark, 3);
}

void drawPanoramic(QPainter& p) {
    ink(p, 1.4);
    p.setBrush(kAccentLight);
    p.drawRect(QRectF(1.5, 7, 21, 10));
    p.setBrush(kAccent);
    const QPointF hills[] = {{1.5, 17}, {7, 10.5}, {11, 14}, {15, 9.5}, {22.5, 17}};
    // The hill polygon shares its bottom corners with the frame, so it fills the lower part of the
    // panorama.
    p.drawPolygon(hills, 5);
}

void drawStartPause(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    // The play triangle is on the left and two ink bars are on the right.
    const QPointF play[] = {{3, 5}, {3, 19}, {12, 12}};
    p.drawPolygon(play, 3);
    p.setBrush(kInk);
    p.drawRect(QRectF(14, 5, 3, 14));
    p.drawRect(QRectF(19, 5, 3, 14));
}

void drawRecord(QPainter& p) {
    p.setPen(pen(kInk, 1.4));
    p.setBrush(kRed);
    // A red disc of radius 7 with an ink outline.
    p.drawEllipse(QPointF(12, 12), 7, 7);
}

void drawPlay(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    const QPointF play[] = {{6, 4}, {6, 20}, {19, 12}};
    p.drawPolygon(play, 3);
}

void drawStepBack(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawRect(QRectF(4, 5, 3, 14));
    p.setBrush(kAccent);
    // The step icons mirror each other: the bar and the triangle swap sides, and each triangle
    // points away from its bar.
    const QPointF tri[] = {{19, 5}, {19, 19}, {9, 12}};
    p.drawPolygon(tri, 3);
}

void drawStepForward(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    const QPointF tri[] = {{5, 5}, {5, 19}, {15, 12}};
    p.drawPolygon(tri, 3);
    p.setBrush(kInk);
    p.drawRect(QRectF(17, 5, 3, 14));
}

void drawLoop(QPainter& p) {
    ink(p, 1.8);
    // Counter-clockwise from 100 degrees round to 40; the head points on along the arc.
    p.drawArc(QRectF(3, 3, 18, 18), 100 * 16, 300 * 16);
    // The tip is the arc's end point at 40 degrees; y is subtracted because arc angles grow
    // counter-clockwise while screen y grows downward. On such a circle the screen tangent at
    // angle θ is (-sin θ, -cos θ), and atan2(-cos θ, -sin θ) turns it into the head's direction.
    // Example: at 40 degrees the tip is near (18.89, 6.21) and the head points up and to the left.
    const double end = 40.0 * kPi / 180;
    const QPointF tip(12 + 9 * std::cos(end), 12 - 9 * std::sin(end));
    arrowHead(p, tip, std::atan2(-std::cos(end), -std::sin(end)), 3.5);
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    // A play triangle drawn inside the loop.
    const QPointF tri[] = {{10, 8.5}, {10, 15.5}, {15.5, 12}};
    p.drawPolygon(tri, 3);
}

void drawAutoMovement(QPainter& p) {
    QPen dashed = pen(QColor(0x9a, 0xa8, 0xb6), 1.4);
    dashed.setDashPattern({2, 1.5});
    p.setPen(dashed);
    // The grey dashed square at (2,2) and the ink square at (9,9) are both 13 units; the arrow
    // covers the 7-unit offset between them along the diagonal.
    p.drawRect(QRectF(2, 2, 13, 13));
    ink(p, 1.6);
    p.drawRect(QRectF(9, 9, 13, 13));
    accent(p, 1.8);
    arrow(p, QPointF(5, 5), QPointF(12, 12));
}

void drawEditRegions(QPainter& p) {
    ink(p, 1.3);
    p.drawRect(QRectF(2, 3, 8, 7));
    p.drawRect(QRectF(14, 3, 8, 7));
    p.drawRect(QRectF(2, 14, 8, 7));
    p.setPen(pen(kAccent, 1.8));
    // Three ink boxes and one accent box, whose opposite corners carry accent dots.
    p.drawRect(QRectF(14, 14, 8, 7));
    dot(p, QPointF(14, 14), 1.6, kAccent);
    dot(p, QPointF(22, 21), 1.6, kAccent);
}

void drawManualCorrection(QPainter& p) {
    ink(p, 1.3);
    p.drawRect(QRectF(2, 2, 14, 14));
    p.setPen(pen(kInk, 1.2));
    p.setBrush(kPaper);
    // A seven-point pointer shape, paper-filled, drawn over the lower right of the square.
    const QPointF cursor[] = {{10, 9},    {10, 22},     {13.2, 18.8}, {15.8, 23},
                              {17.8, 22}, {15.3, 17.8}, {19.5, 17.6}};
    p.drawPolygon(cursor, 7);
}

void drawFcf(QPainter& p) {
    // Each cell's level, 0 to 3, picks a fill from shade. Cells are 6 units, with row r at y 3 +
    // 6r and column c at x 3 + 6c, filling the square from 3 to 21.
    const int level[3][3] = {{1, 3, 2}, {3, 2, 0}, {2, 0, 1}};
    const QColor shade[4] = {kPaper, kAccentLight, QColor(0x7f, 0xb2, 0xe6), kAccent};
    p.setPen(pen(kInk, 1.0));
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            p.setBrush(shade[level[r][c]]);
            p.drawRect(QRectF(3 + c * 6, 3 + r * 6, 6, 6));
        }
    }
}

void drawVelocity(QPainter& p) {
    ink(p, 1.8);
    // The arc starts at 0 and spans 180 degrees, drawing the upper half of the circle centred at
    // (12,15); the line at y 15 closes it, and the red needle starts from that centre.
    p.drawArc(QRectF(2, 5, 20, 20), 0, 180 * 16);
    p.drawLine(QPointF(2, 15), QPointF(22, 15));
    p.setPen(pen(kRed, 2));
    p.drawLine(QPointF(12, 15), QPointF(18, 8));
    dot(p, QPointF(12, 15), 1.8);
}

void drawFlyingSpot(QPainter& p) {
    p.setPen(pen(kAccent, 1.4));
    p.drawLine(QPointF(2, 9), QPointF(11, 9));
    p.drawLine(QPointF(4, 12), QPointF(12, 12));
    p.drawLine(QPointF(2, 15), QPointF(11, 15));
    // Three accent lines at the left lead to a red disc of radius 4.5.
    dot(p, QPointF(16, 12), 4.5, kRed);
}

const std::map<unsigned, Draw>& icons() {
    // A function-local static, built on the first call and shared by every later lookup. std::map
    // keeps ids in ascending order, and if an id appears twice in the list only its first entry is
    // kept.
    static const std::map<unsigned, Draw> table = {
        {ID_FILE_OPEN, drawOpen},
        {ID_FILE_SAVE, drawSave},
        {ID_EDIT_CUT, drawCut},
        {ID_EDIT_COPY, drawCopy},
        {ID_EDIT_PASTE, drawPaste},
        {ID_SMOOTH_SIMPLE, drawSmooth},
        {ID_AVERAGE_OF_SELECTION, drawAverage},
        {ID_TRACE_BRIGHTER, drawBrighter},
        {ID_TRACE_DIMMER, drawDim},
        {ID_REDUCE_FULL_SCALE, drawContrastPlus},
        {ID_INCREASE_FULL_SCALE, drawContrastMinus},
        {ID_VIEW_AUTO_ADJUST, drawAutoContrast},
        {ID_VIEW_HIDE_TRACE, drawHideTrace},
        {ID_DECREASE_BANDWIDTH, drawSlowCbv},
        {ID_INCREASE_BANDWIDTH, drawFastCbv},
        {ID_TOOL_ORIGIN, drawOrigin},
        {ID_TOOL_CROSSHAIR, drawCrosshair},
        {ID_TOOL_PAN, drawPan},
        {ID_ZOOM_IN, drawZoomIn},
        {ID_ZOOM_OUT, drawZoomOut},
        {ID_TOOL_ROI, drawRoi},
        {ID_CIRCULAR_ROI, drawCircularRoi},
        {ID_VIEW_GRID, drawGrid},
        {ID_TIMED_SAVE, drawTimedSave},
        {ID_EDIT_USE_DUST_MASK, drawDustMask},
        {ID_TOOLBAR_MEASUREMENT, drawMeasurement},
        {ID_TOOL_COUNTING, drawCounting},
        {ID_TOOL_DIMENSION_LINES, drawDimensionLines},
        {ID_TOOL_POLYLINE, drawPolyline},
        {ID_TOOL_FREEHAND_LINES, drawFreehandLines},
        {ID_TOOL_FREEHAND_AREA, drawFreehandArea},
        {ID_TOOL_POLYGON, drawPolygon},
        {ID_TOOL_CIRCLE, drawCircles},
        {ID_FIND_CAPILLARY_WIDTH, drawCapillaryWidth},
        {ID_MEASURE_LOOPS, drawMeasureLoops},
        {ID_TOOL_TRACE, drawTraceCapillaries},
        {ID_EDIT_FIND_CAPILLARIES, drawFindCapillaries},
        {ID_VORONOI, drawVoronoi},
        {ID_HIDE_DIMENSIONS, drawHideDims},
        {ID_SWITCH_LIST, drawSwitchList},
        {ID_TOOLBAR_TOOLS, drawTools},
        {ID_EDIT_ADJUST_BRIGHTNESS, drawAdjust},
        {ID_EDIT_EQUALISE, drawEqualise},
        {ID_FILTER_HIGH_PASS, drawHighPass},
        {ID_EDIT_NEGATIVE, drawNegative},
        {ID_PANORAMIC, drawPanoramic},
        {ID_START_PAUSE, drawStartPause},
        {ID_CONTROLS_RECORD_SEQUENCE, drawRecord},
        {ID_PLAY, drawPlay},
        {ID_STEP_BACK, drawStepBack},
        {ID_STEP_FORWARD, drawStepForward},
        {ID_CONTROLS_LOOP, drawLoop},
        {ID_AUTO_MOVEMENT_CORRECTION, drawAutoMovement},
        {ID_EDIT_AMC_REGIONS, drawEditRegions},
        {ID_CORRECT_MOVEMENT, drawManualCorrection},
        {ID_CALCULATE_FCF, drawFcf},
        {ID_CALCULATE_CBV, drawVelocity},
        {ID_FLYING_SPOT, drawFlyingSpot},
    };
    return table;
}

QPixmap render(Draw draw, int size) {
    QPixmap pixmap(size, size);
    // Transparent fill, so the toolbar shows through wherever the draw function paints nothing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Scaling by size/24 lets every draw function use 24-unit coordinates. Example: at 16 pixels
    // the scale is about 0.667, so (12,12) lands at (8,8).
    p.scale(size / 24.0, size / 24.0);
    draw(p);
    return pixmap;
}

QIcon iconFrom(Draw draw) {
    QIcon icon;
    // Drawn at each size rather than scaled, so thin lines stay sharp.
    for (int size : {16, 24, 32, 48})
        icon.addPixmap(render(draw, size));
    return icon;
}

// The program icon is not in the command table: a light disc with a thick red hairpin and two dark
// dots.
void drawProgram(QPainter& p) {
    p.setPen(pen(kInk, 1.2));
    p.setBrush(QColor(0xf6, 0xe0, 0xd2));
    p.drawEllipse(QPointF(12, 12), 11, 11);
    p.setPen(pen(kRed, 2.4));
    p.drawPath(hairpin(7.5, 16.5, 4.5, 20));
    dot(p, QPointF(7.5, 15), 1.3, QColor(0x8a, 0x10, 0x10));
    dot(p, QPointF(16.5, 10), 1.3, QColor(0x8a, 0x10, 0x10));
}

} // namespace

QIcon toolbarIcon(unsigned commandId) {
    auto draw = icons().find(commandId);
    // A command with no entry gets a null QIcon. A found command is drawn again at all four sizes
    // on every call; nothing is cached.
    return draw == icons().end() ? QIcon() : iconFrom(draw->second);
}

bool hasToolbarIcon(unsigned commandId) {
    // A map holds each id at most once, so the count is 0 or 1.
    return icons().count(commandId) != 0;
}

std::vector<unsigned> toolbarIconIds() {
    std::vector<unsigned> ids;
    // The ids come out in the map's ascending order.
    for (const auto& [id, draw] : icons())
        ids.push_back(id);
    return ids;
}

QIcon programIcon() {
    // Rebuilt at all four sizes on every call.
    return iconFrom(drawProgram);
}
