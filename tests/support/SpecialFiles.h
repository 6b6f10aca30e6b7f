#pragma once
// Files a reader must refuse without waiting, and folder modes that keep a test's own
// user out.

#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

// Makes a named pipe at path; false when the system refuses.
bool makeFifo(const std::string& path);

// Runs work on a thread of its own. When it has not returned after a few seconds, the
// pipe at fifo is opened and closed again and again, which releases any open() or read()
// waiting on it, until work returns. True when work returned by itself.
bool returnsWithoutWaitingOn(const std::string& fifo, const std::function<void()>& work);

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
