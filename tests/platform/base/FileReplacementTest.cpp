// Replacing a file through a temporary beside it: what a committed write leaves, and that
// every way a write can end short leaves the old file as it was and no temporary behind.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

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
