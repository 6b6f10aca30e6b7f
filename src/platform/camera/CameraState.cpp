// The machine's own camera library again, as before anything installed another.

#include "platform/base/ProgramState.h"
#include "platform/camera/CameraLayer.h"

namespace {

void resetCameraState() {
    camera::installCameraLibrary(nullptr);
}

} // namespace

VANTREL_STATE_RESET(camera, resetCameraState);
