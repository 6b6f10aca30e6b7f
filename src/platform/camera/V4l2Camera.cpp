/*
 * Drives a V4L2 capture node as a grey camera. Opening checks for streaming capture, picks GREY or
 * else YUYV at the largest size offered, and records which controls exist. The caller announces
 * its own frame buffers before startAcquisition; that maps driver buffers, queues them all and
 * starts the stream. waitFrame then dequeues one driver buffer, copies its luma plane into a free
 * announced buffer marked held until releaseFrame, and queues the driver buffer again. Every
 * failed ioctl goes through failure, which latches ENODEV into m_gone so later calls return kError
 * without touching the device.
 */
#include "platform/camera/V4l2Camera.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <linux/videodev2.h>
#include <poll.h>
#include <utility>

#include "platform/base/Log.h"

namespace camera {

namespace {

// At least enough for the driver to fill one while we copy from another; as many as buffers
// were announced, so frames wait in the device as long as the caller's ring would hold them.
// The driver may grant more or fewer.
constexpr uint32_t kDeviceBuffers = 4;
// Reported to the caller by requiredBufferCount.
constexpr int32_t kAnnouncedBuffers = 4;
// Guards the enumerations against a driver that never says "no more".
constexpr uint32_t kEnumerationLimit = 256;
// V4L2 absolute exposure counts in 100 µs units, so 5000 µs is written as 50.
constexpr double kExposureUnitUs = 100.0;

// Driver text fields need not end in a NUL; strnlen stops at the field's size.
std::string fixedText(const uint8_t* text, size_t size) {
    const auto* begin = reinterpret_cast<const char*>(text);
    return std::string(begin, strnlen(begin, size));
}

// Characters are taken low byte first, the order V4L2 packs a fourcc; bytes outside printable
// ASCII show as '?'.
std::string fourccText(uint32_t fourcc) {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        char c = static_cast<char>((fourcc >> (8 * i)) & 0xff);
        s += (c >= ' ' && c <= '~') ? c : '?';
    }
    return s;
}

// YUYV carries two bytes per pixel; GREY, the only other format chosen, carries one.
uint32_t bytesPerPixel(uint32_t pixelFormat) {
    return pixelFormat == V4L2_PIX_FMT_YUYV ? 2 : 1;
}

// 64-bit FNV-1a, giving the same id for the same text on every run.
uint64_t fnv1a(const std::string& text) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// The control's nearest settable value.
int32_t snapToControl(double value, int32_t minimum, int32_t maximum, int32_t step) {
    // Rounds, clamps, then snaps to the step grid from the minimum and clamps again, since
    // snapping can overshoot: value 10 with range 0 to 10 and step 4 gives 10/4 = 2.5, rounded to
    // 3, so 12, clamped back to 10; value 37.4 with step 5 gives 35.
    double v = std::clamp(std::round(value), static_cast<double>(minimum), static_cast<double>(maximum));
    if (step > 1) v = minimum + std::round((v - minimum) / step) * step;
    return static_cast<int32_t>(std::clamp(v, static_cast<double>(minimum), static_cast<double>(maximum)));
}

// The index, type and memory fields that QUERYBUF, QBUF and DQBUF all need.
v4l2_buffer captureBuffer(uint32_t index) {
    v4l2_buffer b{};
    b.index = index;
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    return b;
}

} // namespace

// Takes over fd; the destructor closes it.
V4l2Camera::V4l2Camera(V4l2Device& device, std::string path, int fd)
    : m_device(device), m_path(std::move(path)), m_fd(fd) {}

// Stopping first unmaps the driver buffers and frees them while the descriptor is still open.
V4l2Camera::~V4l2Camera() {
    stopAcquisition();
    if (m_fd >= 0) m_device.close(m_fd);
}

// device.open returns a negative errno; when setUp fails the camera object is destroyed here,
// which closes fd.
Status V4l2Camera::open(V4l2Device& device, const std::string& path, std::unique_ptr<V4l2Camera>* out) {
    out->reset();
    int fd = device.open(path.c_str());
    if (fd < 0) {
        LogPrintf("v4l2 %s: cannot open: %s\n", path.c_str(), strerror(-fd));
        return kError;
    }
    std::unique_ptr<V4l2Camera> cam(new V4l2Camera(device, path, fd));
    Status s = cam->setUp();
    if (s == kOk) *out = std::move(cam);
    return s;
}

Status V4l2Camera::setUp() {
    v4l2_capability cap{};
    int r = m_device.ioctl(m_fd, VIDIOC_QUERYCAP, &cap);
    if (r < 0) {
        LogPrintf("v4l2 %s: not a V4L2 device: %s\n", m_path.c_str(), strerror(-r));
        return kNotSupported;
    }
    // device_caps describes this node alone, whereas capabilities covers the whole physical
    // device, so it is used when the driver fills it.
    uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) {
        LogPrintf("v4l2 %s: not a streaming video capture device (caps %08x)\n", m_path.c_str(), caps);
        return kNotSupported;
    }
    m_descriptor.serialNumber = fixedText(cap.bus_info, sizeof cap.bus_info);
    m_descriptor.modelName = fixedText(cap.card, sizeof cap.card);
    // The id combines the node path with the bus info, so two identical cameras on different buses
    // differ.
    m_id = fnv1a(m_path + "|" + m_descriptor.serialNumber);

    Status s = chooseFormat();
    if (s != kOk) return s;
    // Missing controls are not an error; each is marked absent and its setters return
    // kNotSupported.
    queryControls();
    LogPrintf("v4l2 %s: %s (%s) %s %dx%d, exposure %s, gain %s, frame rate %s\n", m_path.c_str(),
              m_descriptor.modelName.c_str(), m_descriptor.serialNumber.c_str(),
              fourccText(m_pixelFormat).c_str(), m_width, m_height, m_exposure.present ? "yes" : "no",
              m_gain.present ? "yes" : "no", m_frameRateSettable ? "yes" : "no");
    return kOk;
}

Status V4l2Camera::chooseFormat() {
    bool grey = false;
    bool yuyv = false;
    // The enumeration ends at the first failing ioctl, which is how the driver says the list is
    // over.
    for (uint32_t i = 0; i < kEnumerationLimit; ++i) {
        v4l2_fmtdesc d{};
        d.index = i;
        d.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (m_device.ioctl(m_fd, VIDIOC_ENUM_FMT, &d) < 0) break;
        grey = grey || d.pixelformat == V4L2_PIX_FMT_GREY;
        yuyv = yuyv || d.pixelformat == V4L2_PIX_FMT_YUYV;
    }
    if (!grey && !yuyv) {
        LogPrintf("v4l2 %s: offers neither GREY nor YUYV\n", m_path.c_str());
        return kNotSupported;
    }
    // GREY is preferred since its rows copy with one memcpy; YUYV needs the luma picked out byte
    // by byte.
    const uint32_t format = grey ? V4L2_PIX_FMT_GREY : V4L2_PIX_FMT_YUYV;

    // The native size: the largest discrete size, the upper end of a range, else the current one.
    uint32_t width = 0;
    uint32_t height = 0;
    for (uint32_t i = 0; i < kEnumerationLimit; ++i) {
        v4l2_frmsizeenum f{};
        f.index = i;
        f.pixel_format = format;
        if (m_device.ioctl(m_fd, VIDIOC_ENUM_FRAMESIZES, &f) < 0) break;
        if (f.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            // Compared by area in 64 bits so large sizes cannot overflow: 1280x720 (921600) beats
            // 1024x768 (786432).
            if (uint64_t{f.discrete.width} * f.discrete.height > uint64_t{width} * height) {
                width = f.discrete.width;
                height = f.discrete.height;
            }
        } else {
            // A stepwise or continuous range is a single entry, so its largest size is taken and
            // the loop ends.
            width = f.stepwise.max_width;
            height = f.stepwise.max_height;
            break;
        }
    }
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Only when no size was enumerated does the current format decide the size.
    if (width == 0 || height == 0) {
        int r = m_device.ioctl(m_fd, VIDIOC_G_FMT, &fmt);
        if (r < 0) return failure("reading the format", r);
        width = fmt.fmt.pix.width;
        height = fmt.fmt.pix.height;
    }

    fmt = v4l2_format{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = width;
    fmt.fmt.pix.height = height;
    fmt.fmt.pix.pixelformat = format;
    fmt.fmt.pix.field = V4L2_FIELD_NONE;
    // S_FMT may adjust the request, so the checks below read back what the driver actually set.
    int r = m_device.ioctl(m_fd, VIDIOC_S_FMT, &fmt);
    if (r < 0) {
        LogPrintf("v4l2 %s: refuses %s %ux%u: %s\n", m_path.c_str(), fourccText(format).c_str(), width,
                  height, strerror(-r));
        return kNotSupported;
    }
    const v4l2_pix_format& pix = fmt.fmt.pix;
    if (pix.pixelformat != format) {
        LogPrintf("v4l2 %s: asked for %s, the driver set %s\n", m_path.c_str(), fourccText(format).c_str(),
                  fourccText(pix.pixelformat).c_str());
        return kNotSupported;
    }
    // The size the driver chose is the one it delivers; a buffer of the driver's must stay addressable.
    if (pix.width == 0 || pix.height == 0 || pix.width > 16384 || pix.height > 16384) {
        LogPrintf("v4l2 %s: the driver set an unusable size %ux%u\n", m_path.c_str(), pix.width, pix.height);
        return kNotSupported;
    }
    if (pix.width != width || pix.height != height)
        LogPrintf("v4l2 %s: asked for %ux%u, the driver set %ux%u\n", m_path.c_str(), width, height,
                  pix.width, pix.height);
    m_pixelFormat = format;
    m_width = static_cast<int32_t>(pix.width);
    m_height = static_cast<int32_t>(pix.height);
    // A driver may report zero or too small a stride; at least a packed row is assumed, so GREY
    // 640 wide with a reported 0 gives 640.
    m_bytesPerLine = std::max(pix.bytesperline, pix.width * bytesPerPixel(format));
    return kOk;
}

// A control that fails to query, is disabled or has an inverted range comes back absent; the step
// is forced to at least 1.
V4l2Camera::Control V4l2Camera::queryControl(uint32_t id) {
    v4l2_queryctrl q{};
    q.id = id;
    Control c;
    if (m_device.ioctl(m_fd, VIDIOC_QUERYCTRL, &q) < 0 || (q.flags & V4L2_CTRL_FLAG_DISABLED) ||
        q.maximum < q.minimum)
        return c;
    c.present = true;
    c.minimum = q.minimum;
    c.maximum = q.maximum;
    c.step = std::max(q.step, 1);
    return c;
}

void V4l2Camera::queryControls() {
    m_exposure = queryControl(V4L2_CID_EXPOSURE_ABSOLUTE);
    m_exposureAuto = queryControl(V4L2_CID_EXPOSURE_AUTO);
    m_gain = queryControl(V4L2_CID_GAIN);
    m_hflip = queryControl(V4L2_CID_HFLIP);
    m_vflip = queryControl(V4L2_CID_VFLIP);
    v4l2_streamparm p{};
    p.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The frame rate counts as settable only when G_PARM succeeds and reports TIMEPERFRAME.
    m_frameRateSettable =
        m_device.ioctl(m_fd, VIDIOC_G_PARM, &p) >= 0 && (p.parm.capture.capability & V4L2_CAP_TIMEPERFRAME);
}

// ENODEV is logged once and latched in m_gone; any other error is logged every time. Both return
// kError.
Status V4l2Camera::failure(const char* what, int error) {
    if (error == -ENODEV) {
        if (!m_gone) LogPrintf("v4l2 %s: the device is gone (%s)\n", m_path.c_str(), what);
        m_gone = true;
        return kError;
    }
    LogPrintf("v4l2 %s: %s failed: %s\n", m_path.c_str(), what, strerror(-error));
    return kError;
}

Status V4l2Camera::setControl(uint32_t id, const Control& control, double value, const char* what) {
    // An absent control reports kNotSupported even after the device is gone.
    if (!control.present) return kNotSupported;
    if (m_gone) return kError;
    v4l2_control c{};
    c.id = id;
    c.value = snapToControl(value, control.minimum, control.maximum, control.step);
    int r = m_device.ioctl(m_fd, VIDIOC_S_CTRL, &c);
    return r < 0 ? failure(what, r) : kOk;
}

Status V4l2Camera::getControl(uint32_t id, int32_t* value, const char* what) {
    if (m_gone) return kError;
    v4l2_control c{};
    c.id = id;
    int r = m_device.ioctl(m_fd, VIDIOC_G_CTRL, &c);
    if (r < 0) return failure(what, r);
    *value = c.value;
    return kOk;
}

Status V4l2Camera::descriptor(Descriptor* out) {
    *out = m_descriptor;
    return kOk;
}

void V4l2Camera::sensorSize(int32_t* width, int32_t* height) const {
    *width = m_width;
    *height = m_height;
}

Status V4l2Camera::configureTrigger(uint32_t mode, uint32_t source) {
    // A V4L2 device captures continuously once streaming, which is what the driver asks for.
    return mode == kTriggerModeSoftware && source == kTriggerSourceContinuous ? kOk : kNotSupported;
}

// Pixel clock and flash output are not V4L2 concepts.
Status V4l2Camera::setPixelClock(double) {
    return kNotSupported;
}
Status V4l2Camera::getPixelClock(double*) {
    return kNotSupported;
}
Status V4l2Camera::pixelClockRange(Range*) {
    return kNotSupported;
}
Status V4l2Camera::flashDurationRange(Range*) {
    return kNotSupported;
}
Status V4l2Camera::setFlashStartDelay(double) {
    return kNotSupported;
}
Status V4l2Camera::setFlashDuration(double) {
    return kNotSupported;
}
Status V4l2Camera::setFlashOutput(bool) {
    return kNotSupported;
}

// The interval is 1000 over fps times 1000 seconds: 25 fps gives 1000/25000, 40 ms.
Status V4l2Camera::applyFrameRate(double fps) {
    v4l2_streamparm p{};
    p.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    p.parm.capture.timeperframe.numerator = 1000;
    p.parm.capture.timeperframe.denominator = static_cast<uint32_t>(std::lround(fps * 1000.0));
    int r = m_device.ioctl(m_fd, VIDIOC_S_PARM, &p);
    if (r == -EBUSY && m_streaming) {
        // Some drivers take a new frame interval only while the stream is off.
        streamOff();
        r = m_device.ioctl(m_fd, VIDIOC_S_PARM, &p);
        // Stream-off took back every buffer, so restartStream queues them all again and carries
        // the frame numbering on.
        Status s = restartStream();
        // When the new rate was accepted but the restart failed, the restart's status is returned;
        // otherwise the S_PARM result decides.
        if (r >= 0 && s != kOk) return s;
    }
    return r < 0 ? failure("setting the frame rate", r) : kOk;
}

Status V4l2Camera::setFrameRate(double fps) {
    if (!m_frameRateSettable) return kNotSupported;
    // These bounds keep the denominator between 1 and 1e9, inside uint32_t.
    if (!std::isfinite(fps) || fps < 0.001 || fps > 1.0e6) return kInvalidParameter;
    if (m_gone) return kError;
    return applyFrameRate(fps);
}

Status V4l2Camera::getFrameRate(double* fps) {
    if (m_gone) return kError;
    v4l2_streamparm p{};
    p.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    int r = m_device.ioctl(m_fd, VIDIOC_G_PARM, &p);
    if (r < 0) return failure("reading the frame rate", r);
    const v4l2_fract& t = p.parm.capture.timeperframe;
    // A zero fraction means the driver gives no rate; it is reported rather than divided by.
    if (t.numerator == 0 || t.denominator == 0) return kNotSupported;
    *fps = static_cast<double>(t.denominator) / t.numerator;
    return kOk;
}

Status V4l2Camera::setExposure(double us) {
    if (!m_exposure.present) return kNotSupported;
    if (!std::isfinite(us) || us < 0.0) return kInvalidParameter;
    // Auto exposure is switched off only once per camera object; later calls write the exposure
    // alone.
    if (m_exposureAuto.present && !m_manualExposureSet) {
        Status s = setControl(V4L2_CID_EXPOSURE_AUTO, m_exposureAuto, V4L2_EXPOSURE_MANUAL,
                              "switching to manual exposure");
        if (s != kOk) return s;
        m_manualExposureSet = true;
    }
    return setControl(V4L2_CID_EXPOSURE_ABSOLUTE, m_exposure, us / kExposureUnitUs, "setting the exposure");
}

Status V4l2Camera::getExposure(double* us) {
    if (!m_exposure.present) return kNotSupported;
    int32_t v = 0;
    Status s = getControl(V4L2_CID_EXPOSURE_ABSOLUTE, &v, "reading the exposure");
    if (s == kOk) *us = v * kExposureUnitUs;
    return s;
}

Status V4l2Camera::levelRange(uint32_t group, uint32_t parameter, Range* out) {
    // Only the white group's gain maps to a V4L2 control.
    if (group != kLevelGroupWhite || parameter != kLevelParameterGain) return kInvalidParameter;
    if (!m_gain.present) return kNotSupported;
    *out = Range{static_cast<double>(m_gain.minimum), static_cast<double>(m_gain.maximum),
                 static_cast<double>(m_gain.step)};
    return kOk;
}

Status V4l2Camera::setLevel(uint32_t group, uint32_t parameter, double value) {
    if (group != kLevelGroupWhite || parameter != kLevelParameterGain) return kInvalidParameter;
    if (!std::isfinite(value)) return kInvalidParameter;
    return setControl(V4L2_CID_GAIN, m_gain, value, "setting the gain");
}

Status V4l2Camera::setMirror(Mirror axis, bool on) {
    return axis == Mirror::leftRight ? setControl(V4L2_CID_HFLIP, m_hflip, on ? 1 : 0, "mirroring left-right")
                                     : setControl(V4L2_CID_VFLIP, m_vflip, on ? 1 : 0, "mirroring up-down");
}

Status V4l2Camera::requiredBufferCount(int32_t* count) {
    *count = kAnnouncedBuffers;
    return kOk;
}

// Frames reach the caller packed, width times height bytes, without the driver's row padding.
Status V4l2Camera::requiredBufferSize(int32_t* bytes) {
    *bytes = m_width * m_height;
    return kOk;
}

// Rejects a null, too small or already announced buffer; a new one starts unheld with fill order
// 0.
Status V4l2Camera::announceBuffer(uint8_t* memory, size_t bytes) {
    if (memory == nullptr || bytes < static_cast<size_t>(m_width) * static_cast<size_t>(m_height))
        return kInvalidParameter;
    for (const Announced& a : m_announced)
        if (a.memory == memory) return kInvalidParameter;
    m_announced.push_back(Announced{memory, false, 0});
    return kOk;
}

// Removes the buffer whether or not a frame in it is still held.
Status V4l2Camera::revokeBuffer(uint8_t* memory) {
    auto it = std::find_if(m_announced.begin(), m_announced.end(),
                           [memory](const Announced& a) { return a.memory == memory; });
    if (it == m_announced.end()) return kInvalidParameter;
    m_announced.erase(it);
    return kOk;
}

Status V4l2Camera::mapBuffers() {
    v4l2_requestbuffers req{};
    // Asks for at least kDeviceBuffers, or one per announced buffer if more; the count granted is
    // used as is.
    req.count = std::max(kDeviceBuffers, static_cast<uint32_t>(m_announced.size()));
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    int r = m_device.ioctl(m_fd, VIDIOC_REQBUFS, &req);
    if (r < 0) return failure("requesting memory-mapped buffers", r);
    if (req.count == 0) {
        LogPrintf("v4l2 %s: the driver granted no buffers\n", m_path.c_str());
        return kError;
    }
    // Each driver buffer must hold every row at the driver's stride.
    const size_t frameBytes = size_t{m_bytesPerLine} * static_cast<size_t>(m_height);
    for (uint32_t i = 0; i < req.count; ++i) {
        v4l2_buffer b = captureBuffer(i);
        r = m_device.ioctl(m_fd, VIDIOC_QUERYBUF, &b);
        if (r < 0) return failure("querying a buffer", r);
        if (b.length < frameBytes) {
            LogPrintf("v4l2 %s: buffer %u holds %u bytes, a frame needs %zu\n", m_path.c_str(), i, b.length,
                      frameBytes);
            return kError;
        }
        void* address = nullptr;
        r = m_device.mmap(m_fd, b.length, b.m.offset, &address);
        if (r < 0) return failure("mapping a buffer", r);
        // Recorded at once, so unmapBuffers also releases the buffers mapped before a later
        // failure.
        m_mapped.push_back(Mapped{address, b.length});
    }
    return kOk;
}

void V4l2Camera::unmapBuffers() {
    for (const Mapped& m : m_mapped)
        m_device.munmap(m.address, m.length);
    bool hadBuffers = !m_mapped.empty();
    m_mapped.clear();
    if (hadBuffers && !m_gone) {
        // Frees the driver's buffers so the format can change and another program can stream.
        v4l2_requestbuffers req{};
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        // A request for zero buffers frees them; its result is not checked.
        m_device.ioctl(m_fd, VIDIOC_REQBUFS, &req);
    }
}

Status V4l2Camera::queueAll() {
    // The position in m_mapped is the driver's buffer index.
    for (uint32_t i = 0; i < m_mapped.size(); ++i) {
        v4l2_buffer b = captureBuffer(i);
        int r = m_device.ioctl(m_fd, VIDIOC_QBUF, &b);
        if (r < 0) return failure("queueing a buffer", r);
    }
    return kOk;
}

Status V4l2Camera::streamOn() {
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    int r = m_device.ioctl(m_fd, VIDIOC_STREAMON, &type);
    if (r < 0) return failure("starting the stream", r);
    m_streaming = true;
    // The next dequeued frame's sequence becomes the base of the numbering.
    m_haveFirstSequence = false;
    return kOk;
}

void V4l2Camera::streamOff() {
    // m_streaming is cleared even when the device is gone, where no ioctl is made.
    if (!m_streaming) return;
    m_streaming = false;
    if (m_gone) return;
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    int r = m_device.ioctl(m_fd, VIDIOC_STREAMOFF, &type);
    if (r < 0) failure("stopping the stream", r);
}

Status V4l2Camera::restartStream() {
    // Stopping the stream took every buffer back from the driver; numbering goes on.
    m_numberBase = m_lastNumber;
    Status s = queueAll();
    if (s == kOk) s = streamOn();
    // A failed restart leaves the camera unmapped and not streaming.
    if (s != kOk) unmapBuffers();
    return s;
}

// A call while streaming returns kOk and keeps the old frame limit. Counters reset only after
// mapping, queueing and stream-on all succeed; a negative frameLimit means no limit.
Status V4l2Camera::startAcquisition(int64_t frameLimit) {
    if (m_gone) return kError;
    if (m_streaming) return kOk;
    if (m_announced.empty()) {
        LogPrintf("v4l2 %s: no buffers announced\n", m_path.c_str());
        return kInvalidParameter;
    }
    Status s = mapBuffers();
    if (s == kOk) s = queueAll();
    if (s == kOk) s = streamOn();
    if (s != kOk) {
        unmapBuffers();
        return s;
    }
    m_frameLimit = frameLimit;
    m_delivered = 0;
    m_numberBase = 0;
    m_lastNumber = 0;
    m_waitErrorLogged = false;
    m_badFrameLogged = false;
    return kOk;
}

Status V4l2Camera::stopAcquisition() {
    streamOff();
    unmapBuffers();
    return kOk;
}

Status V4l2Camera::requeue(uint32_t index) {
    v4l2_buffer b = captureBuffer(index);
    int r = m_device.ioctl(m_fd, VIDIOC_QBUF, &b);
    return r < 0 ? failure("queueing a buffer again", r) : kOk;
}

// Rows are read at the driver's stride and written packed at the frame width.
void V4l2Camera::copyGreyPlane(const uint8_t* source, uint8_t* target) const {
    const auto width = static_cast<size_t>(m_width);
    for (int32_t y = 0; y < m_height; ++y) {
        const uint8_t* row = source + size_t{m_bytesPerLine} * static_cast<size_t>(y);
        uint8_t* out = target + width * static_cast<size_t>(y);
        if (m_pixelFormat == V4L2_PIX_FMT_GREY) {
            std::memcpy(out, row, width);
        } else {
            // YUYV: Y0 U Y1 V; the luma bytes are the even ones.
            for (size_t x = 0; x < width; ++x)
                out[x] = row[2 * x];
        }
    }
}

// Besides ENODEV, only the first wait error of a stream is logged.
Status V4l2Camera::waitFailure(const char* what, int error) {
    // Logged once per stream: the driver polls on every idle pass.
    if (error == -ENODEV || !m_waitErrorLogged) failure(what, error);
    m_waitErrorLogged = true;
    return kError;
}

Status V4l2Camera::waitFrame(int32_t timeoutMs, Frame* out) {
    if (m_gone) return kError;
    if (!m_streaming) {
        if (!m_waitErrorLogged)
            LogPrintf("v4l2 %s: waiting for a frame while not acquiring\n", m_path.c_str());
        m_waitErrorLogged = true;
        return kError;
    }
    // Reaching the frame limit reads as a timeout, not an error.
    if (m_frameLimit >= 0 && m_delivered >= m_frameLimit) return kTimeout;
    // Without a free buffer to copy into, the frames wait in the driver's queue.
    auto target = m_announced.end();
    // Picks the unheld buffer filled longest ago; never-filled buffers have 0 and go first. If
    // every buffer is held the call returns kTimeout before polling.
    for (auto it = m_announced.begin(); it != m_announced.end(); ++it)
        if (!it->held && (target == m_announced.end() || it->filled < target->filled)) target = it;
    if (target == m_announced.end()) return kTimeout;

    short revents = 0;
    // A negative timeout polls without waiting.
    int r = m_device.poll(m_fd, std::max(timeoutMs, 0), &revents);
    if (r == 0 || r == -EINTR) return kTimeout;
    if (r < 0) return waitFailure("waiting for a frame", r);

    v4l2_buffer b = captureBuffer(0);
    r = m_device.ioctl(m_fd, VIDIOC_DQBUF, &b);
    if (r == -EAGAIN) return kTimeout;
    if (r < 0) return waitFailure("taking a frame", r);
    if (b.index >= m_mapped.size()) {
        LogPrintf("v4l2 %s: the driver returned unknown buffer %u\n", m_path.c_str(), b.index);
        return kError;
    }
    // Numbers count from the first frame the stream gave, so dropped frames leave gaps.
    if (!m_haveFirstSequence) {
        m_haveFirstSequence = true;
        m_firstSequence = b.sequence;
    }
    // The last row's padding may be left out: a frame needs every row's own bytes only.
    const size_t rowBytes = size_t{static_cast<uint32_t>(m_width)} * bytesPerPixel(m_pixelFormat);
    // The needed size skips the last row's padding: YUYV 640x480 with a 1280-byte stride needs
    // 1280 × 479 + 1280 = 614400 bytes.
    const size_t frameBytes = size_t{m_bytesPerLine} * static_cast<size_t>(m_height - 1) + rowBytes;
    if ((b.flags & V4L2_BUF_FLAG_ERROR) || b.bytesused < frameBytes) {
        // A damaged or short frame is dropped; the buffer goes back to the driver.
        if (!m_badFrameLogged)
            LogPrintf("v4l2 %s: dropped a damaged frame (%u of %zu bytes)\n", m_path.c_str(), b.bytesused,
                      frameBytes);
        m_badFrameLogged = true;
        // A dropped frame returns kTimeout once its buffer is queued again, so the caller simply
        // waits again.
        return requeue(b.index) == kOk ? kTimeout : kError;
    }

    copyGreyPlane(static_cast<const uint8_t*>(m_mapped[b.index].address), target->memory);
    // The frame is copied out: a failing re-queue costs the stream a buffer, not this frame.
    requeue(b.index);

    // Sequence 103 after a first sequence of 100 with base 0 gives frame 4; a skipped driver
    // sequence leaves a gap in the numbers.
    m_lastNumber = m_numberBase + static_cast<int64_t>(b.sequence - m_firstSequence) + 1;
    target->held = true;
    // The fill count gives the order the buffer choice above relies on.
    target->filled = ++m_fillCount;
    ++m_delivered;
    out->memory = target->memory;
    out->number = m_lastNumber;
    // The driver's timeval becomes microseconds.
    out->timestampUs = static_cast<int64_t>(b.timestamp.tv_sec) * 1000000 + b.timestamp.tv_usec;
    return kOk;
}

// Only a held buffer matches; releasing the same frame twice returns kInvalidParameter.
Status V4l2Camera::releaseFrame(const Frame& frame) {
    for (Announced& a : m_announced)
        if (a.memory == frame.memory && a.held) {
            a.held = false;
            return kOk;
        }
    return kInvalidParameter;
}

} // namespace camera
