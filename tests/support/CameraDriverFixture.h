#pragma once
// The camera driver started on a camera double for a test, with a settings file of its own;
// afterwards the driver and the camera controllers are back at their defaults for the tests
// that follow.

#include <gtest/gtest.h>

#include "imagecore/Movie.h"
#include "imagedoc/AutoFlashControl.h"
#include "imagedoc/AutoFocusControl.h"
#include "imagedoc/FrameGrabber.h"
#include "shell/Neighbours.h"
#include "support/CameraDouble.h"
#include "support/LogCapture.h"
#include "support/ScopedProfile.h"

// Stops the driver and leaves it, the controllers and the seams it fills at their defaults:
// a start without a camera over a settings file of defaults forgets what the test left.
inline void resetCameraDriver() {
    fgterm();
    saveSettings(ueyeSettingsTable(), UeyeSettings{});
    CameraLibraryDouble none;
    camera::installCameraLibrary(&none);
    fginit();
    fgterm();
    theFlashControl = CAutoFlashControl{};
    theFocusControl = CAutoFocusControl{};
    theCameraLayer = nullptr;
    theMovieCamera = nullptr;
    camera::installCameraLibrary(nullptr);
}

class CameraDriverFixture : public ::testing::Test {
protected:
    void SetUp() override {
        saveSettings(ueyeSettingsTable(), UeyeSettings{});
        camera::installCameraLibrary(&library);
        installFrameGrabber();
        library.present = true;
        ASSERT_TRUE(fginit());
    }
    void TearDown() override { resetCameraDriver(); }
    CameraDouble& cam() { return *library.camera; }

    LogCapture log;
    ScopedProfile profile;
    CameraLibraryDouble library;
};
