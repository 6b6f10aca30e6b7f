// Reads the fuzzer's bytes as a settings file, then writes keys into it and reads them back.
// The first line names what to write, "section TAB key TAB value"; the rest is the file.
// Besides crashes it checks what the INI store promises: values come back cut to 249
// bytes on one line, a missing key gives the caller's default to every reader, a value
// written reads back (blanks at its ends trimmed, line breaks as blanks), and a write
// leaves the other keys as they were.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzTempFolder.h"
#include "platform/profile/ProfileIni.h"

namespace {

constexpr std::size_t kMaxValue = 249;

void check(bool ok) {
    if (!ok) std::abort();
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return std::string(s);
}

// Names pass through C strings.
std::string upToNul(std::string_view s) {
    return std::string(s.substr(0, s.find('\0')));
}

bool sameNoCase(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y)); });
}

// A section or key the file format can hold: one line, no blanks at its ends, and for a key
// no "=" and nothing a reader takes for a comment or a header.
bool writable(const std::string& section, const std::string& key) {
    if (section.empty() || section != trimmed(section) || section.find_first_of("]\r\n") != std::string::npos)
        return false;
    return !key.empty() && key == trimmed(key) && key.find_first_of("=\r\n") == std::string::npos &&
           key.front() != ';' && key.front() != '#' && key.front() != '[';
}

struct Probe {
    std::string section, key;
    bool present = false;
    std::string value;
};

// What the readers give for one key, checked against each other.
Probe read(const CProfileIni& ini, std::string section, std::string key) {
    Probe p{std::move(section), std::move(key), false, {}};
    const char* s = p.section.c_str();
    const char* k = p.key.c_str();
    const std::string a = ini.GetString(s, k, "\x01"), b = ini.GetString(s, k, "\x02");
    p.present = a != "\x01" || b != "\x02";
    if (p.present) {
        check(a == b);
        check(a.size() <= kMaxValue && a.find('\n') == std::string::npos);
        p.value = a;
        if (a.empty()) check(ini.GetInt(s, k, -7) == -7);
        ini.GetInt(s, k, 0);
        ini.GetDouble(s, k, 0.0);
    } else {
        check(ini.GetInt(s, k, -7) == -7);
        check(ini.GetDouble(s, k, 0.5) == 0.5);
        check(ini.GetString(s, k, std::string(300, 'x').c_str()) == std::string(kMaxValue, 'x'));
    }
    return p;
}

// Names from the file's first lines, so that lookups meet what the file holds: each text
// before "=" with the text between the "[" and "]" of the line above it that has them.
std::vector<std::pair<std::string, std::string>> namesFrom(std::string_view file) {
    std::vector<std::pair<std::string, std::string>> names;
    std::string section = "Settings";
    for (int n = 0; n < 16 && !file.empty(); ++n) {
        const std::string_view line = file.substr(0, file.find('\n'));
        file.remove_prefix(std::min(file.size(), line.size() + 1));
        if (const std::size_t open = line.find('['); open != std::string_view::npos)
            section = trimmed(upToNul(line.substr(open + 1, line.find(']') - open - 1)));
        else if (const std::size_t eq = line.find('='); eq != std::string_view::npos)
            names.emplace_back(section, trimmed(upToNul(line.substr(0, eq))));
    }
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nl = input.find('\n');
    const std::string_view control = input.substr(0, nl);
    const std::string_view file = nl == std::string_view::npos ? std::string_view() : input.substr(nl + 1);
    const std::size_t tab1 = control.find('\t');
    const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : control.find('\t', tab1 + 1);
    const std::string section = upToNul(control.substr(0, tab1));
    const std::string key =
        tab1 == std::string_view::npos ? "" : upToNul(control.substr(tab1 + 1, tab2 - tab1 - 1));
    const std::string value = tab2 == std::string_view::npos ? "" : upToNul(control.substr(tab2 + 1));

    const FuzzTempFolder& dir = fuzzTempFolder("fuzz_ini");
    const std::string path = dir.file("settings.ini");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    const CProfileIni ini(path);

    std::vector<Probe> before;
    for (auto& [s, k] : namesFrom(file))
        before.push_back(read(ini, s, k));
    read(ini, section, key);

    // Every name the snapshot lists is one the getters find (the first few of them: each
    // look-up reads the file).
    const CProfileSnapshot listed = ini.Snapshot();
    int looked = 0;
    for (const std::string& s : listed.Sections())
        for (const std::string& k : listed.Keys(s.c_str()))
            if (s.find('\0') == std::string::npos && k.find('\0') == std::string::npos && looked++ < 16)
                check(read(ini, s, k).present);

    // The value written; the store keeps one line and the reader trims the ends.
    check(ini.WriteString(section.c_str(), key.c_str(), value.c_str()));
    if (writable(section, key)) {
        std::string expect = value;
        std::replace_if(
            expect.begin(), expect.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
        expect = trimmed(expect);
        const Probe after = read(ini, section, key);
        check(after.present);
        if (expect.size() <= kMaxValue)
            check(after.value == expect);
        else
            check(after.value.size() + 4 > kMaxValue &&
                  expect.compare(0, after.value.size(), after.value) == 0);
        for (const Probe& p : before) {
            if (sameNoCase(p.section, section) && sameNoCase(p.key, key)) continue;
            const Probe now = read(ini, p.section, p.key);
            check(now.present == p.present && now.value == p.value);
        }

        // Numbers in the C locale's text.
        int number = 0;
        double real = 0;
        std::memcpy(&number, value.data(), std::min(value.size(), sizeof number));
        std::memcpy(&real, value.data(), std::min(value.size(), sizeof real));
        check(ini.WriteInt(section.c_str(), key.c_str(), number));
        check(ini.GetInt(section.c_str(), key.c_str(), 0) == number);
        check(ini.WriteDouble(section.c_str(), key.c_str(), real));
        const double back = ini.GetDouble(section.c_str(), key.c_str(), 0.0);
        if (std::isnan(real))
            check(std::isnan(back));
        else // "%f": six decimals
            check(back == real || std::fabs(back - real) <= 5.000001e-7);
    }

    // Removing the key and then the section: only no crash, a key may be there twice.
    check(ini.WriteString(section.c_str(), key.c_str(), nullptr));
    check(ini.WriteString(section.c_str(), nullptr, nullptr));
    return 0;
}
