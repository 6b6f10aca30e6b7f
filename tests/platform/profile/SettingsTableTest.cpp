// A settings table: what each kind of row reads from a file, present, missing or
// garbled, and the text a save leaves.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ostream>
#include <string>

#include "platform/profile/SettingsRegistry.h"
#include "platform/profile/SettingsTable.h"
#include "support/SettingsTestSupport.h"
#include "support/TempDir.h"

namespace {

struct Probe {
    int count = 5;
    double ratio = 0.25;
    bool flag = true;
    uint8_t level = 1;
    std::string name = "none";
    double whole = 50.0;
    int truncated = 70;
    int fixed = 3;

    bool operator==(const Probe&) const = default;
};

void PrintTo(const Probe& p, std::ostream* os) {
    *os << "{count " << p.count << ", ratio " << p.ratio << ", flag " << p.flag << ", level " << int(p.level)
        << ", name \"" << p.name << "\", whole " << p.whole << ", truncated " << p.truncated << ", fixed "
        << p.fixed << "}";
}

// Two sections, the rows of one interleaved with the other's, and one row of each rule.
constexpr SettingEntry<Probe> kRows[] = {
    {"A", "count", &Probe::count},
    {"A", "ratio", &Probe::ratio},
    {"B", "flag", &Probe::flag},
    {"A", "level", &Probe::level},
    {"B", "name", &Probe::name},
    {"A", "whole", &Probe::whole, SettingRule::readAsInt},
    {"A", "truncated", &Probe::truncated, SettingRule::readAsDouble},
    {"A", "fixed", &Probe::fixed, SettingRule::readOnly},
};
SettingsTable<Probe> probeTable() {
    return kRows;
}
const SettingsRegistrar kProbeRegistered("probeTable", probeTable);

struct Stamp {
    unsigned date = 12;
};
constexpr SettingEntry<Stamp> kStampRows[] = {{"S", "date", &Stamp::date}};
SettingsTable<Stamp> stampTable() {
    return kStampRows;
}
const SettingsRegistrar kStampRegistered("stampTable", stampTable);

// A value the file keeps until the user changes it, beside one saved with the table.
struct Tracking {
    int follows = -1;
    int other = 0;
};
constexpr SettingEntry<Tracking> kTrackingRows[] = {
    {"T", "follows", &Tracking::follows, SettingRule::savedAlone},
    {"T", "other", &Tracking::other},
};
SettingsTable<Tracking> trackingTable() {
    return kTrackingRows;
}
const SettingsRegistrar kTrackingRegistered("trackingTable", trackingTable);

// Two parts of one table: a row in one, a row in both, a row in neither.
enum ProbePart : SettingGroups { kFirstPart = 1, kSecondPart = 2 };
constexpr SettingEntry<Probe> kPartRows[] = {
    {"A", "count", &Probe::count, kFirstPart},
    {"A", "ratio", &Probe::ratio, kSecondPart},
    {"A", "level", &Probe::level},
    {"B", "flag", &Probe::flag, kFirstPart | kSecondPart},
    {"A", "whole", &Probe::whole, SettingRule::readAsInt, kSecondPart},
};
SettingsTable<Probe> partTable() {
    return kPartRows;
}
const SettingsRegistrar kPartRegistered("partTable", partTable);

// A fraction the file keeps in thousandths.
struct Limit {
    double fraction = 0.2;
};
constexpr SettingEntry<Limit> kLimitRows[] = {{"L", "limit", &Limit::fraction, SettingRule::thousandths}};
SettingsTable<Limit> limitTable() {
    return kLimitRows;
}
const SettingsRegistrar kLimitRegistered("limitTable", limitTable);

class SettingsTableTest : public ::testing::Test {
protected:
    // Loads the rows from a file of this text into an object whose values all differ
    // from the defaults.
    Probe loadFrom(const std::string& text, const Probe& defaults = Probe{}) {
        dir.write("settings.ini", text);
        Probe p;
        changeEveryValue(kRows, p);
        loadSettings(kRows, p, defaults, ini);
        return p;
    }

    TempDir dir;
    CProfileIni ini{dir.file("settings.ini")};
};

TEST_F(SettingsTableTest, LoadGivesWhatEachRowReads) {
    struct Case {
        const char* what;
        std::string text;
        Probe expected;
    };
    // clang-format off
    const Case cases[] = {
        {"missing keys give the defaults", "[A]\nother=1\n", Probe{}},
        {"present values",
         "[A]\ncount=12\nratio=0.75\nlevel=200\nwhole=37\ntruncated=60\nfixed=9\n[B]\nflag=0\nname= some text \n",
         {.count = 12, .ratio = 0.75, .flag = false, .level = 200, .name = "some text", .whole = 37,
          .truncated = 60, .fixed = 9}},
        {"sections and keys in another case", "[a]\nCOUNT=4\n[b]\nFlag=0\n", {.count = 4, .flag = false}},
        {"a key of another section is not read", "[B]\ncount=4\n", Probe{}},
        {"garbled numbers read as the getters read them",
         "[A]\ncount=12abc\nratio=abc\nlevel=x\nwhole=nan\ntruncated=nan\n[B]\nflag=yes\n",
         {.count = 12, .ratio = 0.0, .flag = false, .level = 0, .whole = 0.0}},
        {"empty values: integers take the default, a double reads 0",
         "[A]\ncount=\nratio=\nlevel=\nwhole=\ntruncated=\n[B]\nflag=\nname=\n",
         {.ratio = 0.0, .name = "", .truncated = 0}},
        {"fractions: readAsInt keeps the whole part, readAsDouble truncates toward zero",
         "[A]\nwhole=37.6\ntruncated=-3.7\ncount=2.9\n", {.count = 2, .whole = 37.0, .truncated = -3}},
        {"values beyond int are held at its limits",
         "[A]\nwhole=99999999999\ntruncated=1e12\ncount=-99999999999\n",
         {.count = INT_MIN, .whole = double(INT_MAX), .truncated = INT_MAX}},
        {"a byte keeps the low eight bits, any non-zero integer is true", "[A]\nlevel=300\n[B]\nflag=-2\n",
         {.flag = true, .level = 44}},
        {"a byte of -1", "[A]\nlevel=-1\n", {.level = 255}},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(loadFrom(c.text), c.expected) << c.what;
}

// The colour weights load this way: a missing key keeps the current value, as its "%f"
// text reads back.
TEST_F(SettingsTableTest, MissingKeysTakeTheGivenDefaults) {
    const Probe defaults{
        .count = 9, .ratio = 0.1234567, .flag = false, .level = 7, .name = "x", .whole = 2.5};
    Probe expected = defaults;
    expected.ratio = 0.123457;
    expected.whole = 2.0; // read as a whole number
    EXPECT_EQ(loadFrom("", defaults), expected);
}

TEST_F(SettingsTableTest, SaveWritesTheRowsInTableOrderButTheReadOnlyOne) {
    const Probe p{.count = 12,
                  .ratio = 0.75,
                  .flag = false,
                  .level = 200,
                  .name = "some text",
                  .whole = 37.6,
                  .truncated = 60,
                  .fixed = 9};
    struct Case {
        const char* what;
        std::string before, after;
    };
    const Case cases[] = {
        {"new file: sections in the order their first row comes", "",
         "[A]\ncount=12\nratio=0.750000\nlevel=200\nwhole=37.600000\ntruncated=60\n"
         "[B]\nflag=0\nname=some text\n"},
        {"existing keys replaced in place, the read-only key and other lines kept",
         "; mine\n[B]\nname=old\n\n[A]\nfixed=1\ncount=1\n",
         "; mine\n[B]\nname=some text\nflag=0\n\n[A]\nfixed=1\ncount=12\nratio=0.750000\nlevel=200\n"
         "whole=37.600000\ntruncated=60\n"},
    };
    for (const Case& c : cases) {
        dir.write("settings.ini", c.before);
        EXPECT_TRUE(saveSettings(kRows, p, ini)) << c.what;
        EXPECT_EQ(dir.read("settings.ini"), c.after) << c.what;
    }
}

// Calendar times beyond 2038 are unsigned: written and read back whole, never held at INT_MAX.
TEST_F(SettingsTableTest, UnsignedRowsKeepTheirWholeRange) {
    const SettingsTable<Stamp> rows = stampTable();
    Stamp s{4000000000u};
    ASSERT_TRUE(saveSettings(rows, s, ini));
    EXPECT_EQ(dir.read("settings.ini"), "[S]\ndate=4000000000\n");
    Stamp back{0};
    loadSettings(rows, back, ini);
    EXPECT_EQ(back.date, 4000000000u);
    dir.write("settings.ini", "[S]\ndate=-1\n");
    loadSettings(rows, back, ini);
    EXPECT_EQ(back.date, 0u);
    dir.write("settings.ini", "");
    loadSettings(rows, back, ini);
    EXPECT_EQ(back.date, 12u);
}

TEST_F(SettingsTableTest, SavedAloneRowIsWrittenOnlyWhenItIsChosen) {
    dir.write("settings.ini", "[T]\nfollows=-1\n");
    const Tracking t{.follows = 1, .other = 5};
    ASSERT_TRUE(saveSettings(trackingTable(), t, ini));
    EXPECT_EQ(dir.read("settings.ini"), "[T]\nfollows=-1\nother=5\n");
    Tracking back{.follows = 9, .other = 9};
    loadSettings(trackingTable(), back, ini);
    EXPECT_EQ(back.follows, -1);
    EXPECT_EQ(back.other, 5);

    ASSERT_TRUE(saveSettingRows(trackingTable(), t, {&Tracking::follows}, ini));
    EXPECT_EQ(dir.read("settings.ini"), "[T]\nfollows=1\nother=5\n");
    loadSettings(trackingTable(), back, ini);
    EXPECT_EQ(back.follows, 1);
}

TEST_F(SettingsTableTest, AGroupSaveWritesTheRowsOfItsPartsOnly) {
    const Probe p{.count = 12, .ratio = 0.75, .flag = false, .level = 200, .whole = 37.6};
    struct Case {
        SettingGroups groups;
        std::string after;
    };
    const Case cases[] = {
        {kFirstPart, "[A]\nlevel=1\ncount=12\n[B]\nflag=0\n"},
        {kSecondPart, "[A]\nlevel=1\ncount=1\nratio=0.750000\nwhole=37.600000\n[B]\nflag=0\n"},
        {kFirstPart | kSecondPart, "[A]\nlevel=1\ncount=12\nratio=0.750000\nwhole=37.600000\n[B]\nflag=0\n"},
        {0, "[A]\nlevel=1\ncount=1\n"},
    };
    for (const Case& c : cases) {
        dir.write("settings.ini", "[A]\nlevel=1\ncount=1\n");
        EXPECT_TRUE(saveSettingGroup(partTable(), p, c.groups, ini)) << c.groups;
        EXPECT_EQ(dir.read("settings.ini"), c.after) << c.groups;
    }
}

TEST_F(SettingsTableTest, AFractionInThousandthsReadsTheWholeThousandthsAndIsWrittenAsItIs) {
    struct Case {
        const char* text;
        double expected;
    };
    const Limit defaults{0.3456};
    const Case cases[] = {
        {"[L]\nlimit=250\n", 0.25},
        {"[L]\nlimit=345.9\n", 0.345},
        {"[L]\nlimit=-40\n", -0.04},
        {"", 0.345}, // the default, as a whole number of thousandths
    };
    for (const Case& c : cases) {
        dir.write("settings.ini", c.text);
        Limit l{9.0};
        loadSettings(limitTable(), l, defaults, ini);
        EXPECT_DOUBLE_EQ(l.fraction, c.expected) << c.text;
    }
    dir.write("settings.ini", "");
    ASSERT_TRUE(saveSettings(limitTable(), Limit{0.3456}, ini));
    EXPECT_EQ(dir.read("settings.ini"), "[L]\nlimit=345.600000\n");
}

TEST(SettingRules, OnlyReadOnlyAndSavedAloneRowsStayOutOfATableSave) {
    EXPECT_TRUE(savedWithTable(SettingRule::plain));
    EXPECT_TRUE(savedWithTable(SettingRule::readAsInt));
    EXPECT_TRUE(savedWithTable(SettingRule::readAsDouble));
    EXPECT_TRUE(savedWithTable(SettingRule::thousandths));
    EXPECT_FALSE(savedWithTable(SettingRule::readOnly));
    EXPECT_FALSE(savedWithTable(SettingRule::savedAlone));
}

// Tables register beside their definitions; a load or save of one that did not stops a
// debug build, so a table the registry's checks would miss cannot go unnoticed.
TEST(SettingsTableDeathTest, AnUnregisteredTableStopsADebugBuild) {
    static constexpr SettingEntry<Stamp> unregistered[] = {{"S", "date", &Stamp::date}};
    EXPECT_TRUE(isRegisteredSettingsTable(stampTable().data()));
    EXPECT_FALSE(isRegisteredSettingsTable(unregistered));
    TempDir dir;
    const CProfileIni ini(dir.file("settings.ini"));
    Stamp s;
    EXPECT_DEBUG_DEATH(loadSettings(SettingsTable<Stamp>(unregistered), s, ini), "registers beside");
    EXPECT_DEBUG_DEATH(saveSettings(SettingsTable<Stamp>(unregistered), s, ini), "registers beside");
    EXPECT_DEBUG_DEATH(saveSettingRows(SettingsTable<Stamp>(unregistered), s, {&Stamp::date}, ini),
                       "registers beside");
    EXPECT_DEBUG_DEATH(saveSettingGroup(SettingsTable<Stamp>(unregistered), s, 1, ini), "registers beside");
}

TEST_F(SettingsTableTest, SaveThatCannotWriteSaysSo) {
    const CProfileIni nowhere(dir.file("no folder/settings.ini"));
    EXPECT_FALSE(saveSettings(kRows, Probe{}, nowhere));
    EXPECT_FALSE(dir.exists("no folder"));
}

} // namespace
