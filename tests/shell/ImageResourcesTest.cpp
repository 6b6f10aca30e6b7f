// The tables of image windows: the menu bar holds every command that the image
// document and view name by a menu path, the keys are the ones image windows
// answer to, and the context menu is the dimension's. Ids are written as the
// commands are numbered, so a wrong number in commands.h shows too.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/framework/Resources.h"
#include "shell/res/MainFrameResources.h"
#include "shell/res/commands.h"
#include "support/MenuPaths.h"

namespace {

// Reports a missing path as a non-fatal failure, with the whenMissing prefix in front of the path,
// so one call serves every kind of lookup and the test goes on to check the remaining paths; a
// path that is present must carry exactly the given command id.
void expectAt(const std::map<std::string, unsigned>& items, const std::string& path, unsigned id,
              const char* whenMissing) {
    auto it = items.find(path);
    if (it == items.end())
        ADD_FAILURE() << whenMissing << path;
    else
        EXPECT_EQ(it->second, id) << path;
}

// Registers the resources on every lookup, so each test can call it without any set-up of its own.
std::span<const MenuEntry> registeredMenu(unsigned id) {
    RegisterMainFrameResources();
    auto table = menuTable(id);
    // A table that is not registered comes back as an empty span, so callers can test it with
    // empty() or loop over nothing, instead of dereferencing an absent optional.
    return table ? *table : std::span<const MenuEntry>();
}

// Every menu item the image document and view name, with its command.
const std::pair<const char*, unsigned> kImageItems[] = {
    {"File/Save", 57603},
    {"File/Save As...", 57604},
    {"File/Export...", 32856},
    {"File/Import...", 32895},
    {"File/Import Dimensions...", 33088},
    {"File/Print...", 57607},
    {"File/Print Preview", 57609},
    {"Edit/Undo", 57643},
    {"Edit/Redo", 57644},
    {"Edit/Copy", 57634},
    {"Edit/Paste", 57637},
    {"Edit/Delete", 32844},
    {"Edit/Rotate selected dimensions", 32969},
    {"Edit/Edit dust mask", 32846},
    {"Edit/Subtract image", 33020},
    {"Edit/Duplicate image in new window", 32841},
    {"Edit/Adjust brightness/contrast", 32788},
    {"Edit/Convert to grey", 32809},
    {"Edit/Equalise", 32853},
    {"Edit/Filters/Low pass filter", 32916},
    {"Edit/Filters/High pass filter", 32894},
    {"Edit/Filters/Blur", 33068},
    {"Edit/Filters/Laplacian filter", 32910},
    {"Edit/Filters/Custom Filter", 32814},
    {"Edit/Filters/Modified Laplacian", 33080},
    {"Edit/Filters/Sum Modified Lapalacian", 33081},
    {"Edit/Filters/L3", 33083},
    {"Edit/Filters/U3", 33084},
    {"Edit/Filters/MLULU", 33086},
    {"Edit/Filters/Min3x3", 33112},
    {"Edit/Negative", 32906},
    {"Edit/Bin", 33052},
    {"Edit/Simple threshold", 33005},
    {"Edit/Find Capillaries", 32869},
    {"Edit/Threshold Capillaries", 33026},
    {"Edit/Threshold preprocess check", 32954},
    {"Edit/Load dust mask", 33057},
    {"Edit/Remove single dust mark", 32966},
    {"Edit/Save Dust Mask", 32979},
    {"Edit/Use Dust Mask filter", 32842},
    {"Edit/Clear all dimensions", 32800},
    {"Edit/Trim to ROI", 33092},
    {"Edit/Notes...", 32848},
    {"View/Show Crosshair", 33002},
    {"View/Grid", 32891},
    {"View/Palette/Greylevel", 32890},
    {"View/Palette/Colour", 32960},
    {"View/Palette/Red", 32964},
    {"View/Palette/Green", 32889},
    {"View/Palette/Blue", 32787},
    {"View/Palette/Multicolour", 32929},
    {"View/Palette/Contour2", 32806},
    {"View/Palette/Contour4", 32807},
    {"View/Palette/Contour8", 32808},
    {"View/Palette/Contour16", 32805},
    {"View/Palette/zero as black", 32786},
    {"View/Auto adjust display", 32769},
    {"View/display brightness up", 33113},
    {"View/display brightness down", 33114},
    {"View/display darkness up", 33115},
    {"View/display darkness down", 33116},
    {"Tools/Pan image", 32943},
    {"Tools/ROI", 33008},
    {"Tools/Origin", 32942},
    {"Tools/Counting", 32812},
    {"Tools/Dimension Lines", 32827},
    {"Tools/Dimension polyline", 32828},
    {"Tools/Freehand dimension lines", 32882},
    {"Tools/Crosshair", 32813},
    {"Tools/Circle", 32829},
    {"Tools/Irregular polygon", 32830},
    {"Tools/Freehand area", 32881},
    {"Tools/Zoom In", 33048},
    {"Tools/Zoom out", 33049},
    {"Tools/Find capillary width", 32870},
    {"Tools/Voronoi analysis of capillaries", 33087},
    {"Settings/Calibrate magnification...", 32793},
    {"Settings/Magnification...", 32917},
    {"Settings/Units...", 33035},
    {"Settings/Grid...", 32988},
    {"Settings/Colour weighting on import...", 32803},
    {"Settings/Focus measurement settings...", 33077},
    {"Settings/Processing...", 32955},
    {"Settings/capillary width method ...", 32795},
    {"Window/Grey level", 32994},
    {"Window/Linescan", 32999},
    {"Window/Histogram", 32995},
    {"Window/Image Results", 32996},
    {"Window/Dimension list", 32992},
};

// Both menu tables must be present, non-empty and well formed; only IDR_IMAGE is required to have
// a key table.
TEST(ImageResources, TablesAreRegisteredAndWellFormed) {
    for (unsigned id : {IDR_IMAGE, IDR_POPUP_DIMENSION}) {
        const std::span<const MenuEntry> table = registeredMenu(id);
        EXPECT_FALSE(table.empty()) << id;
        EXPECT_TRUE(menuTableWellFormed(table)) << id;
    }
    // acceleratorTable gives an optional, and this checks only that it holds a value.
    EXPECT_TRUE(acceleratorTable(IDR_IMAGE));
}

// Checks three directions: every listed image command is at its path with its id; every other
// image path is the main menu's with the same id; and every main path outside Edit/ also appears
// in the image menu.
TEST(ImageResources, MenuHoldsEveryImageCommandAndOtherwiseTheMainMenu) {
    const std::map<std::string, unsigned> image = menuItemsByPath(registeredMenu(IDR_IMAGE));
    const std::map<std::string, unsigned> main = menuItemsByPath(registeredMenu(IDR_MAINFRAME));
    std::set<std::string> named;
    // The named set lets the second loop tell the image windows' own commands apart from the ones
    // they share with the main menu.
    for (const auto& [path, id] : kImageItems) {
        named.insert(path);
        expectAt(image, path, id, "missing: ");
    }
    // Everything else is the main menu's, under the same path.
    for (const auto& [path, id] : image) {
        // For example, "Window/Linescan" is listed and so is skipped here; an unlisted image path
        // that is absent from the main menu, or has a different id there, fails with its path.
        if (named.count(path) == 0)
            expectAt(main, path, id, "neither an image command nor the main menu's: ");
    }
    // The pop-ups the main menu has are all there.
    for (const auto& [path, id] : main) {
        // rfind with start position 0 can only match at the beginning, so this is a prefix test,
        // and the main menu's Edit/ items are not required in the image menu.
        if (path.rfind("Edit/", 0) == 0) continue; // the image windows' own Edit pop-up
        EXPECT_EQ(image.count(path), 1u) << "main menu item left out: " << path;
    }
}

// Several keys may run one command (Ctrl+Z and Alt+Backspace both map to 57643); what must be
// unique is the key text.
TEST(ImageResources, KeysAreTheImageWindowsKeys) {
    RegisterMainFrameResources();
    const std::set<std::pair<std::string, unsigned>> expected = {
        {"Ctrl+S", 57603},    {"Ctrl+P", 57607},  {"Ctrl+Z", 57643},   {"Alt+Backspace", 57643},
        {"Ctrl+Y", 57644},    {"Ctrl+C", 57634},  {"Ctrl+Ins", 57634}, {"Ctrl+V", 57637},
        {"Shift+Ins", 57637}, {"Del", 32844},     {"Tab", 32930},      {"Shift+Tab", 32952},
        {"D", 32931},         {"Esc", 32794},     {"Ctrl+D", 32820},   {"=", 32780},
        {"C", 32933},         {"Shift+C", 32953}, {"A", 32769},        {"}", 33113},
        {"{", 33114},         {"]", 33115},       {"[", 33116},        {"F8", 33117},
        {"Shift+F8", 33118},
    };
    auto keys = acceleratorTable(IDR_IMAGE);
    ASSERT_TRUE(keys);
    std::set<std::pair<std::string, unsigned>> got;
    std::set<std::string> texts;
    for (const Accelerator& k : *keys) {
        got.emplace(k.key, k.id);
        // insert(...).second is false when the text was already seen. This catches a key listed
        // twice with the same id, which the pair set would merge into a single entry without any
        // error.
        EXPECT_TRUE(texts.insert(k.key).second) << "key listed twice: " << k.key;
    }
    EXPECT_EQ(got, expected);

    // Where the main window has the same key, it runs the same command, so a
    // key does not change its meaning with the focus.
    auto mainKeys = acceleratorTable(IDR_MAINFRAME);
    ASSERT_TRUE(mainKeys);
    // Only keys found in both tables are compared; a key that exists in just one of them is not
    // checked here.
    for (const Accelerator& m : *mainKeys) {
        for (const Accelerator& k : *keys) {
            // Building a std::string makes == compare the characters, even when both keys are
            // plain character pointers.
            if (std::string(k.key) == m.key) {
                EXPECT_EQ(k.id, m.id) << k.key;
            }
        }
    }
}

// The palette and display-level keys are the main window's: they reach the active image
// from anywhere in the window, as the image windows' own keys do while they have the focus.
TEST(ImageResources, TheMainKeysHoldThePaletteAndDisplayLevelKeys) {
    // If a key appeared twice in the main table, its last id would overwrite the earlier one in
    // this map.
    RegisterMainFrameResources();
    auto mainKeys = acceleratorTable(IDR_MAINFRAME);
    ASSERT_TRUE(mainKeys);
    std::map<std::string, unsigned> keys;
    for (const Accelerator& k : *mainKeys)
        keys[k.key] = k.id;
    const std::pair<const char*, unsigned> expected[] = {
        {"C", 32933}, {"Shift+C", 32953}, {"A", 32769}, {"}", 33113},
        {"{", 33114}, {"]", 33115},       {"[", 33116},
    };
    for (const auto& [key, id] : expected) {
        // The count is asserted first because keys[key] on an absent key would insert a 0 and
        // report a misleading mismatch; the assert ends the test before that can happen.
        ASSERT_EQ(keys.count(key), 1u) << key;
        EXPECT_EQ(keys[key], id) << key;
    }
}

// The same "View/Record bar" path with id 33000 must exist in each of the three menu bars.
TEST(ImageResources, TheCommandPopUpAndTheViewMenuHoldTheirItems) {
    RegisterMainFrameResources();
    expectAt(menuItemsByPath(registeredMenu(IDR_POPUP_TEST)),
             "Command menu/Processing/Remove marks using dust mask", 32965, "missing: ");
    for (unsigned menu : {IDR_MAINFRAME, IDR_IMAGE, IDR_CHART})
        expectAt(menuItemsByPath(registeredMenu(menu)), "View/Record bar", 33000, "missing: ");
}

TEST(ImageResources, ContextMenuIsTheDimensionsPopUp) {
    const std::span<const MenuEntry> table = registeredMenu(IDR_POPUP_DIMENSION);
    // Asserting the size before indexing keeps front(), back() and table[i + 1] inside the span.
    // The layout is one pop-up opener, three items, then one end marker.
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(table.front().kind, MenuEntry::Kind::popup);
    const std::vector<std::pair<std::string, unsigned>> items = {
        {"Measuring line", 32922}, {"Temporal 2nd Measuring line", 33024}, {"Set line width", 32985}};
    for (size_t i = 0; i < items.size(); ++i) {
        // The + 1 skips the opener: i = 0 reads table[1] ("Measuring line", 32922), and i = 2
        // reads table[3], which leaves table[4] for the end marker.
        const MenuEntry& e = table[i + 1];
        EXPECT_EQ(e.kind, MenuEntry::Kind::item);
        EXPECT_EQ(e.text, items[i].first);
        EXPECT_EQ(e.id, items[i].second);
    }
    EXPECT_EQ(table.back().kind, MenuEntry::Kind::end);
}

} // namespace

// Menu texts are what the user reads: the commands carry their words spelled right.
TEST(ImageResources, MenuTextsAreSpelledRight) {
    // Each entry pairs a menu table with a path and the command id the correctly spelled item must
    // have there.
    const std::pair<unsigned, std::pair<const char*, unsigned>> named[] = {
        {IDR_MAINFRAME, {"Window/Open acquisition windows", 33075}},
        {IDR_IMAGE, {"View/Palette/Greylevel", 32890}},
        {IDR_IMAGE, {"View/display darkness up", 33115}},
        {IDR_TAV1_INPUT, {"Settings/Auxiliary Input settings...", 32778}},
        {IDR_FCF, {"View/FCF", 33103}},
        {IDR_FCF, {"View/MASK", 33106}},
        {IDR_FCF, {"Settings/Use CONC threshold", 33107}},
        {IDR_FCF, {"Settings/Use MASK threshold", 33108}},
        {IDR_FCF, {"Controls/Recalculate", 32961}},
        {IDR_FCF, {"Controls/++ threshold", 32893}},
    };
    // A misspelled item shows up in this loop as a missing path.
    for (const auto& [menu, item] : named)
        expectAt(menuItemsByPath(registeredMenu(menu)), item.first, item.second, "missing: ");
    // Scans every text entry of all eleven menu tables, not only the paths listed above.
    for (unsigned menu :
         {IDR_MAINFRAME, IDR_AVI_VIDEO, IDR_IMAGE, IDR_TAV1_INPUT, IDR_FROZEN_VIDEO, IDR_VIDEO, IDR_CHART,
          IDR_FCF, IDR_POPUP_DIMENSION, IDR_POPUP_CALCULATIONS, IDR_POPUP_TEST}) {
        for (const MenuEntry& e : registeredMenu(menu)) {
            // Entries without text are skipped before plainMenuText ever sees them.
            if (e.text == nullptr) continue;
            const std::string text = plainMenuText(e.text);
            // Each misspelling is searched for as a substring, and the failure message names the
            // menu id and the full text.
            for (const char* wrong : {"Palettte", "darkeness", "aquisition", "aquire", "Auxillary"})
                EXPECT_EQ(text.find(wrong), std::string::npos) << menu << ": " << text;
        }
    }
}
