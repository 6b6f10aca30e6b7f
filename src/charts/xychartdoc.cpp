/*
 * Adds copies of traces flagged for XY plotting, then tells every view about each new copy through
 * the update hint.
 */
#include "charts/xychartdoc.h"

#include "signal/ZZTrace.h"

IMPLEMENT_DYNCREATE(xychartdoc, ZchartDoc)

xychartdoc::xychartdoc() = default;

ZZTrace* xychartdoc::AddXYTrace(const ZZTrace* trace) {
    if (trace == nullptr) return nullptr;
    ZZTrace* copy = AddTraceCopy(trace, false);
    if (copy == nullptr) return nullptr;
    copy->xyPlot = true;
    UpdateAllViews(nullptr, 0, copy);
    return copy;
}
