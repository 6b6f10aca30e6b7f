#pragma once
// The real program run for a batch switch: linked into a folder of its own with its
// settings beside it, started offscreen with home and runtime folders of its own, its
// output kept in files and a hang ended by a time limit.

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
#include "support/ZBasicDocTestSupport.h"

// The program as built beside this test, or empty when this build has none.
inline std::string builtProgram() {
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

class BatchProgramFixture : public ZBasicDocFixture {
protected:
    // The program linked into a folder of its own, with its settings beside it (extra
    // lines appended); empty when this build has none.
    std::string prepareProgram(const std::string& extraSettings = {}) {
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
                      dir.file("data/vant.db") + "\n[settings]\ndirectory=" + dir.file("data/") + "\n" +
                      extraSettings);
        dir.write("home/.keep", "");
        dir.write("run/.keep", "");
        EXPECT_EQ(::chmod(dir.file("run").c_str(), 0700), 0);
        return program;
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
