// The vantrel-send tool, run as a user's script would run it.

#include <future>

#include <gtest/gtest.h>

#include "support/IpcTestSupport.h"

using namespace ipctest;

namespace {

// Runs the vantrel-send binary as a child process in its own working folder, against listeners in
// a private runtime folder.
class SendToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty toolPath means the binary is not there, and the test is skipped before any
        // folder is made.
        tool = toolPath();
        // Tools are built with the user interface only (not in the sanitizer build).
        if (tool.empty()) GTEST_SKIP() << "vantrel-send is not built beside this test";
        runtime.makeFolder();
    }
    // The tool's current folder is work, so the expected relative-path results below are built
    // from work.path().
    RunResult run(const std::vector<std::string>& args) { return runProgram(tool, args, work.path()); }
    // Runs the tool while the listener serves it, answering with answer; received is what it read.
    RunResult runServed(const TestListener& listener, const std::vector<std::string>& args,
                        const std::optional<std::string>& answer,
                        std::optional<std::string>* received = nullptr) {
        // std::launch::async makes the listener accept and answer on another thread while run
        // blocks on the child; get() waits for that thread and yields the bytes it read. A nullopt
        // answer means the listener writes nothing back.
        auto served = std::async(std::launch::async, [&] { return listener.receiveAndAnswer(answer); });
        const RunResult r = run(args);
        const std::optional<std::string> bytes = served.get();
        if (received) *received = bytes;
        return r;
    }

    std::string tool;
    RuntimeDir runtime;
    TempDir work; // the tool's current folder
};

// Options may come before or after the name, and lParam defaults to 0. A path with a slash is made
// absolute against work, and "--" lets "-dash.zzi" be a path rather than an option. A bare name
// with WM_FREEZE_SAVE is sent unchanged.
TEST_F(SendToolTest, DeliversWithAbsolutePathsAndExitsZero) {
    TestListener vantrel(runtime.socket("VANTREL"));
    TestListener homepage(runtime.socket("VOLBhomepage"));
    struct Case {
        std::vector<std::string> args;
        TestListener* to;
        std::string received;
    };
    const Case cases[] = {
        {{"WM_AUTO_LOAD", "/data/img 1.zzi"}, &vantrel, "WM_AUTO_LOAD\t0\t/data/img 1.zzi\n"},
        {{"WM_AUTO_LOAD", "sub/img.zzi", "--lparam", "12"},
         &vantrel,
         "WM_AUTO_LOAD\t12\t" + work.path() + "/sub/img.zzi\n"},
        {{"--lparam", "-5", "WM_FREEZE_SAVE"}, &vantrel, "WM_FREEZE_SAVE\t-5\n"},
        {{"--to", "VOLBhomepage", "WM_SAVING", "/x.zzi"}, &homepage, "WM_SAVING\t0\t/x.zzi\n"},
        {{"WM_AUTO_LOAD", "--", "-dash.zzi"}, &vantrel, "WM_AUTO_LOAD\t0\t" + work.path() + "/-dash.zzi\n"},
        // A freeze-save's bare name is a name in the program's recording folder, not here.
        {{"WM_FREEZE_SAVE", "capture 1.vt1"}, &vantrel, "WM_FREEZE_SAVE\t0\tcapture 1.vt1\n"},
        {{"WM_FREEZE_SAVE", "sub/capture.vt1"},
         &vantrel,
         "WM_FREEZE_SAVE\t0\t" + work.path() + "/sub/capture.vt1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::optional<std::string> received;
        const RunResult r = runServed(*c.to, c.args, "done\n", &received);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.output, "");
        EXPECT_EQ(received, c.received);
    }
    // After the loop neither listener holds a stray connection.
    EXPECT_FALSE(vantrel.hasPending(20));
    EXPECT_FALSE(homepage.hasPending(0));
}

// The exit status says what became of the message, and stderr why, for a script to act on.
TEST_F(SendToolTest, WaitsForTheProgramsAnswer) {
    // Exit codes shown here are 0 for done, 3 for refused, 1 for dropped, 4 when the message was
    // delivered but no answer came in time or the connection closed, and 0 with --no-wait.
    TestListener vantrel(runtime.socket("VANTREL"));
    const struct {
        std::vector<std::string> args;
        std::optional<std::string> answer; // none: the program never answers
        int exitCode;
        std::string output;
    } cases[] = {
        {{"WM_FREEZE_SAVE", "/data/a.vt1"}, "done\n", 0, ""},
        {{"WM_FREEZE_SAVE", "/elsewhere/a.vt1"},
         "refused\tThe image was not saved: \"/elsewhere/a.vt1\" does not name a file in the recording "
         "folder "
         "/data.\n",
         3,
         "vantrel-send: WM_FREEZE_SAVE refused: The image was not saved: \"/elsewhere/a.vt1\" does not name "
         "a "
         "file in the recording folder /data.\n"},
        {{"WM_AUTO_LOAD", "/data/gone.vt1"},
         "refused\tCould not load /data/gone.vt1. Cannot find this file.\n",
         3,
         "vantrel-send: WM_AUTO_LOAD refused: Could not load /data/gone.vt1. Cannot find this file.\n"},
        {{"WM_AUTO_LOAD", "/data/a.vt1"},
         "dropped\tWM_AUTO_LOAD dropped, 256 messages wait already\n",
         1,
         "vantrel-send: WM_AUTO_LOAD not delivered: VANTREL dropped it: WM_AUTO_LOAD dropped, 256 messages "
         "wait "
         "already\n"},
        {{"--wait", "0.3", "WM_AUTO_LOAD", "/data/a.vt1"},
         std::nullopt,
         4,
         "vantrel-send: WM_AUTO_LOAD delivered, but VANTREL did not answer within 0.3 s; the program may be "
         "waiting for its user to answer a box\n"},
        {{"WM_AUTO_LOAD", "/data/a.vt1"},
         "",
         4,
         "vantrel-send: WM_AUTO_LOAD delivered, but VANTREL closed the connection without an answer\n"},
        // Today's way: gone once written, whatever the program then does.
        {{"--no-wait", "WM_AUTO_LOAD", "/data/a.vt1"}, std::nullopt, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::optional<std::string> received;
        const RunResult r = runServed(vantrel, c.args, c.answer, &received);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.output, c.output);
        // Works because every case ends with the name and an absolute path and none sets lParam,
        // so the listener must have read exactly "name\t0\tpath\n".
        EXPECT_EQ(received, c.args[c.args.size() - 2] + "\t0\t" + c.args.back() + "\n");
    }
}

// With no socket, and with a stale socket file, the tool exits 1 and names the class that no
// program listens for.
TEST_F(SendToolTest, NobodyListeningExitsOne) {
    const RunResult r = run({"WM_AUTO_LOAD", "/data/img.zzi"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("no program listens for window class VANTREL"), std::string::npos) << r.output;

    makeStaleSocket(runtime.socket("VOLBhomepage"));
    EXPECT_EQ(run({"--to", "VOLBhomepage", "WM_SAVING"}).exitCode, 1);
}

// Mode 0770 gives the group access, so the tool refuses the folder, exits 1, reports the mode, and
// never connects.
TEST_F(SendToolTest, UnsafeFolderExitsOneAndSaysWhy) {
    TestListener vantrel(runtime.socket("VANTREL"));
    ScopedMode open(runtime.folder(), 0770);
    const RunResult r = run({"WM_FREEZE_SAVE"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("mode 0770"), std::string::npos) << r.output;
    EXPECT_FALSE(vantrel.hasPending(20));
}

// Each case must exit 2 and print the usage with no connection made: a missing option value, an
// invalid class or name, a non-integer or overflowing lparam, an unknown option, a second path, an
// empty, multi-line or 4097-byte path, or a wait of 0, a negative wait, a non-number or 86401.
TEST_F(SendToolTest, BadArgumentsExitTwoWithUsage) {
    TestListener vantrel(runtime.socket("VANTREL"));
    const std::vector<std::string> cases[] = {
        {},
        {"--to"},
        {"WM_AUTO_LOAD", "--lparam"},
        {"--to", "../VANTREL", "WM_AUTO_LOAD"},
        {"--to", "", "WM_AUTO_LOAD"},
        {"WM AUTO_LOAD"},
        {"WM_AUTO_LOAD", "--lparam", "abc"},
        {"WM_AUTO_LOAD", "--lparam", "99999999999999999999"},
        {"--verbose", "WM_AUTO_LOAD"},
        {"WM_AUTO_LOAD", "/a", "/b"},
        {"WM_AUTO_LOAD", ""},
        {"WM_AUTO_LOAD", "/a\nb"},
        {"WM_AUTO_LOAD", "/" + std::string(4096, 'p')},
        {"--wait", "0", "WM_AUTO_LOAD"},
        {"--wait", "-1", "WM_AUTO_LOAD"},
        {"--wait", "ten", "WM_AUTO_LOAD"},
        {"--wait", "86401", "WM_AUTO_LOAD"},
        {"WM_AUTO_LOAD", "--wait"},
    };
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const RunResult r = run(args);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_NE(r.output.find("usage: vantrel-send"), std::string::npos) << r.output;
    }
    EXPECT_FALSE(vantrel.hasPending(20));

    // --help also prints the usage but exits 0.
    const RunResult help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("usage: vantrel-send"), std::string::npos);
}

} // namespace
