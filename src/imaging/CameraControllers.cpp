/*
 * Loads the saved settings of the flash and focus controls, then initialises both.
 */
#include "image/AutoFocusControl.h"
#include "imaging/AutoFlashControl.h"
#include "imaging/FrameGrabber.h"

void LoadCameraControllers() {
    theFlashControl.LoadSettings();
    theFocusControl.LoadSettings();
    theFlashControl.Init(fgGetFps());
    theFocusControl.Init();
}
