/*
 * Expands each VANTREL_STRING line of strings.inc into an id and text pair, then registers that
 * array with the framework.
 */
#include "shell/res/ProgramStrings.h"

#include "platform/framework/StringTable.h"

namespace {

constexpr StringEntry kProgramStrings[] = {
#define VANTREL_STRING(id, text) {unsigned(id), text},
#include "shell/res/strings.inc"
#undef VANTREL_STRING
};

} // namespace

void RegisterProgramStrings() {
    RegisterStringTable(kProgramStrings);
}
