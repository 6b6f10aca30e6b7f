#pragma once
// The image view's printing, a command family of the view: Print, Print Direct and Print
// Preview of the view as it shows the image (ImagePrintQt.h).

#include "platform/framework/CmdTarget.h"

class ZBasicView;

class ImagePrintCommands : public CCmdTarget {
public:
    explicit ImagePrintCommands(ZBasicView& view) : m_view(view) {}
    ImagePrintCommands(const ImagePrintCommands&) = delete;
    ImagePrintCommands& operator=(const ImagePrintCommands&) = delete;

    // With the print dialog, without it, and the preview.
    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintPreview();
    DECLARE_MESSAGE_MAP()

private:
    ZBasicView& m_view;
};
