// Cytoscan recordings fetched from a real FTP server on the loopback address into the
// working folder and imported; the dialog's listing, preview, refusals and failures. And the
// dialog against hostile servers: endless listings, trickles it shows a Stop for, a raw file
// dropped half-way, credentials with line breaks, links planted where the downloads go.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/framework/DocTemplate.h"
#include "platform/framework/Ui.h"
#include "platform/ftp/PasswordStore.h"
#include "shell/AppContext.h"
#include "support/FtpTestServer.h"
#include "support/InContext.h"
#include "support/ZBasicDocTestSupport.h"
#include "video/CytoscanDlgs.h"
#include "video/DynaCapDoc.h"
#include "video/FtpOpenDlg.h"

namespace {

class CytoscanFtpTest : public ZBasicDocFixture {
protected:
    void SetUp() override {
        videoTemplate.setContext(&context);
        if (!pyftpdlibAvailable())
            GTEST_SKIP() << "python3-pyftpdlib is not installed (scripts/deps installs it)";
        remote.write("cyto/rec.hdr",
                     "<?xml version=\"1.0\"?>\n<R>\n<WIDTH>4</WIDTH>\n<HEIGHT>2</HEIGHT>\n</R>\n");
        remote.write("cyto/rec.raw", std::string(4 * 2 * 2 * 5, '\x04'));
        std::filesystem::create_directories(dir.file("work"));
        setWorkingFolder(dir.file("work"));
        if (!servesAtOnce) return;
        remote.write("cyto/other.txt", "x");
        remote.write("cyto/lone.hdr", "<?xml?><WIDTH>4</WIDTH>");
        serve(ftpserver::kPlain);
    }
    void serve(const std::string& behaviour, const std::string& record = {}) {
        server = std::make_unique<FtpTestServer>(remote.path(), "cyto", "pw", behaviour, record);
        ASSERT_GT(server->port(), 0);
    }
    void connectTo(CFtpOpenDlg& d, const std::string& password = "pw") {
        d.m_server = "127.0.0.1";
        d.m_port = server->port();
        d.m_username = "cyto";
        d.m_password = password;
        d.m_connectSeconds = 5;
        d.m_silenceSeconds = 5;
    }
    // A new video document whose Open Cytoscan file takes the FTP road, where answer runs
    // the FTP dialog.
    CDynaCapDoc* newDocumentFetching(const std::function<int(CFtpOpenDlg&)>& answer) {
        auto* doc = dynamic_cast<CDynaCapDoc*>(videoTemplate.OpenDocumentFile(std::string()));
        script.answerDialog<COpenCytoscanDlg>(
            [](COpenCytoscanDlg& d) { d.m_source = COpenCytoscanDlg::kFtp; });
        script.dialogs.push_back(
            [answer](DialogData& data) { return answer(dynamic_cast<CFtpOpenDlg&>(data)); });
        return doc;
    }
    bool servesAtOnce = true;
    TempDir remote;
    std::unique_ptr<FtpTestServer> server;
    // Declared before the template, whose documents reach it as they go.
    AppContext context;
    CDocTemplate videoTemplate{10002, "\nVideo\n\nVideos (*.dvt)\n.dvt\n\n\n", RUNTIME_CLASS(CDynaCapDoc)};
};

TEST_F(CytoscanFtpTest, ARecordingFetchedFromTheDeviceOpensAsAVideo) {
    CDynaCapDoc* doc = newDocumentFetching([&](CFtpOpenDlg& d) {
        EXPECT_EQ(d.m_secondExt, "raw");
        EXPECT_EQ(d.m_headerExt, "hdr");
        connectTo(d);
        EXPECT_TRUE(d.Connect());
        std::vector<std::string> names;
        for (const FtpEntry& e : d.ListFolder("/cyto"))
            names.push_back(e.name);
        std::sort(names.begin(), names.end());
        // Only header files and folders are offered.
        EXPECT_EQ(names, (std::vector<std::string>{"lone.hdr", "rec.hdr"}));
        EXPECT_NE(d.preview().find("other.txt"), std::string::npos);
        d.Preview("/cyto/rec.hdr");
        EXPECT_EQ(d.selectedPath(), "/cyto/rec.hdr");
        EXPECT_NE(d.preview().find("WIDTH=4"), std::string::npos);
        return d.Open() ? IDOK : IDCANCEL;
    });
    ASSERT_NE(doc, nullptr);
    doc->OpenCytoscanFile();
    ASSERT_EQ(videoTemplate.documents().size(), 1u);
    EXPECT_TRUE(dir.exists("work/rec.hdr"));
    EXPECT_TRUE(dir.exists("work/rec.raw"));
    EXPECT_FALSE(dir.exists("work/rec.raw.part"));
    ASSERT_TRUE(doc->HasFrames());
    EXPECT_EQ(doc->Movie()->frameCount(), 5);
    EXPECT_EQ(doc->GetImage()->row(0)[0], 1); // 0x0404 >> 2 & 255
    EXPECT_EQ(doc->GetPathName(), dir.file("work") + "/rec");
    EXPECT_EQ(theProfile.GetString("ftp", "path", ""), "/cyto/rec.hdr");
    ASSERT_TRUE(doc->OnSaveDocument(dir.file("work/rec.dvt")));
    InContext<CDynaCapDoc> reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(dir.file("work/rec.dvt")));
    EXPECT_EQ(reopened.Movie()->frameCount(), 5);
    doc->OnCloseDocument();
}

TEST_F(CytoscanFtpTest, FailuresAreShownAndLeaveNoFiles) {
    CFtpOpenDlg d;
    d.m_localFolder = dir.file("work");
    d.m_secondExt = "raw";
    // No server.
    EXPECT_FALSE(d.Connect());
    EXPECT_EQ(script.lastMessage(), "Please enter a valid FTP URL");
    // A wrong password.
    connectTo(d, "nope");
    EXPECT_FALSE(d.Connect());
    EXPECT_EQ(script.lastMessage(), "The FTP server refused the user name or password.");
    EXPECT_FALSE(d.Connected());
    // A header without its raw file: the dialog stays, and neither file, whole or in part,
    // is on disk.
    connectTo(d);
    ASSERT_TRUE(d.Connect());
    d.Preview("/cyto/lone.hdr");
    EXPECT_FALSE(d.Open());
    EXPECT_TRUE(script.shown("error getting second file"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("work")));
    // Nothing previewed: Open does nothing.
    d.ClearSelection();
    EXPECT_FALSE(d.Open());
    EXPECT_FALSE(log.contains("nope"));
}

TEST_F(CytoscanFtpTest, ARecordingFetchedAgainReplacesItsPairOnlyWhenBothFilesArrived) {
    // An earlier download of the recording lies in the working folder.
    dir.write("work/rec.hdr", "old header");
    dir.write("work/rec.raw", "old raw");
    CFtpOpenDlg d;
    d.m_localFolder = dir.file("work");
    d.m_secondExt = "raw";
    connectTo(d);
    ASSERT_TRUE(d.Connect());
    // The raw download is stopped: the old pair stays as it was, with no part beside it.
    script.stopAfterChecks = 0;
    script.stopOnlyCaption = "rec.raw";
    d.Preview("/cyto/rec.hdr");
    EXPECT_FALSE(d.Open());
    EXPECT_TRUE(script.shown("error getting second file"));
    EXPECT_EQ(dir.read("work/rec.hdr"), std::optional<std::string>("old header"));
    EXPECT_EQ(dir.read("work/rec.raw"), std::optional<std::string>("old raw"));
    EXPECT_FALSE(dir.exists("work/rec.hdr.part"));
    EXPECT_FALSE(dir.exists("work/rec.raw.part"));
    // Both arrive: both replaced.
    script.stopAfterChecks.reset();
    d.Preview("/cyto/rec.hdr");
    EXPECT_TRUE(d.Open());
    EXPECT_NE(dir.read("work/rec.hdr")->find("<WIDTH>4</WIDTH>"), std::string::npos);
    EXPECT_EQ(dir.read("work/rec.raw"), std::optional<std::string>(std::string(4 * 2 * 2 * 5, '\x04')));
    EXPECT_FALSE(dir.exists("work/rec.hdr.part"));
    EXPECT_FALSE(dir.exists("work/rec.raw.part"));
}

// Two programs fetch one recording into one working folder at once: the second starts
// while the first one's raw file is on its way. Each download writes temporaries of its
// own, so both arrive whole, and both programs open the whole recording.
TEST_F(CytoscanFtpTest, TwoProgramsFetchingOneRecordingAtOnceBothOpenItWhole) {
    const auto fetch = [&](CFtpOpenDlg& d) {
        connectTo(d);
        EXPECT_TRUE(d.Connect());
        d.ListFolder("/cyto");
        d.Preview("/cyto/rec.hdr");
        return d.Open() ? IDOK : IDCANCEL;
    };
    CDynaCapDoc* first = newDocumentFetching(fetch);
    CDynaCapDoc* second = newDocumentFetching(fetch);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    bool secondRan = false;
    script.whileInProgress = [&](ScriptedUi::ProgressRecord& progress) {
        if (secondRan || progress.caption != "Downloading /cyto/rec.raw") return;
        secondRan = true;
        second->OpenCytoscanFile();
    };
    first->OpenCytoscanFile();
    script.whileInProgress = nullptr;
    EXPECT_TRUE(secondRan);
    EXPECT_TRUE(script.messages.empty()) << script.lastMessage();
    ASSERT_EQ(videoTemplate.documents().size(), 2u);
    for (CDynaCapDoc* doc : {first, second}) {
        ASSERT_TRUE(doc->HasFrames());
        EXPECT_EQ(doc->Movie()->frameCount(), 5);
        EXPECT_EQ(doc->GetImage()->row(0)[0], 1);
    }
    EXPECT_EQ(dir.read("work/rec.raw"), std::optional<std::string>(std::string(4 * 2 * 2 * 5, '\x04')));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("work")))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"rec.hdr", "rec.raw"}));
    first->OnCloseDocument();
    second->OnCloseDocument();
}

TEST_F(CytoscanFtpTest, TheSettingsDialogStoresAllButThePasswordInTheSettingsFile) {
    CFtpOpenDlg d;
    script.answerDialog<CFtpSettingsDlg>([&](CFtpSettingsDlg& s) {
        s.m_server = "127.0.0.1";
        s.m_port = server->port();
        s.m_username = "cyto";
        s.m_password = "pw";
        s.m_path = "/cyto";
    });
    d.OnSettings();
    EXPECT_TRUE(d.Connected());
    EXPECT_EQ(theProfile.GetString("ftp", "server", ""), "127.0.0.1");
    EXPECT_EQ(theProfile.GetString("ftp", "username", ""), "cyto");
    EXPECT_EQ(theProfile.GetString("ftp", "password", "none"), "none");
    // A password an older settings file holds in clear is taken where the store has none,
    // and leaves the settings file either way.
    struct Case {
        const char* user;
        const char* password; // what the dialog takes
    };
    for (const Case c : {Case{"cyto", "pw"}, Case{"someone", "0ld-secret"}}) {
        SCOPED_TRACE(c.user);
        theProfile.WriteString("ftp", "username", c.user);
        theProfile.WriteString("FTP", "Password", "0ld-secret");
        CFtpOpenDlg older;
        older.LoadSettings();
        EXPECT_EQ(older.m_password, c.password);
        EXPECT_EQ(theProfile.GetString("ftp", "password", "none"), "none");
        EXPECT_EQ(passwordStore().lookup("127.0.0.1", c.user), std::optional<std::string>(c.password));
        // The next dialog finds it in the store.
        CFtpOpenDlg later;
        later.LoadSettings();
        EXPECT_EQ(later.m_password, c.password);
    }
    EXPECT_FALSE(log.contains("0ld-secret"));
    theProfile.WriteString("ftp", "username", "cyto");
    // The next dialog of this session knows the password.
    CFtpOpenDlg next;
    next.LoadSettings();
    EXPECT_EQ(next.m_password, "pw");
    EXPECT_EQ(next.m_port, server->port());
}

// Each test starts the server that behaves as it needs.
class CytoscanFtpHostileTest : public CytoscanFtpTest {
protected:
    CytoscanFtpHostileTest() { servesAtOnce = false; }
    void connectTo(CFtpOpenDlg& d) {
        CytoscanFtpTest::connectTo(d);
        d.m_localFolder = dir.file("work");
        d.m_secondExt = "raw";
    }
    std::vector<std::string> namesInWorkFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.file("work")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    bool progressShown(const std::string& caption) const {
        for (const auto& p : script.progresses)
            if (p->caption == caption && p->closed && p->checks > 1) return true;
        return false;
    }
};

TEST_F(CytoscanFtpHostileTest, AnEndlessListingIsRefusedWithItsCause) {
    serve(ftpserver::kEndlessListing);
    CFtpOpenDlg d;
    connectTo(d);
    EXPECT_FALSE(d.Connect());
    EXPECT_FALSE(d.Connected());
    EXPECT_EQ(
        script.lastMessage(),
        "The FTP server sent more than 32 MB for the folder /, more than is allowed for it; the transfer "
        "was ended.");
}

TEST_F(CytoscanFtpHostileTest, ATrickleRunsUnderAProgressWindowAndEndsBySpeedDeadlineOrStop) {
    serve(ftpserver::kTrickle);
    struct Case {
        const char* name;
        long lowSpeedBytes, silenceSeconds, stepSeconds;
        std::optional<int> stopAfter;
        const char* message;
    };
    const Case cases[] = {
        {"too slow", 1024, 2, 60, std::nullopt, "The FTP server sent the folder / too slowly"},
        {"past the deadline", 1, 30, 1, std::nullopt,
         "The FTP server did not finish the folder / within 1 s."},
        {"stopped", 1024, 30, 60, 3, "The transfer of the folder / was stopped."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script.progresses.clear();
        script.stopAfterChecks = c.stopAfter;
        CFtpOpenDlg d;
        connectTo(d);
        d.m_lowSpeedBytes = c.lowSpeedBytes;
        d.m_silenceSeconds = c.silenceSeconds;
        d.m_stepSeconds = c.stepSeconds;
        EXPECT_FALSE(d.Connect());
        EXPECT_EQ(script.lastMessage().rfind(c.message, 0), 0u) << script.lastMessage();
        // The wait went on in a progress window with Stop, which was served while it lasted.
        EXPECT_TRUE(progressShown("Connecting to 127.0.0.1"));
    }
}

TEST_F(CytoscanFtpHostileTest, APreviewThatTricklesEndsBySpeedOrStop) {
    serve(ftpserver::kTrickleFiles);
    CFtpOpenDlg d;
    connectTo(d);
    d.m_silenceSeconds = 2;
    ASSERT_TRUE(d.Connect());
    d.Preview("/cyto/rec.hdr");
    EXPECT_EQ(script.lastMessage().rfind("The FTP server sent /cyto/rec.hdr too slowly", 0), 0u)
        << script.lastMessage();
    EXPECT_TRUE(d.selectedPath().empty());
    EXPECT_TRUE(progressShown("Reading /cyto/rec.hdr"));
    // Stopped: said so, and nothing is selected for Open.
    d.m_silenceSeconds = 30;
    script.stopAfterChecks = 2;
    d.Preview("/cyto/rec.hdr");
    EXPECT_EQ(script.lastMessage(), "The transfer of /cyto/rec.hdr was stopped.");
    EXPECT_TRUE(d.selectedPath().empty());
    EXPECT_FALSE(d.Open());
}

TEST_F(CytoscanFtpHostileTest, ARawFileDroppedHalfWayKeepsTheOldPairAndSaysWhy) {
    serve(ftpserver::kDropRaw);
    dir.write("work/rec.hdr", "old header");
    dir.write("work/rec.raw", "old raw");
    CFtpOpenDlg d;
    connectTo(d);
    ASSERT_TRUE(d.Connect());
    d.Preview("/cyto/rec.hdr");
    ASSERT_EQ(d.selectedPath(), "/cyto/rec.hdr");
    EXPECT_FALSE(d.Open());
    EXPECT_EQ(script.lastMessage(),
              "error getting second file\nThe transfer of /cyto/rec.raw was cut after 40 "
              "bytes: Transferred a partial file.");
    EXPECT_EQ(dir.read("work/rec.hdr"), std::optional<std::string>("old header"));
    EXPECT_EQ(dir.read("work/rec.raw"), std::optional<std::string>("old raw"));
    EXPECT_EQ(namesInWorkFolder(), (std::vector<std::string>{"rec.hdr", "rec.raw"}));
}

// A server that announces no size and ends a raw file half-way as if it were whole: the
// size its listing gave, the frames its header gives, or a frame cut off tells the torn
// file, which never takes its name; the pair downloaded before stays.
TEST_F(CytoscanFtpHostileTest, ATornRawFileNeverTakesItsName) {
    struct Case {
        const char* stem;
        const char* counted; // the header's NUMBER_OF_FRAMES element, or none
        int frames;          // on the server; half its bytes arrive
        bool listed;         // the folder was listed before the download
        const char* says;
    };
    const Case cases[] = {
        {"listed", "", 6, true,
         "The download of /cyto/listed.raw is torn: the FTP server listed 96 bytes, 48 arrived."},
        {"counted", "<NUMBER_OF_FRAMES>6</NUMBER_OF_FRAMES>", 6, false,
         "The file /cyto/counted.raw that arrived is not the whole recording: it holds 3 frames of 4 x 2 "
         "pixels, fewer than the 6 its header gives."},
        {"cut", "", 5, false,
         "The file /cyto/cut.raw that arrived is not the whole recording: it holds 2 frames of 4 x 2 pixels "
         "and 8 bytes of one more: it was cut short."},
    };
    for (const Case& c : cases) {
        const std::string stem = c.stem;
        remote.write("cyto/" + stem + ".hdr",
                     "<?xml version=\"1.0\"?>\n<R>\n<WIDTH>4</WIDTH>\n<HEIGHT>2</HEIGHT>" +
                         std::string(c.counted) + "\n</R>\n");
        remote.write("cyto/" + stem + ".raw", std::string(4 * 2 * 2 * size_t(c.frames), '\x04'));
        dir.write("work/" + stem + ".hdr", "old header");
        dir.write("work/" + stem + ".raw", "old raw");
    }
    serve(ftpserver::kShortRaw);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        const std::string stem = c.stem;
        CFtpOpenDlg d;
        connectTo(d);
        ASSERT_TRUE(d.Connect());
        if (c.listed) d.ListFolder("/cyto");
        d.Preview("/cyto/" + stem + ".hdr");
        EXPECT_FALSE(d.Open());
        EXPECT_EQ(script.lastMessage(), "error getting second file\n" + std::string(c.says));
        EXPECT_TRUE(log.contains(c.says));
        EXPECT_EQ(dir.read("work/" + stem + ".hdr"), std::optional<std::string>("old header"));
        EXPECT_EQ(dir.read("work/" + stem + ".raw"), std::optional<std::string>("old raw"));
    }
    std::vector<std::string> expected;
    for (const Case& c : cases)
        for (const char* ext : {".hdr", ".raw"})
            expected.push_back(c.stem + std::string(ext));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesInWorkFolder(), expected);
}

TEST_F(CytoscanFtpHostileTest, APasswordWithALineBreakNeverReachesTheServer) {
    const std::string record = dir.file("commands.txt");
    serve(ftpserver::kPlain, record);
    // Typed in the settings dialog: refused there.
    CFtpSettingsDlg typed;
    typed.m_password = "pw\r\nMKD evil";
    ASSERT_TRUE(typed.validate().has_value());
    EXPECT_EQ(typed.validate()->rfind("The FTP password holds a control character", 0), 0u);
    // From anywhere else: refused before anything is sent.
    CFtpOpenDlg d;
    connectTo(d);
    d.m_password = "pw\r\nMKD evil";
    EXPECT_FALSE(d.Connect());
    EXPECT_EQ(script.lastMessage().rfind("The FTP password holds a control character", 0), 0u)
        << script.lastMessage();
    EXPECT_FALSE(dir.exists("commands.txt"));
    EXPECT_FALSE(log.contains("MKD evil"));
    d.m_password = "pw";
    ASSERT_TRUE(d.Connect());
    const std::string received = dir.read("commands.txt").value_or("");
    EXPECT_NE(received.find("PASS pw\n"), std::string::npos) << received;
    EXPECT_EQ(received.find("MKD"), std::string::npos) << received;
}

TEST_F(CytoscanFtpHostileTest, LinksPlantedWhereTheDownloadsGoAreNotFollowed) {
    serve(ftpserver::kPlain);
    TempDir outside;
    outside.write("hdr", "keep header");
    outside.write("raw", "keep raw");
    // Where downloads once kept their parts, and under the names of the files themselves.
    ASSERT_EQ(::symlink(outside.file("hdr").c_str(), dir.file("work/rec.hdr.part").c_str()), 0);
    ASSERT_EQ(::symlink(outside.file("raw").c_str(), dir.file("work/rec.raw.part").c_str()), 0);
    ASSERT_EQ(::symlink(outside.file("hdr").c_str(), dir.file("work/rec.hdr").c_str()), 0);
    ASSERT_EQ(::symlink(outside.file("raw").c_str(), dir.file("work/rec.raw").c_str()), 0);
    CFtpOpenDlg d;
    connectTo(d);
    ASSERT_TRUE(d.Connect());
    d.Preview("/cyto/rec.hdr");
    ASSERT_TRUE(d.Open());
    EXPECT_EQ(outside.read("hdr"), std::optional<std::string>("keep header"));
    EXPECT_EQ(outside.read("raw"), std::optional<std::string>("keep raw"));
    EXPECT_EQ(dir.read("work/rec.raw"), std::optional<std::string>(std::string(4 * 2 * 2 * 5, '\x04')));
    EXPECT_NE(dir.read("work/rec.hdr")->find("<WIDTH>4</WIDTH>"), std::string::npos);
    EXPECT_FALSE(std::filesystem::is_symlink(dir.file("work/rec.hdr")));
    EXPECT_FALSE(std::filesystem::is_symlink(dir.file("work/rec.raw")));
    // The links that are no downloads' are left as they were, and nothing else is there.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("work/rec.raw.part")));
    EXPECT_EQ(namesInWorkFolder(),
              (std::vector<std::string>{"rec.hdr", "rec.hdr.part", "rec.raw", "rec.raw.part"}));
}

TEST_F(CytoscanFtpHostileTest, AHeaderLargerThanAHeaderCanBeIsNotFetched) {
    remote.write("cyto/big.hdr",
                 "<?xml version=\"1.0\"?>\n<WIDTH>4</WIDTH>\n" + std::string(kMaxCytoscanHeaderBytes, ' '));
    remote.write("cyto/big.raw", std::string(16, 'r'));
    serve(ftpserver::kPlain);
    CFtpOpenDlg d;
    connectTo(d);
    ASSERT_TRUE(d.Connect());
    // Its head is shown as any header's.
    d.Preview("/cyto/big.hdr");
    EXPECT_NE(d.preview().find("WIDTH=4"), std::string::npos);
    EXPECT_FALSE(d.Open());
    EXPECT_EQ(script.lastMessage(),
              "error getting file\nThe FTP server sent more than 1 MB for /cyto/big.hdr, more "
              "than is allowed for it; the transfer was ended.");
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("work")));
}

// Names that only look odd: blanks a name starts with are its own, and dots inside a name
// are no parent folder (only a whole ".." would be).
TEST_F(CytoscanFtpHostileTest, RecordingsWithOddButHarmlessNamesArriveUnderThoseNames) {
    const std::string names[] = {" lead", "a..b"};
    for (const std::string& stem : names) {
        remote.write("cyto/" + stem + ".hdr",
                     "<?xml version=\"1.0\"?>\n<R>\n<WIDTH>4</WIDTH>\n<HEIGHT>2</HEIGHT>\n</R>\n");
        remote.write("cyto/" + stem + ".raw", std::string(4 * 2 * 2 * 3, '\x08'));
    }
    serve(ftpserver::kPlain);
    for (const std::string& stem : names) {
        SCOPED_TRACE(stem);
        script.messages.clear();
        CDynaCapDoc* doc = newDocumentFetching([&](CFtpOpenDlg& d) {
            connectTo(d);
            EXPECT_TRUE(d.Connect());
            std::vector<std::string> listed;
            for (const FtpEntry& e : d.ListFolder("/cyto"))
                listed.push_back(e.name);
            EXPECT_NE(std::find(listed.begin(), listed.end(), stem + ".hdr"), listed.end());
            d.Preview("/cyto/" + stem + ".hdr");
            EXPECT_NE(d.preview().find("WIDTH=4"), std::string::npos);
            return d.Open() ? IDOK : IDCANCEL;
        });
        ASSERT_NE(doc, nullptr);
        doc->OpenCytoscanFile();
        EXPECT_TRUE(script.messages.empty()) << script.lastMessage();
        EXPECT_TRUE(dir.exists("work/" + stem + ".hdr"));
        EXPECT_TRUE(dir.exists("work/" + stem + ".raw"));
        ASSERT_TRUE(doc->HasFrames());
        EXPECT_EQ(doc->Movie()->frameCount(), 3);
        EXPECT_EQ(doc->GetPathName(), dir.file("work") + "/" + stem);
        doc->OnCloseDocument();
    }
}

TEST(FtpItemPathTest, PathsOfTreeItems) {
    EXPECT_EQ(ftpItemPath({"/"}), "/");
    EXPECT_EQ(ftpItemPath({"/", "A"}), "/A");
    EXPECT_EQ(ftpItemPath({"/", "A", "B"}), "/A/B");
}

} // namespace
