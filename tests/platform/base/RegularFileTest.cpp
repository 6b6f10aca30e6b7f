// Files the program reads that are named pipes, devices, folders, unreadable or too large:
// every reader refuses them at once, says why, and leaves them as they are.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/PathHelpers.h"
#include "platform/base/RegularFile.h"
#include "support/SpecialFiles.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using Status = FileReadResult::Status;

struct Refused {
    const char* what;
    std::function<std::string(const TempDir&)> make; // the path, made ready
    Status status;
    std::string reason;
    bool needsUser; // root reads any file
};

unsigned typeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & S_IFMT) : 0;
}

TEST(RegularFile, EveryReaderRefusesAtOnceWithTheReason) {
    const Refused cases[] = {
        {"named pipe",
         [](const TempDir& d) {
             makeFifo(d.file("pipe.ini"));
             return d.file("pipe.ini");
         },
         Status::notRegular, "not a regular file (a named pipe)", false},
        {"folder",
         [](const TempDir& d) {
             fs::create_directory(d.file("sub.ini"));
             return d.file("sub.ini");
         },
         Status::notRegular, "not a regular file (a folder)", false},
        {"device", [](const TempDir&) { return std::string("/dev/null"); }, Status::notRegular,
         "not a regular file (a character device)", false},
        {"unreadable",
         [](const TempDir& d) {
             const std::string p = d.write("locked.ini", "[S]\nk=1\n");
             ::chmod(p.c_str(), 0);
             return p;
         },
         Status::failed, std::strerror(EACCES), true},
        {"missing", [](const TempDir& d) { return d.file("none.ini"); }, Status::missing,
         std::strerror(ENOENT), false},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsUser && ::geteuid() == 0) continue;
        TempDir dir;
        const std::string path = c.make(dir);
        const unsigned type = typeOf(path);
        const std::string source = dir.write("source", "bytes");
        EXPECT_TRUE(returnsWithoutWaitingOn(path, [&] {
            std::string bytes = "old";
            const FileReadResult r = readRegularFile(path, bytes);
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.reason(), c.reason);
            EXPECT_EQ(bytes, "");
            EXPECT_EQ(openRegularFile(path), -1);

            std::string text = "kept";
            EXPECT_FALSE(ReadFileToString(path, &text));
            EXPECT_EQ(text, "kept");
            EXPECT_FALSE(CopyFileBytes(path, dir.file("copy")));
            EXPECT_FALSE(dir.exists("copy"));
            // Nor is any of them a copy's target, but a missing one, which the copy makes.
            if (c.status != Status::missing) {
                EXPECT_FALSE(CopyFileBytes(source, path));
            }
        }));
        EXPECT_EQ(typeOf(path), type);
    }
}

TEST(RegularFile, ReadsWholeFilesUpToTheLimit) {
    TempDir dir;
    const std::string path = dir.write("f", std::string("a\0b\r\n", 5));
    std::string bytes = "old";
    EXPECT_TRUE(readRegularFile(path, bytes).ok());
    EXPECT_EQ(bytes, std::string("a\0b\r\n", 5));
    EXPECT_TRUE(readRegularFile(path, bytes, 5).ok());
    EXPECT_EQ(bytes.size(), 5u);

    const FileReadResult big = readRegularFile(path, bytes, 4);
    EXPECT_EQ(big.status, Status::tooLarge);
    EXPECT_EQ(big.reason(), "larger than 4 bytes");
    EXPECT_EQ(bytes, "");

    // The head alone: a longer file is read that far and no further.
    EXPECT_TRUE(readRegularFileHead(path, bytes, 4).ok());
    EXPECT_EQ(bytes, std::string("a\0b\r", 4));
    EXPECT_TRUE(readRegularFileHead(path, bytes, 100).ok());
    EXPECT_EQ(bytes.size(), 5u);

    // A link to a regular file is read; a link to a pipe is not followed into it.
    fs::create_symlink(path, dir.file("link"));
    EXPECT_TRUE(readRegularFile(dir.file("link"), bytes).ok());
    ASSERT_TRUE(makeFifo(dir.file("pipe")));
    fs::create_symlink(dir.file("pipe"), dir.file("pipelink"));
    EXPECT_TRUE(returnsWithoutWaitingOn(dir.file("pipe"), [&] {
        EXPECT_EQ(readRegularFile(dir.file("pipelink"), bytes).status, Status::notRegular);
    }));
}

} // namespace
