#pragma once
// The UI-service seam: everything model code needs from a screen. The program
// installs the Qt implementation; tests install a scripted double.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/framework/StandardIds.h"

// Message box flags and results, with the Windows values.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_TYPEMASK = 0xF,
    MB_ICONHAND = 0x10,
    MB_ICONSTOP = 0x10,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_ICONASTERISK = 0x40,
    MB_ICONMASK = 0xF0,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    // Not a Windows flag: the box adds a note to work that was done (saved, but not filed in
    // the database), so a request from another program that led to it is not refused by it.
    MB_NOTE = 0x10000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// A modal dialog's data: its fields, ranges and settings keys. The Qt dialog
// registered for the concrete type edits it; the scripted double fills it.
class DialogData {
public:
    virtual ~DialogData() = default;
    // Checks the fields as the dialog's OK button would; a text for the user when they do not pass.
    virtual std::optional<std::string> validate() const { return std::nullopt; }
};

struct FileDialogSpec {
    std::string title;
    // MFC-style filter: "Images (*.bmp;*.zzg)|*.bmp;*.zzg|All files (*.*)|*.*||"
    std::string filter;
    std::string defaultExt;  // without the dot
    std::string initialPath; // folder or file
    bool multiSelect = false;
    bool overwritePrompt = true;
    // When set, a read-only pane beside the file list shows the text this gives for the
    // file under the cursor; none leaves the pane as it was.
    std::function<std::optional<std::string>(const std::string& path)> preview;
};

class Progress {
public:
    virtual ~Progress() = default;
    virtual void SetRange(int lo, int hi) = 0;
    virtual void SetPos(int pos) = 0;
    virtual void SetText(const std::string& text) = 0;
    // True once the user pressed Stop; lets events through while it asks.
    virtual bool Stopped() = 0;
};

class Ui {
public:
    virtual ~Ui() = default;

    virtual int MessageBox(const std::string& text, unsigned flags = MB_OK,
                           const std::string& caption = {}) = 0;
    // Text from the string table; "%s"-style arguments are not expanded here.
    int MessageBox(unsigned stringId, unsigned flags = MB_OK);

    // Runs the dialog registered for the data's type; IDOK or IDCANCEL.
    virtual int DoModal(DialogData& data) = 0;

    virtual std::optional<std::string> OpenFile(const FileDialogSpec& spec) = 0;
    // Several files when spec.multiSelect; empty when cancelled.
    virtual std::vector<std::string> OpenFiles(const FileDialogSpec& spec) = 0;
    virtual std::optional<std::string> SaveFile(const FileDialogSpec& spec) = 0;
    // instruction is shown in the dialog (its first line also names the window); start is the
    // folder it opens at. A folder typed that does not exist yet is created.
    virtual std::optional<std::string> BrowseFolder(const std::string& instruction,
                                                    const std::string& start) = 0;

    virtual void Beep() = 0;
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    virtual std::unique_ptr<Progress> OpenProgress(const std::string& caption) = 0;

    virtual void SetClipboard(const std::string& mime, const std::vector<uint8_t>& bytes) = 0;
    virtual std::optional<std::vector<uint8_t>> GetClipboard(const std::string& mime) = 0;
    // Whether the clipboard holds data of that type, without copying it out.
    virtual bool HasClipboard(const std::string& mime) { return GetClipboard(mime).has_value(); }
    void SetClipboardText(const std::string& text);

    // Opens a file or address with the desktop's default handler.
    virtual bool OpenWithDesktop(const std::string& path) = 0;
    // The printer set-up dialog (printer, paper, orientation) for later printing;
    // false when cancelled or when there is no printer to set up.
    virtual bool PrintSetup() { return false; }
    // Lets pending events run during long work.
    virtual void ProcessEvents() {}
};

// A user interface that shows nothing: boxes and dialogs answer IDCANCEL, file
// and folder dialogs are cancelled, the clipboard is empty, the progress window
// never stops, the rest does nothing. Test doubles derive from it and override
// only what they answer.
class NullUi : public Ui {
public:
    using Ui::MessageBox;
    int MessageBox(const std::string&, unsigned = MB_OK, const std::string& = {}) override {
        return IDCANCEL;
    }
    int DoModal(DialogData&) override { return IDCANCEL; }
    std::optional<std::string> OpenFile(const FileDialogSpec&) override { return std::nullopt; }
    std::vector<std::string> OpenFiles(const FileDialogSpec&) override { return {}; }
    std::optional<std::string> SaveFile(const FileDialogSpec&) override { return std::nullopt; }
    std::optional<std::string> BrowseFolder(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    void Beep() override {}
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    std::unique_ptr<Progress> OpenProgress(const std::string& caption) override;
    void SetClipboard(const std::string&, const std::vector<uint8_t>&) override {}
    std::optional<std::vector<uint8_t>> GetClipboard(const std::string&) override { return std::nullopt; }
    bool OpenWithDesktop(const std::string&) override { return false; }
};

// The installed implementation. Until one is installed (or after setUi(nullptr))
// a NullUi answers that also writes each message and dialog to stderr, so no
// message is lost silently.
Ui& ui();
void setUi(Ui* impl);

// Wait cursor for a scope.
class CWaitCursor {
public:
    CWaitCursor() { ui().BeginWaitCursor(); }
    ~CWaitCursor() { ui().EndWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

// The folder prompt's instruction: title, and on a line of its own "currently " and the
// current folder, which may be empty.
std::string folderInstruction(const char* title, const std::string& current);
// Asks the user for a folder with folderInstruction(title, *path), starting at *path (the
// home folder when *path is empty). The chosen folder, without a trailing separator,
// replaces *path and the result is true; cancel leaves *path unchanged and gives false.
bool BrowseForFolder(const char* title, std::string* path);

int AfxMessageBox(const std::string& text, unsigned flags = MB_OK);
int AfxMessageBox(unsigned stringId, unsigned flags = MB_OK);

// The text of one of the framework's own string ids (StandardIds.h): the string
// table's when it has the id, otherwise the built-in text.
std::string FrameworkString(unsigned id);
// Replaces every "%1" in text with arg.
std::string FormatString1(const std::string& text, const std::string& arg);
