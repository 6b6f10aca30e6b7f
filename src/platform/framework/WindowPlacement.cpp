#include "platform/framework/WindowPlacement.h"

#include "platform/profile/ProfileIni.h"

namespace {

struct Key {
    const char* name;
    int WindowPlacement::*field;
};
constexpr Key kKeys[] = {
    {"showcmd", &WindowPlacement::showcmd}, {"minx", &WindowPlacement::minx},
    {"miny", &WindowPlacement::miny},       {"maxx", &WindowPlacement::maxx},
    {"maxy", &WindowPlacement::maxy},       {"left", &WindowPlacement::left},
    {"top", &WindowPlacement::top},         {"right", &WindowPlacement::right},
    {"bottom", &WindowPlacement::bottom},
};

// No text a user could have written: tells a missing key from any stored value.
constexpr const char* kMissing = "\x01";

} // namespace

std::optional<WindowPlacement> WindowPlacement::load(const std::string& section,
                                                     const WindowPlacement& defaults) {
    WindowPlacement wp = defaults;
    bool any = false;
    for (const Key& k : kKeys) {
        if (theProfile.GetString(section.c_str(), k.name, kMissing) == kMissing) continue;
        any = true;
        wp.*k.field = theProfile.GetInt(section.c_str(), k.name, defaults.*k.field);
    }
    if (!any) return std::nullopt;
    return wp;
}

std::optional<WindowPlacement> WindowPlacement::load(const std::string& section) {
    return load(section, WindowPlacement());
}

bool WindowPlacement::save(const std::string& section) const {
    // The store logs a failure; the keys after it would fail alike and only repeat the line.
    for (const Key& k : kKeys)
        if (!theProfile.WriteInt(section.c_str(), k.name, this->*k.field)) return false;
    return true;
}
