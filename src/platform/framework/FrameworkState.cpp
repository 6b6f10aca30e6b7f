// No user interface installed. The runtime classes, the string table and the menu,
// key and toolbar tables are registries filled with the same rows whenever they are
// filled, so they stay; the application object comes and goes with its own lifetime.

#include "platform/base/ProgramState.h"
#include "platform/framework/Ui.h"

namespace {

void resetFrameworkState() {
    setUi(nullptr);
}

} // namespace

VANTREL_STATE_RESET(framework, resetFrameworkState);
