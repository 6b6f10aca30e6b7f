// Start-up and shut-down over settings files that cannot be read or written: the
// program never waits on one, says why, and never replaces a file it could not read.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "AppTestDoubles.h"
#include "platform/framework/WindowPlacement.h"
#include "platform/profile/ProfileIni.h"
#include "support/SpecialFiles.h"

namespace fs = std::filesystem;

namespace {

using StartupSettingsTest = ShellFixture;

// count finds non-overlapping occurrences, because each search resumes after the end of the last
// match. Example: count("a;a;a", "a;") finds matches at 0 and 2 and returns 2, and count("aaa",
// "aa") returns 1.
size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

TEST_F(StartupSettingsTest, AFileThatCannotBeReadIsReportedAndNeverReplaced) {
    // The file sets fgmode=0, not the default. Reading fgmode 1 after start therefore shows that
    // nothing from the unreadable file reached the program.
    const std::string settings = "[Settings]\nfgmode=0\n[TAVcalcs]\ncbvMethod=2\n";
    struct Case {
        const char* what;
        std::string name; // the file that cannot be read
        std::function<void(const std::string& name)> make;
        std::string reason;
        bool needsUser; // root reads any file
    };
    // Each case makes the named file unreadable in its own way, and reason is the exact text that
    // both the message and the log line must carry. The oversized file is 16 * 1024 * 1024 + 1 =
    // 16777217 bytes, one byte past the 16777216 the reason names.
    const Case cases[] = {
        {"named pipe", "vantrel.ini", [&](const std::string& n) { makeFifo(dir.file(n)); },
         "not a regular file (a named pipe)", false},
        {"folder", "vantrel.ini", [&](const std::string& n) { fs::create_directory(dir.file(n)); },
         "not a regular file (a folder)", false},
        {"oversized", "vantrel.ini",
         [&](const std::string& n) { fs::resize_file(dir.write(n, settings), 16 * 1024 * 1024 + 1); },
         "larger than 16777216 bytes", false},
        // Readable again before the run ends: what the program holds are still defaults.
        {"unreadable", "vantrel.ini",
         [&](const std::string& n) { ::chmod(dir.write(n, settings).c_str(), 0); }, std::strerror(EACCES),
         true},
        {"hardware file", "vantrel.HW", [&](const std::string& n) { makeFifo(dir.file(n)); },
         "not a regular file (a named pipe)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsUser && ::geteuid() == 0) continue;
        restartApp();
        // remove_all also deletes a folder, so a folder or pipe left by the previous case cannot
        // leak into this one.
        fs::remove_all(dir.file("vantrel.ini"));
        fs::remove_all(dir.file("vantrel.HW"));
        dir.write("vantrel.log", "");
        user.messages.clear();
        // In the hardware-file case a readable settings file with tavEN=1 is written, so the
        // hardware file is the only unreadable one.
        if (c.name != "vantrel.ini") writeSettings("[Settings]\ntavEN=1\n");
        c.make(c.name);
        const std::string path = dir.file(c.name);
        // The identity is taken before start, so the end of the case can show that the file was
        // neither replaced nor rewritten.
        const auto before = fileIdentity(path);
        app->context().tav1 = &tav1;

        // returnsWithoutWaitingOn reports whether the block finished without blocking on path.
        // Opening a named pipe for reading blocks until a writer appears, so the pipe cases need
        // this guard.
        EXPECT_TRUE(returnsWithoutWaitingOn(path, [&] { EXPECT_TRUE(start()); }));
        EXPECT_EQ(user.messages.size(), 1u);
        // The message names the path, then a line break, then the reason; exactly one message is
        // expected in each case.
        EXPECT_NE(user.lastMessage().find(path + "\ncannot be read: " + c.reason + "."), std::string::npos)
            << user.lastMessage();
        EXPECT_NE(log().find("settings: cannot read " + path + ": " + c.reason + ";"), std::string::npos)
            << log();
        EXPECT_EQ(app->fgmode, 1); // the default

        // Shut-down then changes a value in both profiles and exits. Every write that would
        // replace the unread file must be refused, so its identity stays as it was before start.
        if (c.needsUser) ::chmod(path.c_str(), 0644);
        EXPECT_TRUE(returnsWithoutWaitingOn(path, [&] {
            app->expertmode = 0;
            theProfile.WriteInt("Settings", "dustmask", 1);
            theHardwareProfile.WriteInt("tav1", "address", 800);
            app->ExitInstance();
        }));
        EXPECT_EQ(fileIdentity(path), before);
        EXPECT_EQ(user.messages.size(), 1u); // the later refusals are only logged
    }
}

TEST_F(StartupSettingsTest, PipesBesideTheProgramHoldUpNeitherStartNorEnd) {
    const char* const names[] = {"vantrel.def", "vantrel.recent", "clinic.ini"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        restartApp();
        // Each round removes all three names and the settings file, so only one pipe exists at a
        // time.
        for (const char* other : names)
            fs::remove(dir.file(other));
        fs::remove(dir.file("vantrel.ini"));
        const std::string path = dir.file(name);
        ASSERT_TRUE(makeFifo(path));
        EXPECT_TRUE(returnsWithoutWaitingOn(path, [&] {
            EXPECT_TRUE(start());
            app->ExitInstance();
        }));
        // Entry 1 of the file identity is compared with S_IFIFO: the pipe must still be a pipe,
        // not a regular file written in its place.
        EXPECT_EQ(fileIdentity(path).at(1), (long long)S_IFIFO);
    }
}

// Shut-down stores the settings in one write of the file, and none when nothing changed.
TEST_F(StartupSettingsTest, ShutDownWritesTheSettingsOnceAndOnlyWhenTheyChanged) {
    ASSERT_TRUE(start());
    const std::string ini = dir.file("vantrel.ini");
    // inode returns 0 when stat fails. After the first SaveSettings, the same inode and the same
    // content show that nothing was written.
    auto inode = [&] {
        struct stat st {};
        return ::stat(ini.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const ino_t before = inode();
    const std::string settings = *dir.read("vantrel.ini");
    app->SaveSettings();
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(dir.read("vantrel.ini"), settings);

    // Flipping expertmode guarantees a change whatever its starting value. Both changes must
    // appear in the one new file, which has a new inode.
    app->expertmode = app->expertmode ? 0 : 1;
    app->context().record.recorddir = "/changed/";
    app->SaveSettings();
    EXPECT_NE(inode(), before);
    const std::string after = *dir.read("vantrel.ini");
    EXPECT_NE(after.find("expertmode=" + std::to_string(app->expertmode)), std::string::npos) << after;
    EXPECT_NE(after.find("/changed/"), std::string::npos) << after;
}

TEST_F(StartupSettingsTest, FailedWritesAreLoggedEachTimeAndToldOnce) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write in any folder";
    ASSERT_TRUE(start());
    const std::string ini = dir.file("vantrel.ini");
    const std::string settings = *dir.read("vantrel.ini");
    const std::vector<std::string> files = dir.list();
    user.messages.clear();
    // ScopedFileMode makes the folder read-only for this scope, so creating any file in it fails
    // with EACCES, the reason the log lines quote.
    ScopedFileMode readOnly(dir.path(), 0555);

    app->expertmode = 0;
    app->SaveSettings();
    WindowPlacement placement;
    // Three writes fail in all: one for expertmode in SaveSettings and two for showcmd here. The
    // log gets a line for each failed write, but the user gets only one message.
    EXPECT_FALSE(placement.save("CTestView"));
    EXPECT_FALSE(placement.save("CTestView"));

    const std::string why = "cannot create a file in its folder: " + std::string(std::strerror(EACCES));
    EXPECT_EQ(count(log(), "settings: [Settings] expertmode not written to " + ini + ": " + why + "\n"), 1u)
        << log();
    EXPECT_EQ(count(log(), "settings: [CTestView] showcmd not written to " + ini + ": " + why + "\n"), 2u);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_NE(user.lastMessage().find("cannot be saved to\n" + ini + ":\n" + why + "."), std::string::npos)
        << user.lastMessage();
    // The unchanged content and the unchanged folder listing show that no partial or extra file
    // was left behind.
    EXPECT_EQ(dir.read("vantrel.ini"), settings);
    EXPECT_EQ(dir.list(), files);
}

} // namespace
