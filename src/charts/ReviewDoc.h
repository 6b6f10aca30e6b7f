#pragma once
// The review chart: a Doppler document over an ordinary chart file (".zz1"), opened by the
// "Chart" template for examining recorded spectra, velocities and raw samples afterwards.

#include "charts/ZcommonTAVDoc.h"
#include "shell/ContextParts.h"

class CReviewDoc : public ZcommonTAVDoc {
    DECLARE_DYNCREATE(CReviewDoc)
public:
    // The parts of the application context it, its views and its commands use, with
    // its base's.
    static constexpr ContextParts kContextParts =
        ZcommonTAVDoc::kContextParts | ContextParts{ContextPart::UserSettings};
    unsigned contextParts() const override { return kContextParts.bits(); }

    // Chart behaviour flags := 4.
    CReviewDoc();
    ~CReviewDoc() override;
};
