// Reads the fuzzer's bytes as one connection's window message, and formats a message
// built from them. A message read is one the format allows, writes back to a text that
// reads as the same message, and keeps its name and path byte for byte; a refusal says
// why. Whatever the writer emits reads back as the message it was given.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ipc/Message.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void readAsWire(std::string_view bytes) {
    std::string problem = "unset";
    const std::optional<ipc::Message> m = ipc::parseMessage(bytes, &problem);
    if (!m) {
        check(!problem.empty() && problem != "unset");
        return;
    }
    check(problem == "unset");
    check(bytes.size() <= ipc::kMaxMessageBytes && bytes.back() == '\n');
    check(ipc::isValidMessageName(m->name) && (!m->path || ipc::isValidPath(*m->path)));
    check(bytes.substr(0, m->name.size() + 1) == m->name + '\t');
    if (m->path)
        check(bytes.size() >= m->path->size() + 2 &&
              bytes.substr(bytes.size() - m->path->size() - 2) == '\t' + *m->path + '\n');

    const std::optional<std::string> text = ipc::formatMessage(*m);
    check(text && text->size() <= ipc::kMaxMessageBytes);
    check(ipc::parseMessage(*text) == m);
}

// Name up to the first tab, path after it (when there is one), lParam from the first bytes.
void formatAndReadBack(std::string_view bytes) {
    ipc::Message m;
    const std::size_t tab = bytes.find('\t');
    m.name = std::string(bytes.substr(0, tab));
    if (tab != std::string_view::npos) m.path = std::string(bytes.substr(tab + 1));
    if (!bytes.empty()) std::memcpy(&m.lParam, bytes.data(), std::min(bytes.size(), sizeof m.lParam));

    const std::optional<std::string> text = ipc::formatMessage(m);
    check(text.has_value() == (ipc::isValidMessageName(m.name) && (!m.path || ipc::isValidPath(*m.path))));
    if (text) check(ipc::parseMessage(*text) == m);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    readAsWire(bytes);
    formatAndReadBack(bytes);
    return 0;
}
