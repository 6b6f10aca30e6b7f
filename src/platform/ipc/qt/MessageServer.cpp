#include "platform/ipc/qt/MessageServer.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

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

// Ends our interest in a connection: no more signals, no time-out, gone on the next pass.
void detach(QLocalSocket* socket, QObject* receiver) {
    socket->disconnect(receiver);
    if (auto* timer = socket->findChild<QTimer*>()) timer->stop();
    socket->deleteLater();
}

} // namespace

MessageServer::MessageServer(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)) {}

MessageServer::~MessageServer() {
    close();
}

bool MessageServer::isListening() const {
    return m_server && m_server->isListening();
}

bool MessageServer::listen(const std::string& windowClass) {
    close();
    const SocketLocation where = locateSocket(windowClass, true);
    if (where.state != FolderState::Ready) {
        LogPrintf("ipc: not listening for window class %s\n",
                  isValidWindowClass(windowClass) ? windowClass.c_str() : "(invalid)");
        return false;
    }
    const std::string& path = where.path;

    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            LogPrintf("ipc: %s is there but is not a socket; not listening\n", path.c_str());
            return false;
        }
        // A socket file is left behind when a program ends without cleaning up.
        // Only one that nobody answers on may be replaced.
        Connection probe;
        switch (probe.openPath(path, 500)) {
        case SendResult::Delivered:
            LogPrintf("ipc: another program listens on %s; not listening\n", path.c_str());
            return false;
        case SendResult::Failed:
            LogPrintf("ipc: cannot tell whether another program listens on %s; not listening\n",
                      path.c_str());
            return false;
        case SendResult::NoListener:
            break;
        }
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            LogPrintf("ipc: cannot remove the stale socket %s: %s\n", path.c_str(), std::strerror(errno));
            return false;
        }
    }

    auto* server = new QLocalServer(this);
    if (!server->listen(QFile::decodeName(QByteArray::fromStdString(path)))) {
        LogPrintf("ipc: cannot listen on %s: %s\n", path.c_str(),
                  server->errorString().toLocal8Bit().constData());
        delete server;
        return false;
    }
    // The folder already keeps others out; the socket's own mode says the same.
    if (::chmod(path.c_str(), 0600) != 0 || ::lstat(path.c_str(), &st) != 0) {
        LogPrintf("ipc: cannot set the mode of %s: %s\n", path.c_str(), std::strerror(errno));
        delete server;
        return false;
    }
    m_dev = st.st_dev;
    m_ino = st.st_ino;
    m_server = server;
    m_path = path;
    connect(server, &QLocalServer::newConnection, this, &MessageServer::acceptConnections);
    return true;
}

void MessageServer::close() {
    if (!m_server) return;
    const bool ours = isSameFile(m_path, m_dev, m_ino);
    m_server->close();
    delete m_server;
    m_server = nullptr;
    // QLocalServer may or may not have removed the file itself.
    if (ours && isSameFile(m_path, m_dev, m_ino)) ::unlink(m_path.c_str());
    m_path.clear();
}

void MessageServer::acceptConnections() {
    while (m_server) {
        QLocalSocket* socket = m_server->nextPendingConnection();
        if (!socket) break;

        // The folder keeps other users out already; the peer's credentials are
        // the second lock, for a folder someone opened up.
        ucred peer{};
        socklen_t len = sizeof peer;
        const int fd = int(socket->socketDescriptor());
        if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0) {
            refuse(socket, std::string("the sender cannot be identified: ") + std::strerror(errno));
            continue;
        }
        if (peer.uid != ::geteuid()) {
            refuse(socket, "sent by user " + std::to_string(peer.uid) + ", not by this user");
            continue;
        }

        socket->setReadBufferSize(qint64(kMaxMessageBytes) + 1);
        auto bytes = std::make_shared<QByteArray>();
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        const int timeout = m_readTimeoutMs;
        connect(timer, &QTimer::timeout, this, [this, socket, timeout] {
            refuse(socket, "unfinished after " + std::to_string(timeout) + " ms");
        });
        auto readMore = [this, socket, bytes] {
            bytes->append(socket->readAll());
            if (std::size_t(bytes->size()) > kMaxMessageBytes) {
                refuse(socket, "longer than 8 KiB");
                return false;
            }
            return true;
        };
        connect(socket, &QLocalSocket::readyRead, this, readMore);
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, bytes, readMore] {
            if (readMore()) finishConnection(socket, *bytes);
        });
        timer->start(m_readTimeoutMs);
        // A quick sender may have written and gone before the connection was taken.
        if (socket->bytesAvailable() > 0 && !readMore()) continue;
        if (socket->state() == QLocalSocket::UnconnectedState) finishConnection(socket, *bytes);
    }
}

void MessageServer::finishConnection(QLocalSocket* socket, const QByteArray& bytes) {
    detach(socket, this);
    // A connection without a byte is another instance or a poster checking that we are here.
    if (bytes.isEmpty()) return;

    std::string problem;
    const std::optional<Message> message =
        parseMessage(std::string_view(bytes.constData(), bytes.size()), &problem);
    if (!message) {
        const std::string reason = "malformed (" + problem + ", " + std::to_string(bytes.size()) + " bytes)";
        LogPrintf("ipc: message on %s refused: %s\n", m_path.c_str(), reason.c_str());
        emit refused(QString::fromStdString(reason));
        return;
    }
    if (m_handler) m_handler(message->name, message->path, message->lParam);
}

void MessageServer::refuse(QLocalSocket* socket, const std::string& reason) {
    detach(socket, this);
    socket->abort();
    LogPrintf("ipc: message on %s refused: %s\n", m_path.c_str(), reason.c_str());
    emit refused(QString::fromStdString(reason));
}

} // namespace ipc
