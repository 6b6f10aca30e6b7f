/*
 * Binds the view's three print commands through the message map. All three use imagePrinter, so
 * the settings chosen in the print dialog also apply to direct printing and the preview.
 */
#include "imagedoc/ui/ImagePrintCommands.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "imagedoc/ui/ImagePrintQt.h"
#include "imagedoc/ui/ZBasicView.h"
#include "shell/res/commands.h"

BEGIN_MESSAGE_MAP(ImagePrintCommands, CCmdTarget)
ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_DIRECT, OnFilePrintDirect)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
END_MESSAGE_MAP()

void ImagePrintCommands::OnFilePrint() {
    QPrinter& printer = imagePrinter();
    QPrintDialog dialog(&printer, &m_view);
    // The page prints only when the dialog is accepted; on cancel nothing is drawn.
    if (dialog.exec() == QDialog::Accepted) printImageView(m_view, printer);
}

void ImagePrintCommands::OnFilePrintDirect() {
    printImageView(m_view, imagePrinter());
}

void ImagePrintCommands::OnFilePrintPreview() {
    QPrintPreviewDialog preview(&imagePrinter(), &m_view);
    // The preview emits paintRequested whenever it needs its pages, and each time the view is
    // drawn again onto the preview's printer. m_view as the context ends the connection if the
    // view is destroyed.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &m_view,
                     [this](QPrinter* printer) { printImageView(m_view, *printer); });
    preview.exec();
}
