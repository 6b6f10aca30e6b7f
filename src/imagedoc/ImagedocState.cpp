// The image documents' program-wide values as before start-up: settings at their
// defaults, the focus controller idle, the select tool chosen and no dimension list open.
// The camera driver and the flash controller keep their own state.

#include "imagedoc/AutoFocusControl.h"
#include "imagedoc/DimSettings.h"
#include "imagedoc/ImageTools.h"
#include "imagedoc/ZBasicDocSettings.h"
#include "imagedoc/ZDimDoc.h"
#include "platform/base/ProgramState.h"

namespace {

void resetImagedocState() {
    theFocusControl = CAutoFocusControl{};
    theTortuositySettings = TortuositySettings{};
    theFocusSwitch = FocusSwitch{};
    ImageTool = MouseTool::select;
    theDimDoc = nullptr;
}

} // namespace

VANTREL_STATE_RESET(imagedoc, resetImagedocState);
