/*
 * Builds the Qt windows of three review dialogs and registers them, so running a COutputToDlg,
 * CDopplerContoursDlg or CWindowSizeDlg shows its window. Output-to is a plain row of buttons, and
 * the code it ends with is returned. The other two derive from DataDialogQt and supply take, which
 * copies the edits into the data. The contours dialog edits a copy, m_shown, so maximum and
 * interval can be recomputed from each other while typing without touching the caller's data
 * before take runs.
 */
#include "charts/ui/ReviewDlgsQt.h"

#include <optional>
#include <string>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "charts/ReviewCalculations.h"
#include "platform/framework/qt/DataDialogQt.h"
#include "platform/framework/qt/EditFieldsQt.h"

namespace {

using review::CDopplerContoursDlg;
using review::COutputToDlg;
using review::CWindowSizeDlg;

// Three buttons: each of the first two closes the window with its choice.
class OutputToDlgQt : public QDialog {
public:
    OutputToDlgQt(COutputToDlg& data, QWidget* parent) : QDialog(parent), m_data(data) {
        setWindowTitle(QStringLiteral("Output to..."));
        auto* row = new QHBoxLayout(this);
        auto button = [&](const char* name, const char* text) {
            auto* b = new QPushButton(QString::fromLatin1(text), this);
            b->setObjectName(QString::fromLatin1(name));
            row->addWidget(b);
            return b;
        };
        // Each choice button stores its choice and ends the dialog with IDOK.
        connect(button("newTrace", "Create &new trace"), &QPushButton::clicked, this,
                [this] { choose(COutputToDlg::kNewTrace); });
        connect(button("updateTrace", "&Update an existing trace"), &QPushButton::clicked, this,
                [this] { choose(COutputToDlg::kUpdateExisting); });
        // Cancel, Escape and the close box all reach reject, which ends with IDCANCEL and leaves
        // choice as it was.
        connect(button("cancel", "&Cancel"), &QPushButton::clicked, this, &QDialog::reject);
    }
    // IDCANCEL replaces QDialog's 0, so callers compare exec's result against the same codes as
    // the choices.
    void reject() override { done(IDCANCEL); }

private:
    void choose(int choice) {
        m_data.choice = choice;
        done(IDOK);
    }
    COutputToDlg& m_data;
};

class DopplerContoursDlgQt : public DataDialogQt<CDopplerContoursDlg> {
public:
    DopplerContoursDlgQt(CDopplerContoursDlg& data, QWidget* parent)
        : DataDialogQt(data, "Doppler Contours", parent), m_shown(data) {
        const review::ContoursSettings& s = data.settings;
        m_number = namedEdit("tracenumber", QString::number(s.tracenumber), this);
        m_min = namedEdit("min", QString::number(s.min), this);
        m_interval = namedEdit("interval", QString::number(s.interval), this);
        // The maximum is not stored in the settings; it is derived from them by Maximum().
        m_max = namedEdit("maximum", QString::number(data.Maximum()), this);
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("No of traces"), m_number);
        form->addRow(QStringLiteral("Minimum"), m_min);
        form->addRow(QStringLiteral("Interval"), m_interval);
        form->addRow(QStringLiteral("Maximum"), m_max);
        m_layout->addLayout(form);
        addButtons();
        // The maximum sets the interval; the others set the maximum.
        connect(m_max, &QLineEdit::editingFinished, this, [this] {
            // The other fields are read into m_shown first, so TakeMaximum works on their current
            // values. On success, the interval it sets is shown.
            if (takeFields(m_shown) && takeMaximum(m_shown))
                m_interval->setText(QString::number(m_shown.settings.interval));
        });
        for (QLineEdit* e : {m_number, m_min, m_interval})
            connect(e, &QLineEdit::editingFinished, this, [this] {
                // A field that does not parse leaves the shown maximum as it was.
                if (takeFields(m_shown)) m_max->setText(QString::number(m_shown.Maximum()));
            });
    }

protected:
    // A maximum typed but not yet taken sets the interval before OK takes it.
    bool take(CDopplerContoursDlg& data) override { return takeFields(data) && takeMaximum(data); }

private:
    bool takeMaximum(CDopplerContoursDlg& data) {
        double maximum = 0;
        if (!takeDouble(m_max, &maximum)) return false;
        // A maximum equal to the one the settings already give is accepted without calling
        // TakeMaximum, so the interval stays as typed.
        if (maximum == double(data.Maximum())) return true;
        // A returned message refuses the edit and is shown on the maximum field; no message means
        // the new maximum was taken.
        if (std::optional<std::string> problem = data.TakeMaximum(maximum)) {
            refuseEdit(m_max, problem->c_str());
            return false;
        }
        return true;
    }

    bool takeFields(CDopplerContoursDlg& data) {
        review::ContoursSettings& s = data.settings;
        // The && chain stops at the first field that fails, and fields read before it are already
        // written into data.
        return takeInt(m_number, &s.tracenumber) && takeInt(m_min, &s.min) &&
               takeInt(m_interval, &s.interval);
    }

    CDopplerContoursDlg m_shown; // what the fields hold while they are edited
    QLineEdit* m_number;
    QLineEdit* m_min;
    QLineEdit* m_interval;
    QLineEdit* m_max;
};

class WindowSizeDlgQt : public DataDialogQt<CWindowSizeDlg> {
public:
    WindowSizeDlgQt(CWindowSizeDlg& data, QWidget* parent) : DataDialogQt(data, "Window Size", parent) {
        m_n = namedEdit("halfWidth", QString::number(data.halfWidth), this);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("use window of:"), this));
        row->addWidget(m_n);
        row->addWidget(new QLabel(QStringLiteral("data points"), this));
        m_layout->addLayout(row);
        addButtons();
    }

protected:
    // Only halfWidth is edited; the rest of the data is left as passed in.
    bool take(CWindowSizeDlg& data) override { return takeInt(m_n, &data.halfWidth); }

private:
    QLineEdit* m_n;
};

} // namespace

// Output-to is registered as a function returning the code exec ended with (IDOK or IDCANCEL). The
// other two go through registerDataDialog.
void registerReviewDialogs() {
    registerDialog<COutputToDlg>([](COutputToDlg& data, QWidget* parent) {
        OutputToDlgQt dialog(data, parent);
        return dialog.exec();
    });
    registerDataDialog<DopplerContoursDlgQt, CDopplerContoursDlg>();
    registerDataDialog<WindowSizeDlgQt, CWindowSizeDlg>();
}
