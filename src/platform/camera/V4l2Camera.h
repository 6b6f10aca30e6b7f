#pragma once
// A V4L2 capture device (a USB microscope camera) as a camera of the layer. The
// device's grey plane (GREY, or the Y bytes of YUYV) at its native size is the
// frame. The device streams into its own memory-mapped buffers; waitFrame copies
// the grey plane of each frame into a free announced buffer and gives the
// device's buffer back at once, so the driver never holds one of them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/camera/CameraLayer.h"
#include "platform/camera/V4l2Device.h"

namespace camera {

class V4l2Camera final : public Camera {
public:
    // Opens the device at path and sets it to deliver grey frames. kNotSupported when it is
    // not a streaming capture device or cannot deliver GREY or YUYV as asked, kError when it
    // cannot be opened or fails; the reason is logged. The device must outlive the camera.
    static Status open(V4l2Device& device, const std::string& path, std::unique_ptr<V4l2Camera>* out);

    ~V4l2Camera() override;
    V4l2Camera(const V4l2Camera&) = delete;
    V4l2Camera& operator=(const V4l2Camera&) = delete;

    const std::string& path() const { return m_path; }
    // The device's pixel format, V4L2_PIX_FMT_GREY or V4L2_PIX_FMT_YUYV.
    uint32_t pixelFormat() const { return m_pixelFormat; }

    uint64_t id() const override { return m_id; }
    Status descriptor(Descriptor* out) override;
    void sensorSize(int32_t* width, int32_t* height) const override;

    Status configureTrigger(uint32_t mode, uint32_t source) override;
    Status setPixelClock(double mhz) override;
    Status getPixelClock(double* mhz) override;
    Status pixelClockRange(Range* out) override;
    Status setFrameRate(double fps) override;
    Status getFrameRate(double* fps) override;
    Status setExposure(double us) override;
    Status getExposure(double* us) override;
    Status flashDurationRange(Range* out) override;
    Status setFlashStartDelay(double us) override;
    Status setFlashDuration(double us) override;
    Status setFlashOutput(bool on) override;
    Status levelRange(uint32_t group, uint32_t parameter, Range* out) override;
    Status setLevel(uint32_t group, uint32_t parameter, double value) override;
    Status setMirror(Mirror axis, bool on) override;

    Status requiredBufferCount(int32_t* count) override;
    Status requiredBufferSize(int32_t* bytes) override;
    Status announceBuffer(uint8_t* memory, size_t bytes) override;
    Status revokeBuffer(uint8_t* memory) override;

    Status startAcquisition(int64_t frameLimit) override;
    Status stopAcquisition() override;
    Status waitFrame(int32_t timeoutMs, Frame* out) override;
    Status releaseFrame(const Frame& frame) override;

private:
    struct Control {
        bool present = false;
        int32_t minimum = 0;
        int32_t maximum = 0;
        int32_t step = 1;
    };
    struct Mapped {
        void* address = nullptr;
        size_t length = 0;
    };
    struct Announced {
        uint8_t* memory = nullptr;
        bool held = false;   // delivered and not yet released
        uint64_t filled = 0; // when it was last filled; the oldest free one is filled next
    };

    V4l2Camera(V4l2Device& device, std::string path, int fd);

    Status setUp();
    Status chooseFormat();
    void queryControls();
    Control queryControl(uint32_t id);
    Status setControl(uint32_t id, const Control& control, double value, const char* what);
    Status getControl(uint32_t id, int32_t* value, const char* what);
    Status mapBuffers();
    void unmapBuffers();
    Status queueAll();
    Status requeue(uint32_t index);
    Status streamOn();
    void streamOff();
    Status restartStream();
    Status applyFrameRate(double fps);
    void copyGreyPlane(const uint8_t* source, uint8_t* target) const;
    // Logs "v4l2 <path>: <what> failed: <reason>"; a device that went away is remembered.
    Status failure(const char* what, int error);
    Status waitFailure(const char* what, int error);

    V4l2Device& m_device;
    std::string m_path;
    int m_fd = -1;
    uint64_t m_id = 0;
    Descriptor m_descriptor;

    uint32_t m_pixelFormat = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    uint32_t m_bytesPerLine = 0;

    Control m_exposure;
    Control m_exposureAuto;
    Control m_gain;
    Control m_hflip;
    Control m_vflip;
    bool m_manualExposureSet = false;
    bool m_frameRateSettable = false;

    std::vector<Mapped> m_mapped;
    std::vector<Announced> m_announced;
    bool m_streaming = false;
    bool m_gone = false;
    int64_t m_frameLimit = -1;
    int64_t m_delivered = 0;
    uint64_t m_fillCount = 0;
    bool m_haveFirstSequence = false;
    uint32_t m_firstSequence = 0;
    int64_t m_numberBase = 0; // frames numbered before the stream was last restarted
    int64_t m_lastNumber = 0;
    bool m_waitErrorLogged = false;
    bool m_badFrameLogged = false;
};

} // namespace camera
