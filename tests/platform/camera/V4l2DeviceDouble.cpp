/*
 * Plays V4L2 capture devices in memory for tests. Each path maps to a State built from a
 * FakeV4l2Spec, and open hands out descriptors that ioctl, mmap, munmap and poll map back to that
 * shared state. Frames a test pushes wait in a pending queue. They are delivered only by
 * VIDIOC_DQBUF while streaming with a buffer queued, rendered into that buffer with the format's
 * row stride. Calls follow the driver's order: S_FMT before REQBUFS, QBUF before STREAMON, and
 * mmap at the offsets QUERYBUF reports. Failures come back as negated errno values.
 */
#include "platform/camera/V4l2DeviceDouble.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <poll.h>

namespace {

// Spacing of the mmap offsets: QUERYBUF gives buffer i the offset i * 4096 and mmap divides it
// back, so offset 8192 maps buffer 2 and offset 100 is rejected as not a multiple.
constexpr int64_t kOffsetStep = 4096;

// YUYV takes two bytes per pixel; every other format, MJPEG included, is laid out at one byte per
// pixel for stride and size.
uint32_t bytesPerPixel(uint32_t format) {
    return format == V4L2_PIX_FMT_YUYV ? 2 : 1;
}

void copyText(uint8_t* target, size_t size, const std::string& text) {
    // Zeroing the whole field first means shorter text ends in zeros and longer text is cut to the
    // field size.
    std::memset(target, 0, size);
    std::memcpy(target, text.data(), std::min(size, text.size())); // may fill it without a terminator
}

} // namespace

// Replaces any device already at the path with fresh state, so counts, buffers and queues start
// empty. The format takes the spec's size and first format, or MJPEG for an empty list, but stride
// and image size stay zero until S_FMT. The returned spec lives in the map, so a test can adjust
// it after adding.
FakeV4l2Spec& FakeV4l2Device::add(const std::string& path, FakeV4l2Spec spec) {
    State& d = m_devices[path];
    d = State{};
    d.spec = std::move(spec);
    d.format.width = d.spec.currentSize.first;
    d.format.height = d.spec.currentSize.second;
    d.format.pixelformat = d.spec.formats.empty() ? V4L2_PIX_FMT_MJPEG : d.spec.formats.front();
    return d.spec;
}

// state uses at, so an unknown path throws std::out_of_range. The frame is not checked against the
// format here; render later reads width * height bytes from it.
void FakeV4l2Device::pushFrame(const std::string& path, const std::vector<uint8_t>& grey, bool damaged) {
    state(path).pending.emplace_back(grey, damaged);
}

// Descriptors already open stay in m_files, so later calls on them find the device gone, while
// open on the path returns ENOENT.
void FakeV4l2Device::unplug(const std::string& path) {
    state(path).gone = true;
}

// Descriptors start at 100 and only count up, so none is reused; several opens of one path share
// one State.
int FakeV4l2Device::open(const char* path) {
    auto it = m_devices.find(path);
    if (it == m_devices.end() || it->second.gone) return -ENOENT;
    ++it->second.openCount;
    m_files[m_nextFd] = path;
    return m_nextFd++;
}

// Closing any descriptor stops streaming and empties the queue for the whole device, since State
// is shared; buffers and the mapping count are left as they are.
int FakeV4l2Device::close(int fd) {
    auto it = m_files.find(fd);
    if (it == m_files.end()) return -EBADF;
    State& d = state(it->second);
    --d.openCount;
    d.streaming = false;
    d.queued.clear();
    m_files.erase(it);
    return 0;
}

// Fills the buffer with the padding byte, then writes pixel (x, y) at y * bytesperline + x * bpp.
// With width 32, YUYV and rowPadding 4, bytesperline is 68, pixel (3, 1) lands at 74, and bytes 64
// to 67 of each row keep the padding.
void FakeV4l2Device::render(State& d, const std::vector<uint8_t>& grey, std::vector<uint8_t>& buffer) const {
    const uint32_t w = d.format.width;
    const uint32_t bpp = bytesPerPixel(d.format.pixelformat);
    std::fill(buffer.begin(), buffer.end(), uint8_t{0xEE}); // padding the camera must skip
    for (uint32_t y = 0; y < d.format.height; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = buffer.data() + size_t{y} * d.format.bytesperline + size_t{x} * bpp;
            p[0] = grey[size_t{y} * w + x];
            if (bpp == 2) p[1] = static_cast<uint8_t>(x % 2 ? 0x40 : 0xC0); // chroma, not part of the frame
        }
}

// Writes the chosen format back into the caller's struct and makes it current. refuse leaves both
// untouched; changeFormat or an unlisted format becomes MJPEG; changeSize halves both sides by
// integer division, so 65 x 49 becomes 32 x 24.
int FakeV4l2Device::setFormat(State& d, v4l2_format* f) {
    using On = FakeV4l2Spec::OnSetFormat;
    if (d.spec.onSetFormat == On::refuse) return -EINVAL;
    v4l2_pix_format& pix = f->fmt.pix;
    if (d.spec.onSetFormat == On::changeFormat ||
        std::find(d.spec.formats.begin(), d.spec.formats.end(), pix.pixelformat) == d.spec.formats.end())
        pix.pixelformat = V4L2_PIX_FMT_MJPEG;
    if (d.spec.onSetFormat == On::changeSize) {
        pix.width /= 2;
        pix.height /= 2;
    }
    // GREY at 64 x 48 with rowPadding 16 gives bytesperline 80 and sizeimage 3840.
    pix.bytesperline = pix.width * bytesPerPixel(pix.pixelformat) + d.spec.rowPadding;
    pix.sizeimage = pix.bytesperline * pix.height;
    pix.field = V4L2_FIELD_NONE;
    d.format = pix;
    return 0;
}

// G_CTRL and S_CTRL need the id in spec.controls, else EINVAL; QUERYCTRL reports range and step
// with flags cleared.
int FakeV4l2Device::control(State& d, unsigned long request, void* arg) {
    if (request == VIDIOC_QUERYCTRL) {
        auto* q = static_cast<v4l2_queryctrl*>(arg);
        auto it = d.spec.controls.find(q->id);
        if (it == d.spec.controls.end()) return -EINVAL;
        q->minimum = it->second.minimum;
        q->maximum = it->second.maximum;
        q->step = it->second.step;
        q->flags = 0;
        return 0;
    }
    auto* c = static_cast<v4l2_control*>(arg);
    auto it = d.spec.controls.find(c->id);
    if (it == d.spec.controls.end()) return -EINVAL;
    FakeControl& k = it->second;
    if (request == VIDIOC_G_CTRL) {
        c->value = k.value;
        return 0;
    }
    // The value must lie in range and on the step grid counted from the minimum: minimum 0, step 5
    // and value 12 leave 2, so ERANGE. This check comes first, so a bad value gives ERANGE even
    // under automatic exposure.
    if (c->value < k.minimum || c->value > k.maximum || (c->value - k.minimum) % k.step != 0) return -ERANGE;
    // A device under automatic exposure refuses a manual exposure time, as UVC cameras do.
    auto autoExposure = d.spec.controls.find(V4L2_CID_EXPOSURE_AUTO);
    if (c->id == V4L2_CID_EXPOSURE_ABSOLUTE && autoExposure != d.spec.controls.end() &&
        autoExposure->second.value != V4L2_EXPOSURE_MANUAL)
        return -EACCES;
    k.value = c->value;
    return 0;
}

// An unplugged device fails every request with ENODEV before the request is looked at.
int FakeV4l2Device::ioctl(int fd, unsigned long request, void* arg) {
    auto file = m_files.find(fd);
    if (file == m_files.end()) return -EBADF;
    State& d = state(file->second);
    if (d.gone) return -ENODEV;
    switch (request) {
    case VIDIOC_QUERYCAP: {
        auto* c = static_cast<v4l2_capability*>(arg);
        *c = v4l2_capability{};
        copyText(c->driver, sizeof c->driver, "fake");
        copyText(c->card, sizeof c->card, d.spec.card);
        copyText(c->bus_info, sizeof c->bus_info, d.spec.busInfo);
        // Setting DEVICE_CAPS tells callers to read device_caps, which holds the spec's
        // capabilities alone.
        c->capabilities = d.spec.capabilities | V4L2_CAP_DEVICE_CAPS;
        c->device_caps = d.spec.capabilities;
        return 0;
    }
    case VIDIOC_ENUM_FMT: {
        auto* f = static_cast<v4l2_fmtdesc*>(arg);
        if (f->index >= d.spec.formats.size()) return -EINVAL;
        f->pixelformat = d.spec.formats[f->index];
        return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
        auto* f = static_cast<v4l2_frmsizeenum*>(arg);
        // A nonzero stepwise width gives a single stepwise entry from 8 to the maximum in steps of
        // 8. Otherwise the discrete list is offered whatever pixel format is asked, and an empty
        // list fails at index 0.
        if (d.spec.stepwiseMax.first != 0) {
            if (f->index > 0) return -EINVAL;
            f->type = V4L2_FRMSIZE_TYPE_STEPWISE;
            f->stepwise.min_width = f->stepwise.min_height = 8;
            f->stepwise.max_width = d.spec.stepwiseMax.first;
            f->stepwise.max_height = d.spec.stepwiseMax.second;
            f->stepwise.step_width = f->stepwise.step_height = 8;
            return 0;
        }
        if (f->index >= d.spec.sizes.size()) return -EINVAL;
        f->type = V4L2_FRMSIZE_TYPE_DISCRETE;
        f->discrete.width = d.spec.sizes[f->index].first;
        f->discrete.height = d.spec.sizes[f->index].second;
        return 0;
    }
    case VIDIOC_G_FMT:
        static_cast<v4l2_format*>(arg)->fmt.pix = d.format;
        return 0;
    case VIDIOC_S_FMT:
        // The format can change only while no buffers exist; REQBUFS with count 0 empties them
        // again.
        return d.buffers.empty() ? setFormat(d, static_cast<v4l2_format*>(arg)) : -EBUSY;
    case VIDIOC_QUERYCTRL:
    case VIDIOC_G_CTRL:
    case VIDIOC_S_CTRL:
        return control(d, request, arg);
    case VIDIOC_G_PARM:
    case VIDIOC_S_PARM: {
        auto* p = static_cast<v4l2_streamparm*>(arg);
        // Without frame rates, G_PARM succeeds with a zeroed capture block lacking TIMEPERFRAME,
        // and S_PARM fails.
        if (d.spec.frameRates.empty()) {
            p->parm.capture = {};
            return request == VIDIOC_G_PARM ? 0 : -EINVAL;
        }
        if (request == VIDIOC_S_PARM) {
            if (d.spec.parmBusyWhileStreaming && d.streaming) return -EBUSY;
            const v4l2_fract t = p->parm.capture.timeperframe;
            if (t.numerator == 0 || t.denominator == 0) return -EINVAL;
            // The nearest listed rate wins: 1/20 asks 20 fps, and the distances to 30, 15 and 7.5
            // are 10, 5 and 12.5, so 15. On a tie min_element keeps the earlier entry, so 22.5
            // gives 30.
            const double asked = double(t.denominator) / t.numerator;
            d.frameRate = *std::min_element(
                d.spec.frameRates.begin(), d.spec.frameRates.end(),
                [asked](double a, double b) { return std::abs(a - asked) < std::abs(b - asked); });
        }
        p->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
        // 7.5 fps is reported as 10/75 and 30 fps as 10/300; G_PARM reports the current rate, 30
        // by default.
        p->parm.capture.timeperframe.numerator = 10;
        p->parm.capture.timeperframe.denominator = static_cast<uint32_t>(std::lround(d.frameRate * 10));
        return 0;
    }
    case VIDIOC_REQBUFS: {
        auto* r = static_cast<v4l2_requestbuffers*>(arg);
        if (r->memory != V4L2_MEMORY_MMAP || r->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return -EINVAL;
        // The injected error applies only to a nonzero count, so freeing with count 0 still
        // succeeds.
        if (d.mapped > 0 || d.streaming) return -EBUSY;
        if (r->count > 0 && d.spec.requestBuffersError != 0) return d.spec.requestBuffersError;
        // Each buffer is sized from the current sizeimage, and the count is used as asked,
        // unclamped and not written back.
        d.buffers.assign(r->count, std::vector<uint8_t>(d.format.sizeimage));
        d.queued.clear();
        return 0;
    }
    case VIDIOC_QUERYBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        if (b->index >= d.buffers.size()) return -EINVAL;
        b->length = static_cast<uint32_t>(d.buffers[b->index].size());
        b->m.offset = static_cast<uint32_t>(b->index * kOffsetStep);
        return 0;
    }
    case VIDIOC_QBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        if (b->index >= d.buffers.size() ||
            std::find(d.queued.begin(), d.queued.end(), b->index) != d.queued.end())
            return -EINVAL;
        d.queued.push_back(b->index);
        return 0;
    }
    case VIDIOC_DQBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        // Never blocks: without a frame or a queued buffer it returns EAGAIN. The oldest queued
        // buffer receives the oldest pending frame.
        if (!d.streaming) return -EINVAL;
        if (d.pending.empty() || d.queued.empty()) return -EAGAIN;
        const uint32_t index = d.queued.front();
        d.queued.pop_front();
        auto [grey, damaged] = d.pending.front();
        d.pending.pop_front();
        render(d, grey, d.buffers[index]);
        b->index = index;
        // A test can set bytesUsed through state() to override the fill. Timestamps follow the
        // sequence: sequence 0 gives 100 s and 250 microseconds, sequence 3 gives 103 s.
        b->bytesused = d.bytesUsed != 0 ? d.bytesUsed : d.format.sizeimage;
        b->flags = damaged ? V4L2_BUF_FLAG_ERROR : 0;
        b->sequence = d.sequence++;
        b->timestamp.tv_sec = 100 + b->sequence;
        b->timestamp.tv_usec = 250;
        return 0;
    }
    case VIDIOC_STREAMON:
        // STREAMON needs a queued buffer, restarts the sequence and counts starts; STREAMOFF drops
        // the queue but keeps pending frames.
        if (d.queued.empty()) return -EINVAL;
        d.streaming = true;
        d.sequence = 0;
        ++d.streamOnCount;
        return 0;
    case VIDIOC_STREAMOFF:
        d.streaming = false;
        d.queued.clear();
        return 0;
    default:
        return -ENOTTY;
    }
}

// The injected ENOMEM is checked before offset and length, so it wins even for a bad request at
// that index. Each mapping raises mapped, which makes REQBUFS fail with EBUSY until munmap.
int FakeV4l2Device::mmap(int fd, size_t length, int64_t offset, void** address) {
    auto file = m_files.find(fd);
    if (file == m_files.end()) return -EBADF;
    State& d = state(file->second);
    const auto index = static_cast<size_t>(offset / kOffsetStep);
    if (d.gone) return -ENODEV;
    if (static_cast<int>(index) == d.spec.mmapFailsAt) return -ENOMEM;
    if (offset % kOffsetStep != 0 || index >= d.buffers.size() || length != d.buffers[index].size())
        return -EINVAL;
    *address = d.buffers[index].data();
    ++d.mapped;
    return 0;
}

// No descriptor is given, so every device's buffers are searched for the address and length.
int FakeV4l2Device::munmap(void* address, size_t length) {
    for (auto& [path, d] : m_devices)
        for (const auto& b : d.buffers)
            if (b.data() == address && b.size() == length) {
                --d.mapped;
                return 0;
            }
    return -EINVAL;
}

// Ignores the timeout and never waits: POLLIN is set exactly when DQBUF would deliver a frame.
int FakeV4l2Device::poll(int fd, int, short* revents) {
    auto file = m_files.find(fd);
    if (file == m_files.end()) return -EBADF;
    State& d = state(file->second);
    if (d.gone) {
        *revents = POLLERR | POLLHUP;
        return 1;
    }
    if (!d.streaming || d.queued.empty() || d.pending.empty()) return 0;
    *revents = POLLIN;
    return 1;
}
