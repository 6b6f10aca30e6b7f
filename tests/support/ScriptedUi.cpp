/*
 * ScriptedUi stands in for the program's user interface in tests. Each message box, dialog, file
 * dialog or folder dialog logs what was shown and takes the next answer the test queued, first in
 * first out. When no answer is queued, each kind falls back in its own way: message boxes return a
 * default button, dialogs fail the test and cancel, and file or folder dialogs return nothing.
 * Progress windows are ScriptedProgress objects that write to records the ScriptedUi also keeps.
 * The destructor fails the test for queued answers never asked for, unless discardPending emptied
 * the queues first.
 */
#include "ScriptedUi.h"

#include <algorithm>

#include "shell/res/ProgramStrings.h"

namespace {

// Message boxes in tests show the program's own texts, as they do after start-up.
const bool kProgramStrings = (RegisterProgramStrings(), true);

// The buttons a message box of these flags offers.
std::vector<int> buttonsOf(unsigned flags) {
    // MB_TYPEMASK keeps only the button-set bits of flags. A type not listed gives no buttons, so
    // MessageBox then answers IDOK unscripted and reports any scripted answer as wrong.
    switch (flags & MB_TYPEMASK) {
    case MB_OK:
        return {IDOK};
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {};
    }
}

// Every call goes to a ProgressRecord shared with ScriptedUi::progresses, so the test can read it
// after the window is gone.
class ScriptedProgress : public Progress {
public:
    ScriptedProgress(ScriptedUi& ui, std::shared_ptr<ScriptedUi::ProgressRecord> record,
                     std::optional<int> stopAfter)
        : m_ui(ui), m_record(std::move(record)), m_stopAfter(stopAfter) {}
    // The record outlives this object through the shared pointer, which lets a test check that the
    // window was closed.
    ~ScriptedProgress() override { m_record->closed = true; }
    void SetRange(int lo, int hi) override {
        m_record->lo = lo;
        m_record->hi = hi;
    }
    void SetPos(int pos) override { m_record->positions.push_back(pos); }
    void SetText(const std::string& text) override { m_record->texts.push_back(text); }
    // Each call counts a check and runs whileInProgress, so a test can act in the middle of the
    // work. With stopAfter 2, checks 1 and 2 return false and check 3 returns true. Without
    // stopAfter, it never stops.
    bool Stopped() override {
        ++m_record->checks;
        if (m_ui.whileInProgress) m_ui.whileInProgress(*m_record);
        return m_stopAfter && m_record->checks > *m_stopAfter;
    }

private:
    ScriptedUi& m_ui;
    std::shared_ptr<ScriptedUi::ProgressRecord> m_record;
    std::optional<int> m_stopAfter;
};

} // namespace

ScriptedUi::~ScriptedUi() {
    if (!answers.empty()) ADD_FAILURE() << answers.size() << " message-box answer(s) were never asked for";
    if (!dialogs.empty()) ADD_FAILURE() << dialogs.size() << " dialog answer(s) were never asked for";
    if (!openFileAnswers.empty() || !openFilesAnswers.empty())
        ADD_FAILURE() << "open-file answer(s) were never asked for";
    if (!saveFileAnswers.empty())
        ADD_FAILURE() << saveFileAnswers.size() << " save-file answer(s) were never asked for";
    if (!folderAnswers.empty())
        ADD_FAILURE() << folderAnswers.size() << " folder answer(s) were never asked for";
}

// Only the answer queues are cleared; messages, dialogsShown and the recorded specs stay readable.
void ScriptedUi::discardPending() {
    answers.clear();
    dialogs.clear();
    openFileAnswers.clear();
    openFilesAnswers.clear();
    saveFileAnswers.clear();
    folderAnswers.clear();
}

bool ScriptedUi::shown(std::string_view fragment) const {
    for (const Message& m : messages)
        if (m.text.find(fragment) != std::string::npos) return true;
    return false;
}

std::optional<std::string> ScriptedUi::clipboardText() const {
    auto it = clipboard.find("text/plain");
    if (it == clipboard.end()) return std::nullopt;
    return std::string(it->second.begin(), it->second.end());
}

int ScriptedUi::MessageBox(const std::string& text, unsigned flags, const std::string& caption) {
    messages.push_back({text, flags, caption});
    const std::vector<int> buttons = buttonsOf(flags);
    if (answers.empty()) {
        // With no answer queued, a Retry/Cancel box answers Cancel so a retry loop ends. Other
        // boxes give their first button, e.g. IDYES for MB_YESNOCANCEL.
        if ((flags & MB_TYPEMASK) == MB_RETRYCANCEL) return IDCANCEL;
        return buttons.empty() ? IDOK : buttons.front();
    }
    const int answer = answers.front();
    answers.pop_front();
    // An answer that is not one of the box's buttons fails the test but is still returned.
    if (std::find(buttons.begin(), buttons.end(), answer) == buttons.end())
        ADD_FAILURE() << "scripted answer " << answer << " is not a button of the message box \"" << text
                      << "\" (flags 0x" << std::hex << flags << std::dec << ")";
    return answer;
}

int ScriptedUi::DoModal(DialogData& data) {
    dialogsShown.emplace_back(typeid(data));
    // A dialog with no queued answer is a test fault; cancelling it keeps the program from acting
    // on unset data.
    if (dialogs.empty()) {
        ADD_FAILURE() << "dialog " << typeid(data).name() << " shown but the test queued no answer";
        return IDCANCEL;
    }
    DialogAnswer answer = std::move(dialogs.front());
    dialogs.pop_front();
    return answer(data);
}

std::optional<std::string> ScriptedUi::OpenFile(const FileDialogSpec& spec) {
    openFileSpecs.push_back(spec);
    if (openFileAnswers.empty()) return std::nullopt;
    std::optional<std::string> answer = std::move(openFileAnswers.front());
    openFileAnswers.pop_front();
    return answer;
}

// OpenFile and OpenFiles record into the same openFileSpecs but draw from separate queues. An
// empty queue reads as a cancelled dialog.
std::vector<std::string> ScriptedUi::OpenFiles(const FileDialogSpec& spec) {
    openFileSpecs.push_back(spec);
    if (openFilesAnswers.empty()) return {};
    std::vector<std::string> answer = std::move(openFilesAnswers.front());
    openFilesAnswers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedUi::SaveFile(const FileDialogSpec& spec) {
    saveFileSpecs.push_back(spec);
    if (saveFileAnswers.empty()) return std::nullopt;
    std::optional<std::string> answer = std::move(saveFileAnswers.front());
    saveFileAnswers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedUi::BrowseFolder(const std::string& title, const std::string& start) {
    (void)start;
    folderTitles.push_back(title);
    if (folderAnswers.empty()) return std::nullopt;
    std::optional<std::string> answer = std::move(folderAnswers.front());
    folderAnswers.pop_front();
    return answer;
}

std::unique_ptr<Progress> ScriptedUi::OpenProgress(const std::string& caption) {
    auto record = std::make_shared<ProgressRecord>();
    record->caption = caption;
    progresses.push_back(record);
    // An empty stopOnlyCaption applies stopAfterChecks to every progress window; otherwise it
    // applies only to those whose caption contains it.
    const bool stops = stopOnlyCaption.empty() || caption.find(stopOnlyCaption) != std::string::npos;
    return std::make_unique<ScriptedProgress>(*this, record, stops ? stopAfterChecks : std::nullopt);
}

void ScriptedUi::SetClipboard(const std::string& mime, const std::vector<uint8_t>& bytes) {
    clipboard[mime] = bytes;
}

std::optional<std::vector<uint8_t>> ScriptedUi::GetClipboard(const std::string& mime) {
    auto it = clipboard.find(mime);
    if (it == clipboard.end()) return std::nullopt;
    return it->second;
}

bool ScriptedUi::OpenWithDesktop(const std::string& path) {
    openedWithDesktop.push_back(path);
    return openWithDesktopResult;
}
