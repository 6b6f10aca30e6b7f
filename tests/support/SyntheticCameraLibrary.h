#pragma once
// The synthetic camera as the machine's only camera, paced by a clock that moves only
// when it is slept on, so frames arrive as fast as a test polls for them.

#include <cstdint>
#include <memory>

#include "platform/camera/CameraClock.h"
#include "platform/camera/CameraLayer.h"
#include "platform/camera/SyntheticCamera.h"

class ManualClock : public camera::CameraClock {
public:
    int64_t nowUs() override { return t; }
    void sleepForUs(int64_t us) override { t += us; }
    int64_t t = 1000000;
};

// The synthetic camera, which will not stream while refusal holds anything but kOk (another
// program holding the device, say).
class RefusingSyntheticCamera : public camera::SyntheticCamera {
public:
    RefusingSyntheticCamera(const camera::SyntheticCameraSettings& settings, camera::CameraClock& clock,
                            const camera::Status& refusal)
        : SyntheticCamera(settings, clock), m_refusal(refusal) {}
    camera::Status startAcquisition(int64_t frameLimit) override {
        return m_refusal != camera::kOk ? m_refusal : SyntheticCamera::startAcquisition(frameLimit);
    }

private:
    const camera::Status& m_refusal;
};

class SyntheticLibrary : public camera::CameraLibrary {
public:
    camera::Status initialise() override { return camera::kOk; }
    camera::Status updateCameraList() override { return camera::kOk; }
    camera::Status openFirstCamera(std::unique_ptr<camera::Camera>* out) override {
        if (!present) return camera::kNoCamera;
        auto c = std::make_unique<RefusingSyntheticCamera>(settings, clock, startRefusal);
        camera = c.get();
        *out = std::move(c);
        return camera::kOk;
    }
    void exit() override {}

    bool present = false;
    // What the camera's start answers instead of streaming (kOk: it streams).
    camera::Status startRefusal = camera::kOk;
    camera::SyntheticCameraSettings settings;
    ManualClock clock;
    camera::SyntheticCamera* camera = nullptr;
};
