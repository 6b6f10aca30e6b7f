#pragma once
// Menus, accelerators and toolbar button groups as plain data. The tables in
// res/ are static arrays of these entries, registered under their resource id;
// the Qt frame builds its menus, shortcuts and toolbars from them.

#include <optional>
#include <span>

// One line of a menu table. Pop-ups open with `popup` and close with `end`,
// so a whole menu bar is one flat array:
//   menu::popup("&File"), menu::item(57600, "&New\tCtrl+N"), menu::separator(), menu::end(), ...
// Item texts keep the "&" mnemonics and the "\t" accelerator text.
struct MenuEntry {
    enum class Kind : unsigned char { item, separator, popup, end };
    Kind kind;
    unsigned id;      // items only
    const char* text; // items and pop-ups
};

namespace menu {
constexpr MenuEntry item(unsigned id, const char* text) {
    return {MenuEntry::Kind::item, id, text};
}
constexpr MenuEntry separator() {
    return {MenuEntry::Kind::separator, 0, ""};
}
constexpr MenuEntry popup(const char* text) {
    return {MenuEntry::Kind::popup, 0, text};
}
constexpr MenuEntry end() {
    return {MenuEntry::Kind::end, 0, ""};
}
} // namespace menu

// Every pop-up closed, no stray `end`, items with an id and pop-ups with a title.
bool menuTableWellFormed(std::span<const MenuEntry> entries);

// One key of an accelerator table. The key is written as Qt's portable key
// text names it ("Ctrl+N", "F4", "Shift+F5", "Del", "Space", "#"), so model
// code needs no key codes. A command may have several keys.
struct Accelerator {
    const char* key;
    unsigned id;
};

// Toolbar button flags, with MFC's names.
inline constexpr unsigned TBBS_CHECKBOX = 0x0002; // toggles and stays down
inline constexpr unsigned TBBS_HIDDEN = 0x0800;   // starts hidden

struct ToolbarButton {
    unsigned id;
    const char* tooltip; // null or empty: none
    unsigned flags = 0;
    const char* icon = nullptr; // image file or Qt resource path; the tooltip text stands in without one
};

// The buttons of one bitmap resource, added to a toolbar together.
struct ToolbarGroup {
    unsigned bitmapId;
    std::span<const ToolbarButton> buttons;
};

// Registries by resource id. Tables must outlive the program (static arrays);
// registering an id again replaces the table. A malformed menu is refused.
bool registerMenu(unsigned id, std::span<const MenuEntry> entries);
void registerAccelerators(unsigned id, std::span<const Accelerator> keys);
void registerToolbarGroup(unsigned bitmapId, std::span<const ToolbarButton> buttons);

std::optional<std::span<const MenuEntry>> menuTable(unsigned id);
std::optional<std::span<const Accelerator>> acceleratorTable(unsigned id);
std::optional<ToolbarGroup> toolbarGroup(unsigned bitmapId);
