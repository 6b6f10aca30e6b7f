// Cytoscan recordings fetched from a real FTP server on the loopback address into the
// working folder and imported; the dialog's listing, preview, refusals and failures.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/framework/DocTemplate.h"
#include "platform/framework/Ui.h"
#include "platform/ftp/PasswordStore.h"
#include "support/FtpTestServer.h"
#include "support/ZBasicDocTestSupport.h"
#include "video/CytoscanDlgs.h"
#include "video/DynaCapDoc.h"
#include "video/FtpOpenDlg.h"

namespace {

class CytoscanFtpTest : public ZBasicDocFixture {
protected:
    void SetUp() override {
        if (!pyftpdlibAvailable())
            GTEST_SKIP() << "python3-pyftpdlib is not installed (scripts/deps installs it)";
        remote.write("cyto/rec.hdr",
                     "<?xml version=\"1.0\"?>\n<R>\n<WIDTH>4</WIDTH>\n<HEIGHT>2</HEIGHT>\n</R>\n");
        remote.write("cyto/rec.raw", std::string(4 * 2 * 2 * 5, '\x04'));
        remote.write("cyto/other.txt", "x");
        remote.write("cyto/lone.hdr", "<?xml?><WIDTH>4</WIDTH>");
        server = std::make_unique<FtpTestServer>(remote.path(), "cyto", "pw");
        ASSERT_GT(server->port(), 0);
        std::filesystem::create_directories(dir.file("work"));
        setWorkingFolder(dir.file("work"));
    }
    void connectTo(CFtpOpenDlg& d, const std::string& password = "pw") {
        d.m_server = "127.0.0.1";
        d.m_port = server->port();
        d.m_username = "cyto";
        d.m_password = password;
        d.m_connectSeconds = 5;
        d.m_silenceSeconds = 5;
    }
    TempDir remote;
    std::unique_ptr<FtpTestServer> server;
};

TEST_F(CytoscanFtpTest, ARecordingFetchedFromTheDeviceOpensAsAVideo) {
    CDocTemplate videoTemplate(10002, "\nVideo\n\nVideos (*.dvt)\n.dvt\n\n\n", RUNTIME_CLASS(CDynaCapDoc));
    auto* doc = dynamic_cast<CDynaCapDoc*>(videoTemplate.OpenDocumentFile(std::string()));
    ASSERT_NE(doc, nullptr);
    script.answerDialog<COpenCytoscanDlg>([](COpenCytoscanDlg& d) { d.m_source = COpenCytoscanDlg::kFtp; });
    script.dialogs.push_back([&](DialogData& data) {
        auto& d = dynamic_cast<CFtpOpenDlg&>(data);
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
    CDynaCapDoc reopened;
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

TEST(FtpItemPathTest, PathsOfTreeItems) {
    EXPECT_EQ(ftpItemPath({"/"}), "/");
    EXPECT_EQ(ftpItemPath({"/", "A"}), "/A");
    EXPECT_EQ(ftpItemPath({"/", "A", "B"}), "/A/B");
}

} // namespace
