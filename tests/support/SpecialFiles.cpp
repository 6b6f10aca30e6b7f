/*
 * Builds the unusual file-system conditions that reader and writer tests need, using POSIX calls
 * directly: named pipes, sparse files, memory ceilings, changed modes and file-size limits. Each
 * scoped class saves the old mode or limit in its constructor and puts it back in its destructor.
 */
#include "SpecialFiles.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

bool makeFifo(const std::string& path) {
    return ::mkfifo(path.c_str(), 0644) == 0;
}

bool returnsWithoutWaitingOn(const std::string& fifo, const std::function<void()>& work) {
    using namespace std::chrono_literals;
    // A write into the pipe after the releasing reader has gone must fail, not end the tests.
    std::signal(SIGPIPE, SIG_IGN);
    // The work starts at once on a thread of its own. The future's get, below, rethrows any
    // exception the work threw.
    std::future<void> done = std::async(std::launch::async, work);
    // Work that reads no pipe may still take seconds on a loaded machine.
    if (done.wait_for(30s) == std::future_status::ready) {
        done.get();
        return true;
    }
    while (done.wait_for(0s) != std::future_status::ready) {
        // Reading and writing at once: a waiting open of either kind returns. Draining lets
        // a waiting writer on; closing gives a waiting reader the end of the file.
        const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        std::this_thread::sleep_for(20ms);
        // A failed open, such as no pipe at the path, only skips this round; polling goes on until
        // the work has returned.
        if (fd >= 0) {
            char buf[4096];
            while (::read(fd, buf, sizeof buf) > 0) {
            }
            ::close(fd);
        }
        std::this_thread::sleep_for(20ms);
    }
    done.get();
    return false;
}

bool makeSparseFile(const std::string& path, const std::vector<uint8_t>& head, long long size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // The head is written first, then ftruncate moves the end to size. For example, a 512-byte
    // head and a 4 GiB size give a 4 GiB file with 512 bytes written. A size below the head's
    // length cuts the head short.
    const bool ok =
        ::write(fd, head.data(), head.size()) == ssize_t(head.size()) && ::ftruncate(fd, off_t(size)) == 0;
    // The close result counts as well, so an error reported only at close still fails the call.
    return ::close(fd) == 0 && ok;
}

bool runsWithinMemory(long long extra, const std::function<bool()>& work) {
    long long heldKb = 0;
    // When the status file or its VmSize line is missing, heldKb stays 0 and the ceiling is extra
    // alone.
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmSize: %lld kB", &heldKb) == 1) break;
        std::fclose(status);
    }
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        // For example, a VmSize of 200000 kB and an extra of 100 MiB give 204800000 + 104857600 =
        // 309657600 bytes as both the soft and the hard limit.
        const rlimit ceiling{rlim_t(heldKb * 1024 + extra), rlim_t(heldKb * 1024 + extra)};
        ::setrlimit(RLIMIT_AS, &ceiling);
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    // The wait is repeated when a signal interrupts it.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<long long> fileIdentity(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {(long long)st.st_ino, (long long)(st.st_mode & S_IFMT), (long long)st.st_size,
            (long long)st.st_mtim.tv_sec, (long long)st.st_mtim.tv_nsec};
}

ScopedFileMode::ScopedFileMode(const std::string& path, mode_t mode) : m_path(path) {
    struct stat st {};
    // Only the permission bits are kept. When stat fails, 0700 is the mode the destructor
    // restores.
    m_old = ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0700;
    ::chmod(path.c_str(), mode);
}

ScopedFileMode::~ScopedFileMode() {
    ::chmod(m_path.c_str(), m_old);
}

ScopedFileSizeLimit::ScopedFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &m_old);
    // Ignoring SIGXFSZ stops a write past the limit from ending the process; the write fails with
    // EFBIG instead.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = m_old;
    // The soft limit may not rise above the hard one, so the request is capped at it.
    lowered.rlim_cur = std::min(bytes, m_old.rlim_max);
    ::setrlimit(RLIMIT_FSIZE, &lowered);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
}
