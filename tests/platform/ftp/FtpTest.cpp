// FTP against a real server on the loopback address: log-on, listings, the head of a file,
// downloads renamed only when whole, missing files, a wrong password and a server that
// never answers. And listings whose names would leave the download folder. And hostile
// servers: an endless listing, a trickle, a transfer dropped half-way, credentials and paths
// that would smuggle in commands, and links planted where a download's part goes.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/base/FileReplacement.h"
#include "platform/ftp/FtpClient.h"
#include "platform/ftp/FtpListing.h"
#include "platform/ftp/PasswordStore.h"
#include "support/FtpTestServer.h"
#include "support/LogCapture.h"
#include "support/SpecialFiles.h"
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
        // Dots inside a name are part of it: only a whole ".." is the parent.
        {"-rw-r--r-- 1 o g 9 Jan 1 10:00 a..b.hdr", "a..b.hdr", false, false},
        {"drwxr-xr-x 2 o g 0 Jan 1 10:00 ...", "...", true, false},
        {"01-15-08  10:30AM             614400 rec..raw", "rec..raw", false, false},
        // Blanks a name starts with are its own: only the one after the time separates it.
        {"-rw-r--r-- 1 o g 9 Jan 1 10:00  lead.hdr", " lead.hdr", false, false},
        {"drwxr-xr-x 2 o g 0 Jan  1  2024   two", "  two", true, false},
        {"01-15-08  10:30AM       <DIR>            Space", "  Space", true, false},
        {"01-15-08  10:30AM             614400  b.raw", " b.raw", false, false},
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

TEST(FtpListingTest, FilesCarryTheSizeTheListingGives) {
    struct Case {
        const char* line;
        std::optional<uint64_t> size;
    };
    const Case cases[] = {
        {"-rw-r--r--   1 owner group 3221225472 Jan 01 10:00 big.raw", 3221225472u},
        {"01-15-08  10:30AM             614400 a.raw", 614400u},
        {"drwxr-xr-x   2 owner group    4096 Jan 01 2024 data", std::nullopt},
        {"01-15-08  10:30AM       <DIR>          Session", std::nullopt},
        {"lrwxrwxrwx 1 o g 4 Jan 1 10:00 link.raw -> a.raw", std::nullopt}, // the link's, not the file's
        {"-rw-r--r-- 1 owner group 12x Jan 01 10:00 odd.raw", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const FtpListing l = parseFtpListing(std::string(c.line) + "\r\n");
        ASSERT_EQ(l.entries.size(), 1u);
        EXPECT_EQ(l.entries[0].size, c.size);
    }
}

TEST(FtpListingTest, LocalPathsStayInsideTheirFolder) {
    EXPECT_EQ(localPathFor("/w/", "/a/b/rec.hdr"), std::optional<std::string>("/w/rec.hdr"));
    EXPECT_EQ(localPathFor("/w", "rec.raw"), std::optional<std::string>("/w/rec.raw"));
    EXPECT_EQ(localPathFor("/w/", "/a/a..b.hdr"), std::optional<std::string>("/w/a..b.hdr"));
    EXPECT_EQ(localPathFor("/w/", "..hdr"), std::optional<std::string>("/w/..hdr"));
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
        if (!servesAtOnce) return;
        remote.write("top.txt", "x");
        serve(ftpserver::kPlain);
    }
    void serve(const std::string& behaviour, const std::string& record = {}) {
        server = std::make_unique<FtpTestServer>(remote.path(), "cyto", "s3cret!", behaviour, record);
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
    bool servesAtOnce = true;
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
    {
        FtpDownload raw(local.file("rec.raw"));
        ASSERT_EQ(ftp.downloadPart("/cyto/rec.raw", raw, false), std::nullopt);
        EXPECT_EQ(raw.size(), 100000u);
        ASSERT_FALSE(raw.tempPath().empty());
        const std::filesystem::path temp(raw.tempPath());
        EXPECT_EQ(temp.parent_path(), std::filesystem::path(local.path()));
        EXPECT_EQ(local.read("rec.raw"), std::optional<std::string>("old"));
        EXPECT_EQ(local.read(temp.filename()), std::optional<std::string>(std::string(100000, 'r')));
        ASSERT_EQ(raw.commit(), std::nullopt);
        EXPECT_EQ(local.read("rec.raw"), std::optional<std::string>(std::string(100000, 'r')));
        EXPECT_EQ(local.list(), std::vector<std::string>{"rec.raw"});
        // Nothing to rename: said, and nothing made.
        ASSERT_TRUE(raw.commit().has_value());
    }
    {
        FtpDownload header(local.file("rec.hdr"));
        ASSERT_EQ(ftp.downloadPart("/cyto/rec.hdr", header, true), std::nullopt);
        header.drop();
        EXPECT_EQ(local.list(), std::vector<std::string>{"rec.raw"});
        // One never committed goes with its object.
        ASSERT_EQ(ftp.downloadPart("/cyto/rec.hdr", header, true), std::nullopt);
    }
    EXPECT_EQ(local.list(), std::vector<std::string>{"rec.raw"});
    // A part that fails leaves nothing either.
    FtpDownload none(local.file("none.raw"));
    ASSERT_TRUE(ftp.downloadPart("/cyto/none.raw", none, false).has_value());
    EXPECT_TRUE(none.tempPath().empty());
    EXPECT_EQ(local.list(), std::vector<std::string>{"rec.raw"});
}

// Two programs fetch one recording into one folder at once: the second starts while the
// first is under way. Each writes its own temporary, and both end with the whole file.
TEST_F(FtpServerTest, TwoDownloadsOfOneFileAtOnceEachArriveWhole) {
    FtpConnection first(params()), second(params());
    std::optional<std::string> inner = "never ran";
    bool started = false;
    const std::optional<std::string> outer =
        first.download("/cyto/rec.raw", local.file("rec.raw"), false, [&](uint64_t, uint64_t) {
            if (!started) {
                started = true;
                inner = second.download("/cyto/rec.raw", local.file("rec.raw"), false);
                // The second one's file is in place while the first one still runs.
                EXPECT_EQ(local.read("rec.raw"), std::optional<std::string>(std::string(100000, 'r')));
            }
            return true;
        });
    EXPECT_EQ(inner, std::nullopt);
    EXPECT_EQ(outer, std::nullopt);
    EXPECT_EQ(local.read("rec.raw"), std::optional<std::string>(std::string(100000, 'r')));
    EXPECT_EQ(local.list(), std::vector<std::string>{"rec.raw"});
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

TEST_F(FtpServerTest, NamesThatStartWithBlanksKeepThem) {
    remote.write(" lead.hdr", "<?xml?><WIDTH>2</WIDTH>");
    FtpConnection ftp(params());
    FtpListing root;
    ASSERT_EQ(ftp.list("/", &root), std::nullopt);
    bool found = false;
    for (const FtpEntry& e : root.entries)
        found = found || e.name == " lead.hdr";
    EXPECT_TRUE(found);
    // The name as listed reaches the file.
    std::string head;
    ASSERT_EQ(ftp.head("/ lead.hdr", 4095, &head), std::nullopt);
    EXPECT_EQ(head, "<?xml?><WIDTH>2</WIDTH>");
    ASSERT_EQ(ftp.download("/ lead.hdr", local.file(" lead.hdr"), true), std::nullopt);
    EXPECT_TRUE(local.exists(" lead.hdr"));
}

// Servers that never stop sending, trickle or vanish: each operation ends, bounded in
// memory and time, and says why in its own words.
// Each test starts the server that behaves as it needs.
class FtpHostileServerTest : public FtpServerTest {
protected:
    FtpHostileServerTest() { servesAtOnce = false; }
    static bool says(const std::optional<std::string>& problem, const std::string& fragment) {
        return problem && problem->find(fragment) != std::string::npos;
    }
};

TEST_F(FtpHostileServerTest, AnEndlessListingIsCutOffAtItsBoundWithinLittleMemory) {
    serve(ftpserver::kEndlessListing);
    FtpConnection ftp(params());
    uint64_t lastDone = 0;
    int asked = 0;
    std::optional<std::string> problem;
    // A listing kept whole would take the memory allowed here many times over.
    EXPECT_TRUE(runsWithinMemory(int64_t(6 * kMaxFtpListingBytes), [&] {
        FtpListing listing;
        problem = ftp.list("/cyto", &listing, [&](uint64_t done, uint64_t) {
            lastDone = done;
            ++asked;
            return true;
        });
        std::printf("endless listing: %s after %llu bytes, %d progress calls\n", problem.value_or("").c_str(),
                    (unsigned long long)lastDone, asked);
        std::fflush(stdout);
        return says(problem, "sent more than 32 MB for the folder /cyto") && listing.entries.empty() &&
               lastDone <= kMaxFtpListingBytes && asked > 1;
    }));
    // The connection is usable again afterwards.
    serve(ftpserver::listing(100000));
    FtpConnection again(params());
    FtpListing listing;
    ASSERT_EQ(again.list("/cyto", &listing), std::nullopt);
    // A hundred thousand entries are a folder, not an attack.
    ASSERT_EQ(listing.entries.size(), 100000u);
    EXPECT_EQ(listing.entries.back().name, "rec0099999.hdr");
}

TEST_F(FtpHostileServerTest, ATrickleRunsIntoTheSpeedLimitTheDeadlineOrStop) {
    serve(ftpserver::kTrickle);
    struct Case {
        const char* name;
        long lowSpeedBytes, silenceSeconds, stepSeconds;
        int stopAfter; // progress calls answered yes; -1: never stopped
        const char* says;
    };
    const Case cases[] = {
        {"below the speed limit", 1024, 2, 60, -1, "sent the folder /cyto too slowly"},
        {"above a speed limit of 1 byte a second, past the deadline", 1, 30, 1, -1,
         "did not finish the folder /cyto within 1 s"},
        {"stopped", 1024, 30, 60, 3, "The transfer of the folder /cyto was stopped."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FtpParams p = params();
        p.lowSpeedBytes = c.lowSpeedBytes;
        p.silenceSeconds = c.silenceSeconds;
        p.stepSeconds = c.stepSeconds;
        FtpConnection ftp(p);
        int asked = 0;
        FtpListing listing;
        const std::optional<std::string> problem = ftp.list(
            "/cyto", &listing, [&](uint64_t, uint64_t) { return c.stopAfter < 0 || asked++ < c.stopAfter; });
        EXPECT_TRUE(says(problem, c.says)) << problem.value_or("none");
        EXPECT_TRUE(listing.entries.empty());
    }
    // A preview and a download end the same way, and leave no file.
    FtpParams p = params();
    p.silenceSeconds = 2;
    FtpConnection ftp(p);
    std::string head;
    EXPECT_TRUE(says(ftp.head("/cyto/rec.hdr", 4095, &head), "sent /cyto/rec.hdr too slowly"));
    EXPECT_TRUE(
        says(ftp.download("/cyto/rec.raw", local.file("rec.raw"), false), "sent /cyto/rec.raw too slowly"));
    EXPECT_TRUE(std::filesystem::is_empty(local.path()));
}

TEST_F(FtpHostileServerTest, ATransferCutByTheServerSaysSoInItsOwnWords) {
    serve(ftpserver::kDropRaw);
    FtpConnection ftp(params());
    const std::optional<std::string> problem = ftp.download("/cyto/rec.raw", local.file("rec.raw"), false);
    ASSERT_TRUE(problem.has_value());
    std::printf("dropped: %s\n", problem->c_str());
    EXPECT_TRUE(says(problem, "The transfer of /cyto/rec.raw was cut after 50000 bytes")) << *problem;
    // libcurl's notes of earlier steps never stand for the cause.
    EXPECT_FALSE(says(problem, "inet_ntop"));
    EXPECT_TRUE(std::filesystem::is_empty(local.path()));
}

TEST_F(FtpHostileServerTest, ControlCharactersInCredentialsAndPathsNeverReachTheServer) {
    const std::string record = local.file("commands.txt");
    serve(ftpserver::kPlain, record);
    TempDir downloads;
    struct Case {
        const char* name;
        std::string FtpParams::*field; // null: the path
        std::string text;
        const char* says;
    };
    const Case cases[] = {
        {"password", &FtpParams::password, "pw\r\nMKD evil", "The FTP password holds a control character"},
        {"user", &FtpParams::user, "cyto\r\nDELE cyto/rec.hdr",
         "The FTP user name holds a control character"},
        {"server", &FtpParams::server, "127.0.0.1\nDELE x", "The FTP server name holds a control character"},
        {"path", nullptr, "/cyto\r\nDELE rec.hdr", "The FTP path holds a control character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FtpParams p = params();
        const std::string path = c.field == nullptr ? c.text : "/cyto";
        if (c.field != nullptr) p.*(c.field) = c.text;
        FtpConnection ftp(p);
        FtpListing listing;
        std::string head;
        EXPECT_TRUE(says(ftp.list(path, &listing), c.says));
        EXPECT_TRUE(says(ftp.head(path + "/rec.hdr", 100, &head), c.says));
        EXPECT_TRUE(says(ftp.download(path + "/rec.hdr", downloads.file("rec.hdr"), true), c.says));
        if (c.field != nullptr) EXPECT_TRUE(says(ftp.connect(), c.says));
    }
    EXPECT_TRUE(std::filesystem::is_empty(downloads.path()));
    EXPECT_FALSE(log.contains("MKD evil"));
    // What a clean log-on sends is written down, so the record would show any of it.
    FtpConnection clean(params());
    ASSERT_EQ(clean.connect(), std::nullopt);
    const std::string received = local.read("commands.txt").value_or("");
    EXPECT_NE(received.find("USER cyto\n"), std::string::npos) << received;
    EXPECT_EQ(received.find("MKD"), std::string::npos) << received;
    EXPECT_EQ(received.find("DELE"), std::string::npos) << received;
    EXPECT_EQ(received.find("evil"), std::string::npos) << received;
}

TEST_F(FtpHostileServerTest, ADownloadIsNeverWrittenThroughWhatLiesInItsWay) {
    serve(ftpserver::kPlain);
    TempDir outside;
    const std::string victim = outside.write("victim", "keep");
    FtpConnection ftp(params());
    // Links planted where a download's part went, and under a name a temporary of this
    // program could take: none is written through, none is taken for a part.
    ASSERT_EQ(::symlink(victim.c_str(), local.file("rec.raw.part").c_str()), 0);
    const std::string next = "rec.raw.tmp" + std::to_string(::getpid()) + "-";
    for (int serial = 0; serial < 200; serial += 2)
        ASSERT_EQ(::symlink(victim.c_str(), local.file(next + std::to_string(serial)).c_str()), 0);
    ASSERT_EQ(ftp.download("/cyto/rec.raw", local.file("rec.raw"), false), std::nullopt);
    EXPECT_EQ(outside.read("victim"), std::optional<std::string>("keep"));
    EXPECT_EQ(local.read("rec.raw"), std::optional<std::string>(std::string(100000, 'r')));
    EXPECT_FALSE(std::filesystem::is_symlink(local.file("rec.raw")));
    // A link under the file's own name is replaced itself, never the file it names.
    ASSERT_EQ(::symlink(victim.c_str(), local.file("rec.hdr").c_str()), 0);
    ASSERT_EQ(ftp.download("/cyto/rec.hdr", local.file("rec.hdr"), true), std::nullopt);
    EXPECT_EQ(outside.read("victim"), std::optional<std::string>("keep"));
    EXPECT_FALSE(std::filesystem::is_symlink(local.file("rec.hdr")));
    // A folder under the name is no file of ours: refused, said, and left.
    std::filesystem::create_directory(local.file("dir.raw"));
    const std::optional<std::string> refused = ftp.download("/cyto/rec.raw", local.file("dir.raw"), false);
    EXPECT_TRUE(says(refused, "Cannot write the file " + local.file("dir.raw"))) << refused.value_or("none");
    EXPECT_TRUE(std::filesystem::is_directory(local.file("dir.raw")));
    // What was in the way stays; nothing of the downloads is left beside it.
    std::vector<std::string> left;
    for (const std::string& name : local.list())
        if (!std::filesystem::is_symlink(local.file(name))) left.push_back(name);
    EXPECT_EQ(left, (std::vector<std::string>{"dir.raw", "rec.hdr", "rec.raw"}));
}

// A part a killed download left goes at a later download into its folder, as any stale
// temporary of the program does.
TEST_F(FtpHostileServerTest, APartAKilledDownloadLeftIsRemovedLater) {
    serve(ftpserver::kPlain);
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string stale = "rec.raw.tmp" + std::to_string(child) + "-0";
    local.write(stale, "half");
    const timespec old = {std::time(nullptr) - FileReplacement::kStaleAfterSeconds - 60, 0};
    const timespec when[2] = {old, old};
    ASSERT_EQ(::utimensat(AT_FDCWD, local.file(stale).c_str(), when, 0), 0);
    FtpConnection ftp(params());
    ASSERT_EQ(ftp.download("/cyto/rec.raw", local.file("rec.raw"), false), std::nullopt);
    EXPECT_EQ(local.list(), std::vector<std::string>{"rec.raw"});
}

// A server that announces no size and ends a transfer half-way as if it were whole: the
// size its listing gave tells the torn file, which never takes its name.
TEST_F(FtpHostileServerTest, ADownloadShorterThanItsListedSizeIsTorn) {
    serve(ftpserver::kShortRaw);
    FtpConnection ftp(params());
    FtpListing listing;
    ASSERT_EQ(ftp.list("/cyto", &listing), std::nullopt);
    std::optional<uint64_t> listed;
    for (const FtpEntry& e : listing.entries)
        if (e.name == "rec.raw") listed = e.size;
    ASSERT_EQ(listed, std::optional<uint64_t>(100000));
    local.write("rec.raw", "old");
    FtpDownload raw(local.file("rec.raw"));
    EXPECT_EQ(
        ftp.downloadPart("/cyto/rec.raw", raw, false, {}, kUnboundedDownload, listed),
        std::optional<std::string>(
            "The download of /cyto/rec.raw is torn: the FTP server listed 100000 bytes, 50000 arrived."));
    EXPECT_TRUE(raw.tempPath().empty());
    EXPECT_EQ(local.list(), std::vector<std::string>{"rec.raw"});
    EXPECT_EQ(local.read("rec.raw"), std::optional<std::string>("old"));
    EXPECT_TRUE(log.contains("is torn"));
    // Without a size from anywhere, what arrives is all there is to go by.
    ASSERT_EQ(ftp.downloadPart("/cyto/rec.raw", raw, false), std::nullopt);
    EXPECT_EQ(raw.size(), 50000u);
}

TEST_F(FtpHostileServerTest, ADownloadLargerThanItsBoundIsNotKept) {
    serve(ftpserver::kPlain);
    FtpConnection ftp(params());
    const std::optional<std::string> problem =
        ftp.download("/cyto/rec.raw", local.file("rec.raw"), false, {}, 4096);
    EXPECT_TRUE(says(problem, "sent more than 4096 bytes for /cyto/rec.raw")) << problem.value_or("none");
    EXPECT_TRUE(std::filesystem::is_empty(local.path()));
    ASSERT_EQ(ftp.download("/cyto/rec.hdr", local.file("rec.hdr"), true, {}, 4096), std::nullopt);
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
