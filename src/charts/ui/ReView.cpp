#include "charts/ui/ReView.h"

IMPLEMENT_DYNAMIC(CReView, ZcommonTAVView)

CReView::CReView(CReviewDoc& doc, QWidget* parent) : ZcommonTAVView(doc, parent) {}

CReView::~CReView() = default;
