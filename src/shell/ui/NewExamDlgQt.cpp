/*
 * Edits a CNewExamDlg's measurement site and comment in a modal dialog, with the subject line
 * shown read-only. Start copies both edit lines into the data and then runs the data's own
 * validate. A returned problem is shown in a message box and the dialog stays open with the focus
 * on the site. Otherwise the dialog ends with IDOK, and Cancel ends it with IDCANCEL.
 */
#include "shell/ui/NewExamDlgQt.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/framework/Ui.h"
#include "shell/SubjectExam.h"

NewExamDlgQt::NewExamDlgQt(CNewExamDlg& data, QWidget* parent) : QDialog(parent), m_data(data) {
    setWindowTitle(QStringLiteral("New Exam Measurement site"));
    setObjectName(QStringLiteral("NewExam"));

    m_site = new QLineEdit(QString::fromStdString(m_data.m_site), this);
    m_site->setObjectName(QStringLiteral("site"));
    m_comment = new QLineEdit(QString::fromStdString(m_data.m_comment), this);
    m_comment->setObjectName(QStringLiteral("comment"));
    auto* subject = new QLabel(QString::fromStdString(m_data.m_subjectLine), this);
    subject->setObjectName(QStringLiteral("subject"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Subject"), subject);
    form->addRow(QStringLiteral("Measurement Site"), m_site);
    form->addRow(QStringLiteral("comment"), m_comment);

    auto* start = new QPushButton(QStringLiteral("Start"), this);
    start->setObjectName(QStringLiteral("start"));
    // Default, so Enter presses Start and goes through the same check.
    start->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(start);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(start, &QPushButton::clicked, this, &NewExamDlgQt::accept);
    connect(cancel, &QPushButton::clicked, this, &NewExamDlgQt::reject);
}

void NewExamDlgQt::accept() {
    m_data.m_site = m_site->text().toStdString();
    m_data.m_comment = m_comment->text().toStdString();
    // The check reads the data, not the widgets, so both fields are copied first. The data keeps
    // the typed text even when the check fails.
    if (std::optional<std::string> problem = m_data.validate()) {
        ui().MessageBox(*problem, MB_OK | MB_ICONEXCLAMATION);
        m_site->setFocus();
        return;
    }
    // done with IDOK and IDCANCEL, so exec returns these codes instead of QDialog's Accepted or
    // Rejected.
    done(IDOK);
}

// Escape and the close box also reach reject, so every way out other than Start yields IDCANCEL.
void NewExamDlgQt::reject() {
    done(IDCANCEL);
}
