// The shell's program-wide values as before start-up: settings at their defaults, no
// neighbour installed, no examination window open, no batch run and no database behind
// the application. An application object still alive gets a clean context (no templates,
// no results tables) and has told of no unfiled save; a new one starts so. The view attachers and the
// examination window's factory are registries the ui libraries fill with the same entries each time.

#include "platform/base/ProgramState.h"
#include "shell/Settings.h"
#include "shell/VantrelApp.h"
#include "shell/dbDocument.h"

namespace {

void resetShellState() {
    ResetSettingsGlobals();
    if (auto* app = dynamic_cast<CVantrelApp*>(AfxGetApp())) {
        app->context().reset();
        app->unfiledSaveTold = false;
    }
    theBatchMode = 0;
    theBatchAutoSave = 0;
    theBatchFailed = 0;
    theDatabaseOpener = nullptr;
    theDatabaseCloser = nullptr;
}

} // namespace

VANTREL_STATE_RESET(shell, resetShellState);
