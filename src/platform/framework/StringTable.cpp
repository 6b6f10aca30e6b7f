#include "platform/framework/StringTable.h"

#include <unordered_map>

namespace {

const std::unordered_map<unsigned, std::string>& table() {
    static const std::unordered_map<unsigned, std::string> t = {
#define VANTREL_STRING(id, text) {unsigned(id), text},
#include "res/strings.inc"
#undef VANTREL_STRING
    };
    return t;
}

}  // namespace

const std::string& LoadStringText(unsigned id) {
    static const std::string empty;
    auto it = table().find(id);
    return it == table().end() ? empty : it->second;
}

bool HasString(unsigned id) { return table().count(id) != 0; }
