// The image documents' program-wide values as before start-up: the focus and flash
// controllers idle and no dust mask file refused. The camera driver has no program-wide
// state: the live document owns it; the user's settings are the context's.

#include "imagedoc/AutoFlashControl.h"
#include "imagedoc/AutoFocusControl.h"
#include "imagedoc/DustMaskLogic.h"
#include "platform/base/ProgramState.h"

namespace {

void resetImagedocState() {
    theFocusControl = CAutoFocusControl{};
    theFlashControl = CAutoFlashControl{};
    DustMaskLogic::forgetRefusal();
}

} // namespace

VANTREL_STATE_RESET(imagedoc, resetImagedocState);
