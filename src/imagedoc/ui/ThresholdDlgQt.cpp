/*
 * A modeless window over CThresholdDlg in which the slider and the number both drive the data.
 * Each control's change goes to the data first. showControls then writes the data's slider
 * position and shown value back into both controls with their signals blocked, so neither write
 * feeds back into the other. Apply and takeFields read the number as typed. From construction the
 * window holds the Threshold slot of the modeless windows, releases it on Close, the close box or
 * Esc, and OpenThresholdDlg reuses a held window.
 */
#include "imagedoc/ui/ThresholdDlgQt.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

CThresholdDlgQt::CThresholdDlgQt(ModelessWindows& windows, QWidget* parent) : QDialog(parent) {
    setModal(false);
    // Closing deletes the object, so no pointer to it may be kept past closeEvent; the slot
    // released there is how callers find it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Threshold"));
    setObjectName(QStringLiteral("Threshold"));

    m_slider = new QSlider(Qt::Vertical, this);
    m_slider->setObjectName(QStringLiteral("slider"));
    // Position 0 at the top stands for the maximum.
    m_slider->setInvertedAppearance(true);
    m_slider->setRange(0, CThresholdDlg::kSliderMax);
    m_value = new QSpinBox(this);
    m_value->setObjectName(QStringLiteral("value"));
    m_value->setRange(0, CThresholdDlg::kSpinMax);
    // The value follows the spin's arrows and the edit when it is left, not every key.
    m_value->setKeyboardTracking(false);
    m_apply = new QPushButton(QStringLiteral("&Apply"), this);
    m_apply->setObjectName(QStringLiteral("apply"));
    // Neither button becomes the default, so Enter in the number commits it without pressing Apply
    // or Close.
    m_apply->setAutoDefault(false);
    m_close = new QPushButton(QStringLiteral("&Close"), this);
    m_close->setObjectName(QStringLiteral("close"));
    m_close->setAutoDefault(false);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_value);
    buttons->addWidget(m_apply);
    buttons->addWidget(m_close);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_slider);
    layout->addLayout(buttons);

    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        m_data.OnSliderMoved(position);
        showControls();
    });
    connect(m_value, &QSpinBox::valueChanged, this, [this](int position) {
        m_data.OnSpinPosition(position);
        showControls();
    });
    connect(m_apply, &QPushButton::clicked, this, &CThresholdDlgQt::apply);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);

    // The data is set up before the controls first show it, and the slot is taken last, once the
    // window is complete.
    m_data.OnInitDialog();
    showControls();
    holdSlot(windows, ModelessSlot::Threshold);
}

void CThresholdDlgQt::showFields() {
    m_data.ShowFields();
    showControls();
}

void CThresholdDlgQt::takeFields() {
    // With keyboard tracking off, text still being edited has not reached value(); interpretText
    // commits it first, so a number typed without leaving the box is the one taken.
    m_value->interpretText();
    m_data.TakeFields(m_value->value());
}

void CThresholdDlgQt::showControls() {
    const QSignalBlocker quietSlider(m_slider);
    const QSignalBlocker quietValue(m_value);
    m_slider->setValue(m_data.m_slider);
    m_value->setValue(m_data.m_shownValue);
}

void CThresholdDlgQt::apply() {
    m_value->interpretText();
    m_data.OnApply(m_value->value());
}

// Esc destroys the window as Close does, instead of only hiding it. A closed window waits
// for the event loop to delete it; the next opening must not find it.
void CThresholdDlgQt::reject() {
    releaseSlot();
    QDialog::reject();
    deleteLater();
}

void CThresholdDlgQt::closeEvent(QCloseEvent* event) {
    releaseSlot();
    QDialog::closeEvent(event);
}

CThresholdDlgQt* OpenThresholdDlg(ModelessWindows& windows, QWidget* parent) {
    // A window that exists is shown and raised again rather than rebuilt, so it keeps its data.
    CThresholdDlgQt* dlg = thresholdDlgIn(&windows);
    if (dlg == nullptr) dlg = new CThresholdDlgQt(windows, parent);
    dlg->show();
    dlg->raise();
    return dlg;
}
