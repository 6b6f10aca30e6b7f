// Outside programs: started with their argument list as given (no command processor),
// their exit status, signals and time limit, their output in the named files, and where
// a program is looked for.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/process/Process.h"
#include "support/TempDir.h"

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Process, ArgumentsReachTheProgramAsTheyAre) {
    TempDir dir;
    process::RunOptions options;
    options.standardOutput = dir.file("out.txt");
    // Blanks, quotes and shell characters are plain text in an argument list.
    const std::vector<std::string> args = {"%s|\n", "a b", "\"q\"", "$(touch x); rm -rf /nothing", ""};
    const process::RunResult r = process::run("/usr/bin/printf", args, options);
    ASSERT_TRUE(r.succeeded()) << r.error;
    EXPECT_EQ(readAll(options.standardOutput), "a b|\n\"q\"|\n$(touch x); rm -rf /nothing|\n|\n");
    struct stat st {};
    EXPECT_NE(::stat(dir.file("x").c_str(), &st), 0) << "no shell ran";
}

TEST(Process, ExitStatusSignalsAndTheTimeLimit) {
    TempDir dir;
    const struct {
        const char* script;
        int timeoutMs;
        bool succeeded, timedOut;
        int exitCode, signal;
    } cases[] = {
        {"exit 0", 5000, true, false, 0, 0},
        {"exit 3", 5000, false, false, 3, 0},
        {"kill -9 $$", 5000, false, false, -1, 9},
        {"sleep 5", 100, false, true, -1, 0},
    };
    for (const auto& c : cases) {
        process::RunOptions options;
        options.timeoutMs = c.timeoutMs;
        const process::RunResult r = process::run("/bin/sh", {"-c", c.script}, options);
        EXPECT_TRUE(r.started) << c.script;
        EXPECT_EQ(r.succeeded(), c.succeeded) << c.script;
        EXPECT_EQ(r.timedOut, c.timedOut) << c.script;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.script;
        EXPECT_EQ(r.signal, c.signal) << c.script;
        EXPECT_EQ(r.error.empty(), c.succeeded) << c.script << ": " << r.error;
    }
}

TEST(Process, AskedToStopItEndsTheProgramAtOnce) {
    TempDir dir;
    process::RunOptions options;
    options.timeoutMs = 0; // only the question ends it
    int asked = 0;
    options.stopRequested = [&] { return ++asked == 3; };
    // The pid of the sleep is the pid started: nothing is left running after the kill.
    const process::RunResult r = process::run("/bin/sh", {"-c", "exec sleep 600"}, options);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.stopped);
    EXPECT_FALSE(r.timedOut);
    EXPECT_FALSE(r.succeeded());
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(r.error, "/bin/sh was stopped");

    // Never asked to stop: it runs to its end.
    asked = 0;
    options.stopRequested = [&] { return ++asked < 0; };
    const process::RunResult done = process::run("/bin/sh", {"-c", "exit 0"}, options);
    EXPECT_TRUE(done.succeeded()) << done.error;
    EXPECT_FALSE(done.stopped);
}

TEST(Process, WorkingFolderAndErrorOutput) {
    TempDir dir;
    process::RunOptions options;
    options.workingFolder = dir.path();
    options.standardOutput = dir.file("out.txt");
    options.standardError = dir.file("err.txt");
    const process::RunResult r =
        process::run("/bin/sh", {"-c", "pwd; echo oops >&2; echo made > here.txt"}, options);
    ASSERT_TRUE(r.succeeded()) << r.error;
    char real[4096];
    ASSERT_NE(::realpath(dir.path().c_str(), real), nullptr);
    EXPECT_EQ(readAll(dir.file("out.txt")), std::string(real) + "\n");
    EXPECT_EQ(readAll(dir.file("err.txt")), "oops\n");
    EXPECT_EQ(readAll(dir.file("here.txt")), "made\n");
}

TEST(Process, AProgramThatIsNotThereOrCannotRunIsNotStarted) {
    TempDir dir;
    dir.write("plain.txt", "not a program");
    for (const std::string& program : {dir.file("missing"), dir.file("plain.txt"), dir.path()}) {
        const process::RunResult r = process::run(program, {});
        EXPECT_FALSE(r.started) << program;
        EXPECT_FALSE(r.succeeded());
        EXPECT_FALSE(r.error.empty());
    }
    process::RunOptions options;
    options.workingFolder = dir.file("no-such-folder");
    const process::RunResult r = process::run("/bin/true", {}, options);
    EXPECT_FALSE(r.succeeded()) << "a working folder that is not there";
}

TEST(Process, ProgramsAreFoundBesideTheProgramFirstThenOnThePath) {
    TempDir dir;
    dir.write("tool", "#!/bin/sh\n");
    ::chmod(dir.file("tool").c_str(), 0755);
    dir.write("notexec", "#!/bin/sh\n");
    EXPECT_EQ(process::findProgram("tool", dir.path()), dir.file("tool"));
    EXPECT_EQ(process::findProgram("tool", dir.path() + "/"), dir.file("tool"));
    // Not executable beside the program, and not on the path.
    EXPECT_EQ(process::findProgram("notexec", dir.path()), std::nullopt);
    const std::optional<std::string> sh = process::findProgram("sh", dir.path());
    ASSERT_TRUE(sh.has_value());
    EXPECT_EQ(sh->front(), '/');
    EXPECT_EQ(process::findProgram("no-such-program-anywhere", dir.path()), std::nullopt);
    // A name with a folder part is not looked up at all.
    EXPECT_EQ(process::findProgram("../tool", dir.path() + "/sub"), std::nullopt);
    EXPECT_EQ(process::findProgram("/bin/sh", ""), std::nullopt);
    EXPECT_EQ(process::findProgram("", dir.path()), std::nullopt);
}

} // namespace
