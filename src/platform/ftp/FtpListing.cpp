#include "platform/ftp/FtpListing.h"

#include <cctype>
#include <sstream>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Where the name starts after count blank-separated words: the blanks after the last word
// up to maxBlanks are the listing's, any further ones the name's own (" rec.hdr" is a name).
// npos when the line has fewer words or nothing after them.
size_t nameAfterWords(const std::string& line, int count, size_t maxBlanks) {
    size_t i = 0;
    for (int w = 0; w < count; ++w) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        if (i == line.size()) return std::string::npos;
        while (i < line.size() && line[i] != ' ')
            ++i;
    }
    for (size_t skipped = 0; skipped < maxBlanks && i < line.size() && line[i] == ' '; ++skipped)
        ++i;
    return i < line.size() ? i : std::string::npos;
}

// The number word `index` (from 0) of the line is, when it is one.
std::optional<uint64_t> numberWord(const std::string& line, int index) {
    std::istringstream words(line);
    std::string word;
    for (int w = 0; w <= index; ++w)
        if (!(words >> word)) return std::nullopt;
    if (word.empty() || word.size() > 19) return std::nullopt;
    uint64_t n = 0;
    for (char c : word) {
        if (!isDigit(c)) return std::nullopt;
        n = n * 10 + uint64_t(c - '0');
    }
    return n;
}

} // namespace

bool safeFtpName(const std::string& name) {
    // Only the whole name "..", the parent, leads out of a folder: "a..b.hdr" is a name.
    if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
    return true;
}

FtpListing parseFtpListing(const std::string& text) {
    FtpListing out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        FtpEntry e;
        e.line = line;
        size_t at = std::string::npos;
        if (line.size() > 10 && (line[0] == 'd' || line[0] == '-' || line[0] == 'l')) {
            // Unix: mode, links, owner, group, size, month, day, time or year, one blank, then
            // the name.
            at = nameAfterWords(line, 8, 1);
            e.folder = line[0] == 'd';
            if (line[0] == '-') e.size = numberWord(line, 4);
            if (line[0] == 'l' && at != std::string::npos) {
                // A link's name ends before its target.
                const size_t arrow = line.find(" -> ", at);
                if (arrow != std::string::npos) line.resize(arrow);
            }
        } else if (isDigit(line[0])) {
            // DOS: date, time, then "<DIR>" and ten blanks or a size and one blank: the name
            // starts in the same column either way.
            e.folder = line.find("<DIR>") != std::string::npos;
            at = nameAfterWords(line, 3, e.folder ? 10 : 1);
            if (!e.folder) e.size = numberWord(line, 2);
        }
        if (at == std::string::npos) continue; // no listing line: a greeting or a total
        e.name = line.substr(at);
        if (!safeFtpName(e.name)) {
            // "." and ".." of Unix listings are the folder and its parent, not entries.
            if (e.name != "." && e.name != "..") out.refused.push_back(e.line);
            continue;
        }
        out.entries.push_back(std::move(e));
    }
    return out;
}
