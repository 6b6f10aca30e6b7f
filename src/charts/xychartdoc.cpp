#include "charts/xychartdoc.h"

#include "signal/ZZTrace.h"

IMPLEMENT_DYNCREATE(xychartdoc, ZchartDoc)

xychartdoc* theCurrentXYChart = nullptr;

xychartdoc::xychartdoc() = default;

xychartdoc::~xychartdoc() {
    if (theCurrentXYChart == this) theCurrentXYChart = nullptr;
}

ZZTrace* xychartdoc::AddXYTrace(const ZZTrace* trace) {
    if (trace == nullptr) return nullptr;
    ZZTrace* copy = AddTraceCopy(trace, false);
    if (copy == nullptr) return nullptr;
    copy->xyPlot = true;
    UpdateAllViews(nullptr, 0, copy);
    return copy;
}
