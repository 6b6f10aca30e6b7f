// Every registered settings table against the default settings file and through a file
// of its own, the rows of all of them together, the program-wide owners put back, and the
// application's load, save and reset going through its tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/base/Log.h"
#include "platform/profile/SettingsRegistry.h"
#include "support/ScopedProfile.h"
#include "support/SettingsOwners.h"
#include "support/TempDir.h"

namespace {

using Key = std::pair<std::string, std::string>; // section and key, in lower case

std::string lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

Key keyOf(const SettingRow& row) {
    return {lower(row.section), lower(row.key)};
}

const CProfileIni& defaultSettingsFile() {
    static const CProfileIni file(std::string(VANTREL_RES_DIR) + "/vantrel.def");
    return file;
}

// The keys of a file as its reader finds them.
std::set<Key> keysOf(const CProfileIni& ini) {
    const CProfileSnapshot file = ini.Snapshot();
    std::set<Key> keys;
    for (const std::string& section : file.Sections())
        for (const std::string& key : file.Keys(section.c_str()))
            keys.insert({lower(section), lower(key)});
    return keys;
}

std::string where(const RegisteredSettings& table, std::size_t row) {
    return table.name() + " " + table.rows()[row].section + "/" + table.rows()[row].key;
}

bool contains(const std::vector<std::size_t>& rows, std::size_t row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

// Whether the row holds the same in a and b as the file would hold it: a missing key gives
// a double default as its "%f" text reads back, so 0.7079664 loads as 0.707966.
bool sameInTheFile(const RegisteredSettings& t, const SettingValues& a, const SettingValues& b,
                   std::size_t row) {
    return t.valueText(a, row) == t.valueText(b, row);
}

// The tables there were when this test was written: fewer means registrations were lost,
// say object files the linker left out.
constexpr std::size_t kTablesWhenWritten = 46;

class EveryTable : public ::testing::TestWithParam<const RegisteredSettings*> {
protected:
    const RegisteredSettings& table() const { return *GetParam(); }
};

// Also what a key missing from the file loads: a default that its rule or its "%f" text
// cannot give back differs here too.
TEST_P(EveryTable, DefaultSettingsFileHoldsTheCompiledDefaults) {
    const RegisteredSettings& t = table();
    const SettingValues fromFile = t.load(defaultSettingsFile());
    const SettingValues defaults = t.defaults();
    for (std::size_t row = 0; row < t.rows().size(); ++row)
        EXPECT_TRUE(sameInTheFile(t, fromFile, defaults, row))
            << where(t, row) << ": " << t.valueText(fromFile, row)
            << " loaded from the default settings file, compiled default " << t.valueText(defaults, row);
}

// What a save writes loads back; a row the save does not write loads its default.
TEST_P(EveryTable, RoundTripsThroughAFileOfItsOwn) {
    const RegisteredSettings& t = table();
    const SettingValues defaults = t.defaults();
    SettingValues changed = t.defaults();
    t.changeEveryValue(changed);
    ASSERT_EQ(t.differingRows(changed, defaults).size(), t.rows().size()) << "some value did not change";

    TempDir dir;
    const CProfileIni file(dir.file("settings.ini"));
    ASSERT_TRUE(t.save(changed, file));
    const SettingValues back = t.load(file);

    const std::vector<std::size_t> notAsSaved = t.differingRows(back, changed);
    std::set<Key> written;
    for (std::size_t row = 0; row < t.rows().size(); ++row) {
        if (savedWithTable(t.rows()[row].rule)) {
            written.insert(keyOf(t.rows()[row]));
            EXPECT_FALSE(contains(notAsSaved, row))
                << where(t, row) << ": saved " << t.valueText(changed, row) << ", loaded "
                << t.valueText(back, row);
        } else {
            EXPECT_TRUE(sameInTheFile(t, back, defaults, row))
                << where(t, row) << " is not saved with its table, yet loads " << t.valueText(back, row);
        }
    }
    EXPECT_EQ(keysOf(file), written) << t.name() << ": the save wrote other keys than its rows";
}

std::string tableName(const ::testing::TestParamInfo<const RegisteredSettings*>& info) {
    std::string name = info.param->name();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Registered, EveryTable, ::testing::ValuesIn(registeredSettingsTables()), tableName);

TEST(SettingsRegistry, HoldsEveryTableOnce) {
    const auto& tables = registeredSettingsTables();
    EXPECT_GE(tables.size(), kTablesWhenWritten);
    std::set<std::string> names;
    for (const RegisteredSettings* t : tables)
        EXPECT_TRUE(names.insert(t->name()).second) << t->name() << " is registered twice";
}

TEST(SettingsRegistry, NoKeyHasTwoRows) {
    std::map<Key, std::string> owner;
    for (const RegisteredSettings* t : registeredSettingsTables())
        for (std::size_t row = 0; row < t->rows().size(); ++row) {
            const auto [it, added] = owner.emplace(keyOf(t->rows()[row]), t->name());
            EXPECT_TRUE(added) << where(*t, row) << " is also a row of " << it->second;
        }
}

TEST(SettingsRegistry, EveryKeyOfTheDefaultFileInASectionOfTheTablesHasARow) {
    const std::set<Key> defaultKeys = keysOf(defaultSettingsFile());
    ASSERT_FALSE(defaultKeys.empty()) << defaultSettingsFile().GetPath();
    std::set<Key> rows;
    std::set<std::string> sections;
    for (const RegisteredSettings* t : registeredSettingsTables())
        for (const SettingRow& row : t->rows()) {
            rows.insert(keyOf(row));
            sections.insert(keyOf(row).first);
        }
    for (const Key& k : defaultKeys)
        if (sections.count(k.first))
            EXPECT_TRUE(rows.count(k))
                << k.first << "/" << k.second << " is in the default settings file but no table";
}

class SettingsOwners : public ::testing::Test {
protected:
    ScopedProfile profile;
    CVantrelApp app;
};

TEST_F(SettingsOwners, ResetPutsEveryProgramWideOwnerBack) {
    std::size_t owners = 0;
    for (const RegisteredSettings* t : registeredSettingsTables()) {
        if (!t->hasOwner()) continue;
        ++owners;
        SettingValues owner = t->owner();
        t->changeEveryValue(owner);
    }
    ASSERT_GT(owners, 0u);
    theProgramFolder = "/opt/vantrel/";
    ResetSettingsGlobals();
    for (const RegisteredSettings* t : registeredSettingsTables()) {
        if (!t->hasOwner()) continue;
        const SettingValues owner = t->owner();
        const SettingValues defaults = t->defaults();
        for (std::size_t row : t->differingRows(owner, defaults))
            ADD_FAILURE() << where(*t, row) << " holds " << t->valueText(owner, row) << " after the reset";
    }
    EXPECT_EQ(theProgramFolder, "");
}

// What the application saves loads back; the read-only rows are not written, so they
// load as their defaults.
TEST_F(SettingsOwners, WhatTheApplicationSavesItLoadsBack) {
    forEachAppSettingsOwner(app, [](auto table, auto& owner) { changeEveryValue(table, owner); });
    app.SaveSettings();
    app.SaveColourWeights(app.context().colourWeights);
    ResetSettingsGlobals();
    app.context().colourWeights = ColourWeights{};
    app.context().displayContrast = DisplayContrast{};
    app.context().doppler = DopplerSettings{};
    static_cast<AppSettings&>(app) = AppSettings{};
    app.LoadSettings();

    forEachAppSettingsOwner(app, [](auto table, auto& owner) {
        using T = std::remove_cvref_t<decltype(owner)>;
        const T& defaults = defaultsOf<T>();
        T changed{};
        changeEveryValue(table, changed);
        for (const auto& e : table) {
            const T& expected = savedWithTable(e.rule) ? changed : defaults;
            EXPECT_TRUE(sameSetting(e, owner, expected)) << e.section << "/" << e.key;
        }
    });
}

} // namespace
