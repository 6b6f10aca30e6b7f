// The user manual's "Menus and keys" section against the program's own menu, key and
// string tables: every command of every menu bar and command pop-up, with the keys that
// reach it in that window and the status-bar prompt that says what it does, and the keys
// that reach a command no menu of the window shows.
// The section is written from the tables; VANTREL_WRITE_MANUAL=1 rewrites it in place.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "platform/framework/Resources.h"
#include "platform/framework/StringTable.h"
#include "shell/res/MainFrameResources.h"
#include "shell/res/ProgramStrings.h"
#include "shell/res/commands.h"

namespace {

const std::string kManual = std::string(VANTREL_RES_DIR) + "/help/index.html";
const std::string kBegin = "<!-- menus: written from the program's menu tables -->\n";
const std::string kEnd = "<!-- end of menus -->\n";

struct Window {
    const char* heading;
    std::vector<unsigned> menus;  // one menu table, or several that must be the same
    unsigned keys;                // the window's key table; 0: the main window's
    bool popup = false;           // a command pop-up: the keys of every window
    const char* typing = nullptr; // what the window does with letters no key takes
};

// A chart view takes the letters and digits no key of the route takes (ChartViewLogic::KeyDown).
const char kChartTyping[] =
    "While the chart runs, a letter or digit typed inserts a marker at the newest sample of the "
    "active trace, labelled with the character: A inserts a marker \"a\", C \"c\" and Shift+C "
    "\"C\". In a stopped chart they do nothing. The image windows' palette and display-level keys "
    "(A, C, Shift+C, {, }, [, ]) do not act in a chart.";

const std::vector<Window>& windows() {
    static const std::vector<Window> list = {
        {"Main window (no document window active)", {IDR_MAINFRAME}, IDR_MAINFRAME},
        {"Image windows (.vt1)", {IDR_IMAGE}, IDR_IMAGE},
        {"Live video window", {IDR_FROZEN_VIDEO}, IDR_FROZEN_VIDEO},
        {"Video windows (.dvt, .avi)", {IDR_VIDEO, IDR_AVI_VIDEO}, IDR_VIDEO},
        {"FCF windows (.zzfcf)", {IDR_FCF}, IDR_FCF},
        {"Charts (.zz1)", {IDR_CHART}, IDR_CHART, false, kChartTyping},
        {"Grey-level profiles and XY charts (.zzxy)",
         {IDR_PROFILE, IDR_XYCHART},
         IDR_PROFILE,
         false,
         kChartTyping},
        {"Line scans (.zzl)", {IDR_LINESCAN}, IDR_LINESCAN, false, kChartTyping},
        {"TAV1 monitor", {IDR_TAV1_INPUT}, IDR_TAV1_INPUT, false, kChartTyping},
        {"Ctrl+A command menu", {IDR_POPUP_CALCULATIONS}, 0, true},
        {"Ctrl+W command menu", {IDR_POPUP_TEST}, 0, true},
        {"Right click on a dimension line in an image", {IDR_POPUP_DIMENSION}, 0, true},
    };
    return list;
}

// Commands that only a key reaches in some window: what the manual calls them.
const std::map<unsigned, const char*>& keyOnlyNames() {
    static const std::map<unsigned, const char*> names = {
        {ID_EDIT_UNDO, "Undo"},
        {ID_EDIT_REDO, "Redo"},
        {ID_EDIT_CUT, "Cut"},
        {ID_EDIT_COPY, "Copy"},
        {ID_EDIT_PASTE, "Paste"},
        {ID_EDIT_DELETE, "Delete"},
        {ID_FILE_NEW, "New"},
        {ID_FILE_OPEN, "Open"},
        {ID_FILE_SAVE, "Save"},
        {ID_FILE_PRINT, "Print"},
        {ID_HELP_USER_MANUAL, "User Manual"},
        {ID_CONTROLS_SAVE_IMAGE, "Save Image"},
        {ID_CONTROLS_RECORD_SEQUENCE, "Record sequence"},
        {ID_CONTROLS_LASER, "Laser"},
        {ID_START_PAUSE, "Start or pause the camera and the TAV1 monitor"},
        {ID_CONTROLS_TRIGGER, "Trigger (save an image, or record when set so)"},
        {ID_SPACE_BAR, "Trigger, or a marker in a chart"},
        {ID_TOGGLE_CHART_BUTTONS, "Show or hide the chart buttons and the second toolbar"},
        {ID_POPUP_CALCULATIONS, "The Ctrl+A command menu"},
        {ID_POPUP_TEST, "The Ctrl+W command menu"},
        {ID_RESTORE_MENU, "Bring the menu bar back"},
        {ID_NEXT_PALETTE, "Next palette"},
        {ID_PREVIOUS_PALETTE, "Previous palette"},
        {ID_VIEW_AUTO_ADJUST, "Auto adjust the display levels"},
        {ID_DISPLAY_BRIGHTNESS_UP, "Brighter"},
        {ID_DISPLAY_BRIGHTNESS_DOWN, "Less bright"},
        {ID_DISPLAY_DARKNESS_UP, "Darker"},
        {ID_DISPLAY_DARKNESS_DOWN, "Less dark"},
        {ID_EDIT_CLEAR_TRACES, "Clear traces"},
        {ID_AVERAGE_OF_SELECTION, "Add the selection's averages to the results"},
        {ID_NEXT_DIMENSION, "Next dimension, or the next trace in a chart"},
        {ID_PREVIOUS_DIMENSION, "Previous dimension"},
        {ID_SWITCH_LIST, "Switch list"},
        {ID_CANCEL_TOOL, "End the tool in progress"},
        {ID_SET_REGION, "Set region"},
        {ID_INCREASE_BANDWIDTH, "Increase bandwidth"},
        {ID_DECREASE_BANDWIDTH, "Decrease bandwidth"},
        {ID_AUTO_CALIBRATION, "Check the calibration"},
        {ID_VIGNETTE_CHECK, "Vignette check (vignette.csv)"},
        {ID_PLAY, "Play"},
        {ID_CONTROLS_LOOP, "Loop"},
        {ID_PLAY_FASTER, "Play faster"},
        {ID_PLAY_SLOWER, "Play slower"},
        {ID_STEP_FORWARD, "Step forward"},
        {ID_STEP_BACK, "Step back"},
        {ID_CALCULATE_FLUX_CONC_SPEED, "Calculate flux, concentration and speed maps (an FCF window)"},
        {ID_CALCULATE_CBV, "Calculate CBV"},
        {ID_SETTINGS_FLICKERLESS, "Flickerless"},
        {ID_SHOW_INFORMATION, "Show information"},
    };
    return names;
}

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// A menu text as the menu shows it: no mnemonic marks, no key text.
std::string shownText(const char* text, std::string* keyText = nullptr) {
    std::string label(text);
    if (const size_t tab = label.find('\t'); tab != std::string::npos) {
        if (keyText != nullptr) *keyText = label.substr(tab + 1);
        label.resize(tab);
    }
    std::string out;
    for (size_t i = 0; i < label.size(); ++i) {
        if (label[i] == '&' && i + 1 < label.size() && label[i + 1] != '&') continue;
        if (label[i] == '&') ++i;
        out += label[i];
    }
    return out;
}

std::span<const Accelerator> keyTable(unsigned id) {
    const std::optional<std::span<const Accelerator>> keys = acceleratorTable(id);
    return keys ? *keys : std::span<const Accelerator>();
}

std::span<const MenuEntry> menuOf(const Window& w) {
    return menuTable(w.menus.front()).value_or(std::span<const MenuEntry>());
}

// What the status bar shows for a command: the string table's text up to its tooltip.
std::string promptOf(unsigned id) {
    const std::string& text = LoadStringText(id);
    return text.substr(0, text.find('\n'));
}

bool holds(std::span<const Accelerator> table, unsigned id) {
    return std::any_of(table.begin(), table.end(), [&](const Accelerator& a) { return a.id == id; });
}

// A command of the main window's keys that another window type holds in its own key
// table, and this window neither holds nor shows in a menu, is that window's: it has no
// handler here, so its key goes on to the window with the focus (the image windows'
// palette, display levels and Undo in a chart, or with no document window at all).
bool anotherWindowsKey(unsigned id, const Window& w) {
    if (w.keys != IDR_MAINFRAME && holds(keyTable(w.keys), id)) return false;
    for (const MenuEntry& e : menuOf(w))
        if (e.kind == MenuEntry::Kind::item && e.id == id) return false;
    for (const Window& other : windows())
        if (!other.popup && other.keys != IDR_MAINFRAME && other.keys != w.keys &&
            holds(keyTable(other.keys), id))
            return true;
    return false;
}

// The keys that reach each command in a window: its own table, then the main window's
// keys that its table does not take and whose command is not another window's.
std::vector<Accelerator> windowKeys(const Window& w) {
    std::vector<Accelerator> keys;
    auto add = [&](std::span<const Accelerator> table) {
        for (const Accelerator& a : table)
            if (std::none_of(keys.begin(), keys.end(),
                             [&](const Accelerator& k) { return std::string(k.key) == a.key; }))
                keys.push_back(a);
    };
    if (w.popup) {
        // The pop-ups' commands go to whichever window is active: every window's keys.
        for (const Window& other : windows())
            if (!other.popup)
                for (const Accelerator& a : keyTable(other.keys))
                    if (std::none_of(keys.begin(), keys.end(), [&](const Accelerator& k) {
                            return std::string(k.key) == a.key && k.id == a.id;
                        }))
                        keys.push_back(a);
        return keys;
    }
    if (w.keys != IDR_MAINFRAME) add(keyTable(w.keys));
    std::vector<Accelerator> main;
    for (const Accelerator& a : keyTable(IDR_MAINFRAME))
        if (!anotherWindowsKey(a.id, w)) main.push_back(a);
    add(main);
    return keys;
}

bool runs(const std::vector<Accelerator>& keys, const std::string& key, unsigned id) {
    return std::any_of(keys.begin(), keys.end(),
                       [&](const Accelerator& a) { return a.id == id && key == a.key; });
}

// The keys of a command in a window: the key its menu item shows first, when that key
// runs it there (a menu may show the key of a neighbouring command: F10 is Start/Pause,
// not a chart's Run), then the others.
std::string keysOf(unsigned id, const std::string& keyText, const std::vector<Accelerator>& keys) {
    std::vector<std::string> names;
    if (runs(keys, keyText, id)) names.push_back(keyText);
    for (const Accelerator& a : keys)
        if (a.id == id && std::find(names.begin(), names.end(), a.key) == names.end()) names.push_back(a.key);
    std::string out;
    for (const std::string& n : names)
        out += " <kbd>" + escaped(n) + "</kbd>";
    return out;
}

// A menu command's line: its text, its keys and what it does.
std::string itemLine(const MenuEntry& e, const std::vector<Accelerator>& keys) {
    std::string keyText;
    const std::string text = shownText(e.text, &keyText);
    std::string line = "<li>" + escaped(text) + keysOf(e.id, keyText, keys);
    if (const std::string prompt = promptOf(e.id); !prompt.empty()) line += " &ndash; " + escaped(prompt);
    return line + "</li>\n";
}

// missingNames: key-only commands without a name here; missingPrompts: menu commands
// without a status-bar prompt in the string table.
std::string menuSection(std::vector<std::string>* missingNames, std::vector<std::string>* missingPrompts) {
    std::ostringstream html;
    for (const Window& w : windows()) {
        const std::span<const MenuEntry> menu = menuOf(w);
        const std::vector<Accelerator> keys = windowKeys(w);
        html << "<h3>" << escaped(w.heading) << "</h3>\n<ul>\n";
        int depth = 0;
        std::vector<unsigned> shown;
        for (const MenuEntry& e : menu) {
            switch (e.kind) {
            // A command pop-up shows its first pop-up's items: its title is never seen.
            case MenuEntry::Kind::popup:
                if (!w.popup || depth > 0) html << "<li><b>" << escaped(shownText(e.text)) << "</b>\n<ul>\n";
                ++depth;
                break;
            case MenuEntry::Kind::end:
                --depth;
                if (!w.popup || depth > 0) html << "</ul></li>\n";
                break;
            case MenuEntry::Kind::separator:
                break;
            case MenuEntry::Kind::item:
                html << itemLine(e, keys);
                if (promptOf(e.id).empty() && missingPrompts != nullptr)
                    missingPrompts->push_back(std::string(w.heading) + ": " + shownText(e.text));
                shown.push_back(e.id);
                break;
            }
        }
        html << "</ul>\n";
        if (!w.popup) {
            std::vector<unsigned> keyOnly;
            for (const Accelerator& a : keys)
                if (std::find(shown.begin(), shown.end(), a.id) == shown.end() &&
                    std::find(keyOnly.begin(), keyOnly.end(), a.id) == keyOnly.end())
                    keyOnly.push_back(a.id);
            if (!keyOnly.empty()) {
                html << "<p>Keys of commands no menu of this window shows:</p>\n<ul>\n";
                for (unsigned id : keyOnly) {
                    const auto name = keyOnlyNames().find(id);
                    if (name == keyOnlyNames().end()) {
                        if (missingNames != nullptr) missingNames->push_back(std::to_string(id));
                        continue;
                    }
                    html << "<li>" << escaped(name->second) << keysOf(id, "", keys) << "</li>\n";
                }
                html << "</ul>\n";
            }
        }
        if (w.typing != nullptr) html << "<p>" << escaped(w.typing) << "</p>\n";
    }
    return html.str();
}

std::string readManual() {
    std::ifstream in(kManual, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The manual's menu section, between its marker comments; empty when it has none.
std::string manualSection(const std::string& manual) {
    const size_t begin = manual.find(kBegin);
    const size_t end = manual.find(kEnd);
    if (begin == std::string::npos || end == std::string::npos || end < begin) return {};
    return manual.substr(begin + kBegin.size(), end - begin - kBegin.size());
}

// The part of the section under a window's heading.
std::string windowPart(const std::string& section, const Window& w) {
    const std::string heading = "<h3>" + escaped(w.heading) + "</h3>\n";
    const size_t at = section.find(heading);
    if (at == std::string::npos) return {};
    const size_t next = section.find("<h3>", at + heading.size());
    return section.substr(at, next == std::string::npos ? std::string::npos : next - at);
}

class ManualMenus : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterMainFrameResources();
        RegisterProgramStrings();
    }
};

// Windows that share a section show the same menu.
TEST_F(ManualMenus, WindowsThatShareASectionHaveOneMenu) {
    for (const Window& w : windows()) {
        const auto first = menuTable(w.menus.front());
        ASSERT_TRUE(first.has_value()) << w.heading;
        for (unsigned id : w.menus) {
            const auto menu = menuTable(id);
            ASSERT_TRUE(menu.has_value()) << w.heading << " " << id;
            EXPECT_EQ(menu->data(), first->data()) << w.heading << " " << id;
        }
    }
    EXPECT_EQ(acceleratorTable(IDR_AVI_VIDEO)->data(), acceleratorTable(IDR_VIDEO)->data());
    EXPECT_EQ(acceleratorTable(IDR_XYCHART)->data(), acceleratorTable(IDR_PROFILE)->data());
}

// Every command of every menu, and every key, is in the manual as the tables give it.
TEST_F(ManualMenus, TheManualListsEveryMenuCommandWithItsKeys) {
    std::vector<std::string> missingNames, missingPrompts;
    const std::string expected = menuSection(&missingNames, &missingPrompts);
    EXPECT_TRUE(missingNames.empty()) << "commands reached by a key that the manual has no name for: "
                                      << ::testing::PrintToString(missingNames);
    EXPECT_TRUE(missingPrompts.empty()) << "menu commands with no status-bar prompt in strings.inc to "
                                           "describe them: "
                                        << ::testing::PrintToString(missingPrompts);
    std::string manual = readManual();
    ASSERT_FALSE(manual.empty()) << kManual;
    const size_t begin = manual.find(kBegin);
    const size_t end = manual.find(kEnd);
    ASSERT_NE(begin, std::string::npos) << "no menu section in " << kManual;
    ASSERT_NE(end, std::string::npos);
    ASSERT_LT(begin, end);
    const std::string section = manual.substr(begin + kBegin.size(), end - begin - kBegin.size());
    if (section != expected && std::getenv("VANTREL_WRITE_MANUAL") != nullptr) {
        manual.replace(begin + kBegin.size(), section.size(), expected);
        std::ofstream(kManual, std::ios::binary) << manual;
        GTEST_SKIP() << "rewrote the menu section of " << kManual;
    }
    // Each command by name first, so a missing one is named, then with its keys and what
    // the program's prompt says it does.
    for (const Window& w : windows()) {
        const std::string part = windowPart(section, w);
        const std::vector<Accelerator> keys = windowKeys(w);
        for (const MenuEntry& e : menuOf(w)) {
            if (e.kind != MenuEntry::Kind::item) continue;
            if (part.find("<li>" + escaped(shownText(e.text))) == std::string::npos)
                ADD_FAILURE() << w.heading << ": \"" << shownText(e.text) << "\" is not in the manual";
            else
                EXPECT_NE(part.find(itemLine(e, keys)), std::string::npos)
                    << w.heading << ": the manual does not describe \"" << shownText(e.text)
                    << "\" as the program's prompt does: " << itemLine(e, keys);
        }
    }
    EXPECT_EQ(section, expected) << "the manual's menus differ from the program's; run shell_tests with "
                                    "VANTREL_WRITE_MANUAL=1 to write them";
}

// Every toolbar button, those a check button brings out included, says in words what it
// is: a button without a text shows its command's number instead.
TEST_F(ManualMenus, EveryToolbarButtonHasATooltipInWords) {
    for (unsigned group : {IDR_MAINFRAME, IDB_TOOLBAR_TAV1, IDR_SECOND_TOOLBAR, IDB_TOOLBAR_MEASURE,
                           IDB_TOOLBAR_PROCESS, IDB_TOOLBAR_CAMERA, IDB_TOOLBAR_PLAY, IDB_TOOLBAR_DYNAMIC}) {
        const std::optional<ToolbarGroup> g = toolbarGroup(group);
        ASSERT_TRUE(g.has_value()) << group;
        for (const ToolbarButton& b : g->buttons) {
            std::string tip = b.tooltip != nullptr ? b.tooltip : "";
            if (tip.empty()) {
                const std::string& text = LoadStringText(b.id);
                if (const size_t nl = text.find('\n'); nl != std::string::npos) tip = text.substr(nl + 1);
            }
            EXPECT_TRUE(
                std::any_of(tip.begin(), tip.end(), [](char c) { return std::isalpha((unsigned char)c); }))
                << "button " << b.id << " of group " << group << ": \"" << tip << "\"";
        }
    }
}

// The commands a line of the manual names in a window: the menu items of that text, or
// the command a key-only line names.
std::vector<unsigned> commandsNamed(const std::string& line, const Window& w) {
    size_t end = line.size();
    for (const char* after : {" <kbd>", " &ndash; ", "</li>"})
        end = std::min(end, line.find(after));
    const std::string name = line.substr(4, end - 4);
    std::vector<unsigned> ids;
    for (const MenuEntry& e : menuOf(w))
        if (e.kind == MenuEntry::Kind::item && escaped(shownText(e.text)) == name) ids.push_back(e.id);
    for (const auto& [id, keyOnly] : keyOnlyNames())
        if (escaped(keyOnly) == name) ids.push_back(id);
    return ids;
}

// A key the manual gives a command in a window runs that command there: the window's own
// keys, and the main window's whose command is not another window's (those pass to the
// window with the focus: in a chart, typed letters are markers).
TEST_F(ManualMenus, NoWindowListsAKeyThatDoesNotRunItsCommandThere) {
    const std::string section = manualSection(readManual());
    ASSERT_FALSE(section.empty()) << "no menu section in " << kManual;
    for (const Window& w : windows()) {
        const std::string part = windowPart(section, w);
        ASSERT_FALSE(part.empty()) << w.heading << " is not in the manual";
        const std::vector<Accelerator> keys = windowKeys(w);
        for (size_t at = part.find("<li>"); at != std::string::npos; at = part.find("<li>", at + 1)) {
            const std::string line = part.substr(at, part.find('\n', at) - at);
            if (line.find("<kbd>") == std::string::npos) continue;
            const std::vector<unsigned> ids = commandsNamed(line, w);
            EXPECT_FALSE(ids.empty())
                << w.heading << ": a key for a command the window does not have: " << line;
            for (size_t k = line.find("<kbd>"); k != std::string::npos; k = line.find("<kbd>", k + 1)) {
                const size_t from = k + 5;
                const std::string key = line.substr(from, line.find("</kbd>", from) - from);
                // No key text holds a character the manual escapes.
                EXPECT_TRUE(
                    std::any_of(ids.begin(), ids.end(), [&](unsigned id) { return runs(keys, key, id); }))
                    << w.heading << ": the manual gives " << key
                    << " for a command it does not run there: " << line;
            }
        }
        if (w.typing != nullptr)
            EXPECT_NE(part.find(escaped(w.typing)), std::string::npos)
                << w.heading << ": the manual does not say what typed letters do there";
    }
}

} // namespace
