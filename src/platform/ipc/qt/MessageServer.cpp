#include "platform/ipc/qt/MessageServer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QFileSystemWatcher>
#include <QLocalSocket>
#include <QSocketNotifier>

#include "platform/base/Log.h"
#include "platform/ipc/Message.h"
#include "platform/ipc/Send.h"
#include "platform/ipc/SocketFolder.h"

namespace ipc {

namespace {

// Whether the file at path is the socket file with this identity.
bool isSameFile(const std::string& path, unsigned long long dev, unsigned long long ino) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == dev && st.st_ino == ino;
}

std::string withErrno(const std::string& what, int err) {
    return what + ": " + std::strerror(err);
}

// accept() failures that concern only the one connection: it went before it was taken.
bool isPassing(int err) {
    return err == EINTR || err == ECONNABORTED || err == EPROTO;
}

// accept() failures that say there is no room for another connection just now.
bool isShortage(int err) {
    return err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM;
}

} // namespace

MessageServer::MessageServer(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)) {
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &MessageServer::retryListening);
    m_modalWait.setSingleShot(true);
    connect(&m_modalWait, &QTimer::timeout, this, &MessageServer::deliverNext);
}

MessageServer::~MessageServer() {
    close();
}

bool MessageServer::isListening() const {
    return m_fd >= 0 && m_stopReason.empty();
}

bool MessageServer::listen(const std::string& windowClass) {
    close();
    std::string failure;
    if (!openSocket(windowClass, &failure)) {
        LogPrintf("ipc: %s\n", failure.c_str());
        return false;
    }
    m_windowClass = windowClass;
    return true;
}

bool MessageServer::openSocket(const std::string& windowClass, std::string* failure) {
    const SocketLocation where = locateSocket(windowClass, true);
    if (where.state != FolderState::Ready) {
        *failure = "not listening for window class " +
                   (isValidWindowClass(windowClass) ? windowClass : std::string("(invalid)"));
        return false;
    }
    const std::string& path = where.path;

    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            *failure = path + " is there but is not a socket; not listening";
            return false;
        }
        // A socket file is left behind when a program ends without cleaning up.
        // Only one that nobody answers on may be replaced.
        Connection probe;
        switch (probe.openPath(path, 500)) {
        case SendResult::Delivered:
            *failure = "another program listens on " + path + "; not listening";
            return false;
        case SendResult::Failed:
            *failure = "cannot tell whether another program listens on " + path + "; not listening";
            return false;
        case SendResult::NoListener:
            break;
        }
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            *failure = withErrno("cannot remove the stale socket " + path, errno);
            return false;
        }
    }

    // locateSocket has checked that the path fits.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        *failure = withErrno("cannot listen on " + path, errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    // The folder already keeps others out; the socket's own mode says the same
    // before anyone can connect.
    std::string problem;
    if (::chmod(path.c_str(), 0600) != 0 || ::lstat(path.c_str(), &st) != 0)
        problem = withErrno("cannot set the mode of " + path, errno);
    else if (::listen(fd, SOMAXCONN) != 0)
        problem = withErrno("cannot listen on " + path, errno);
    if (!problem.empty()) {
        *failure = problem;
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    m_fd = fd;
    m_dev = st.st_dev;
    m_ino = st.st_ino;
    m_path = path;
    m_notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { acceptConnections(); });

    // Nothing tells a listening socket that its file went; the folder's changes do.
    if (m_watcher == nullptr) {
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &MessageServer::checkSocketFile);
    }
    const std::string folder = path.substr(0, path.rfind('/'));
    const QString watched = QFile::decodeName(QByteArray::fromStdString(folder));
    if (!m_watcher->directories().contains(watched) && !m_watcher->addPath(watched))
        LogPrintf("ipc: cannot watch %s; a removed socket file will go unnoticed\n", folder.c_str());
    return true;
}

void MessageServer::closeSocket() {
    if (m_fd < 0) return;
    const bool ours = isSameFile(m_path, m_dev, m_ino);
    // This may run inside the notifier's own signal.
    m_notifier->setEnabled(false);
    m_notifier->deleteLater();
    m_notifier = nullptr;
    ::close(m_fd);
    m_fd = -1;
    if (ours) ::unlink(m_path.c_str());
}

void MessageServer::close() {
    m_retry.stop();
    m_stopReason.clear();
    m_retryFailure.clear();
    m_retryMs = kFirstRetryMs;
    m_recovered.invalidate();
    closeSocket();
    if (m_watcher != nullptr) {
        m_watcher->deleteLater();
        m_watcher = nullptr;
    }
    for (QLocalSocket* socket : std::vector<QLocalSocket*>(m_held)) {
        release(socket);
        socket->abort();
    }
    m_modalWait.stop();
    if (!m_queue.empty())
        LogPrintf("ipc: %zu messages on %s dropped unhandled: no longer listening\n", m_queue.size(),
                  m_path.c_str());
    for (Queued& queued : m_queue)
        answer(queued.replyTo,
               {AnswerKind::Dropped, queued.message.name + " dropped: the program stopped listening"});
    m_queue.clear();
    m_windowClass.clear();
    m_path.clear();
}

bool MessageServer::acceptConnections() {
    // A batch at a time, so a flood of connections cannot hold up the rest of the program.
    for (std::size_t n = 0; n < kMaxHeldConnections && m_fd >= 0; ++n) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            take(fd);
            continue;
        }
        const int err = errno;
        if (err == EAGAIN || err == EWOULDBLOCK) break;
        if (isPassing(err)) continue;
        if (isShortage(err)) {
            // The waiting connection would wake the notifier at once again; it waits in the
            // backlog until the next try.
            m_notifier->setEnabled(false);
        } else {
            closeSocket();
        }
        stopped(withErrno("cannot accept a connection", err));
        return false;
    }
    return true;
}

void MessageServer::take(int fd) {
    while (m_held.size() >= kMaxHeldConnections) {
        QLocalSocket* oldest = m_held.front();
        // Told, as any drop: a sender waiting on it would take silence for no answer.
        if (!finishWaiting(oldest))
            refuse(oldest,
                   "closed to make room, " + std::to_string(kMaxHeldConnections) +
                       " connections held at once",
                   true);
    }

    auto* socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(fd)) {
        LogPrintf("ipc: message on %s refused: %s\n", m_path.c_str(),
                  socket->errorString().toLocal8Bit().constData());
        ::close(fd);
        delete socket;
        return;
    }
    m_held.push_back(socket);

    // The folder keeps other users out already; the peer's credentials are
    // the second lock, for a folder someone opened up.
    ucred peer{};
    socklen_t len = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0) {
        refuse(socket, std::string("the sender cannot be identified: ") + std::strerror(errno));
        return;
    }
    if (peer.uid != ::geteuid()) {
        refuse(socket, "sent by user " + std::to_string(peer.uid) + ", not by this user");
        return;
    }

    socket->setReadBufferSize(qint64(kMaxMessageBytes) + 1);
    auto bytes = std::make_shared<QByteArray>();
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    const int timeout = m_readTimeoutMs;
    connect(timer, &QTimer::timeout, this, [this, socket, timeout] {
        refuse(socket, "unfinished after " + std::to_string(timeout) + " ms", true);
    });
    auto readMore = [this, socket, bytes] {
        bytes->append(socket->readAll());
        if (std::size_t(bytes->size()) > kMaxMessageBytes) {
            refuse(socket, "longer than 8 KiB", true);
            return false;
        }
        return true;
    };
    // The line end completes the message: the sender may wait for the answer on this connection.
    auto lineEnded = [bytes] { return bytes->contains('\n'); };
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, bytes, readMore, lineEnded] {
        // A sender at work is not idle: the last to be closed for room.
        const auto at = std::find(m_held.begin(), m_held.end(), socket);
        if (at != m_held.end()) std::rotate(at, at + 1, m_held.end());
        if (readMore() && lineEnded()) finishConnection(socket, *bytes, false);
    });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket, bytes, readMore] {
        if (readMore()) finishConnection(socket, *bytes, true);
    });
    timer->start(m_readTimeoutMs);
    // A quick sender may have written and gone before the connection was taken.
    if (socket->bytesAvailable() > 0 && !readMore()) return;
    const bool gone = socket->state() == QLocalSocket::UnconnectedState;
    if (gone || lineEnded()) finishConnection(socket, *bytes, gone);
}

bool MessageServer::finishWaiting(QLocalSocket* socket) {
    // In a flood, a sender that wrote its message and went may only look idle: the event
    // loop has not yet come round to its bytes. They are read now, and its end with them.
    const auto held = [this, socket] {
        return std::find(m_held.begin(), m_held.end(), socket) != m_held.end();
    };
    for (int tries = 0; tries < 3 && held(); ++tries)
        if (!socket->waitForReadyRead(0)) break;
    return !held();
}

void MessageServer::checkSocketFile() {
    if (m_fd < 0 || isSameFile(m_path, m_dev, m_ino)) return;
    struct stat st {};
    std::string why = "the socket file was replaced";
    if (::lstat(m_path.c_str(), &st) != 0)
        why = errno == ENOENT ? "the socket file was removed"
                              : withErrno("the socket file is out of reach", errno);
    closeSocket();
    stopped(why);
}

void MessageServer::stopped(const std::string& why) {
    if (m_stopReason.empty()) {
        m_stopReason = why;
        LogPrintf("ipc: stopped listening on %s: %s\n", m_path.c_str(), why.c_str());
        // Stopping again soon after coming back waits longer than the last time.
        const bool soonAgain = m_recovered.isValid() && m_recovered.elapsed() < kLastRetryMs;
        m_retryMs = soonAgain ? std::min(2 * m_retryMs, kLastRetryMs) : kFirstRetryMs;
    } else {
        m_retryMs = std::min(2 * m_retryMs, kLastRetryMs);
    }
    m_retry.start(m_retryMs);
}

void MessageServer::retryListening() {
    if (m_fd >= 0 && !isSameFile(m_path, m_dev, m_ino)) closeSocket();
    if (m_fd < 0) {
        // As at start-up: a stale file is replaced, a file some other program answers on is not.
        std::string failure;
        if (!openSocket(m_windowClass, &failure)) {
            // The same failure at every try is logged once.
            if (failure != m_retryFailure) LogPrintf("ipc: %s\n", failure.c_str());
            m_retryFailure = failure;
            stopped(m_stopReason);
            return;
        }
    } else {
        m_notifier->setEnabled(true);
    }
    // The stop was logged when it happened, but a log line cannot be written without a free
    // descriptor either: the reason goes with the news that the server is back.
    if (!acceptConnections() || m_fd < 0) return;
    LogPrintf("ipc: listening on %s again; it had stopped: %s\n", m_path.c_str(), m_stopReason.c_str());
    m_stopReason.clear();
    m_retryFailure.clear();
    m_recovered.start();
}

void MessageServer::release(QLocalSocket* socket) {
    std::erase(m_held, socket);
    socket->disconnect(this);
    if (auto* timer = socket->findChild<QTimer*>()) timer->stop();
    socket->deleteLater();
}

void MessageServer::finishConnection(QLocalSocket* socket, const QByteArray& bytes, bool peerGone) {
    // Reading is over; the connection itself stays for the answer while its sender waits.
    std::erase(m_held, socket);
    socket->disconnect(this);
    if (auto* timer = socket->findChild<QTimer*>()) timer->stop();
    // A connection without a byte is another instance or a poster checking that we are here.
    if (bytes.isEmpty()) {
        dispose(socket);
        return;
    }

    std::string problem;
    const std::optional<Message> message =
        parseMessage(std::string_view(bytes.constData(), bytes.size()), &problem);
    if (!message) {
        const std::string reason = "malformed (" + problem + ", " + std::to_string(bytes.size()) + " bytes)";
        LogPrintf("ipc: message on %s refused: %s\n", m_path.c_str(), reason.c_str());
        emit refused(QString::fromStdString(reason));
        answer(socket, {AnswerKind::Dropped, reason});
        return;
    }
    if (peerGone) {
        dispose(socket);
        socket = nullptr;
    }
    enqueue(std::move(*message), socket);
}

void MessageServer::enqueue(Message message, QLocalSocket* replyTo) {
    if (m_queue.size() >= m_queueLimit) {
        const std::string reason =
            message.name + " dropped, " + std::to_string(m_queue.size()) + " messages wait already";
        LogPrintf("ipc: message on %s refused: %s\n", m_path.c_str(), reason.c_str());
        emit refused(QString::fromStdString(reason));
        answer(replyTo, {AnswerKind::Dropped, reason});
        return;
    }
    if (replyTo != nullptr) {
        // What a waiting sender writes after its line is not read as a message; reading it
        // lets its going be seen.
        connect(replyTo, &QLocalSocket::readyRead, this, [replyTo] { replyTo->readAll(); });
        connect(replyTo, &QLocalSocket::disconnected, this, [this, replyTo] { forget(replyTo); });
    }
    m_queue.push_back({std::move(message), replyTo});
    if (replyTo != nullptr) boundWaiting();
    scheduleDelivery();
}

std::size_t MessageServer::waitingConnections() const {
    return std::size_t(std::count_if(m_queue.begin(), m_queue.end(),
                                     [](const Queued& queued) { return queued.replyTo != nullptr; }));
}

void MessageServer::forget(QLocalSocket* socket) {
    for (Queued& queued : m_queue)
        if (queued.replyTo == socket) queued.replyTo = nullptr;
    if (m_current == socket) m_current = nullptr;
    dispose(socket);
}

void MessageServer::boundWaiting() {
    if (waitingConnections() <= kMaxWaitingConnections) return;
    // A sender that wrote and went may only look as if it waits: the event loop has not come
    // round to its end yet. Its message stays, and it does not count.
    for (Queued& queued : m_queue) {
        QLocalSocket* socket = queued.replyTo;
        if (socket == nullptr) continue;
        char c;
        const int fd = int(socket->socketDescriptor());
        if (socket->state() == QLocalSocket::UnconnectedState ||
            (fd >= 0 && ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0))
            forget(socket);
    }
    std::size_t waiting = waitingConnections();
    for (auto at = m_queue.begin(); waiting > kMaxWaitingConnections && at != m_queue.end();) {
        if (at->replyTo == nullptr) {
            ++at;
            continue;
        }
        --waiting;
        const std::string reason = at->message.name + " dropped, " + std::to_string(kMaxWaitingConnections) +
                                   " senders wait for answers already";
        LogPrintf("ipc: message on %s refused: %s\n", m_path.c_str(), reason.c_str());
        emit refused(QString::fromStdString(reason));
        answer(at->replyTo, {AnswerKind::Dropped, reason});
        at = m_queue.erase(at);
    }
}

void MessageServer::refuseCurrent(const std::string& text) {
    QLocalSocket* socket = std::exchange(m_current, nullptr);
    answer(socket, {AnswerKind::Refused, text});
}

void MessageServer::answer(QLocalSocket* socket, const Answer& answer) {
    if (socket == nullptr) return;
    const int fd = int(socket->socketDescriptor());
    if (fd >= 0) {
        // One short line into an empty socket buffer: it goes at once or the sender has gone,
        // which is no fault (MSG_NOSIGNAL: no SIGPIPE either).
        const std::string line = formatAnswer(answer);
        const ssize_t n = ::send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EPIPE && errno != ECONNRESET)
            LogPrintf("ipc: no answer to a sender on %s: %s\n", m_path.c_str(), std::strerror(errno));
        // Bytes left unread would make the close reset the connection before the answer is read.
        char rest[512];
        for (int i = 0; i < 16 && ::recv(fd, rest, sizeof rest, MSG_DONTWAIT) > 0; ++i) {
        }
    }
    dispose(socket);
}

void MessageServer::dispose(QLocalSocket* socket) {
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void MessageServer::scheduleDelivery() {
    // From the event loop, not from here: the connection's own signal is still running,
    // and repaints and input get their turn between two messages.
    if (m_deliveryPosted) return;
    m_deliveryPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_deliveryPosted = false;
            deliverNext();
        },
        Qt::QueuedConnection);
}

// Messages wait while the application has a modal window or a popup menu up.
bool MessageServer::busy() const {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
    return QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr;
}

void MessageServer::deliverNext() {
    // A box the handler opened runs an event loop that comes back here: the message
    // waits until the handler has returned.
    if (m_delivering || m_queue.empty()) return;
    if (busy()) {
        // Nothing tells us when a modal window closes; look again shortly.
        if (!m_modalWait.isActive()) m_modalWait.start(kModalPollMs);
        return;
    }
    Queued next = std::move(m_queue.front());
    m_queue.pop_front();
    const Message& message = next.message;
    m_current = next.replyTo;
    {
        m_delivering = true;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{m_delivering};
        if (m_handler) m_handler(message.name, message.path, message.lParam);
    }
    // Handled without a refusal.
    answer(std::exchange(m_current, nullptr), {AnswerKind::Done, {}});
    if (!m_queue.empty())
        scheduleDelivery();
    else
        emit drained();
}

void MessageServer::refuse(QLocalSocket* socket, const std::string& reason, bool tell) {
    release(socket);
    LogPrintf("ipc: message on %s refused: %s\n", m_path.c_str(), reason.c_str());
    emit refused(QString::fromStdString(reason));
    if (tell)
        answer(socket, {AnswerKind::Dropped, reason});
    else
        socket->abort();
}

} // namespace ipc
