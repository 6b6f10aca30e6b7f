#include "platform/base/Log.h"

#include "platform/base/CLocale.h"

#include <charconv>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <inttypes.h>
#include <sstream>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

std::string theLogFileName = "zz.log";
bool theLogEnabled = false;

namespace {

// The number after "name:" in a /proc text ("MemTotal:  16318496 kB"); false when absent.
bool procField(const std::string& text, std::string_view name, uint64_t& value) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        if (line.size() > name.size() && line.substr(0, name.size()) == name && line[name.size()] == ':') {
            std::size_t i = name.size() + 1;
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
                ++i;
            auto res = std::from_chars(line.data() + i, line.data() + line.size(), value);
            return res.ec == std::errc();
        }
        pos = end + 1;
    }
    return false;
}

std::string readText(const char* path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Never waits: a pipe under the log's name with no reader refuses the open, and a full
// one refuses the write. The log may still be a terminal or a pipe on purpose (the
// sender tool logs to /dev/stderr).
FILE* openLogFile() {
    const int fd =
        ::open(theLogFileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    FILE* f = ::fdopen(fd, "a");
    if (!f) ::close(fd);
    return f;
}

// The length of the UTF-8 sequence at s[i] (0 when it is not one), and its code point.
size_t utf8Sequence(std::string_view s, size_t i, uint32_t& cp) {
    const auto byte = [&](size_t k) { return uint8_t(s[k]); };
    const uint8_t b = byte(i);
    size_t n;
    uint32_t min;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        n = 2, min = 0x80, cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, min = 0x800, cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, min = 0x10000, cp = b & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// A value as one piece of one line: control characters (those that end or rewrite a line
// in a viewer among them) and bytes that are not UTF-8 become escapes, so text from a file
// or a peer cannot start a line of its own.
void appendEscaped(std::string& out, std::string_view value) {
    char buf[12];
    for (size_t i = 0; i < value.size();) {
        uint32_t cp = 0;
        const size_t n = utf8Sequence(value, i, cp);
        if (n == 0) {
            std::snprintf(buf, sizeof buf, "\\x%02X", unsigned(uint8_t(value[i])));
            out += buf;
            ++i;
            continue;
        }
        if (cp == '\n') {
            out += "\\n";
        } else if (cp == '\r') {
            out += "\\r";
        } else if (cp == '\t') {
            out += "\\t";
        } else if (cp < 0x20 || cp == 0x7F) {
            std::snprintf(buf, sizeof buf, "\\x%02X", unsigned(cp));
            out += buf;
        } else if ((cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029) {
            std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(cp));
            out += buf;
        } else {
            out.append(value.data() + i, n);
        }
        i += n;
    }
}

// One conversion (spec, with any '*' already replaced by its number) of one value.
template <class T> void appendConversion(std::string& out, const std::string& spec, T value) {
    const int n = std::snprintf(nullptr, 0, spec.c_str(), value);
    if (n <= 0) return;
    std::string text(size_t(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), spec.c_str(), value);
    text.resize(size_t(n));
    appendEscaped(out, text);
}

// The text of format with its values, each value escaped; the format's own text, line
// ends included, stays as written. Each conversion is formatted alone, so what a value
// holds never decides where a line ends.
std::string formatEscaped(const char* format, va_list args) {
    std::string out;
    const char* p = format;
    while (*p) {
        const char* percent = std::strchr(p, '%');
        if (!percent) {
            out += p;
            break;
        }
        out.append(p, size_t(percent - p));
        p = percent + 1;
        if (*p == '%') {
            out += '%';
            ++p;
            continue;
        }
        std::string spec = "%";
        while (*p && std::strchr("-+ #0'", *p))
            spec += *p++;
        const auto number = [&] {
            if (*p == '*') {
                spec += std::to_string(va_arg(args, int));
                ++p;
            }
            while (*p >= '0' && *p <= '9')
                spec += *p++;
        };
        number();
        if (*p == '.') {
            spec += *p++;
            number();
        }
        std::string length;
        while (*p && std::strchr("hljztLq", *p))
            length += *p++;
        const char conv = *p;
        if (!conv) {
            out += spec + length;
            break;
        }
        ++p;
        spec += length;
        spec += conv;
        const bool wide = length == "l";
        switch (conv) {
        case 'd':
        case 'i':
            if (length == "ll" || length == "q" || length == "j")
                appendConversion(out, spec, va_arg(args, long long));
            else if (length == "l" || length == "z" || length == "t")
                appendConversion(out, spec, va_arg(args, long));
            else
                appendConversion(out, spec, va_arg(args, int));
            break;
        case 'o':
        case 'u':
        case 'x':
        case 'X':
            if (length == "ll" || length == "q" || length == "j")
                appendConversion(out, spec, va_arg(args, unsigned long long));
            else if (length == "l" || length == "z" || length == "t")
                appendConversion(out, spec, va_arg(args, unsigned long));
            else
                appendConversion(out, spec, va_arg(args, unsigned));
            break;
        case 'c':
            if (wide)
                appendConversion(out, spec, va_arg(args, wint_t));
            else
                appendConversion(out, spec, va_arg(args, int));
            break;
        case 's':
            if (wide)
                appendConversion(out, spec, va_arg(args, const wchar_t*));
            else
                appendConversion(out, spec, va_arg(args, const char*));
            break;
        case 'p':
            appendConversion(out, spec, va_arg(args, void*));
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (length == "L")
                appendConversion(out, spec, va_arg(args, long double));
            else
                appendConversion(out, spec, va_arg(args, double));
            break;
        case 'n':
            // Writes nothing to the log; its pointer is taken and left alone.
            (void)va_arg(args, void*);
            break;
        default:
            // Not a conversion: shown as written, and no value is taken for it.
            out += spec;
            break;
        }
    }
    return out;
}

} // namespace

std::string EscapedText(std::string_view text) {
    std::string out;
    appendEscaped(out, text);
    return out;
}

const char* LogPrintf(const char* format, ...) {
    if (!theLogEnabled || !format) return format;
    FILE* f = openLogFile();
    if (!f) return format;
    // Qt sets the user's locale; the log keeps the C locale's decimal point.
    std::string text;
    {
        CLocaleScope cLocaleNumbers;
        va_list args;
        va_start(args, format);
        text = formatEscaped(format, args);
        va_end(args);
    }
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return format;
}

MemoryStatus ParseMemoryStatus(const std::string& meminfo, const std::string& procStatus, uint64_t asLimit) {
    MemoryStatus m;
    uint64_t kb = 0;
    if (procField(meminfo, "MemTotal", kb)) m.totalPhys = kb * 1024;
    if (procField(meminfo, "MemAvailable", kb)) {
        m.availPhys = kb * 1024;
    } else {
        // Kernels before 3.14 have no MemAvailable; free plus reclaimable caches comes close.
        uint64_t sum = 0;
        for (std::string_view name : {"MemFree", "Buffers", "Cached"})
            if (procField(meminfo, name, kb)) sum += kb;
        m.availPhys = sum * 1024;
    }
    if (m.availPhys > m.totalPhys) m.availPhys = m.totalPhys;
    if (m.totalPhys > 0) m.memoryLoad = uint32_t((m.totalPhys - m.availPhys) * 100 / m.totalPhys);

    m.totalVirtual = asLimit == RLIM_INFINITY ? (uint64_t(128) << 40) : asLimit;
    uint64_t used = 0;
    if (procField(procStatus, "VmSize", kb)) used = kb * 1024;
    m.availVirtual = used < m.totalVirtual ? m.totalVirtual - used : 0;
    return m;
}

namespace {

std::function<MemoryStatus()>& memoryStatusSource() {
    static std::function<MemoryStatus()> source;
    return source;
}

} // namespace

void SetMemoryStatusSource(std::function<MemoryStatus()> source) {
    memoryStatusSource() = std::move(source);
}

MemoryStatus GetMemoryStatus() {
    if (memoryStatusSource()) return memoryStatusSource()();
    struct rlimit lim {};
    uint64_t asLimit = RLIM_INFINITY;
    if (::getrlimit(RLIMIT_AS, &lim) == 0) asLimit = lim.rlim_cur;
    return ParseMemoryStatus(readText("/proc/meminfo"), readText("/proc/self/status"), asLimit);
}

void LogMemoryStatus() {
    MemoryStatus m = GetMemoryStatus();
    LogPrintf("physical %" PRIu64 "KB\n", m.totalPhys / 1024);
    LogPrintf("available %" PRIu64 "KB\n", m.availPhys / 1024);
    LogPrintf("load %" PRIu32 " %%\n", m.memoryLoad);
    LogPrintf("virtual %" PRIu64 "KB %%\n", m.totalVirtual / 1024);
    LogPrintf("used virtual %" PRIu64 "KB %%\n", (m.totalVirtual - m.availVirtual) / 1024);
}
