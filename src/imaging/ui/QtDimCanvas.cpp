#include "imaging/ui/QtDimCanvas.h"

#include <algorithm>
#include <cstdint>

#include <QColor>
#include <QPen>
#include <QRect>
#include <QString>

namespace {

QColor toQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

QPoint toQPoint(CPoint p) {
    return QPoint(p.x, p.y);
}

// A box covers its left and top edges but not its right and bottom ones, as the
// rectangle of a shape always has; one drawn up or left is turned round first. A
// flat box is drawn as the line it is, so the shape stays visible. Corners from a
// damaged file may lie anywhere: the sizes are worked out in 64 bits.
template <class Draw> void drawBox(QPainter& painter, const CRect& box, Draw draw) {
    CRect r = box;
    r.NormalizeRect();
    const int64_t w = int64_t(r.right) - r.left, h = int64_t(r.bottom) - r.top;
    const auto coord = [](int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    if (w < 2 || h < 2) {
        painter.drawLine(QPoint(r.left, r.top),
                         QPoint(coord(std::max<int64_t>(r.left, r.right - int64_t(1))),
                                coord(std::max<int64_t>(r.top, r.bottom - int64_t(1)))));
        return;
    }
    draw(QRect(QPoint(r.left, r.top), QPoint(coord(r.right - int64_t(2)), coord(r.bottom - int64_t(2)))));
}

} // namespace

QtDimCanvas::QtDimCanvas(QPainter& painter) : m_painter(painter) {
    m_painter.save();
    m_painter.setBrush(Qt::NoBrush);
}

QtDimCanvas::~QtDimCanvas() {
    m_painter.restore();
}

void QtDimCanvas::SetPen(COLORREF colour, PenStyle style) {
    QPen pen(toQColor(colour), 1, style == dotted ? Qt::DotLine : Qt::SolidLine);
    pen.setCosmetic(true);
    m_painter.setPen(pen);
}

void QtDimCanvas::MoveTo(CPoint p) {
    m_at = toQPoint(p);
}

void QtDimCanvas::LineTo(CPoint p) {
    const QPoint to = toQPoint(p);
    m_painter.drawLine(m_at, to);
    m_at = to;
}

void QtDimCanvas::Ellipse(const CRect& box) {
    drawBox(m_painter, box, [&](const QRect& r) { m_painter.drawEllipse(r); });
}

void QtDimCanvas::Rectangle(const CRect& box) {
    drawBox(m_painter, box, [&](const QRect& r) { m_painter.drawRect(r); });
}

void QtDimCanvas::TextAt(CPoint p, const std::string& text, COLORREF colour) {
    const QPen pen = m_painter.pen();
    const Qt::BGMode mode = m_painter.backgroundMode();
    m_painter.setBackgroundMode(Qt::TransparentMode);
    m_painter.setPen(toQColor(colour));
    m_painter.drawText(QRect(p.x, p.y, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                       QString::fromStdString(text));
    m_painter.setBackgroundMode(mode);
    m_painter.setPen(pen);
}
