/*
 * Draws each trace of an XY chart against the document's first trace, which supplies the x
 * positions and is itself skipped, and makes the view's logic read the cursor height.
 */
#include "charts/ui/xychartvw.h"

#include <QPainter>

#include "charts/ui/ScreenTraceQt.h"
#include "signal/ZZTrace.h"

IMPLEMENT_DYNAMIC(xychartvw, ZchartView)

xychartvw::xychartvw(xychartdoc& doc, QWidget* parent) : ZchartView(doc, parent) {
    logic().readsCursorHeight = true;
}

xychartvw::~xychartvw() = default;

void xychartvw::DrawScreenTrace(CScreenTrace& trace, QPainter& painter, const QRect& chart,
                                int32_t scrollOrigin, int32_t, int32_t) {
    const ZZTrace* xTrace = GetDocument().content.GetFirstTrace();
    if (xTrace == nullptr || trace.trace == xTrace) return;
    painter.save();
    // The canvas origin moves to the chart's bottom-left corner before the trace draws.
    painter.translate(chart.left(), chart.top() + chart.height());
    QtScreenTraceCanvas canvas(painter);
    trace.DrawXY(xTrace, canvas, scrollOrigin);
    painter.restore();
}
