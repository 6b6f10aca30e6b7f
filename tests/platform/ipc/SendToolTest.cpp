// The vantrel-send tool, run as a user's script would run it.

#include <gtest/gtest.h>

#include "support/IpcTestSupport.h"

using namespace ipctest;

namespace {

class SendToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        tool = toolPath();
        // Tools are built with the user interface only (not in the sanitizer build).
        if (tool.empty()) GTEST_SKIP() << "vantrel-send is not built beside this test";
        runtime.makeFolder();
    }
    RunResult run(const std::vector<std::string>& args) { return runProgram(tool, args, work.path()); }

    std::string tool;
    RuntimeDir runtime;
    TempDir work; // the tool's current folder
};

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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const RunResult r = run(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(c.to->receive(), c.received);
    }
    EXPECT_FALSE(vantrel.hasPending(20));
    EXPECT_FALSE(homepage.hasPending(0));
}

TEST_F(SendToolTest, NobodyListeningExitsOne) {
    const RunResult r = run({"WM_AUTO_LOAD", "/data/img.zzi"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("no program listens for window class VANTREL"), std::string::npos) << r.output;

    makeStaleSocket(runtime.socket("VOLBhomepage"));
    EXPECT_EQ(run({"--to", "VOLBhomepage", "WM_SAVING"}).exitCode, 1);
}

TEST_F(SendToolTest, UnsafeFolderExitsOneAndSaysWhy) {
    TestListener vantrel(runtime.socket("VANTREL"));
    ScopedMode open(runtime.folder(), 0770);
    const RunResult r = run({"WM_FREEZE_SAVE"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("mode 0770"), std::string::npos) << r.output;
    EXPECT_FALSE(vantrel.hasPending(20));
}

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
    };
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const RunResult r = run(args);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_NE(r.output.find("usage: vantrel-send"), std::string::npos) << r.output;
    }
    EXPECT_FALSE(vantrel.hasPending(20));

    const RunResult help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("usage: vantrel-send"), std::string::npos);
}

} // namespace
