#include "imagedoc/AutoFlashControl.h"
#include "imagedoc/AutoFocusControl.h"
#include "imagedoc/FrameGrabber.h"
#include "shell/Devices.h"
#include "shell/Neighbours.h"

void LoadCameraControllers(double cameraFps) {
    theFlashControl.LoadSettings();
    theFocusControl.LoadSettings();
    theFlashControl.Init(cameraFps);
    theFocusControl.Init();
}

namespace {

// At start-up no camera is open: the rate is the one a camera driver starts from.
class StartupControllers final : public ICameraControllers {
public:
    void LoadCameraControllers() override { ::LoadCameraControllers(UeyeSettings{}.fps); }
};

} // namespace

void installCameraControllers(Devices& devices) {
    static StartupControllers controllers;
    devices.cameraControllers = &controllers;
}
