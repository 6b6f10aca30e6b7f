#pragma once
// Menu tables read the way a user names their items: "Edit/Smooth Selection/FIR filter...",
// without mnemonics or key texts.

#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/framework/Resources.h"

// A text as a menu path names it: no mnemonics, no key text.
inline std::string plainMenuText(const char* text) {
    std::string out;
    for (const char* p = text; *p != '\0' && *p != '\t'; ++p) {
        if (*p != '&') out += *p;
    }
    return out;
}

// The items of a menu table by path ("Edit/Filters/Blur"); a path that comes twice is a
// fault of the table and is reported.
inline std::map<std::string, unsigned> menuItemsByPath(std::span<const MenuEntry> table) {
    std::map<std::string, unsigned> out;
    std::vector<std::string> open;
    for (const MenuEntry& e : table) {
        switch (e.kind) {
        case MenuEntry::Kind::popup:
            open.push_back(plainMenuText(e.text));
            break;
        case MenuEntry::Kind::end:
            if (!open.empty()) open.pop_back();
            break;
        case MenuEntry::Kind::item: {
            std::string path;
            for (const std::string& p : open)
                path += p + "/";
            path += plainMenuText(e.text);
            EXPECT_TRUE(out.emplace(path, e.id).second) << "twice: " << path;
            break;
        }
        case MenuEntry::Kind::separator:
            break;
        }
    }
    return out;
}
