// The message server over its real socket, with the event loop running as in the program.

#include <sys/resource.h>

#include <csignal>
#include <future>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>

#include "platform/ipc/Send.h"
#include "platform/ipc/qt/MessageServer.h"
#include "support/IpcTestSupport.h"
#include "support/QtTestEnvironment.h"

using namespace ipctest;

namespace {

// Runs the event loop until done() or the time is up; done()'s last answer. The bound is only
// for a broken test: a loaded machine may take seconds for what takes milliseconds here.
bool pumpUntil(const std::function<bool()>& done, int ms = 30000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void pumpFor(int ms) {
    pumpUntil([] { return false; }, ms);
}

struct Received {
    std::string message;
    std::optional<std::string> path;
    intptr_t lParam;
    bool operator==(const Received&) const = default;
};

void PrintTo(const Received& r, std::ostream* os) {
    *os << r.message << " " << r.path.value_or("(no path)") << " " << r.lParam;
}

// The reasons a server gave for refusing connections.
struct Refusals {
    explicit Refusals(ipc::MessageServer& server) {
        QObject::connect(&server, &ipc::MessageServer::refused, &context,
                         [this](const QString& why) { reasons.push_back(why); });
    }
    int count() const { return int(reasons.size()); }
    std::vector<QString> reasons;
    QObject context; // ends the connection with this object
};

// Whether the other end closed this connection (nothing was ever written to it).
bool closedByPeer(int fd) {
    pollfd p{fd, POLLIN, 0};
    char c;
    return ::poll(&p, 1, 0) == 1 && ::recv(fd, &c, 1, MSG_DONTWAIT | MSG_PEEK) == 0;
}

// What the server wrote on fd before it closed it; nullopt while fd is still open.
std::optional<std::string> answerBeforeClose(int fd) {
    std::string text;
    char buf[256];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            text.append(buf, size_t(n));
            continue;
        }
        if (n == 0) return text;
        return std::nullopt;
    }
}

// The lowest descriptor number not in use: with the soft limit there, no new descriptor can be made.
rlim_t lowestFreeDescriptor() {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error(std::string("open: ") + std::strerror(errno));
    ::close(fd);
    return rlim_t(fd);
}

// The soft descriptor limit of this process, lowered for a scope.
class ScopedDescriptorLimit {
public:
    explicit ScopedDescriptorLimit(rlim_t soft) {
        if (::getrlimit(RLIMIT_NOFILE, &m_old) != 0) throw std::runtime_error("getrlimit");
        rlimit lowered = m_old;
        lowered.rlim_cur = soft;
        if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) throw std::runtime_error("setrlimit");
    }
    ~ScopedDescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &m_old); }
    ScopedDescriptorLimit(const ScopedDescriptorLimit&) = delete;
    ScopedDescriptorLimit& operator=(const ScopedDescriptorLimit&) = delete;

private:
    rlimit m_old{};
};

class MessageServerTest : public ::testing::Test {
protected:
    std::unique_ptr<ipc::MessageServer> makeServer() {
        return std::make_unique<ipc::MessageServer>(
            [this](const std::string& m, const std::optional<std::string>& p, intptr_t l) {
                received.push_back({m, p, l});
            });
    }
    bool waitForMessages(std::size_t n) {
        return pumpUntil([&] { return received.size() >= n; });
    }

    // What the log gained since it was size bytes long.
    std::string logSince(std::size_t size) const { return log.text().substr(size); }

    RuntimeDir runtime;
    LogCapture log;
    std::vector<Received> received;
};

TEST_F(MessageServerTest, ListensOnAPrivateSocketAndDeliversMessages) {
    auto server = makeServer();
    ASSERT_TRUE(server->listen("VANTREL")) << log.text();
    EXPECT_TRUE(server->isListening());
    EXPECT_EQ(server->socketPath(), runtime.socket("VANTREL"));
    EXPECT_EQ(modeOf(runtime.folder()), mode_t(0700));
    EXPECT_EQ(modeOf(runtime.socket("VANTREL")), mode_t(0600));

    const std::string first = "/data/s 1/img 1.zzi", second = "/data/s 1/img 2.zzi";
    EXPECT_TRUE(ipc::sendMessage("VANTREL", "WM_AUTO_LOAD", &first, 0));
    EXPECT_TRUE(ipc::sendMessage("VANTREL", "WM_AUTO_LOAD", &second, 4));
    EXPECT_TRUE(ipc::sendMessage("VANTREL", "WM_FREEZE_SAVE", nullptr, -2));
    ASSERT_TRUE(waitForMessages(3));
    pumpFor(50);
    EXPECT_EQ(received, (std::vector<Received>{{"WM_AUTO_LOAD", first, 0},
                                               {"WM_AUTO_LOAD", second, 4},
                                               {"WM_FREEZE_SAVE", std::nullopt, -2}}));

    server.reset();
    EXPECT_FALSE(exists(runtime.socket("VANTREL")));
    EXPECT_FALSE(ipc::sendMessage("VANTREL", "WM_FREEZE_SAVE", nullptr, 0));
}

TEST_F(MessageServerTest, ReceivesWhatTheSendToolSends) {
    const std::string tool = toolPath();
    if (tool.empty()) GTEST_SKIP() << "vantrel-send is not built beside this test";
    auto server = makeServer();
    ASSERT_TRUE(server->listen("VANTREL"));
    TempDir work;

    // The tool waits for the answer: the server runs meanwhile.
    auto run = std::async(std::launch::async, [&] {
        return runProgram(tool, {"WM_AUTO_LOAD", "images/img 7.zzi", "--lparam", "3"}, work.path());
    });
    ASSERT_TRUE(
        pumpUntil([&] { return run.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    const RunResult r = run.get();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], (Received{"WM_AUTO_LOAD", work.path() + "/images/img 7.zzi", 3}));

    // Without waiting it is gone before the server has read a byte.
    const RunResult gone = runProgram(tool, {"--no-wait", "WM_FREEZE_SAVE"}, work.path());
    EXPECT_EQ(gone.exitCode, 0) << gone.output;
    ASSERT_TRUE(waitForMessages(2));
    EXPECT_EQ(received[1], (Received{"WM_FREEZE_SAVE", std::nullopt, 0}));
}

TEST_F(MessageServerTest, MalformedMessagesAreRefusedAndServingGoesOn) {
    auto server = makeServer();
    ASSERT_TRUE(server->listen("VANTREL"));
    Refusals refused(*server);

    const std::string cases[] = {
        "WM_AUTO_LOAD 0 /data/img.zzi\n",
        "WM_AUTO_LOAD\t0\t/data/img.zzi",
        "WM_AUTO_LOAD\tzero\t/data/img.zzi\n",
        "WM_AUTO_LOAD\t0\t/a.zzi\nWM_FREEZE_SAVE\t0\n",
        std::string("WM_AUTO_LOAD\t0\t/a\0.zzi\n", 22),
        "\n",
        "WM_AUTO_LOAD\t0\t/" + std::string(8200, 'p') + "\n", // past 8 KiB
        std::string(100000, 'x'),                             // far past it
    };
    int expected = 0;
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 60)));
        ASSERT_TRUE(sendRaw(runtime.socket("VANTREL"), bytes));
        ++expected;
        EXPECT_TRUE(pumpUntil([&] { return refused.count() >= expected; }));
    }
    EXPECT_EQ(refused.count(), expected);
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(log.contains("refused: malformed")) << log.text();
    EXPECT_TRUE(log.contains("refused: longer than 8 KiB")) << log.text();

    const std::string path = "/data/img.zzi";
    EXPECT_TRUE(ipc::sendMessage("VANTREL", "WM_AUTO_LOAD", &path, 0));
    ASSERT_TRUE(waitForMessages(1));
    EXPECT_EQ(received[0], (Received{"WM_AUTO_LOAD", path, 0}));
}

TEST_F(MessageServerTest, SenderThatNeverFinishesIsCutOff) {
    auto server = makeServer();
    ASSERT_TRUE(server->listen("VANTREL"));
    Refusals refused(*server);

    // Others are served while a sender has not finished: one given two minutes, so that no
    // pause of a loaded machine cuts it off first.
    server->setReadTimeout(120000);
    const int held = connectRaw(runtime.socket("VANTREL"));
    ASSERT_GE(held, 0);
    ASSERT_TRUE(writeAll(held, "WM_AUTO_LOAD\t0\t/data/a"));
    EXPECT_TRUE(ipc::sendMessage("VANTREL", "WM_FREEZE_SAVE", nullptr, 0));
    ASSERT_TRUE(waitForMessages(1));
    EXPECT_EQ(refused.count(), 0);

    // One that never finishes is cut off when its time is up.
    server->setReadTimeout(200);
    const int slow = connectRaw(runtime.socket("VANTREL"));
    ASSERT_GE(slow, 0);
    ASSERT_TRUE(writeAll(slow, "WM_AUTO_LOAD\t0\t/data/b"));
    ASSERT_TRUE(pumpUntil([&] { return refused.count() == 1; }));
    EXPECT_TRUE(log.contains("unfinished after 200 ms")) << log.text();
    // What it sends after the cut is not taken.
    writeAll(slow, ".zzi\n");
    ::close(slow);
    pumpFor(100);
    EXPECT_EQ(received.size(), 1u);
    ::close(held);
}

TEST_F(MessageServerTest, AnEmptyConnectionIsQuietlyIgnored) {
    // Another instance or a poster looking for the window connects and leaves without a byte.
    auto server = makeServer();
    ASSERT_TRUE(server->listen("VANTREL"));
    Refusals refused(*server);
    ASSERT_TRUE(sendRaw(runtime.socket("VANTREL"), ""));
    EXPECT_TRUE(ipc::sendMessage("VANTREL", "WM_FREEZE_SAVE", nullptr, 0));
    ASSERT_TRUE(waitForMessages(1));
    pumpFor(50);
    EXPECT_EQ(refused.count(), 0);
    EXPECT_EQ(received.size(), 1u);
    EXPECT_EQ(log.text(), "");
}

TEST_F(MessageServerTest, IdleConnectionsBeyondTheCapCloseTheOldestAndMessagesStillGetThrough) {
    auto server = makeServer();
    server->setReadTimeout(120000); // only the cap closes connections here
    ASSERT_TRUE(server->listen("VANTREL"));
    Refusals refused(*server);

    const std::size_t cap = ipc::MessageServer::kMaxHeldConnections, extra = 10;
    std::vector<int> idle;
    for (std::size_t i = 0; i < cap + extra; ++i) {
        const int fd = connectRaw(runtime.socket("VANTREL"));
        ASSERT_GE(fd, 0) << std::strerror(errno);
        idle.push_back(fd);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(pumpUntil([&] { return refused.count() >= int(extra); })) << refused.count();
    // Each connection closed for room hears so: a sender waiting on it would otherwise
    // take the silence for a message delivered and never answered.
    for (std::size_t i = 0; i < idle.size(); ++i) {
        const std::optional<std::string> answer = answerBeforeClose(idle[i]);
        EXPECT_EQ(answer.has_value(), i < extra) << "connection " << i;
        if (answer) {
            EXPECT_EQ(answer->rfind("dropped\t", 0), 0u) << "connection " << i << ": " << *answer;
            EXPECT_NE(answer->find("connections held at once"), std::string::npos) << *answer;
        }
    }
    for (const QString& why : refused.reasons)
        EXPECT_TRUE(why.contains("connections held at once")) << why.toStdString();

    // Room is made for a sender too, at the cost of the oldest idle connection.
    const std::string path = "/data/img.zzi";
    EXPECT_TRUE(ipc::sendMessage("VANTREL", "WM_AUTO_LOAD", &path, 0));
    ASSERT_TRUE(waitForMessages(1));
    EXPECT_EQ(received[0], (Received{"WM_AUTO_LOAD", path, 0}));
    EXPECT_EQ(answerBeforeClose(idle[extra]).value_or("open").rfind("dropped\t", 0), 0u);
    EXPECT_FALSE(closedByPeer(idle.back()));
    for (int fd : idle)
        ::close(fd);
}

TEST_F(MessageServerTest, OutOfDescriptorsItStopsAndThenListensAgainLosingNoMessage) {
    auto server = makeServer();
    ASSERT_TRUE(server->listen("VANTREL"));
    const std::string socket = runtime.socket("VANTREL");

    // A sender that connects and writes just before the process runs out of descriptors.
    const int waiting = connectRaw(socket);
    ASSERT_GE(waiting, 0);
    ASSERT_TRUE(writeAll(waiting, "WM_AUTO_LOAD\t0\t/data/queued.zzi\n"));
    {
        ScopedDescriptorLimit limit(lowestFreeDescriptor());
        ASSERT_TRUE(pumpUntil([&] { return !server->isListening(); }));
        // Tries to listen again while nothing is free fail quietly meanwhile.
        pumpFor(300);
        EXPECT_FALSE(server->isListening());
    }
    ::close(waiting);
    ASSERT_TRUE(pumpUntil([&] { return server->isListening(); })) << log.text();
    // The line of the stop could not be written while no descriptor was free.
    EXPECT_TRUE(log.contains("listening on " + socket +
                             " again; it had stopped: cannot accept a connection: " + std::strerror(EMFILE)))
        << log.text();

    EXPECT_TRUE(ipc::sendMessage("VANTREL", "WM_FREEZE_SAVE", nullptr, 5));
    ASSERT_TRUE(waitForMessages(2));
    EXPECT_EQ(received, (std::vector<Received>{{"WM_AUTO_LOAD", "/data/queued.zzi", 0},
                                               {"WM_FREEZE_SAVE", std::nullopt, 5}}));
}

TEST_F(MessageServerTest, TheSocketFileGoingIsLoggedAndTheServerListensAgain) {
    struct Case {
        const char* what;
        std::function<void(const std::string& socket, const std::string& folder)> damage;
        const char* reason;
    };
    const Case cases[] = {
        {"file removed", [](const std::string& socket, const std::string&) { ::unlink(socket.c_str()); },
         "the socket file was removed"},
        {"file replaced by a stale socket",
         [](const std::string& socket, const std::string&) {
             ::unlink(socket.c_str());
             makeStaleSocket(socket);
         },
         "the socket file was replaced"},
        {"folder removed",
         [](const std::string& socket, const std::string& folder) {
             ::unlink(socket.c_str());
             ::rmdir(folder.c_str());
         },
         "the socket file was removed"},
    };
    const std::string socket = runtime.socket("VANTREL");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        received.clear();
        auto server = makeServer();
        ASSERT_TRUE(server->listen("VANTREL"));
        const std::size_t before = log.text().size();

        c.damage(socket, runtime.folder());
        ASSERT_TRUE(pumpUntil([&] { return logSince(before).find(" again;") != std::string::npos; }))
            << logSince(before);
        EXPECT_NE(logSince(before).find("stopped listening on " + socket + ": " + c.reason),
                  std::string::npos)
            << logSince(before);
        EXPECT_TRUE(server->isListening());
        EXPECT_EQ(modeOf(runtime.folder()), mode_t(0700));
        EXPECT_EQ(modeOf(socket), mode_t(0600));
        EXPECT_TRUE(ipc::sendMessage("VANTREL", "WM_FREEZE_SAVE", nullptr, 1));
        ASSERT_TRUE(waitForMessages(1));
    }
}

TEST_F(MessageServerTest, AFileInTheSocketsPlaceIsLeftAloneUntilItGoes) {
    auto server = makeServer();
    ASSERT_TRUE(server->listen("VANTREL"));
    const std::string socket = runtime.socket("VANTREL");
    ::unlink(socket.c_str());
    std::ofstream(socket) << "not a socket";

    const std::string refusal = socket + " is there but is not a socket";
    ASSERT_TRUE(pumpUntil([&] { return log.contains(refusal); })) << log.text();
    pumpFor(500); // more tries, each refused the same way
    EXPECT_FALSE(server->isListening());
    std::ifstream in(socket);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "not a socket");

    ::unlink(socket.c_str());
    ASSERT_TRUE(pumpUntil([&] { return server->isListening(); })) << log.text();
    const std::string logged = log.text();
    // The same refusal is logged once, however often it was met.
    EXPECT_EQ(logged.find(refusal), logged.rfind(refusal)) << logged;
    EXPECT_TRUE(ipc::sendMessage("VANTREL", "WM_FREEZE_SAVE", nullptr, 1));
    EXPECT_TRUE(waitForMessages(1));
}

TEST_F(MessageServerTest, SecondServerOfAClassStaysOutWhileTheFirstRuns) {
    auto first = makeServer();
    ASSERT_TRUE(first->listen("VANTREL"));
    {
        auto second = makeServer();
        EXPECT_FALSE(second->listen("VANTREL"));
        EXPECT_FALSE(second->isListening());
        EXPECT_TRUE(log.contains("another program listens on " + runtime.socket("VANTREL"))) << log.text();
    }
    // The second one's going took nothing from the first.
    EXPECT_TRUE(exists(runtime.socket("VANTREL")));
    EXPECT_TRUE(ipc::sendMessage("VANTREL", "WM_FREEZE_SAVE", nullptr, 1));
    ASSERT_TRUE(waitForMessages(1));

    // Another class is another socket.
    auto homepage = makeServer();
    EXPECT_TRUE(homepage->listen("VOLBhomepage"));

    first.reset();
    auto third = makeServer();
    EXPECT_TRUE(third->listen("VANTREL"));
}

TEST_F(MessageServerTest, StaleSocketIsReplacedButOtherFilesAreNot) {
    runtime.makeFolder();
    makeStaleSocket(runtime.socket("VANTREL"));
    auto server = makeServer();
    ASSERT_TRUE(server->listen("VANTREL")) << log.text();
    EXPECT_TRUE(ipc::sendMessage("VANTREL", "WM_FREEZE_SAVE", nullptr, 0));
    EXPECT_TRUE(waitForMessages(1));

    std::ofstream(runtime.socket("VOLBhomepage")) << "not a socket";
    auto other = makeServer();
    EXPECT_FALSE(other->listen("VOLBhomepage"));
    EXPECT_TRUE(log.contains("is not a socket")) << log.text();
    other.reset();
    std::ifstream in(runtime.socket("VOLBhomepage"));
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "not a socket");
}

TEST_F(MessageServerTest, DoesNotListenInAnUnsafeFolderOrForABadClass) {
    runtime.makeFolder();
    {
        ScopedMode open(runtime.folder(), 0755);
        auto server = makeServer();
        EXPECT_FALSE(server->listen("VANTREL"));
        EXPECT_FALSE(exists(runtime.socket("VANTREL")));
        EXPECT_TRUE(log.contains("mode 0755")) << log.text();
    }
    auto server = makeServer();
    EXPECT_FALSE(server->listen("../VANTREL"));
    EXPECT_FALSE(server->listen(""));
    EXPECT_TRUE(log.contains("invalid window class")) << log.text();
}

// Another user: the private folder keeps them out, and behind it the peer's credentials do.
class OtherUserTest : public MessageServerTest {
protected:
    void SetUp() override {
        if (const std::string why = whyNotNobody(); !why.empty()) GTEST_SKIP() << why;
        server = makeServer();
        ASSERT_TRUE(server->listen("VANTREL"));
        socketPath = runtime.socket("VANTREL");
        wire = "WM_AUTO_LOAD\t0\t/data/img.zzi\n";
    }
    // In the child as user nobody: 0 when connected and written, else the errno of the failure.
    int sendAsNobody() {
        const sockaddr_un addr = addressOf(socketPath);
        const char* data = wire.data();
        const std::size_t size = wire.size();
        return runAsNobody([&addr, data, size] {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd < 0) return 99;
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) return errno;
            return ::send(fd, data, size, MSG_NOSIGNAL) == ssize_t(size) ? 0 : 98;
        });
    }

    std::unique_ptr<ipc::MessageServer> server;
    std::string socketPath, wire;
};

TEST_F(OtherUserTest, PrivateFolderKeepsThemOut) {
    // Only our own folder stands in the way: its parent and the socket are opened to all.
    ScopedMode parent(runtime.path(), 0711);
    ScopedMode socket(socketPath, 0666);
    EXPECT_EQ(sendAsNobody(), EACCES);
    pumpFor(100);
    EXPECT_TRUE(received.empty());
}

TEST_F(OtherUserTest, PeerCredentialsRefuseThemWhenTheFolderIsOpen) {
    Refusals refused(*server);
    ScopedMode parent(runtime.path(), 0711);
    ScopedMode folder(runtime.folder(), 0711);
    ScopedMode socket(socketPath, 0666);
    ASSERT_EQ(sendAsNobody(), 0) << "the opened folder should have let the connection through";
    ASSERT_TRUE(pumpUntil([&] { return refused.count() == 1; }));
    EXPECT_TRUE(refused.reasons.at(0).contains("user 65534"));
    EXPECT_TRUE(log.contains("refused: sent by user 65534")) << log.text();
    pumpFor(50);
    EXPECT_TRUE(received.empty());

    // The same message from this user still goes through.
    EXPECT_TRUE(sendRaw(socketPath, wire));
    ASSERT_TRUE(waitForMessages(1));
    EXPECT_EQ(received[0], (Received{"WM_AUTO_LOAD", "/data/img.zzi", 0}));
}

TEST_F(MessageServerTest, AFloodOfFinishedSendersLosesNoMessageToTheConnectionCap) {
    auto server = makeServer();
    ASSERT_TRUE(server->listen("VANTREL"));
    Refusals refused(*server);
    // Far more senders than connections held at once, all gone before the server reads.
    const std::size_t count = 4 * ipc::MessageServer::kMaxHeldConnections;
    std::vector<Received> sent;
    for (std::size_t i = 0; i < count; ++i) {
        sent.push_back({"WM_AUTO_LOAD", "/data/" + std::to_string(i) + ".zzi", intptr_t(i)});
        ASSERT_TRUE(ipc::sendMessage("VANTREL", sent.back().message, &*sent.back().path, sent.back().lParam));
    }
    ASSERT_TRUE(pumpUntil([&] { return received.size() + std::size_t(refused.count()) >= count; }))
        << received.size() << " received";
    pumpFor(50);
    EXPECT_EQ(refused.count(), 0) << (refused.reasons.empty() ? "" : refused.reasons[0].toStdString());
    EXPECT_EQ(received, sent);
}

// --- One message at a time

// A handler that answers the first message with a box: its event loop runs until the
// other messages have come in, as a person reads while a peer goes on sending.
struct BoxingHandler {
    std::vector<std::string> paths;
    int depth = 0, maxDepth = 0, boxes = 0;
    std::function<bool()> boxDone;

    void operator()(const std::string&, const std::optional<std::string>& path, intptr_t) {
        paths.push_back(path.value_or(""));
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        if (paths.size() == 1) {
            ++boxes;
            pumpUntil(boxDone);
            pumpFor(20); // and the user reads on a moment
        }
        --depth;
    }
};

TEST_F(MessageServerTest, MessagesArrivingWhileOneIsHandledWaitAndKeepTheirOrder) {
    BoxingHandler handler;
    ipc::MessageServer server(
        [&](const std::string& m, const std::optional<std::string>& p, intptr_t l) { handler(m, p, l); });
    ASSERT_TRUE(server.listen("VANTREL"));
    constexpr std::size_t kMessages = 40;
    handler.boxDone = [&] { return server.queuedMessages() == kMessages - 1; };
    std::vector<std::string> sent;
    for (std::size_t i = 0; i < kMessages; ++i) {
        sent.push_back("/data/img " + std::to_string(i) + ".zzi");
        ASSERT_TRUE(ipc::sendMessage("VANTREL", "WM_AUTO_LOAD", &sent.back(), 0));
    }
    ASSERT_TRUE(pumpUntil([&] { return handler.paths.size() == kMessages; }));
    EXPECT_EQ(handler.maxDepth, 1) << "a message was handled inside another's handler";
    EXPECT_EQ(handler.paths, sent);
    EXPECT_EQ(server.queuedMessages(), 0u);
}

TEST_F(MessageServerTest, AFullQueueDropsWhatComesMoreAndLogsIt) {
    BoxingHandler handler;
    ipc::MessageServer server(
        [&](const std::string& m, const std::optional<std::string>& p, intptr_t l) { handler(m, p, l); });
    server.setQueueLimit(3);
    ASSERT_TRUE(server.listen("VANTREL"));
    Refusals refused(server);
    constexpr int kMessages = 10;
    // The box stays up until every message was either queued or dropped.
    handler.boxDone = [&] { return int(server.queuedMessages()) + refused.count() == kMessages - 1; };
    std::vector<std::string> sent;
    for (int i = 0; i < kMessages; ++i) {
        sent.push_back("/data/" + std::to_string(i) + ".zzi");
        ASSERT_TRUE(ipc::sendMessage("VANTREL", "WM_FREEZE_SAVE", &sent.back(), i));
    }
    ASSERT_TRUE(pumpUntil([&] { return int(handler.paths.size()) + refused.count() == kMessages; }));
    pumpFor(50);
    EXPECT_EQ(handler.maxDepth, 1);
    // At most the queue's worth and the one in hand, in the order sent.
    EXPECT_LE(handler.paths.size(), 4u);
    EXPECT_TRUE(std::is_sorted(handler.paths.begin(), handler.paths.end()));
    EXPECT_TRUE(std::includes(sent.begin(), sent.end(), handler.paths.begin(), handler.paths.end()));
    EXPECT_EQ(int(handler.paths.size()) + refused.count(), kMessages);
    for (const QString& why : refused.reasons)
        EXPECT_EQ(why.toStdString(), "WM_FREEZE_SAVE dropped, 3 messages wait already");
    int lines = 0;
    for (std::size_t at = 0; (at = log.text().find("3 messages wait already\n", at)) != std::string::npos;
         ++at)
        ++lines;
    EXPECT_EQ(lines, refused.count()) << log.text();
}

TEST_F(MessageServerTest, MessagesWaitWhileAModalWindowIsUp) {
    auto server = makeServer();
    ASSERT_TRUE(server->listen("VANTREL"));
    auto dialog = std::make_unique<QDialog>();
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    ASSERT_TRUE(pumpUntil([] { return QApplication::activeModalWidget() != nullptr; }));

    const std::string path = "/data/img.zzi";
    EXPECT_TRUE(ipc::sendMessage("VANTREL", "WM_AUTO_LOAD", &path, 0));
    ASSERT_TRUE(pumpUntil([&] { return server->queuedMessages() == 1; }));
    pumpFor(3 * ipc::MessageServer::kModalPollMs);
    EXPECT_TRUE(received.empty()) << "handled under a modal window";

    dialog->close();
    dialog.reset();
    ASSERT_TRUE(waitForMessages(1));
    EXPECT_EQ(received[0], (Received{"WM_AUTO_LOAD", path, 0}));
}

// --- Answers to senders that wait

// A sender as vantrel-send is one, on a thread of its own while the server's loop runs here.
std::future<ipc::Answer> sendWaiting(const ipc::Message& message, int waitMs = 30000) {
    return std::async(std::launch::async,
                      [message, waitMs] { return ipc::deliverAndWait("VANTREL", message, waitMs); });
}

bool isReady(const std::future<ipc::Answer>& answer, int ms = 0) {
    return answer.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
}

// The line a raw sender got, once it came; empty when the server closed without one, nullopt
// when nothing came within ms.
std::optional<std::string> answerOn(int fd, int ms = 30000) {
    std::string line;
    char c;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return std::nullopt;
        const ssize_t n = ::recv(fd, &c, 1, 0);
        if (n <= 0 || (line += c, c == '\n')) return line;
    }
}

TEST_F(MessageServerTest, AWaitingSenderIsToldDoneRefusedOrDropped) {
    std::vector<bool> toldBeforeReturning;
    std::unique_ptr<ipc::MessageServer> server;
    std::future<ipc::Answer> refusedOne;
    server = std::make_unique<ipc::MessageServer>(
        [&](const std::string& m, const std::optional<std::string>& p, intptr_t l) {
            received.push_back({m, p, l});
            if (p == "/data/gone.zzi") {
                server->refuseCurrent("Could not load /data/gone.zzi\nCannot find this file.");
                server->refuseCurrent("a second word is not sent");
                // Told at once, not when the handler returns: a box may follow for minutes.
                toldBeforeReturning.push_back(isReady(refusedOne, 30000));
            }
        });
    ASSERT_TRUE(server->listen("VANTREL"));

    auto done = sendWaiting({"WM_FREEZE_SAVE", std::nullopt, 0});
    ASSERT_TRUE(pumpUntil([&] { return isReady(done); }));
    EXPECT_EQ(done.get(), (ipc::Answer{ipc::AnswerKind::Done, {}}));

    refusedOne = sendWaiting({"WM_AUTO_LOAD", "/data/gone.zzi", 0});
    ASSERT_TRUE(pumpUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(toldBeforeReturning, std::vector<bool>{true});
    EXPECT_EQ(refusedOne.get(), (ipc::Answer{ipc::AnswerKind::Refused,
                                             "Could not load /data/gone.zzi Cannot find this file."}));

    // Malformed: dropped, with the reason the log gives.
    const int fd = connectRaw(runtime.socket("VANTREL"));
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(writeAll(fd, "WM_AUTO_LOAD 0 /data/img.zzi\n"));
    std::optional<std::string> line;
    ASSERT_TRUE(pumpUntil([&] { return (line = answerOn(fd, 0)).has_value(); }));
    EXPECT_EQ(line, "dropped\tmalformed (no lParam, 29 bytes)\n");
    ::close(fd);
    EXPECT_EQ(received.size(), 2u);
}

TEST_F(MessageServerTest, SendersThatCloseAtOnceAreServedAndTheirAnswersLetGo) {
    // Answering a sender that went must neither raise SIGPIPE nor log: posters do it all the time.
    struct SigPipe {
        void (*old)(int) = std::signal(SIGPIPE, SIG_DFL);
        ~SigPipe() { std::signal(SIGPIPE, old); }
    } sigpipe;
    auto server = makeServer();
    ASSERT_TRUE(server->listen("VANTREL"));
    const std::size_t logged = log.text().size();

    auto waiting = sendWaiting({"WM_AUTO_LOAD", "/data/3.zzi", 0});
    ASSERT_TRUE(pumpUntil([&] { return server->waitingConnections() == 1 || !received.empty(); }));
    for (const char* bytes : {"WM_FREEZE_SAVE\t1\n", "WM_FREEZE_SAVE\t2\n"})
        ASSERT_TRUE(sendRaw(runtime.socket("VANTREL"), bytes));
    const std::string path = "/data/4.zzi";
    EXPECT_TRUE(ipc::sendMessage("VANTREL", "WM_AUTO_LOAD", &path, 4));
    ASSERT_TRUE(waitForMessages(4));
    ASSERT_TRUE(pumpUntil([&] { return isReady(waiting); }));
    pumpFor(50);
    EXPECT_EQ(waiting.get().kind, ipc::AnswerKind::Done);
    EXPECT_EQ(received, (std::vector<Received>{{"WM_AUTO_LOAD", "/data/3.zzi", 0},
                                               {"WM_FREEZE_SAVE", std::nullopt, 1},
                                               {"WM_FREEZE_SAVE", std::nullopt, 2},
                                               {"WM_AUTO_LOAD", path, 4}}));
    EXPECT_EQ(logSince(logged), "");
    EXPECT_EQ(server->waitingConnections(), 0u);
    EXPECT_EQ(server->heldConnections(), 0u);
}

TEST_F(MessageServerTest, WhatIsNeverHandledIsAnsweredDropped) {
    std::unique_ptr<ipc::MessageServer> server;
    std::vector<int> raw;
    std::vector<std::optional<std::string>> early;
    const std::size_t bound = ipc::MessageServer::kMaxWaitingConnections;
    server = std::make_unique<ipc::MessageServer>(
        [&](const std::string& m, const std::optional<std::string>& p, intptr_t l) {
            received.push_back({m, p, l});
            if (received.size() != 1) return;
            // While the first is handled (a box is up), senders pile up and wait, and some who
            // wrote and went.
            for (std::size_t i = 0; i < bound + 3; ++i) {
                raw.push_back(connectRaw(runtime.socket("VANTREL")));
                writeAll(raw.back(), "WM_AUTO_LOAD\t" + std::to_string(i) + "\n");
                if (i % 8 == 0)
                    sendRaw(runtime.socket("VANTREL"), "WM_FREEZE_SAVE\t" + std::to_string(i) + "\n");
            }
            // Until the last three came in, and with them the answers of the oldest three.
            const auto answered = [](int fd) {
                pollfd p{fd, POLLIN, 0};
                return ::poll(&p, 1, 0) == 1;
            };
            pumpUntil([&] {
                return server->waitingConnections() == bound &&
                       std::all_of(raw.begin(), raw.begin() + 3, answered);
            });
            pumpFor(50);
            // The oldest three waiting were told at once; the rest wait on.
            for (int fd : raw)
                early.push_back(answerOn(fd, 0));
        });
    ASSERT_TRUE(server->listen("VANTREL"));
    Refusals refused(*server);
    ASSERT_TRUE(ipc::sendMessage("VANTREL", "WM_FREEZE_SAVE", nullptr, -1));
    ASSERT_TRUE(waitForMessages(1));
    ASSERT_EQ(early.size(), bound + 3);
    const std::string tooMany =
        "dropped\tWM_AUTO_LOAD dropped, " + std::to_string(bound) + " senders wait for answers already\n";
    for (std::size_t i = 0; i < early.size(); ++i)
        EXPECT_EQ(early[i], i < 3 ? std::optional<std::string>(tooMany) : std::nullopt) << "sender " << i;
    EXPECT_EQ(refused.count(), 3);

    // The rest are handled in turn, each told done; those who went are handled as well.
    const std::size_t handled = 1 + bound + (bound + 3 + 7) / 8;
    ASSERT_TRUE(waitForMessages(handled));
    pumpFor(50);
    EXPECT_EQ(received.size(), handled);
    for (std::size_t i = 3; i < raw.size(); ++i)
        EXPECT_EQ(answerOn(raw[i]), "done\n") << "sender " << i;
    for (int fd : raw)
        ::close(fd);

    // A full queue, and a server that stops listening, tell those who wait.
    server->setQueueLimit(1);
    auto dialog = std::make_unique<QDialog>();
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    ASSERT_TRUE(pumpUntil([] { return QApplication::activeModalWidget() != nullptr; }));
    auto queued = sendWaiting({"WM_AUTO_LOAD", "/data/queued.zzi", 0});
    ASSERT_TRUE(pumpUntil([&] { return server->queuedMessages() == 1; }));
    auto full = sendWaiting({"WM_AUTO_LOAD", "/data/full.zzi", 0});
    ASSERT_TRUE(pumpUntil([&] { return isReady(full); }));
    EXPECT_EQ(full.get(),
              (ipc::Answer{ipc::AnswerKind::Dropped, "WM_AUTO_LOAD dropped, 1 messages wait already"}));
    EXPECT_FALSE(isReady(queued));
    server.reset();
    ASSERT_TRUE(isReady(queued, 30000));
    EXPECT_EQ(queued.get(),
              (ipc::Answer{ipc::AnswerKind::Dropped, "WM_AUTO_LOAD dropped: the program stopped listening"}));
    EXPECT_EQ(received.size(), handled);
}

} // namespace
