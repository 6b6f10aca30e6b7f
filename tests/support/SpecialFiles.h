#pragma once
// Files a reader must refuse without waiting, folder modes that keep a test's own user out,
// and writes that fail as on a full disk.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>

// Makes a named pipe at path; false when the system refuses.
bool makeFifo(const std::string& path);

// Runs work on a thread of its own. When it has not returned after half a minute, the
// pipe at fifo is opened and closed again and again, which releases any open() or read()
// waiting on it, until work returns. True when work returned by itself.
bool returnsWithoutWaitingOn(const std::string& fifo, const std::function<void()>& work);

// Writes head at path and extends the file to size bytes without writing the rest: a hole
// that reads as zeros and takes no room on the disk. False when the system refuses.
bool makeSparseFile(const std::string& path, const std::vector<uint8_t>& head, long long size);

// Runs work in a forked child whose address space may grow by at most extra bytes beyond
// what this process holds now. True when work returned true there; false when it returned
// false, or the child died (the memory it wanted was refused, say).
bool runsWithinMemory(long long extra, const std::function<bool()>& work);

// Inode, type, size and modification time of the file at path (empty when missing): a file
// replaced or written shows in one of them.
std::vector<long long> fileIdentity(const std::string& path);

// Gives a path this mode for the life of the object, then its old mode again.
class ScopedFileMode {
public:
    ScopedFileMode(const std::string& path, mode_t mode);
    ~ScopedFileMode();
    ScopedFileMode(const ScopedFileMode&) = delete;
    ScopedFileMode& operator=(const ScopedFileMode&) = delete;

private:
    std::string m_path;
    mode_t m_old = 0;
};

// Writes past this many bytes into any file fail (EFBIG, the signal ignored) for the life of
// the object, as on a full disk; root is held to it too.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};
