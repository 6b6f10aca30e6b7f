#pragma once
// A real FTP server on 127.0.0.1 for the tests: Debian's pyftpdlib serving a folder to
// one user, on a free port, stopped with the object. And a silent server: a port that
// takes connections and never says a word.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// The Python that has pyftpdlib: Debian's own first (scripts/deps installs the package
// for it), then whatever "python3" is on the path; empty when neither has it.
inline const std::string& ftpPython() {
    static const std::string found = [] {
        for (const char* python : {"/usr/bin/python3", "python3"})
            if (std::system((std::string(python) + " -c 'import pyftpdlib' >/dev/null 2>&1").c_str()) == 0)
                return std::string(python);
        return std::string();
    }();
    return found;
}

inline bool pyftpdlibAvailable() {
    return !ftpPython().empty();
}

class FtpTestServer {
public:
    FtpTestServer(const std::string& folder, const std::string& user, const std::string& password) {
        const std::string python = ftpPython();
        int out[2];
        if (python.empty() || ::pipe(out) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            const std::string script = "import sys, logging\n"
                                       "logging.disable(logging.CRITICAL)\n"
                                       "from pyftpdlib.authorizers import DummyAuthorizer\n"
                                       "from pyftpdlib.handlers import FTPHandler\n"
                                       "from pyftpdlib.servers import FTPServer\n"
                                       "a = DummyAuthorizer()\n"
                                       "a.add_user(sys.argv[2], sys.argv[3], sys.argv[1], perm='elr')\n"
                                       "FTPHandler.authorizer = a\n"
                                       "s = FTPServer(('127.0.0.1', 0), FTPHandler)\n"
                                       "print(s.socket.getsockname()[1], flush=True)\n"
                                       "s.serve_forever()\n";
            ::execlp(python.c_str(), "python3", "-c", script.c_str(), folder.c_str(), user.c_str(),
                     password.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        FILE* f = ::fdopen(out[0], "r");
        if (f != nullptr) {
            if (std::fscanf(f, "%d", &m_port) != 1) m_port = 0;
            std::fclose(f);
        }
    }
    ~FtpTestServer() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    FtpTestServer(const FtpTestServer&) = delete;
    FtpTestServer& operator=(const FtpTestServer&) = delete;

    int port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

// Listens and never accepts: the kernel completes the connection, the server never greets.
class SilentServer {
public:
    SilentServer() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(m_fd, 4) != 0) return;
        if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) m_port = ntohs(a.sin_port);
    }
    ~SilentServer() { ::close(m_fd); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};
