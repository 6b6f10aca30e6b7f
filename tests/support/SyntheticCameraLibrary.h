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

class SyntheticLibrary : public camera::CameraLibrary {
public:
    camera::Status initialise() override { return camera::kOk; }
    camera::Status updateCameraList() override { return camera::kOk; }
    camera::Status openFirstCamera(std::unique_ptr<camera::Camera>* out) override {
        if (!present) return camera::kNoCamera;
        auto c = std::make_unique<camera::SyntheticCamera>(settings, clock);
        camera = c.get();
        *out = std::move(c);
        return camera::kOk;
    }
    void exit() override {}

    bool present = false;
    camera::SyntheticCameraSettings settings;
    ManualClock clock;
    camera::SyntheticCamera* camera = nullptr;
};
