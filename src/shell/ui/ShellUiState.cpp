// No status box held. The toolbar icons are drawn once and never change.

#include "platform/base/ProgramState.h"
#include "shell/ui/StatusDlg.h"

namespace {

void resetShellUiState() {
    theStatusBox = nullptr;
}

} // namespace

VANTREL_STATE_RESET(shell_ui, resetShellUiState);
