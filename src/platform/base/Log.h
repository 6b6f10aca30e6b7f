#pragma once
// The program log: one printf-style call that appends to a plain-text file while
// logging is on, and a report of the memory figures.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// "zz.log" in the current folder until start-up names the log after the program.
extern std::string theLogFileName;
// Off at start; loading the settings turns it on, so nothing is logged before that.
extern bool theLogEnabled;

// Appends the formatted text to the log file, opened and closed for every call; no time
// stamp, prefix or line end is added. Numbers are formatted as in the C locale. Failures
// are silent. Returns format.
const char* LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Text from a file or a peer, fit to quote on one line of a log or a message: control
// characters and bytes that are not UTF-8 become escapes ("\n", "\x01").
std::string EscapedText(std::string_view text);

struct MemoryStatus {
    uint64_t totalPhys = 0;    // bytes
    uint64_t availPhys = 0;    // bytes
    uint32_t memoryLoad = 0;   // percent of physical memory in use
    uint64_t totalVirtual = 0; // bytes: the process's address-space limit
    uint64_t availVirtual = 0; // bytes: that limit minus the process's mapped size
};

// The figures from the text of /proc/meminfo, of /proc/self/status and the address-space
// limit (RLIM_INFINITY counts as 128 TiB, the user address space of x86-64 Linux).
MemoryStatus ParseMemoryStatus(const std::string& meminfo, const std::string& procStatus, uint64_t asLimit);
MemoryStatus GetMemoryStatus();
// Where GetMemoryStatus takes its figures: the system's, unless a source is set (tests give
// figures of their own to reach the bounds that depend on them); null puts the system's back.
void SetMemoryStatusSource(std::function<MemoryStatus()> source);

// Logs the five lines of physical, available, load, virtual and used virtual memory.
void LogMemoryStatus();
