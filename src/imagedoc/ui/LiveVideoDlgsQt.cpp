/*
 * Qt forms for four live-video settings, each a DataDialogQt over its data class: the constructor
 * fills named edits or buttons from the data and lays them out, and take() reads them back into
 * the data it is handed, returning false as soon as a field will not parse. Registering each form
 * with its data class lets that data be shown through QtUi. The grab-size form alone keeps a
 * working copy, m_shown, so a click on a unit button can convert the typed size before OK.
 */
#include "imagedoc/ui/LiveVideoDlgsQt.h"

#include <optional>
#include <string>
#include <utility>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "imagedoc/FrameSkipDlg.h"
#include "imagedoc/GrabSizeDlg.h"
#include "imagedoc/SelectCameraDlg.h"
#include "imagedoc/TimedSavesDlg.h"
#include "platform/base/Log.h"
#include "platform/framework/qt/DataDialogQt.h"
#include "platform/framework/qt/EditFieldsQt.h"
#include "platform/framework/qt/QtUi.h"

namespace {

// As the edits show a double: up to 15 significant digits, no trailing zeros.
QString numberText(double v) {
    return QString::number(v, 'g', 15);
}

class TimedSavesDlgQt : public DataDialogQt<CTimedSavesDlg> {
public:
    TimedSavesDlgQt(CTimedSavesDlg& data, QWidget* parent) : DataDialogQt(data, "Timed saves", parent) {
        m_count = namedEdit("count", QString::number(data.m_count), this);
        m_interval = namedEdit("interval", QString::number(data.m_interval), this);
        // Shown for reference: the series is named after the record bar's base name.
        auto* baseName = namedEdit("baseName", QString::fromStdString(data.m_baseName), this);
        // Read-only, and take() never reads it, so only count and interval reach the data.
        baseName->setReadOnly(true);
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("No. of images:"), m_count);
        form->addRow(QStringLiteral("Interval between images (secs):"), m_interval);
        form->addRow(QStringLiteral("Base filename:"), baseName);
        m_layout->addLayout(form);
        addButtons();
    }

private:
    bool take(CTimedSavesDlg& data) override {
        // && stops at the first edit that fails, so a bad count leaves the interval unread.
        return takeInt(m_count, &data.m_count) && takeInt(m_interval, &data.m_interval);
    }

    QLineEdit* m_count;
    QLineEdit* m_interval;
};

class FrameSkipDlgQt : public DataDialogQt<CFrameSkipDlg> {
public:
    FrameSkipDlgQt(CFrameSkipDlg& data, QWidget* parent) : DataDialogQt(data, "Frame Skip", parent) {
        m_skip = namedEdit("skip", QString::number(data.m_skip), this);
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("Number of frames to skip"), m_skip);
        m_layout->addLayout(form);
        addButtons();
    }

private:
    bool take(CFrameSkipDlg& data) override { return takeInt(m_skip, &data.m_skip); }

    QLineEdit* m_skip;
};

class SelectCameraDlgQt : public DataDialogQt<CSelectCameraDlg> {
public:
    SelectCameraDlgQt(CSelectCameraDlg& data, QWidget* parent) : DataDialogQt(data, "Select Camera", parent) {
        m_types = new QButtonGroup(this);
        // One radio button per camera type, its id the type index, so checkedId() maps straight
        // back to m_type; a type outside the range checks no button.
        for (int i = 0; i < CSelectCameraDlg::kTypeCount; ++i) {
            auto* b = new QRadioButton(QString::fromLatin1(CSelectCameraDlg::kTypes[i]), this);
            b->setObjectName(QStringLiteral("type%1").arg(i));
            b->setChecked(i == data.m_type);
            m_types->addButton(b, i);
            m_layout->addWidget(b);
        }
        auto* note = new QLabel(QString::fromLatin1(CSelectCameraDlg::kNote), this);
        note->setWordWrap(true);
        m_layout->addWidget(note);
        addButtons();
    }

private:
    bool take(CSelectCameraDlg& data) override {
        data.m_type = m_types->checkedId(); // -1 with none chosen: refused by the data
        return true;
    }

    QButtonGroup* m_types;
};

class GrabSizeDlgQt : public DataDialogQt<CGrabSizeDlg> {
public:
    GrabSizeDlgQt(CGrabSizeDlg& data, QWidget* parent)
        : DataDialogQt(data, "Grab Image Size", parent), m_shown(data) {
        m_full = new QCheckBox(QStringLiteral("grab full image (ignore settings below)"), this);
        m_full->setObjectName(QStringLiteral("fullImage"));
        m_full->setChecked(data.m_fullImage != 0);
        // Left empty here: showSize() fills both edits once the layout is built.
        m_width = namedEdit("width", QString(), this);
        m_height = namedEdit("height", QString(), this);
        auto* units = new QGroupBox(QStringLiteral("Units"), this);
        auto* unitsLayout = new QVBoxLayout(units);
        m_units = new QButtonGroup(this);
        const std::pair<const char*, int> buttons[] = {{"pixels", CGrabSizeDlg::pixels},
                                                       {"calibrated", CGrabSizeDlg::calibrated}};
        // Button ids are the data's unit constants, so idClicked passes changeUnits the value
        // SetUnits takes and button(m_shown.m_units) finds the one to check.
        for (auto [text, id] : buttons) {
            auto* b = new QRadioButton(QString::fromLatin1(text), units);
            b->setObjectName(QString::fromLatin1(text));
            m_units->addButton(b, id);
            unitsLayout->addWidget(b);
        }
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("width"), m_width);
        form->addRow(QStringLiteral("Height"), m_height);
        m_layout->addWidget(m_full);
        m_layout->addLayout(form);
        m_layout->addWidget(units);
        addButtons();
        showSize();
        // Only clicks reach changeUnits: setChecked in showSize() emits no idClicked.
        connect(m_units, &QButtonGroup::idClicked, this, &GrabSizeDlgQt::changeUnits);
    }

private:
    // The values the user typed, converted into the units clicked.
    void changeUnits(int units) {
        // A copy, so a failed parse leaves m_shown and the shown units as they were.
        CGrabSizeDlg typed = m_shown;
        if (!takeSize(typed)) {
            // The edit at fault keeps its text for retyping; the units stay.
            m_units->button(m_shown.m_units)->setChecked(true);
            return;
        }
        // SetUnits converts width and height into the new units; an m_units left unchanged means
        // it converted nothing.
        typed.SetUnits(units);
        if (typed.m_units != units) {
            // The data converts nothing without a usable scale; its validation says why.
            CGrabSizeDlg asked = typed;
            asked.m_units = units;
            if (std::optional<std::string> problem = asked.validate()) refuse(*problem);
        }
        m_shown = typed;
        showSize();
    }
    bool takeSize(CGrabSizeDlg& data) {
        return takeDouble(m_width, &data.m_width) && takeDouble(m_height, &data.m_height);
    }
    void showSize() {
        m_width->setText(numberText(m_shown.m_width));
        m_height->setText(numberText(m_shown.m_height));
        m_units->button(m_shown.m_units)->setChecked(true);
    }
    bool take(CGrabSizeDlg& data) override {
        // Starts from m_shown so the units match the edits, then re-reads width and height as
        // typed since the last unit click.
        data = m_shown;
        data.m_fullImage = m_full->isChecked() ? 1 : 0;
        return takeSize(data);
    }

    CGrabSizeDlg m_shown; // the data in the units the buttons show
    QCheckBox* m_full;
    QLineEdit* m_width;
    QLineEdit* m_height;
    QButtonGroup* m_units;
};

} // namespace

void registerLiveVideoDialogs() {
    registerDataDialog<TimedSavesDlgQt, CTimedSavesDlg>();
    registerDataDialog<FrameSkipDlgQt, CFrameSkipDlg>();
    registerDataDialog<SelectCameraDlgQt, CSelectCameraDlg>();
    registerDataDialog<GrabSizeDlgQt, CGrabSizeDlg>();
}
