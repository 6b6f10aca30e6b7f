#pragma once
// A camera driver started on a camera double for a test, with a settings file of its own. While
// the test runs the driver is the shell's and the movies' camera; afterwards the camera
// controllers are back at their defaults for the tests that follow.

#include <gtest/gtest.h>

#include "imagedoc/AutoFlashControl.h"
#include "imagedoc/AutoFocusControl.h"
#include "imagedoc/FrameGrabber.h"
#include "imagedoc/FrameGrabberSeams.h"
#include "platform/camera/CameraLayer.h"
#include "support/CameraDouble.h"
#include "support/LogCapture.h"
#include "support/ScopedProfile.h"

// No camera library installed once a test's driver has closed the camera: the library
// double goes with the test.
inline void uninstallCameraLibrary() {
    camera::installCameraLibrary(nullptr);
}

class CameraDriverFixture : public ::testing::Test {
protected:
    void SetUp() override {
        camera::installCameraLibrary(&library);
        library.present = true;
        ASSERT_TRUE(grabber.fginit());
    }
    // The camera closes while its library is still the installed one.
    void TearDown() override {
        grabber.fgterm();
        uninstallCameraLibrary();
    }
    CameraDouble& cam() { return *library.camera; }

    LogCapture log;
    ScopedProfile profile;
    CameraLibraryDouble library;
    CFrameGrabber grabber;
    FrameGrabberSeams seams{grabber};
};
