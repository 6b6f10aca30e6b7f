// Path, file and folder helpers at their edges, with Windows and local separators.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/PathHelpers.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Names one of the five splitting helpers, so a single table of cases can drive them all through
// run.
enum class Fn { NameAfterLast, Extension, StripExt, StemAfterLast, DirectoryPart };

// The separator is only passed on for NameAfterLast, StemAfterLast and DirectoryPart; run ignores
// it for Extension and StripExt.
struct SplitCase {
    Fn fn;
    std::string input;
    char separator; // for the helpers that take one
    std::string expected;
};

// Out is std::string& or std::string*: the reference and the pointer forms of the helpers.
template <class Out> bool run(Fn fn, const std::string& in, Out&& out, char sep) {
    // The same call compiles for both Out types, so every case checks the reference form and the
    // pointer form of each helper.
    switch (fn) {
    case Fn::NameAfterLast:
        return GetNameAfterLast(in, out, sep);
    case Fn::Extension:
        return GetFileExtension(in, out);
    case Fn::StripExt:
        return StripExtension(in, out);
    case Fn::StemAfterLast:
        return GetStemAfterLast(in, out, sep);
    case Fn::DirectoryPart:
        return GetDirectoryPart(in, out, sep);
    }
    // Only reached by a value outside the enum.
    return false;
}

// clang-format off
const std::vector<SplitCase> kSplitCases = {
    // The last "." counts wherever it is, also inside a folder name.
    {Fn::Extension, "C:\\data.old\\image", '\\', "old\\image"},
    {Fn::StripExt, "C:\\data.old\\image", '\\', "C:\\data"},
    {Fn::Extension, "/data.old/image", '/', "old/image"},
    {Fn::StripExt, "/data.old/image", '/', "/data"},
    {Fn::Extension, "archive.tar.gz", '\\', "gz"},
    {Fn::StripExt, "archive.tar.gz", '\\', "archive.tar"},
    {Fn::Extension, "name", '\\', ""},
    {Fn::StripExt, "name", '\\', "name"},
    {Fn::Extension, "name.", '\\', ""},
    {Fn::StripExt, ".hidden", '\\', ""},
    {Fn::Extension, "", '\\', ""},
    {Fn::StripExt, "", '\\', ""},
    // A bare name has no folder.
    {Fn::NameAfterLast, "image.vt1", '\\', "image.vt1"},
    {Fn::DirectoryPart, "image.vt1", '\\', ""},
    {Fn::NameAfterLast, "image.vt1", '/', "image.vt1"},
    {Fn::DirectoryPart, "image.vt1", '/', ""},
    // A path ending in a separator is all folder.
    {Fn::DirectoryPart, "C:\\exams\\", '\\', "C:\\exams\\"},
    {Fn::NameAfterLast, "C:\\exams\\", '\\', ""},
    {Fn::DirectoryPart, "/exams/", '/', "/exams/"},
    {Fn::StemAfterLast, "C:\\exams\\subject.one\\image.vt1", '\\', "image"},
    {Fn::StemAfterLast, "/exams/subject.one/image.vt1", '/', "image"},
    {Fn::StemAfterLast, "/opt/vantrel-4.6/vantrel", '/', "vantrel"},
    {Fn::NameAfterLast, "C:\\exams\\image.vt1", '\\', "image.vt1"},
    {Fn::DirectoryPart, "C:\\exams\\image.vt1", '\\', "C:\\exams\\"},
    // Either separator splits a path whichever of the two the caller passes.
    {Fn::NameAfterLast, "C:\\exams\\image.vt1", '/', "image.vt1"},
    {Fn::DirectoryPart, "C:\\exams\\image.vt1", '/', "C:\\exams\\"},
    {Fn::NameAfterLast, "/exams/image.vt1", '\\', "image.vt1"},
    {Fn::DirectoryPart, "/exams/image.vt1", '\\', "/exams/"},
    {Fn::DirectoryPart, "C:\\data/exams\\img.vt1", '/', "C:\\data/exams\\"},
    {Fn::StemAfterLast, "D:\\a/b\\c.d.e", '\\', "c.d"},
    // Any other separator splits only on itself.
    {Fn::NameAfterLast, "a:b/c", ':', "b/c"},
    {Fn::DirectoryPart, "a:b/c", ':', "a:"},
    {Fn::NameAfterLast, "", '/', ""},
    {Fn::DirectoryPart, "", '/', ""},
};
// clang-format on

void PrintTo(const SplitCase& c, std::ostream* os) {
    // Indexed by int(c.fn), so this list must keep the order of Fn. gtest uses PrintTo to show a
    // failing case as the call it stands for.
    static const char* const names[] = {"GetNameAfterLast", "GetFileExtension", "StripExtension",
                                        "GetStemAfterLast", "GetDirectoryPart"};
    *os << names[int(c.fn)] << "(\"" << c.input << "\", '" << c.separator << "')";
}

// Every row of kSplitCases runs three times: into a separate string, into the input string itself,
// and into it through a pointer.
class PathSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(PathSplit, IntoSeparateString) {
    const SplitCase& c = GetParam();
    // out starts with text, so a helper that appends, or that leaves out untouched when its result
    // is empty, fails the check.
    std::string out = "previous";
    EXPECT_TRUE(run(c.fn, c.input, out, c.separator));
    EXPECT_EQ(out, c.expected);
}

TEST_P(PathSplit, IntoTheInputItself) {
    const SplitCase& c = GetParam();
    // Input and output are one object, so a helper must not clear or shorten its output before it
    // has finished reading the input.
    std::string s = c.input;
    EXPECT_TRUE(run(c.fn, s, s, c.separator));
    EXPECT_EQ(s, c.expected);
}

TEST_P(PathSplit, ThroughAPointerToTheInput) {
    const SplitCase& c = GetParam();
    std::string s = c.input;
    EXPECT_TRUE(run(c.fn, s, &s, c.separator));
    EXPECT_EQ(s, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PathSplit, ::testing::ValuesIn(kSplitCases));

// The C-string forms, first with one buffer as both input and output, then into a separate buffer.
TEST(PathSplitBuffers, SameBufferAsInput) {
    struct Case {
        bool strip; // else directory part
        const char* in;
        const char* expected;
    };
    const Case cases[] = {
        {true, "C:\\data.old\\image", "C:\\data"},
        {true, "name", "name"},
        {true, "/a/b.c", "/a/b"},
        {false, "C:\\exams\\image.vt1", "C:\\exams\\"},
        {false, "/exams/image.vt1", "/exams/"},
        {false, "C:\\data/exams\\x", "C:\\data/exams\\"},
        {false, "image.vt1", ""},
    };
    for (const Case& c : cases) {
        char buf[64];
        std::strcpy(buf, c.in);
        if (c.strip)
            StripExtensionSz(buf, buf);
        else
            GetDirectoryPartSz(buf, buf);
        EXPECT_STREQ(buf, c.expected) << c.in;

        // The x's make sure the helper writes its own terminating NUL rather than relying on a
        // zeroed buffer.
        char other[64] = "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";
        if (c.strip)
            StripExtensionSz(c.in, other);
        else
            GetDirectoryPartSz(c.in, other);
        EXPECT_STREQ(other, c.expected) << c.in;
    }
}

TEST(ReplaceChar, EveryOccurrence) {
    std::string s = "line one\nline two\n";
    // Every '\n' is replaced in place, including the one at the end.
    ReplaceChar('\n', ' ', &s);
    EXPECT_EQ(s, "line one line two ");
}

TEST(LocalPath, BackslashesAndDrive) {
    // Backslashes become '/', and a letter followed by ':' is dropped as a drive, even with no
    // separator after it ("d:exams" gives "exams"). "1:x" stays because a digit is not taken as a
    // drive letter.
    EXPECT_EQ(LocalPathFrom(".\\"), "./");
    EXPECT_EQ(LocalPathFrom("C:\\exams\\x"), "/exams/x");
    EXPECT_EQ(LocalPathFrom("d:exams"), "exams");
    EXPECT_EQ(LocalPathFrom("/home/u/a"), "/home/u/a");
    EXPECT_EQ(LocalPathFrom("1:x"), "1:x");
}

// Fifteen bytes, given as an explicit length because of the embedded NUL. The literal is split
// after \x1A so that 'f' is not read as another hex digit of that escape.
const std::string kAwkwardBytes = std::string("a\nb\rc\r\nd\0e\x1A"
                                              "f\xFFg\r",
                                              15);

TEST(CopyFileBytes, CopiesEveryByteUnchanged) {
    TempDir dir;
    dir.write("from", kAwkwardBytes);
    dir.write("to", std::string(100, 'z')); // longer: must be truncated
    EXPECT_TRUE(CopyFileBytes(dir.file("from"), dir.file("to")));
    EXPECT_EQ(dir.read("to"), kAwkwardBytes);
}

TEST(CopyFileBytes, LargerThanOneBuffer) {
    TempDir dir;
    std::string big;
    // 300000 bytes with char(i*7) going round every byte value, so dropped, doubled or reordered
    // chunks show.
    for (int i = 0; i < 300000; ++i)
        big += char(i * 7);
    dir.write("from", big);
    EXPECT_TRUE(CopyFileBytes(dir.file("from"), dir.file("to")));
    EXPECT_EQ(dir.read("to"), big);
}

TEST(CopyFileBytes, MissingSourceCreatesNothing) {
    TempDir dir;
    // A failed open of the source must leave nothing at the destination.
    EXPECT_FALSE(CopyFileBytes(dir.file("missing"), dir.file("to")));
    EXPECT_FALSE(fs::exists(dir.file("to")));
}

TEST(CopyFileBytes, DestinationThatCannotBeOpened) {
    TempDir dir;
    dir.write("from", "x");
    EXPECT_FALSE(CopyFileBytes(dir.file("from"), dir.file("no/such/to")));
}

TEST(CopyFileBytes, ReadErrorLeavesNoPartialCopy) {
    TempDir dir;
    // A folder opens but cannot be read; /proc/self/mem reads fail at address 0.
    for (const std::string& from : {dir.path(), std::string("/proc/self/mem")}) {
        EXPECT_FALSE(CopyFileBytes(from, dir.file("to"))) << from;
        EXPECT_FALSE(fs::exists(dir.file("to"))) << from;
    }
}

TEST(CopyFileBytes, WriteErrorIsFailure) {
    // Writing to /dev/full always fails with "no space", so the copy must report failure on a
    // write error.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TempDir dir;
    dir.write("from", kAwkwardBytes);
    EXPECT_FALSE(CopyFileBytes(dir.file("from"), "/dev/full"));
    EXPECT_TRUE(fs::exists("/dev/full")); // a device is never removed
}

TEST(CopyFileBytes, OntoItselfKeepsTheFile) {
    TempDir dir;
    dir.write("same", "content");
    fs::create_symlink(dir.file("same"), dir.file("alias"));
    // The destination is truncated before the copy (see the test above), so copying a file onto
    // itself would empty it. The same file, by its own name or through a symlink, must be refused
    // with its content kept.
    EXPECT_FALSE(CopyFileBytes(dir.file("same"), dir.file("same")));
    EXPECT_FALSE(CopyFileBytes(dir.file("same"), dir.file("alias")));
    EXPECT_EQ(dir.read("same"), "content");
}

TEST(ReadFileToString, AppendsWithCrLfAsLf) {
    TempDir dir;
    dir.write("f", kAwkwardBytes);
    std::string out = "kept:";
    // The file's text is added after what out already holds.
    EXPECT_TRUE(ReadFileToString(dir.file("f"), &out));
    // Only the CR LF pair shrinks; 0xFF, 0x1A, zero bytes and lone CRs come through.
    EXPECT_EQ(out, "kept:" + std::string("a\nb\rc\nd\0e\x1A"
                                         "f\xFFg\r",
                                         14));
}

TEST(ReadFileToString, Failures) {
    TempDir dir;
    std::string out = "unchanged";
    EXPECT_FALSE(ReadFileToString(dir.file("missing"), &out));
    // A folder opens but cannot be read. On either failure out keeps its previous text.
    EXPECT_FALSE(ReadFileToString(dir.path(), &out));
    EXPECT_EQ(out, "unchanged");
}

// Restores the working folder on scope exit, even when an EXPECT fails partway.
class CurrentFolderGuard {
public:
    CurrentFolderGuard() : m_saved(fs::current_path()) {}
    ~CurrentFolderGuard() { fs::current_path(m_saved); }

private:
    fs::path m_saved;
};

TEST(MakeDirectoryPath, CreatesEveryMissingFolder) {
    TempDir dir;
    const std::string root = dir.path();
    // Built as "c:" plus the root with every '/' turned into '\\', with a doubled separator and a
    // trailing one. The created folders are expected without the drive, with single '/'
    // separators.
    std::string windows = "c:" + root + "\\w1\\\\w2\\w3\\";
    std::replace(windows.begin(), windows.end(), '/', '\\');
    struct Case {
        std::string path;
        std::string created;
    };
    const Case cases[] = {
        {root + "/a/b/c", root + "/a/b/c"}, {root + "//d///e/", root + "/d/e"},
        {root + "/a/b/c", root + "/a/b/c"}, // already there
        {windows, root + "/w1/w2/w3"},      {root + "\\mixed/sep\\x", root + "/mixed/sep/x"},
    };
    for (const Case& c : cases) {
        // 1 means success, and it is also returned when every folder is already there.
        EXPECT_EQ(MakeDirectoryPath(c.path.c_str()), 1) << c.path;
        EXPECT_TRUE(fs::is_directory(c.created)) << c.path;
    }
}

TEST(MakeDirectoryPath, RelativeToTheCurrentFolderWhichStays) {
    TempDir dir;
    // Declared after dir, so it is destroyed first: the old working folder is back before the
    // temporary folder is removed.
    CurrentFolderGuard guard;
    fs::current_path(dir.path());
    EXPECT_EQ(MakeDirectoryPath("rel\\one/two"), 1);
    EXPECT_TRUE(fs::is_directory(fs::path(dir.path()) / "rel" / "one" / "two"));
    EXPECT_EQ(fs::current_path(), fs::path(dir.path()));
}

TEST(MakeDirectoryPath, FailsWhereAFolderCannotBe) {
    TempDir dir;
    dir.write("file", "x");
    // 0 when a file stands where a folder is needed (as a parent or as the path itself), and for
    // an empty or null path.
    EXPECT_EQ(MakeDirectoryPath((dir.file("file") + "/sub").c_str()), 0);
    EXPECT_EQ(MakeDirectoryPath(dir.file("file").c_str()), 0);
    EXPECT_EQ(MakeDirectoryPath(""), 0);
    EXPECT_EQ(MakeDirectoryPath(nullptr), 0);
}

TEST(FileKind, RegularFilesAndFoldersFollowingLinks) {
    // Links are followed: a link to a file counts as a file, and a dangling link counts as
    // neither.
    TempDir dir;
    const std::string file = dir.write("img.zzi", "x");
    fs::create_symlink(file, dir.file("link.zzi"));
    fs::create_symlink(dir.file("gone"), dir.file("dangling"));
    fs::create_directory(dir.file("folder"));
    struct Case {
        std::string path;
        bool regular, directory;
    };
    const Case cases[] = {
        {file, true, false},
        {dir.file("link.zzi"), true, false},
        {dir.file("dangling"), false, false},
        {dir.file("folder"), false, true},
        {dir.file("missing.zzi"), false, false},
        {"", false, false},
        {"/dev/null", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsRegularFile(c.path), c.regular) << c.path;
        EXPECT_EQ(IsDirectory(c.path), c.directory) << c.path;
    }
}

} // namespace
