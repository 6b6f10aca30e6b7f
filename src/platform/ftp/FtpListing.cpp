#include "platform/ftp/FtpListing.h"

#include <cctype>
#include <sstream>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The text after skipping count blank-separated words (and the blanks after them);
// npos when the line has fewer words.
size_t afterWords(const std::string& line, int count) {
    size_t i = 0;
    for (int w = 0; w < count; ++w) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        if (i == line.size()) return std::string::npos;
        while (i < line.size() && line[i] != ' ')
            ++i;
    }
    while (i < line.size() && line[i] == ' ')
        ++i;
    return i < line.size() ? i : std::string::npos;
}

} // namespace

bool safeFtpName(const std::string& name) {
    if (name.empty() || name == "." || name.find("..") != std::string::npos || name.size() > 255)
        return false;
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
            // Unix: mode, links, owner, group, size, month, day, time or year, then the name.
            at = afterWords(line, 8);
            e.folder = line[0] == 'd';
            if (line[0] == 'l' && at != std::string::npos) {
                // A link's name ends before its target.
                const size_t arrow = line.find(" -> ", at);
                if (arrow != std::string::npos) line.resize(arrow);
            }
        } else if (isDigit(line[0])) {
            // DOS: date, time, "<DIR>" or a size, then the name.
            at = afterWords(line, 3);
            e.folder = line.find("<DIR>") != std::string::npos;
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
