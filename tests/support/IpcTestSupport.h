#pragma once
// Shared by the model and the Qt tests of the window messages: a private
// runtime folder, the program log in a temporary file, a bare POSIX listener
// and client, and a way to run the vantrel-send tool.

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace ipctest {

// Sets (or, with nullopt, removes) an environment variable for a scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// XDG_RUNTIME_DIR pointed at a fresh temporary folder; the socket folder is its "vantrel".
class RuntimeDir {
public:
    RuntimeDir() : m_env("XDG_RUNTIME_DIR", m_dir.path()) {}
    const std::string& path() const { return m_dir.path(); }
    std::string folder() const { return m_dir.file("vantrel"); }
    std::string socket(const std::string& windowClass) const { return folder() + "/" + windowClass; }
    // Makes the socket folder as the program would (0700).
    std::string makeFolder() const {
        if (::mkdir(folder().c_str(), 0700) != 0 && errno != EEXIST) throw std::runtime_error("mkdir");
        ::chmod(folder().c_str(), 0700);
        return folder();
    }

private:
    TempDir m_dir;
    ScopedEnv m_env;
};

inline mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : mode_t(-1);
}

inline bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

inline sockaddr_un addressOf(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) throw std::runtime_error("socket path too long");
    std::memcpy(addr.sun_path, path.data(), path.size());
    return addr;
}

// A bound socket file whose program is gone: the file stays, nobody answers.
inline void makeStaleSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un addr = addressOf(path);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error(std::string("bind: ") + std::strerror(errno));
    ::close(fd);
}

// Connects to a socket file; -1 with errno on failure.
inline int connectRaw(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const sockaddr_un addr = addressOf(path);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

inline bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

// Connects, writes the bytes and closes, as a sender that knows nothing of our library would.
inline bool sendRaw(const std::string& path, const std::string& bytes) {
    const int fd = connectRaw(path);
    if (fd < 0) return false;
    const bool ok = writeAll(fd, bytes);
    ::close(fd);
    return ok;
}

// A listening window, as another program would have it: bare POSIX, one connection at a time.
class TestListener {
public:
    explicit TestListener(const std::string& path, int backlog = 16) : m_path(path) {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un addr = addressOf(path);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(m_fd, backlog) != 0)
            throw std::runtime_error(std::string("test listener: ") + std::strerror(errno));
    }
    ~TestListener() {
        ::close(m_fd);
        ::unlink(m_path.c_str());
    }
    TestListener(const TestListener&) = delete;
    TestListener& operator=(const TestListener&) = delete;

    // True when a connection waits to be accepted.
    bool hasPending(int timeoutMs = 0) const {
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, timeoutMs) > 0;
    }
    // The bytes of the next connection, read to its end; nullopt when none came.
    std::optional<std::string> receive(int timeoutMs = 30000) const {
        if (!hasPending(timeoutMs)) return std::nullopt;
        const int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return std::nullopt;
        std::string bytes;
        char buf[4096];
        for (;;) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) break;
            const ssize_t n = ::read(c, buf, sizeof buf);
            if (n <= 0) break;
            bytes.append(buf, std::size_t(n));
        }
        ::close(c);
        return bytes;
    }
    // The next connection served as a listener that answers: its message read up to the line
    // end (or the sender's close), then answer written and the connection closed. Without an
    // answer the connection is held until the sender goes. nullopt when no connection came.
    std::optional<std::string> receiveAndAnswer(const std::optional<std::string>& answer,
                                                int timeoutMs = 30000) const {
        if (!hasPending(timeoutMs)) return std::nullopt;
        const int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return std::nullopt;
        std::string bytes;
        char buf[4096];
        while (bytes.find('\n') == std::string::npos || !answer) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) break;
            const ssize_t n = ::read(c, buf, sizeof buf);
            if (n <= 0) break;
            bytes.append(buf, std::size_t(n));
        }
        if (answer) writeAll(c, *answer);
        ::close(c);
        return bytes;
    }

private:
    std::string m_path;
    int m_fd = -1;
};

// The vantrel-send tool: the build puts it in bin/, beside the tests folder. Empty when not built.
inline std::string toolPath() {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    std::string dir(self, std::size_t(n));
    dir.erase(dir.rfind('/'));
    const std::string tool = dir + "/../bin/vantrel-send";
    return ::access(tool.c_str(), X_OK) == 0 ? tool : std::string();
}

struct RunResult {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string output; // stdout and stderr together
};

// Runs a program with arguments in a folder, without a shell, and waits for it.
inline RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::string& cwd) {
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    RunResult r;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(out[0], buf, sizeof buf)) > 0)
        r.output.append(buf, std::size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    return r;
}

// fn's result as the exit code of a child process; -1 when the child did not exit.
// Only async-signal-safe calls in fn.
template <class Fn> int exitCodeInChild(Fn fn) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(fn());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Makes the calling process user and group 65534 (nobody): 0, or the errno of the refusal.
inline int becomeNobody() {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) return errno;
    return 0;
}

// Runs fn in a child process that has become nobody first; fn's result is the child's
// exit code, 100 when the child could not become nobody.
template <class Fn> int runAsNobody(Fn fn) {
    return exitCodeInChild([&fn] { return becomeNobody() != 0 ? 100 : fn(); });
}

// Empty when a child of this process may become nobody; else why not. Without root, or in a
// container that withholds the capability to change user, the system refuses.
inline std::string whyNotNobody() {
    const int err = exitCodeInChild(becomeNobody);
    if (err == 0) return {};
    return std::string("this process may not become another user: ") +
           (err > 0 ? std::strerror(err) : "the trying child did not exit");
}

// Restores a path's mode at the end of a scope.
class ScopedMode {
public:
    ScopedMode(const std::string& path, mode_t mode) : m_path(path), m_old(modeOf(path)) {
        ::chmod(path.c_str(), mode);
    }
    ~ScopedMode() { ::chmod(m_path.c_str(), m_old); }
    ScopedMode(const ScopedMode&) = delete;
    ScopedMode& operator=(const ScopedMode&) = delete;

private:
    std::string m_path;
    mode_t m_old;
};

} // namespace ipctest
