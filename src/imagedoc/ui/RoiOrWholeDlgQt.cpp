/*
 * Shows the choice held in a CRoiOrWholeDlg as two radio buttons, and the button that matches the
 * data's current choice starts checked. The choice is written back only on OK. run builds the
 * dialog over the caller's data, runs it modally and reports IDOK or IDCANCEL, and
 * registerRoiOrWholeDialog makes run the handler for that data type.
 */
#include "imagedoc/ui/RoiOrWholeDlgQt.h"

#include <QDialogButtonBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/framework/qt/QtUi.h"

CRoiOrWholeDlgQt::CRoiOrWholeDlgQt(CRoiOrWholeDlg& data, QWidget* parent) : QDialog(parent), m_data(data) {
    setWindowTitle(QStringLiteral("ROI or whole image"));
    auto* layout = new QVBoxLayout(this);
    m_roi = new QRadioButton(QStringLiteral("Region of interest"), this);
    m_whole = new QRadioButton(QStringLiteral("Whole image"), this);
    (data.choice == CRoiOrWholeDlg::wholeImage ? m_whole : m_roi)->setChecked(true);
    // Any choice other than wholeImage checks the region of interest when the dialog opens.
    layout->addWidget(m_roi);
    layout->addWidget(m_whole);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CRoiOrWholeDlgQt::accept() {
    // Cancel goes through reject rather than here, so the data keeps its old choice.
    m_data.choice = m_whole->isChecked() ? CRoiOrWholeDlg::wholeImage : CRoiOrWholeDlg::regionOfInterest;
    QDialog::accept();
}

int CRoiOrWholeDlgQt::run(CRoiOrWholeDlg& data, QWidget* parent) {
    CRoiOrWholeDlgQt dialog(data, parent);
    // The dialog lives on the stack, so it is gone once exec returns; only the data and the code
    // outlast it.
    return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void registerRoiOrWholeDialog() {
    registerDialog<CRoiOrWholeDlg>(&CRoiOrWholeDlgQt::run);
}
