// The image documents' program-wide values as before start-up: settings at their
// defaults, the focus and flash controllers idle, the select tool chosen and no dust mask
// file refused. The camera driver has no program-wide
// state: the live document owns it.

#include "imagedoc/AutoFlashControl.h"
#include "imagedoc/AutoFocusControl.h"
#include "imagedoc/DimSettings.h"
#include "imagedoc/DustMaskLogic.h"
#include "imagedoc/ImageTools.h"
#include "imagedoc/ZBasicDocSettings.h"
#include "platform/base/ProgramState.h"

namespace {

void resetImagedocState() {
    theFocusControl = CAutoFocusControl{};
    theFlashControl = CAutoFlashControl{};
    theTortuositySettings = TortuositySettings{};
    theFocusSwitch = FocusSwitch{};
    capillaryFindArgs = CapillaryFindArgs{};
    ImageTool = MouseTool::select;
    DustMaskLogic::forgetRefusal();
}

} // namespace

VANTREL_STATE_RESET(imagedoc, resetImagedocState);
