#include "platform/profile/ProfileIni.h"

#include "platform/base/CLocale.h"
#include "platform/base/FileReplacement.h"
#include "platform/base/Log.h"
#include "platform/base/RegularFile.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

CProfileIni theProfile;
CProfileIni theHardwareProfile;

namespace {

// Value texts come back cut to this length, as the Windows callers' 250-byte buffers did.
constexpr std::size_t kMaxValueText = 249;
// A settings file is a few kilobytes; anything far larger is not one, and reading it on
// every get would stall the program.
constexpr std::size_t kMaxFileSize = std::size_t(16) * 1024 * 1024;

// Only a regular file is read: a named pipe or device under the settings file's name must
// neither block nor flood the program.
FileReadResult readWholeFile(const std::string& path, std::string& bytes) {
    return readRegularFile(path, bytes, kMaxFileSize);
}

bool isMissing(const FileReadResult& r) {
    return r.status == FileReadResult::Status::missing;
}

std::string leftAsItIs(const std::string& readProblem) {
    return "the file cannot be read (" + readProblem + ") and is left as it is";
}

std::function<void(const std::string&, const std::string&)>& writeFailureHandler() {
    static std::function<void(const std::string&, const std::string&)> handler;
    return handler;
}

constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

// Lines without their line end; a CR before the LF (files from Windows) is dropped too.
std::vector<std::string> splitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t nl = bytes.find('\n', pos);
        std::size_t end = nl == std::string::npos ? bytes.size() : nl;
        std::size_t cut = end;
        if (cut > pos && bytes[cut - 1] == '\r') --cut;
        lines.emplace_back(bytes, pos, cut - pos);
        pos = nl == std::string::npos ? bytes.size() : nl + 1;
    }
    // A byte-order mark from a Windows editor is not part of the first line's text.
    if (!lines.empty() && lines[0].compare(0, 3, kByteOrderMark) == 0) lines[0].erase(0, 3);
    return lines;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// "[name]" -> name; a header without its closing bracket takes the rest of the line.
bool parseSection(std::string_view line, std::string_view& name) {
    line = trim(line);
    if (line.empty() || line.front() != '[') return false;
    line.remove_prefix(1);
    std::size_t close = line.find(']');
    name = trim(close == std::string_view::npos ? line : line.substr(0, close));
    return true;
}

bool parseKey(std::string_view line, std::string_view& key, std::string_view& value) {
    std::string_view t = trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '#' || t.front() == '[') return false;
    std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) return false;
    key = trim(t.substr(0, eq));
    value = trim(t.substr(eq + 1));
    return !key.empty();
}

// Index of the first header naming the section, or -1.
long findSection(const std::vector<std::string>& lines, std::string_view section) {
    std::string_view name;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (parseSection(lines[i], name) && equalNoCase(name, section)) return long(i);
    return -1;
}

// One past the last line of the section whose header is at index head.
std::size_t sectionEnd(const std::vector<std::string>& lines, std::size_t head) {
    std::string_view name;
    std::size_t i = head + 1;
    while (i < lines.size() && !parseSection(lines[i], name))
        ++i;
    return i;
}

long findKey(const std::vector<std::string>& lines, std::size_t head, std::size_t end, std::string_view key) {
    std::string_view k, v;
    for (std::size_t i = head + 1; i < end; ++i)
        if (parseKey(lines[i], k, v) && equalNoCase(k, key)) return long(i);
    return -1;
}

std::string lowerText(std::string_view s) {
    std::string lower(s);
    for (char& c : lower)
        c = lowerAscii(c);
    return lower;
}

// Cut to the length limit without leaving half of a UTF-8 sequence behind.
std::string cutText(std::string_view s) {
    if (s.size() <= kMaxValueText) return std::string(s);
    std::size_t n = kMaxValueText;
    std::size_t back = n;
    while (back > 0 && (static_cast<unsigned char>(s[back]) & 0xC0) == 0x80)
        --back;
    if (back < n && back + 4 > n) n = back;
    return std::string(s.substr(0, n));
}

// strtod as in the C locale: the leading numeric part, 0.0 when there is none.
double parseDouble(const std::string& text) {
    if (locale_t loc = cLocale()) return ::strtod_l(text.c_str(), nullptr, loc);
    // Only without a C locale object, which glibc always has; from_chars is locale-free too.
    std::string_view s = trim(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double v = 0.0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// printf "%f": to_chars in fixed form with six decimals gives the same text whatever the locale.
std::string formatFixed(double value) {
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    return std::string(buf, res.ptr);
}

// Windows GetPrivateProfileInt: optional sign and leading decimal digits; text that does not
// start with a number is 0. Values beyond int are held at its limits instead of wrapping.
int parseProfileInt(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
        if (v > 1LL + INT_MAX) v = 1LL + INT_MAX;
    }
    if (negative) return v > INT_MAX ? INT_MIN : int(-v);
    return v > INT_MAX ? INT_MAX : int(v);
}

// Windows GetPrivateProfileInt read into an unsigned: a negative value is 0.
unsigned parseProfileUInt(std::string_view s) {
    if (!s.empty() && s.front() == '-') return 0;
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    unsigned long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        v = std::min<unsigned long long>(v * 10 + unsigned(c - '0'), UINT_MAX);
    }
    return unsigned(v);
}

// The new text replaces the old file only once it is on disk, so a crash or a failed write
// leaves either the old or the new settings, never a part; through a symbolic link, the file
// it names is replaced. False with why set when the file was not replaced.
bool replaceFile(const std::string& path, const std::string& bytes, std::string& why) {
    FileReplacement file(path);
    if (!file.create()) {
        why = "cannot create a file in its folder: " + file.error();
        return false;
    }
    if (!file.write(bytes.data(), bytes.size()) || !file.commit()) {
        why = file.error();
        return false;
    }
    return true;
}

// A value is one line: a line break inside it would start a new key.
std::string oneLine(const char* value) {
    std::string v(value);
    for (char& c : v)
        if (c == '\n' || c == '\r') c = ' ';
    return v;
}

// WritePrivateProfileString: a null key deletes the section, a null value deletes the key.
// False with why set when the file could not be written; false alone without a file or section.
// The lines with one entry set, as WritePrivateProfileString does it (a null key removes the
// section, a null value the key); false when that leaves them as they were.
bool editEntry(std::vector<std::string>& lines, const char* section, const char* key, const char* value) {
    long head = findSection(lines, section);
    if (head < 0) {
        if (!key || !value) return false; // nothing to delete
        lines.push_back("[" + std::string(section) + "]");
        lines.push_back(std::string(key) + "=" + oneLine(value));
        return true;
    }
    const std::size_t h = std::size_t(head);
    const std::size_t end = sectionEnd(lines, h);
    if (!key) {
        lines.erase(lines.begin() + long(h), lines.begin() + long(end));
        return true;
    }
    long at = findKey(lines, h, end, key);
    if (!value) {
        if (at < 0) return false;
        lines.erase(lines.begin() + at);
        return true;
    }
    if (at >= 0) {
        std::string_view k, v;
        std::string& line = lines[std::size_t(at)];
        parseKey(line, k, v);
        std::string replaced = std::string(k) + "=" + oneLine(value);
        if (replaced == line) return false;
        line = std::move(replaced);
        return true;
    }
    // After the section's last non-blank line, so blank lines between sections stay.
    std::size_t insert = end;
    while (insert > h + 1 && trim(lines[insert - 1]).empty())
        --insert;
    lines.insert(lines.begin() + long(insert), std::string(key) + "=" + oneLine(value));
    return true;
}

// The file's text for lines read from bytes: the mark that reading took off goes back, or a
// second one would become the first.
std::string fileText(const std::string& bytes, const std::vector<std::string>& lines) {
    std::string out = bytes.compare(0, 3, kByteOrderMark) == 0 ? kByteOrderMark : "";
    for (const std::string& line : lines) {
        out += line;
        out += '\n';
    }
    return out;
}

// The file as it is, for a write: false (with why) when it exists but cannot be read, as
// replacing it would lose its settings.
bool readForWrite(const std::string& path, std::string& bytes, std::string& why) {
    if (const FileReadResult read = readWholeFile(path, bytes); !read.ok() && !isMissing(read)) {
        why = leftAsItIs(read.reason());
        return false;
    }
    return true;
}

bool writeEntry(const std::string& path, const char* section, const char* key, const char* value,
                std::string& why) {
    if (path.empty() || !section) return false;
    std::string bytes;
    if (!readForWrite(path, bytes, why)) return false;
    std::vector<std::string> lines = splitLines(bytes);
    editEntry(lines, section, key, value);
    const std::string out = fileText(bytes, lines);
    // A value written again as it stands leaves the file alone.
    if (out == bytes) return true;
    return replaceFile(path, out, why);
}

void reportWriteFailure(const std::string& path, const char* section, const char* key,
                        const std::string& why) {
    LogPrintf("settings: [%s] %s not written to %s: %s\n", section, key ? key : "", path.c_str(),
              why.c_str());
    if (writeFailureHandler()) writeFailureHandler()(path, why);
}

} // namespace

bool CProfileIni::SetPath(const std::string& path) {
    m_path = path;
    m_keptBecause.clear();
    return true;
}

std::string CProfileIni::readProblem() const {
    std::string bytes;
    const FileReadResult read = readWholeFile(m_path, bytes);
    return isMissing(read) ? std::string() : read.reason();
}

void CProfileIni::keepFileAsItIs(const std::string& readProblem) {
    m_keptBecause = readProblem;
}

CProfileSnapshot CProfileIni::Snapshot() const {
    CProfileSnapshot snapshot;
    std::string bytes;
    if (m_group.loaded) {
        // What a group has written so far is what the settings are.
        snapshot.m_lines = m_group.lines;
    } else {
        if (!readWholeFile(m_path, bytes).ok()) return snapshot;
        snapshot.m_lines = splitLines(bytes);
    }
    std::string_view name;
    for (std::size_t i = 0; i < snapshot.m_lines.size(); ++i)
        if (parseSection(snapshot.m_lines[i], name)) snapshot.m_sections.emplace(lowerText(name), i);
    return snapshot;
}

bool CProfileSnapshot::find(const char* section, const char* key, std::string& value) const {
    if (!section || !key) return false;
    const auto head = m_sections.find(lowerText(section));
    if (head == m_sections.end()) return false;
    long at = findKey(m_lines, head->second, sectionEnd(m_lines, head->second), key);
    if (at < 0) return false;
    std::string_view k, v;
    parseKey(m_lines[std::size_t(at)], k, v);
    value.assign(v);
    return true;
}

int CProfileSnapshot::GetInt(const char* section, const char* key, int def) const {
    std::string value;
    if (!find(section, key, value) || value.empty()) return def;
    return parseProfileInt(value);
}

unsigned CProfileSnapshot::GetUInt(const char* section, const char* key, unsigned def) const {
    std::string value;
    if (!find(section, key, value) || value.empty()) return def;
    return parseProfileUInt(value);
}

double CProfileSnapshot::GetDouble(const char* section, const char* key, double def) const {
    std::string value;
    if (!find(section, key, value)) return parseDouble(formatFixed(def));
    return parseDouble(cutText(value));
}

std::string CProfileSnapshot::GetString(const char* section, const char* key, const char* def) const {
    std::string value;
    if (!find(section, key, value)) return cutText(def ? std::string_view(def) : std::string_view());
    return cutText(value);
}

std::string CProfileSnapshot::GetStringStd(const char* section, const char* key,
                                           const std::string& def) const {
    return GetString(section, key, def.c_str());
}

std::vector<std::string> CProfileSnapshot::Sections() const {
    std::vector<std::pair<std::size_t, std::string>> heads; // first header line, name
    std::string_view name;
    for (const auto& [lower, head] : m_sections) {
        parseSection(m_lines[head], name);
        heads.emplace_back(head, std::string(name));
    }
    std::sort(heads.begin(), heads.end());
    std::vector<std::string> names;
    for (auto& [head, n] : heads)
        names.push_back(std::move(n));
    return names;
}

std::vector<std::string> CProfileSnapshot::Keys(const char* section) const {
    std::vector<std::string> keys;
    if (!section) return keys;
    const auto head = m_sections.find(lowerText(section));
    if (head == m_sections.end()) return keys;
    std::string_view k, v;
    for (std::size_t i = head->second + 1, end = sectionEnd(m_lines, head->second); i < end; ++i) {
        if (!parseKey(m_lines[i], k, v)) continue;
        const bool seen =
            std::any_of(keys.begin(), keys.end(), [&](const std::string& e) { return equalNoCase(e, k); });
        if (!seen) keys.emplace_back(k);
    }
    return keys;
}

bool CProfileIni::WriteInt(const char* section, const char* key, int value) const {
    return WriteStringStd(section, key, std::to_string(value));
}

bool CProfileIni::WriteUInt(const char* section, const char* key, unsigned value) const {
    return WriteStringStd(section, key, std::to_string(value));
}

bool CProfileIni::WriteDouble(const char* section, const char* key, double value) const {
    std::string text = formatFixed(value);
    if (text.size() > kMaxValueText) {
        // "%f" of a magnitude beyond ~1e243 would not survive the read cut; the shortest
        // exponent form reads back as the same value.
        char buf[64];
        auto res = std::to_chars(buf, buf + sizeof buf, value);
        text.assign(buf, res.ptr);
    }
    return WriteStringStd(section, key, text);
}

bool CProfileIni::WriteString(const char* section, const char* key, const char* value) const {
    std::string why;
    if (!m_keptBecause.empty())
        why = "the file could not be read at start-up (" + m_keptBecause + ") and is left as it is";
    else if (m_group.depth > 0 ? writeInGroup(section, key, value, why)
                               : writeEntry(m_path, section, key, value, why))
        return true;
    if (!why.empty()) reportWriteFailure(m_path, section, key, why);
    return false;
}

bool CProfileIni::writeInGroup(const char* section, const char* key, const char* value,
                               std::string& why) const {
    if (m_path.empty() || !section) return false;
    Group& g = m_group;
    if (!g.loaded) {
        if (!readForWrite(m_path, g.original, why)) return false;
        g.lines = splitLines(g.original);
        g.loaded = true;
    }
    if (editEntry(g.lines, section, key, value)) g.changed.emplace_back(section, key ? key : "");
    return true;
}

CProfileIni::WriteGroup::WriteGroup(const CProfileIni& ini) : m_ini(ini) {
    ++m_ini.m_group.depth;
}

CProfileIni::WriteGroup::~WriteGroup() {
    if (!m_closed) close();
}

bool CProfileIni::WriteGroup::close() {
    if (m_closed) return true;
    m_closed = true;
    Group& g = m_ini.m_group;
    if (--g.depth > 0) return true; // the outermost group writes
    Group done = std::move(g);
    g = Group{};
    if (!done.loaded) return true;
    const std::string out = fileText(done.original, done.lines);
    if (out == done.original) return true;
    std::string why;
    if (replaceFile(m_ini.m_path, out, why)) return true;
    for (const auto& [section, key] : done.changed)
        reportWriteFailure(m_ini.m_path, section.c_str(), key.empty() ? nullptr : key.c_str(), why);
    return false;
}

bool CProfileIni::WriteStringStd(const char* section, const char* key, const std::string& value) const {
    return WriteString(section, key, value.c_str());
}

void setProfileWriteFailureHandler(std::function<void(const std::string&, const std::string&)> handler) {
    writeFailureHandler() = std::move(handler);
}
