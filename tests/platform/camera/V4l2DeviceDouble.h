#pragma once
// A V4L2 device played in memory: capabilities, formats and sizes, controls, a
// frame interval, memory-mapped buffers, frames the test pushes, and failures
// (a refused format, a busy device, unplugging while streaming).

#include <cstdint>
#include <deque>
#include <linux/videodev2.h>
#include <map>
#include <string>
#include <vector>

#include "platform/camera/V4l2Device.h"

struct FakeControl {
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t step = 1;
    int32_t value = 0;
};

struct FakeV4l2Spec {
    enum class OnSetFormat { accept, refuse, changeFormat, changeSize };

    uint32_t capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    std::string card = "USB Microscope";
    std::string busInfo = "usb-0000:00:14.0-2";
    std::vector<uint32_t> formats = {V4L2_PIX_FMT_GREY};
    // Discrete sizes offered for every format; none: the driver enumerates none, or
    // stepwise up to stepwiseMax when that is set.
    std::vector<std::pair<uint32_t, uint32_t>> sizes = {{64, 48}};
    std::pair<uint32_t, uint32_t> stepwiseMax = {0, 0};
    std::pair<uint32_t, uint32_t> currentSize = {32, 24};
    uint32_t rowPadding = 0; // bytes after each row in the driver's buffers
    OnSetFormat onSetFormat = OnSetFormat::accept;
    std::map<uint32_t, FakeControl> controls;
    // Frame rates the device can run at; empty: no frame interval control.
    std::vector<double> frameRates = {30.0, 15.0, 7.5};
    bool parmBusyWhileStreaming = false;
    int requestBuffersError = 0; // a negated errno for VIDIOC_REQBUFS with a count
    int mmapFailsAt = -1;        // the buffer whose mapping fails with ENOMEM
};

class FakeV4l2Device final : public camera::V4l2Device {
public:
    FakeV4l2Spec& add(const std::string& path, FakeV4l2Spec spec = {});

    // A frame of the grey plane (width x height of the set format) for the device to deliver.
    void pushFrame(const std::string& path, const std::vector<uint8_t>& grey, bool damaged = false);
    void unplug(const std::string& path);

    struct State {
        FakeV4l2Spec spec;
        bool gone = false;
        int openCount = 0;
        v4l2_pix_format format{};
        double frameRate = 30.0;
        bool streaming = false;
        int streamOnCount = 0;
        std::vector<std::vector<uint8_t>> buffers;
        std::deque<uint32_t> queued;
        std::deque<std::pair<std::vector<uint8_t>, bool>> pending;
        uint32_t sequence = 0;
        int mapped = 0;
        uint32_t bytesUsed = 0; // what a frame reports filled; 0: the whole image size
    };
    State& state(const std::string& path) { return m_devices.at(path); }
    int openFiles() const { return static_cast<int>(m_files.size()); }

    int open(const char* path) override;
    int close(int fd) override;
    int ioctl(int fd, unsigned long request, void* arg) override;
    int mmap(int fd, size_t length, int64_t offset, void** address) override;
    int munmap(void* address, size_t length) override;
    int poll(int fd, int timeoutMs, short* revents) override;

private:
    int control(State& d, unsigned long request, void* arg);
    int setFormat(State& d, v4l2_format* f);
    void render(State& d, const std::vector<uint8_t>& grey, std::vector<uint8_t>& buffer) const;

    std::map<std::string, State> m_devices;
    std::map<int, std::string> m_files;
    int m_nextFd = 100;
};
