#pragma once
// One registered window message as it travels between programs: its name,
// the text of the atom in wParam (a file path; absent stands for atom 0) and
// lParam, passed on unchanged.
//
// On the wire, one message per connection:
//
//     name TAB lParam [TAB path] LF
//
// name: letters, digits and '_', 1 to 64 of them; lParam: a decimal integer
// with an optional '-' that fits intptr_t; path: 1 to 4096 bytes, anything
// but LF and NUL (blanks and tabs included). At most 8 KiB in all. Anything
// else is malformed. The message ends at its LF: a sender may close then, or
// wait on the same connection for the one line the listener answers once the
// message's fate is known, after which the listener closes:
//
//     done LF                  handled, nothing refused
//     refused TAB text LF      the program refused it; text is what its user is told
//     dropped TAB reason LF    never handled (queue full, listener closing, malformed)
//
// text and reason are one line of at most kMaxAnswerText bytes, without control characters.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ipc {

inline constexpr std::size_t kMaxNameLength = 64;
inline constexpr std::size_t kMaxPathBytes = 4096;
inline constexpr std::size_t kMaxMessageBytes = 8192;
inline constexpr std::size_t kMaxAnswerText = 2048;

struct Message {
    std::string name;
    std::optional<std::string> path;
    intptr_t lParam = 0;

    bool operator==(const Message&) const = default;
};

bool isValidMessageName(std::string_view name);
bool isValidPath(std::string_view path);

// What the listener answered; the sender's side adds what became of the wait.
enum class AnswerKind {
    Done,
    Refused,
    Dropped,
    NoListener, // the message was not delivered: nobody listens
    Failed,     // not delivered: bad input, an unsafe folder or an error (logged)
    NoAnswer,   // delivered; no answer came within the wait
    Closed,     // delivered; the listener closed without an answer
};

struct Answer {
    AnswerKind kind = AnswerKind::Done;
    std::string text; // the refusal or the reason; empty for done

    bool operator==(const Answer&) const = default;
};

// The wire form; nullopt when the message could not be read back (bad name or path).
std::optional<std::string> formatMessage(const Message& message);

// The message of one connection's bytes; nullopt when malformed, and then
// problem (when given) says why, for the log.
std::optional<Message> parseMessage(std::string_view bytes, std::string* problem = nullptr);

// The answer line of done, refused or dropped (other kinds are the sender's own), LF
// included: the text made one line (control characters become blanks) and cut to
// kMaxAnswerText bytes.
std::string formatAnswer(const Answer& answer);
// The answer of one line, LF included; nullopt when it is none of the three.
std::optional<Answer> parseAnswer(std::string_view line);

} // namespace ipc
