#pragma once
// Work that nobody attends: a run over many files (Process Results) must not stop at a
// question that covers its progress window and its Stop. While an UnattendedUi is
// installed, message boxes, dialogs and file dialogs are not shown; each is answered as a
// person who declines would answer it, and its text is kept, for the run to show as a line
// of its own, log and list at the end. Everything else (the progress window, the wait
// cursor, pending events, the clipboard) goes to the user interface it stands in front of.

#include <memory>
#include <string>
#include <vector>

#include "platform/framework/Ui.h"

// Installs itself for its lifetime and puts the previous user interface back afterwards.
class UnattendedUi : public Ui {
public:
    UnattendedUi();
    ~UnattendedUi() override;
    UnattendedUi(const UnattendedUi&) = delete;
    UnattendedUi& operator=(const UnattendedUi&) = delete;

    // What would have been shown, one entry per box or dialog, its lines joined by blanks.
    const std::vector<std::string>& said() const { return m_said; }
    // said() as one text, the entries separated by "; ".
    std::string saidText() const;
    // Whether an UnattendedUi is the installed user interface: nobody can be asked.
    static bool active();

    using Ui::MessageBox;
    int MessageBox(const std::string& text, unsigned flags = MB_OK, const std::string& caption = {}) override;
    int DoModal(DialogData& data) override;
    std::optional<std::string> OpenFile(const FileDialogSpec& spec) override;
    std::vector<std::string> OpenFiles(const FileDialogSpec& spec) override;
    std::optional<std::string> SaveFile(const FileDialogSpec& spec) override;
    std::optional<std::string> BrowseFolder(const std::string& instruction,
                                            const std::string& start) override;
    bool OpenWithDesktop(const std::string& path) override;
    bool PrintSetup() override;

    void Beep() override { m_previous.Beep(); }
    void BeginWaitCursor() override { m_previous.BeginWaitCursor(); }
    void EndWaitCursor() override { m_previous.EndWaitCursor(); }
    std::unique_ptr<Progress> OpenProgress(const std::string& caption) override {
        return m_previous.OpenProgress(caption);
    }
    void SetClipboard(const std::string& mime, const std::vector<uint8_t>& bytes) override {
        m_previous.SetClipboard(mime, bytes);
    }
    std::optional<std::vector<uint8_t>> GetClipboard(const std::string& mime) override {
        return m_previous.GetClipboard(mime);
    }
    bool HasClipboard(const std::string& mime) override { return m_previous.HasClipboard(mime); }
    void ProcessEvents() override { m_previous.ProcessEvents(); }

private:
    void keep(const std::string& text);

    Ui& m_previous;
    std::vector<std::string> m_said;
};
