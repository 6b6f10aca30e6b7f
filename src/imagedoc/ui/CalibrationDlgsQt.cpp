/*
 * Defines the Qt windows for four data dialogs (calibration, units, grid settings and image
 * properties) and registers each one against its data class. Each is a DataDialogQt over a data
 * object: the constructor fills its controls from the data's current fields and ends with
 * addButtons, and the overridden take copies the controls back into a data object, returning false
 * when a number does not parse. The grid settings window also runs a file browse through a copy of
 * the data, and a colour picker whose choice waits in the window until take.
 */
#include "imagedoc/ui/CalibrationDlgsQt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <initializer_list>
#include <utility>

#include "imagedoc/CalibrationDlgs.h"
#include "platform/base/Log.h"
#include "platform/framework/qt/DataDialogQt.h"
#include "platform/framework/qt/EditFieldsQt.h"
#include "platform/framework/qt/QtUi.h"

namespace {

QLineEdit* lineEdit(const char* name, const QString& text, QWidget* parent) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Radio buttons with ids 0.. in a group, checked at `checked`, laid out in `layout`.
QButtonGroup* radios(QWidget* parent, QBoxLayout* layout,
                     std::initializer_list<std::pair<const char*, QString>> buttons, int checked) {
    // Ids follow list order from 0, so the data's index maps straight to a button, e.g. checked 1
    // checks the second; a value outside the list leaves none checked, and checkedId then returns
    // -1.
    auto* group = new QButtonGroup(parent);
    int id = 0;
    for (const auto& [name, text] : buttons) {
        auto* b = new QRadioButton(text, parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setChecked(id == checked);
        group->addButton(b, id++);
        layout->addWidget(b);
    }
    return group;
}

class CalibrateDlgQt : public DataDialogQt<CCalibrateDlg> {
public:
    CalibrateDlgQt(CCalibrateDlg& data, QWidget* parent) : DataDialogQt(data, "Calibrate", parent) {
        auto* hint = new QLabel(QStringLiteral("Create two dimension lines of known true length onto image.  "
                                               "Magnification will be calibrated automatically."),
                                this);
        hint->setWordWrap(true);
        m_layout->addWidget(hint);
        // Line numbers show as integers and lengths with 15 significant digits, each seeded from
        // the data as it stands when the dialog opens.
        m_lineX = lineEdit("lineX", QString::number(data.m_lineX), this);
        m_lengthX = lineEdit("lengthX", QString::number(data.m_lengthX, 'g', 15), this);
        m_lineY = lineEdit("lineY", QString::number(data.m_lineY), this);
        m_lengthY = lineEdit("lengthY", QString::number(data.m_lengthY, 'g', 15), this);
        m_name = lineEdit("name", qs(data.m_name), this);
        // Typing stops at CCalibrateDlg::kMaxName characters.
        m_name->setMaxLength(int(CCalibrateDlg::kMaxName));
        m_store = new QCheckBox(QStringLiteral("&Set as default magnification for new images."), this);
        m_store->setObjectName(QStringLiteral("storeDefault"));
        m_store->setChecked(data.m_storeDefault != 0);
        auto* form = new QFormLayout;
        // Each length row shows the data's unit text beside its edit, under its own object name.
        auto withUnit = [&](QLineEdit* e, const char* name) {
            auto* row = new QHBoxLayout;
            row->addWidget(e);
            auto* unit = new QLabel(qs(data.m_units), this);
            unit->setObjectName(QString::fromLatin1(name));
            row->addWidget(unit);
            return row;
        };
        form->addRow(QStringLiteral("Line for x"), m_lineX);
        form->addRow(QStringLiteral("True length x"), withUnit(m_lengthX, "unitX"));
        form->addRow(QStringLiteral("Line for y"), m_lineY);
        form->addRow(QStringLiteral("True length y"), withUnit(m_lengthY, "unitY"));
        form->addRow(QStringLiteral("Enter name for this calibration result"), m_name);
        m_layout->addLayout(form);
        m_layout->addWidget(m_store);
        addButtons();
    }

private:
    bool take(CCalibrateDlg& d) override {
        // The four numbers are parsed first; if any fails, take returns before the name and
        // default flag are copied, so those keep their earlier values in d.
        if (!takeInt(m_lineX, &d.m_lineX) || !takeDouble(m_lengthX, &d.m_lengthX) ||
            !takeInt(m_lineY, &d.m_lineY) || !takeDouble(m_lengthY, &d.m_lengthY))
            return false;
        d.m_name = m_name->text().toStdString();
        d.m_storeDefault = m_store->isChecked() ? 1 : 0;
        return true;
    }

    QLineEdit *m_lineX, *m_lengthX, *m_lineY, *m_lengthY, *m_name;
    QCheckBox* m_store;
};

class UnitsDlgQt : public DataDialogQt<CUnitsDlg> {
public:
    UnitsDlgQt(CUnitsDlg& data, QWidget* parent) : DataDialogQt(data, "Units", parent) {
        // Button 0 is pixels and button 1 user defined, matching the index kept in m_choice.
        m_choice = radios(
            this, m_layout,
            {{"pixels", QStringLiteral("&Pixels")}, {"userDefined", QStringLiteral("User defined units")}},
            data.m_choice);
        m_units = lineEdit("units", qs(data.m_units), this);
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("user units"), m_units);
        m_layout->addLayout(form);
        addButtons();
    }

private:
    bool take(CUnitsDlg& d) override {
        // Yields -1 when no radio is checked, which happens when the starting choice lay outside
        // 0..1 and the user picked none.
        d.m_choice = m_choice->checkedId();
        d.m_units = m_units->text().toStdString();
        return true;
    }

    QButtonGroup* m_choice;
    QLineEdit* m_units;
};

class GridSettingsDlgQt : public DataDialogQt<CGridSettingsDlg> {
public:
    GridSettingsDlgQt(CGridSettingsDlg& data, QWidget* parent)
        : DataDialogQt(data, "Grid Settings", parent), m_colour(data.m_grid.gridcolour) {
        auto* styleBox = new QGroupBox(QStringLiteral("Style"), this);
        auto* styleLayout = new QVBoxLayout(styleBox);
        m_style = radios(styleBox, styleLayout,
                         {{"lines", QStringLiteral("&lines")},
                          {"points", QStringLiteral("&Points")},
                          {"chalkley", QStringLiteral("&Chalkley Grid")},
                          {"user", QStringLiteral("&User")}},
                         data.m_grid.gridstyle);
        m_userFile = lineEdit("userFile", qs(data.m_grid.userfile), this);
        auto* browse = new QPushButton(QStringLiteral("..."), this);
        browse->setObjectName(QStringLiteral("browse"));
        browse->setAutoDefault(false);
        auto* fileRow = new QHBoxLayout;
        fileRow->addWidget(m_userFile, 1);
        fileRow->addWidget(browse);
        // The file row sits inside the Style box, under the radio buttons.
        styleLayout->addLayout(fileRow);
        m_layout->addWidget(styleBox);

        m_spacing = lineEdit("spacing", QString::number(data.m_grid.gridspacing, 'g', 15), this);
        auto* spacingBox = new QGroupBox(QStringLiteral("Spacing"), this);
        auto* spacingLayout = new QVBoxLayout(spacingBox);
        spacingLayout->addWidget(m_spacing);
        // The second unit button is labelled with the data's user unit text; ids 0 and 1 match
        // gridunits.
        m_units = radios(spacingBox, spacingLayout,
                         {{"unitPixels", QStringLiteral("pixels")}, {"unitUser", qs(data.m_userUnits)}},
                         data.m_grid.gridunits);
        m_layout->addWidget(spacingBox);

        auto* colour = new QPushButton(QStringLiteral("&Colour..."), this);
        colour->setObjectName(QStringLiteral("colour"));
        colour->setAutoDefault(false);
        m_layout->addWidget(colour);
        addButtons();

        connect(browse, &QPushButton::clicked, this, [this] {
            // OnBrowse works on a copy holding the typed file name; only the edit takes its
            // result, and the file reaches the data through take.
            CGridSettingsDlg asked = m_data;
            asked.m_grid.userfile = m_userFile->text().toStdString();
            asked.OnBrowse();
            m_userFile->setText(qs(asked.m_grid.userfile));
        });
        connect(colour, &QPushButton::clicked, this, [this] {
            // The picker opens at the current colour, split into its red, green and blue bytes;
            // cancelling returns an invalid colour, which leaves m_colour unchanged.
            const QColor chosen = QColorDialog::getColor(
                QColor(GetRValue(m_colour), GetGValue(m_colour), GetBValue(m_colour)), this);
            if (chosen.isValid())
                m_colour = RGB(uint8_t(chosen.red()), uint8_t(chosen.green()), uint8_t(chosen.blue()));
        });
    }

private:
    bool take(CGridSettingsDlg& d) override {
        GridSettings& grid = d.m_grid;
        // Style, file, units and colour are written before the spacing is parsed, so a bad spacing
        // returns false with those already in d.
        grid.gridstyle = m_style->checkedId();
        grid.userfile = m_userFile->text().toStdString();
        grid.gridunits = m_units->checkedId();
        grid.gridcolour = m_colour;
        return takeDouble(m_spacing, &grid.gridspacing);
    }

    COLORREF m_colour;
    QButtonGroup* m_style;
    QLineEdit* m_userFile;
    QLineEdit* m_spacing;
    QButtonGroup* m_units;
};

class ImagePropertiesDlgQt : public DataDialogQt<CImagePropertiesDlg> {
public:
    ImagePropertiesDlgQt(CImagePropertiesDlg& data, QWidget* parent)
        : DataDialogQt(data, "Properties", parent) {
        // Only the path and the notes can be edited; the other fields are read-only edits or
        // labels that take never reads.
        m_path = lineEdit("imagePath", qs(data.m_imagePath), this);
        auto shown = [this](const char* name, const std::string& text) {
            QLineEdit* e = lineEdit(name, qs(text), this);
            e->setReadOnly(true);
            return e;
        };
        auto label = [this](const char* name, const std::string& text) {
            auto* l = new QLabel(qs(text), this);
            l->setObjectName(QString::fromLatin1(name));
            return l;
        };
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("Image filename :"), m_path);
        form->addRow(QStringLiteral("Captured :"), shown("captured", data.m_captured));
        form->addRow(label("subject", data.m_subject));
        form->addRow(label("exam", data.m_exam));
        // This row pairs a label for reserved1 with a read-only edit for reserved2.
        form->addRow(label("reserved1", data.m_reserved1), shown("reserved2", data.m_reserved2));
        form->addRow(QStringLiteral("Result"), shown("result", data.m_result));
        form->addRow(label("source", data.m_source));
        m_layout->addLayout(form);
        m_layout->addWidget(new QLabel(QStringLiteral("Notes:"), this));
        // The notes keep CR LF line ends; the edit shows lines.
        m_notes =
            new QPlainTextEdit(qs(data.m_notes).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), this);
        m_notes->setObjectName(QStringLiteral("notes"));
        m_layout->addWidget(m_notes, 1);
        addButtons();
        // Starting size, wide and tall enough for the notes.
        resize(520, 460);
    }

private:
    bool take(CImagePropertiesDlg& d) override {
        d.m_imagePath = m_path->text().toStdString();
        QString notes = m_notes->toPlainText();
        // Any CR LF is first reduced to LF, so the second replace cannot produce CR CR LF;
        // "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
        notes.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        d.m_notes = notes.toStdString();
        return true;
    }

    QLineEdit* m_path;
    QPlainTextEdit* m_notes;
};

} // namespace

void registerCalibrationDialogs() {
    // Pairs each Qt window class with the data class it edits.
    registerDataDialog<CalibrateDlgQt, CCalibrateDlg>();
    registerDataDialog<UnitsDlgQt, CUnitsDlg>();
    registerDataDialog<GridSettingsDlgQt, CGridSettingsDlg>();
    registerDataDialog<ImagePropertiesDlgQt, CImagePropertiesDlg>();
}
