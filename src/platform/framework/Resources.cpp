/*
 * Keeps three maps keyed by resource id, each holding spans over the caller's tables. Registering
 * stores an entry or replaces one already under that id. A menu table is stored only after it
 * passes the structure check. Lookups give nullopt for ids never registered.
 */
#include "platform/framework/Resources.h"

#include <map>

namespace {

// Function-local so tables may be registered from static initialisers.
std::map<unsigned, std::span<const MenuEntry>>& menus() {
    static std::map<unsigned, std::span<const MenuEntry>> m;
    return m;
}
std::map<unsigned, std::span<const Accelerator>>& accelerators() {
    static std::map<unsigned, std::span<const Accelerator>> m;
    return m;
}
std::map<unsigned, std::span<const ToolbarButton>>& groups() {
    static std::map<unsigned, std::span<const ToolbarButton>> m;
    return m;
}

bool hasText(const char* s) {
    return s != nullptr && *s != '\0';
}

} // namespace

bool menuTableWellFormed(std::span<const MenuEntry> entries) {
    // depth counts pop-ups still open. Example: popup, item, end goes 1 then 0 and passes. A
    // leading end drops to -1 and fails. A popup never closed leaves 1 and fails.
    int depth = 0;
    for (const MenuEntry& e : entries) {
        switch (e.kind) {
        case MenuEntry::Kind::item:
            if (e.id == 0 || !hasText(e.text)) return false;
            break;
        // Separators carry no id or text to check.
        case MenuEntry::Kind::separator:
            break;
        case MenuEntry::Kind::popup:
            if (!hasText(e.text)) return false;
            ++depth;
            break;
        case MenuEntry::Kind::end:
            if (--depth < 0) return false;
            break;
        }
    }
    return depth == 0;
}

bool registerMenu(unsigned id, std::span<const MenuEntry> entries) {
    if (!menuTableWellFormed(entries)) return false;
    // A refused table returns before this point, so an earlier table under the id stays.
    menus()[id] = entries;
    return true;
}

void registerAccelerators(unsigned id, std::span<const Accelerator> keys) {
    accelerators()[id] = keys;
}

void registerToolbarGroup(unsigned bitmapId, std::span<const ToolbarButton> buttons) {
    groups()[bitmapId] = buttons;
}

std::optional<std::span<const MenuEntry>> menuTable(unsigned id) {
    auto it = menus().find(id);
    if (it == menus().end()) return std::nullopt;
    return it->second;
}

std::optional<std::span<const Accelerator>> acceleratorTable(unsigned id) {
    auto it = accelerators().find(id);
    if (it == accelerators().end()) return std::nullopt;
    return it->second;
}

std::optional<ToolbarGroup> toolbarGroup(unsigned bitmapId) {
    auto it = groups().find(bitmapId);
    if (it == groups().end()) return std::nullopt;
    // The map key becomes the group's bitmapId.
    return ToolbarGroup{it->first, it->second};
}
