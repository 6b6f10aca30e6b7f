#include "platform/base/Log.h"

#include "platform/base/CLocale.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <inttypes.h>
#include <sstream>
#include <string_view>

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

} // namespace

const char* LogPrintf(const char* format, ...) {
    if (!theLogEnabled || !format) return format;
    FILE* f = openLogFile();
    if (!f) return format;
    // Qt sets the user's locale; the log keeps the C locale's decimal point.
    {
        CLocaleScope cLocaleNumbers;
        va_list args;
        va_start(args, format);
        std::vfprintf(f, format, args);
        va_end(args);
    }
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

MemoryStatus GetMemoryStatus() {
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
