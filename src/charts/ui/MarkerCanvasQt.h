#pragma once
// Markers painted with Qt: the marker drawing interface over a painter whose
// origin is the chart area's bottom-left corner (chart coordinates).

#include <QFont>
#include <QPainter>

#include "charts/ChartMarkerItem.h"

class QtMarkerCanvas : public CMarkerCanvas {
public:
    // Text metrics from font; painter may be null for a canvas that only measures.
    QtMarkerCanvas(QPainter* painter, const QFont& font, bool printing = false);

    CSize TextMetrics() const override { return m_metrics; }
    bool IsPrinting() const override { return m_printing; }
    void Line(CPoint from, CPoint to) override;
    void FilledBox(const CRect& box, COLORREF fill) override;
    void Text(CPoint p, const std::string& text, const CRect* clip) override;
    void Invert(const CRect& box) override;

private:
    QPainter* m_painter;
    CSize m_metrics;
    int m_ascent = 0;
    bool m_printing;
};
