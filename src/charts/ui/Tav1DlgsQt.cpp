/*
 * Builds the Qt forms for four settings dialogs of the instrument input document and copies their
 * fields back into the dialog data. Each class derives from DataDialogQt, which supplies m_layout,
 * addButtons and the take hook that each form overrides to write its widgets into the data. The
 * input-settings form also keeps its memory labels live: any change to the rate, a duration or the
 * FFT size reads every field quietly into a scratch copy of the data and asks that copy for each
 * buffer's memory text. registerTav1Dialogs ties each form class to its data type.
 */
#include "charts/ui/Tav1DlgsQt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "platform/framework/qt/EditFieldsQt.h"

namespace {

// Indexed by buffer 0 to 2, the same index used for data.enabled, data.duration, memoryText and
// the widget arrays. The keys build object names such as enable_cbv, cbv_h or memory_raw.
const char* const kBufferNames[3] = {"CBV", "Doppler spectrum", "raw"};
const char* const kBufferKeys[3] = {"cbv", "spectrum", "raw"};
// Button id m in m_mode is the index here, so bufferMode 0 is the circular buffer and 1 to 3 stop
// when the CBV, Doppler or raw buffer fills.
const char* const kModes[4] = {"&Use circular buffer", "Stop on &CBV buffer full",
                               "&Stop on Doppler buffer full", "Stop on RA&W buffer full"};

// A whole number from an edit without a message: the memory labels follow what is typed.
bool quietInt(const QLineEdit* box, int* value) {
    bool ok = false;
    const int v = box->text().trimmed().toInt(&ok);
    // *value is written only on success, so a failed parse leaves the caller's field as it was.
    // toInt fails on empty text and on numbers outside int range.
    if (ok) *value = v;
    return ok;
}

} // namespace

CInputSettingsDlgQt::CInputSettingsDlgQt(CInputSettingsDlg& data, QWidget* parent)
    : DataDialogQt(data, "Input settings", parent) {
    // Shown with up to 12 significant digits in 'g' form, so a rate such as 1234.5 appears as
    // typed.
    m_rate = namedEdit("rate", QString::number(data.rate, 'g', 12), this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Recorded Data Rate"), m_rate);
    m_layout->addLayout(form);

    auto* grid = new QGridLayout;
    // Row 0 is the header: the duration label spans the h, m and s columns 2 to 4. Rows 1 to 3
    // hold one buffer each, in kBufferNames order.
    grid->addWidget(new QLabel(QStringLiteral("Duration (H:M:S)"), this), 0, 2, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Memory required"), this), 0, 5);
    for (int b = 0; b < 3; ++b) {
        grid->addWidget(new QLabel(QString::fromLatin1(kBufferNames[b]), this), b + 1, 0);
        m_enabled[b] = new QCheckBox(QStringLiteral("Enable"), this);
        m_enabled[b]->setObjectName(QStringLiteral("enable_%1").arg(kBufferKeys[b]));
        m_enabled[b]->setChecked(data.enabled[size_t(b)]);
        grid->addWidget(m_enabled[b], b + 1, 1);
        const HmsDuration& d = data.duration[size_t(b)];
        const int parts[3] = {d.hours, d.minutes, d.seconds};
        const char* const partNames[3] = {"h", "m", "s"};
        for (int p = 0; p < 3; ++p) {
            m_hms[b][p] = namedEdit(QStringLiteral("%1_%2").arg(kBufferKeys[b], partNames[p]),
                                    QString::number(parts[p]), this);
            grid->addWidget(m_hms[b][p], b + 1, 2 + p);
            // Every keystroke in any of the nine duration edits recomputes all three labels.
            connect(m_hms[b][p], &QLineEdit::textChanged, this, [this] { refreshMemory(); });
        }
        m_memory[b] = new QLabel(this);
        m_memory[b]->setObjectName(QStringLiteral("memory_%1").arg(kBufferKeys[b]));
        grid->addWidget(m_memory[b], b + 1, 5);
    }
    m_layout->addLayout(grid);

    auto* fftBox = new QGroupBox(QStringLiteral("FFT"), this);
    auto* fftRow = new QHBoxLayout(fftBox);
    m_fft64 = new QRadioButton(QStringLiteral("&64 points"), fftBox);
    m_fft256 = new QRadioButton(QStringLiteral("&256 points"), fftBox);
    m_fft64->setObjectName(QStringLiteral("fft64"));
    m_fft256->setObjectName(QStringLiteral("fft256"));
    (data.fft256 ? m_fft256 : m_fft64)->setChecked(true);
    fftRow->addWidget(m_fft64);
    fftRow->addWidget(m_fft256);
    m_layout->addWidget(fftBox);

    auto* modeBox = new QGroupBox(this);
    auto* modeColumn = new QVBoxLayout(modeBox);
    m_mode = new QButtonGroup(this);
    for (int m = 0; m < 4; ++m) {
        auto* radio = new QRadioButton(QString::fromLatin1(kModes[m]), modeBox);
        radio->setObjectName(QStringLiteral("mode%1").arg(m));
        m_mode->addButton(radio, m);
        modeColumn->addWidget(radio);
    }
    // button returns null for an id outside 0 to 3, which leaves no mode checked. checkedId then
    // reads back -1 in take and read.
    if (QAbstractButton* chosen = m_mode->button(data.bufferMode)) chosen->setChecked(true);
    m_layout->addWidget(modeBox);

    connect(m_rate, &QLineEdit::textChanged, this, [this] { refreshMemory(); });
    // Only m_fft64's toggled signal is watched. The two radios are auto-exclusive in one group
    // box, so a switch in either direction toggles m_fft64 as well.
    connect(m_fft64, &QRadioButton::toggled, this, [this] { refreshMemory(); });
    addButtons();
    // Fills the labels once for the starting values, because the connections above fire only on
    // later changes.
    refreshMemory();
}

bool CInputSettingsDlgQt::read(CInputSettingsDlg& data) const {
    bool ok = false;
    const double rate = m_rate->text().trimmed().toDouble(&ok);
    if (!ok) return false;
    // The rate is stored before the durations are checked, so a later failure leaves the target
    // half updated. refreshMemory passes a scratch copy, which it then discards.
    data.rate = rate;
    for (int b = 0; b < 3; ++b) {
        HmsDuration& d = data.duration[size_t(b)];
        if (!quietInt(m_hms[b][0], &d.hours) || !quietInt(m_hms[b][1], &d.minutes) ||
            !quietInt(m_hms[b][2], &d.seconds))
            return false;
        data.enabled[size_t(b)] = m_enabled[b]->isChecked();
    }
    data.fft256 = m_fft256->isChecked();
    // This is -1 when no mode radio is checked.
    data.bufferMode = m_mode->checkedId();
    return true;
}

void CInputSettingsDlgQt::refreshMemory() {
    // Works on a copy, so typing never touches m_data before OK. Fields that read does not set
    // keep their values from m_data.
    CInputSettingsDlg now = m_data;
    const bool ok = read(now);
    for (int b = 0; b < 3; ++b)
        m_memory[b]->setText(ok ? QString::fromStdString(now.memoryText(b)) : QStringLiteral("?"));
}

bool CInputSettingsDlgQt::take(CInputSettingsDlg& data) {
    // Reads the same fields in the same order as read, but through takeDouble and takeInt. It
    // stops at the first field they reject, so the remaining durations, the enabled boxes, the FFT
    // choice and the mode are not written.
    if (!takeDouble(m_rate, &data.rate)) return false;
    for (int b = 0; b < 3; ++b) {
        HmsDuration& d = data.duration[size_t(b)];
        if (!takeInt(m_hms[b][0], &d.hours) || !takeInt(m_hms[b][1], &d.minutes) ||
            !takeInt(m_hms[b][2], &d.seconds))
            return false;
        data.enabled[size_t(b)] = m_enabled[b]->isChecked();
    }
    data.fft256 = m_fft256->isChecked();
    data.bufferMode = m_mode->checkedId();
    return true;
}

CAuxInputsDlgQt::CAuxInputsDlgQt(CAuxInputsDlg& data, QWidget* parent)
    : DataDialogQt(data, "Auxiliary Inputs", parent) {
    // The seven boxes are fixed, so data.names and data.checked must hold at least seven entries
    // each.
    for (int k = 0; k < 7; ++k) {
        m_boxes[k] = new QCheckBox(QString::fromStdString(data.names[size_t(k)]), this);
        m_boxes[k]->setObjectName(QStringLiteral("aux%1").arg(k));
        m_boxes[k]->setChecked(data.checked[size_t(k)]);
        m_layout->addWidget(m_boxes[k]);
    }
    addButtons();
}

bool CAuxInputsDlgQt::take(CAuxInputsDlg& data) {
    // Only the checked states go back; the names serve as labels and are never changed here.
    for (int k = 0; k < 7; ++k)
        data.checked[size_t(k)] = m_boxes[k]->isChecked();
    return true;
}

CInputChannelDlgQt::CInputChannelDlgQt(CInputChannelDlg& data, QWidget* parent)
    : DataDialogQt(data, "Doppler input channel", parent) {
    m_group = new QButtonGroup(this);
    // Radio i gets button id i, so data.choice indexes kLabels. An out-of-range choice leaves no
    // radio checked, and take then writes -1.
    for (int i = 0; i < CInputChannelDlg::kChoices; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(CInputChannelDlg::kLabels[i]), this);
        radio->setObjectName(QStringLiteral("channel%1").arg(i));
        m_group->addButton(radio, i);
        m_layout->addWidget(radio);
    }
    if (QAbstractButton* chosen = m_group->button(data.choice)) chosen->setChecked(true);
    addButtons();
}

bool CInputChannelDlgQt::take(CInputChannelDlg& data) {
    data.choice = m_group->checkedId();
    return true;
}

CHardwareSettingsDlgQt::CHardwareSettingsDlgQt(CHardwareSettingsDlg& data, QWidget* parent)
    : DataDialogQt(data, "Hardware Settings", parent) {
    m_reset = new QCheckBox(QStringLiteral("Always reset FIFO"), this);
    m_reset->setObjectName(QStringLiteral("resetFifo"));
    m_reset->setChecked(data.alwaysResetFifo);
    m_layout->addWidget(m_reset);
    m_layout->addWidget(new QLabel(QString::fromLatin1(CHardwareSettingsDlg::kAddressNote), this));
    m_address = namedEdit("address", QString::number(data.address), this);
    m_layout->addWidget(m_address);
    addButtons();
}

bool CHardwareSettingsDlgQt::take(CHardwareSettingsDlg& data) {
    data.alwaysResetFifo = m_reset->isChecked();
    // alwaysResetFifo is stored even when the address then fails to parse.
    return takeInt(m_address, &data.address);
}

void registerTav1Dialogs() {
    registerDataDialog<CInputSettingsDlgQt, CInputSettingsDlg>();
    registerDataDialog<CAuxInputsDlgQt, CAuxInputsDlg>();
    registerDataDialog<CInputChannelDlgQt, CInputChannelDlg>();
    registerDataDialog<CHardwareSettingsDlgQt, CHardwareSettingsDlg>();
}
