#include "imagedoc/AutoFlashControl.h"
#include "imagedoc/AutoFocusControl.h"
#include "imagedoc/FrameGrabber.h"

void LoadCameraControllers() {
    theFlashControl.LoadSettings();
    theFocusControl.LoadSettings();
    theFlashControl.Init(fgGetFps());
    theFocusControl.Init();
}
