// Both settings files unnamed and no one told of a failed write, as before start-up.

#include "platform/base/ProgramState.h"
#include "platform/profile/ProfileIni.h"

namespace {

void resetProfileState() {
    theProfile = CProfileIni();
    theHardwareProfile = CProfileIni();
    setProfileWriteFailureHandler(nullptr);
}

} // namespace

VANTREL_STATE_RESET(profile, resetProfileState);
