/*
 * Qt forms for the two flow-statistics parameter dialogs, registered with the data-dialog
 * registry. Each is a column of word-wrapped explanations above edit fields and checkboxes, filled
 * from the data when built. take writes the fields back in order and stops at the first number
 * that does not parse. The spectrum form also lowers its high cut-off as soon as the points field
 * is left.
 */
#include "video/ui/SequenceStatisticsDlgsQt.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "platform/framework/qt/DataDialogQt.h"
#include "platform/framework/qt/EditFieldsQt.h"
#include "video/SequenceStatisticsDlgs.h"

namespace {

// Wrapping lets the long explanations break over several lines instead of widening the dialog.
QLabel* wrapped(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setWordWrap(true);
    return label;
}

class FcfParametersDlgQt : public DataDialogQt<CFcfParametersDlg> {
public:
    FcfParametersDlgQt(CFcfParametersDlg& data, QWidget* parent)
        : DataDialogQt(data, "Functional Capillary Flow", parent) {
        // Fifteen significant digits in 'g' form keep almost all of a double, so an untouched
        // field reads back as nearly the same value.
        m_threshold = namedEdit("threshold", QString::number(data.m_values.threshold, 'g', 15), this);
        m_gain = namedEdit("gain", QString::number(data.m_values.gain, 'g', 15), this);
        m_autoThreshold = new QCheckBox(QStringLiteral("Auto threshold"), this);
        m_autoThreshold->setObjectName(QStringLiteral("autoThreshold"));
        // The data holds these flags as integers: any non-zero value ticks the box, and take
        // writes back only 1 or 0.
        m_autoThreshold->setChecked(data.m_autoThreshold != 0);
        m_autoGain = new QCheckBox(QStringLiteral("Auto Gain"), this);
        m_autoGain->setObjectName(QStringLiteral("autoGain"));
        m_autoGain->setChecked(data.m_autoGain != 0);
        m_layout->addWidget(wrapped(
            "Threshold level.  Set a noise level to prevent high flow artifacts for background tissue.",
            this));
        m_layout->addWidget(m_threshold);
        m_layout->addWidget(wrapped(
            "Gain factor to improve image.  It does not change the data or FCF or FCD results.", this));
        m_layout->addWidget(m_gain);
        m_layout->addWidget(m_autoThreshold);
        m_layout->addWidget(m_autoGain);
        addButtons();
    }

private:
    bool take(CFcfParametersDlg& data) override {
        data.m_autoThreshold = m_autoThreshold->isChecked() ? 1 : 0;
        data.m_autoGain = m_autoGain->isChecked() ? 1 : 0;
        // The flags are stored before the numbers, so they are kept even when a number is refused.
        // Because of the short-circuit, the gain is not read once the threshold fails.
        return takeDouble(m_threshold, &data.m_values.threshold) && takeDouble(m_gain, &data.m_values.gain);
    }

    QLineEdit* m_threshold;
    QLineEdit* m_gain;
    QCheckBox* m_autoThreshold;
    QCheckBox* m_autoGain;
};

class FcfSpectrumDlgQt : public DataDialogQt<CFcfSpectrumDlg> {
public:
    FcfSpectrumDlgQt(CFcfSpectrumDlg& data, QWidget* parent)
        : DataDialogQt(data, "Functional Capillary Flow", parent) {
        const FluxParameters& v = data.m_values;
        // The point count and both cut-offs are integers and are shown without a format. Only the
        // threshold gets fifteen digits.
        m_points = namedEdit("points", QString::number(v.nfftpts), this);
        m_threshold = namedEdit("threshold", QString::number(v.threshold, 'g', 15), this);
        m_low = namedEdit("low", QString::number(v.lowCutoff), this);
        m_high = namedEdit("high", QString::number(v.highCutoff), this);
        m_layout->addWidget(
            wrapped("Number of FFT points. Must be a Power of 4.  First n*2 images are used.", this));
        m_layout->addWidget(m_points);
        m_layout->addWidget(wrapped("Movement level threshold, to seperate background from vessels.", this));
        m_layout->addWidget(m_threshold);
        m_layout->addWidget(
            wrapped("Low frequency cutoff.  To remove slow movements.  In number of FFT bins. "
                    "i.e. fps/(2n) ",
                    this));
        m_layout->addWidget(m_low);
        m_layout->addWidget(wrapped(
            "Hgh frequency cutoff.  To remove unwanted fast movements.  In number of FFT bins.", this));
        m_layout->addWidget(m_high);
        addButtons();
        // Leaving the points brings a high cut-off above them down to them.
        connect(m_points, &QLineEdit::editingFinished, this, [this] {
            // Works on a copy of the data, so a half-finished field never reaches m_data before
            // OK. Only the corrected high cut-off is written back to the screen.
            CFcfSpectrumDlg typed = m_data;
            bool points = false, high = false;
            typed.m_values.nfftpts = m_points->text().trimmed().toInt(&points);
            typed.m_values.highCutoff = m_high->text().trimmed().toInt(&high);
            if (!points || !high) return; // OK says what is wrong with them
            // The correction rule lives in the data class; its result is read back from the copy's
            // highCutoff.
            typed.OnPointsKillFocus();
            m_high->setText(QString::number(typed.m_values.highCutoff));
        });
    }

private:
    bool take(CFcfSpectrumDlg& data) override {
        FluxParameters& v = data.m_values;
        // Read in on-screen order, top to bottom: the first field that fails stops the rest, which
        // keep their earlier values in data.
        return takeInt(m_points, &v.nfftpts) && takeDouble(m_threshold, &v.threshold) &&
               takeInt(m_low, &v.lowCutoff) && takeInt(m_high, &v.highCutoff);
    }

    QLineEdit* m_points;
    QLineEdit* m_threshold;
    QLineEdit* m_low;
    QLineEdit* m_high;
};

} // namespace

// Pairs each form with its data class so that showing that data opens this Qt form.
void registerSequenceStatisticsDialogs() {
    registerDataDialog<FcfParametersDlgQt, CFcfParametersDlg>();
    registerDataDialog<FcfSpectrumDlgQt, CFcfSpectrumDlg>();
}
