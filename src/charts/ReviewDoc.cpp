/*
 * Review chart document whose constructor only sets its flags to 4.
 */
#include "charts/ReviewDoc.h"

IMPLEMENT_DYNCREATE(CReviewDoc, ZcommonTAVDoc)

CReviewDoc::CReviewDoc() {
    flags = 4;
}

CReviewDoc::~CReviewDoc() = default;
