#pragma once
// The Ui seam on Qt: message boxes, the dialogs registered for dialog data
// types, file and folder dialogs, beep, wait cursor, progress window,
// clipboard and the desktop's default handler.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>

#include <QMessageBox>

#include "platform/framework/Ui.h"

class QFileDialog;
class QPrinter;
class QWidget;

class QtUi : public Ui {
public:
    using Runner = std::function<int(DialogData&, QWidget* parent)>;

    // Registers the framework's own dialogs (File/New's choice of document type).
    QtUi();
    ~QtUi() override;

    int MessageBox(const std::string& text, unsigned flags = MB_OK, const std::string& caption = {}) override;
    using Ui::MessageBox;
    int DoModal(DialogData& data) override;
    std::optional<std::string> OpenFile(const FileDialogSpec& spec) override;
    std::vector<std::string> OpenFiles(const FileDialogSpec& spec) override;
    std::optional<std::string> SaveFile(const FileDialogSpec& spec) override;
    std::optional<std::string> BrowseFolder(const std::string& instruction,
                                            const std::string& start) override;
    void Beep() override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    std::unique_ptr<Progress> OpenProgress(const std::string& caption) override;
    // The program's own progress window, when it has one; the built-in one otherwise.
    using ProgressFactory = std::function<std::unique_ptr<Progress>(const std::string& caption)>;
    static void setProgressFactory(ProgressFactory factory);
    void SetClipboard(const std::string& mime, const std::vector<uint8_t>& bytes) override;
    std::optional<std::vector<uint8_t>> GetClipboard(const std::string& mime) override;
    bool HasClipboard(const std::string& mime) override;
    bool OpenWithDesktop(const std::string& path) override;
    bool PrintSetup() override;
    // The printer that Print Setup configures; printing starts from its settings.
    QPrinter& printer();
    void ProcessEvents() override;

    // The dialog runner of a data type; one per type, a later one replaces it.
    static void registerRunner(std::type_index type, Runner run);
    static bool hasRunner(std::type_index type);

    // An MFC filter ("Images (*.bmp)|*.bmp|All files (*.*)|*.*||") as Qt's
    // name filters ("Images (*.bmp)", "All files (*)").
    static QStringList qtNameFilters(const std::string& mfcFilter);
    // The extension a save dialog adds to a name typed without one: that of the chosen Qt
    // name filter when it names a single one ("Movies (*.avi)"), else fallback (as the
    // Windows dialog does with a default extension). No dot.
    static QString saveSuffixFor(const QString& nameFilter, const QString& fallback);
    // The message box for MB_ flags (buttons, icon, default button), not yet shown.
    static QMessageBox* createMessageBox(const std::string& text, unsigned flags, const std::string& caption,
                                         QWidget* parent);
    // The Windows result of a message box button.
    static int resultOf(QMessageBox::StandardButton button);
    // The parent for dialogs: the active modal dialog, else the active window,
    // else the main window.
    static QWidget* dialogParent();
    // Adds a read-only pane beside the file list showing preview's text for the file under
    // the cursor (FileDialogSpec::preview).
    static void attachFilePreview(QFileDialog& dialog,
                                  std::function<std::optional<std::string>(const std::string&)> preview);

private:
    int m_waitDepth = 0;
    std::unique_ptr<QPrinter> m_printer;
};

// Registers the Qt dialog that edits a data type:
//   registerDialog<CAboutData>([](CAboutData& d, QWidget* parent) { ...; return IDOK; });
template <class T> void registerDialog(std::function<int(T&, QWidget* parent)> run) {
    QtUi::registerRunner(std::type_index(typeid(T)),
                         [run = std::move(run)](DialogData& data, QWidget* parent) {
                             return run(static_cast<T&>(data), parent);
                         });
}
