/*
 * Implements the Ui calls on Qt widgets, parenting each dialog to the window dialogParent picks.
 * Dialog data is shown through a static map from the data's type to a runner; registerDialog fills
 * the map and DoModal consults it, and the constructor adds the File/New type list unless a runner
 * for it already exists. Open and save dialogs go through runFileDialog, which turns MFC filter
 * strings into Qt name filters and keeps a save's default suffix in step with the chosen filter.
 * Message boxes turn MB_ flags into buttons, icon and default button, and turn the clicked button
 * back into an ID value. The wait cursor nests by a counter, progress windows come from a static
 * factory or the built-in QtProgress, and the printer is made once and kept.
 */
#include "platform/framework/qt/QtUi.h"

#include <cstdio>
#include <map>

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QListWidget>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/framework/Frame.h"
#include "platform/framework/WinApp.h"
#include "platform/framework/qt/FolderDialogQt.h"

namespace {

// A function-local static, so it is built on first use and shared by every QtUi object; a
// registered runner stays after the QtUi that registered it is gone.
std::map<std::type_index, QtUi::Runner>& runners() {
    static std::map<std::type_index, QtUi::Runner> m;
    return m;
}

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// The buttons of a message box type, in the order Windows shows them (the
// default-button flags count in this order).
QList<QMessageBox::StandardButton> buttonsOf(unsigned flags) {
    using B = QMessageBox;
    // Only the type bits count; MB_OK and any type not listed give a lone Ok button.
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {B::Ok, B::Cancel};
    case MB_ABORTRETRYIGNORE:
        return {B::Abort, B::Retry, B::Ignore};
    case MB_YESNOCANCEL:
        return {B::Yes, B::No, B::Cancel};
    case MB_YESNO:
        return {B::Yes, B::No};
    case MB_RETRYCANCEL:
        return {B::Retry, B::Cancel};
    default:
        return {B::Ok};
    }
}

QMessageBox::Icon iconOf(unsigned flags) {
    // No icon bit, or one not listed, gives a box without an icon.
    switch (flags & MB_ICONMASK) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// A progress window over a QProgressDialog held by a QPointer: if the parent deletes the dialog,
// the setters do nothing and Stopped reports true.
class QtProgress : public Progress {
public:
    QtProgress(const std::string& caption, QWidget* parent) : m_dialog(new QProgressDialog(parent)) {
        m_dialog->setWindowTitle(qs(caption));
        m_dialog->setLabelText(qs(caption));
        m_dialog->setCancelButtonText(QStringLiteral("Stop"));
        // The work runs on this thread: keep the other windows out of its way.
        m_dialog->setWindowModality(Qt::ApplicationModal);
        // Reaching the maximum neither hides nor resets the dialog, so the caller decides when it
        // ends; a minimum duration of 0 shows it at once.
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setMinimumDuration(0);
        m_dialog->setRange(0, 100);
        m_dialog->setValue(0);
        m_dialog->show();
    }
    // When the dialog is already gone, data() is null and deleting null does nothing.
    ~QtProgress() override { delete m_dialog.data(); }

    void SetRange(int lo, int hi) override {
        if (m_dialog) m_dialog->setRange(lo, hi);
    }
    void SetPos(int pos) override {
        if (m_dialog) m_dialog->setValue(pos);
    }
    void SetText(const std::string& text) override {
        if (m_dialog) m_dialog->setLabelText(qs(text));
    }
    bool Stopped() override {
        // Pumping events here lets the Stop button and repaints work while the work runs, so the
        // caller has to poll Stopped regularly for the window to respond.
        QCoreApplication::processEvents();
        return m_dialog.isNull() || m_dialog->wasCanceled();
    }

private:
    QPointer<QProgressDialog> m_dialog;
};

// File/New's list of document types.
int runNewTypeDialog(CNewTypeDlgData& data, QWidget* parent) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("New"));
    auto* list = new QListWidget(&dialog);
    for (const std::string& name : data.names)
        list->addItem(qs(name));
    // A selection that is negative or past the list falls back to the first row; for example,
    // selection 5 with 3 names selects row 0.
    list->setCurrentRow(data.selection >= 0 && size_t(data.selection) < data.names.size() ? data.selection
                                                                                          : 0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    // On cancel, data.selection keeps its old value.
    if (dialog.exec() != QDialog::Accepted) return IDCANCEL;
    data.selection = list->currentRow();
    return IDOK;
}

} // namespace

void QtUi::attachFilePreview(QFileDialog& dialog,
                             std::function<std::optional<std::string>(const std::string&)> preview) {
    // The pane needs the dialog's own widgets: the platform's dialog has no room for it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // If the dialog's layout is not a QGridLayout, no pane is added and the dialog works without a
    // preview.
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (grid == nullptr) return;
    auto* pane = new QPlainTextEdit(&dialog);
    pane->setObjectName(QStringLiteral("preview"));
    pane->setReadOnly(true);
    pane->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The pane goes into a new column to the right of all existing ones and spans every row.
    grid->addWidget(pane, 0, grid->columnCount(), grid->rowCount(), 1);
    QObject::connect(&dialog, &QFileDialog::currentChanged, pane, [pane, preview](const QString& path) {
        // An empty path, or a preview that returns nothing, leaves the pane's previous text in
        // place.
        if (path.isEmpty()) return;
        if (const std::optional<std::string> text = preview(path.toStdString()))
            pane->setPlainText(QString::fromStdString(*text));
    });
}

namespace {

// Shared by OpenFile, OpenFiles and SaveFile; it gives nullopt on cancel, else the selected paths.
std::optional<QStringList> runFileDialog(const FileDialogSpec& spec, QFileDialog::AcceptMode mode,
                                         QFileDialog::FileMode fileMode, const std::string& defaultTitle) {
    QFileDialog dialog(QtUi::dialogParent(), qs(spec.title.empty() ? defaultTitle : spec.title));
    dialog.setAcceptMode(mode);
    dialog.setFileMode(fileMode);
    const QStringList filters = QtUi::qtNameFilters(spec.filter);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    QString ext = qs(spec.defaultExt);
    // Leading dots are stripped, so a defaultExt of ".txt" or "txt" both give "txt".
    while (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    // Added to a typed name that has no extension of its own; a save names its file after
    // the type chosen, which decides what is written.
    if (mode == QFileDialog::AcceptSave) {
        // The type of the default extension is the one offered first.
        for (const QString& f : filters) {
            // With an empty fallback, saveSuffixFor returns an extension only for a filter naming
            // exactly one, so only such a filter that matches ext is preselected. For example, ext
            // "bmp" with "Images (*.bmp)" and "All files (*)" selects the first.
            if (ext.isEmpty() || QtUi::saveSuffixFor(f, QString()).compare(ext, Qt::CaseInsensitive) != 0)
                continue;
            dialog.selectNameFilter(f);
            break;
        }
        // Choosing "Images (*.png)" makes png the suffix, while "All files (*)" falls back to ext;
        // the lambda copies ext and refers to the dialog, whose connection ends with it.
        auto follow = [&dialog, ext](const QString& filter) {
            dialog.setDefaultSuffix(QtUi::saveSuffixFor(filter, ext));
        };
        // The filter already selected gets its suffix now, because the connection below exists
        // only from this point on.
        follow(dialog.selectedNameFilter());
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow);
    } else if (!ext.isEmpty()) {
        dialog.setDefaultSuffix(ext);
    }
    if (mode == QFileDialog::AcceptSave && !spec.overwritePrompt)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (spec.preview) QtUi::attachFilePreview(dialog, spec.preview);
    if (!spec.initialPath.empty()) {
        const QFileInfo initial(qs(spec.initialPath));
        // A directory opens as it is; a file path opens in its folder, when that folder exists,
        // with the name filled in.
        if (initial.isDir()) {
            dialog.setDirectory(initial.absoluteFilePath());
        } else {
            if (initial.absoluteDir().exists()) dialog.setDirectory(initial.absolutePath());
            dialog.selectFile(initial.fileName());
        }
    }
    // A rejected dialog gives nullopt; an accepted one can still give an empty list, which the
    // callers treat as nothing chosen.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.selectedFiles();
}

} // namespace

QtUi::QtUi() {
    // Registered only when no runner exists yet, so a runner the program registered before this
    // constructor is kept.
    if (!hasRunner(typeid(CNewTypeDlgData))) registerDialog<CNewTypeDlgData>(runNewTypeDialog);
}

// ---------------------------------------------------------------------------
// Message boxes

QMessageBox* QtUi::createMessageBox(const std::string& text, unsigned flags, const std::string& caption,
                                    QWidget* parent) {
    auto* box = new QMessageBox(parent);
    // An empty caption falls back to the framework's application title string.
    box->setWindowTitle(qs(caption.empty() ? FrameworkString(IDS_FW_APP_TITLE) : caption));
    box->setText(qs(text));
    box->setIcon(iconOf(flags));
    const QList<QMessageBox::StandardButton> buttons = buttonsOf(flags);
    QMessageBox::StandardButtons set;
    for (QMessageBox::StandardButton b : buttons)
        set |= b;
    box->setStandardButtons(set);
    // MB_DEFBUTTON3 is tested before MB_DEFBUTTON2, and an index past the buttons falls back to
    // the first. For example, MB_YESNO with MB_DEFBUTTON3 asks for index 2 of two buttons, so Yes
    // becomes the default.
    const qsizetype defaultIndex = (flags & MB_DEFBUTTON3) ? 2 : (flags & MB_DEFBUTTON2) ? 1 : 0;
    // The box has a parent but is not shown; the caller runs it and deletes it.
    box->setDefaultButton(buttons.value(defaultIndex, buttons.front()));
    return box;
}

int QtUi::resultOf(QMessageBox::StandardButton button) {
    switch (button) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Cancel:
        return IDCANCEL;
    case QMessageBox::Abort:
        return IDABORT;
    case QMessageBox::Retry:
        return IDRETRY;
    case QMessageBox::Ignore:
        return IDIGNORE;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        // Buttons outside the message box types answer IDCANCEL.
        return IDCANCEL;
    }
}

QWidget* QtUi::dialogParent() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    // Null when the main window is absent or not a QWidget, which leaves the dialog without a
    // parent.
    return dynamic_cast<QWidget*>(AfxGetMainWnd());
}

int QtUi::MessageBox(const std::string& text, unsigned flags, const std::string& caption) {
    // The QPointer notices when the parent deletes the box while it is running.
    QPointer<QMessageBox> box = createMessageBox(text, flags, caption, dialogParent());
    box->exec();
    if (box.isNull()) return IDCANCEL; // its parent went away
    QAbstractButton* clicked = box->clickedButton();
    const QMessageBox::StandardButton button =
        clicked != nullptr ? box->standardButton(clicked) : QMessageBox::NoButton;
    // Deleted here rather than left to the parent, which could keep it until the parent itself
    // goes.
    delete box.data();
    // A box closed without a button, by Escape or the close box, answers IDOK when it is a lone-OK
    // box and IDCANCEL for every other type.
    if (button == QMessageBox::NoButton) return (flags & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
    return resultOf(button);
}

// ---------------------------------------------------------------------------
// Dialogs

void QtUi::registerRunner(std::type_index type, Runner run) {
    runners()[type] = std::move(run);
}

bool QtUi::hasRunner(std::type_index type) {
    return runners().count(type) != 0;
}

int QtUi::DoModal(DialogData& data) {
    // The lookup needs the exact type index of data as registered, so a runner registered for
    // another type is not used for it.
    auto it = runners().find(std::type_index(typeid(data)));
    if (it == runners().end()) {
        qWarning("no dialog registered for %s; cancelled", typeid(data).name());
        return IDCANCEL;
    }
    return it->second(data, dialogParent());
}

// Parts pair up as name|patterns, and a part left without a partner is ignored. For example, "Text
// (*.txt;*.log)|*.txt;*.log||" gives "Text (*.txt *.log)": the patterns are split on ';', the
// name's own parentheses are dropped, and the real list is appended with spaces.
QStringList QtUi::qtNameFilters(const std::string& mfcFilter) {
    QStringList out;
    const QStringList parts = qs(mfcFilter).split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i].trimmed();
        const QString patternText = parts[i + 1].trimmed();
        if (name.isEmpty() && patternText.isEmpty()) break; // the "||" at the end
        QStringList patterns;
        for (QString p : patternText.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            p = p.trimmed();
            if (p.isEmpty()) continue;
            // On Windows "*.*" matches names without a dot too.
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
            patterns << p;
        }
        // A pair whose pattern part is empty is left out of the result.
        if (patterns.isEmpty()) continue;
        // Qt takes the patterns from the parentheses at the end of the name,
        // so the name's own list (often written by hand) is replaced by the real one.
        if (name.endsWith(QLatin1Char(')'))) {
            const qsizetype open = name.lastIndexOf(QLatin1Char('('));
            if (open >= 0) name = name.left(open).trimmed();
        }
        // A pair with patterns but no name is labelled by its patterns, as in "*.txt (*.txt)".
        if (name.isEmpty()) name = patterns.join(QLatin1Char(' '));
        out << name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

QString QtUi::saveSuffixFor(const QString& nameFilter, const QString& fallback) {
    const qsizetype open = nameFilter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = nameFilter.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open) return fallback;
    const QStringList patterns =
        nameFilter.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (patterns.size() != 1 || !patterns.front().startsWith(QLatin1String("*."))) return fallback;
    const QString ext = patterns.front().mid(2);
    static const QRegularExpression wild(QStringLiteral("[*?\\[\\]]"));
    return ext.isEmpty() || ext.contains(wild) ? fallback : ext;
}

std::optional<std::string> QtUi::OpenFile(const FileDialogSpec& spec) {
    auto files = runFileDialog(spec, QFileDialog::AcceptOpen, QFileDialog::ExistingFile,
                               FrameworkString(IDS_FW_OPENFILE));
    if (!files || files->isEmpty()) return std::nullopt;
    return files->front().toStdString();
}

std::vector<std::string> QtUi::OpenFiles(const FileDialogSpec& spec) {
    // Without multiSelect the dialog allows a single file, so the vector holds at most one path;
    // on cancel it is empty.
    auto files = runFileDialog(spec, QFileDialog::AcceptOpen,
                               spec.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile,
                               FrameworkString(IDS_FW_OPENFILE));
    std::vector<std::string> out;
    if (files) {
        for (const QString& f : *files)
            out.push_back(f.toStdString());
    }
    return out;
}

std::optional<std::string> QtUi::SaveFile(const FileDialogSpec& spec) {
    auto files =
        runFileDialog(spec, QFileDialog::AcceptSave, QFileDialog::AnyFile, FrameworkString(IDS_FW_SAVEFILE));
    if (!files || files->isEmpty()) return std::nullopt;
    return files->front().toStdString();
}

std::optional<std::string> QtUi::BrowseFolder(const std::string& instruction, const std::string& start) {
    FolderDialogQt dialog(qs(instruction), qs(start), dialogParent());
    // The dialog opens on the current folder; the line tells a script watching the program
    // which. Only a dialog shown writes it: a program answering without one (a benchmark, a
    // batch run) keeps its standard output to itself.
    std::printf("path: %s\n", start.c_str());
    std::fflush(stdout);
    // An accepted dialog with no folder chosen counts as a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.folder().isEmpty()) return std::nullopt;
    return dialog.folder().toStdString();
}

// ---------------------------------------------------------------------------
// The rest

void QtUi::Beep() {
    QApplication::beep();
}

void QtUi::BeginWaitCursor() {
    // Calls nest: only the outermost Begin sets the override cursor and only the matching End
    // restores it, so nested pairs restore it once.
    if (m_waitDepth++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtUi::EndWaitCursor() {
    // An End without a Begin is ignored, so the counter never goes negative.
    if (m_waitDepth == 0) return;
    if (--m_waitDepth == 0) QApplication::restoreOverrideCursor();
}

namespace {
// Shared by all QtUi objects; it stays empty until setProgressFactory is called.
QtUi::ProgressFactory& progressFactory() {
    static QtUi::ProgressFactory factory;
    return factory;
}
} // namespace

void QtUi::setProgressFactory(ProgressFactory factory) {
    progressFactory() = std::move(factory);
}

std::unique_ptr<Progress> QtUi::OpenProgress(const std::string& caption) {
    // An empty factory falls back to the built-in dialog, parented like the other dialogs.
    if (progressFactory()) return progressFactory()(caption);
    return std::make_unique<QtProgress>(caption, dialogParent());
}

void QtUi::SetClipboard(const std::string& mime, const std::vector<uint8_t>& bytes) {
    auto* data = new QMimeData;
    const QByteArray raw(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    // Plain text is stored as text decoded from UTF-8, so other programs read it as text; every
    // other type is stored as raw bytes under its own MIME name.
    if (mime == "text/plain")
        data->setText(QString::fromUtf8(raw));
    else
        data->setData(qs(mime), raw);
    // The clipboard takes ownership of the QMimeData.
    QGuiApplication::clipboard()->setMimeData(data);
}

std::optional<std::vector<uint8_t>> QtUi::GetClipboard(const std::string& mime) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr) return std::nullopt;
    QByteArray raw;
    if (mime == "text/plain") {
        if (!data->hasText()) return std::nullopt;
        // Text comes back encoded as UTF-8, the same encoding SetClipboard expects.
        raw = data->text().toUtf8();
    } else {
        if (!data->hasFormat(qs(mime))) return std::nullopt;
        raw = data->data(qs(mime));
    }
    return std::vector<uint8_t>(raw.begin(), raw.end());
}

bool QtUi::HasClipboard(const std::string& mime) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr) return false;
    return mime == "text/plain" ? data->hasText() : data->hasFormat(qs(mime));
}

bool QtUi::OpenWithDesktop(const std::string& path) {
    const QString text = qs(path);
    // A string with "://" or a "mailto:" prefix is opened as a URL; anything else is a file path
    // made absolute against the working directory, so "notes.txt" opens that file there.
    const bool isUrl = text.contains(QLatin1String("://")) || text.startsWith(QLatin1String("mailto:"));
    return QDesktopServices::openUrl(isUrl ? QUrl(text)
                                           : QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath()));
}

void QtUi::ProcessEvents() {
    QCoreApplication::processEvents();
}

QtUi::~QtUi() = default;

QPrinter& QtUi::printer() {
    // Made on first use and then kept, so settings chosen in Print Setup stay for later printing.
    if (!m_printer) m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

bool QtUi::PrintSetup() {
    QPageSetupDialog dialog(&printer(), dialogParent());
    // True only when the page setup dialog is accepted; its changes go into the kept printer.
    return dialog.exec() == QDialog::Accepted;
}
