#pragma once
// Screen traces painted with Qt: the canvas the model's drawing routines draw
// through, over a painter whose origin is the chart area's bottom-left corner.

#include <cstdint>
#include <vector>

#include <QLine>
#include <QPoint>
#include <QRect>
#include <QVector>
#include <QtGui/qrgb.h>

#include "charts/ScreenTrace.h"

class QPainter;

class QtScreenTraceCanvas : public CScreenTraceCanvas {
public:
    explicit QtScreenTraceCanvas(QPainter& painter) : m_painter(painter) {}

    void Polyline(COLORREF colour, std::span<const CPoint> points) override;
    void Segments(COLORREF colour, std::span<const CPoint> ends) override;
    // Only the band's columns are wrapped (no copy) and converted, so a spectrum
    // of many narrow bands costs one conversion of its picture, not one per band.
    void StretchIndexed(const SpectrumImage& image, int32_t firstColumn, int32_t columns,
                        const CRect& dest) override;

private:
    void setPen(COLORREF colour);

    QPainter& m_painter;
    std::vector<QPoint> m_points;
    std::vector<QLine> m_lines;
    QVector<QRgb> m_colours;
};

// Draws the absolute pixels [x0, x1) of one screen trace into the chart area
// `chart` (painter coordinates; chart x 0 at its left, chart y 0 just below
// its last row, as the model's chart coordinates have it).
void DrawScreenTrace(QPainter& painter, CScreenTrace& trace, const QRect& chart, int32_t scrollOrigin,
                     int32_t x0, int32_t x1);
