/*
 * Gives FCF documents their image view and Qt forms for the two FCF data dialogs, and registers
 * all of them with the framework. registerFcfViews installs a factory under the "fcfdoc" key, and
 * that factory binds a view maker to the template on the Qt main frame; the maker builds an
 * fcfview for each fcfdoc. Each dialog form fills its edits from the data object when it is built.
 * Its take override writes the edits back, and succeeds only when every numeric edit parses.
 */
#include "video/ui/FcfView.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "platform/base/Log.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/qt/DataDialogQt.h"
#include "platform/framework/qt/EditFieldsQt.h"
#include "platform/framework/qt/MDIFrameWndQt.h"
#include "platform/framework/qt/ViewFactory.h"
#include "shell/TemplateTable.h"
#include "video/FcfDlgs.h"
#include "video/FcfDoc.h"

IMPLEMENT_DYNAMIC(fcfview, ZBasicView)

fcfview::fcfview(fcfdoc& doc, QWidget* parent) : ZBasicView(doc, parent), m_doc(doc) {}

void fcfview::ShowPixelStatus() {
    if (!ownsStatusBox() || m_doc.GetImage() == nullptr) return;
    CPoint p = lastPointer();
    ClientToImage(&p);
    setStatusLine(1, m_doc.PixelStatus(p));
}

namespace {

// The object name lets the box be looked up by name, and the parent owns it through Qt's object
// tree.
QCheckBox* namedCheck(const char* name, const char* label, bool on, QWidget* parent) {
    auto* box = new QCheckBox(QString::fromLatin1(label), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(on);
    return box;
}

// Word wrap lets a long label text break over lines instead of widening the dialog.
QLabel* wrapped(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setWordWrap(true);
    return label;
}

class FcfParametersDlgQt : public DataDialogQt<CFcfParametersDlg> {
public:
    FcfParametersDlgQt(CFcfParametersDlg& data, QWidget* parent)
        : DataDialogQt(data, "Functional Capillary Flow", parent) {
        // Format 'g' with precision 15 prints up to 15 significant digits and drops trailing
        // zeros, so 2.5 shows as "2.5".
        m_threshold = namedEdit("threshold", QString::number(data.m_threshold, 'g', 15), this);
        m_gain = namedEdit("gain", QString::number(data.m_gain, 'g', 15), this);
        m_autoThreshold = namedCheck("autoThreshold", "Auto threshold", data.m_autoThreshold, this);
        m_autoGain = namedCheck("autoGain", "Auto Gain", data.m_autoGain, this);
        m_layout->addWidget(wrapped(CFcfParametersDlg::kThresholdLabel, this));
        m_layout->addWidget(m_threshold);
        m_layout->addWidget(wrapped(CFcfParametersDlg::kGainLabel, this));
        m_layout->addWidget(m_gain);
        m_layout->addWidget(m_autoThreshold);
        m_layout->addWidget(m_autoGain);
        addButtons();
    }

private:
    // The check boxes cannot fail, so they are copied first. && stops at the first edit that does
    // not parse, so a bad threshold leaves the gain as it was while the check boxes are already
    // written.
    bool take(CFcfParametersDlg& data) override {
        data.m_autoThreshold = m_autoThreshold->isChecked();
        data.m_autoGain = m_autoGain->isChecked();
        return takeDouble(m_threshold, &data.m_threshold) && takeDouble(m_gain, &data.m_gain);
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
        m_points = namedEdit("points", QString::number(data.m_points), this);
        m_threshold = namedEdit("threshold", QString::number(data.m_threshold, 'g', 15), this);
        m_low = namedEdit("lowCutoff", QString::number(data.m_lowCutoff), this);
        m_high = namedEdit("highCutoff", QString::number(data.m_highCutoff), this);
        // Each label goes directly above its edit in the vertical layout, in this order.
        const std::pair<const char*, QLineEdit*> rows[] = {{CFcfSpectrumDlg::kPointsLabel, m_points},
                                                           {CFcfSpectrumDlg::kThresholdLabel, m_threshold},
                                                           {CFcfSpectrumDlg::kLowLabel, m_low},
                                                           {CFcfSpectrumDlg::kHighLabel, m_high}};
        for (const auto& [label, edit] : rows) {
            m_layout->addWidget(wrapped(label, this));
            m_layout->addWidget(edit);
        }
        // Leaving the points brings a high cut-off above them down to them.
        connect(m_points, &QLineEdit::editingFinished, this, [this] {
            // A default-built scratch object gets only the two typed values, so pointsChanged
            // works on what is in the edits and not on the dialog's data, which only take writes.
            CFcfSpectrumDlg typed;
            bool pointsOk = false, highOk = false;
            typed.m_points = m_points->text().trimmed().toInt(&pointsOk);
            typed.m_highCutoff = m_high->text().trimmed().toInt(&highOk);
            // If either edit does not parse as an integer (for example empty or "12a"), both edits
            // stay as typed.
            if (!pointsOk || !highOk) return;
            // The high edit is rewritten only when pointsChanged reports a change, from the
            // scratch object's updated cut-off.
            if (typed.pointsChanged()) m_high->setText(QString::number(typed.m_highCutoff));
        });
        addButtons();
    }

private:
    // Parses in field order and stops at the first failure; fields before it are already written
    // into data.
    bool take(CFcfSpectrumDlg& data) override {
        return takeInt(m_points, &data.m_points) && takeDouble(m_threshold, &data.m_threshold) &&
               takeInt(m_low, &data.m_lowCutoff) && takeInt(m_high, &data.m_highCutoff);
    }

    QLineEdit* m_points;
    QLineEdit* m_threshold;
    QLineEdit* m_low;
    QLineEdit* m_high;
};

} // namespace

void registerFcfViews() {
    // FCF documents are only ever made by their template: reference the class so it is linked.
    (void)RUNTIME_CLASS(fcfdoc)->m_lpszClassName;
    // The lambda needs the Qt main frame to attach the view maker, so any other frame is only
    // logged and its template gets no views.
    registerViewFactory("fcfdoc", [](CDocTemplate& tmpl, const DocTemplateRow&, CMDIFrameWnd& mainFrame) {
        auto* main = dynamic_cast<CMDIFrameWndQt*>(&mainFrame);
        if (main == nullptr) {
            LogPrintf("fcf views: the main frame is not a Qt frame\n");
            return;
        }
        setViewFactory(tmpl, *main, [](CDocument& doc) -> CViewQt* {
            auto* fcf = dynamic_cast<fcfdoc*>(&doc);
            // A document of another type gets a null view.
            return fcf != nullptr ? new fcfview(*fcf) : nullptr;
        });
    });
    // Ties each form class to its data class, so the framework opens that Qt form for that data
    // type.
    registerDataDialog<FcfParametersDlgQt, CFcfParametersDlg>();
    registerDataDialog<FcfSpectrumDlgQt, CFcfSpectrumDlg>();
}
