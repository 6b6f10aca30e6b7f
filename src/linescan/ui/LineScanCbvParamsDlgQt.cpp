// The Qt form of dialog 8016 "CBV calculation parameters" (CLineScanCbvParamsDlg).

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>

#include "linescan/LineScanViewCommands.h"
#include "linescan/ui/LineScanViews.h"
#include "platform/framework/qt/DataDialogQt.h"
#include "platform/framework/qt/EditFieldsQt.h"

namespace {

// Edits a CLineScanCbvParamsDlg's settings: the constructor fills one widget per setting from
// data.settings, and take writes them back.
class LineScanCbvParamsDlgQt : public DataDialogQt<CLineScanCbvParamsDlg> {
public:
    LineScanCbvParamsDlgQt(CLineScanCbvParamsDlg& data, QWidget* parent)
        : DataDialogQt(data, "CBV calculation parameters", parent) {
        // Doubles are shown with 15 significant digits, not QString::number's default 6, so a
        // stored value reads back unrounded; the ints use the plain form.
        m_coeflimit = namedEdit("coeflimit", QString::number(data.settings.coeflimit, 'g', 15), this);
        m_gap = namedEdit("gap", QString::number(data.settings.gap), this);
        m_filter = namedEdit("filter", QString::number(data.settings.filter), this);
        m_hipass = check("hipass", "Enable linescan high pass filter", data.settings.hipass);
        m_smoothing = namedEdit("smoothing", QString::number(data.settings.smoothing, 'g', 15), this);
        m_use2D = check("use2D", "Use 2D correlation.", data.settings.use2D);
        m_zeropeak = check("zeropeak", "include zero velocity peaks", data.settings.zeropeak);
        m_correl2velo =
            check("correl2velo", "Draw velocity lines from correlation peaks", data.settings.correl2velo);
        m_correlpeakwindow =
            namedEdit("correlpeakwindow", QString::number(data.settings.correlpeakwindow), this);
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("Correlation coeficient lower acceptable limit"), m_coeflimit);
        form->addRow(QStringLiteral("No. of linescan sample periods between correlations"), m_gap);
        form->addRow(QStringLiteral("No. of correlations to smooth"), m_filter);
        // Check boxes get an empty row label, since their own text names them.
        form->addRow(QString(), m_hipass);
        form->addRow(QStringLiteral("smoothing factor"), m_smoothing);
        form->addRow(QString(), m_use2D);
        form->addRow(QString(), m_zeropeak);
        form->addRow(QString(), m_correl2velo);
        form->addRow(QStringLiteral("Peak detection window (x sample points)"), m_correlpeakwindow);
        m_layout->addLayout(form);

        auto* hough = new QGroupBox(QStringLiteral("Hough transform of linescan"), this);
        // Passing the group box makes this layout the group's own, so the Hough rows land inside
        // the box.
        auto* houghForm = new QFormLayout(hough);
        m_dohough = check("dohough", "Enable Hough calculation", data.settings.dohough);
        m_houghdifthreshold =
            namedEdit("houghdifthreshold", QString::number(data.settings.houghdifthreshold, 'g', 15), this);
        m_houghmin = namedEdit("houghmin", QString::number(data.settings.houghmin, 'g', 15), this);
        m_houghthreshold = namedEdit("houghthreshold", QString::number(data.settings.houghthreshold), this);
        m_houghtol = namedEdit("houghtol", QString::number(data.settings.houghtol), this);
        houghForm->addRow(QString(), m_dohough);
        houghForm->addRow(QStringLiteral("Hough greylevel threshold (no. of Standard deviations)"),
                          m_houghdifthreshold);
        houghForm->addRow(QStringLiteral("minimum velocity"), m_houghmin);
        houghForm->addRow(QStringLiteral("Peak detection noise threshold (% of maximum)"), m_houghthreshold);
        houghForm->addRow(QStringLiteral("minimum peak height (% of maximum)"), m_houghtol);
        m_layout->addWidget(hough);
        // The two ways of drawing velocity lines exclude each other.
        connect(m_dohough, &QCheckBox::toggled, this, [this](bool on) {
            // Only turning a box on clears the other, so both may be off; the states loaded from
            // the settings are shown as they are until a box is toggled.
            if (on) m_correl2velo->setChecked(false);
        });
        connect(m_correl2velo, &QCheckBox::toggled, this, [this](bool on) {
            // Clearing the other box emits toggled(false) there, which its handler ignores, so the
            // two handlers never call each other back and forth.
            if (on) m_dohough->setChecked(false);
        });
        addButtons();
    }

private:
    // The check box is a child of the dialog, carries name as its object name, and takes its label
    // as Latin-1.
    QCheckBox* check(const char* name, const char* label, bool on) {
        auto* box = new QCheckBox(QString::fromLatin1(label), this);
        box->setObjectName(QString::fromLatin1(name));
        box->setChecked(on);
        return box;
    }

    // The check boxes are copied first, so they are written even when an edit then fails to parse.
    bool take(CLineScanCbvParamsDlg& d) override {
        d.settings.hipass = m_hipass->isChecked();
        d.settings.use2D = m_use2D->isChecked();
        d.settings.zeropeak = m_zeropeak->isChecked();
        d.settings.correl2velo = m_correl2velo->isChecked();
        d.settings.dohough = m_dohough->isChecked();
        // && stops at the first edit that fails: if gap holds "abc", filter and every later edit
        // are not read, and take returns false.
        return takeDouble(m_coeflimit, &d.settings.coeflimit) && takeInt(m_gap, &d.settings.gap) &&
               takeInt(m_filter, &d.settings.filter) && takeDouble(m_smoothing, &d.settings.smoothing) &&
               takeInt(m_correlpeakwindow, &d.settings.correlpeakwindow) &&
               takeDouble(m_houghdifthreshold, &d.settings.houghdifthreshold) &&
               takeDouble(m_houghmin, &d.settings.houghmin) &&
               takeInt(m_houghthreshold, &d.settings.houghthreshold) &&
               takeInt(m_houghtol, &d.settings.houghtol);
    }

    // Non-owning pointers to widgets the dialog builds in its constructor.
    QLineEdit* m_coeflimit;
    QLineEdit* m_gap;
    QLineEdit* m_filter;
    QCheckBox* m_hipass;
    QLineEdit* m_smoothing;
    QCheckBox* m_use2D;
    QCheckBox* m_zeropeak;
    QCheckBox* m_correl2velo;
    QLineEdit* m_correlpeakwindow;
    QCheckBox* m_dohough;
    QLineEdit* m_houghdifthreshold;
    QLineEdit* m_houghmin;
    QLineEdit* m_houghthreshold;
    QLineEdit* m_houghtol;
};

} // namespace

// Makes this dialog the one shown for CLineScanCbvParamsDlg data.
void registerLineScanCbvParamsDialog() {
    registerDataDialog<LineScanCbvParamsDlgQt, CLineScanCbvParamsDlg>();
}
