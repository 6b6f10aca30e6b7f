/*
 * Paints a MetafileGrid shape by shape with a QPainter, each point mapped into the target
 * rectangle by the grid's Map.
 */
#include "imagedoc/ui/MetafileGridQt.h"

#include <QPainter>
#include <QPolygonF>

namespace {

QColor colourOf(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

} // namespace

void drawMetafileGrid(QPainter& painter, const MetafileGrid& grid, const CRect& target) {
    // An empty target draws nothing; save and restore keep the pen and brush set here from
    // reaching the caller.
    if (target.IsRectEmpty()) return;
    painter.save();
    for (const MetafileShape& s : grid.shapes) {
        QPolygonF points;
        for (const CPoint& p : s.points) {
            double x = 0.0, y = 0.0;
            grid.Map(p, target, &x, &y);
            points.append(QPointF(x, y));
        }
        // Width 0 is Qt's cosmetic pen: one pixel wide at any scale.
        painter.setPen(s.outlined ? QPen(colourOf(s.pen), 0) : QPen(Qt::NoPen));
        painter.setBrush(s.filled ? QBrush(colourOf(s.brush)) : QBrush(Qt::NoBrush));
        switch (s.kind) {
        case MetafileShape::polyline:
            painter.drawPolyline(points);
            break;
        case MetafileShape::polygon:
            painter.drawPolygon(points);
            break;
        case MetafileShape::rectangle:
            // The first two mapped points span the box; normalized() mends reversed corners, and
            // value() reads a missing point as (0,0).
            painter.drawRect(QRectF(points.value(0), points.value(1)).normalized());
            break;
        case MetafileShape::ellipse:
            painter.drawEllipse(QRectF(points.value(0), points.value(1)).normalized());
            break;
        case MetafileShape::pixel:
            // A pixel uses the pen colour even when the shape is not outlined.
            painter.setPen(QPen(colourOf(s.pen), 0));
            painter.drawPoint(points.value(0));
            break;
        }
    }
    painter.restore();
}
