#pragma once
// One private folder for the whole fuzzing process, for the targets whose code under test
// reads and writes files by path. It is removed when the process ends normally (the end of
// -max_total_time or -runs); after a crash it stays, with the input that crashed.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

class FuzzTempFolder {
public:
    explicit FuzzTempFolder(const std::string& name) {
        std::string pattern = parent() + "/" + name + ".XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        m_path = pattern;
    }
    ~FuzzTempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    FuzzTempFolder(const FuzzTempFolder&) = delete;
    FuzzTempFolder& operator=(const FuzzTempFolder&) = delete;

    std::string file(const std::string& leaf) const { return m_path + "/" + leaf; }

private:
    // Memory when the system has it: settings and image saves sync their files, which on a
    // disk would make each run take milliseconds.
    static std::string parent() {
        if (::access("/dev/shm", W_OK) == 0) return "/dev/shm";
        const char* tmp = std::getenv("TMPDIR");
        return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    }

    std::string m_path;
};

// The process's folder, made on first use and removed at exit.
inline const FuzzTempFolder& fuzzTempFolder(const std::string& name) {
    static const FuzzTempFolder folder(name);
    return folder;
}
