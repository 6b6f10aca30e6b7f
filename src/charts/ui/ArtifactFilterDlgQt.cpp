/*
 * Builds the Qt forms of three chart-calculation dialogs. The modeless artifact filter dialog
 * reads its fields from its CArtifactFilterDlg base in UpdateControls and writes them back on
 * every radio click or finished edit, calling Apply only when all three number fields parse. The
 * smoothing and FIR dialogs are data dialogs registered by type: their take copies the controls
 * into the data object and returns false to refuse an entry that holds no number. The artifact
 * dialog deletes itself when closed, after LetGo in closeEvent.
 */
#include "charts/ui/ArtifactFilterDlgQt.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "charts/ChartCalculationDlgs.h"
#include "charts/TraceCalculations.h"
#include "platform/framework/qt/DataDialogQt.h"
#include "platform/framework/qt/EditFieldsQt.h"
#include "signal/FirFilterData.h"

namespace {

// Radio ids follow the settings' codes: actions 0 invalid and skip, 1 repeat, 2 no action;
// modes 0 absolute, 1 percent.
class ArtifactFilterDlgQt : public QDialog, public CArtifactFilterDlg {
public:
    // Grid layout: row 0 column headers, row 1 the action radios with their labels in column 0,
    // row 2 the two mode columns, row 3 the three edits, row 4 the units label across columns 1
    // and 2.
    ArtifactFilterDlgQt(ModelessWindows& windows, QWidget* parent) : QDialog(parent) {
        setWindowTitle(QStringLiteral("Artifact Filter"));
        setObjectName(QStringLiteral("ArtifactFilterDlg"));
        // Qt deletes the dialog once it is closed, so every close path ends the object.
        setAttribute(Qt::WA_DeleteOnClose);
        setModal(false);
        auto* grid = new QGridLayout;
        grid->addWidget(new QLabel(QStringLiteral("Low Limit")), 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("High limit")), 0, 2);
        grid->addWidget(new QLabel(QStringLiteral("Invalid point")), 0, 3);
        auto* actions = new QGroupBox(QStringLiteral("Filter Action"));
        auto* actionLabels = new QVBoxLayout(actions);
        // These labels name the rows of the action radios, which carry no text of their own.
        for (const char* text : {"Set to \"invalid\" and skip", "Repeat last valid value", "No action"})
            actionLabels->addWidget(new QLabel(QString::fromLatin1(text)));
        grid->addWidget(actions, 1, 0);
        m_lowAction = actionColumn("lowAction", grid, 1);
        m_highAction = actionColumn("highAction", grid, 2);
        m_invalidAction = actionColumn("invalidAction", grid, 3);
        m_lowMode = modeColumn("lowMode", grid, 1);
        m_highMode = modeColumn("highMode", grid, 2);
        m_lowLimit = editAt("lowLimit", grid, 3, 1);
        m_highLimit = editAt("highLimit", grid, 3, 2);
        m_invalidValue = editAt("invalidValue", grid, 3, 3);
        m_units = new QLabel(QStringLiteral("units"));
        m_units->setObjectName(QStringLiteral("units"));
        grid->addWidget(m_units, 4, 1, 1, 2);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(grid);
        auto* close = new QPushButton(QStringLiteral("&Close"));
        close->setObjectName(QStringLiteral("close"));
        connect(close, &QPushButton::clicked, this, &QDialog::close);
        layout->addWidget(close, 0, Qt::AlignRight);
        // Called last, once every control exists.
        Hold(windows);
    }
    // An edit that loses the focus while the dialog goes would report its last edit to a
    // dialog that is no longer there.
    ~ArtifactFilterDlgQt() override {
        // Each edit's connections to this dialog are cut before the widgets are torn down, so a
        // late editingFinished never runs the lambda on a half-destroyed dialog.
        for (QLineEdit* edit : findChildren<QLineEdit*>())
            edit->disconnect(this);
    }

    void UpdateControls() override {
        check(m_lowAction, lowAction);
        check(m_highAction, highAction);
        check(m_invalidAction, invalidAction);
        check(m_lowMode, lowMode);
        check(m_highMode, highMode);
        // Seven significant digits for the float limits, fifteen for the double invalid value.
        m_lowLimit->setText(QString::number(lowLimitShown, 'g', 7));
        m_highLimit->setText(QString::number(highLimitShown, 'g', 7));
        m_invalidValue->setText(QString::number(invalidValue, 'g', 15));
        m_units->setText(QString::fromStdString(units));
    }
    void DestroyWindow() override { close(); }

protected:
    // Gone for the program from the moment it closes; the object follows on the next pass.
    void closeEvent(QCloseEvent* event) override {
        // Released before the base handles the close.
        LetGo();
        QDialog::closeEvent(event);
    }
    // Enter and Escape close the window, as its Close button does.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
            event->key() == Qt::Key_Enter) {
            // The focused edit's text is copied into the fields before the window closes.
            if (auto* edit = qobject_cast<QLineEdit*>(focusWidget())) takeEdits(edit);
            close();
            return;
        }
        QDialog::keyPressEvent(event);
    }
    // Escape reaches reject; closing instead of hiding runs closeEvent, so LetGo and
    // delete-on-close happen as with the Close button.
    void reject() override { close(); }

private:
    QButtonGroup* group(const char* name, std::initializer_list<const char*> labels, QGridLayout* grid,
                        int row, int column) {
        auto* box = new QWidget;
        auto* column_ = new QVBoxLayout(box);
        auto* g = new QButtonGroup(box);
        int id = 0;
        for (const char* label : labels) {
            auto* radio = new QRadioButton(QString::fromLatin1(label), box);
            // Names such as "lowAction0", "lowAction1".
            radio->setObjectName(QStringLiteral("%1%2").arg(QString::fromLatin1(name)).arg(id));
            // Ids start at 0 in label order, so the checked id is the settings code itself.
            g->addButton(radio, id++);
            column_->addWidget(radio);
        }
        // Any click reads back every group and every edit, not only the clicked one.
        connect(g, &QButtonGroup::idClicked, this, [this] { applyControls(); });
        grid->addWidget(box, row, column);
        return g;
    }
    QButtonGroup* actionColumn(const char* name, QGridLayout* grid, int column) {
        // Three radios with empty text, placed beside the row labels of column 0.
        return group(name, {"", "", ""}, grid, 1, column);
    }
    QButtonGroup* modeColumn(const char* name, QGridLayout* grid, int column) {
        return group(name, {"A&bsolute value", "% of &last value"}, grid, 2, column);
    }
    QLineEdit* editAt(const char* name, QGridLayout* grid, int row, int column) {
        auto* edit = namedEdit(QString::fromLatin1(name), QString(), this);
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            // Apply runs only when all three edits hold numbers; otherwise the fields keep their
            // old values.
            if (takeEdits(edit)) Apply();
        });
        grid->addWidget(edit, row, column);
        return edit;
    }
    static void check(QButtonGroup* g, int id) {
        // An id with no radio, such as -1, leaves the group with none checked.
        if (QAbstractButton* b = g->button(id)) {
            b->setChecked(true);
        } else if (QAbstractButton* on = g->checkedButton()) {
            // No radio of the group for this value: none shows checked.
            g->setExclusive(false);
            on->setChecked(false);
            g->setExclusive(true);
        }
    }
    // The edits into the shown fields; false when one holds no number.
    bool takeEdits(QLineEdit*) {
        // The argument is not used; all three edits are parsed every time.
        double low = 0, high = 0, invalid = 0;
        if (!takeDouble(m_lowLimit, &low) || !takeDouble(m_highLimit, &high) ||
            !takeDouble(m_invalidValue, &invalid))
            return false;
        // Nothing is written until all three parsed, so a failure changes no field; the limits are
        // narrowed to float.
        lowLimitShown = float(low);
        highLimitShown = float(high);
        invalidValue = invalid;
        return true;
    }
    void applyControls() {
        // Qt gives -1 for a group with no checked radio, and that value is stored as the code.
        lowAction = m_lowAction->checkedId();
        highAction = m_highAction->checkedId();
        invalidAction = m_invalidAction->checkedId();
        lowMode = m_lowMode->checkedId();
        highMode = m_highMode->checkedId();
        if (takeEdits(nullptr)) Apply();
    }

    QButtonGroup* m_lowAction;
    QButtonGroup* m_highAction;
    QButtonGroup* m_invalidAction;
    QButtonGroup* m_lowMode;
    QButtonGroup* m_highMode;
    QLineEdit* m_lowLimit;
    QLineEdit* m_highLimit;
    QLineEdit* m_invalidValue;
    QLabel* m_units;
};

class SmoothingDlgQt : public DataDialogQt<CSmoothingDlg> {
public:
    SmoothingDlgQt(CSmoothingDlg& data, QWidget* parent) : DataDialogQt(data, "Apply Smoothing", parent) {
        m_choice = new QButtonGroup(this);
        int id = 0;
        // Ids 0 to 4; a stored choice outside that range shows no radio checked.
        for (const char* label : {"0.1 second", "0.5 second", "1 second", "3 seconds", "other"}) {
            auto* radio = new QRadioButton(QString::fromLatin1(label), this);
            radio->setObjectName(QStringLiteral("choice%1").arg(id));
            radio->setChecked(id == data.choice);
            m_choice->addButton(radio, id++);
            m_layout->addWidget(radio);
        }
        m_other = namedEdit(QStringLiteral("other"), QString::number(data.other, 'g', 7), this);
        m_layout->addWidget(m_other);
        addButtons();
    }

private:
    bool take(CSmoothingDlg& data) override {
        double other = 0;
        // A non-number refuses the entry and leaves the choice unwritten as well.
        if (!takeDouble(m_other, &other)) return false;
        data.choice = m_choice->checkedId();
        data.other = float(other);
        return true;
    }
    QButtonGroup* m_choice;
    QLineEdit* m_other;
};

// Dialog 8030 "FIR Filter": the coefficient file, typed or browsed for.
class CFirFilterDlg : public DataDialogQt<CFirFilterDlgData> {
public:
    CFirFilterDlg(CFirFilterDlgData& data, QWidget* parent) : DataDialogQt(data, "FIR Filter", parent) {
        m_layout->addWidget(new QLabel(QString::fromLatin1(CFirFilterDlgData::kHint), this));
        auto* row = new QHBoxLayout;
        m_file = namedEdit(QStringLiteral("fileName"), QString::fromStdString(data.fileName), this);
        auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
        browse->setObjectName(QStringLiteral("browse"));
        connect(browse, &QPushButton::clicked, this, [this] {
            FileDialogSpec spec;
            spec.initialPath = m_file->text().toStdString();
            // The path field changes only when a file was chosen.
            spec.filter = "text files (*.txt)|*.txt|All files (*.*)|*.*||";
            if (std::optional<std::string> path = ui().OpenFile(spec))
                m_file->setText(QString::fromStdString(*path));
        });
        row->addWidget(m_file);
        row->addWidget(browse);
        m_layout->addLayout(row);
        addButtons();
    }

private:
    bool take(CFirFilterDlgData& data) override {
        data.fileName = m_file->text().toStdString();
        // The name is taken as typed, empty included; this take never refuses.
        return true;
    }
    QLineEdit* m_file;
};

} // namespace

CArtifactFilterDlg* openArtifactFilterDlg(ModelessWindows& windows, QWidget* parent) {
    // The returned pointer is valid until the dialog closes, since it deletes itself then.
    auto* dlg = new ArtifactFilterDlgQt(windows, parent);
    dlg->show();
    return dlg;
}

void registerChartCalculationDialogs() {
    // Registered by type so a data dialog of either kind is shown in its Qt form.
    registerDataDialog<SmoothingDlgQt, CSmoothingDlg>();
    registerDataDialog<CFirFilterDlg, CFirFilterDlgData>();
}
