#include "imagedoc/ui/QtDimCanvas.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>

#include <QChar>
#include <QColor>
#include <QFontMetricsF>
#include <QPen>
#include <QRect>
#include <QStaticText>
#include <QString>
#include <QTransform>

namespace {

QColor toQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

QPoint toQPoint(CPoint p) {
    return QPoint(p.x, p.y);
}

// The laid-out text of one line, kept between paints: a view of thousands of numbered
// dimensions neither shapes nor strokes glyphs on every paint. Valid until the next call.
QStaticText& laidOut(const std::string& line) {
    static std::unordered_map<std::string, QStaticText> kept;
    if (kept.size() > 8192) kept.clear();
    auto it = kept.find(line);
    if (it == kept.end()) {
        QStaticText laid(QString::fromStdString(line));
        laid.setTextFormat(Qt::PlainText);
        it = kept.emplace(line, std::move(laid)).first;
    }
    return it->second;
}

// Whether a and b share a point, edges included.
bool overlap(const QRectF& a, const QRectF& b) {
    return a.left() <= b.right() && a.right() >= b.left() && a.top() <= b.bottom() && a.bottom() >= b.top();
}

// How far a one-pixel line strays from its mapped ends, in device pixels.
constexpr qreal kPenReach = 2;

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

// Shapes are drawn untransformed between their mapped corners: the same pixels at
// 1/1, and at other zooms the raster engine's fast outline instead of a stroked path.
template <class Draw> void drawMapped(QPainter& painter, const QRect& r, Draw draw) {
    const QTransform transform = painter.transform();
    if (transform.type() > QTransform::TxScale) {
        draw(QRectF(r));
        return;
    }
    const QPointF a = transform.map(QPointF(r.topLeft()));
    const QPointF b = transform.map(QPointF(r.x() + r.width(), r.y() + r.height()));
    painter.setTransform(QTransform());
    draw(QRectF(a, b));
    painter.setTransform(transform);
}

} // namespace

QtDimCanvas::QtDimCanvas(QPainter& painter, const QRect& shown) : m_painter(painter), m_shown(shown) {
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
    drawBox(m_painter, box, [&](const QRect& r) {
        drawMapped(m_painter, r, [&](const QRectF& d) { m_painter.drawEllipse(d); });
    });
}

void QtDimCanvas::Rectangle(const CRect& box) {
    drawBox(m_painter, box, [&](const QRect& r) {
        drawMapped(m_painter, r, [&](const QRectF& d) { m_painter.drawRect(d); });
    });
}

void QtDimCanvas::TextAt(CPoint p, const std::string& text, COLORREF colour) {
    // Labels keep their screen size at any zoom, drawn untransformed at the mapped point.
    const QTransform transform = m_painter.transform();
    const QPointF at = transform.map(QPointF(p.x, p.y));
    const QPen pen = m_painter.pen();
    m_painter.setTransform(QTransform());
    m_painter.setPen(toQColor(colour));
    const qreal lineHeight = m_painter.fontMetrics().lineSpacing();
    size_t start = 0;
    for (int line = 0; start <= text.size(); ++line) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start)
            m_painter.drawStaticText(at + QPointF(0, line * lineHeight),
                                     laidOut(text.substr(start, end - start)));
        start = end + 1;
    }
    m_painter.setPen(pen);
    m_painter.setTransform(transform);
}

bool QtDimCanvas::Shows(const CRect& strokes, CPoint textAt, const std::string& text) const {
    if (m_shown.isNull()) return true;
    const QTransform& transform = m_painter.transform();
    const QRectF area(m_shown);
    const QRectF box =
        transform.mapRect(QRectF(QPointF(strokes.left, strokes.top), QPointF(strokes.right, strokes.bottom)));
    if (overlap(box.adjusted(-kPenReach, -kPenReach, kPenReach, kPenReach), area)) return true;
    if (text.empty()) return false;

    // The text runs right and down from its corner, one line per "\n", in screen pixels.
    if (!m_measured) {
        const QFontMetricsF metrics(m_painter.font(), m_painter.device());
        m_lineSpacing = m_painter.fontMetrics().lineSpacing();
        for (size_t c = 0; c < m_advance.size(); ++c)
            m_advance[c] = metrics.horizontalAdvance(QChar(char16_t(' ' + c)));
        m_measured = true;
    }
    // Glyphs may reach a little beyond their advance and line.
    const qreal margin = 2 + m_lineSpacing / 2;
    const QPointF at = transform.map(QPointF(textAt.x, textAt.y));
    if (at.x() - margin > area.right() || at.y() - margin > area.bottom()) return false;
    const qreal lines = qreal(std::count(text.begin(), text.end(), '\n') + 1);
    if (at.y() + lines * m_lineSpacing + margin < area.top()) return false;
    qreal width = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        width = std::max(width, lineWidthBound(text.substr(start, end - start)));
        start = end + 1;
    }
    return at.x() + width + margin >= area.left();
}

qreal QtDimCanvas::lineWidthBound(const std::string& line) const {
    qreal width = 0;
    for (char c : line) {
        if (c < ' ' || c > '~') {
            // Other characters (tabs, other scripts, marks) as the layout that draws them says.
            QStaticText& laid = laidOut(line);
            laid.prepare(QTransform(), m_painter.font());
            return laid.size().width();
        }
        // A pixel more a character for kerning.
        width += m_advance[size_t(c - ' ')] + 1;
    }
    return width;
}
