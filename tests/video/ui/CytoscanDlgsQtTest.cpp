// The Cytoscan dialogs on Qt, run through QtUi as the document runs them: the choice of
// source, the FTP settings with a hidden password, and the remote-file dialog against a
// real FTP server on the loopback address (tree, lazy listing, preview, Open).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "platform/framework/qt/QtUi.h"
#include "support/FtpTestServer.h"
#include "support/ModalDialog.h"
#include "support/QtTestEnvironment.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "video/CytoscanDlgs.h"
#include "video/FtpOpenDlg.h"
#include "video/ui/DynamicViews.h"

namespace {

// The constructor registers the dynamic views before each test. ScopedUi installs user for the
// fixture's lifetime, so the messages a dialog shows are recorded in user and can be checked with
// user.shown.
class CytoscanDlgsQt : public ::testing::Test {
protected:
    CytoscanDlgsQt() { registerDynamicViews(); }
    ScriptedUi user;
    ScopedUi installed{user};
};

TEST_F(CytoscanDlgsQt, TheSourceChoiceStartsOnThisComputerAndTakesTheFtpChoice) {
    // The test runs twice: once keeping the choice that starts checked, and once switching to the
    // FTP button. Each pick must map to the matching m_source value.
    for (const char* pick : {"local", "ftp"}) {
        COpenCytoscanDlg data;
        const int code = runModalDialog(data, [&](QDialog& d) {
            EXPECT_EQ(d.windowTitle().toStdString(), "Open Cytoscan file");
            auto* local = d.findChild<QRadioButton*>(QStringLiteral("local"));
            ASSERT_NE(local, nullptr);
            EXPECT_TRUE(local->isChecked());
            EXPECT_EQ(local->text().toStdString(), "On My Computer or Network Neighborhood");
            d.findChild<QRadioButton*>(QString::fromLatin1(pick))->setChecked(true);
            d.accept();
        });
        EXPECT_EQ(code, IDOK);
        EXPECT_EQ(data.m_source,
                  std::string(pick) == "ftp" ? COpenCytoscanDlg::kFtp : COpenCytoscanDlg::kLocal);
    }
}

// A port of 70000 lies outside 1 to 65535, so the first accept is refused with a message and the
// dialog stays open until a valid port is typed.
TEST_F(CytoscanDlgsQt, TheSettingsHideThePasswordAndRefuseABadPort) {
    CFtpSettingsDlg data;
    data.m_password = "pw";
    const int code = runModalDialog(data, [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "FTP Settings");
        auto* password = d.findChild<QLineEdit*>(QStringLiteral("password"));
        ASSERT_NE(password, nullptr);
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        d.findChild<QLineEdit*>(QStringLiteral("port"))->setText(QStringLiteral("70000"));
        d.accept();
        EXPECT_TRUE(d.isVisible()); // refused
        d.findChild<QLineEdit*>(QStringLiteral("port"))->setText(QStringLiteral("2121"));
        d.findChild<QLineEdit*>(QStringLiteral("server"))->setText(QStringLiteral("10.0.0.9"));
        d.accept();
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_TRUE(user.shown("The port must be a number from 1 to 65535."));
    EXPECT_EQ(data.m_port, 2121);
    EXPECT_EQ(data.m_server, "10.0.0.9");
}

TEST_F(CytoscanDlgsQt, TheRemoteFileDialogBrowsesPreviewsAndFetches) {
    if (!pyftpdlibAvailable())
        GTEST_SKIP() << "python3-pyftpdlib is not installed (scripts/deps installs it)";
    // remote is the folder the FTP server serves, and local receives what Open fetches.
    TempDir remote, local;
    // One frame of 4 x 2 samples.
    remote.write("cyto/rec.hdr", "<?xml version=\"1.0\"?>\n<WIDTH>4</WIDTH>\n<HEIGHT>2</HEIGHT>\n");
    // Sixteen bytes for the 4 x 2 samples declared in the header, two bytes each.
    remote.write("cyto/rec.raw", std::string(16, 'r'));
    // The server serves remote.path() to the user "cyto" with password "pw". A port above 0 shows
    // that it started.
    FtpTestServer server(remote.path(), "cyto", "pw");
    ASSERT_GT(server.port(), 0);
    CFtpOpenDlg data;
    data.m_server = "127.0.0.1";
    data.m_port = server.port();
    data.m_username = "cyto";
    data.m_password = "pw";
    // m_path is the remembered file the dialog walks to after connecting. m_secondExt makes Open
    // fetch the companion "rec.raw" beside "rec.hdr".
    data.m_path = "/cyto/rec.hdr";
    data.m_secondExt = "raw";
    data.m_localFolder = local.path();
    const int code = runModalDialog(data, [&](QDialog& d) {
        auto* tree = d.findChild<QTreeWidget*>(QStringLiteral("tree"));
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        // Before Connect is pressed the tree holds only a placeholder item.
        EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), "No FTP connection.");
        d.findChild<QPushButton*>(QStringLiteral("connect"))->click();
        // The remembered path is walked: the folder opened, the file selected and previewed.
        ASSERT_EQ(tree->topLevelItem(0)->text(0).toStdString(), "/");
        QTreeWidgetItem* current = tree->currentItem();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->text(0).toStdString(), "rec.hdr");
        EXPECT_TRUE(current->font(0).bold());
        auto* preview = d.findChild<QPlainTextEdit*>(QStringLiteral("preview"));
        // The file holds <WIDTH>4</WIDTH>, yet the preview shows "WIDTH=4", so the preview shows
        // the header's fields rather than its raw text.
        EXPECT_NE(preview->toPlainText().toStdString().find("WIDTH=4"), std::string::npos);
        // Open downloads both files into m_localFolder, ends the dialog with IDOK and leaves
        // m_path as the file chosen.
        d.findChild<QPushButton*>(QStringLiteral("open"))->click();
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(data.m_path, "/cyto/rec.hdr");
    EXPECT_TRUE(local.exists("rec.hdr"));
    EXPECT_TRUE(local.exists("rec.raw"));
}

} // namespace
