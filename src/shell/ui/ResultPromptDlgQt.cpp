/*
 * Shows a result string in a modal dialog and turns the way it closed into a DoModal-style code.
 * Accept ends it with IDOK and Reject Value with CResultPromptDlg::IDREJECT. Skip Use, and
 * anything else that calls reject(), becomes IDCANCEL through code(). run builds the dialog,
 * blocks in exec() and then reads code().
 */
#include "shell/ui/ResultPromptDlgQt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CResultPromptDlgQt::CResultPromptDlgQt(const CResultPromptDlg& data, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Result"));
    auto* text = new QLabel(QString::fromStdString(data.m_result), this);
    text->setObjectName(QStringLiteral("results"));
    // Plain text, so characters that look like markup in the result are shown exactly as they are.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);

    m_accept = new QPushButton(QStringLiteral("&Accept"), this);
    m_rejectValue = new QPushButton(QStringLiteral("&Reject Value"), this);
    m_skip = new QPushButton(QStringLiteral("&Skip Use"), this);
    // As the default button, Accept is what Enter presses.
    m_accept->setDefault(true);
    // done() with a custom value keeps that value in result(), which code() then reads back.
    connect(m_accept, &QPushButton::clicked, this, [this] { done(IDOK); });
    connect(m_rejectValue, &QPushButton::clicked, this, [this] { done(CResultPromptDlg::IDREJECT); });
    connect(m_skip, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_accept);
    buttons->addWidget(m_rejectValue);
    buttons->addWidget(m_skip);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(buttons);
}

int CResultPromptDlgQt::code() const {
    // reject() ends with QDialog::Rejected (0): Skip Use, Escape, the close box.
    switch (result()) {
    case IDOK:
        return IDOK;
    case CResultPromptDlg::IDREJECT:
        return CResultPromptDlg::IDREJECT;
    default:
        return IDCANCEL;
    }
}

int CResultPromptDlgQt::run(CResultPromptDlg& data, QWidget* parent) {
    CResultPromptDlgQt dialog(data, parent);
    dialog.exec();
    return dialog.code();
}
