#pragma once
// One registered window message as it travels between programs: its name,
// the text of the atom in wParam (a file path; absent stands for atom 0) and
// lParam, passed on unchanged.
//
// On the wire, one message per connection, the sender closing after it:
//
//     name TAB lParam [TAB path] LF
//
// name: letters, digits and '_', 1 to 64 of them; lParam: a decimal integer
// with an optional '-' that fits intptr_t; path: 1 to 4096 bytes, anything
// but LF and NUL (blanks and tabs included). At most 8 KiB in all. Anything
// else is malformed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ipc {

inline constexpr std::size_t kMaxNameLength = 64;
inline constexpr std::size_t kMaxPathBytes = 4096;
inline constexpr std::size_t kMaxMessageBytes = 8192;

struct Message {
    std::string name;
    std::optional<std::string> path;
    intptr_t lParam = 0;

    bool operator==(const Message&) const = default;
};

bool isValidMessageName(std::string_view name);
bool isValidPath(std::string_view path);

// The wire form; nullopt when the message could not be read back (bad name or path).
std::optional<std::string> formatMessage(const Message& message);

// The message of one connection's bytes; nullopt when malformed, and then
// problem (when given) says why, for the log.
std::optional<Message> parseMessage(std::string_view bytes, std::string* problem = nullptr);

} // namespace ipc
