#pragma once
// The receiving side of the window messages: listens on the socket of a
// window class ("VANTREL") and hands every well-formed message from this same
// user to a handler, on the UI thread. Messages from another user (checked by
// the peer's credentials, behind the private socket folder), malformed,
// oversized or unfinished ones get a log line and nothing else.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace ipc {

class MessageServer : public QObject {
    Q_OBJECT
public:
    // path is the text of the message's atom (absent for atom 0); lParam comes unchanged.
    using Handler = std::function<void(const std::string& message, const std::optional<std::string>& path,
                                       intptr_t lParam)>;

    explicit MessageServer(Handler handler, QObject* parent = nullptr);
    // Stops listening and removes the socket file when it is still ours.
    ~MessageServer() override;

    // Listens on the class's socket, making the socket folder when needed. A
    // stale socket file is replaced; when another running program answers on it,
    // or the folder is unsafe, logs and returns false.
    bool listen(const std::string& windowClass);
    bool isListening() const;
    void close();
    // The socket's path while listening, else empty.
    const std::string& socketPath() const { return m_path; }

    // How long a sender may take to deliver its message (default 2000 ms).
    void setReadTimeout(int ms) { m_readTimeoutMs = ms; }

signals:
    // A connection's message was not delivered; reason as in the log.
    void refused(const QString& reason);

private:
    void acceptConnections();
    void finishConnection(QLocalSocket* socket, const QByteArray& bytes);
    void refuse(QLocalSocket* socket, const std::string& reason);

    Handler m_handler;
    QLocalServer* m_server = nullptr;
    std::string m_path;
    // The socket file we made, so a file some later instance put there is left alone.
    unsigned long long m_dev = 0, m_ino = 0;
    int m_readTimeoutMs = 2000;
};

} // namespace ipc
