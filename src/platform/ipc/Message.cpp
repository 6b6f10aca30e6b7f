/*
 * Reads and writes the one-line wire forms of a message and of the listener's answer.
 * formatMessage checks name and path by the same rules that parseMessage applies, so whatever it
 * writes reads back into an equal Message. parseMessage reports the first rule broken through
 * problem. formatAnswer flattens the answer text into one bounded line that parseAnswer accepts
 * again.
 */
#include "platform/ipc/Message.h"

#include <algorithm>
#include <charconv>

namespace ipc {

namespace {

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::optional<intptr_t> parseLParam(std::string_view text) {
    // The digit check runs on the text without its sign, so "-" alone, "+5", " 5" or "5x" are
    // refused before from_chars. from_chars then rejects values that overflow intptr_t, e.g.
    // "99999999999999999999" on 64 bits.
    std::string_view digits = text.substr(!text.empty() && text[0] == '-' ? 1 : 0);
    if (digits.empty()) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    intptr_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<Message> fail(std::string* problem, const char* why) {
    // problem is optional; the reason is only written when a string was given.
    if (problem) *problem = why;
    return std::nullopt;
}

} // namespace

bool isValidMessageName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameLength) return false;
    for (char c : name)
        if (!isNameChar(c)) return false;
    return true;
}

bool isValidPath(std::string_view path) {
    // These are the same bounds parseMessage puts on a received path, so a path accepted here is
    // read back intact.
    return !path.empty() && path.size() <= kMaxPathBytes && path.find('\n') == std::string_view::npos &&
           path.find('\0') == std::string_view::npos;
}

std::optional<std::string> formatMessage(const Message& message) {
    if (!isValidMessageName(message.name)) return std::nullopt;
    if (message.path && !isValidPath(*message.path)) return std::nullopt;
    // Name "Open", lParam -3 and path "/tmp/a b" give "Open\t-3\t/tmp/a b\n"; without a path the
    // result is "Open\t-3\n".
    std::string out = message.name;
    out += '\t';
    out += std::to_string(message.lParam);
    if (message.path) {
        out += '\t';
        out += *message.path;
    }
    out += '\n';
    return out;
}

std::optional<Message> parseMessage(std::string_view bytes, std::string* problem) {
    if (bytes.size() > kMaxMessageBytes) return fail(problem, "longer than 8 KiB");
    if (bytes.empty() || bytes.back() != '\n') return fail(problem, "no line end at its end");
    // The LF must be the last byte. Once it is dropped, any other LF means more than one line came
    // on this connection.
    bytes.remove_suffix(1);
    if (bytes.find('\n') != std::string_view::npos) return fail(problem, "more than one line");
    if (bytes.find('\0') != std::string_view::npos) return fail(problem, "a NUL byte");

    const std::size_t tab1 = bytes.find('\t');
    if (tab1 == std::string_view::npos) return fail(problem, "no lParam");
    Message m;
    const std::string_view name = bytes.substr(0, tab1);
    if (!isValidMessageName(name)) return fail(problem, "invalid message name");
    m.name = std::string(name);

    const std::string_view rest = bytes.substr(tab1 + 1);
    const std::size_t tab2 = rest.find('\t');
    // With no second tab, tab2 is npos and substr takes the rest, so the lParam runs to the line
    // end.
    std::optional<intptr_t> lParam = parseLParam(rest.substr(0, tab2));
    if (!lParam) return fail(problem, "lParam is not a decimal number of pointer size");
    m.lParam = *lParam;

    if (tab2 != std::string_view::npos) {
        // The path runs to the line end, tabs and blanks included.
        const std::string_view path = rest.substr(tab2 + 1);
        // A second tab with nothing after it is malformed, since formatMessage never writes a tab
        // before a missing or empty path.
        if (path.empty()) return fail(problem, "empty path");
        if (path.size() > kMaxPathBytes) return fail(problem, "path longer than 4096 bytes");
        m.path = std::string(path);
    }
    return m;
}

namespace {

constexpr std::string_view kDone = "done";
constexpr std::string_view kRefused = "refused";
constexpr std::string_view kDropped = "dropped";

// One line of at most kMaxAnswerText bytes, not cut inside a UTF-8 character.
std::string oneLine(std::string_view text) {
    std::string out;
    out.reserve(std::min(text.size(), kMaxAnswerText));
    // For "a\r\nb" the CR is skipped and the LF becomes a blank, giving "a b"; a lone CR or a tab
    // also becomes one blank.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A box's "\r\n" is one line break, one blank.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += (c < 0x20 || c == 0x7f) ? ' ' : char(c);
    }
    // The text is cut at kMaxAnswerText, then stepped back over continuation bytes so that a
    // multibyte character is dropped whole. If byte 2048 continues a character that began at byte
    // 2047, the text ends after 2047 bytes.
    if (out.size() > kMaxAnswerText) {
        std::size_t end = kMaxAnswerText;
        while (end > 0 && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80)
            --end;
        out.resize(end);
    }
    return out;
}

} // namespace

std::string formatAnswer(const Answer& answer) {
    switch (answer.kind) {
    case AnswerKind::Done:
        return std::string(kDone) + "\n";
    case AnswerKind::Refused:
        return std::string(kRefused) + "\t" + oneLine(answer.text) + "\n";
    // Every kind other than Done and Refused is written as dropped, including the kinds the sender
    // adds on its own side.
    default:
        return std::string(kDropped) + "\t" + oneLine(answer.text) + "\n";
    }
}

std::optional<Answer> parseAnswer(std::string_view line) {
    if (line.empty() || line.back() != '\n') return std::nullopt;
    line.remove_suffix(1);
    // done carries no tab or text; "done\tx" falls through and is refused, since "done" is neither
    // refused nor dropped.
    if (line == kDone) return Answer{AnswerKind::Done, {}};
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    const std::string_view word = line.substr(0, tab), text = line.substr(tab + 1);
    // The limit matches the cut made by oneLine, so a text that is too long or spans lines is
    // malformed.
    if (text.size() > kMaxAnswerText || text.find('\n') != std::string_view::npos) return std::nullopt;
    if (word == kRefused) return Answer{AnswerKind::Refused, std::string(text)};
    if (word == kDropped) return Answer{AnswerKind::Dropped, std::string(text)};
    return std::nullopt;
}

} // namespace ipc
