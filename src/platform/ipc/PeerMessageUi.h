#pragma once
// The user interface while a message from another program is handled. A peer
// can send the same refused request many times over (a foot switch held down,
// a script in a loop); a person wants to read why it was refused once, not
// click away a box per message. So each box that only informs (MB_OK) is
// logged every time and shown once per kind of message within a burst: the
// messages that piled up while the user read the first box, and those that
// follow before the queue runs empty. After that a new refusal is news again
// and is shown. A question is asked each time, unless the user answered
// Cancel to that kind of message in this burst: then the rest of the burst is
// cancelled without asking. Dialogs and the rest go through unchanged, as do
// boxes opened by other work while a box of ours is up.
//
// The sender may wait for the message's fate. An informing box while a
// message is handled tells that the program refused it, unless it is marked
// MB_NOTE (the work was done; the box adds something about it): the refusal
// goes to the sender before the box opens, because the user may leave the box
// up for minutes, and also when the box is not shown again. A question the
// user answers Cancel, or that a Cancel earlier in the burst answers, refuses
// the message as cancelled by the user.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/framework/Ui.h"

namespace ipc {

class PeerMessageUi : public Ui {
public:
    // Hears the refusal of the message being handled, once.
    using Refuse = std::function<void(const std::string& text)>;

    // Installs itself over the current Ui while one message is handled.
    class Handling {
    public:
        Handling(PeerMessageUi& peerUi, const std::string& message, Refuse refuse = {});
        ~Handling();
        Handling(const Handling&) = delete;
        Handling& operator=(const Handling&) = delete;

        // The handler refuses without a box saying so; nothing when a refusal was told already.
        void refuse(const std::string& text) { m_peerUi.refuse(text); }
        bool refused() const { return m_peerUi.m_refused; }

    private:
        PeerMessageUi& m_peerUi;
        Ui* m_previous;
    };

    // The burst is over: the next refusal of any kind is shown again.
    void endBurst() {
        m_shown.clear();
        m_cancelled.clear();
    }
    // Boxes left unshown since the start.
    std::size_t suppressed() const { return m_suppressed; }

    using Ui::MessageBox;
    int MessageBox(const std::string& text, unsigned flags = MB_OK, const std::string& caption = {}) override;
    int DoModal(DialogData& data) override { return inner().DoModal(data); }
    std::optional<std::string> OpenFile(const FileDialogSpec& spec) override {
        return inner().OpenFile(spec);
    }
    std::vector<std::string> OpenFiles(const FileDialogSpec& spec) override {
        return inner().OpenFiles(spec);
    }
    std::optional<std::string> SaveFile(const FileDialogSpec& spec) override {
        return inner().SaveFile(spec);
    }
    std::optional<std::string> BrowseFolder(const std::string& title, const std::string& start) override {
        return inner().BrowseFolder(title, start);
    }
    void Beep() override { inner().Beep(); }
    void BeginWaitCursor() override { inner().BeginWaitCursor(); }
    void EndWaitCursor() override { inner().EndWaitCursor(); }
    std::unique_ptr<Progress> OpenProgress(const std::string& caption) override {
        return inner().OpenProgress(caption);
    }
    void SetClipboard(const std::string& mime, const std::vector<uint8_t>& bytes) override {
        inner().SetClipboard(mime, bytes);
    }
    std::optional<std::vector<uint8_t>> GetClipboard(const std::string& mime) override {
        return inner().GetClipboard(mime);
    }
    bool HasClipboard(const std::string& mime) override { return inner().HasClipboard(mime); }
    bool OpenWithDesktop(const std::string& path) override { return inner().OpenWithDesktop(path); }
    bool PrintSetup() override { return inner().PrintSetup(); }
    void ProcessEvents() override { inner().ProcessEvents(); }

private:
    Ui& inner() const { return m_inner != nullptr ? *m_inner : ui(); }
    void refuse(const std::string& text);
    int showInner(const std::string& text, unsigned flags, const std::string& caption);

    Ui* m_inner = nullptr;
    std::string m_message;
    Refuse m_refuse;
    bool m_refused = false;
    // Kinds of message whose box the user has seen in this burst.
    std::set<std::string> m_shown;
    // Kinds of message the user cancelled in this burst.
    std::set<std::string> m_cancelled;
    // Boxes of ours up now; whatever asks meanwhile is other work.
    int m_showing = 0;
    std::size_t m_suppressed = 0;
};

} // namespace ipc
