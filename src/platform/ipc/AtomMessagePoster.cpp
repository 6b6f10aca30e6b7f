#include "platform/ipc/AtomMessagePoster.h"

#include <string_view>

#include "platform/base/Log.h"
#include "platform/ipc/Message.h"
#include "platform/ipc/Send.h"

namespace {

// Characters of a UTF-8 text: every byte that does not continue a sequence.
std::size_t utf8Length(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

} // namespace

CAtomMessagePoster::~CAtomMessagePoster() {
    // Nothing to hand back to the system on Linux: the texts go with the array.
    RemoveAll();
}

bool CAtomMessagePoster::Post(const char* windowClass, const char* messageName, const char* text,
                              intptr_t lParam) {
    if (!messageName || !ipc::isValidMessageName(messageName)) {
        LogPrintf("CAtomMessagePoster: cannot register message \"%.64s\"\n",
                  messageName ? messageName : "(null)");
        return false;
    }
    if (!windowClass) return false;

    // The connection stands for "the window was found"; it is opened before the
    // text is looked at, as the window is looked for before the atom is added.
    ipc::Connection window;
    if (window.open(windowClass) != ipc::SendResult::Delivered) return false;

    ipc::Message message;
    message.name = messageName;
    message.lParam = lParam;
    if (text) {
        const std::string_view t(text);
        if (t.empty() || utf8Length(t) > kMaxAtomChars || !ipc::isValidPath(t)) {
            LogPrintf("CAtomMessagePoster: text of %zu bytes cannot be an atom, %s not posted\n", t.size(),
                      messageName);
            return false;
        }
        message.path = std::string(t);
        Add(std::string(t));
    }
    window.send(message);
    return true;
}
