/*
 * A registry keyed by library name, filled by registerStateReset during static initialisation.
 * resetProgramState and registeredStateResets both walk it in the map's key order.
 */
#include "platform/base/ProgramState.h"

#include <map>
#include <string>

namespace {

// Filled by static initialisers, before main, and never changed after.
std::map<std::string, void (*)()>& resets() {
    // As a function-local static, the map is built on first use, whatever the order of static
    // initialisers.
    static std::map<std::string, void (*)()> m;
    return m;
}

} // namespace

bool registerStateReset(const char* library, void (*reset)()) {
    // A second registration under the same name replaces the first.
    resets()[library] = reset;
    return true;
}

void resetProgramState() {
    for (const auto& [library, reset] : resets())
        reset();
}

std::vector<std::string> registeredStateResets() {
    std::vector<std::string> names;
    for (const auto& [library, reset] : resets())
        names.push_back(library);
    return names;
}
