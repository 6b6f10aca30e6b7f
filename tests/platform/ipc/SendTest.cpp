#include <gtest/gtest.h>

#include "platform/ipc/Send.h"
#include "support/IpcTestSupport.h"

using namespace ipctest;
using Clock = std::chrono::steady_clock;

namespace {

std::chrono::milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

TEST(SendMessage, ReachesTheListenerOfItsClassAsOneLine) {
    RuntimeDir runtime;
    runtime.makeFolder();
    TestListener vantrel(runtime.socket("VANTREL"));
    TestListener other(runtime.socket("VOLBhomepage"));

    const std::string path = "/data/subject 1/img 3.zzi";
    EXPECT_TRUE(ipc::sendMessage("VANTREL", "WM_AUTO_LOAD", &path, 17));
    EXPECT_EQ(vantrel.receive(), "WM_AUTO_LOAD\t17\t/data/subject 1/img 3.zzi\n");

    EXPECT_TRUE(ipc::sendMessage("VOLBhomepage", "WM_FREEZE_SAVE", nullptr, -1));
    EXPECT_EQ(other.receive(), "WM_FREEZE_SAVE\t-1\n");
    EXPECT_FALSE(vantrel.hasPending(50));
}

TEST(SendMessage, NobodyListeningIsFalseAtOnce) {
    RuntimeDir runtime;
    LogCapture log;
    const std::string path = "/data/img.zzi";

    // No folder yet: false, and sending does not make it.
    EXPECT_EQ(ipc::deliverMessage("VANTREL", {"WM_AUTO_LOAD", path, 0}), ipc::SendResult::NoListener);
    EXPECT_FALSE(exists(runtime.folder()));

    // A folder without the socket.
    runtime.makeFolder();
    EXPECT_FALSE(ipc::sendMessage("VANTREL", "WM_AUTO_LOAD", &path, 0));

    // The socket file of a program that is gone: refused by the system, no waiting.
    makeStaleSocket(runtime.socket("VANTREL"));
    const auto start = Clock::now();
    EXPECT_EQ(ipc::deliverMessage("VANTREL", {"WM_AUTO_LOAD", path, 0}), ipc::SendResult::NoListener);
    EXPECT_FALSE(ipc::sendMessage("VANTREL", "WM_AUTO_LOAD", &path, 0));
    // Waiting would take the whole time-out for each; a loaded machine may take a while for two calls.
    EXPECT_LT(since(start).count(), ipc::kSendTimeoutMs);

    // Common and harmless (the poster tries on every save): not worth a log line.
    EXPECT_EQ(log.text(), "");
}

TEST(SendMessage, ListenerThatTakesNoConnectionMakesItGiveUp) {
    RuntimeDir runtime;
    runtime.makeFolder();
    // A backlog of 0 holds one connection nobody accepts; the next one finds it full.
    TestListener stuck(runtime.socket("VANTREL"), 0);
    LogCapture log;
    EXPECT_TRUE(ipc::sendMessage("VANTREL", "WM_FREEZE_SAVE", nullptr, 0));

    const auto start = Clock::now();
    EXPECT_EQ(ipc::deliverMessage("VANTREL", {"WM_FREEZE_SAVE", std::nullopt, 1}), ipc::SendResult::Failed);
    EXPECT_GE(since(start).count(), ipc::kSendTimeoutMs - 50); // it did try for a while
    EXPECT_TRUE(log.contains("cannot connect")) << log.text();
    EXPECT_EQ(stuck.receive(), "WM_FREEZE_SAVE\t0\n");
}

TEST(SendMessage, BadInputIsNotSentAndLogged) {
    RuntimeDir runtime;
    runtime.makeFolder();
    TestListener vantrel(runtime.socket("VANTREL"));

    struct Case {
        const char* what;
        std::string windowClass, name;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        {"empty name", "VANTREL", "", std::nullopt},
        {"blank in name", "VANTREL", "WM AUTO_LOAD", std::nullopt},
        {"empty path", "VANTREL", "WM_AUTO_LOAD", ""},
        {"line end in path", "VANTREL", "WM_AUTO_LOAD", "/a\nWM_FREEZE_SAVE\t0"},
        {"path too long", "VANTREL", "WM_AUTO_LOAD", "/" + std::string(4096, 'p')},
        {"class leaving the folder", "../vantrel/VANTREL", "WM_AUTO_LOAD", std::nullopt},
        {"empty class", "", "WM_AUTO_LOAD", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        EXPECT_FALSE(ipc::sendMessage(c.windowClass, c.name, c.path ? &*c.path : nullptr, 0));
        EXPECT_FALSE(vantrel.hasPending(20)) << "a connection was made";
        EXPECT_NE(log.text(), "");
    }
}

TEST(SendMessage, UnsafeFolderIsNotTrusted) {
    RuntimeDir runtime;
    runtime.makeFolder();
    TestListener vantrel(runtime.socket("VANTREL"));
    ScopedMode open(runtime.folder(), 0755);
    LogCapture log;

    EXPECT_EQ(ipc::deliverMessage("VANTREL", {"WM_FREEZE_SAVE", std::nullopt, 0}), ipc::SendResult::Failed);
    EXPECT_FALSE(vantrel.hasPending(20));
    EXPECT_TRUE(log.contains("mode 0755")) << log.text();
}

TEST(Connection, OpenWithoutSendingLeavesAnEmptyConnection) {
    // The server's probe for a running instance and the poster's "is the window there".
    RuntimeDir runtime;
    runtime.makeFolder();
    TestListener vantrel(runtime.socket("VANTREL"));
    {
        ipc::Connection c;
        EXPECT_EQ(c.openPath(runtime.socket("VANTREL")), ipc::SendResult::Delivered);
        EXPECT_TRUE(c.isOpen());
    }
    EXPECT_EQ(vantrel.receive(), "");

    ipc::Connection c;
    EXPECT_EQ(c.open("VOLBhomepage"), ipc::SendResult::NoListener);
    EXPECT_FALSE(c.isOpen());
    EXPECT_EQ(c.send({"WM_SAVING", std::nullopt, 0}), ipc::SendResult::NoListener);
}

} // namespace
