// The palette's window colour white.

#include "platform/base/ProgramState.h"
#include "signal/ColourPalette.h"

namespace {

void resetSignalState() {
    CColourPalette::SetSystemWindowColour(RGB(255, 255, 255));
}

} // namespace

VANTREL_STATE_RESET(signal, resetSignalState);
