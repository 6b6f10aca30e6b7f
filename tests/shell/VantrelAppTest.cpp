// The application object's program files, settings table and working directory.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/profile/ProfileIni.h"
#include "shell/SelectProfileData.h"
#include "shell/Settings.h"
#include "shell/VantrelApp.h"
#include "signal/DopplerSettings.h"
#include "support/ScriptedUi.h"
#include "support/SettingsOwners.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Answers the Select Profile dialog from the test's script and keeps what it was given.
class ProfileUi : public NullUi {
public:
    // These are what DoModal returns and what it writes back as the chosen profile name; tests set
    // both before each SetupPaths call.
    int result = IDOK;
    std::string answer;
    // A copy of the last Select Profile data received, so tests can check what SetupPaths offered.
    // calls counts every DoModal, including those for other dialogs, which are cancelled and not
    // recorded.
    std::optional<SelectProfileData> seen;
    int calls = 0;

    int DoModal(DialogData& data) override {
        ++calls;
        auto* profile = dynamic_cast<SelectProfileData*>(&data);
        if (!profile) return IDCANCEL;
        seen = *profile;
        profile->profileName = answer;
        return result;
    }
};

// Runs start-up on a program file in a temporary folder.
class TestApp : public CVantrelApp {
public:
    // The override lets a test place the program inside its temporary folder, and resetting it
    // makes the application see no program path at all.
    std::optional<std::string> path;
    std::optional<std::string> programPath() const override { return path; }
    // Calls the base class's own lookup, bypassing the override.
    std::optional<std::string> realProgramPath() const { return CVantrelApp::programPath(); }
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Some tests change the current directory, so it is saved here and restored in TearDown,
        // keeping later tests unaffected.
        savedFolder = fs::current_path();
        app.path = dir.file("vantrel");
    }
    void TearDown() override { fs::current_path(savedFolder); }
    // Start-up on an ini file of this text.
    void startWith(const std::string& ini) {
        // The ini file is written before SetupPaths, so the folder already has its settings file
        // when paths are set up; LoadSettings then reads this text.
        dir.write("vantrel.ini", ini);
        ASSERT_TRUE(app.SetupPaths(false));
        app.LoadSettings();
    }

    TempDir dir;
    ProfileUi fakeUi;
    // Declared after fakeUi, so the fake is built before it is installed, and the installation is
    // undone before the fake is destroyed.
    ScopedUi installed{fakeUi};
    TestApp app;
    fs::path savedFolder;
};

TEST_F(AppTest, ProgramFilesBesideTheProgram) {
    ASSERT_TRUE(app.SetupPaths(false));
    // Every program file shares the program's folder and file name and differs only in extension;
    // theProgramFolder keeps its trailing slash.
    const std::string folder = dir.path() + "/";
    EXPECT_EQ(theProgramFolder, folder);
    EXPECT_EQ(app.m_settingsPath, folder + "vantrel.ini");
    EXPECT_EQ(app.m_defaultSettingsPath, folder + "vantrel.def");
    EXPECT_EQ(theProfile.GetPath(), folder + "vantrel.ini");
    EXPECT_EQ(theHardwareProfile.GetPath(), folder + "vantrel.HW");
    EXPECT_EQ(theLogFileName, folder + "vantrel.log");
}

TEST_F(AppTest, ExtensionIsCutFromTheFileNameOnly) {
    struct Case {
        std::string program, stem;
    };
    const std::string base = dir.path();
    // A dot in a folder name is left alone: only the extension of the last path component is
    // replaced, so vantrel.exe gives vantrel.ini.
    const Case cases[] = {
        {base + "/vantrel-4.6/bin/vantrel", base + "/vantrel-4.6/bin/vantrel"},
        {base + "/bin/vantrel.exe", base + "/bin/vantrel"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(app.SetupPaths(false, c.program));
        EXPECT_EQ(app.m_settingsPath, c.stem + ".ini") << c.program;
        EXPECT_EQ(theLogFileName, c.stem + ".log") << c.program;
    }
}

TEST_F(AppTest, NoProgramPathSetsNothing) {
    // With no program path, SetupPaths still succeeds but leaves every path as it was and shows no
    // dialog.
    app.path.reset();
    theProfile.SetPath(dir.file("before.ini"));
    theHardwareProfile.SetPath(dir.file("before.HW"));
    theLogFileName = dir.file("before.log");
    EXPECT_TRUE(app.SetupPaths(true));
    EXPECT_EQ(theProfile.GetPath(), dir.file("before.ini"));
    EXPECT_EQ(theHardwareProfile.GetPath(), dir.file("before.HW"));
    EXPECT_EQ(theLogFileName, dir.file("before.log"));
    EXPECT_EQ(fakeUi.calls, 0);
}

TEST_F(AppTest, RealProgramPathIsThisExecutable) {
    std::optional<std::string> path = app.realProgramPath();
    ASSERT_TRUE(path);
    // On Linux the running test binary is the target of /proc/self/exe.
    EXPECT_EQ(fs::path(*path), fs::read_symlink("/proc/self/exe"));
}

TEST_F(AppTest, DefaultsCopiedWhenTheFolderHasNoIniFile) {
    // The defaults hold CRLF line ends, an embedded NUL and a trailing control byte. sizeof minus
    // one drops only the literal's terminator, so the check below proves the copy is byte for
    // byte.
    static const char bytes[] = "; defaults\r\n[Settings]\r\nfgmode=0\r\n\0\x1A";
    const std::string def(bytes, sizeof bytes - 1);
    dir.write("vantrel.def", def);
    ASSERT_TRUE(app.SetupPaths(true)); // nothing to choose from: no dialog
    EXPECT_EQ(fakeUi.calls, 0);
    EXPECT_EQ(dir.read("vantrel.ini"), def);
    app.LoadSettings();
    EXPECT_EQ(app.fgmode, 0);
}

TEST_F(AppTest, NoDefaultsFileLeavesNoSettingsFile) {
    // Without a defaults file nothing is copied, loading falls back to the compiled fgmode of 1,
    // and only SaveSettings creates the file.
    ASSERT_TRUE(app.SetupPaths(false));
    EXPECT_FALSE(fs::exists(dir.file("vantrel.ini")));
    app.LoadSettings();
    EXPECT_EQ(app.fgmode, 1);
    app.SaveSettings();
    EXPECT_TRUE(fs::exists(dir.file("vantrel.ini")));
}

TEST_F(AppTest, AnyIniFileStopsTheCopy) {
    // An ini file of another name and case is enough to stop the copy from the defaults file.
    // fgmode therefore keeps its compiled 1, neither the defaults' 0 nor this file's 5.
    dir.write("vantrel.def", "[Settings]\nfgmode=0\n");
    dir.write("CLINIC.INI", "[Settings]\nfgmode=5\n");
    ASSERT_TRUE(app.SetupPaths(false));
    EXPECT_FALSE(fs::exists(dir.file("vantrel.ini")));
    app.LoadSettings();
    EXPECT_EQ(app.fgmode, 1);
    // The profile still points at the program's own ini file, which WriteInt creates holding just
    // the key written.
    theProfile.WriteInt("Settings", "fgmode", 2);
    EXPECT_EQ(dir.read("vantrel.ini"), "[Settings]\nfgmode=2\n");
}

TEST_F(AppTest, ProfileChoice) {
    dir.write("vantrel.ini", "");
    const std::string folder = dir.path() + "/";
    struct Case {
        int result;
        std::string answer;
        bool ok;
        std::string settings;
    };
    // A named profile maps to its ini file in the program folder. normal, an empty answer and a
    // name leading out of the folder all give the program's own ini file. Cancelling fails and
    // leaves the profile path empty.
    const Case cases[] = {
        {IDOK, "clinic", true, folder + "clinic.ini"},
        {IDOK, "normal", true, folder + "vantrel.ini"},
        {IDOK, "", true, folder + "vantrel.ini"},
        {IDOK, "../elsewhere", true, folder + "vantrel.ini"},
        {IDCANCEL, "clinic", false, ""},
    };
    for (const Case& c : cases) {
        // Cleared each round so that a case which sets nothing shows as an empty path.
        theProfile.SetPath("");
        fakeUi.result = c.result;
        fakeUi.answer = c.answer;
        EXPECT_EQ(app.SetupPaths(true), c.ok) << c.answer;
        EXPECT_EQ(theProfile.GetPath(), c.settings) << c.answer;
        if (c.ok) {
            EXPECT_EQ(app.m_settingsPath, c.settings);
        }
    }
    ASSERT_TRUE(fakeUi.seen);
    // The dialog is offered the folder, the program name without extension, the extension to look
    // for, the defaults file, and normal as the name of the program's own profile.
    EXPECT_EQ(fakeUi.seen->folder, folder);
    EXPECT_EQ(fakeUi.seen->programName, "vantrel");
    EXPECT_EQ(fakeUi.seen->extension, ".ini");
    EXPECT_EQ(fakeUi.seen->defaultSettingsPath, folder + "vantrel.def");
    EXPECT_EQ(fakeUi.seen->defaultProfileName, "normal");
}

TEST_F(AppTest, LoadSettingsEdgeValues) {
    // Section and key names here differ in case from the ones SaveSettings writes, so lookups
    // ignore case. Fractional 70.9 and -3.7 are cut toward zero to 70 and -3, and the padded
    // basename is trimmed.
    startWith("[settings]\r\n"
              "adjustpaldark=70.9\r\n"
              "adjustpallight=-3.7\r\n"
              "TAVEN=1\r\n"
              "[TAVCALCS]\r\n"
              "autonoise=5\r\n"
              "FSlinkthreshold=0\r\n"
              "FSthreshold=0.25\r\n"
              "ped2=61\r\n"
              "[directories]\r\n"
              "recorddir=/data/rec\r\n"
              "basename= subj \r\n");
    EXPECT_EQ(app.context().displayContrast.limits.adjustpaldark, 70);
    EXPECT_EQ(app.context().displayContrast.limits.adjustpallight, -3);
    EXPECT_EQ(app.context().modules.tavEN, 1);
    EXPECT_TRUE(app.context().doppler.autonoise);
    EXPECT_FALSE(app.context().doppler.FSlinkthreshold);
    EXPECT_EQ(app.context().doppler.FSthreshold, 0.25);
    EXPECT_EQ(app.context().doppler.ped2, 61);
    EXPECT_EQ(app.context().record.recorddir, "/data/rec");
    EXPECT_EQ(app.context().record.basename, "subj");
    // Missing keys
    EXPECT_EQ(app.context().record.triggermovie, 0);
    EXPECT_EQ(app.context().record.direct2disc, 1);
    EXPECT_TRUE(theLogEnabled);
}

TEST_F(AppTest, JunkSettingsFileGivesDefaults) {
    // The text starts with two non-text bytes and has a NUL inside a section name, an unclosed
    // section header, nan as a number and a key with no value. Loading must not fail and must fall
    // back to defaults.
    static const char junk[] = "\xFF\xFE[\0]=\n=\n[Settings\nadjustpaldark=nan\nfgmode\n";
    startWith(std::string(junk, sizeof junk - 1));
    EXPECT_EQ(app.context().displayContrast.limits.adjustpaldark,
              70); // "nan" must not reach an int conversion
    EXPECT_EQ(app.fgmode, 1);
    EXPECT_EQ(app.context().modules.vantrelEN, 1);
}

// Every setting after loading the default settings file is its compiled default (the
// struct's initialiser): a fresh install starts as a missing file does.
TEST_F(AppTest, DefaultsFileMatchesCompiledDefaults) {
    // The shipped defaults file from the resource folder is copied in under the program's name.
    fs::copy_file(fs::path(VANTREL_RES_DIR) / "vantrel.def", dir.file("vantrel.def"));
    ASSERT_TRUE(app.SetupPaths(false));
    // Move away from the compiled defaults so that loading must set every value (the
    // colour weights take their current values as default).
    forEachAppSettingsOwner(app, [](auto table, auto& owner) { changeEveryValue(table, owner); });
    app.LoadSettings();

    // holdsDefault compares each table entry with the owner's default, and the streamed
    // section/key names any entry that fails.
    forEachAppSettingsOwner(app, [](auto table, auto& owner) {
        for (const auto& e : table)
            EXPECT_TRUE(holdsDefault(e, owner)) << e.section << "/" << e.key;
    });
    // Keys outside the settings tables are read straight from the file. The fallbacks 0 and 7
    // differ from the expected values, so a missing key fails the check.
    EXPECT_EQ(theProfile.GetInt("TAVcalcs", "numberofchannels", 0), 1);
    EXPECT_EQ(theProfile.GetInt("settings", "dustmask", 7), 0);
}

TEST_F(AppTest, FreshObjectHasNoSubjectExaminationOrDatabase) {
    EXPECT_EQ(app.examId, -1);
    EXPECT_EQ(app.db, nullptr);
    EXPECT_EQ(app.subjectId, "");
}

TEST_F(AppTest, SaveSettingsWritesBackOnlyItsKeys) {
    // The file starts empty, so the text below is exactly what SaveSettings writes. Sections come
    // in its order, floats in %f form, and there are no keys for tavEN, showdb or the red weight
    // although they were changed.
    startWith("");
    app.context().doppler = {.cbvMethod = 1,
                             .minThreshold = 51,
                             .threshOfAv2 = 31,
                             .nOverThresh = 5,
                             .LoCutOff = 11,
                             .noisefloorRC = 2,
                             .autonoise = true,
                             .ped1 = 11,
                             .ped2 = 61,
                             .ped3 = 91,
                             .keepDop = 0,
                             .cutDopTop = 3,
                             .FFTwindow = 2,
                             .FSlinkthreshold = false,
                             .FSthreshold = 0.75};
    // Positional fields: recorddir, basename, then 0 and 1, which the file shows as direct2disc=0
    // and triggermovie=1.
    app.context().record = {"/rec/dir", "subject one", 0, 1};
    app.expertmode = 0;
    app.fgmode = 0;
    app.context().displayContrast.limits = {60, 200};
    app.context().modules.tavEN = 1;
    app.showdb = 0;
    app.context().colourWeights.red = 0.5;
    app.SaveSettings();

    EXPECT_EQ(dir.read("vantrel.ini"),
              "[TAVcalcs]\ncbvMethod=1\nminThreshold=51\nthreshOfAv2=31\nnOverThresh=5\nLoCutOff=11\n"
              "noisefloorRC=2\nautonoise=1\nped1=11\nped2=61\nped3=91\nkeepDop=0\ncutDopTop=3\n"
              "FFTwindow=2\nFSlinkthreshold=0\nFSthreshold=0.750000\n"
              "[Dynamic settings]\ndirect2disc=0\ntriggermovie=1\n"
              "[directories]\nrecorddir=/rec/dir\nbasename=subject one\n"
              "[Settings]\nexpertmode=0\nfgmode=0\nadjustpaldark=60\nadjustpallight=200\n");

    // And they load back.
    ResetSettingsGlobals();
    // Only what the file must restore is reset. tavEN was never written, so reloading gives it 0,
    // the value for a missing key, although 1 was set before saving.
    app.context().displayContrast = DisplayContrast{};
    app.context().doppler = DopplerSettings{};
    app.LoadSettings();
    EXPECT_EQ(app.context().doppler.ped3, 91);
    EXPECT_TRUE(app.context().doppler.autonoise);
    EXPECT_FALSE(app.context().doppler.FSlinkthreshold);
    EXPECT_EQ(app.context().doppler.FSthreshold, 0.75);
    EXPECT_EQ(app.context().record.basename, "subject one");
    EXPECT_EQ(app.context().record.direct2disc, 0);
    EXPECT_EQ(app.context().displayContrast.limits.adjustpallight, 200);
    EXPECT_EQ(app.context().modules.tavEN, 0);
}

TEST_F(AppTest, ColourWeights) {
    startWith("[Settings]\ngreen=0.6\n");
    ColourWeights& weights = app.context().colourWeights;
    // Missing keys keep the current weight, as its "%f" text reads back.
    weights = {0.1234567, 0.0, 0.5};
    app.LoadColourWeights(weights);
    // 0.1234567 printed with %f has six decimals, 0.123457, and that is the value that comes back.
    EXPECT_EQ(weights.red, 0.123457);
    EXPECT_EQ(weights.green, 0.6);
    EXPECT_EQ(weights.blue, 0.5);

    weights = {0.25, 0.5, 0.25};
    // green was already in the file and is rewritten in place, while red and blue are appended
    // after it, giving green, red, blue.
    app.SaveColourWeights(weights);
    EXPECT_EQ(dir.read("vantrel.ini"), "[Settings]\ngreen=0.500000\nred=0.250000\nblue=0.250000\n");
    weights = {};
    app.LoadColourWeights(weights);
    EXPECT_EQ(weights.red, 0.25);
    EXPECT_EQ(weights.green, 0.5);
}

TEST_F(AppTest, WorkingDirectory) {
    startWith("");
    EXPECT_EQ(LoadWorkingDirectory(), "./");

    fs::current_path(dir.path());
    const std::string here = fs::current_path().string();
    const std::string docs = here + "/docs";
    fs::create_directory(docs);
    struct Case {
        std::string path, stored;
    };
    // The folder part is stored with its trailing separator. A Windows path keeps its backslashes,
    // and a bare file name gives the current folder.
    const Case cases[] = {
        {docs + "/image.vt1", docs + "/"},
        {"C:\\exams\\one\\image.vt1", "C:\\exams\\one\\"},
        {"image.vt1", here + "/"}, // no folder: the current one
    };
    for (const Case& c : cases) {
        SaveWorkingDirectory(c.path.c_str());
        EXPECT_EQ(LoadWorkingDirectory(), c.stored) << c.path;
        EXPECT_EQ(theProfile.GetString("Settings", "Directory", ""), c.stored) << c.path;
    }

    SaveWorkingDirectory((docs + "/x").c_str());
    RestoreWorkingDirectory();
    EXPECT_EQ(fs::current_path(), fs::path(docs));

    // A missing folder leaves the current one.
    theProfile.WriteString("settings", "directory", (docs + "/gone/").c_str());
    RestoreWorkingDirectory();
    EXPECT_EQ(fs::current_path(), fs::path(docs));

    // A folder stored by the Windows program.
    fs::current_path(here);
    theProfile.WriteString("settings", "directory", "docs\\");
    RestoreWorkingDirectory();
    EXPECT_EQ(fs::current_path(), fs::path(docs));
}

} // namespace
