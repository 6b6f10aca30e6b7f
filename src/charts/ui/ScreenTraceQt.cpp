/*
 * Implements the screen-trace canvas on a QPainter. DrawScreenTrace moves the painter's origin,
 * hands a canvas wrapping the painter to the trace's Draw, and restores the painter afterwards.
 * The canvas turns polylines, pairs of segment ends and palette-indexed spectrum bands into Qt
 * calls. It reuses its point, line and colour-table buffers from one call to the next.
 */
#include "charts/ui/ScreenTraceQt.h"

#include <QImage>
#include <QPainter>
#include <QPen>

void QtScreenTraceCanvas::setPen(COLORREF colour) {
    // The colour is resolved through the base class before its bytes are taken.
    const COLORREF rgb = ResolveColour(colour);
    QPen pen(QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)));
    pen.setWidth(0); // one device pixel whatever the transform
    m_painter.setPen(pen);
}

void QtScreenTraceCanvas::Polyline(COLORREF colour, std::span<const CPoint> points) {
    if (points.empty()) return;
    setPen(colour);
    m_points.clear();
    m_points.reserve(points.size());
    for (const CPoint& p : points)
        m_points.emplace_back(p.x, p.y);
    // A single point is drawn as a dot, since a polyline needs at least two points.
    if (m_points.size() == 1)
        m_painter.drawPoint(m_points.front());
    else
        m_painter.drawPolyline(m_points.data(), int(m_points.size()));
}

void QtScreenTraceCanvas::Segments(COLORREF colour, std::span<const CPoint> ends) {
    if (ends.size() < 2) return;
    setPen(colour);
    m_lines.clear();
    // Ends pair as (0,1), (2,3) and so on, and an odd last end is dropped, so 5 ends give 2 lines.
    for (size_t i = 0; i + 1 < ends.size(); i += 2)
        m_lines.emplace_back(ends[i].x, ends[i].y, ends[i + 1].x, ends[i + 1].y);
    m_painter.drawLines(m_lines.data(), int(m_lines.size()));
}

void QtScreenTraceCanvas::StretchIndexed(const SpectrumImage& image, int32_t firstColumn, int32_t columns,
                                         const CRect& dest) {
    // Any band reaching outside the image, or an empty destination, draws nothing; firstColumn 100
    // with 20 columns needs image.columns of at least 120.
    if (columns <= 0 || firstColumn < 0 || firstColumn + columns > image.columns || image.rows <= 0 ||
        dest.Width() <= 0 || dest.Height() <= 0)
        return;
    // Starting at firstColumn with the full stride, each row steps over the whole picture while
    // only the band's columns are read.
    QImage band(image.pixels.data() + firstColumn, columns, image.rows, image.stride,
                QImage::Format_Indexed8);
    // The table always holds all 256 palette entries, refilled from image.colours on each call.
    if (m_colours.size() != 256) m_colours.resize(256);
    for (int i = 0; i < 256; ++i) {
        const COLORREF c = image.colours[size_t(i)];
        m_colours[i] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
    }
    band.setColorTable(m_colours);
    const bool smooth = m_painter.testRenderHint(QPainter::SmoothPixmapTransform);
    // Smoothing is switched off so each index stretches into sharp blocks, and the caller's
    // setting is put back afterwards.
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    m_painter.drawImage(QRect(dest.left, dest.top, dest.Width(), dest.Height()), band);
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

void DrawScreenTrace(QPainter& painter, CScreenTrace& trace, const QRect& chart, int32_t scrollOrigin,
                     int32_t x0, int32_t x1) {
    painter.save();
    // The origin moves to just below the chart's last row: a chart at (10, 20) of size 300×200
    // puts it at (10, 220).
    painter.translate(chart.left(), chart.top() + chart.height());
    QtScreenTraceCanvas canvas(painter);
    trace.Draw(canvas, scrollOrigin, x0, x1);
    painter.restore();
}
