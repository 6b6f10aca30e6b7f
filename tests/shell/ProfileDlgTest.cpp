// The Select Profile dialog over a temporary program folder: listing, add copy,
// remove, reset to default, the names it refuses, the choice start-up takes when asked
// to offer one, and the normal start that does not.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/profile/ProfileIni.h"
#include "shell/InputDlg.h"
#include "shell/SelectProfileDlg.h"
#include "shell/VantrelApp.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

// Reads the whole file in binary mode, so line ends come back byte for byte; a file that cannot be
// opened gives an empty string.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
bool exists(const std::string& path) {
    return std::filesystem::exists(path);
}

// Each test gets a fresh folder with the program's own vantrel.ini, one extra profile "Lab 2", the
// default file and a .txt file. SetUp calls OnInitDialog, so names() already reflects that folder.
class ProfileDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        data.folder = dir.path() + "/";
        data.programName = "vantrel";
        data.defaultSettingsPath = dir.write("vantrel.def", "[Settings]\ndefault=1\n");
        dir.write("vantrel.ini", "[Settings]\nown=1\n");
        dir.write("Lab 2.ini", "[Settings]\nlab=2\n");
        // A file that does not end in .ini, which the listing in the first test shows is left out.
        dir.write("notes.txt", "not a profile");
        dlg.OnInitDialog();
    }
    // Queues the answer for the next CInputDlg the dialog shows. It checks that the prompt is
    // right and the field starts empty, then types the name as if the user had entered it.
    void answerName(const std::string& name) {
        script.answerDialog<CInputDlg>([name](CInputDlg& d) {
            EXPECT_EQ(d.m_prompt, "New profile name");
            EXPECT_EQ(d.m_value, "");
            d.m_value = name;
        });
    }
    TempDir dir;
    ScriptedUi script;
    // Declared after script, so it is destroyed first and the scripted UI is uninstalled while
    // script still exists.
    ScopedUi installed{script};
    SelectProfileData data;
    // Declared after data because the dialog is constructed with a reference to it.
    CSelectProfileDlg dlg{data};
};

} // namespace

// The program's own vantrel.ini is listed as "normal" and sorts after "Lab 2".
TEST_F(ProfileDlgTest, ListsProfilesWithTheProgramsOwnAsNormal) {
    EXPECT_EQ(dlg.names(), (std::vector<std::string>{"Lab 2", "normal"}));
}

TEST_F(ProfileDlgTest, AddCopyCopiesTheSelectionAndSelectsTheNewName) {
    dlg.m_selected = "normal";
    answerName("Clinic");
    dlg.OnAddCopy();
    EXPECT_EQ(readAll(dir.file("Clinic.ini")), "[Settings]\nown=1\n");
    EXPECT_EQ(dlg.names(), (std::vector<std::string>{"Clinic", "Lab 2", "normal"}));
    EXPECT_EQ(dlg.m_selected, "Clinic");

    dlg.m_selected = "Lab 2";
    answerName("Lab 3");
    dlg.OnAddCopy();
    EXPECT_EQ(readAll(dir.file("Lab 3.ini")), "[Settings]\nlab=2\n");
}

// With nothing selected there is no file to copy, so the new name is only added to the list and
// selected: three names, no Empty.ini.
TEST_F(ProfileDlgTest, AddCopyWithoutSelectionListsTheNameOnly) {
    answerName("Empty");
    dlg.OnAddCopy();
    EXPECT_FALSE(exists(dir.file("Empty.ini")));
    EXPECT_EQ(dlg.m_selected, "Empty");
    EXPECT_EQ(dlg.names().size(), 3u);
}

TEST_F(ProfileDlgTest, AddCopyRefusesNamesThatOverwriteOrEscape) {
    // The refused names are an existing profile in any letter case, the reserved "normal" and the
    // program name, the empty name, and names with a separator or a drive colon that would leave
    // the folder.
    const char* const refused[] = {"Lab 2",        "lab 2", "normal", "vantrel", "",
                                   "../elsewhere", "a/b",   "a\\b",   "c:x"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        // The selection is set again on every pass, so each refused name would otherwise have a
        // profile to copy.
        dlg.m_selected = "Lab 2";
        const size_t before = script.messages.size();
        answerName(name);
        dlg.OnAddCopy();
        // Each refusal shows exactly one message and leaves the list as it was.
        EXPECT_EQ(script.messages.size(), before + 1);
        EXPECT_EQ(dlg.names(), (std::vector<std::string>{"Lab 2", "normal"}));
    }
    EXPECT_EQ(readAll(dir.file("Lab 2.ini")), "[Settings]\nlab=2\n");
    EXPECT_EQ(readAll(dir.file("vantrel.ini")), "[Settings]\nown=1\n");
    EXPECT_FALSE(exists(dir.path() + "/../elsewhere.ini"));

    // Cancel does nothing and says nothing.
    const size_t before = script.messages.size();
    // Cancelling the name prompt adds no message at all.
    script.cancelDialog<CInputDlg>();
    dlg.OnAddCopy();
    EXPECT_EQ(script.messages.size(), before);
}

// The existing .bak is overwritten by the removed profile. "normal" is never removed, and a
// freshly opened dialog confirms the change is on disk.
TEST_F(ProfileDlgTest, RemoveMovesTheProfileToItsBackupAndKeepsNormal) {
    dir.write("Lab 2.bak", "older backup");
    dlg.m_selected = "Lab 2";
    dlg.OnRemove();
    EXPECT_FALSE(exists(dir.file("Lab 2.ini")));
    EXPECT_EQ(readAll(dir.file("Lab 2.bak")), "[Settings]\nlab=2\n");
    EXPECT_EQ(dlg.names(), (std::vector<std::string>{"normal"}));

    dlg.m_selected = "normal";
    dlg.OnRemove();
    EXPECT_TRUE(exists(dir.file("vantrel.ini")));

    CSelectProfileDlg reopened{data};
    reopened.OnInitDialog();
    EXPECT_EQ(reopened.names(), (std::vector<std::string>{"normal"}));
}

TEST_F(ProfileDlgTest, ResetToDefaultBacksUpAndCopiesTheDefaults) {
    dlg.m_selected = "normal";
    // The current vantrel.ini goes to vantrel.bak first, then the default file's contents replace
    // it; the list of names does not change.
    dlg.OnResetToDefault();
    EXPECT_EQ(readAll(dir.file("vantrel.bak")), "[Settings]\nown=1\n");
    EXPECT_EQ(readAll(dir.file("vantrel.ini")), "[Settings]\ndefault=1\n");
    EXPECT_EQ(dlg.names(), (std::vector<std::string>{"Lab 2", "normal"}));

    // Without a default file the profile stays where it is.
    std::filesystem::remove(data.defaultSettingsPath);
    dlg.m_selected = "Lab 2";
    dlg.OnResetToDefault();
    // With the default file gone, a message that it cannot be read is shown and Lab 2.ini keeps
    // its contents.
    EXPECT_TRUE(script.shown("cannot be read"));
    EXPECT_EQ(readAll(dir.file("Lab 2.ini")), "[Settings]\nlab=2\n");
}

TEST_F(ProfileDlgTest, StartUpUsesTheChosenProfile) {
    CVantrelApp app;
    // With true, SetupPaths shows the selection dialog; the scripted answer picks "Lab 2" and
    // confirms, which fills the data SetupPaths reads back.
    script.answerDialog<SelectProfileData>([](SelectProfileData& d) {
        CSelectProfileDlg shown{d};
        shown.OnInitDialog();
        shown.m_selected = "Lab 2";
        shown.OnOK();
    });
    ASSERT_TRUE(app.SetupPaths(true, dir.file("vantrel")));
    EXPECT_EQ(app.m_settingsPath, dir.file("Lab 2.ini"));
    // Clears the path SetupPaths gave the shared profile, so it does not point into this test's
    // temporary folder afterwards.
    theProfile.SetPath("");

    script.cancelDialog<SelectProfileData>();
    // Cancelling the selection makes SetupPaths fail.
    EXPECT_FALSE(app.SetupPaths(true, dir.file("vantrel")));
}

// The normal start offers no choice of profile: it reads the program's own settings
// file, and the README and the manual do not promise otherwise.
TEST_F(ProfileDlgTest, TheNormalStartReadsTheOwnSettingsAndTheDocsSaySo) {
    CVantrelApp app;
    ASSERT_TRUE(app.SetupPaths(false, dir.file("vantrel")));
    EXPECT_EQ(app.m_settingsPath, dir.file("vantrel.ini"));
    // No dialog of any kind was shown on the normal start.
    EXPECT_TRUE(script.dialogsShown.empty());
    theProfile.SetPath("");
    for (const std::string& doc : {std::string(VANTREL_RES_DIR) + "/help/index.html",
                                   std::string(VANTREL_RES_DIR) + "/../README.md"}) {
        const std::string text = readAll(doc);
        // readAll gives an empty string for a missing file, and the find checks below would then
        // pass on nothing, so emptiness is checked first.
        ASSERT_FALSE(text.empty()) << doc;
        EXPECT_EQ(text.find("settings profiles"), std::string::npos) << doc;
        EXPECT_NE(text.find("not read"), std::string::npos)
            << doc << " says what becomes of other .ini files";
    }
}
