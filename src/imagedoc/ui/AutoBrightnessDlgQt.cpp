/*
 * Builds the modeless Auto Brightness window over a CAutoBrightnessDlg that holds the flash
 * controller's parameters and readout texts. The constructor makes eight edits and three readout
 * labels, lays them out, wires the refresh timer and the Apply button, then has the data
 * initialise and copies its parameters and texts onto the controls. While the window is visible
 * the timer calls refresh, which redraws the readouts on every tick but the edits only when the
 * data reports a change. Apply parses each edit back into the parameters before handing them to
 * OnApply; Esc deletes the window.
 */
#include "imagedoc/ui/AutoBrightnessDlgQt.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/framework/qt/EditFieldsQt.h"

namespace {

// The object name lets other code find the edit with findChild.
QLineEdit* edit(const char* name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QLabel* readout(const char* name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

CAutoBrightnessDlgQt::CAutoBrightnessDlgQt(QWidget* parent, CAutoFlashControl& control)
    : QDialog(parent), m_data(control) {
    // Modeless, so the live view stays usable while the window is open.
    setModal(false);
    setWindowTitle(QStringLiteral("Auto Brightness"));
    setObjectName(QStringLiteral("AutoBrightness"));
    m_target = edit("target", this);
    m_goodError = edit("goodError", this);
    m_noTissue = edit("noTissue", this);
    m_flashMin = edit("flashMin", this);
    m_flashMax = edit("flashMax", this);
    m_timeConstant = edit("timeConstant", this);
    m_gain = edit("gain", this);
    m_rows = edit("rows", this);
    m_brightness = readout("brightness", this);
    m_lastGood = readout("lastGood", this);
    m_flash = readout("flash", this);

    auto* grid = new QGridLayout;
    // Label and edit pairs in display order; each becomes one grid row, label in column 0 and edit
    // in column 1, so row 0 is the target and row 7 the measurement lines.
    const std::pair<const char*, QLineEdit*> rows[] = {
        {"Target peak brightness", m_target},
        {"good error range", m_goodError},
        {"no tissue brightness", m_noTissue},
        {"min (usec)", m_flashMin},
        {"max (usec)", m_flashMax},
        {"control RC", m_timeConstant},
        {"gain", m_gain},
        {"measurement lines", m_rows},
    };
    int r = 0;
    for (const auto& [text, box] : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(text), this), r, 0);
        grid->addWidget(box, r++, 1);
    }
    auto* applyButton = new QPushButton(QStringLiteral("Apply"), this);
    applyButton->setObjectName(QStringLiteral("apply"));
    // Without autoDefault, Enter pressed in an edit does not press Apply.
    applyButton->setAutoDefault(false);
    auto* readouts = new QHBoxLayout;
    readouts->addWidget(m_brightness);
    readouts->addWidget(m_lastGood);
    readouts->addWidget(m_flash);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(readouts);
    layout->addWidget(applyButton, 0, Qt::AlignRight);

    // The timer is only configured here; showEvent starts it.
    m_timer.setInterval(CAutoBrightnessDlg::kRefreshMs);
    connect(&m_timer, &QTimer::timeout, this, &CAutoBrightnessDlgQt::refresh);
    connect(applyButton, &QPushButton::clicked, this, &CAutoBrightnessDlgQt::apply);

    // OnInitDialog must run before showFields and showReadouts, which only copy what the data
    // already holds.
    m_data.OnInitDialog();
    showFields();
    showReadouts();
}

void CAutoBrightnessDlgQt::showFields() {
    const AutoFlashParameters& p = m_data.m_params;
    m_target->setText(QString::number(p.target));
    m_goodError->setText(QString::number(p.goodError));
    m_noTissue->setText(QString::number(p.noTissue));
    m_flashMin->setText(QString::number(p.flashMin));
    m_flashMax->setText(QString::number(p.flashMax));
    // Fifteen significant digits instead of QString::number's default six, so 1234567.5 shows as
    // typed rather than as 1.23457e+06.
    m_timeConstant->setText(QString::number(p.timeConstant, 'g', 15));
    m_gain->setText(QString::number(p.gain, 'g', 15));
    // p.rows is formatted the same way as the two doubles.
    m_rows->setText(QString::number(p.rows, 'g', 15));
}

void CAutoBrightnessDlgQt::showReadouts() {
    m_brightness->setText(QString::fromStdString(m_data.m_brightnessText));
    m_lastGood->setText(QString::fromStdString(m_data.m_lastGoodText));
    m_flash->setText(QString::fromStdString(m_data.m_flashText));
}

void CAutoBrightnessDlgQt::refresh() {
    // The edits are rewritten only when OnTimer returns true, so text being typed is not
    // overwritten on ordinary ticks.
    if (m_data.OnTimer()) showFields();
    showReadouts();
}

bool CAutoBrightnessDlgQt::apply() {
    AutoFlashParameters& p = m_data.m_params;
    int32_t rows = 0;
    // The || chain stops at the first edit that does not parse and returns false; parameters taken
    // before it are already in m_data.m_params.
    if (!takeInt(m_target, &p.target) || !takeInt(m_goodError, &p.goodError) ||
        !takeInt(m_noTissue, &p.noTissue) || !takeInt(m_flashMin, &p.flashMin) ||
        !takeInt(m_flashMax, &p.flashMax) || !takeDouble(m_timeConstant, &p.timeConstant) ||
        !takeDouble(m_gain, &p.gain) || !takeInt(m_rows, &rows))
        return false;
    // rows goes through a local int32_t and reaches p.rows only once every edit has parsed.
    p.rows = rows;
    if (m_data.OnApply()) return true;
    // When OnApply refuses, focus and selection move to the measurement lines edit so it can be
    // retyped.
    m_rows->setFocus();
    m_rows->selectAll();
    return false;
}

void CAutoBrightnessDlgQt::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_timer.start();
}

void CAutoBrightnessDlgQt::hideEvent(QHideEvent* event) {
    // Stopping before the base handler means no refresh fires on a hidden window.
    m_timer.stop();
    QDialog::hideEvent(event);
}

void CAutoBrightnessDlgQt::reject() {
    // Focus goes back to the parent first; the base reject then hides the dialog, and deleteLater
    // destroys it once control returns to the event loop, which also clears any QPointer to it.
    if (QWidget* view = parentWidget()) {
        view->activateWindow();
        view->setFocus();
    }
    QDialog::reject();
    deleteLater();
}

CAutoBrightnessDlgQt* showAutoBrightnessDialog(QWidget* liveView) {
    // Created with the default controller argument and shown without waiting; the caller gets the
    // pointer back at once.
    auto* dialog = new CAutoBrightnessDlgQt(liveView);
    dialog->show();
    return dialog;
}
