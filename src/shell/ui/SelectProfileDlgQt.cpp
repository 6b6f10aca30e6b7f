/*
 * A modal dialog for choosing a profile by name, over SelectProfileData through the logic object
 * m_logic. Each side button copies the list's selection into m_logic.m_selected, lets the logic
 * act on it, then rebuilds the list from m_logic.names() and reselects m_logic.m_selected. OK does
 * the same copy before accepting. run maps the result to IDOK or IDCANCEL, and
 * registerSelectProfileDialog installs run as the dialog for SelectProfileData.
 */
#include "shell/ui/SelectProfileDlgQt.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/framework/qt/QtUi.h"

CSelectProfileDlgQt::CSelectProfileDlgQt(SelectProfileData& data, QWidget* parent)
    : QDialog(parent), m_logic(data) {
    setWindowTitle(QStringLiteral("Vantrel Select Profile"));
    auto* intro = new QLabel(
        QStringLiteral(
            "You can initialise Vantrel with one of the profiles below.  Any changes to calibration "
            "constants, calculation parameters, user settings, or window placement will only effect the "
            "selected profile."),
        this);
    intro->setWordWrap(true);
    auto* hint = new QLabel(
        QStringLiteral(
            "You can use descriptive sentences for your profiles using any characters legal for long "
            "filenames."),
        this);
    hint->setWordWrap(true);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("profiles"));

    auto* add = new QPushButton(QStringLiteral("Add copy"), this);
    add->setObjectName(QStringLiteral("addCopy"));
    auto* rem = new QPushButton(QStringLiteral("remove"), this);
    rem->setObjectName(QStringLiteral("remove"));
    auto* reset = new QPushButton(QStringLiteral("reset to default"), this);
    reset->setObjectName(QStringLiteral("resetToDefault"));
    connect(add, &QPushButton::clicked, this, &CSelectProfileDlgQt::addCopy);
    connect(rem, &QPushButton::clicked, this, &CSelectProfileDlgQt::remove);
    connect(reset, &QPushButton::clicked, this, &CSelectProfileDlgQt::resetToDefault);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* side = new QVBoxLayout;
    side->addWidget(add);
    side->addWidget(rem);
    side->addWidget(reset);
    side->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_list, 1);
    middle->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(middle);
    layout->addWidget(hint);
    layout->addWidget(buttons);

    // The logic loads its names and selection before the list is first filled from them.
    m_logic.OnInitDialog();
    fillList();
}

void CSelectProfileDlgQt::fillList() {
    m_list->clear();
    for (const std::string& name : m_logic.names())
        m_list->addItem(QString::fromStdString(name));
    const QList<QListWidgetItem*> found =
        m_list->findItems(QString::fromStdString(m_logic.m_selected), Qt::MatchExactly);
    // The list reselects only a non-empty name that is still present, so after a removal no row is
    // current.
    if (!m_logic.m_selected.empty() && !found.isEmpty()) m_list->setCurrentItem(found.front());
}

void CSelectProfileDlgQt::takeSelection() {
    QListWidgetItem* item = m_list->currentItem();
    // A current item counts only while it is selected. Otherwise the logic gets an empty name.
    m_logic.m_selected = item != nullptr && item->isSelected() ? item->text().toStdString() : std::string();
}

void CSelectProfileDlgQt::addCopy() {
    takeSelection();
    m_logic.OnAddCopy();
    // The list is rebuilt so that the new copy appears.
    fillList();
}

void CSelectProfileDlgQt::remove() {
    takeSelection();
    m_logic.OnRemove();
    fillList();
}

void CSelectProfileDlgQt::resetToDefault() {
    takeSelection();
    m_logic.OnResetToDefault();
    fillList();
}

void CSelectProfileDlgQt::accept() {
    takeSelection();
    // OnOK sees the final selection before the dialog closes.
    m_logic.OnOK();
    QDialog::accept();
}

int CSelectProfileDlgQt::run(SelectProfileData& data, QWidget* parent) {
    CSelectProfileDlgQt dialog(data, parent);
    // Anything other than Accepted, Escape included, gives IDCANCEL.
    return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void registerSelectProfileDialog() {
    registerDialog<SelectProfileData>(&CSelectProfileDlgQt::run);
}
