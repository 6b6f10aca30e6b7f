#pragma once
// The window of an XY chart: the document's first trace gives the x positions and is
// not drawn itself; every other trace is drawn against it.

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
    // The marks follow the cursor; no trace is looked up.
    void UpdateRulerMarks() override;
    // Line 2: "y = %.3f " and the units, the value at the cursor's height.
    void ShowYStatus() override;

protected:
    // The chart's read-out, then the XY chart's own marks and line 2 over it.
    void mouseMoveEvent(QMouseEvent* event) override;
};
