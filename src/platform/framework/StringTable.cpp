/*
 * Keeps numbered texts in one map filled by RegisterStringTable. A null text is stored as empty,
 * so HasString can be true while LoadStringText gives "".
 */
#include "platform/framework/StringTable.h"

#include <unordered_map>

namespace {

std::unordered_map<unsigned, std::string>& table() {
    static std::unordered_map<unsigned, std::string> t;
    return t;
}

} // namespace

void RegisterStringTable(std::span<const StringEntry> entries) {
    for (const StringEntry& e : entries)
        table()[e.id] = e.text != nullptr ? e.text : "";
}

const std::string& LoadStringText(unsigned id) {
    // Returned by reference, so a missing id needs an object that lasts.
    static const std::string empty;
    auto it = table().find(id);
    return it == table().end() ? empty : it->second;
}

bool HasString(unsigned id) {
    return table().count(id) != 0;
}
