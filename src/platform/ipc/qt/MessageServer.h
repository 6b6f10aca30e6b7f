#pragma once
// The receiving side of the window messages: listens on the socket of a
// window class ("VANTREL") and hands every well-formed message from this same
// user to a handler, on the UI thread. Messages from another user (checked by
// the peer's credentials, behind the private socket folder), malformed,
// oversized or unfinished ones get a log line and nothing else.
//
// Once listening, the server keeps at it: when it cannot take connections
// (no descriptor free, the socket file removed or replaced) it logs why and
// listens again, trying at growing intervals while it cannot.
//
// Messages are handled one at a time and never inside a modal loop: one that
// arrives while another is being handled (a box it opened runs its own event
// loop), or while a modal window or popup menu is up, waits in a bounded queue
// and is handled after, in the order it came. One that finds the queue full
// is dropped with a log line.
//
// A message is complete at its line end. A sender that then waits on the
// connection gets one answer line once the message's fate is known (done,
// refused by the handler, or dropped), and the connection is closed; one that
// closed at once is served as well, and the answer meant for it is let go.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include "platform/ipc/Message.h"

class QFileSystemWatcher;
class QLocalSocket;
class QSocketNotifier;

namespace ipc {

class MessageServer : public QObject {
    Q_OBJECT
public:
    // Connections held at once, each one descriptor. A sender needs one for a moment, so this
    // leaves room for many senders while a flood of idle connections cannot use up the
    // process's descriptors: the one idle longest is answered "dropped" and closed to make room.
    static constexpr std::size_t kMaxHeldConnections = 64;
    // Listening again after a stop: the first try comes after kFirstRetryMs, each
    // failure doubles the wait up to kLastRetryMs.
    static constexpr int kFirstRetryMs = 100;
    static constexpr int kLastRetryMs = 30000;
    // Messages waiting to be handled. A person answers a box in seconds; a peer that
    // sends hundreds meanwhile is flooding, and what it sends past this is dropped.
    static constexpr std::size_t kMaxQueuedMessages = 256;
    // While a modal window is up, how often the queue looks whether it has gone.
    static constexpr int kModalPollMs = 100;
    // Senders whose queued messages wait with their connections open for the answer. Each
    // holds a descriptor until its message has been handled, which may be minutes behind a
    // box; with the connections being read that stays far below a process's usual limit of
    // 1024. A script waits for one answer before it sends the next, so more than this many
    // waiting is a flood, and the oldest sender, likeliest to have given up waiting, is told
    // that its message was dropped.
    static constexpr std::size_t kMaxWaitingConnections = 64;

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
    // True while connections are taken; false while stopped and trying again.
    bool isListening() const;
    // Stops listening for good and drops the connections held.
    void close();
    // The socket's path while listening or trying to listen again, else empty.
    const std::string& socketPath() const { return m_path; }
    std::size_t heldConnections() const { return m_held.size(); }

    // How long a sender may take to deliver its message (default 2000 ms).
    void setReadTimeout(int ms) { m_readTimeoutMs = ms; }
    void setQueueLimit(std::size_t limit) { m_queueLimit = limit; }
    // Messages received and not yet handed to the handler.
    std::size_t queuedMessages() const { return m_queue.size(); }
    // Connections waiting for the answer to their queued messages.
    std::size_t waitingConnections() const;

    // From the handler: the message being handled is refused, and its sender, if it waits,
    // is told text now. The first answer stands; a handler that returns without one has done
    // the message.
    void refuseCurrent(const std::string& text);

signals:
    // A connection's message was not delivered; reason as in the log.
    void refused(const QString& reason);
    // The handler returned and no message waits: a burst of messages is over.
    void drained();

private:
    // The start-up steps; on failure the text of the log line, without "ipc: ".
    bool openSocket(const std::string& windowClass, std::string* failure);
    // Closes the listening socket; the file goes too when it is still ours.
    void closeSocket();
    // False when accepting had to stop.
    bool acceptConnections();
    void take(int fd);
    // Reads what a held connection has waiting; true when that finished it.
    bool finishWaiting(QLocalSocket* socket);
    void checkSocketFile();
    void stopped(const std::string& why);
    void retryListening();
    void release(QLocalSocket* socket);
    void finishConnection(QLocalSocket* socket, const QByteArray& bytes, bool peerGone);
    // tell: the sender of a message begun is answered "dropped" with the reason.
    void refuse(QLocalSocket* socket, const std::string& reason, bool tell = false);
    void enqueue(Message message, QLocalSocket* replyTo);
    // A waiting connection whose sender went: its message stays queued, unanswered.
    void forget(QLocalSocket* socket);
    void boundWaiting();
    // Writes the answer to a sender, if it still listens, and closes the connection.
    void answer(QLocalSocket* socket, const Answer& answer);
    void dispose(QLocalSocket* socket);
    void scheduleDelivery();
    void deliverNext();
    bool busy() const;

    struct Queued {
        Message message;
        // The sender waiting for the answer; null when it closed.
        QLocalSocket* replyTo = nullptr;
    };

    Handler m_handler;
    std::deque<Queued> m_queue;
    // The waiting sender of the message being handled; null once answered.
    QLocalSocket* m_current = nullptr;
    std::size_t m_queueLimit = kMaxQueuedMessages;
    // The handler runs; a message arriving now waits.
    bool m_delivering = false;
    bool m_deliveryPosted = false;
    QTimer m_modalWait;
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QFileSystemWatcher* m_watcher = nullptr;
    std::string m_windowClass;
    std::string m_path;
    // The socket file we made, so a file some later instance put there is left alone.
    unsigned long long m_dev = 0, m_ino = 0;
    int m_readTimeoutMs = 2000;

    // Least recently active first.
    std::vector<QLocalSocket*> m_held;

    // Why the server stopped; empty while it listens.
    std::string m_stopReason;
    // The last failure of a try to listen again, logged once.
    std::string m_retryFailure;
    QTimer m_retry;
    int m_retryMs = kFirstRetryMs;
    // Since the server listened again; a stop soon after waits longer than the last.
    QElapsedTimer m_recovered;
};

} // namespace ipc
