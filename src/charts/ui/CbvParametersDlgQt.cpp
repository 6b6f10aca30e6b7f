/*
 * Shows the CBV calculation parameters in a Qt dialog and copies them back. The constructor reads
 * the data object's DopplerSettings, plus its own m_threshold, into two radio groups, a form of
 * edits and checks, and an auto-noise group box. take writes the widgets back into the same
 * fields. Radio ids equal each label's position, so a stored method or window number turns on the
 * radio at that index, and checkedId returns it.
 */
#include "charts/ui/CbvParametersDlgQt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>

#include "charts/CbvParametersDlg.h"
#include "platform/framework/qt/DataDialogQt.h"
#include "platform/framework/qt/EditFieldsQt.h"

namespace {

class CbvParametersDlgQt : public DataDialogQt<CCbvParametersDlg> {
public:
    CbvParametersDlgQt(CCbvParametersDlg& data, QWidget* parent)
        : DataDialogQt(data, "CBV calculation parameters", parent) {
        const DopplerSettings& s = data.m_settings;
        auto* radios = new QHBoxLayout;
        // Both radio groups sit side by side in one horizontal row. A cbvMethod of 2 turns on
        // "percent of total power", the third label.
        m_method = radioGroup("method",
                              {"&max frequency shift", "&peak frequency shift", "&percent of total power",
                               "a&verage speed", "&automatic"},
                              s.cbvMethod, radios);
        m_window = radioGroup("window", {"&Rectangular", "&Bartlett", "&Hanning", "Ha&mming", "&Blackman"},
                              s.FFTwindow, radios);
        m_layout->addLayout(radios);

        // threshold belongs to the dialog data itself, not to DopplerSettings. take writes it back
        // to the same place.
        m_threshold = namedEdit("threshold", QString::number(data.m_threshold), this);
        m_nOverThresh = namedEdit("nOverThresh", QString::number(s.nOverThresh), this);
        m_loCutOff = namedEdit("LoCutOff", QString::number(s.LoCutOff), this);
        m_fsLink = namedCheck("FSlinkthreshold", "&Link threshold to Doppler full scale", s.FSlinkthreshold);
        // FSthreshold is a double printed with 15 significant digits. A value such as 0.0123456789
        // therefore shows in full, rather than the six-digit "0.0123457" of the default precision.
        // Left untouched, it reads back as the same value.
        m_fsThreshold = namedEdit("FSthreshold", QString::number(s.FSthreshold, 'g', 15), this);
        m_minThreshold = namedEdit("minThreshold", QString::number(s.minThreshold), this);
        m_ped1 = namedEdit("ped1", QString::number(s.ped1), this);
        m_ped2 = namedEdit("ped2", QString::number(s.ped2), this);
        m_ped3 = namedEdit("ped3", QString::number(s.ped3), this);
        // keepDop is held as a number: any non-zero value checks the box, and take stores 1 or 0.
        m_keepDop = namedCheck("keepDop", "&keep original Doppler", s.keepDop != 0);
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("&threshold"), m_threshold);
        form->addRow(QStringLiteral("no. &over threshold"), m_nOverThresh);
        form->addRow(QStringLiteral("reserved"), m_loCutOff);
        form->addRow(QString(), m_fsLink);
        form->addRow(QStringLiteral("threshold as ratio of FS"), m_fsThreshold);
        form->addRow(QStringLiteral("threshold for DPS HPF"), m_minThreshold);
        form->addRow(QStringLiteral("coeficient at w/4"), m_ped1);
        form->addRow(QStringLiteral("coeficient at w/2"), m_ped2);
        form->addRow(QStringLiteral("coeficient at 3w/4"), m_ped3);
        form->addRow(QString(), m_keepDop);
        m_layout->addLayout(form);

        // The group box owns its form layout, so the three auto-noise widgets are laid out inside
        // it, and the box is added to the dialog as one widget.
        auto* noise = new QGroupBox(QStringLiteral("Auto Noise Threshold"), this);
        auto* noiseForm = new QFormLayout(noise);
        m_autonoise = namedCheck("autonoise", "&Enable", s.autonoise);
        m_noisefloorRC = namedEdit("noisefloorRC", QString::number(s.noisefloorRC), this);
        m_threshOfAv2 = namedEdit("threshOfAv2", QString::number(s.threshOfAv2), this);
        noiseForm->addRow(QString(), m_autonoise);
        noiseForm->addRow(QStringLiteral("auto noise time constant"), m_noisefloorRC);
        noiseForm->addRow(QStringLiteral("Threshold: %noiseSD + noise"), m_threshOfAv2);
        m_layout->addWidget(noise);
        addButtons();
    }

private:
    // Builds a titled column of radios inside a group box and appends the box to row. Each radio's
    // id is its position and its object name is title plus id, e.g. "window3" for "Ha&mming". Only
    // the radio whose id equals checked is turned on, so an out-of-range checked leaves all of
    // them off. The returned group is parented to the box.
    QButtonGroup* radioGroup(const char* title, std::initializer_list<const char*> labels, int checked,
                             QHBoxLayout* row) {
        auto* box = new QGroupBox(QString::fromLatin1(title), this);
        auto* column = new QVBoxLayout(box);
        auto* group = new QButtonGroup(box);
        int id = 0;
        for (const char* label : labels) {
            auto* radio = new QRadioButton(QString::fromLatin1(label), box);
            radio->setObjectName(QStringLiteral("%1%2").arg(QString::fromLatin1(title)).arg(id));
            radio->setChecked(id == checked);
            group->addButton(radio, id++);
            column->addWidget(radio);
        }
        row->addWidget(box);
        return group;
    }

    QCheckBox* namedCheck(const char* name, const char* label, bool on) {
        auto* box = new QCheckBox(QString::fromLatin1(label), this);
        box->setObjectName(QString::fromLatin1(name));
        box->setChecked(on);
        return box;
    }

    // The radio and check values are written first, whatever the edits hold. The edits are then
    // read in form order through takeInt and takeDouble joined by &&. The first edit refused stops
    // the chain, leaves the later fields unchanged and makes take return false.
    bool take(CCbvParametersDlg& data) override {
        DopplerSettings& s = data.m_settings;
        s.cbvMethod = m_method->checkedId();
        s.FFTwindow = m_window->checkedId();
        s.FSlinkthreshold = m_fsLink->isChecked();
        s.keepDop = m_keepDop->isChecked() ? 1 : 0;
        s.autonoise = m_autonoise->isChecked();
        return takeInt(m_threshold, &data.m_threshold) && takeInt(m_nOverThresh, &s.nOverThresh) &&
               takeInt(m_loCutOff, &s.LoCutOff) && takeDouble(m_fsThreshold, &s.FSthreshold) &&
               takeInt(m_minThreshold, &s.minThreshold) && takeInt(m_ped1, &s.ped1) &&
               takeInt(m_ped2, &s.ped2) && takeInt(m_ped3, &s.ped3) &&
               takeInt(m_noisefloorRC, &s.noisefloorRC) && takeInt(m_threshOfAv2, &s.threshOfAv2);
    }

    QButtonGroup* m_method;
    QButtonGroup* m_window;
    QLineEdit* m_threshold;
    QLineEdit* m_nOverThresh;
    QLineEdit* m_loCutOff;
    QCheckBox* m_fsLink;
    QLineEdit* m_fsThreshold;
    QLineEdit* m_minThreshold;
    QLineEdit* m_ped1;
    QLineEdit* m_ped2;
    QLineEdit* m_ped3;
    QCheckBox* m_keepDop;
    QCheckBox* m_autonoise;
    QLineEdit* m_noisefloorRC;
    QLineEdit* m_threshOfAv2;
};

} // namespace

// Pairs this Qt form with the CCbvParametersDlg data class.
void registerCbvParametersDialog() {
    registerDataDialog<CbvParametersDlgQt, CCbvParametersDlg>();
}
