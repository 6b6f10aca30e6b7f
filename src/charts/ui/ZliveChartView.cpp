/*
 * Before the chart view handles a document update, the x ruler takes the x units of the live
 * document's trace, marked as time units or not; with no trace the ruler keeps its units.
 */
#include "charts/ui/ZliveChartView.h"

#include "charts/ui/AxisRulerQt.h"
#include "signal/ZZTrace.h"

IMPLEMENT_DYNAMIC(ZliveChartView, ZchartView)

ZliveChartView::ZliveChartView(ZliveChartDoc& doc, QWidget* parent)
    : ZchartView(doc, parent), m_liveDoc(doc) {}

ZliveChartView::~ZliveChartView() = default;

void ZliveChartView::OnUpdate(CView* sender, intptr_t hint, CObject* hintObject) {
    if (const ZZTrace* trace = m_liveDoc.trace())
        xRuler().SetXUnits(trace->xUnits, IsTimeUnits(trace->xUnits));
    ZchartView::OnUpdate(sender, hint, hintObject);
}
