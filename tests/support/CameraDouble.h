#pragma once
// A camera the tests drive by hand: it delivers a frame only when one is queued, into a
// buffer the driver announced and has not taken, and records what the driver sent it.

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "platform/camera/CameraLayer.h"

class CameraDouble : public camera::Camera {
public:
    ~CameraDouble() override {
        if (owner != nullptr) *owner = nullptr;
    }
    // Frame n's pixel (x, y): every frame and every place differ.
    static uint8_t pixel(int64_t n, int x, int y) { return uint8_t(n * 37 + x + 3 * y); }

    uint64_t id() const override { return 7; }
    camera::Status descriptor(camera::Descriptor* out) override {
        *out = {"4102345678", "SIM-1"};
        return camera::kOk;
    }
    void sensorSize(int32_t* w, int32_t* h) const override {
        *w = width;
        *h = height;
    }
    camera::Status configureTrigger(uint32_t, uint32_t) override { return camera::kOk; }
    camera::Status setPixelClock(double mhz) override {
        clock = mhz;
        return camera::kOk;
    }
    camera::Status getPixelClock(double* mhz) override {
        *mhz = clock;
        return camera::kOk;
    }
    camera::Status pixelClockRange(camera::Range* out) override {
        *out = {5, 43, 1};
        return camera::kOk;
    }
    camera::Status setFrameRate(double value) override {
        fps = value;
        return camera::kOk;
    }
    camera::Status getFrameRate(double* value) override {
        *value = fps;
        return camera::kOk;
    }
    // The exposure is held to what the frame allows, as a camera does.
    camera::Status setExposure(double us) override {
        exposuresSent.push_back(us);
        exposure = std::min(us, maxExposure);
        return camera::kOk;
    }
    camera::Status getExposure(double* us) override {
        *us = exposure;
        return camera::kOk;
    }
    camera::Status flashDurationRange(camera::Range* out) override {
        *out = flashRange;
        return camera::kOk;
    }
    camera::Status setFlashStartDelay(double) override { return camera::kOk; }
    camera::Status setFlashDuration(double us) override {
        flashSent.push_back(us);
        return camera::kOk;
    }
    camera::Status setFlashOutput(bool) override { return camera::kOk; }
    camera::Status levelRange(uint32_t, uint32_t, camera::Range* out) override {
        *out = {0, 100, 1};
        return camera::kOk;
    }
    camera::Status setLevel(uint32_t, uint32_t, double value) override {
        levelsSent.push_back(value);
        return camera::kOk;
    }
    camera::Status setMirror(camera::Mirror, bool) override { return camera::kOk; }
    camera::Status requiredBufferCount(int32_t* count) override {
        *count = bufferCount;
        return camera::kOk;
    }
    camera::Status requiredBufferSize(int32_t* bytes) override {
        *bytes = askedBufferSize < 0 ? width * height : askedBufferSize;
        return camera::kOk;
    }
    camera::Status announceBuffer(uint8_t* memory, size_t bytes) override {
        announced.push_back(memory);
        bufferBytes = bytes;
        return camera::kOk;
    }
    camera::Status revokeBuffer(uint8_t* memory) override {
        std::erase(announced, memory);
        return camera::kOk;
    }
    camera::Status startAcquisition(int64_t) override {
        if (startRefusal != camera::kOk) return startRefusal;
        acquiring = true;
        number = 0;
        return camera::kOk;
    }
    camera::Status stopAcquisition() override {
        acquiring = false;
        return camera::kOk;
    }
    camera::Status waitFrame(int32_t, camera::Frame* out) override {
        if (!acquiring || queued == 0) return camera::kTimeout;
        uint8_t* free = freeBuffer();
        if (free == nullptr) return camera::kTimeout; // every buffer is with the driver
        --queued;
        ++number;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                free[size_t(y) * size_t(width) + size_t(x)] = pixel(number, x, y);
        taken.insert(free);
        *out = {free, number, number * 10000};
        return camera::kOk;
    }
    camera::Status releaseFrame(const camera::Frame& frame) override {
        taken.erase(frame.memory);
        return camera::kOk;
    }

    // What the camera does on its own between two polls: it writes into every buffer the
    // driver gave back.
    void refillFreeBuffers(uint8_t value) {
        for (uint8_t* b : announced)
            if (!taken.count(b)) std::memset(b, value, bufferBytes);
    }

    int32_t width = 64;
    int32_t height = 48;
    int32_t bufferCount = 4;
    int32_t askedBufferSize = -1; // a whole frame
    double maxExposure = 1.0e9;
    camera::Range flashRange{10, 3000, 20};

    double clock = 0, fps = 0, exposure = 0;
    std::vector<double> exposuresSent, flashSent, levelsSent;
    std::vector<uint8_t*> announced;
    std::set<uint8_t*> taken; // delivered and not released
    size_t bufferBytes = 0;
    bool acquiring = false;
    // What startAcquisition answers instead of starting (kOk: it starts).
    camera::Status startRefusal = camera::kOk;
    int queued = 0;
    int64_t number = 0;
    CameraDouble** owner = nullptr;

private:
    uint8_t* freeBuffer() {
        for (size_t k = 0; k < announced.size(); ++k) {
            uint8_t* b = announced[(next + k) % announced.size()];
            if (!taken.count(b)) {
                next = (next + k + 1) % announced.size();
                return b;
            }
        }
        return nullptr;
    }
    size_t next = 0;
};

// The machine's cameras: a new camera double at every open while present, set up by configure.
// camera is the one open now (null once the driver closed it).
class CameraLibraryDouble : public camera::CameraLibrary {
public:
    camera::Status initialise() override {
        ++initialised;
        return camera::kOk;
    }
    camera::Status updateCameraList() override { return camera::kOk; }
    camera::Status openFirstCamera(std::unique_ptr<camera::Camera>* out) override {
        ++opens;
        if (!present) return camera::kNoCamera;
        auto c = std::make_unique<CameraDouble>();
        if (configure) configure(*c);
        c->owner = &camera;
        camera = c.get();
        *out = std::move(c);
        return camera::kOk;
    }
    void exit() override { ++exits; }

    bool present = false;
    std::function<void(CameraDouble&)> configure;
    CameraDouble* camera = nullptr;
    int initialised = 0, opens = 0, exits = 0;
};
