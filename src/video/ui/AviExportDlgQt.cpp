/*
 * Shows the playback rate and frame step of an AVI export and lets the user recompute the rate
 * from the step. The constructor copies the incoming data into m_held, so Recalculate rate works
 * on that copy; take parses both edits into whatever record it is handed.
 */
#include "video/ui/AviExportDlgQt.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/framework/qt/EditFieldsQt.h"

AviExportDlgQt::AviExportDlgQt(CAviExportDlg& data, QWidget* parent)
    : DataDialogQt(data, "Export as AVI", parent), m_held(data) {
    m_rate = namedEdit("rate", QString::number(data.m_rate), this);
    m_step = namedEdit("step", QString::number(data.m_step), this);
    auto* recalculate = new QPushButton(QStringLiteral("Recalculate rate"), this);
    recalculate->setObjectName(QStringLiteral("recalculate"));
    // Not an auto-default button, so Enter in an edit does not trigger a recalculation.
    recalculate->setAutoDefault(false);
    connect(recalculate, &QPushButton::clicked, this, &AviExportDlgQt::recalculateRate);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Playback rate"), this), 0, 0);
    grid->addWidget(m_rate, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("images/second"), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Save every:"), this), 1, 0);
    grid->addWidget(m_step, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("image"), this), 1, 2);
    grid->addWidget(recalculate, 2, 1);
    m_layout->addLayout(grid);
    addButtons();
}

bool AviExportDlgQt::take(CAviExportDlg& data) {
    return takeInt(m_rate, &data.m_rate) && takeInt(m_step, &data.m_step);
}

// The typed values go into a fresh record first; an edit that does not parse ends the press.
void AviExportDlgQt::recalculateRate() {
    CAviExportDlg typed;
    if (!take(typed)) return;
    if (!m_held.recalculateRate(typed.m_rate, typed.m_step)) {
        // m_held refused the pair: the message validate gives for it is shown and the rate edit
        // keeps its text.
        refuse(*typed.validate());
        return;
    }
    m_rate->setText(QString::number(m_held.m_rate));
}

void registerAviExportDialog() {
    registerDataDialog<AviExportDlgQt, CAviExportDlg>();
}
