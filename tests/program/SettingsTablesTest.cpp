// The settings tables of every owner against the default settings file, and the
// application's load, save and reset going through all of them.

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>

#include "imagecore/Amc.h"
#include "imagedoc/AutoFocusControl.h"
#include "platform/base/Log.h"
#include "support/ScopedProfile.h"
#include "support/SettingsOwners.h"

namespace {

using Key = std::pair<std::string, std::string>; // section and key, in lower case

std::string lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The keys of an INI file, as its reader matches them (without regard to case).
std::set<Key> iniKeys(const std::string& path) {
    std::ifstream in(path);
    std::set<Key> keys;
    std::string line, section;
    while (std::getline(in, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            section = lower(trimmed(line.substr(1, line.find(']') - 1)));
        } else if (const auto eq = line.find('='); eq != std::string::npos) {
            keys.insert({section, lower(trimmed(line.substr(0, eq)))});
        }
    }
    return keys;
}

// Keys of the default settings file that code outside the tables reads, once, at start-up.
const std::set<Key> kReadOutsideTables = {{"settings", "dustmask"}, {"tavcalcs", "numberofchannels"}};

class SettingsTables : public ::testing::Test {
protected:
    void SetUp() override { ResetSettingsGlobals(); }
    void TearDown() override {
        ResetSettingsGlobals();
        theLogEnabled = savedLogEnabled;
    }
    // f(table, owner) for every table there is.
    template <class F> void forEachTable(F&& f) {
        forEachAppSettingsOwner(app, f);
        CAmcState amc;
        f(CAmcState::settingsTable(), amc);
        CAutoFocusControl focus;
        f(CAutoFocusControl::settingsTable(), focus);
    }

    ScopedProfile profile;
    CVantrelApp app;
    const bool savedLogEnabled = theLogEnabled;
};

TEST_F(SettingsTables, DefaultSettingsFileHoldsTheCompiledDefaults) {
    const std::string defPath = std::string(VANTREL_RES_DIR) + "/vantrel.def";
    const std::set<Key> defKeys = iniKeys(defPath);
    ASSERT_FALSE(defKeys.empty()) << defPath;
    const CProfileIni def(defPath);

    std::map<Key, int> rows; // how many rows name each key
    std::set<std::string> sections;
    forEachTable([&](auto table, auto& owner) {
        using T = std::remove_cvref_t<decltype(owner)>;
        const T& defaults = defaultsOf<T>();
        T fromFile{};
        loadSettings(table, fromFile, defaults, def);
        for (const auto& e : table) {
            const Key k{lower(e.section), lower(e.key)};
            ++rows[k];
            sections.insert(k.first);
            if (defKeys.count(k)) {
                EXPECT_TRUE(sameSetting(e, fromFile, defaults))
                    << e.section << "/" << e.key
                    << ": the default settings file and the compiled default differ";
            }
        }
    });

    for (const auto& [k, n] : rows)
        EXPECT_EQ(n, 1) << k.first << "/" << k.second << " has more than one row";
    for (const Key& k : defKeys) {
        if (!sections.count(k.first)) continue;
        if (kReadOutsideTables.count(k)) {
            EXPECT_FALSE(rows.count(k))
                << k.first << "/" << k.second << " has a row now: drop it from the list";
            continue;
        }
        EXPECT_TRUE(rows.count(k)) << k.first << "/" << k.second
                                   << " is in the default settings file but no table";
    }
    for (const Key& k : kReadOutsideTables)
        EXPECT_TRUE(defKeys.count(k)) << k.first << "/" << k.second;
}

TEST_F(SettingsTables, ResetPutsEveryGlobalOwnerBack) {
    changeEveryValue(moduleSettingsTable(), theModuleSettings);
    changeEveryValue(dopplerSettingsTable(), theDopplerSettings);
    changeEveryValue(colourWeightsTable(), theColourWeights);
    changeEveryValue(recordSettingsTable(), theRecordSettings);
    changeEveryValue(paletteLimitsTable(), thePaletteLimits);
    theProgramFolder = "/opt/vantrel/";
    ResetSettingsGlobals();
    EXPECT_EQ(theModuleSettings, ModuleSettings{});
    EXPECT_EQ(theDopplerSettings, DopplerSettings{});
    EXPECT_EQ(theColourWeights, ColourWeights{});
    EXPECT_EQ(theRecordSettings, RecordSettings{});
    EXPECT_EQ(thePaletteLimits, PaletteLimits{});
    EXPECT_EQ(theProgramFolder, "");
}

// What the application saves loads back; the read-only rows are not written, so they
// load as their defaults.
TEST_F(SettingsTables, SavedSettingsLoadBack) {
    forEachAppSettingsOwner(app, [](auto table, auto& owner) { changeEveryValue(table, owner); });
    app.SaveSettings();
    app.SaveColourWeights();
    ResetSettingsGlobals();
    static_cast<AppSettings&>(app) = AppSettings{};
    app.LoadSettings();

    forEachAppSettingsOwner(app, [](auto table, auto& owner) {
        using T = std::remove_cvref_t<decltype(owner)>;
        const T& defaults = defaultsOf<T>();
        T changed{};
        changeEveryValue(table, changed);
        for (const auto& e : table) {
            const T& expected = e.rule == SettingRule::readOnly ? defaults : changed;
            EXPECT_TRUE(sameSetting(e, owner, expected)) << e.section << "/" << e.key;
        }
    });
}

} // namespace
