/*
 * Shows a modal dialog that puts a CInputDlg's prompt above an edit line holding its current
 * value. The edited text is written back into the data only when OK accepts the dialog. run builds
 * the dialog on the stack, runs it modally and turns the result into IDOK or IDCANCEL, so Cancel
 * or closing leaves data.m_value as it was.
 */
#include "shell/ui/InputDlgQt.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CInputDlgQt::CInputDlgQt(CInputDlg& data, QWidget* parent) : QDialog(parent), m_data(data) {
    setWindowTitle(QStringLiteral("Input"));
    m_prompt = new QLabel(QString::fromStdString(data.m_prompt), this);
    m_prompt->setObjectName(QStringLiteral("prompt"));
    // Plain text, so any markup characters in the prompt show as typed.
    m_prompt->setTextFormat(Qt::PlainText);
    m_prompt->setWordWrap(true);
    m_value = new QLineEdit(QString::fromStdString(data.m_value), this);
    m_value->setObjectName(QStringLiteral("value"));
    // Selected, so typing at once replaces the old value.
    m_value->selectAll();
    m_value->setFocus();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_value);
    layout->addWidget(buttons);
}

void CInputDlgQt::accept() {
    m_data.m_value = m_value->text().toStdString();
    QDialog::accept();
}

int CInputDlgQt::run(CInputDlg& data, QWidget* parent) {
    CInputDlgQt dialog(data, parent);
    return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}
