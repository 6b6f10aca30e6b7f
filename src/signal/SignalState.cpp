// The signal library's settings at their defaults and the palette's window colour white.

#include "platform/base/ProgramState.h"
#include "signal/ArtifactFilter.h"
#include "signal/ColourPalette.h"
#include "signal/DopplerSettings.h"

namespace {

void resetSignalState() {
    ResetArtifactFilterState();
    theDopplerSettings = DopplerSettings{};
    CColourPalette::SetSystemWindowColour(RGB(255, 255, 255));
}

} // namespace

VANTREL_STATE_RESET(signal, resetSignalState);
