#pragma once
// The machine's cameras: V4L2 capture devices that deliver grey frames, then
// the synthetic microscope camera when its setting allows it.

#include <memory>
#include <string>
#include <vector>

#include "platform/camera/CameraLayer.h"
#include "platform/profile/ProfileIni.h"

namespace camera {

class V4l2Device;

CameraLibrary& systemCameraLibrary();

// The library over a device seam and the folder its device nodes ("video<N>") are
// listed in; the synthetic camera's settings come from ini.
class SystemCameraLibrary final : public CameraLibrary {
public:
    SystemCameraLibrary(V4l2Device& device, std::string scanFolder, const CProfileIni& ini = theProfile);

    Status initialise() override;
    // Lists the device nodes again, in the order of their numbers.
    Status updateCameraList() override;
    // The first device that opens as a grey camera, else the synthetic camera when enabled.
    Status openFirstCamera(std::unique_ptr<Camera>* out) override;
    void exit() override;

    const std::vector<std::string>& devicePaths() const { return m_paths; }

private:
    V4l2Device& m_device;
    std::string m_folder;
    const CProfileIni& m_ini;
    std::vector<std::string> m_paths;
    bool m_listed = false;
};

} // namespace camera
