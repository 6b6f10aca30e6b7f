/*
 * Sends ui() calls to the implementation given to setUi, or to a fallback that cancels everything
 * and logs to stderr. Ui's non-virtual helpers build on its virtual members, so every
 * implementation gets them. FrameworkString, FormatString1 and BrowseForFolder add built-in texts,
 * "%1" substitution and folder tidying on top.
 */
#include "platform/framework/Ui.h"

#include <cstdio>

#include "platform/framework/StringTable.h"

namespace {

class NullProgress : public Progress {
public:
    void SetRange(int, int) override {}
    void SetPos(int) override {}
    void SetText(const std::string&) override {}
    // Never reports Stop, so progress loops run to their end.
    bool Stopped() override { return false; }
};

// Stands in before the program or a test installs a real one. A message that
// reaches it still ends up on stderr.
class FallbackUi : public NullUi {
public:
    int MessageBox(const std::string& text, unsigned flags, const std::string& caption) override {
        (void)flags;
        std::fprintf(stderr, "vantrel: message%s%s: %s\n", caption.empty() ? "" : " ", caption.c_str(),
                     text.c_str());
        // Answers like NullUi, so callers take their cancel path.
        return IDCANCEL;
    }
    int DoModal(DialogData& data) override {
        // The name typeid gives is implementation-defined; it identifies the concrete dialog type.
        std::fprintf(stderr, "vantrel: no user interface for dialog %s; cancelled\n", typeid(data).name());
        return IDCANCEL;
    }
};

FallbackUi& fallbackUi() {
    static FallbackUi instance;
    return instance;
}

Ui* g_ui = nullptr;

} // namespace

Ui& ui() {
    // g_ui is not owned. setUi(nullptr) returns to the fallback.
    return g_ui != nullptr ? *g_ui : fallbackUi();
}

void setUi(Ui* impl) {
    g_ui = impl;
}

std::unique_ptr<Progress> NullUi::OpenProgress(const std::string&) {
    return std::make_unique<NullProgress>();
}

int Ui::MessageBox(unsigned stringId, unsigned flags) {
    const std::string& text = LoadStringText(stringId);
    // An id registered with empty text also lands here, e.g. id 57345 shows "Message 57345".
    if (text.empty()) {
        std::fprintf(stderr, "vantrel: string %u is missing from the string table\n", stringId);
        return MessageBox("Message " + std::to_string(stringId), flags);
    }
    return MessageBox(text, flags);
}

void Ui::SetClipboardText(const std::string& text) {
    // The bytes are the string's characters, with no terminator.
    SetClipboard("text/plain", std::vector<uint8_t>(text.begin(), text.end()));
}

int AfxMessageBox(const std::string& text, unsigned flags) {
    return ui().MessageBox(text, flags);
}

int AfxMessageBox(unsigned stringId, unsigned flags) {
    return ui().MessageBox(stringId, flags);
}

std::string FrameworkString(unsigned id) {
    // The table wins even when its text for the id is empty.
    if (HasString(id)) return LoadStringText(id);
    switch (id) {
    case IDS_FW_APP_TITLE:
        return "Vantrel";
    case IDS_FW_UNTITLED:
        return "Untitled";
    case IDS_FW_OPENFILE:
        return "Open";
    case IDS_FW_SAVEFILE:
        return "Save As";
    case IDS_FW_SAVEFILECOPY:
        return "Save As";
    case IDS_FW_ALLFILTER:
        return "All Files (*.*)";
    case IDP_FW_INVALID_FILENAME:
        return "Invalid filename.";
    case IDP_FW_FAILED_TO_OPEN_DOC:
        return "Failed to open document.";
    case IDP_FW_FAILED_TO_SAVE_DOC:
        return "Failed to save document.";
    case IDP_FW_ASK_TO_SAVE:
        return "Save changes to %1?";
    case IDP_FW_FAILED_TO_CREATE_DOC:
        return "Failed to create empty document.";
    // Ids outside the framework's own give an empty string.
    default:
        return {};
    }
}

std::string FormatString1(const std::string& text, const std::string& arg) {
    std::string out;
    out.reserve(text.size() + arg.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Example: "Save changes to %1?" with "a.txt" gives "Save changes to a.txt?". A "%" at the
        // end is copied as it is. A "%1" inside arg stays, since the output is not scanned again.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '1') {
            out += arg;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string folderInstruction(const char* title, const std::string& current) {
    // Said even with no folder yet (a first start): the line then reads "currently " and
    // nothing, which is true.
    return std::string(title ? title : "") + "\ncurrently " + current;
}

bool BrowseForFolder(const char* title, std::string* path) {
    if (!path) return false;
    std::optional<std::string> chosen = ui().BrowseFolder(folderInstruction(title, *path), *path);
    // An empty answer counts as cancel, leaving *path unchanged.
    if (!chosen || chosen->empty()) return false;
    std::string folder = *chosen;
    // Size above 1 keeps a bare "/" root. "/home/u//" becomes "/home/u".
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    *path = folder;
    return true;
}
