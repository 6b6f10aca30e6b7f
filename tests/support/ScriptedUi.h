#pragma once
// The scripted user: answers every question the model asks through the Ui
// seam from queues a test fills, and records what was shown.
//
// Message boxes: answered from `answers` in order. With the queue empty the
// box's first button answers (IDOK for MB_OK/MB_OKCANCEL, IDYES for
// MB_YESNO/MB_YESNOCANCEL, IDABORT for MB_ABORTRETRYIGNORE), except Retry/Cancel
// boxes, which answer IDCANCEL so retry loops end. A queued answer that is not
// a button of the box fails the test.
// Dialogs: DoModal takes the next entry of `dialogs`; with none queued the test
// fails and the dialog is cancelled. answerDialog<T>(fill) queues "OK with these
// values"; it fails the test when the dialog shown is not a T or the filled
// values would not pass the dialog's own validation.
// File dialogs: answered from their queues; an empty queue cancels.
// Anything queued but never asked for fails the test when the double is
// destroyed (call discardPending() when that is intended).

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <gtest/gtest.h>

#include "platform/framework/Ui.h"

class ScriptedUi : public Ui {
public:
    struct Message {
        std::string text;
        unsigned flags;
        std::string caption;
    };
    struct ProgressRecord {
        std::string caption;
        int lo = 0, hi = 0;
        std::vector<int> positions;
        std::vector<std::string> texts;
        int checks = 0;      // calls of Stopped()
        bool closed = false; // the progress object was destroyed
    };
    using DialogAnswer = std::function<int(DialogData&)>;

    ScriptedUi() = default;
    ~ScriptedUi() override;
    ScriptedUi(const ScriptedUi&) = delete;
    ScriptedUi& operator=(const ScriptedUi&) = delete;

    // ---- what the test scripts
    std::deque<int> answers;                                // message-box results
    std::deque<DialogAnswer> dialogs;                       // DoModal results
    std::deque<std::optional<std::string>> openFileAnswers; // OpenFile
    std::deque<std::vector<std::string>> openFilesAnswers;  // OpenFiles
    std::deque<std::optional<std::string>> saveFileAnswers; // SaveFile
    std::deque<std::optional<std::string>> folderAnswers;   // BrowseFolder
    // Every progress dialog reports Stopped() after this many checks (the first
    // stopAfterChecks calls answer false, later ones true). Unset: never.
    std::optional<int> stopAfterChecks;
    // When set, only progress dialogs whose caption holds this text stop.
    std::string stopOnlyCaption;
    // Runs at every Stopped() check of a progress dialog, before it answers: what happens
    // elsewhere while the work goes on (another program's work, say).
    std::function<void(ProgressRecord&)> whileInProgress;
    bool openWithDesktopResult = true;

    template <class T, class Fill> void answerDialog(Fill fill) {
        dialogs.push_back([fill = std::move(fill)](DialogData& data) -> int {
            T* typed = dynamic_cast<T*>(&data);
            if (typed == nullptr) {
                ADD_FAILURE() << "dialog " << typeid(data).name() << " shown where " << typeid(T).name()
                              << " was expected";
                return IDCANCEL;
            }
            fill(*typed);
            if (std::optional<std::string> problem = typed->validate()) {
                ADD_FAILURE() << "dialog " << typeid(T).name()
                              << " would not accept these values: " << *problem;
                return IDCANCEL;
            }
            return IDOK;
        });
    }
    template <class T> void acceptDialog() {
        answerDialog<T>([](T&) {});
    }
    template <class T> void cancelDialog() {
        dialogs.push_back([](DialogData& data) -> int {
            if (dynamic_cast<T*>(&data) == nullptr)
                ADD_FAILURE() << "dialog " << typeid(data).name() << " shown where " << typeid(T).name()
                              << " was expected";
            return IDCANCEL;
        });
    }
    void discardPending();

    // ---- what the code showed
    std::vector<Message> messages;
    std::vector<std::type_index> dialogsShown;
    std::vector<FileDialogSpec> openFileSpecs; // OpenFile and OpenFiles
    std::vector<FileDialogSpec> saveFileSpecs;
    std::vector<std::string> folderTitles;
    std::vector<std::shared_ptr<ProgressRecord>> progresses;
    std::map<std::string, std::vector<uint8_t>> clipboard;
    std::vector<std::string> openedWithDesktop;
    int beeps = 0;
    int waitCursorDepth = 0; // BeginWaitCursor minus EndWaitCursor
    int waitCursorBegins = 0;
    int processEventsCalls = 0;

    // True when some message box text contains the fragment.
    bool shown(std::string_view fragment) const;
    std::string lastMessage() const { return messages.empty() ? std::string() : messages.back().text; }
    template <class T> int dialogCount() const {
        int n = 0;
        for (const std::type_index& t : dialogsShown)
            n += t == std::type_index(typeid(T));
        return n;
    }
    std::optional<std::string> clipboardText() const;

    // ---- Ui
    using Ui::MessageBox;
    int MessageBox(const std::string& text, unsigned flags = MB_OK, const std::string& caption = {}) override;
    int DoModal(DialogData& data) override;
    std::optional<std::string> OpenFile(const FileDialogSpec& spec) override;
    std::vector<std::string> OpenFiles(const FileDialogSpec& spec) override;
    std::optional<std::string> SaveFile(const FileDialogSpec& spec) override;
    std::optional<std::string> BrowseFolder(const std::string& title, const std::string& start) override;
    void Beep() override { ++beeps; }
    void BeginWaitCursor() override {
        ++waitCursorDepth;
        ++waitCursorBegins;
    }
    void EndWaitCursor() override { --waitCursorDepth; }
    std::unique_ptr<Progress> OpenProgress(const std::string& caption) override;
    void SetClipboard(const std::string& mime, const std::vector<uint8_t>& bytes) override;
    std::optional<std::vector<uint8_t>> GetClipboard(const std::string& mime) override;
    bool OpenWithDesktop(const std::string& path) override;
    void ProcessEvents() override { ++processEventsCalls; }
};

// Installs a Ui for a scope and puts the previous one back.
class ScopedUi {
public:
    explicit ScopedUi(Ui& installed) : m_previous(&ui()) { setUi(&installed); }
    ~ScopedUi() { setUi(m_previous); }
    ScopedUi(const ScopedUi&) = delete;
    ScopedUi& operator=(const ScopedUi&) = delete;

private:
    Ui* m_previous;
};
