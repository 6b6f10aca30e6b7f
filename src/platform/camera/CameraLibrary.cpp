/*
 * Picks the camera library in use: the installed one while set, otherwise the system's own;
 * installing nullptr goes back to it.
 */
#include "platform/camera/CameraLayer.h"
#include "platform/camera/SystemCameraLibrary.h"

namespace camera {

namespace {
CameraLibrary* installed = nullptr;
} // namespace

CameraLibrary& cameraLibrary() {
    return installed != nullptr ? *installed : systemCameraLibrary();
}

void installCameraLibrary(CameraLibrary* library) {
    installed = library;
}

} // namespace camera
