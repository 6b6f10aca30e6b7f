/*
 * Provides the Qt forms for the FTP settings and remote-file dialogs, with the tree that browses
 * the server. The settings form maps five edits onto the CFtpSettingsDlg fields. FtpOpenDlgQt owns
 * a CFtpTreeCtrl and a read-only preview pane. Its buttons call into CFtpOpenDlg (Connect,
 * OnSettings, Open) and then refill the tree from the data's path. The tree lists a folder's
 * children when that item is expanded and asks the data for a preview when an item is selected;
 * destroying the open dialog disconnects.
 */
#include "video/ui/FtpDialogsQt.h"

#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/framework/qt/EditFieldsQt.h"

namespace {

// The item's Picture value is stored under this application-defined role and read back to tell
// folders, files and the placeholder apart.
constexpr int kKindRole = Qt::UserRole + 1;

} // namespace

FtpSettingsDlgQt::FtpSettingsDlgQt(CFtpSettingsDlg& data, QWidget* parent)
    : DataDialogQt(data, "FTP Settings", parent) {
    m_server = namedEdit("server", QString::fromStdString(data.m_server), this);
    m_path = namedEdit("path", QString::fromStdString(data.m_path), this);
    m_port = namedEdit("port", QString::number(data.m_port), this);
    m_username = namedEdit("username", QString::fromStdString(data.m_username), this);
    m_password = namedEdit("password", QString::fromStdString(data.m_password), this);
    m_password->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("IP address or URL of remote machine"), m_server);
    form->addRow(QStringLiteral("path on remote machine"), m_path);
    form->addRow(QStringLiteral("Port"), m_port);
    form->addRow(QStringLiteral("user name on remote machine"), m_username);
    form->addRow(QStringLiteral("password"), m_password);
    m_layout->addLayout(form);
    addButtons();
}

// The strings copy straight over, so the result only depends on whether the port parses as an
// integer.
bool FtpSettingsDlgQt::take(CFtpSettingsDlg& data) {
    data.m_server = m_server->text().toStdString();
    data.m_path = m_path->text().toStdString();
    data.m_username = m_username->text().toStdString();
    data.m_password = m_password->text().toStdString();
    return takeInt(m_port, &data.m_port);
}

CFtpTreeCtrl::CFtpTreeCtrl(CFtpOpenDlg& data, QPlainTextEdit* preview, QWidget* parent)
    : QTreeWidget(parent), m_data(data), m_preview(preview) {
    setObjectName(QStringLiteral("tree"));
    setHeaderHidden(true);
    // Each expansion of a folder item lists it from the server; m_filling suppresses this while
    // Fill is clearing and inserting.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (!m_filling && item->data(0, kKindRole).toInt() == kFolder) ListFolder(GetItemPath(item), item);
    });
    connect(this, &QTreeWidget::itemSelectionChanged, this, &CFtpTreeCtrl::selected);
}

// A folder item shows an expand arrow even with no children yet, because children are added only
// when it is expanded.
QTreeWidgetItem* CFtpTreeCtrl::InsertItem(int picture, QTreeWidgetItem* parent, const std::string& text) {
    const QStringList texts(QString::fromStdString(text));
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent, texts) : new QTreeWidgetItem(this, texts);
    item->setData(0, kKindRole, picture);
    if (picture == kFolder) item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return item;
}

void CFtpTreeCtrl::Fill(const std::string& path) {
    // The flag keeps selected and the expansion handler from acting on the signals that clear()
    // and the insertions cause.
    m_filling = true;
    clear();
    m_preview->clear();
    // Without a connection the tree is one placeholder item with no root decoration.
    if (!m_data.Connected()) {
        InsertItem(kNoConnection, nullptr, CFtpOpenDlg::kNoConnection);
        setRootIsDecorated(false);
        m_filling = false;
        return;
    }
    QTreeWidgetItem* top = InsertItem(kFolder, nullptr, "/");
    // The flag drops before the top item is expanded, so the expansion signal lists "/" and the
    // walk below can find its children. Each folder opened during the walk is listed the same way.
    m_filling = false;
    top->setExpanded(true);
    // The root is decorated only when listing "/" produced children.
    setRootIsDecorated(top->childCount() > 0);
    QTreeWidgetItem* current = top;
    // Example: "/data/run1/a" splits into data, run1 and a, with empty parts dropped. The folders
    // data and run1 are expanded and listed, and a is made current and bold.
    for (const QString& part : QString::fromStdString(path).split('/', Qt::SkipEmptyParts)) {
        QTreeWidgetItem* found = nullptr;
        for (int i = 0; i < current->childCount() && found == nullptr; ++i)
            if (current->child(i)->text(0) == part) found = current->child(i);
        // A missing part ends the walk, and the folders opened so far stay open.
        if (found == nullptr) break;
        if (found->data(0, kKindRole).toInt() == kFolder) {
            found->setExpanded(true);
            current = found;
            continue;
        }
        QFont bold = found->font(0);
        bold.setBold(true);
        found->setFont(0, bold);
        setCurrentItem(found);
        break;
    }
}

// Collects the item texts from the root down, for example "/", "data", "a", and lets ftpItemPath
// join them.
std::string CFtpTreeCtrl::GetItemPath(QTreeWidgetItem* item) const {
    std::vector<std::string> texts;
    for (QTreeWidgetItem* i = item; i != nullptr; i = i->parent())
        texts.insert(texts.begin(), i->text(0).toStdString());
    return ftpItemPath(texts);
}

void CFtpTreeCtrl::ListFolder(const std::string& folderPath, QTreeWidgetItem* item) {
    clearSelection();
    // The old children are deleted before the listing, so every expansion fetches the folder anew.
    qDeleteAll(item->takeChildren());
    const std::vector<FtpEntry> entries = m_data.ListFolder(folderPath);
    for (const FtpEntry& e : entries)
        InsertItem(e.folder ? kFolder : kFile, item, e.name);
    // An empty folder loses its expand arrow.
    if (entries.empty()) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    m_preview->setPlainText(QString::fromStdString(m_data.preview()));
}

// Only a selected file item is previewed; a folder, the placeholder or no selection clears the
// data's selection. Either way the pane then shows whatever the data's preview holds.
void CFtpTreeCtrl::selected() {
    if (m_filling) return;
    QTreeWidgetItem* item = currentItem();
    if (item != nullptr && item->isSelected() && item->data(0, kKindRole).toInt() == kFile)
        m_data.Preview(GetItemPath(item));
    else
        m_data.ClearSelection();
    m_preview->setPlainText(QString::fromStdString(m_data.preview()));
}

FtpOpenDlgQt::FtpOpenDlgQt(CFtpOpenDlg& data, QWidget* parent) : QDialog(parent), m_data(data) {
    setWindowTitle(QStringLiteral("FTP Open Remote File"));
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    auto* settingsButton = new QPushButton(QStringLiteral("Settings"), this);
    settingsButton->setObjectName(QStringLiteral("settings"));
    settingsButton->setAutoDefault(false);
    auto* connectButton = new QPushButton(QStringLiteral("Connect"), this);
    connectButton->setObjectName(QStringLiteral("connect"));
    // Connect is the default button, so Enter connects; autoDefault is off on the other buttons so
    // that taking focus does not make them the default.
    connectButton->setDefault(true);
    auto* openButton = new QPushButton(QStringLiteral("Open"), this);
    openButton->setObjectName(QStringLiteral("open"));
    openButton->setAutoDefault(false);
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setAutoDefault(false);
    m_preview = new QPlainTextEdit(this);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setReadOnly(true);
    m_tree = new CFtpTreeCtrl(data, m_preview, this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(settingsButton);
    buttons->addWidget(connectButton);
    buttons->addWidget(openButton);
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    auto* panes = new QHBoxLayout;
    // Tree and preview share the width equally.
    panes->addWidget(m_tree, 1);
    panes->addWidget(m_preview, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addLayout(panes, 1);

    connect(settingsButton, &QPushButton::clicked, this, &FtpOpenDlgQt::settings);
    connect(connectButton, &QPushButton::clicked, this, &FtpOpenDlgQt::connectToServer);
    connect(openButton, &QPushButton::clicked, this, &FtpOpenDlgQt::openSelected);
    connect(cancelButton, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
    // The tree starts from the data's connection state, with no path to walk.
    m_tree->Fill(std::string());
    adjustSize();
    // Never smaller than it opened.
    setMinimumSize(size());
}

// The session ends whenever the dialog is destroyed, whether it was opened or cancelled.
FtpOpenDlgQt::~FtpOpenDlgQt() {
    m_data.Disconnect();
}

void FtpOpenDlgQt::connectToServer() {
    m_data.Connect();
    // After connecting, the tree is rebuilt and walks to the data's path.
    m_tree->Fill(m_data.m_path);
}

void FtpOpenDlgQt::openSelected() {
    // The dialog closes only when Open succeeds; otherwise it stays open.
    if (m_data.Open()) done(IDOK);
}

void FtpOpenDlgQt::settings() {
    m_data.OnSettings();
    m_tree->Fill(m_data.m_path);
}

void registerFtpDialogs() {
    registerDataDialog<FtpSettingsDlgQt, CFtpSettingsDlg>();
    // The open dialog lives on the stack for one modal exec, whose result becomes the dialog's
    // result.
    registerDialog<CFtpOpenDlg>([](CFtpOpenDlg& data, QWidget* parent) {
        FtpOpenDlgQt dialog(data, parent);
        return dialog.exec();
    });
}
