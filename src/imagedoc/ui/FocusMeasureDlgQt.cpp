/*
 * CFocusMeasureDlgQt shows the Enable box and four integer fields of a CFocusMeasureDlg held by
 * reference. accept parses all four fields before writing any, so the data changes only when every
 * field is a whole number. run builds the dialog on the stack and runs it, and
 * registerFocusMeasureDialog hands run to QtUi.
 */
#include "imagedoc/ui/FocusMeasureDlgQt.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/base/Log.h"
#include "platform/framework/qt/QtUi.h"

CFocusMeasureDlgQt::CFocusMeasureDlgQt(CFocusMeasureDlg& data, QWidget* parent)
    : QDialog(parent), m_data(data) {
    setWindowTitle(QStringLiteral("Focus Measurement"));
    m_enable = new QCheckBox(QStringLiteral("Enable"), this);
    m_enable->setChecked(data.m_enable);
    auto* form = new QFormLayout;
    // Each field's object name is set to its label, which lets the log message in accept name the
    // field that failed.
    auto edit = [&](const char* label, int32_t value) {
        auto* e = new QLineEdit(QString::number(value), this);
        e->setObjectName(QString::fromLatin1(label));
        form->addRow(QString::fromLatin1(label), e);
        return e;
    };
    m_gap = edit("gap", data.m_gap);
    m_threshold = edit("noise threshold", data.m_threshold);
    m_box = edit("box %", data.m_box);
    m_method = edit("method", data.m_method);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CFocusMeasureDlgQt::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CFocusMeasureDlgQt::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_enable);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void CFocusMeasureDlgQt::accept() {
    int32_t values[4];
    // The order here must match the writes below: values[0] is gap, [1] threshold, [2] box, [3]
    // method.
    QLineEdit* const edits[4] = {m_gap, m_threshold, m_box, m_method};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // Surrounding spaces are trimmed, so " 12 " gives 12. "1.5", an empty field or a number
        // outside int's range set ok to false.
        values[i] = edits[i]->text().trimmed().toInt(&ok);
        if (!ok) {
            LogPrintf("Focus Measurement: %s \"%s\" is no whole number\n", qPrintable(edits[i]->objectName()),
                      qPrintable(edits[i]->text()));
            // The bad field is focused and selected for retyping, and the return keeps the dialog
            // open with the data unchanged.
            ui().MessageBox("Please enter an integer.", MB_OK | MB_ICONEXCLAMATION);
            edits[i]->setFocus();
            edits[i]->selectAll();
            return;
        }
    }
    // The Enable box is written only once all four numbers have parsed, so a refused OK changes
    // nothing.
    m_data.m_enable = m_enable->isChecked();
    m_data.m_gap = values[0];
    m_data.m_threshold = values[1];
    m_data.m_box = values[2];
    m_data.m_method = values[3];
    done(IDOK);
}

void CFocusMeasureDlgQt::reject() {
    done(IDCANCEL);
}

// Static, so that it can be passed to registerDialog as a plain function.
int CFocusMeasureDlgQt::run(CFocusMeasureDlg& data, QWidget* parent) {
    CFocusMeasureDlgQt dialog(data, parent);
    return dialog.exec();
}

void registerFocusMeasureDialog() {
    registerDialog<CFocusMeasureDlg>(&CFocusMeasureDlgQt::run);
}
