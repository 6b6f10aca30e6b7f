// The signal library's settings at their defaults, the palette's window colour white and
// every kernel free to take its best copy.

#include "platform/base/ProgramState.h"
#include "signal/ArtifactFilter.h"
#include "signal/ColourPalette.h"
#include "signal/DopplerSettings.h"
#include "signal/KernelDispatch.h"

namespace {

void resetSignalState() {
    ResetArtifactFilterState();
    theDopplerSettings = DopplerSettings{};
    CColourPalette::SetSystemWindowColour(RGB(255, 255, 255));
    LimitKernelCopies(KernelCopy::Avx2);
}

} // namespace

VANTREL_STATE_RESET(signal, resetSignalState);
