// The settings registry: what a registration tells and does with a table through its
// type-erased operations, the program-wide owner put back, and a registration that ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/profile/SettingsRegistry.h"
#include "support/TempDir.h"

namespace {

// An owner with state that is no setting, which it cannot copy.
struct Owner {
    int count = 5;
    double ratio = 0.25;
    std::string name = "none";
    int fixed = 3;
    std::unique_ptr<int> state = std::make_unique<int>(42);
};

constexpr SettingEntry<Owner> kOwnerRows[] = {
    {"O", "count", &Owner::count},
    {"O", "ratio", &Owner::ratio},
    {"P", "name", &Owner::name},
    {"O", "fixed", &Owner::fixed, SettingRule::readOnly},
};
SettingsTable<Owner> ownerTable() {
    return kOwnerRows;
}

Owner theOwner;

Owner givenDefaults() {
    Owner o;
    o.count = 9;
    o.name = "given";
    return o;
}

const SettingsRegistrar kOwnerRegistered("ownerTable", ownerTable, givenDefaults(), &theOwner);

struct Other {
    int value = 1;
};
constexpr SettingEntry<Other> kOtherRows[] = {{"X", "value", &Other::value}};
SettingsTable<Other> otherTable() {
    return kOtherRows;
}

const RegisteredSettings& registered(const std::string& name) {
    for (const RegisteredSettings* t : registeredSettingsTables())
        if (t->name() == name) return *t;
    throw std::runtime_error(name + " is not registered");
}

std::vector<std::string> texts(const RegisteredSettings& t, const SettingValues& v) {
    std::vector<std::string> out;
    for (std::size_t row = 0; row < t.rows().size(); ++row)
        out.push_back(t.valueText(v, row));
    return out;
}

class SettingsRegistryTest : public ::testing::Test {
protected:
    // The owner as the program starts it, whatever an earlier test did.
    void SetUp() override { registered("ownerTable").resetOwner(); }

    TempDir dir;
    CProfileIni ini{dir.file("settings.ini")};
};

TEST_F(SettingsRegistryTest, RegistrationTellsItsNameAndRows) {
    const RegisteredSettings& t = registered("ownerTable");
    ASSERT_EQ(t.rows().size(), 4u);
    EXPECT_EQ(std::string(t.rows()[2].section) + "/" + t.rows()[2].key, "P/name");
    EXPECT_EQ(t.rows()[3].rule, SettingRule::readOnly);
    EXPECT_TRUE(t.hasOwner());
    EXPECT_TRUE(isRegisteredSettingsTable(ownerTable().data()));
}

TEST_F(SettingsRegistryTest, LoadSaveAndCompareGoThroughTheRowsWithTheGivenDefaults) {
    const RegisteredSettings& t = registered("ownerTable");
    const SettingValues defaults = t.defaults();
    EXPECT_EQ(texts(t, defaults), (std::vector<std::string>{"9", "0.250000", "\"given\"", "3"}));

    dir.write("settings.ini", "[O]\nratio=0.5\nfixed=4\n");
    const SettingValues loaded = t.load(ini);
    EXPECT_EQ(texts(t, loaded), (std::vector<std::string>{"9", "0.500000", "\"given\"", "4"}));
    EXPECT_EQ(t.differingRows(loaded, defaults), (std::vector<std::size_t>{1, 3}));
    EXPECT_TRUE(t.differingRows(defaults, t.defaults()).empty());

    SettingValues changed = t.defaults();
    t.changeEveryValue(changed);
    EXPECT_EQ(texts(t, changed), (std::vector<std::string>{"7", "7.000000", "\"given~\"", "7"}));
    EXPECT_EQ(t.differingRows(changed, defaults).size(), 4u);
    dir.write("settings.ini", "");
    ASSERT_TRUE(t.save(changed, ini));
    EXPECT_EQ(dir.read("settings.ini"), "[O]\ncount=7\nratio=7.000000\n[P]\nname=given~\n");
}

TEST_F(SettingsRegistryTest, ResetPutsTheOwnersRowsBackAndLeavesItsState) {
    const RegisteredSettings& t = registered("ownerTable");
    SettingValues owner = t.owner();
    ASSERT_TRUE(owner);
    t.changeEveryValue(owner); // the owner itself changes
    EXPECT_EQ(theOwner.count, 7);
    EXPECT_EQ(theOwner.name, "given~");
    *theOwner.state = 1;

    resetSettingsOwners();
    EXPECT_EQ(theOwner.count, 9);
    EXPECT_EQ(theOwner.ratio, 0.25);
    EXPECT_EQ(theOwner.name, "given");
    EXPECT_EQ(theOwner.fixed, 3);
    EXPECT_EQ(*theOwner.state, 1);
}

TEST_F(SettingsRegistryTest, ValuesOfAnotherTableAreRefused) {
    const SettingsRegistrar other("otherTable", otherTable);
    EXPECT_FALSE(other.hasOwner());
    EXPECT_FALSE(other.owner());
    other.resetOwner(); // nothing to put back
    const RegisteredSettings& t = registered("ownerTable");
    SettingValues foreign = other.defaults();
    EXPECT_THROW(t.differingRows(foreign, t.defaults()), std::logic_error);
    EXPECT_THROW(t.changeEveryValue(foreign), std::logic_error);
    EXPECT_THROW(t.save(SettingValues(), ini), std::logic_error);
}

TEST_F(SettingsRegistryTest, RegistrationEndsWithItsRegistrar) {
    const auto isListed = [] {
        const auto& tables = registeredSettingsTables();
        return std::any_of(tables.begin(), tables.end(),
                           [](const RegisteredSettings* t) { return t->name() == "otherTable"; });
    };
    {
        const SettingsRegistrar other("otherTable", otherTable);
        EXPECT_TRUE(isListed());
        EXPECT_TRUE(isRegisteredSettingsTable(otherTable().data()));
    }
    EXPECT_FALSE(isListed());
    EXPECT_FALSE(isRegisteredSettingsTable(otherTable().data()));
}

} // namespace
