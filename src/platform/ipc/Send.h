#pragma once
// The sending side of the window messages: connect to a window class's
// socket, write one message, close, or wait for the listener's answer first.
// Delivering waits for nothing long: a missing socket or a stale socket file
// (its program gone) fails at once, and a listener that does not take the
// connection or the bytes fails after kSendTimeoutMs. The answer may take as
// long as the program's user does: the waiting form is told how long to wait.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ipc/Message.h"

namespace ipc {

inline constexpr int kSendTimeoutMs = 1000;

enum class SendResult {
    Delivered,  // every byte written; the listener may still refuse the message
    NoListener, // no socket, a stale socket, or no socket folder: nobody listens (not logged)
    Failed,     // bad input, an unsafe folder, a time-out or another error (logged)
};

// One connection to a window's socket, for one message.
class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connects to the socket of a window class; the socket folder is checked, never made.
    SendResult open(std::string_view windowClass, int timeoutMs = kSendTimeoutMs);
    // Connects to the socket at a path (no folder check): the server's test for a running instance.
    SendResult openPath(const std::string& socketPath, int timeoutMs = kSendTimeoutMs);
    bool isOpen() const { return m_fd >= 0; }

    // Writes the message within what remains of the time-out, then closes.
    SendResult send(const Message& message);
    // Writes the message as send does, then waits up to waitMs for the answer and closes.
    Answer sendAndWait(const Message& message, int waitMs);
    void close();

private:
    // Writes the message, leaving the connection open; closes it on failure.
    SendResult write(const Message& message);

    int m_fd = -1;
    std::chrono::steady_clock::time_point m_deadline;
};

// Sends a message to the window class's socket; path null stands for atom 0.
SendResult deliverMessage(std::string_view windowClass, const Message& message);

// Sends a message and waits up to waitMs for the listener's answer.
Answer deliverAndWait(std::string_view windowClass, const Message& message, int waitMs);

// True when the message was written to a listener of that window class.
bool sendMessage(const std::string& windowClass, const std::string& messageName, const std::string* path,
                 intptr_t lParam);

} // namespace ipc
