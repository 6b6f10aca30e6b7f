#pragma once
// The camera layer: what the camera driver asks of a camera, and nothing more.
// A camera acquires grey frames continuously into buffers the driver allocated
// and announced; the driver takes the newest frame with waitFrame, reads its
// pixels in place and hands the buffer back with releaseFrame. Two cameras
// stand behind it: a V4L2 device and a synthetic microscope camera.
//
// Calls return a status: kOk, kTimeout from waitFrame when no frame came in
// time, or another non-zero code (kError, kNotSupported, ...) that the driver
// logs and goes past.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace camera {

enum Status : int32_t {
    kOk = 0,
    kError = -1,
    kNoCamera = 3,
    kInvalidParameter = 0x0101,
    kNotSupported = 0x0155,
    kTimeout = 0x800b,
};

// The trigger configuration the driver asks for: software trigger, continuous.
inline constexpr uint32_t kTriggerModeSoftware = 0x1001;
inline constexpr uint32_t kTriggerSourceContinuous = 0x1101;
// The level parameter the white level goes to.
inline constexpr uint32_t kLevelGroupWhite = 0x1001;
inline constexpr uint32_t kLevelParameterGain = 7;

struct Range {
    double min = 0.0;
    double max = 0.0;
    double increment = 0.0;
};

struct Descriptor {
    std::string serialNumber;
    std::string modelName;
};

// One delivered frame: pixels (width x height bytes, rows of 'width' bytes) in
// one of the announced buffers, held by the driver until releaseFrame.
struct Frame {
    uint8_t* memory = nullptr;
    int64_t number = 0;      // 1 for the first frame after startAcquisition
    int64_t timestampUs = 0; // the camera's clock when the frame was exposed
};

enum class Mirror { leftRight, upDown };

class Camera {
public:
    virtual ~Camera() = default;

    virtual uint64_t id() const = 0;
    virtual Status descriptor(Descriptor* out) = 0;
    // The frame size in pixels; the row stride of every frame buffer is the width.
    virtual void sensorSize(int32_t* width, int32_t* height) const = 0;

    virtual Status configureTrigger(uint32_t mode, uint32_t source) = 0;
    virtual Status setPixelClock(double mhz) = 0;
    virtual Status getPixelClock(double* mhz) = 0;
    virtual Status pixelClockRange(Range* out) = 0;
    virtual Status setFrameRate(double fps) = 0;
    virtual Status getFrameRate(double* fps) = 0;
    virtual Status setExposure(double us) = 0;
    virtual Status getExposure(double* us) = 0;
    virtual Status flashDurationRange(Range* out) = 0;
    virtual Status setFlashStartDelay(double us) = 0;
    virtual Status setFlashDuration(double us) = 0;
    virtual Status setFlashOutput(bool on) = 0;
    virtual Status levelRange(uint32_t group, uint32_t parameter, Range* out) = 0;
    virtual Status setLevel(uint32_t group, uint32_t parameter, double value) = 0;
    virtual Status setMirror(Mirror axis, bool on) = 0;

    // How many buffers the camera wants announced, and how large each must be.
    virtual Status requiredBufferCount(int32_t* count) = 0;
    virtual Status requiredBufferSize(int32_t* bytes) = 0;
    // The camera fills announced buffers only; a revoked buffer is never touched again.
    virtual Status announceBuffer(uint8_t* memory, size_t bytes) = 0;
    virtual Status revokeBuffer(uint8_t* memory) = 0;

    // frameLimit -1: no limit.
    virtual Status startAcquisition(int64_t frameLimit) = 0;
    virtual Status stopAcquisition() = 0;
    // The oldest frame not yet taken, waiting at most timeoutMs; kTimeout when none came.
    // A buffer is filled again only after its frame has been released.
    virtual Status waitFrame(int32_t timeoutMs, Frame* out) = 0;
    virtual Status releaseFrame(const Frame& frame) = 0;
};

// The cameras of the machine.
class CameraLibrary {
public:
    virtual ~CameraLibrary() = default;
    virtual Status initialise() = 0;
    virtual Status updateCameraList() = 0;
    // The first camera that can deliver grey frames; kNoCamera when there is none.
    virtual Status openFirstCamera(std::unique_ptr<Camera>* out) = 0;
    virtual void exit() = 0;
};

// The library the driver uses: the installed one, else the machine's own
// (V4L2 devices first, then the synthetic camera when its setting allows it).
CameraLibrary& cameraLibrary();
// Tests put a library of their own in place; null puts the machine's back.
void installCameraLibrary(CameraLibrary* library);

} // namespace camera
