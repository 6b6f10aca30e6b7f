/*
 * The Qt form of CCapWidthMethodDlg, built on DataDialogQt: one radio button per entry of kMethods
 * and an edit for the level, filled from the data. On OK, take copies the chosen button and the
 * typed level into the data.
 */
#include "imagedoc/ui/CapWidthMethodDlgQt.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QLineEdit>
#include <QRadioButton>

#include "imagedoc/CapillaryWidth.h"
#include "platform/framework/qt/DataDialogQt.h"
#include "platform/framework/qt/EditFieldsQt.h"
#include "platform/framework/qt/QtUi.h"

namespace {

class CapWidthMethodDlgQt : public DataDialogQt<CCapWidthMethodDlg> {
public:
    CapWidthMethodDlgQt(CCapWidthMethodDlg& data, QWidget* parent)
        : DataDialogQt(data, "Capillary Width Method", parent) {
        m_methods = new QButtonGroup(this);
        // The button ids 0 to 2 equal the method index, so checkedId maps straight to m_method. A
        // stored method outside 0 to 2 starts with no button checked.
        for (int i = 0; i < 3; ++i) {
            auto* b = new QRadioButton(QString::fromLatin1(CCapWidthMethodDlg::kMethods[i]), this);
            b->setObjectName(QStringLiteral("method%1").arg(i));
            b->setChecked(i == data.m_method);
            m_methods->addButton(b, i);
            m_layout->addWidget(b);
        }
        // 15 significant digits show the stored level without rounding it.
        m_level = namedEdit("level", QString::number(data.m_level, 'g', 15), this);
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("level (0-1)"), m_level);
        m_layout->addLayout(form);
        addButtons();
    }

private:
    bool take(CCapWidthMethodDlg& data) override {
        data.m_method = m_methods->checkedId(); // -1 with none chosen: refused by the data
        // take's result is takeDouble's; the method is written before the level is parsed, whether
        // or not parsing succeeds.
        return takeDouble(m_level, &data.m_level);
    }

    QButtonGroup* m_methods;
    QLineEdit* m_level;
};

} // namespace

void registerCapWidthMethodDialog() {
    registerDataDialog<CapWidthMethodDlgQt, CCapWidthMethodDlg>();
}
