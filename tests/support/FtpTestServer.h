#pragma once
// A real FTP server on 127.0.0.1 for the tests: Debian's pyftpdlib serving a folder to
// one user, on a free port, stopped with the object; it may send endless listings, trickle,
// drop a transfer half-way, end one half-way as if it were whole, and write down every
// command it receives. And a silent server:
// a port that takes connections and never says a word.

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

// What a test server does besides serving its folder: the ways a hostile or broken device
// behaves.
namespace ftpserver {
constexpr const char* kPlain = "";
// Every LIST sends made-up header lines for ever.
constexpr const char* kEndlessListing = "endless-listing";
// Every data connection sends 2 bytes a second.
constexpr const char* kTrickle = "trickle";
// Listings come at once, files at 2 bytes a second (the server does nothing else meanwhile).
constexpr const char* kTrickleFiles = "trickle-files";
// A RETR of a ".raw" file sends half of it, then the server is gone.
constexpr const char* kDropRaw = "drop-raw";
// The server announces no file sizes (SIZE is not implemented), and a RETR of a ".raw" file
// sends its first half and ends as if that were the whole file.
constexpr const char* kShortRaw = "short-raw";
// Every LIST sends count made-up header lines "rec0000000.hdr" on.
inline std::string listing(long count) {
    return "listing:" + std::to_string(count);
}
} // namespace ftpserver

class FtpTestServer {
public:
    // behaviour: one of ftpserver's. record: a file every command line the server receives
    // is appended to (none when empty).
    FtpTestServer(const std::string& folder, const std::string& user, const std::string& password,
                  const std::string& behaviour = ftpserver::kPlain, const std::string& record = {}) {
        const std::string python = ftpPython();
        int out[2];
        if (python.empty() || ::pipe(out) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            const std::string script =
                "import os, sys, time, logging\n"
                "logging.disable(logging.CRITICAL)\n"
                "from pyftpdlib.authorizers import DummyAuthorizer\n"
                "from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler\n"
                "from pyftpdlib.servers import FTPServer\n"
                "folder, user, password, mode, record = sys.argv[1:6]\n"
                "class Lines:\n"
                "    def __init__(self, count): self.count, self.i = count, 0\n"
                "    def more(self):\n"
                "        if self.count >= 0 and self.i >= self.count: return b''\n"
                "        n = 1000 if self.count < 0 else min(1000, self.count - self.i)\n"
                "        line = b'-rw-r--r--   1 owner group    1234 Jan 01 10:00 rec%07d.hdr\\r\\n'\n"
                "        chunk = b''.join(line % (self.i + k) for k in range(n))\n"
                "        self.i += n\n"
                "        return chunk\n"
                "class Slow:\n"
                "    def __init__(self, data): self.data = data\n"
                "    def more(self):\n"
                "        time.sleep(0.5)\n"
                "        byte, self.data = self.data[:1], self.data[1:]\n"
                "        return byte\n"
                "class Drop:\n"
                "    def __init__(self, data): self.data, self.sent = data, False\n"
                "    def more(self):\n"
                "        if self.sent: os._exit(0)\n"
                "        self.sent = True\n"
                "        return self.data\n"
                "class Handler(FTPHandler):\n"
                "    def pre_process_command(self, line, cmd, arg):\n"
                "        if record:\n"
                "            with open(record, 'a') as f: f.write(line + '\\n')\n"
                "        return FTPHandler.pre_process_command(self, line, cmd, arg)\n"
                "    def ftp_LIST(self, path):\n"
                "        if mode == 'endless-listing' or mode.startswith('listing:'):\n"
                "            count = -1 if mode == 'endless-listing' else int(mode[8:])\n"
                "            self.push_dtp_data(Lines(count), isproducer=True, cmd='LIST')\n"
                "            return path\n"
                "        return FTPHandler.ftp_LIST(self, path)\n"
                "    def ftp_SIZE(self, path):\n"
                "        if mode == 'short-raw':\n"
                "            self.respond('502 Command not implemented.')\n"
                "            return\n"
                "        return FTPHandler.ftp_SIZE(self, path)\n"
                "    def ftp_RETR(self, file):\n"
                "        if mode == 'short-raw' and file.endswith('.raw'):\n"
                "            with open(file, 'rb') as f: data = f.read()\n"
                "            self.push_dtp_data(data[:len(data) // 2], cmd='RETR')\n"
                "            return file\n"
                "        if mode == 'drop-raw' and file.endswith('.raw'):\n"
                "            with open(file, 'rb') as f: data = f.read()\n"
                "            self.push_dtp_data(Drop(data[:len(data) // 2]), isproducer=True, cmd='RETR')\n"
                "            return file\n"
                "        if mode == 'trickle-files':\n"
                "            with open(file, 'rb') as f: data = f.read()\n"
                "            self.push_dtp_data(Slow(data), isproducer=True, cmd='RETR')\n"
                "            return file\n"
                "        return FTPHandler.ftp_RETR(self, file)\n"
                "if mode == 'trickle':\n"
                "    ThrottledDTPHandler.write_limit = 2\n"
                "    Handler.dtp_handler = ThrottledDTPHandler\n"
                "a = DummyAuthorizer()\n"
                "a.add_user(user, password, folder, perm='elr')\n"
                "Handler.authorizer = a\n"
                "s = FTPServer(('127.0.0.1', 0), Handler)\n"
                "print(s.socket.getsockname()[1], flush=True)\n"
                "s.serve_forever()\n";
            ::execlp(python.c_str(), "python3", "-c", script.c_str(), folder.c_str(), user.c_str(),
                     password.c_str(), behaviour.c_str(), record.c_str(), static_cast<char*>(nullptr));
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
