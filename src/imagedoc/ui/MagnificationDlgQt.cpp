/*
 * Builds the Magnification dialog as a view over a CMagnificationDlg, which keeps the state and
 * does the work. Each button copies the edits or the list selection into the data, calls the
 * matching On handler, then repaints the edits, list or default label from the data. The
 * constructor calls OnInitDialog before the first showFields and fillList, so the widgets start
 * from what the data prepared; OK closes only once both scales parse and validate() finds no
 * problem.
 */
#include "imagedoc/ui/MagnificationDlgQt.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/framework/qt/QtUi.h"

namespace {

QLineEdit* edit(const char* name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QLabel* label(const char* name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QPushButton* button(const char* name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Keeps these buttons from becoming the default, so Enter in an edit does not press them.
    b->setAutoDefault(false);
    return b;
}

// As a double edit shows its value: 15 significant digits, no trailing zeros.
QString scaleText(double v) {
    return QString::number(v, 'g', 15);
}

} // namespace

CMagnificationDlgQt::CMagnificationDlgQt(CMagnificationDlg& data, QWidget* parent)
    : QDialog(parent), m_data(data) {
    setWindowTitle(QStringLiteral("Magnification"));
    m_xscale = edit("xscale", this);
    m_yscale = edit("yscale", this);
    m_name = edit("name", this);
    m_date = label("date", QString(), this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("table"));
    // Rows stay in data order: takeSelection passes the widget row as an index into m_rows.
    m_list->setSortingEnabled(false);
    // The rows are columns of padded text.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_list->setFont(fixed);
    m_default = label("defaultRow", QString(), this);
    m_default->setFont(fixed);

    auto* fields = new QGroupBox(QStringLiteral("current settings for this file"), this);
    auto* grid = new QGridLayout(fields);
    grid->addWidget(new QLabel(QStringLiteral("x scale"), fields), 0, 0);
    grid->addWidget(m_xscale, 0, 1);
    // The unit labels are set once here; nothing refreshes them later.
    grid->addWidget(label("xunits", QString::fromStdString(data.m_xunits), fields), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("y scale"), fields), 1, 0);
    grid->addWidget(m_yscale, 1, 1);
    grid->addWidget(label("yunits", QString::fromStdString(data.m_yunits), fields), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("name for setting"), fields), 2, 0, 1, 3);
    grid->addWidget(m_name, 3, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Date:"), fields), 4, 0);
    grid->addWidget(m_date, 4, 1, 1, 2);
    auto* addButton = button("add", QStringLiteral("Add to list"), fields);
    grid->addWidget(addButton, 5, 0, 1, 3, Qt::AlignRight);

    auto* selectButton = button("select", QStringLiteral("Select"), this);
    auto* defaultButton = button("setDefault", QStringLiteral("Set as default"), this);
    auto* removeButton = button("remove", QStringLiteral("Remove"), this);
    auto* side = new QVBoxLayout;
    side->addWidget(selectButton);
    side->addWidget(defaultButton);
    side->addWidget(removeButton);
    side->addStretch();
    auto* table = new QHBoxLayout;
    table->addWidget(m_list, 1);
    table->addLayout(side);

    auto* hint = new QLabel(
        QStringLiteral("These values can be calculated and set by using the calibrate feature"), this);
    hint->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fields);
    layout->addWidget(hint);
    layout->addLayout(table, 1);
    layout->addWidget(new QLabel(QStringLiteral("Current default settings:"), this));
    layout->addWidget(m_default);
    layout->addWidget(buttons);
    resize(640, 420);

    connect(addButton, &QPushButton::clicked, this, &CMagnificationDlgQt::add);
    connect(selectButton, &QPushButton::clicked, this, &CMagnificationDlgQt::select);
    connect(defaultButton, &QPushButton::clicked, this, &CMagnificationDlgQt::setDefault);
    connect(removeButton, &QPushButton::clicked, this, &CMagnificationDlgQt::remove);
    connect(buttons, &QDialogButtonBox::accepted, this, &CMagnificationDlgQt::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CMagnificationDlgQt::reject);
    // Only the user's edits make a new scale set; the date shows at the next update.
    connect(m_xscale, &QLineEdit::textEdited, this, [this] { m_data.OnChangeXScale(); });

    // Handlers run before the first display, so the edits, list and default label show what
    // OnInitDialog set.
    m_data.OnInitDialog();
    showFields();
    fillList();
}

bool CMagnificationDlgQt::takeFields() {
    // Parses x then y; the first edit that is no number gets focus and selection and the rest is
    // not taken, though an x already parsed stays written into the data.
    for (auto [box, value] : {std::pair{m_xscale, &m_data.m_xscale}, std::pair{m_yscale, &m_data.m_yscale}}) {
        bool ok = false;
        const double v = box->text().trimmed().toDouble(&ok);
        if (!ok) {
            ui().MessageBox("Please enter a number.", MB_OK | MB_ICONEXCLAMATION);
            box->setFocus();
            box->selectAll();
            return false;
        }
        *value = v;
    }
    // The name is taken as typed, empty included, and only after both scales parse.
    m_data.m_name = m_name->text().toStdString();
    return true;
}

void CMagnificationDlgQt::takeSelection() {
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    // -1 with nothing selected; the list keeps Qt's single selection, so one item at most.
    m_data.m_selected = selected.isEmpty() ? -1 : m_list->row(selected.front());
}

void CMagnificationDlgQt::showFields() {
    m_xscale->setText(scaleText(m_data.m_xscale));
    m_yscale->setText(scaleText(m_data.m_yscale));
    m_name->setText(QString::fromStdString(m_data.m_name));
    m_date->setText(QString::fromStdString(m_data.m_dateText));
}

void CMagnificationDlgQt::fillList() {
    m_list->clear();
    for (const std::string& row : m_data.m_rows)
        m_list->addItem(QString::fromStdString(row));
    // The data's selection is restored after the clear, so a rebuild keeps the highlighted row.
    if (m_data.m_selected >= 0) m_list->setCurrentRow(m_data.m_selected);
    m_default->setText(QString::fromStdString(m_data.m_defaultRow));
}

void CMagnificationDlgQt::add() {
    if (!takeFields()) return;
    // Both halves are repainted after OnAdd: the list, then the fields.
    m_data.OnAdd();
    fillList();
    showFields();
}

void CMagnificationDlgQt::select() {
    takeSelection();
    // Only the fields are repainted; the list is left as it is.
    m_data.OnSelect();
    showFields();
}

void CMagnificationDlgQt::setDefault() {
    takeSelection();
    m_data.OnSetDefault();
    // Only the default label changes on screen.
    m_default->setText(QString::fromStdString(m_data.m_defaultRow));
}

void CMagnificationDlgQt::remove() {
    takeSelection();
    // The list is rebuilt; the highlight follows whatever m_selected the data leaves.
    m_data.OnRemove();
    fillList();
}

void CMagnificationDlgQt::accept() {
    if (!takeFields()) return;
    // A refusal keeps the dialog open, with the taken values already written into the data.
    if (std::optional<std::string> problem = m_data.validate()) {
        ui().MessageBox(*problem, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    done(IDOK);
}

void CMagnificationDlgQt::reject() {
    done(IDCANCEL);
}

int CMagnificationDlgQt::run(CMagnificationDlg& data, QWidget* parent) {
    CMagnificationDlgQt dialog(data, parent);
    // Modal; exec() returns the IDOK or IDCANCEL passed to done().
    return dialog.exec();
}

void registerMagnificationDialog() {
    registerDialog<CMagnificationDlg>(&CMagnificationDlgQt::run);
}
