#pragma once
// The window of an XY chart: the document's first trace gives the x positions and is
// not drawn itself; every other trace is drawn against it. The crosshair and the rulers'
// marks stay at the mouse, and line 2 reads the value at the crosshair's height.

#include "charts/ui/ZchartView.h"
#include "charts/xychartdoc.h"

class xychartvw : public ZchartView {
    Q_OBJECT
    DECLARE_DYNAMIC(xychartvw)
public:
    explicit xychartvw(xychartdoc& doc, QWidget* parent = nullptr);
    ~xychartvw() override;

    void DrawScreenTrace(CScreenTrace& trace, QPainter& painter, const QRect& chart, int32_t scrollOrigin,
                         int32_t x0, int32_t x1) override;
};
