// Resource tables: menu tables must nest, registries answer by id.

#include "platform/framework/Resources.h"
#include "QtTestDoubles.h"

namespace {

// A named menu table and whether it should count as well formed.
struct MenuCase {
    const char* name;
    std::vector<MenuEntry> entries;
    bool wellFormed;
};

class MenuTableTest : public ::testing::TestWithParam<MenuCase> {};

// menuTableWellFormed and registerMenu must agree; a registered table must point at the caller's
// own entries. All cases share id 60001, so only a well-formed case's lookup is checked.
TEST_P(MenuTableTest, OnlyNestedTablesAreAccepted) {
    const MenuCase& c = GetParam();
    EXPECT_EQ(menuTableWellFormed(c.entries), c.wellFormed);
    EXPECT_EQ(registerMenu(60001, c.entries), c.wellFormed);
    auto table = menuTable(60001);
    if (c.wellFormed) {
        ASSERT_TRUE(table);
        EXPECT_EQ(table->data(), c.entries.data());
    }
}

using namespace menu;
// Items may stand at the top level and an empty table is accepted; a popup left open, an end with
// no popup, an item with id 0 or empty text and a popup with an empty title are all rejected.
INSTANTIATE_TEST_SUITE_P(
    Tables, MenuTableTest,
    ::testing::Values(
        MenuCase{"nested",
                 {popup("&File"), item(1, "&New"), separator(), popup("&Sub"), item(2, "x"), end(), end()},
                 true},
        MenuCase{"topLevelItem", {item(1, "&Go"), popup("&File"), end()}, true}, MenuCase{"empty", {}, true},
        MenuCase{"unclosed", {popup("&File"), item(1, "&New")}, false},
        MenuCase{"strayEnd", {popup("&File"), end(), end()}, false},
        MenuCase{"endBeforePopup", {end(), popup("&File")}, false},
        MenuCase{"itemWithoutId", {popup("&File"), item(0, "&New"), end()}, false},
        MenuCase{"itemWithoutText", {popup("&File"), item(1, ""), end()}, false},
        MenuCase{"popupWithoutTitle", {popup(""), end()}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResourceRegistry, TablesAreFoundByIdAndReplacedByALaterOne) {
    // Static storage, so the tables stay valid after the test returns while they are still
    // registered.
    static const Accelerator first[] = {{"F4", 1}};
    static const Accelerator second[] = {{"F5", 2}, {"Ctrl+N", 3}};
    registerAccelerators(60010, first);
    // The second table under 60010 replaces the first: two entries, the second with id 3.
    registerAccelerators(60010, second);
    auto keys = acceleratorTable(60010);
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->size(), 2u);
    EXPECT_EQ((*keys)[1].id, 3u);
    // An id never registered gives an empty result.
    EXPECT_FALSE(acceleratorTable(60011));

    static const ToolbarButton buttons[] = {{1, "one"}, {2, "two", TBBS_HIDDEN | TBBS_CHECKBOX}};
    registerToolbarGroup(60020, buttons);
    auto group = toolbarGroup(60020);
    ASSERT_TRUE(group);
    // A toolbar group's bitmap id is its group id.
    EXPECT_EQ(group->bitmapId, 60020u);
    EXPECT_EQ(group->buttons.size(), 2u);
    EXPECT_FALSE(toolbarGroup(60021));
    EXPECT_FALSE(menuTable(60030));
}

} // namespace
