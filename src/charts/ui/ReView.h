#pragma once
// The view of a review chart. Its review state (the trace being recomputed, the trace it
// comes from and the selection the last command started with) lives in the chart view's
// logic: resultTrace, sourceTrace, sourceSelectionStart and sourceSelectionEnd.

#include "charts/ReviewDoc.h"
#include "charts/ui/ZcommonTAVView.h"

class CReView : public ZcommonTAVView {
    Q_OBJECT
    DECLARE_DYNAMIC(CReView)
public:
    explicit CReView(CReviewDoc& doc, QWidget* parent = nullptr);
    ~CReView() override;
};
