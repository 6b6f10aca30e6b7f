// Replacing a file through a temporary beside it: what a committed write leaves, and that
// every way a write can end short leaves the old file as it was and no temporary behind.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/FileReplacement.h"
#include "support/SpecialFiles.h"
#include "support/TempDir.h"

namespace {

mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

TEST(FileReplacement, ACommittedWriteReplacesTheFileAndKeepsItsRights) {
    TempDir dir;
    const std::string path = dir.write("f.txt", std::string("old and longer"));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    FileReplacement file(path);
    ASSERT_TRUE(file.create());
    ASSERT_TRUE(file.write("new", 3));
    EXPECT_EQ(dir.read("f.txt"), "old and longer"); // untouched until the commit
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(dir.read("f.txt"), "new");
    EXPECT_EQ(dir.list(), std::vector<std::string>{"f.txt"});
    EXPECT_EQ(modeOf(path), 0640u);
}

TEST(FileReplacement, ANewFileGetsTheRightsTheUmaskLeaves) {
    TempDir dir;
    const mode_t old = ::umask(027);
    FileReplacement file(dir.file("new.txt"));
    const bool done = file.create() && file.commit();
    ::umask(old);
    ASSERT_TRUE(done) << file.error();
    EXPECT_EQ(dir.read("new.txt"), "");
    EXPECT_EQ(modeOf(dir.file("new.txt")), 0640u);
}

TEST(FileReplacement, AWriteThatEndsShortLeavesTheOldFileAndNoTemporary) {
    enum class End { notCommitted, writeFails, renameFails };
    struct Case {
        const char* what;
        End end;
        std::string error; // empty: none expected
    };
    const Case cases[] = {
        {"dropped before the commit", End::notCommitted, ""},
        {"a write that fails", End::writeFails, std::strerror(EFBIG)},
        {"a folder in the file's place", End::renameFails, std::strerror(EISDIR)},
    };
    const std::string bytes(64 * 1024, 'n'); // past any write buffer
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string kept = c.end == End::renameFails ? "f/inside" : "f";
        dir.write(kept, std::string("old"));
        {
            FileReplacement file(dir.file("f"));
            ASSERT_TRUE(file.create());
            if (c.end == End::writeFails) {
                ScopedFileSizeLimit limit(1000);
                EXPECT_FALSE(file.write(bytes.data(), bytes.size()) && file.commit());
            } else if (c.end == End::renameFails) {
                EXPECT_TRUE(file.write(bytes.data(), bytes.size()));
                EXPECT_FALSE(file.commit());
            } else {
                EXPECT_TRUE(file.write(bytes.data(), bytes.size()));
            }
            EXPECT_EQ(file.error(), c.error);
        }
        EXPECT_EQ(dir.read(kept), "old");
        EXPECT_EQ(dir.list(), std::vector<std::string>{"f"});
    }
}

namespace {

// A process number that no process holds any more: a child's, once it has been reaped.
long deadPid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return long(child);
}

void setAge(const std::string& path, long seconds) {
    const timespec when[2] = {{std::time(nullptr) - seconds, 0}, {std::time(nullptr) - seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), when, 0), 0) << std::strerror(errno);
}

} // namespace

// Temporaries of saves killed half-way go at the next write into their folder; a save
// running now, a temporary that may be another machine's, and the user's files stay.
TEST(FileReplacement, StaleTemporariesOfTheFolderGoAtTheNextWrite) {
    TempDir dir;
    dir.write("image.vt1", std::string("old"));
    const std::string dead = std::to_string(deadPid());
    const std::string alive = std::to_string(::getppid());
    const long stale = FileReplacement::kStaleAfterSeconds + 60;
    const long abandoned = FileReplacement::kAbandonedAfterSeconds + 60;
    struct Case {
        std::string name;
        long age;
        bool removed;
    };
    const std::vector<Case> cases = {
        {"image.vt1.tmp" + dead + "-0", stale, true},      // its process is gone
        {"other.mve.tmp" + dead + "-17", abandoned, true}, // long abandoned
        {"image.vt1.tmp" + alive + "-3", abandoned, true}, // a number in use again
        {"image.vt1.tmp" + dead + "-1", 30, false},        // may be another machine's, writing now
        {"image.vt1.tmp" + alive + "-2", stale, false},    // its process still runs
        {"notes.tmp", abandoned, false},                   // the user's own names
        {"notes.tmp" + dead, abandoned, false},
        {"notes.tmp" + dead + "-", abandoned, false},
        {"notes.tmp-" + dead, abandoned, false},
        {"notes.tmp" + dead + "-1.bak", abandoned, false},
        {"notes.TMP" + dead + "-1", abandoned, false},
        {".tmp" + dead + "-1", abandoned, false},
        {"notes.tmp" + dead + "-x1", abandoned, false},
    };
    for (const Case& c : cases) {
        dir.write(c.name, std::string("bytes"));
        setAge(dir.file(c.name), c.age);
    }
    // A folder of that name is not a temporary of ours either.
    ASSERT_EQ(::mkdir(dir.file("dir.tmp" + dead + "-1").c_str(), 0700), 0);
    setAge(dir.file("dir.tmp" + dead + "-1"), abandoned);

    // A save of this process that is still under way.
    FileReplacement running(dir.file("running.vt1"));
    ASSERT_TRUE(running.create());
    ASSERT_TRUE(running.write("x", 1));
    setAge(running.tempPath(), abandoned / 2);

    FileReplacement file(dir.file("image.vt1"));
    ASSERT_TRUE(file.create());
    ASSERT_TRUE(file.write("new", 3));
    ASSERT_TRUE(file.commit());

    for (const Case& c : cases)
        EXPECT_EQ(dir.exists(c.name), !c.removed) << c.name;
    EXPECT_TRUE(dir.exists("dir.tmp" + dead + "-1"));
    EXPECT_TRUE(::access(running.tempPath().c_str(), F_OK) == 0);
    EXPECT_EQ(dir.read("image.vt1"), "new");
    ASSERT_TRUE(running.commit());
    EXPECT_EQ(dir.read("running.vt1"), "x");
}

// A folder is swept at its first save, not at every one: a stale temporary that turns up
// after the sweep waits for the next sweep that is due (here, after the program's start).
TEST(FileReplacement, AFolderIsSweptAtItsFirstSaveNotAtEveryOne) {
    TempDir dir;
    const std::string stale = "image.vt1.tmp" + std::to_string(deadPid()) + "-0";
    auto plant = [&] {
        dir.write(stale, std::string("bytes"));
        setAge(dir.file(stale), FileReplacement::kStaleAfterSeconds + 60);
    };
    auto save = [&] {
        FileReplacement file(dir.file("image.vt1"));
        ASSERT_TRUE(file.create());
        ASSERT_TRUE(file.write("new", 3));
        ASSERT_TRUE(file.commit());
    };
    plant();
    save();
    EXPECT_FALSE(dir.exists(stale)) << "the first save sweeps";
    plant();
    save();
    EXPECT_TRUE(dir.exists(stale)) << "swept a moment ago";
    FileReplacement::forgetSweptFolders();
    save();
    EXPECT_FALSE(dir.exists(stale));
}
