/*
 * Tests where sockets live and when their folder is trusted. socketFolderPath appends "vantrel" to
 * an absolute XDG_RUNTIME_DIR and otherwise falls back to a per-user folder under /tmp.
 * locateSocket(class, create) returns a state plus a path that the cases show set only when the
 * state is Ready; it makes a missing folder with mode 0700 only when create is true. A folder with
 * group or other bits, a sticky bit, no owner write, a non-directory, a link or another owner is
 * refused and left unchanged. isValidWindowClass limits classes to plain file names of at most 64
 * characters.
 */
#include <functional>
#include <iostream>

#include <gtest/gtest.h>

#include "platform/ipc/SocketFolder.h"
#include "support/IpcTestSupport.h"

using namespace ipctest;
using ipc::FolderState;

namespace {

// The fallback folder uses the effective uid, so each user gets a separate folder.
const std::string kFallback = "/tmp/vantrel-" + std::to_string(::geteuid());

// A trailing "//" is dropped and "/" gives "/vantrel"; an unset, empty or relative value falls
// back to kFallback.
TEST(SocketFolder, PathFollowsTheRuntimeFolderOrFallsBackToTmp) {
    struct Case {
        std::optional<std::string> runtime;
        std::string folder;
    };
    const Case cases[] = {
        {"/run/user/1000", "/run/user/1000/vantrel"},
        {"/run/user/1000//", "/run/user/1000/vantrel"},
        {"/", "/vantrel"},
        {std::nullopt, kFallback},
        {"", kFallback},
        {"run/user/1000", kFallback}, // relative: ignored
    };
    for (const Case& c : cases) {
        ScopedEnv env("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(ipc::socketFolderPath(), c.folder) << c.runtime.value_or("(unset)");
    }
}

TEST(SocketFolder, MissingFolderIsMadePrivateOnlyWhenAsked) {
    RuntimeDir runtime;
    LogCapture log;

    // Looking without create on a missing folder returns Missing with an empty path, and makes
    // nothing.
    ipc::SocketLocation look = ipc::locateSocket("VANTREL", false);
    EXPECT_EQ(look.state, FolderState::Missing);
    EXPECT_TRUE(look.path.empty());
    EXPECT_FALSE(exists(runtime.folder()));

    // With umask 0, a mode taken from the umask would come out wider than 0700, so the check below
    // would catch it; the old umask is restored at once.
    const mode_t oldMask = ::umask(0); // a permissive umask must not leak into the folder
    ipc::SocketLocation made = ipc::locateSocket("VOLBhomepage", true);
    ::umask(oldMask);
    ASSERT_EQ(made.state, FolderState::Ready);
    EXPECT_EQ(made.path, runtime.folder() + "/VOLBhomepage");
    EXPECT_EQ(modeOf(runtime.folder()), mode_t(0700));
    EXPECT_EQ(log.text(), "");

    // Once made, both calls find it ready.
    EXPECT_EQ(ipc::locateSocket("VANTREL", false).state, FolderState::Ready);
    EXPECT_EQ(ipc::locateSocket("VANTREL", true).path, runtime.folder() + "/VANTREL");
}

TEST(SocketFolder, UnsafeFolderIsRefusedAndLeftAsItIs) {
    struct Case {
        const char* what;
        std::function<void(const RuntimeDir&)> prepare;
        bool needsRoot = false;
    };
    // Makes the folder first, then sets the mode under test.
    auto withMode = [](mode_t mode) {
        return [mode](const RuntimeDir& r) { ::chmod(r.makeFolder().c_str(), mode); };
    };
    const Case cases[] = {
        {"group may enter", withMode(0750)},
        {"others may enter", withMode(0701)},
        {"open to all", withMode(0777)},
        {"group may write", withMode(0730)},
        {"sticky bit", withMode(01700)},
        {"owner cannot write", withMode(0500)},
        {"a file", [](const RuntimeDir& r) { std::ofstream(r.folder()) << "x"; }},
        {"a link to a private folder",
         [](const RuntimeDir& r) {
             // The target is itself a private 0700 folder, so only the fact that the path is a
             // link can cause the refusal.
             const std::string target = r.path() + "/elsewhere";
             ::mkdir(target.c_str(), 0700);
             if (::symlink(target.c_str(), r.folder().c_str()) != 0) throw std::runtime_error("symlink");
         }},
        // Only root can give a folder away; as anyone else the case is left out.
        {"another user's",
         [](const RuntimeDir& r) {
             if (::chown(r.makeFolder().c_str(), 65534, 65534) != 0) throw std::runtime_error("chown");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0) {
            std::cerr << "not root: case \"" << c.what << "\" left out\n";
            continue;
        }
        RuntimeDir runtime;
        c.prepare(runtime);
        // lstat compares the entry itself, so a link is checked as a link and not through its
        // target.
        struct stat before {};
        ::lstat(runtime.folder().c_str(), &before);
        LogCapture log;

        // Both create values must refuse; create=true must neither repair the mode nor replace the
        // entry.
        for (bool create : {false, true}) {
            const ipc::SocketLocation where = ipc::locateSocket("VANTREL", create);
            EXPECT_EQ(where.state, FolderState::Refused);
            EXPECT_TRUE(where.path.empty());
        }
        EXPECT_TRUE(log.contains("not used")) << log.text();

        struct stat after {};
        ::lstat(runtime.folder().c_str(), &after);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_FALSE(exists(runtime.folder() + "/VANTREL"));
    }
}

// The parent "gone" does not exist, so the folder cannot be made and the refusal is logged.
TEST(SocketFolder, FolderThatCannotBeMadeIsRefused) {
    TempDir dir;
    ScopedEnv env("XDG_RUNTIME_DIR", dir.file("gone/deeper"));
    LogCapture log;
    EXPECT_EQ(ipc::locateSocket("VANTREL", true).state, FolderState::Refused);
    EXPECT_TRUE(log.contains("cannot make the socket folder")) << log.text();
}

// A 100-byte component plus "/vantrel/VANTREL" makes the socket path too long for a Unix socket
// address, so it is refused even though the folder could be made.
TEST(SocketFolder, SocketPathTooLongForAnAddressIsRefused) {
    TempDir dir;
    const std::string deep = dir.file(std::string(100, 'd'));
    ::mkdir(deep.c_str(), 0700);
    ScopedEnv env("XDG_RUNTIME_DIR", deep);
    LogCapture log;
    EXPECT_EQ(ipc::locateSocket("VANTREL", true).state, FolderState::Refused);
    EXPECT_TRUE(log.contains("too long")) << log.text();
}

// Names may use ASCII letters, digits, dots, dashes and underscores, and "..a" is allowed. Refused
// are "." and "..", slashes, whitespace, non-ASCII bytes, "*", 65 characters and an embedded NUL.
TEST(WindowClass, OnlyPlainFileNamesAreValid) {
    const std::string longest(64, 'v');
    const std::string_view valid[] = {"VANTREL", "VOLBhomepage", "a", "a.b-c_d", "9", "..a", longest};
    for (std::string_view name : valid)
        EXPECT_TRUE(ipc::isValidWindowClass(name)) << name;

    const std::string tooLong(65, 'c');
    const std::string_view invalid[] = {
        "",
        ".",
        "..",
        "a/b",
        "/VANTREL",
        "../VANTREL",
        "a b",
        "a\tb",
        "a\nb",
        "\xc3\xa4",
        "a*",
        tooLong,
        std::string_view("a\0b", 3),
    };
    for (std::string_view name : invalid)
        EXPECT_FALSE(ipc::isValidWindowClass(name)) << name;
}

// An invalid class is refused with a log line even when create is true.
TEST(WindowClass, InvalidClassIsRefusedWithALogLine) {
    RuntimeDir runtime;
    LogCapture log;
    const ipc::SocketLocation where = ipc::locateSocket("../escape", true);
    EXPECT_EQ(where.state, FolderState::Refused);
    EXPECT_TRUE(where.path.empty());
    EXPECT_TRUE(log.contains("invalid window class")) << log.text();
}

} // namespace
