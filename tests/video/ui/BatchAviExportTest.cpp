// The batch run "/a path" of the real program: started offscreen over a video document
// with settings, home and runtime folders of its own, it exports the movie as an
// uncompressed AVI beside it and ends by itself.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/PathHelpers.h"
#include "platform/process/Process.h"
#include "support/AviExportTestSupport.h"
#include "support/ZBasicDocTestSupport.h"
#include "video/DynaCapDoc.h"

namespace {

// The program as built beside this test, or empty when this build has none.
std::string builtProgram() {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    std::string dir(self, size_t(n));
    dir.erase(dir.rfind('/'));
    const std::string program = dir + "/../bin/vantrel";
    return ::access(program.c_str(), X_OK) == 0 ? program : std::string();
}

// Environment variables set for a scope, the old values put back afterwards.
class ScopedEnvironment {
public:
    void set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

constexpr int kWidth = 64, kHeight = 48, kFrames = 30;

class BatchAviExport : public ZBasicDocFixture {
protected:
    // The program linked into a folder of its own, with its settings beside it; empty when
    // this build has none.
    std::string prepareProgram() {
        const std::string built = builtProgram();
        if (built.empty()) return {};
        // The program reads its settings beside itself: a copy of its own in the folder.
        const std::string program = dir.file("prog/vantrel");
        dir.write("prog/.keep", "");
        EXPECT_TRUE(::link(built.c_str(), program.c_str()) == 0 || CopyFileBytes(built, program));
        EXPECT_EQ(::chmod(program.c_str(), 0755), 0);
        dir.write("data/vant.db", "");
        dir.write("prog/vantrel.ini",
                  "[Settings]\ntavEN=0\nvantrelEN=1\ndynacapEN=1\nexpertmode=0\nshowdb=0\n"
                  "fgmode=0\ndatabase=" +
                      dir.file("data/vant.db") + "\n[settings]\ndirectory=" + dir.file("data/") + "\n");
        dir.write("home/.keep", "");
        dir.write("run/.keep", "");
        EXPECT_EQ(::chmod(dir.file("run").c_str(), 0700), 0);
        return program;
    }
    // A sequence saved as the program saves it: its movie beside the ".dvt".
    void saveSequence(const std::string& name) {
        CDynaCapDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        fillSequence(*doc.Movie(), kFrames, kWidth, kHeight);
        doc.UpdateCurrentImage();
        doc.m_fps = 12.5;
        ASSERT_TRUE(doc.OnSaveDocument(dir.file(name)));
    }
    process::RunResult runBatch(const std::string& program, const std::vector<std::string>& args) {
        ScopedEnvironment env;
        env.set("HOME", dir.file("home"));
        env.set("XDG_RUNTIME_DIR", dir.file("run"));
        env.set("XDG_CONFIG_HOME", dir.file("home/.config"));
        env.set("QT_QPA_PLATFORM", "offscreen");
        process::RunOptions options;
        options.workingFolder = dir.path();
        options.standardOutput = dir.file("out.txt");
        options.standardError = dir.file("err.txt");
        options.timeoutMs = 300000; // a hang fails the test rather than the whole run
        return process::run(program, args, options);
    }
};

TEST_F(BatchAviExport, ExportsTheMovieBesideItAndEnds) {
    const std::string program = prepareProgram();
    if (program.empty()) GTEST_SKIP() << "the program is not built beside this test";
    saveSequence("data/seq.dvt");
    ASSERT_TRUE(dir.exists("data/seq.mve"));

    const process::RunResult run = runBatch(program, {"/a", dir.file("data/seq.dvt")});

    const std::string programLog = dir.read("prog/vantrel.log").value_or("");
    ASSERT_TRUE(run.started) << run.error;
    EXPECT_FALSE(run.timedOut) << "the program did not end by itself\n" << programLog;
    EXPECT_EQ(run.signal, 0) << dir.read("err.txt").value_or("");
    EXPECT_EQ(run.exitCode, 0) << dir.read("err.txt").value_or("");
    EXPECT_NE(programLog.find("converting " + dir.file("data/seq.mve") + "\n"), std::string::npos)
        << programLog;

    expectSequenceFrames(dir.file("data/seq.mve-export.avi"), everyStep(0, kFrames, 1), kWidth, kHeight);
    const AviVideoHeader header =
        aviVideoHeader(dir.readBytes("data/seq.mve-export.avi").value_or(std::vector<uint8_t>{}));
    EXPECT_EQ(header.rate, 25u);
    EXPECT_EQ(header.scale, 2u) << "12.5 frames a second, as recorded";
    EXPECT_EQ(header.length, unsigned(kFrames));
}

// A batch export of a video whose movie is gone waits for nobody (no message box, no file
// dialog) and ends with a failing status.
TEST_F(BatchAviExport, AMissingMovieEndsTheRunUnattendedWithAFailure) {
    const std::string program = prepareProgram();
    if (program.empty()) GTEST_SKIP() << "the program is not built beside this test";
    saveSequence("data/seq.dvt");
    ASSERT_EQ(::unlink(dir.file("data/seq.mve").c_str()), 0);

    const process::RunResult run = runBatch(program, {"/a", dir.file("data/seq.dvt")});

    const std::string programLog = dir.read("prog/vantrel.log").value_or("");
    const std::string errors = dir.read("err.txt").value_or("");
    ASSERT_TRUE(run.started) << run.error;
    EXPECT_FALSE(run.timedOut) << "the program waited\n" << programLog;
    EXPECT_EQ(run.signal, 0) << errors;
    EXPECT_NE(run.exitCode, 0) << errors;
    EXPECT_NE(errors.find(dir.file("data/seq.mve")), std::string::npos) << errors;
    EXPECT_FALSE(dir.exists("data/seq.mve-export.avi"));
}

} // namespace
