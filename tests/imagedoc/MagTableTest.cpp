// The magnification table in the settings file: the default scale set, adding, finding and
// removing entries, the file it leaves, the 500-section limit and writes that fail.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "imagedoc/MagTable.h"
#include "support/LogCapture.h"
#include "support/ScopedProfile.h"
#include "support/ScriptedUi.h"

namespace {

class MagTableTest : public ::testing::Test {
protected:
    // Replaces the whole settings file with text, opened in binary mode so the "\n" line ends are
    // written as given; the temporary stream is flushed and closed at the end of the statement.
    void writeFile(const std::string& text) { std::ofstream(theProfile.GetPath(), std::ios::binary) << text; }
    // Reads the valid key of section mag<n>, giving -1 when the key is absent, as opposed to 1 for
    // a live entry and 0 for a removed one.
    int valid(int n) { return theProfile.GetInt(("mag" + std::to_string(n)).c_str(), "valid", -1); }
    // Reads nextmag from [settings], or -1 when it is absent.
    int nextmag() { return theProfile.GetInt("settings", "nextmag", -1); }
    // Gives only the name GetMag leaves for a table index and ignores its result, so a miss shows
    // up as a "not found:" name.
    std::string nameAt(int index) {
        double x = 0, y = 0;
        std::string name;
        unsigned date = 0;
        GetMag(index, &x, &y, &name, &date);
        return name;
    }

    ScopedProfile profile;
    ScriptedUi user;
    // Members are built in declaration order, so user exists before ScopedUi takes it and is
    // destroyed after ScopedUi is.
    ScopedUi installed{user};
};

// A file whose sections mag0 .. mag<sections - 1> are live but for those named in removed.
std::string tableText(int sections, std::initializer_list<int> removed, int nmags, int nextmag) {
    // For example, tableText(3, {1}, 3, 3) gives nmags=3 and nextmag=3, then sections mag0 to mag2
    // named m0 to m2 with dates 1000 to 1002, where mag1 has valid=0.
    std::string text =
        "[settings]\nnmags=" + std::to_string(nmags) + "\nnextmag=" + std::to_string(nextmag) + "\n";
    for (int n = 0; n < sections; ++n) {
        const bool live = std::find(removed.begin(), removed.end(), n) == removed.end();
        text += "[mag" + std::to_string(n) + "]\nmagx=1.000000\nmagy=2.000000\nmagname=m" +
                std::to_string(n) + "\nmagdate=" + std::to_string(1000 + n) +
                "\nvalid=" + (live ? "1" : "0") + "\n";
    }
    return text;
}

// With no file, LoadDefaultMag yields 1, 1, "default" and 0. Doubles are saved with six decimals,
// so 0.123456789 reads back as 0.123457. A date of 4000000000, above the int range, survives both
// the save and the load.
TEST_F(MagTableTest, DefaultIsReadWithItsDefaultsAndKeepsDatesBeyondInt) {
    double x = 0, y = 0;
    std::string name;
    // The date starts at 5 so that the check below shows LoadDefaultMag writes 0 rather than
    // leaving the value alone.
    unsigned date = 5;
    LoadDefaultMag(&x, &y, &name, &date);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(y, 1.0);
    EXPECT_EQ(name, "default");
    EXPECT_EQ(date, 0u);

    ASSERT_TRUE(SaveDefaultMag(0.123456789, 2.5, "Objective 10x", 4000000000u));
    EXPECT_EQ(profile.text(), "[settings]\nmagx=0.123457\nmagy=2.500000\nmagname=Objective 10x\n"
                              "magdate=4000000000\n");
    LoadDefaultMag(&x, &y, &name, &date);
    EXPECT_EQ(x, 0.123457);
    EXPECT_EQ(y, 2.5);
    EXPECT_EQ(name, "Objective 10x");
    EXPECT_EQ(date, 4000000000u);
}

// Removing an entry keeps its section with valid=0. The next addition takes mag3 from nextmag
// rather than the freed mag1. nmags counts live entries (3), while nextmag counts sections written
// (4).
TEST_F(MagTableTest, AddThreeRemoveSecondAddFourth) {
    EXPECT_EQ(GetMagCount(), 0);
    ASSERT_TRUE(AddMag(1.5, 2.5, "first", 100));
    ASSERT_TRUE(AddMag(0.25, 0.5, "second", 200));
    ASSERT_TRUE(AddMag(3, 4, "third", 300));
    ASSERT_TRUE(RemoveMag(1));
    ASSERT_TRUE(AddMag(5, 6, "fourth", 400));

    EXPECT_EQ(valid(0), 1);
    EXPECT_EQ(valid(1), 0);
    EXPECT_EQ(valid(2), 1);
    EXPECT_EQ(valid(3), 1);
    EXPECT_EQ(GetMagCount(), 3);
    EXPECT_EQ(nextmag(), 4);

    double x = 0, y = 0;
    std::string name;
    unsigned date = 0;
    EXPECT_TRUE(GetMag(1, &x, &y, &name, &date)); // section mag2
    EXPECT_EQ(x, 3.0);
    EXPECT_EQ(y, 4.0);
    EXPECT_EQ(name, "third");
    EXPECT_EQ(date, 300u);
    EXPECT_EQ(nameAt(0), "first");
    EXPECT_EQ(nameAt(2), "fourth");
    // GetMags returns the live entries in section order, skipping mag1.
    const std::vector<MagEntry> table = GetMags();
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].magname, "first");
    EXPECT_EQ(table[1].magname, "third");
    EXPECT_EQ(table[2].magname, "fourth");

    EXPECT_EQ(profile.text(), "[mag0]\nmagx=1.500000\nmagy=2.500000\nmagname=first\nmagdate=100\nvalid=1\n"
                              "[settings]\nnmags=3\nnextmag=4\n"
                              "[mag1]\nmagx=0.250000\nmagy=0.500000\nmagname=second\nmagdate=200\nvalid=0\n"
                              "[mag2]\nmagx=3.000000\nmagy=4.000000\nmagname=third\nmagdate=300\nvalid=1\n"
                              "[mag3]\nmagx=5.000000\nmagy=6.000000\nmagname=fourth\nmagdate=400\nvalid=1\n");
    // None of the successful additions or removals showed the user a message.
    EXPECT_TRUE(user.messages.empty());
}

// A miss returns false, puts a reason in the name and leaves x, y and date untouched. RemoveMag on
// the same index still returns true but leaves the file unchanged.
TEST_F(MagTableTest, GetMagThatFindsNothingSaysWhyAndLeavesTheNumbers) {
    struct Case {
        const char* what;
        std::string file;
        int index;
        const char* name;
    };
    // Index 3 fails the nmags check. With nmags=700, index 500 passes that check but fails against
    // MAXMAGS. With mag1 removed, index 2 passes both checks yet only two live sections exist.
    // Index -1 gives a bare "not found:".
    const Case cases[] = {
        {"empty table", "", 0, "not found:bad index >= nmags"},
        {"index equal to nmags", tableText(3, {}, 3, 3), 3, "not found:bad index >= nmags"},
        {"index beyond the searched sections", tableText(3, {}, 700, 3), 500,
         "not found:bad index >= MAXMAGS"},
        {"counted but not live", tableText(3, {1}, 3, 3), 2, "not found:"},
        {"negative index", tableText(3, {}, 3, 3), -1, "not found:"},
    };
    for (const Case& c : cases) {
        writeFile(c.file);
        // These sentinels are not the outputs GetMag would give, so the checks can tell untouched
        // outputs from written ones.
        double x = 7, y = 8;
        std::string name;
        unsigned date = 9;
        EXPECT_FALSE(GetMag(c.index, &x, &y, &name, &date)) << c.what;
        EXPECT_EQ(name, c.name) << c.what;
        EXPECT_EQ(x, 7.0) << c.what;
        EXPECT_EQ(y, 8.0) << c.what;
        EXPECT_EQ(date, 9u) << c.what;
        const std::string before = profile.text();
        EXPECT_TRUE(RemoveMag(c.index)) << c.what;
        EXPECT_EQ(profile.text(), before) << c.what << ": a removal that finds nothing writes nothing";
    }
}

// A live section that holds only valid reads as x=y=1, the name "no name" and date 0.
TEST_F(MagTableTest, MissingEntryKeysGiveTheirDefaults) {
    writeFile("[settings]\nnmags=1\nnextmag=1\n[mag0]\nvalid=1\n");
    double x = 0, y = 0;
    std::string name;
    unsigned date = 9;
    ASSERT_TRUE(GetMag(0, &x, &y, &name, &date));
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(y, 1.0);
    EXPECT_EQ(name, "no name");
    EXPECT_EQ(date, 0u);
}

// Up to the last section the table grows as before; past it an addition reuses the first
// removed section, and with every section live it is refused instead of being lost.
TEST_F(MagTableTest, AtTheLimitRemovedSectionsAreReusedAndAFullTableRefuses) {
    LogCapture log;
    // Sections mag0 to mag498 are written, with 7 and 9 removed: 499 - 2 = 497 live entries equals
    // nmags. nextmag is MAXMAGS-1, so exactly one section can still be appended.
    writeFile(tableText(MAXMAGS - 1, {7, 9}, MAXMAGS - 3, MAXMAGS - 1));
    // This addition takes mag499, the last section; nextmag becomes MAXMAGS and the count becomes
    // MAXMAGS-2.
    ASSERT_TRUE(AddMag(0.5, 0.5, "last section", 1));
    EXPECT_EQ(valid(MAXMAGS - 1), 1);
    EXPECT_EQ(nextmag(), MAXMAGS);
    EXPECT_EQ(GetMagCount(), MAXMAGS - 2);

    // nextmag already equals MAXMAGS, so this addition reuses the first removed section, mag7, and
    // nextmag stays where it is.
    ASSERT_TRUE(AddMag(2.5, 3.5, "into seven", 2));
    EXPECT_EQ(valid(7), 1);
    EXPECT_EQ(valid(MAXMAGS), -1) << "nothing is written past the limit";
    EXPECT_EQ(nextmag(), MAXMAGS);
    EXPECT_EQ(GetMagCount(), MAXMAGS - 1);
    // mag0 to mag6 are all live, so mag7 is table index 7. mag499 is at index MAXMAGS-2 because
    // mag9 is still removed.
    EXPECT_EQ(nameAt(7), "into seven") << "the table keeps the order of the sections";
    EXPECT_EQ(nameAt(MAXMAGS - 2), "last section");

    ASSERT_TRUE(AddMag(1, 1, "into nine", 3));
    EXPECT_EQ(nameAt(9), "into nine");
    EXPECT_EQ(GetMagCount(), MAXMAGS);
    EXPECT_TRUE(user.messages.empty());

    const std::string full = profile.text();
    // With no removed section left, the addition returns false and writes nothing. It shows one
    // message that names the set, and logs the 500-entry limit.
    EXPECT_FALSE(AddMag(4, 4, "one too many", 4));
    EXPECT_EQ(profile.text(), full);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_NE(user.lastMessage().find("full"), std::string::npos) << user.lastMessage();
    EXPECT_NE(user.lastMessage().find("one too many"), std::string::npos) << user.lastMessage();
    EXPECT_TRUE(log.contains("magnification table: full (500 entries), \"one too many\" not added\n"))
        << log.text();

    // Remove, then add again, at the limit.
    ASSERT_TRUE(RemoveMag(3));
    // Removing index 3 frees section mag3, so the refused set now fits there.
    EXPECT_EQ(GetMagCount(), MAXMAGS - 1);
    ASSERT_TRUE(AddMag(4, 4, "one too many", 4));
    EXPECT_EQ(valid(3), 1);
    EXPECT_EQ(nameAt(3), "one too many");
    EXPECT_EQ(GetMagCount(), MAXMAGS);
    EXPECT_EQ(GetMags().size(), std::size_t(MAXMAGS));
}

// A file from before the mend counts entries written past mag499 that no reader finds.
TEST_F(MagTableTest, AdditionAtTheLimitCountsOnlyTheEntriesThatCanBeFound) {
    std::string text = tableText(MAXMAGS, {42}, MAXMAGS + 1, MAXMAGS + 2);
    text += "[mag500]\nmagname=lost\nvalid=1\n[mag501]\nmagname=lost too\nvalid=1\n";
    writeFile(text);
    // Because nextmag lies past the limit, the addition reuses mag42. The count is expected to be
    // MAXMAGS, from mag0 to mag499 only, while nextmag is left at 502.
    ASSERT_TRUE(AddMag(1.25, 1.25, "found", 5));
    EXPECT_EQ(nameAt(42), "found");
    EXPECT_EQ(GetMagCount(), MAXMAGS);
    EXPECT_EQ(nextmag(), MAXMAGS + 2);
}

// A nextmag that names a live section (a file edited by hand) must not cost that entry.
TEST_F(MagTableTest, DamagedNextmagDoesNotWriteOverALiveEntry) {
    struct Case {
        const char* what;
        int nextmag;
    };
    // nextmag 1 names the live mag1, and -3 names no section at all. In both cases the addition
    // must go into the removed mag2.
    for (const Case c : {Case{"a live section", 1}, Case{"negative", -3}}) {
        writeFile(tableText(4, {2}, 3, c.nextmag));
        ASSERT_TRUE(AddMag(9, 9, "new", 6)) << c.what;
        EXPECT_EQ(nameAt(0), "m0") << c.what;
        EXPECT_EQ(nameAt(1), "m1") << c.what;
        EXPECT_EQ(nameAt(2), "new") << c.what;
        EXPECT_EQ(nameAt(3), "m3") << c.what;
        EXPECT_EQ(GetMagCount(), 4) << c.what;
        // std::max gives 3 for both cases, so nextmag is left at 3 either way.
        EXPECT_EQ(nextmag(), std::max(c.nextmag, 3)) << c.what;
    }
}

TEST_F(MagTableTest, WritesTheFileRefusesAreReportedAndLeaveItAsItWas) {
    LogCapture log;
    writeFile(tableText(2, {}, 2, 2));
    const std::string before = profile.text();
    // From here on the profile refuses writes, giving this reason, so each call below exercises
    // its failure path.
    theProfile.keepFileAsItIs("unreadable at start-up");
    EXPECT_FALSE(AddMag(1, 1, "new", 1));
    // The message for this call names the entry "m0", the name at table index 0, rather than the
    // index.
    EXPECT_FALSE(RemoveMag(0));
    EXPECT_FALSE(SaveDefaultMag(2, 2, "default", 1));
    EXPECT_EQ(profile.text(), before);
    ASSERT_EQ(user.messages.size(), 3u);
    EXPECT_NE(user.messages[0].text.find("\"new\" was not added"), std::string::npos)
        << user.messages[0].text;
    EXPECT_NE(user.messages[1].text.find("\"m0\" was not removed"), std::string::npos)
        << user.messages[1].text;
    EXPECT_NE(user.messages[2].text.find("\"default\" was not made the default"), std::string::npos)
        << user.messages[2].text;
    // Reading the table still works after the refused writes.
    EXPECT_EQ(nameAt(0), "m0");
    EXPECT_TRUE(log.contains("magnification table: the scale set \"new\" was not added to the table: "))
        << log.text();
}

} // namespace
