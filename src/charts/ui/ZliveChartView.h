#pragma once
// The window of a live chart (grey-level profile, histogram, spectrum row): the chart
// view whose x ruler shows the trace's x units, whenever its filler changes them.

#include "charts/ZliveChartDoc.h"
#include "charts/ui/ZchartView.h"

class ZliveChartView : public ZchartView {
    Q_OBJECT
    DECLARE_DYNAMIC(ZliveChartView)
public:
    explicit ZliveChartView(ZliveChartDoc& doc, QWidget* parent = nullptr);
    ~ZliveChartView() override;

    // The x ruler shows the trace's x units, then the chart view's.
    void OnUpdate(CView* sender, intptr_t hint, CObject* hintObject) override;

private:
    ZliveChartDoc& m_liveDoc;
};
