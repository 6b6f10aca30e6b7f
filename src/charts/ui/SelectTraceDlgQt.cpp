/*
 * Shows the entries of a CSelectTraceDlg in a combo box and, on OK, writes the chosen index back
 * into that object. registerSelectTraceDialog ties a modal run of this window to the dialog data
 * type and hands back what exec returns.
 */
#include "charts/ui/SelectTraceDlgQt.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "platform/framework/qt/QtUi.h"

SelectTraceDlgQt::SelectTraceDlgQt(CSelectTraceDlg& data, QWidget* parent) : QDialog(parent), m_data(data) {
    setWindowTitle(QStringLiteral("Select trace"));
    auto* layout = new QVBoxLayout(this);
    m_traces = new QComboBox(this);
    m_traces->setObjectName(QStringLiteral("traces"));
    for (const std::string& entry : m_data.m_entries)
        m_traces->addItem(QString::fromStdString(entry));
    m_traces->setCurrentIndex(m_data.m_selected);
    layout->addWidget(m_traces);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void SelectTraceDlgQt::accept() {
    // Only OK copies the choice back, so Cancel leaves m_selected as it was. done(IDOK) makes exec
    // return IDOK rather than QDialog::Accepted, matching the IDCANCEL that reject gives.
    m_data.m_selected = m_traces->currentIndex();
    done(IDOK);
}

void registerSelectTraceDialog() {
    registerDialog<CSelectTraceDlg>([](CSelectTraceDlg& data, QWidget* parent) {
        SelectTraceDlgQt dialog(data, parent);
        // exec blocks until accept or reject calls done, and returns their IDOK or IDCANCEL.
        return dialog.exec();
    });
}
