/*
 * Edits an AviCompressorData in place through a modal dialog. The constructor fills a combo box
 * from the data's encoders and three spin boxes from its quality, key-frame and data-rate values.
 * Changing the combo calls updateEnabled, which greys the three boxes for the uncompressed
 * encoder. accept copies the widgets back into the data and asks validate before closing, and run
 * is the entry that registerAviCompressorDialog hands to registerDialog.
 */
#include "imagecore/ui/AviCompressorDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/framework/qt/QtUi.h"

namespace {

// A spin box whose lowest value means "the encoder decides".
QSpinBox* settingBox(int lowest, int highest, int value, const char* name, const QString& suffix,
                     QWidget* parent) {
    // The range is set before the value because a new QSpinBox only allows 0 to 99, so a value
    // such as a data rate of 5000 would otherwise be clamped. At the lowest value the box shows
    // "Default": -1 for quality, 0 for key frames and data rate.
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(lowest, highest);
    box->setSpecialValueText(QStringLiteral("Default"));
    box->setSuffix(suffix);
    box->setValue(value);
    return box;
}

} // namespace

CAviCompressorDlg::CAviCompressorDlg(AviCompressorData& data, QWidget* parent)
    : QDialog(parent), m_data(data) {
    setWindowTitle(QStringLiteral("Video Compression"));
    m_encoder = new QComboBox(this);
    m_encoder->setObjectName(QStringLiteral("encoder"));
    for (const AviEncoderInfo& e : data.encoders)
        m_encoder->addItem(QString::fromStdString(e.description));
    // Set after the items are added, so data.chosen indexes the combo's entries in the order of
    // data.encoders.
    m_encoder->setCurrentIndex(data.chosen);
    m_quality = settingBox(-1, 100, data.quality, "quality", QString(), this);
    m_keyframe = settingBox(0, 10000, data.keyframe, "keyframe", QStringLiteral(" frames"), this);
    m_datarate = settingBox(0, 1000000, data.datarate, "datarate", QStringLiteral(" kbit/s"), this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Compressor:"), m_encoder);
    form->addRow(QStringLiteral("Quality (0-100):"), m_quality);
    form->addRow(QStringLiteral("Key frame every:"), m_keyframe);
    form->addRow(QStringLiteral("Data rate:"), m_datarate);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAviCompressorDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAviCompressorDlg::reject);
    // Connected after the initial index is set, so the explicit updateEnabled call below sets the
    // first state.
    connect(m_encoder, &QComboBox::currentIndexChanged, this, &CAviCompressorDlg::updateEnabled);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    updateEnabled();
}

// Uncompressed frames have nothing to set.
void CAviCompressorDlg::updateEnabled() {
    // The combo index is turned into an encoder through the data, and only the uncompressed one
    // disables the settings.
    const bool raw = m_data.encoderAt(m_encoder->currentIndex()) == kAviUncompressed;
    m_quality->setEnabled(!raw);
    m_keyframe->setEnabled(!raw);
    m_datarate->setEnabled(!raw);
}

// The four fields are copied into the data and its validate is asked. A problem is shown in a
// message box and the dialog stays open; otherwise it closes with IDOK.
void CAviCompressorDlg::accept() {
    m_data.chosen = m_encoder->currentIndex();
    m_data.quality = m_quality->value();
    m_data.keyframe = m_keyframe->value();
    m_data.datarate = m_datarate->value();
    if (std::optional<std::string> problem = m_data.validate()) {
        ui().MessageBox(*problem, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // done with IDOK rather than QDialog::Accepted, so exec in run returns IDOK or IDCANCEL.
    done(IDOK);
}

void CAviCompressorDlg::reject() {
    done(IDCANCEL);
}

int CAviCompressorDlg::run(AviCompressorData& data, QWidget* parent) {
    CAviCompressorDlg dialog(data, parent);
    return dialog.exec();
}

void registerAviCompressorDialog() {
    registerDialog<AviCompressorData>(&CAviCompressorDlg::run);
}
