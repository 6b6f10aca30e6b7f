/*
 * Answers every message, dialog and file prompt as a person who declines would, while the object
 * exists. The constructor installs it as the current Ui and the destructor puts back the one it
 * replaced, so instances must end in reverse order of creation. Each prompt is logged as one line
 * and kept in m_said; saidText joins them with "; ".
 */
#include "shell/UnattendedUi.h"

#include "platform/base/Log.h"

namespace {

// The button a person who declines presses: OK for a plain message, No for a yes/no
// question, Abort, else Cancel (a question with Cancel is left with nothing done).
int declinedAnswer(unsigned flags) {
    // For example, MB_OKCANCEL and MB_YESNOCANCEL both reach the default and give IDCANCEL.
    switch (flags & MB_TYPEMASK) {
    case MB_OK:
        return IDOK;
    case MB_YESNO:
        return IDNO;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    default:
        return IDCANCEL;
    }
}

} // namespace

UnattendedUi::UnattendedUi() : m_previous(ui()) {
    setUi(this);
}

UnattendedUi::~UnattendedUi() {
    setUi(&m_previous);
}

// True whenever the current Ui is any UnattendedUi, including a nested one.
bool UnattendedUi::active() {
    return dynamic_cast<UnattendedUi*>(&ui()) != nullptr;
}

std::string UnattendedUi::saidText() const {
    std::string text;
    for (const std::string& s : m_said)
        text += (text.empty() ? "" : "; ") + s;
    return text;
}

// Folds the text to one line. Carriage returns are dropped, each newline becomes one space unless
// a space already precedes it, and trailing spaces are trimmed, so "Saved.\r\nDone.\n" gives
// "Saved. Done.".
void UnattendedUi::keep(const std::string& text) {
    std::string line;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            if (!line.empty() && line.back() != ' ') line += ' ';
            continue;
        }
        line += c;
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    LogPrintf("not shown, nobody attends: %s\n", line.c_str());
    m_said.push_back(line);
}

int UnattendedUi::MessageBox(const std::string& text, unsigned flags, const std::string&) {
    keep(text);
    return declinedAnswer(flags);
}

int UnattendedUi::DoModal(DialogData& data) {
    // typeid's name is implementation-defined, so the logged class name may be mangled.
    LogPrintf("dialog %s cancelled\n", typeid(data).name());
    keep("a question was left unanswered");
    return IDCANCEL;
}

std::optional<std::string> UnattendedUi::OpenFile(const FileDialogSpec&) {
    keep("a file to open was asked for");
    return std::nullopt;
}

std::vector<std::string> UnattendedUi::OpenFiles(const FileDialogSpec&) {
    keep("files to open were asked for");
    return {};
}

std::optional<std::string> UnattendedUi::SaveFile(const FileDialogSpec&) {
    keep("a file name to save under was asked for");
    return std::nullopt;
}

std::optional<std::string> UnattendedUi::BrowseFolder(const std::string&, const std::string&) {
    keep("a folder was asked for");
    return std::nullopt;
}

bool UnattendedUi::OpenWithDesktop(const std::string& path) {
    keep(path + " was not shown");
    return false;
}

bool UnattendedUi::PrintSetup() {
    keep("the printer set-up was not shown");
    return false;
}
