/*
 * Lays out a form over a CTracePropertiesDlg's fields, lets the user pick the trace colour with
 * QColorDialog, and copies the editable fields back in take. The colour is held in m_colour from
 * construction until take copies it into the data. The Y scaling factor and the Y scale are shown
 * read-only and never taken back, and the length is only a label. registerTracePropertiesDialog
 * ties this form to its data type.
 */
#include "charts/ui/TracePropertiesDlgQt.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "charts/TracePropertiesDlg.h"
#include "platform/framework/qt/DataDialogQt.h"
#include "platform/framework/qt/EditFieldsQt.h"

namespace {

// Uses 15 significant digits in 'g' form, so a value such as 0.000125 or 2.5e-07 shows back as
// written.
QString number(double value) {
    return QString::number(value, 'g', 15);
}

class TracePropertiesDlgQt : public DataDialogQt<CTracePropertiesDlg> {
public:
    TracePropertiesDlgQt(CTracePropertiesDlg& data, QWidget* parent)
        : DataDialogQt(data, "Trace Properties", parent), m_colour(data.m_colour) {
        m_name = namedEdit("name", QString::fromStdString(data.m_name), this);
        m_yUnits = namedEdit("yUnits", QString::fromStdString(data.m_yUnits), this);
        m_xUnits = namedEdit("xUnits", QString::fromStdString(data.m_xUnits), this);
        m_interval = namedEdit("sampleInterval", number(data.m_sampleInterval), this);
        // Shown for reference: the scale of the stored counts is not the user's to change here.
        m_yScale = namedEdit("yScale", number(data.m_yScale), this);
        m_yScale->setReadOnly(true);
        m_yOffset = namedEdit("yOffset", number(data.m_yOffset), this);
        auto* length = new QLabel(QString::fromStdString(data.m_length), this);
        length->setObjectName(QStringLiteral("length"));
        m_timeScale = namedEdit("timeScale", number(data.m_timeScale), this);
        m_valueScale = namedEdit("valueScale", number(data.m_valueScale), this);
        // The Y units per pixel are likewise shown but never read back in take.
        m_valueScale->setReadOnly(true);
        m_start = namedEdit("start", number(data.m_start), this);
        // The integer fields use plain QString::number and come back through takeInt.
        m_offset = namedEdit("offset", QString::number(data.m_offset), this);
        m_yGroup = namedEdit("yGroup", QString::number(data.m_yGroup), this);
        m_points = new QCheckBox(QStringLiteral("points"), this);
        m_points->setObjectName(QStringLiteral("points"));
        m_points->setChecked(data.m_points);
        m_pointSize = namedEdit("pointSize", QString::number(data.m_pointSize), this);
        auto* colour = new QPushButton(QStringLiteral("Colour..."), this);
        colour->setObjectName(QStringLiteral("colour"));
        connect(colour, &QPushButton::clicked, this, [this] { chooseColour(); });

        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("&Name"), m_name);
        form->addRow(QStringLiteral("Y units"), m_yUnits);
        form->addRow(QStringLiteral("X units"), m_xUnits);
        form->addRow(QStringLiteral("X units per data point (sample interval)"), m_interval);
        form->addRow(QStringLiteral("Y scaling factor"), m_yScale);
        form->addRow(QStringLiteral("Y zero adjust"), m_yOffset);
        form->addRow(QStringLiteral("length "), length);
        form->addRow(QStringLiteral("X scale (X units/pixel)"), m_timeScale);
        form->addRow(QStringLiteral("Y scale (Y units/pixel)"), m_valueScale);
        form->addRow(QStringLiteral("start position (X units)"), m_start);
        form->addRow(QStringLiteral("Y offset  (pixels)"), m_offset);
        form->addRow(QStringLiteral("Y group"), m_yGroup);
        // The points check box sits in the label column, with the point-size edit beside it.
        form->addRow(m_points, m_pointSize);
        form->addRow(QString(), colour);
        m_layout->addLayout(form);
        addButtons();
    }

private:
    void chooseColour() {
        // The picker opens on ResolveColour's result for m_colour, split into its red, green and
        // blue bytes.
        const COLORREF shown = ResolveColour(m_colour);
        const QColor chosen =
            QColorDialog::getColor(QColor(GetRValue(shown), GetGValue(shown), GetBValue(shown)), this);
        // QColorDialog::getColor returns an invalid colour when the user cancels, and m_colour
        // then stays as it was.
        if (chosen.isValid())
            m_colour = RGB(uint8_t(chosen.red()), uint8_t(chosen.green()), uint8_t(chosen.blue()));
    }

    bool take(CTracePropertiesDlg& data) override {
        data.m_name = m_name->text().toStdString();
        data.m_yUnits = m_yUnits->text().toStdString();
        data.m_xUnits = m_xUnits->text().toStdString();
        data.m_colour = m_colour;
        data.m_points = m_points->isChecked();
        // The text fields, the colour and the points flag are written first and cannot fail. The
        // && chain stops at the first number that takeDouble or takeInt rejects, leaving later
        // numbers in data untouched.
        return takeDouble(m_interval, &data.m_sampleInterval) && takeDouble(m_yOffset, &data.m_yOffset) &&
               takeDouble(m_timeScale, &data.m_timeScale) && takeDouble(m_start, &data.m_start) &&
               takeInt(m_offset, &data.m_offset) && takeInt(m_yGroup, &data.m_yGroup) &&
               takeInt(m_pointSize, &data.m_pointSize);
    }

    // Holds the colour picked so far; only take copies it into the data.
    COLORREF m_colour;
    QLineEdit* m_name;
    QLineEdit* m_yUnits;
    QLineEdit* m_xUnits;
    QLineEdit* m_interval;
    QLineEdit* m_yScale;
    QLineEdit* m_yOffset;
    QLineEdit* m_timeScale;
    QLineEdit* m_valueScale;
    QLineEdit* m_start;
    QLineEdit* m_offset;
    QLineEdit* m_yGroup;
    QCheckBox* m_points;
    QLineEdit* m_pointSize;
};

} // namespace

void registerTracePropertiesDialog() {
    registerDataDialog<TracePropertiesDlgQt, CTracePropertiesDlg>();
}
