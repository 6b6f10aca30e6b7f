/*
 * RgbWeightingDlgQt edits the three weights of a CRgbWeightingDlg held by reference. Each field
 * starts with its stored value. accept parses the fields into a copy and writes the copy back only
 * when all three parse. registerDisplayDialogs registers a function that builds the dialog on the
 * stack, runs it modally and returns exec's result.
 */
#include "imagedoc/ui/DisplayDlgsQt.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "imagedoc/RgbWeightingDlg.h"
#include "platform/framework/qt/EditFieldsQt.h"
#include "platform/framework/qt/QtUi.h"

namespace {

class RgbWeightingDlgQt : public QDialog {
public:
    RgbWeightingDlgQt(CRgbWeightingDlg& data, QWidget* parent) : QDialog(parent), m_data(data) {
        setWindowTitle(QStringLiteral("RGB weighting"));
        m_red = weightEdit("red", data.m_red);
        m_green = weightEdit("green", data.m_green);
        m_blue = weightEdit("blue", data.m_blue);
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("&Red weighting"), m_red);
        form->addRow(QStringLiteral("&Green weighting"), m_green);
        form->addRow(QStringLiteral("&Blue weighting"), m_blue);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        // QDialog::accept is virtual, so OK reaches the override below.
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addWidget(buttons);
    }

    void accept() override {
        // Parsing goes into a copy, so a bad field leaves m_data untouched even when earlier
        // fields parsed. For example, with red "0.3" and green "x", taken.m_red becomes 0.3, the
        // function returns at green, and the data keeps its old red.
        CRgbWeightingDlg taken = m_data;
        // || stops at the first field that fails, leaving the later fields unparsed.
        if (!takeDouble(m_red, &taken.m_red) || !takeDouble(m_green, &taken.m_green) ||
            !takeDouble(m_blue, &taken.m_blue))
            return;
        m_data = taken;
        // done with IDOK, not QDialog::accept, so exec returns IDOK; reject likewise gives
        // IDCANCEL.
        done(IDOK);
    }
    void reject() override { done(IDCANCEL); }

private:
    QLineEdit* weightEdit(const char* name, double value) {
        // Up to 15 significant digits, as the weights were stored.
        auto* e = new QLineEdit(QString::number(value, 'g', 15), this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    }

    CRgbWeightingDlg& m_data;
    QLineEdit* m_red;
    QLineEdit* m_green;
    QLineEdit* m_blue;
};

} // namespace

void registerDisplayDialogs() {
    registerDialog<CRgbWeightingDlg>([](CRgbWeightingDlg& data, QWidget* parent) {
        RgbWeightingDlgQt dialog(data, parent);
        // exec returns the code passed to done: IDOK after a successful OK, IDCANCEL from Cancel
        // or Escape.
        return dialog.exec();
    });
}
