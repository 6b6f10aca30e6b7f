#include "platform/framework/qt/FolderDialogQt.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// What accepts inside the browser (Enter in its name field) chooses as this window does:
// Qt's own accept refuses a folder that does not exist yet.
class EmbeddedBrowser : public QFileDialog {
public:
    explicit EmbeddedBrowser(FolderDialogQt* owner) : QFileDialog(owner), m_owner(owner) {}
    void accept() override { m_owner->choose(); }

private:
    FolderDialogQt* m_owner;
};

} // namespace

QString FolderDialogQt::startFolder(const QString& start) {
    // A stored folder may have gone (a drive not mounted): its nearest remaining parent helps more than
    // the program's working folder.
    if (start.isEmpty()) return QDir::homePath();
    QFileInfo at(QDir::cleanPath(QDir(start).absolutePath()));
    bool climbed = false;
    while (!at.isDir() && !at.isRoot()) {
        at = QFileInfo(at.absolutePath());
        climbed = true;
    }
    if (!at.isDir() || (climbed && at.isRoot())) return QDir::homePath();
    return at.absoluteFilePath();
}

FolderDialogQt::FolderDialogQt(const QString& instruction, const QString& start, QWidget* parent)
    : QDialog(parent), m_browser(new EmbeddedBrowser(this)) {
    const QString title = instruction.section(QLatin1Char('\n'), 0, 0);
    setWindowTitle(title.isEmpty() ? QStringLiteral("Choose a Folder") : title);
    setObjectName(QStringLiteral("FolderDialog"));

    auto* text = new QLabel(this);
    text->setObjectName(QStringLiteral("instruction"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setText(instruction);

    // The browser lives inside this window, below the instruction. Its own Choose button
    // stays disabled for a name that does not exist yet, so this window has its own.
    m_browser->setWindowFlags(Qt::Widget);
    m_browser->setOption(QFileDialog::DontUseNativeDialog);
    m_browser->setOption(QFileDialog::ShowDirsOnly);
    m_browser->setFileMode(QFileDialog::Directory);
    m_browser->setLabelText(QFileDialog::FileName, QStringLiteral("Folder:"));
    m_browser->setDirectory(startFolder(start));
    if (auto* own = m_browser->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) own->hide();
    connect(m_browser, &QFileDialog::rejected, this, &QDialog::reject);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Choose"));
    connect(buttons, &QDialogButtonBox::accepted, this, &FolderDialogQt::choose);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_browser, 1);
    layout->addWidget(buttons);
}

void FolderDialogQt::choose() {
    // The name typed (or the folder selected, or the one shown), as a full path.
    const QStringList chosen = m_browser->selectedFiles();
    const QString path =
        chosen.isEmpty() ? m_browser->directory().absolutePath() : QDir::cleanPath(chosen.front());
    const QFileInfo info(path);
    if (!info.isDir()) {
        if (info.exists()) {
            QMessageBox::warning(this, windowTitle(),
                                 QStringLiteral("%1\nis a file, not a folder.").arg(path));
            return;
        }
        if (!QDir().mkpath(path)) {
            QMessageBox::warning(this, windowTitle(),
                                 QStringLiteral("The folder\n%1\ncould not be created. Check that the place "
                                                "exists and that you may write there.")
                                     .arg(path));
            return;
        }
    }
    m_folder = path;
    accept();
}
