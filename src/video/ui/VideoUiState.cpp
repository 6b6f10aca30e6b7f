// No flying-spot dialog held.

#include "platform/base/ProgramState.h"
#include "video/ui/FlyingSpotDlgQt.h"

namespace {

void resetVideoUiState() {
    theFlyingSpotDlg = nullptr;
}

} // namespace

VANTREL_STATE_RESET(video_ui, resetVideoUiState);
