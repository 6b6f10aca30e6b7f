/*
 * Gives the chart data import and export dialogs their Qt forms and registers them. Each form
 * reads its data object's settings into radio columns, edits and checks in the constructor, and
 * copies them back in take. Radio ids are the stored numbers themselves, and checkedOr keeps a
 * stored number when no radio is on. The two "Perform Action On..." dialogs have no form class:
 * runChoice builds one button per choice, and each button ends the dialog with its own choice.
 */
#include "charts/ui/DataFormatDlgsQt.h"

#include <initializer_list>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "charts/ChartDataExport.h"
#include "charts/DataFormatDlgs.h"
#include "platform/framework/qt/DataDialogQt.h"
#include "platform/framework/qt/EditFieldsQt.h"

namespace {

// A titled column of radios named prefix0, prefix1, ...; the one at checked is on.
QButtonGroup* radioColumn(QWidget* parent, QVBoxLayout* layout, const char* title,
                          std::initializer_list<const char*> texts, int checked, const char* prefix) {
    // The group is parented to the dialog, not the box. Each radio's id is its position, e.g.
    // "column2" for "&semicolon". A checked value outside 0 to count-1 leaves every radio off.
    auto* box = new QGroupBox(QString::fromLatin1(title), parent);
    auto* column = new QVBoxLayout(box);
    auto* group = new QButtonGroup(parent);
    int id = 0;
    for (const char* text : texts) {
        auto* radio = new QRadioButton(QString::fromLatin1(text), box);
        radio->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(id));
        group->addButton(radio, id);
        radio->setChecked(id == checked);
        column->addWidget(radio);
        ++id;
    }
    layout->addWidget(box);
    return group;
}

int checkedOr(const QButtonGroup* group, int fallback) {
    // checkedId is -1 when no button is on, as happens after a stored value matched no radio. The
    // stored value is then kept, e.g. a colDelimiters of 7 stays 7.
    const int id = group->checkedId();
    return id < 0 ? fallback : id;
}

class OutputDlgQt : public DataDialogQt<COutputDlg> {
public:
    OutputDlgQt(COutputDlg& data, QWidget* parent) : DataDialogQt(data, "Output", parent) {
        // y_scaled and x_scaled are stored as radio indexes, so a stored 1 turns on "&Raw values"
        // in either column.
        m_y = radioColumn(this, m_layout, "Text Data output", {"&Scaled", "&Raw values"},
                          data.settings.y_scaled, "y");
        m_x = radioColumn(this, m_layout, "Text X scale output", {"&None", "S&caled", "Ra&w values"},
                          data.settings.x_scaled, "x");
        m_kind =
            radioColumn(this, m_layout, "", {"&Binary", "&ASCII text"}, data.settings.binary ? 0 : 1, "kind");
        m_headers = new QCheckBox(QStringLiteral("&Headers"), this);
        m_headers->setObjectName(QStringLiteral("headers"));
        m_headers->setChecked(data.settings.headers);
        m_layout->addWidget(m_headers);
        addButtons();
    }

private:
    bool take(COutputDlg& data) override {
        DataFormatSettings& s = data.settings;
        s.y_scaled = checkedOr(m_y, s.y_scaled);
        s.x_scaled = checkedOr(m_x, s.x_scaled);
        // The fallback maps binary back to its own id, so with no radio on, binary keeps its
        // value. Otherwise id 0 means binary and id 1 means text.
        s.binary = checkedOr(m_kind, s.binary ? 0 : 1) == 0;
        s.headers = m_headers->isChecked();
        // Radios and a check box cannot fail to parse, so this form never refuses.
        return true;
    }
    QButtonGroup* m_y;
    QButtonGroup* m_x;
    QButtonGroup* m_kind;
    QCheckBox* m_headers;
};

class TextDelimitersDlgQt : public DataDialogQt<CTextDelimitersDlg> {
public:
    TextDelimitersDlgQt(CTextDelimitersDlg& data, QWidget* parent)
        : DataDialogQt(data, "Text delimiters", parent) {
        m_column = radioColumn(this, m_layout, "Column delimiter",
                               {"&tab", "&comma", "&semicolon", "sp&ace", "&none"},
                               data.settings.colDelimiters, "column");
        m_row = radioColumn(this, m_layout, "Row delimiter",
                            {"cr/lf &pair", "c&r only", "&lf only", "c&olumn delimiter"},
                            data.settings.rowDelimiters, "row");
        addButtons();
    }

private:
    bool take(CTextDelimitersDlg& data) override {
        // Both delimiters are stored as the index of their radio.
        data.settings.colDelimiters = checkedOr(m_column, data.settings.colDelimiters);
        data.settings.rowDelimiters = checkedOr(m_row, data.settings.rowDelimiters);
        return true;
    }
    QButtonGroup* m_column;
    QButtonGroup* m_row;
};

class TextFormatDlgQt : public DataDialogQt<CTextFormatDlg> {
public:
    TextFormatDlgQt(CTextFormatDlg& data, QWidget* parent) : DataDialogQt(data, "Text Format", parent) {
        m_format = radioColumn(this, m_layout, "", {"&Scientific", "&Fixed point", "&General"},
                               data.settings.format, "format");
        m_precision = namedEdit("precision", QString::number(data.settings.precision), this);
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("no. decimal points"), m_precision);
        m_layout->addLayout(form);
        addButtons();
    }

private:
    bool take(CTextFormatDlg& data) override {
        data.settings.format = checkedOr(m_format, data.settings.format);
        // The format is stored first either way; the result of take is the result of parsing the
        // precision edit.
        return takeInt(m_precision, &data.settings.precision);
    }
    QButtonGroup* m_format;
    QLineEdit* m_precision;
};

class FileTypeDlgQt : public DataDialogQt<CFileTypeDlg> {
public:
    FileTypeDlgQt(CFileTypeDlg& data, QWidget* parent) : DataDialogQt(data, "File type", parent) {
        // A type of 0 selects Binary and 1 selects ASCII text.
        m_type = radioColumn(this, m_layout, "", {"&Binary", "&ASCII text"}, data.type, "type");
        addButtons();
    }

private:
    bool take(CFileTypeDlg& data) override {
        data.type = checkedOr(m_type, data.type);
        return true;
    }
    QButtonGroup* m_type;
};

class DataTypeDlgQt : public DataDialogQt<CDataTypeDlg> {
public:
    DataTypeDlgQt(CDataTypeDlg& data, QWidget* parent) : DataDialogQt(data, "Data Type", parent) {
        const char* const* n = CDataTypeDlg::kNames;
        // The labels are the first eight entries of CDataTypeDlg::kNames, so type is an index into
        // that table.
        m_type = radioColumn(this, m_layout, "", {n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]}, data.type,
                             "type");
        addButtons();
    }

private:
    bool take(CDataTypeDlg& data) override {
        data.type = checkedOr(m_type, data.type);
        return true;
    }
    QButtonGroup* m_type;
};

class ImportBinaryDlgQt : public DataDialogQt<CImportBinaryDlg> {
public:
    ImportBinaryDlgQt(CImportBinaryDlg& data, QWidget* parent) : DataDialogQt(data, "Import Data", parent) {
        const ImportLayout& l = data.layout;
        m_header = namedEdit("header", QString::number(l.header), this);
        m_blockSize = namedEdit("blockSize", QString::number(l.blockSize), this);
        m_blockSkip = namedEdit("blockSkip", QString::number(l.blockSkip), this);
        m_get = namedEdit("get", QString::number(data.get), this);
        m_swap = new QCheckBox(QStringLiteral("&swap byte order"), this);
        m_swap->setObjectName(QStringLiteral("swapbytes"));
        m_swap->setChecked(l.swapbytes);
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("Skip &Header (bytes)"), m_header);
        form->addRow(QStringLiteral("&Block size (points)"), m_blockSize);
        form->addRow(QStringLiteral("Block s&kip (bytes)"), m_blockSkip);
        form->addRow(QStringLiteral("&Get (points)"), m_get);
        form->addRow(m_swap);
        m_layout->addLayout(form);
        addButtons();
    }

private:
    bool take(CImportBinaryDlg& data) override {
        ImportLayout& l = data.layout;
        // The swap check is stored first, whatever the edits hold. The edits follow in form order,
        // and the first one takeInt refuses leaves the remaining fields unchanged and makes take
        // fail.
        l.swapbytes = m_swap->isChecked();
        return takeInt(m_header, &l.header) && takeInt(m_blockSize, &l.blockSize) &&
               takeInt(m_blockSkip, &l.blockSkip) && takeInt(m_get, &data.get);
    }
    QLineEdit* m_header;
    QLineEdit* m_blockSize;
    QLineEdit* m_blockSkip;
    QLineEdit* m_get;
    QCheckBox* m_swap;
};

class ImportTextDlgQt : public DataDialogQt<CImportTextDlg> {
public:
    ImportTextDlgQt(CImportTextDlg& data, QWidget* parent) : DataDialogQt(data, "Import Data", parent) {
        m_columns = namedEdit("columns", QString::number(data.layout.columns), this);
        // The rows edit shows and sets layout.points.
        m_rows = namedEdit("rows", QString::number(data.layout.points), this);
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("no. of &columns"), m_columns);
        form->addRow(QStringLiteral("no. of &rows"), m_rows);
        m_layout->addLayout(form);
        addButtons();
    }

private:
    bool take(CImportTextDlg& data) override {
        return takeInt(m_columns, &data.layout.columns) && takeInt(m_rows, &data.layout.points);
    }
    QLineEdit* m_columns;
    QLineEdit* m_rows;
};

// "Perform Action On...": each button ends the dialog with its choice; Cancel with none.
template <class Data>
int runChoice(Data& data, QWidget* parent, std::initializer_list<std::pair<const char*, int>> buttons,
              const char* note = nullptr) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Perform Action On..."));
    auto* layout = new QVBoxLayout(&dialog);
    if (note != nullptr) {
        auto* label = new QLabel(QString::fromLatin1(note), &dialog);
        label->setObjectName(QStringLiteral("note"));
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    for (const auto& [text, id] : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(text), &dialog);
        // Each choice button's object name is "choice" followed by its id.
        button->setObjectName(QStringLiteral("choice%1").arg(id));
        // id gets a fresh init-capture because a structured binding cannot be captured directly
        // before C++20. A click stores the id in data.choice and ends the dialog with IDOK.
        // Lambdas can run only during exec, while dialog and data are still alive.
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &data, id = id] {
            data.choice = id;
            dialog.done(IDOK);
        });
        layout->addWidget(button);
    }
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    cancel->setObjectName(QStringLiteral("cancel"));
    QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(IDCANCEL); });
    layout->addWidget(cancel);
    const int result = dialog.exec();
    // Only a choice button yields IDOK. Cancel, and closing the dialog any other way (which
    // returns QDialog::Rejected), gives IDCANCEL and leaves data.choice untouched.
    return result == IDOK ? IDOK : IDCANCEL;
}

} // namespace

void registerDataFormatDialogs() {
    registerDataDialog<OutputDlgQt, COutputDlg>();
    registerDataDialog<TextDelimitersDlgQt, CTextDelimitersDlg>();
    registerDataDialog<TextFormatDlgQt, CTextFormatDlg>();
    registerDataDialog<FileTypeDlgQt, CFileTypeDlg>();
    registerDataDialog<DataTypeDlgQt, CDataTypeDlg>();
    registerDataDialog<ImportBinaryDlgQt, CImportBinaryDlg>();
    registerDataDialog<ImportTextDlgQt, CImportTextDlg>();
    // These two dialogs register a plain function that runs runChoice and returns its IDOK or
    // IDCANCEL. Only the area choice shows the kNote text above its buttons.
    registerDialog<CPerformActionTracesDlg>([](CPerformActionTracesDlg& data, QWidget* parent) {
        return runChoice(data, parent,
                         {{"&Active trace only", CPerformActionTracesDlg::kActiveTrace},
                          {"A&ll traces", CPerformActionTracesDlg::kAllTraces}});
    });
    registerDialog<CPerformActionAreaDlg>([](CPerformActionAreaDlg& data, QWidget* parent) {
        return runChoice(data, parent,
                         {{"&Selected area only", CPerformActionAreaDlg::kSelectedArea},
                          {"&All", CPerformActionAreaDlg::kAll}},
                         CPerformActionAreaDlg::kNote);
    });
}
