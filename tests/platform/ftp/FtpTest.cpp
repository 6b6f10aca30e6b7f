// FTP against a real server on the loopback address: log-on, listings, the head of a file,
// downloads renamed only when whole, missing files, a wrong password and a server that
// never answers. And listings whose names would leave the download folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/ftp/FtpClient.h"
#include "platform/ftp/FtpListing.h"
#include "platform/ftp/PasswordStore.h"
#include "support/FtpTestServer.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace {

TEST(FtpListingTest, LinesBecomeEntriesAndUnsafeNamesAreRefused) {
    struct Case {
        const char* line;
        const char* name; // "": no entry
        bool folder;
        bool refused;
    };
    const Case cases[] = {
        {"-rw-r--r--   1 owner group    1234 Jan 01 10:00 rec 1.hdr", "rec 1.hdr", false, false},
        {"drwxr-xr-x   2 owner group    4096 Jan 01 2024 data", "data", true, false},
        {"01-15-08  10:30AM       <DIR>          Session", "Session", true, false},
        {"01-15-08  10:30AM             614400 a.raw", "a.raw", false, false},
        {"lrwxrwxrwx 1 o g 4 Jan 1 10:00 link.hdr -> a.hdr", "link.hdr", false, false},
        {"drwxr-xr-x 2 o g 0 Jan 1 10:00 .", "", false, false},
        {"drwxr-xr-x 2 o g 0 Jan 1 10:00 ..", "", false, false},
        {"-rw-r--r-- 1 o g 9 Jan 1 10:00 ../../.bashrc", "", false, true},
        {"-rw-r--r-- 1 o g 9 Jan 1 10:00 a/b.hdr", "", false, true},
        {"-rw-r--r-- 1 o g 9 Jan 1 10:00 a\\b.hdr", "", false, true},
        {"01-15-08  10:30AM  12 ..\\x.hdr", "", false, true},
        {"-rw-r--r-- 1 o g 9 Jan 1 10:00 bad\x01name", "", false, true},
        {"total 12", "", false, false},
        {"-rw-r--r-- 1 o g", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const FtpListing l = parseFtpListing(std::string(c.line) + "\r\n");
        if (*c.name != '\0') {
            ASSERT_EQ(l.entries.size(), 1u);
            EXPECT_EQ(l.entries[0].name, c.name);
            EXPECT_EQ(l.entries[0].folder, c.folder);
        } else {
            EXPECT_TRUE(l.entries.empty());
        }
        EXPECT_EQ(l.refused.size(), c.refused ? 1u : 0u);
    }
}

TEST(FtpListingTest, LocalPathsStayInsideTheirFolder) {
    EXPECT_EQ(localPathFor("/w/", "/a/b/rec.hdr"), std::optional<std::string>("/w/rec.hdr"));
    EXPECT_EQ(localPathFor("/w", "rec.raw"), std::optional<std::string>("/w/rec.raw"));
    EXPECT_EQ(localPathFor("/w/", "/a/.."), std::nullopt);
    EXPECT_EQ(localPathFor("/w/", "/a/"), std::nullopt);
    EXPECT_EQ(localPathFor("/w/", "/a/x\\..\\..\\y"), std::nullopt);
}

class FtpServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!pyftpdlibAvailable())
            GTEST_SKIP() << "python3-pyftpdlib is not installed (scripts/deps installs it)";
        remote.write("cyto/rec.hdr", "<?xml version=\"1.0\"?>\n<W>1</W>\n");
        remote.write("cyto/rec.raw", std::string(100000, 'r'));
        remote.write("top.txt", "x");
        server = std::make_unique<FtpTestServer>(remote.path(), "cyto", "s3cret!");
        ASSERT_GT(server->port(), 0);
    }
    FtpParams params(const std::string& password = "s3cret!") const {
        FtpParams p;
        p.server = "127.0.0.1";
        p.port = server->port();
        p.user = "cyto";
        p.password = password;
        p.connectSeconds = 5;
        p.silenceSeconds = 5;
        return p;
    }
    TempDir remote, local;
    std::unique_ptr<FtpTestServer> server;
    LogCapture log;
};

TEST_F(FtpServerTest, ListsReadsAndDownloads) {
    FtpConnection ftp(params());
    ASSERT_EQ(ftp.connect(), std::nullopt);
    FtpListing root;
    ASSERT_EQ(ftp.list("/", &root), std::nullopt);
    ASSERT_EQ(root.entries.size(), 2u);
    std::map<std::string, bool> names;
    for (const FtpEntry& e : root.entries)
        names[e.name] = e.folder;
    EXPECT_EQ(names, (std::map<std::string, bool>{{"cyto", true}, {"top.txt", false}}));
    FtpListing sub;
    ASSERT_EQ(ftp.list("/cyto", &sub), std::nullopt);
    EXPECT_EQ(sub.entries.size(), 2u);

    std::string head;
    ASSERT_EQ(ftp.head("/cyto/rec.raw", 4095, &head), std::nullopt);
    EXPECT_EQ(head, std::string(4095, 'r'));
    ASSERT_EQ(ftp.head("/cyto/rec.hdr", 4095, &head), std::nullopt);
    EXPECT_EQ(head, "<?xml version=\"1.0\"?>\n<W>1</W>\n");

    uint64_t last = 0;
    ASSERT_EQ(ftp.download("/cyto/rec.raw", local.file("rec.raw"), false,
                           [&](uint64_t done, uint64_t) {
                               last = done;
                               return true;
                           }),
              std::nullopt);
    EXPECT_EQ(local.read("rec.raw"), std::optional<std::string>(std::string(100000, 'r')));
    EXPECT_EQ(last, 100000u);
    EXPECT_FALSE(local.exists("rec.raw.part"));
    // The password is never logged.
    EXPECT_FALSE(log.contains("s3cret!"));
}

TEST_F(FtpServerTest, APartStaysUntilItIsRenamedOrDropped) {
    FtpConnection ftp(params());
    local.write("rec.raw", "old");
    ASSERT_EQ(ftp.downloadPart("/cyto/rec.raw", local.file("rec.raw"), false), std::nullopt);
    EXPECT_EQ(downloadPartPath(local.file("rec.raw")), local.file("rec.raw.part"));
    EXPECT_EQ(local.read("rec.raw"), std::optional<std::string>("old"));
    EXPECT_EQ(local.read("rec.raw.part"), std::optional<std::string>(std::string(100000, 'r')));
    ASSERT_EQ(commitDownload(local.file("rec.raw")), std::nullopt);
    EXPECT_EQ(local.read("rec.raw"), std::optional<std::string>(std::string(100000, 'r')));
    EXPECT_FALSE(local.exists("rec.raw.part"));

    ASSERT_EQ(ftp.downloadPart("/cyto/rec.hdr", local.file("rec.hdr"), true), std::nullopt);
    dropDownload(local.file("rec.hdr"));
    EXPECT_FALSE(local.exists("rec.hdr.part"));
    EXPECT_FALSE(local.exists("rec.hdr"));
    // Nothing to rename: said, and nothing made.
    ASSERT_TRUE(commitDownload(local.file("rec.hdr")).has_value());
    EXPECT_FALSE(local.exists("rec.hdr"));
    // A part that fails leaves nothing either.
    ASSERT_TRUE(ftp.downloadPart("/cyto/none.raw", local.file("none.raw"), false).has_value());
    EXPECT_FALSE(local.exists("none.raw.part"));
}

TEST_F(FtpServerTest, FailuresLeaveNoFileAndSayWhy) {
    FtpConnection ftp(params());
    // A missing file: no file, no half file.
    const std::optional<std::string> missing = ftp.download("/cyto/none.raw", local.file("none.raw"), false);
    ASSERT_TRUE(missing.has_value());
    EXPECT_NE(missing->find("/cyto/none.raw"), std::string::npos) << *missing;
    EXPECT_TRUE(std::filesystem::is_empty(local.path()));
    // A stopped download leaves nothing under either name.
    const std::optional<std::string> stopped =
        ftp.download("/cyto/rec.raw", local.file("rec.raw"), false, [](uint64_t, uint64_t) { return false; });
    ASSERT_TRUE(stopped.has_value());
    EXPECT_NE(stopped->find("stopped"), std::string::npos) << *stopped;
    EXPECT_TRUE(std::filesystem::is_empty(local.path()));
    EXPECT_TRUE(log.contains("ftp: "));

    FtpConnection wrong(params("guess"));
    const std::optional<std::string> refused = wrong.connect();
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(*refused, "The FTP server refused the user name or password.");
    EXPECT_FALSE(log.contains("guess"));
}

TEST(FtpSilentServerTest, AServerThatNeverAnswersRunsIntoTheTimeLimit) {
    SilentServer silent;
    ASSERT_GT(silent.port(), 0);
    FtpParams p;
    p.server = "127.0.0.1";
    p.port = silent.port();
    p.user = "u";
    p.connectSeconds = 1;
    p.silenceSeconds = 1;
    FtpConnection ftp(p);
    const std::optional<std::string> problem = ftp.connect();
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find("did not answer in time"), std::string::npos) << *problem;
}

TEST(PasswordStoreTest, WithoutASecretServiceThePasswordIsKeptForTheSessionOnly) {
    // The tests run without a session bus.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    resetPasswordStore();
    EXPECT_FALSE(passwordStoreIsSecretService());
    EXPECT_EQ(passwordStore().lookup("h", "u"), std::nullopt);
    passwordStore().store("h", "u", "pw");
    EXPECT_EQ(passwordStore().lookup("h", "u"), std::optional<std::string>("pw"));
    EXPECT_EQ(passwordStore().lookup("h", "other"), std::nullopt);
    resetPasswordStore();
    EXPECT_EQ(passwordStore().lookup("h", "u"), std::nullopt);
}

} // namespace
