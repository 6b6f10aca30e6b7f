/*
 * Client side of the local-socket message link. A Connection is opened to a window class's socket,
 * found through locateSocket, under a deadline set at open. write sends one formatted message,
 * send writes and then closes, and sendAndWait writes and then reads the one answer line before
 * closing. deliverMessage and deliverAndWait check the message first, then run open followed by
 * send or sendAndWait on a fresh Connection. The socket is nonblocking throughout, so every wait
 * goes through poll against a deadline.
 */
#include "platform/ipc/Send.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/base/Log.h"
#include "platform/ipc/SocketFolder.h"

namespace ipc {

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds left until deadline, never negative, so a deadline that has passed makes poll
// return at once.
int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Waits until fd is writable; false on time-out or error (errno set).
bool waitWritable(int fd, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, POLLOUT, 0};
        const int n = ::poll(&p, 1, remainingMs(deadline));
        if (n > 0) return true;
        if (n == 0) {
            // Set so that the caller's strerror reads as a time-out, because poll returning zero
            // leaves errno as it was.
            errno = ETIMEDOUT;
            return false;
        }
        if (errno != EINTR) return false;
    }
}

void logInvalid(const Message& message) {
    // At most 80 bytes of the name are logged, since an invalid name may be of any length.
    const std::string_view name(message.name.data(), std::min<std::size_t>(message.name.size(), 80));
    LogPrintf("ipc: message \"%.*s\" not sent: invalid name or path\n", int(name.size()), name.data());
}

} // namespace

Connection::~Connection() {
    close();
}

void Connection::close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

SendResult Connection::open(std::string_view windowClass, int timeoutMs) {
    close();
    const SocketLocation where = locateSocket(windowClass, false);
    if (where.state == FolderState::Missing) return SendResult::NoListener;
    if (where.state != FolderState::Ready) return SendResult::Failed;
    return openPath(where.path, timeoutMs);
}

SendResult Connection::openPath(const std::string& socketPath, int timeoutMs) {
    close();
    // This deadline covers the connect and every later write on the connection; sendAndWait sets
    // its own deadline for the answer.
    m_deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path needs room for a terminating NUL, which the zeroed addr supplies, so a path of
    // exactly sizeof(sun_path) bytes is refused.
    if (socketPath.empty() || socketPath.size() >= sizeof(addr.sun_path)) {
        LogPrintf("ipc: unusable socket path \"%s\"\n", socketPath.c_str());
        return SendResult::Failed;
    }
    std::memcpy(addr.sun_path, socketPath.data(), socketPath.size());

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        LogPrintf("ipc: cannot make a socket: %s\n", std::strerror(errno));
        return SendResult::Failed;
    }
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) break;
        const int err = errno;
        // No socket file, or a file that nobody accepts on, both mean that no program is
        // listening.
        if (err == ENOENT || err == ECONNREFUSED) {
            ::close(fd);
            return SendResult::NoListener;
        }
        if (err == EAGAIN && remainingMs(m_deadline) > 0) {
            // A local socket says EAGAIN while the listener's backlog is full; it only helps to try again.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        // A connect that is in progress or was interrupted finishes in the background: writable
        // together with a zero SO_ERROR means connected.
        if (err == EINPROGRESS || err == EINTR) {
            int soError = 0;
            socklen_t len = sizeof soError;
            if (waitWritable(fd, m_deadline) && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 &&
                soError == 0)
                break;
            // SO_ERROR wins over errno, so a refused background connect is still reported as no
            // listener.
            const int why = soError ? soError : errno;
            ::close(fd);
            if (why == ECONNREFUSED) return SendResult::NoListener;
            LogPrintf("ipc: cannot connect to %s: %s\n", socketPath.c_str(), std::strerror(why));
            return SendResult::Failed;
        }
        ::close(fd);
        LogPrintf("ipc: cannot connect to %s: %s\n", socketPath.c_str(),
                  std::strerror(err == EAGAIN ? ETIMEDOUT : err));
        return SendResult::Failed;
    }
    m_fd = fd;
    return SendResult::Delivered;
}

SendResult Connection::send(const Message& message) {
    const SendResult written = write(message);
    close();
    return written;
}

SendResult Connection::write(const Message& message) {
    // A connection that is closed or was never opened reports no listener; this also covers
    // writing again after send closed it.
    if (m_fd < 0) return SendResult::NoListener;
    const std::optional<std::string> bytes = formatMessage(message);
    if (!bytes) {
        logInvalid(message);
        close();
        return SendResult::Failed;
    }
    std::size_t done = 0;
    while (done < bytes->size()) {
        // MSG_NOSIGNAL turns a listener that closed mid-write into an EPIPE error instead of a
        // SIGPIPE signal.
        const ssize_t n = ::send(m_fd, bytes->data() + done, bytes->size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A full socket buffer is waited out until the open's deadline; a zero return from send is
        // logged as an I/O error.
        if (n < 0 && errno == EAGAIN && waitWritable(m_fd, m_deadline)) continue;
        LogPrintf("ipc: message %s not sent: %s\n", message.name.c_str(), std::strerror(n < 0 ? errno : EIO));
        close();
        return SendResult::Failed;
    }
    return SendResult::Delivered;
}

Answer Connection::sendAndWait(const Message& message, int waitMs) {
    switch (write(message)) {
    case SendResult::Delivered:
        break;
    case SendResult::NoListener:
        return {AnswerKind::NoListener, {}};
    case SendResult::Failed:
        return {AnswerKind::Failed, {}};
    }
    // A negative wait is taken as zero: one poll that reads only what has already arrived.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    std::string line;
    char buf[1024];
    Answer answer{AnswerKind::NoAnswer, {}};
    for (;;) {
        pollfd p{m_fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            answer.kind = AnswerKind::Closed;
            break;
        }
        line.append(buf, std::size_t(n));
        const std::size_t end = line.find('\n');
        // Keeps reading until an LF. It stops waiting once more than kMaxAnswerText plus 16 bytes
        // arrived without one, a margin above the longest valid answer line.
        if (end == std::string::npos && line.size() <= kMaxAnswerText + 16) continue;
        // With no LF, end + 1 wraps to 0, the view is empty and parseAnswer refuses it, so an
        // over-long line ends as Closed. Any bytes after the first LF are ignored.
        if (std::optional<Answer> parsed = parseAnswer(std::string_view(line).substr(0, end + 1))) {
            answer = std::move(*parsed);
        } else {
            LogPrintf("ipc: the answer to %s cannot be read (%zu bytes)\n", message.name.c_str(),
                      line.size());
            answer = {AnswerKind::Closed, {}};
        }
        break;
    }
    close();
    return answer;
}

SendResult deliverMessage(std::string_view windowClass, const Message& message) {
    // Bad input fails before any connection is made, so the listener never sees half a message.
    if (!formatMessage(message)) {
        logInvalid(message);
        return SendResult::Failed;
    }
    Connection connection;
    const SendResult opened = connection.open(windowClass);
    if (opened != SendResult::Delivered) return opened;
    return connection.send(message);
}

Answer deliverAndWait(std::string_view windowClass, const Message& message, int waitMs) {
    if (!formatMessage(message)) {
        logInvalid(message);
        return {AnswerKind::Failed, {}};
    }
    Connection connection;
    // Each open result maps to the answer kind of the same meaning; a message that never went out
    // has no answer to wait for.
    switch (connection.open(windowClass)) {
    case SendResult::Delivered:
        return connection.sendAndWait(message, waitMs);
    case SendResult::NoListener:
        return {AnswerKind::NoListener, {}};
    case SendResult::Failed:
        break;
    }
    return {AnswerKind::Failed, {}};
}

bool sendMessage(const std::string& windowClass, const std::string& messageName, const std::string* path,
                 intptr_t lParam) {
    Message message;
    message.name = messageName;
    if (path) message.path = *path;
    message.lParam = lParam;
    // Only Delivered counts as success, so this caller cannot tell a missing listener from an
    // error.
    return deliverMessage(windowClass, message) == SendResult::Delivered;
}

} // namespace ipc
