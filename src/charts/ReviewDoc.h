#pragma once
// The review chart: a Doppler document over an ordinary chart file (".zz1"), opened by the
// "Chart" template for examining recorded spectra, velocities and raw samples afterwards.

#include "charts/ZcommonTAVDoc.h"

class CReviewDoc : public ZcommonTAVDoc {
    DECLARE_DYNCREATE(CReviewDoc)
public:
    // Chart behaviour flags := 4.
    CReviewDoc();
    ~CReviewDoc() override;
};
