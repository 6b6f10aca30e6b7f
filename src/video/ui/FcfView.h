#pragma once
// The FCF document's view: an image view whose pixel readout gives the grey value and the
// display gain, and the registration of the FCF template's views and dialogs.

#include "imagedoc/ui/ZBasicView.h"

class fcfdoc;

class fcfview : public ZBasicView {
    Q_OBJECT
    DECLARE_DYNAMIC(fcfview)
public:
    explicit fcfview(fcfdoc& doc, QWidget* parent = nullptr);
    fcfdoc& GetFcfDocument() const { return m_doc; }
    void ShowPixelStatus() override;

private:
    fcfdoc& m_doc;
};

// The FCF template's view factory and the dialogs 8027 and 8028.
void registerFcfViews();
