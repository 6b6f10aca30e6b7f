/*
 * Builds the About dialog from a CAboutDlgData: the product name in bold, fixed version and
 * description lines, a separator, then five memory and disk lines, each tagged with its resource
 * id. registerAboutDialog installs a callback that shows it modally and maps the outcome to IDOK
 * or IDCANCEL.
 */
#include "shell/ui/AboutDlg.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "platform/framework/qt/QtUi.h"
#include "shell/AboutDlgData.h"

namespace {

// Controls keep their resource ids as object names, so a test finds each text.
QLabel* addLabel(QVBoxLayout* layout, const std::string& text, const char* controlId, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    if (controlId != nullptr) label->setObjectName(QLatin1String(controlId));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);
    return label;
}

} // namespace

QDialog* createAboutDialog(const CAboutDlgData& data, QWidget* parent) {
    auto* dialog = new QDialog(parent);
    // The dialog's object name carries its id, like the labels.
    dialog->setObjectName(QStringLiteral("8000"));
    dialog->setWindowTitle(QStringLiteral("About Vantrel"));
    auto* layout = new QVBoxLayout(dialog);

    QLabel* product = addLabel(layout, data.product, "4002", dialog);
    QFont bold = product->font();
    bold.setBold(true);
    product->setFont(bold);
    addLabel(layout, "Version 4.60.0.0", nullptr, dialog);
    addLabel(layout,
             "Capillaroscopy workstation: live video, images, video sequences, "
             "capillary measurements and Doppler velocity.",
             nullptr, dialog)
        ->setWordWrap(true);

    auto* line = new QFrame(dialog);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    addLabel(layout, data.totalPhysical, "4282", dialog);
    addLabel(layout, data.availablePhysical, "4029", dialog);
    addLabel(layout, data.memoryLoad, "4244", dialog);
    addLabel(layout, data.virtualUsed, "4399", dialog);
    addLabel(layout, data.diskFree, "4111", dialog);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    layout->addWidget(buttons);
    // The dialog stays at its layout's size hint, so long texts enlarge it and the user cannot
    // resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    return dialog;
}

void registerAboutDialog() {
    registerDialog<CAboutDlgData>([](CAboutDlgData& data, QWidget* parent) {
        // QPointer is cleared if the dialog is destroyed while exec runs its event loop, so the
        // check below never touches freed memory.
        QPointer<QDialog> dialog = createAboutDialog(data, parent);
        const int result = dialog->exec();
        if (dialog.isNull()) return IDCANCEL; // its parent went away
        // Deleted here because otherwise it would live until its parent dies; each call builds a
        // fresh dialog.
        delete dialog.data();
        // Only the OK button accepts; Escape or closing the window yields Rejected, hence
        // IDCANCEL.
        return result == QDialog::Accepted ? IDOK : IDCANCEL;
    });
}
