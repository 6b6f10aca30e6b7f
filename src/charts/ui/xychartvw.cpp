#include "charts/ui/xychartvw.h"

#include <cstdio>

#include <QPainter>

#include "charts/ui/ScreenTraceQt.h"
#include "signal/ZZTrace.h"

IMPLEMENT_DYNAMIC(xychartvw, ZchartView)

xychartvw::xychartvw(xychartdoc& doc, QWidget* parent) : ZchartView(doc, parent) {}

xychartvw::~xychartvw() = default;

void xychartvw::DrawScreenTrace(CScreenTrace& trace, QPainter& painter, const QRect& chart,
                                int32_t scrollOrigin, int32_t, int32_t) {
    const ZZTrace* xTrace = GetDocument().content.GetFirstTrace();
    if (xTrace == nullptr || trace.trace == xTrace) return;
    painter.save();
    painter.translate(chart.left(), chart.top() + chart.height());
    QtScreenTraceCanvas canvas(painter);
    trace.DrawXY(xTrace, canvas, scrollOrigin);
    painter.restore();
}

void xychartvw::mouseMoveEvent(QMouseEvent* event) {
    ZchartView::mouseMoveEvent(event);
    if (logic().activeTrace == nullptr) return;
    UpdateRulerMarks();
    ShowYStatus();
}

void xychartvw::UpdateRulerMarks() {
    const ChartViewLogic& l = logic();
    setRulerMarks(l.chartRect.bottom + l.cursorY, l.cursorX);
}

void xychartvw::ShowYStatus() {
    const ChartViewLogic& l = logic();
    const CScreenTrace* st = l.activeScreenTrace();
    if (st == nullptr) return;
    char text[64];
    std::snprintf(text, sizeof text, "y = %.3f ", st->PixelToValue(l.cursorY));
    setStatusLine(2, text + l.activeTrace->yUnits);
}
