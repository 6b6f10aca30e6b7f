/*
 * Implements the marker drawing interface on a QPainter. The constructor measures the font once,
 * so TextMetrics works even when there is no painter, and every drawing call returns at once when
 * the painter is null. Lines and box outlines use a one-pixel cosmetic black pen. Text is placed
 * by its top-left corner, and inversion flips the destination pixels with a raster operation.
 */
#include "charts/ui/MarkerCanvasQt.h"

#include <QFontMetrics>

namespace {
// Only the red, green and blue bytes are taken, so the result is always fully opaque.
QColor toQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
} // namespace

QtMarkerCanvas::QtMarkerCanvas(QPainter* painter, const QFont& font, bool printing)
    : m_painter(painter), m_printing(printing) {
    const QFontMetrics fm(font);
    // Width is the average character width and height the full line height; a font 7 wide and 16
    // high gives CSize(7, 16).
    m_metrics = CSize(fm.averageCharWidth(), fm.height());
    m_ascent = fm.ascent();
    if (m_painter) m_painter->setFont(font);
}

void QtMarkerCanvas::Line(CPoint from, CPoint to) {
    if (!m_painter) return;
    m_painter->setPen(QPen(Qt::black, 0));
    m_painter->drawLine(from.x, from.y, to.x, to.y);
}

void QtMarkerCanvas::FilledBox(const CRect& box, COLORREF fill) {
    if (!m_painter) return;
    // The outline lies on the box's edges, right and bottom exclusive as Windows draws it.
    m_painter->setPen(QPen(Qt::black, 0));
    m_painter->setBrush(toQColor(fill));
    // Shrinking by one keeps the pen inside the box: a 10×10 box becomes a 9×9 rect whose pen
    // covers columns left through left+9.
    m_painter->drawRect(box.left, box.top, box.Width() - 1, box.Height() - 1);
    // The brush is cleared so that later drawing on the same painter is not filled.
    m_painter->setBrush(Qt::NoBrush);
}

void QtMarkerCanvas::Text(CPoint p, const std::string& text, const CRect* clip) {
    if (!m_painter) return;
    // save/restore keeps the clip and pen set here from leaking into later drawing on the shared
    // painter.
    m_painter->save();
    if (clip)
        m_painter->setClipRect(QRect(clip->left, clip->top, clip->Width(), clip->Height()),
                               Qt::IntersectClip);
    m_painter->setPen(Qt::black);
    // Qt positions text by its baseline, so the top-left point p is moved down by the ascent.
    m_painter->drawText(QPoint(p.x, p.y + m_ascent), QString::fromStdString(text));
    m_painter->restore();
}

void QtMarkerCanvas::Invert(const CRect& box) {
    if (!m_painter) return;
    m_painter->save();
    // NOT-destination ignores the black source colour and flips each pixel, so inverting the same
    // box twice restores it.
    m_painter->setCompositionMode(QPainter::RasterOp_NotDestination);
    m_painter->fillRect(QRect(box.left, box.top, box.Width(), box.Height()), Qt::black);
    m_painter->restore();
}
