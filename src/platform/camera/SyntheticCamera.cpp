// The synthetic camera's behaviour as a camera: parameters with their ranges, buffers,
// and frames paced by the clock.
//
// Frame k of an acquisition is exposed during [start + (k - 1) T, start + k T) and is ready
// at its end. A ready frame goes into the first free buffer (announced, neither queued nor
// held by the caller); with none free it is lost and counted. Frames are rendered when
// they are handed over, with the sensor parameters of the moment they were ready.

#include "platform/camera/SyntheticCamera.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "platform/camera/SyntheticScene.h"

namespace camera {

namespace {

constexpr double kMinPixelClock = 5.0, kMaxPixelClock = 43.0; // MHz
constexpr double kDefaultPixelClock = 35.0;
// The sensor reads 8 pixels per clock; a line takes 10 % longer than its pixels.
constexpr double kPixelsPerClock = 8.0;
constexpr double kLineOverhead = 1.1;
constexpr double kMinFps = 0.5;
constexpr double kMinExposureUs = 10.0;
constexpr double kFlashIncrementUs = 10.0;
constexpr double kMaxLevel = 100.0;
constexpr double kMaxLevelGain = 4.0;      // gain at the level's maximum
constexpr double kReadNoise = 1.2;         // grey levels at gain 1
constexpr double kElectronsPerGrey = 40.0; // at gain 1
constexpr int32_t kBufferCount = 3;
// Far out of focus the frame is a featureless grey long before this; a wider blur would
// only cost time (its work grows with the width) inside waitFrame, on the caller's thread.
constexpr double kMaxBlurSigma = 256.0;

bool inRange(double value, double low, double high) {
    return value >= low && value <= high; // false for NaN
}

} // namespace

struct SyntheticCamera::Impl {
    Impl(const SyntheticCameraSettings& s, CameraClock& c)
        : settings(sanitisedSettings(s)), clock(c), scene(settings), requestedFps(settings.fps),
          focus(settings.focus) {
        // Well exposed from the start.
        exposure = std::min(kReferenceExposureUs, framePeriodUs());
    }

    struct Buffer {
        uint8_t* memory = nullptr;
        size_t bytes = 0;
        enum State { free, queued, held } state = free;
    };
    struct Pending {
        size_t buffer = 0;
        int64_t number = 0;
        int64_t timestampUs = 0;
        SensorParameters sensor;
        double blur = 0.0;
    };

    double lineUs() const { return settings.width * kLineOverhead / kPixelsPerClock / pixelClock; }
    // A frame lasts a whole number of lines, at least the sensor's height.
    double framePeriodUs() const {
        const double lines = std::round(1e6 / requestedFps / lineUs());
        return std::clamp(lines, double(settings.height), std::floor(1e6 / kMinFps / lineUs())) * lineUs();
    }
    double blur() const {
        return std::min(std::fabs(focus - settings.inFocus) / settings.depthOfField, kMaxBlurSigma);
    }
    double levelGain() const { return 1.0 + (kMaxLevelGain - 1.0) * level / kMaxLevel; }
    double integrationUs() const {
        if (!flashOutput) return exposure;
        // The lamp lights from the start delay; a duration of 0 keeps it on to the end of the exposure.
        const double end = flashDuration > 0.0 ? flashDelay + flashDuration : exposure;
        return std::max(0.0, std::min(end, exposure) - std::max(flashDelay, 0.0));
    }
    double gain() const { return integrationUs() / kReferenceExposureUs * levelGain(); }
    double expectedMean() {
        scene.setBlur(blur());
        return scene.expectedMean(gain());
    }
    SensorParameters sensor() {
        SensorParameters p;
        p.gain = gain();
        const double g = levelGain();
        p.noiseSigma = settings.noise *
                       std::sqrt(kReadNoise * kReadNoise * g * g + expectedMean() * g / kElectronsPerGrey);
        p.mirrorLeftRight = mirrorLeftRight;
        p.mirrorUpDown = mirrorUpDown;
        return p;
    }

    int64_t readyUs(int64_t frame) const {
        return anchorUs + int64_t(std::ceil(double(frame - anchorFrame) * framePeriodUs()));
    }
    // Takes in the frames that became ready up to now.
    void catchUp() {
        if (!acquiring) return;
        const int64_t now = clock.nowUs();
        int64_t due = anchorFrame + int64_t(std::floor(double(now - anchorUs) / framePeriodUs()));
        if (frameLimit >= 0) due = std::min(due, frameLimit);
        if (due <= produced) return;
        const SensorParameters p = sensor();
        for (int64_t k = produced + 1; k <= due; ++k) {
            const auto free = std::find_if(buffers.begin(), buffers.end(),
                                           [](const Buffer& b) { return b.state == Buffer::free; });
            if (free == buffers.end()) {
                dropped += due - k + 1;
                break;
            }
            free->state = Buffer::queued;
            queue.push_back({size_t(free - buffers.begin()), k, readyUs(k - 1), p, blur()});
        }
        produced = due;
    }
    // Before the frame period changes: frames so far keep the old timing.
    void reanchor() {
        catchUp();
        if (!acquiring) return;
        anchorUs = readyUs(produced);
        anchorFrame = produced;
    }
    Buffer* find(const uint8_t* memory) {
        const auto b =
            std::find_if(buffers.begin(), buffers.end(), [&](const Buffer& x) { return x.memory == memory; });
        return b == buffers.end() ? nullptr : &*b;
    }

    SyntheticCameraSettings settings;
    CameraClock& clock;
    SyntheticScene scene;

    double pixelClock = kDefaultPixelClock;
    double requestedFps;
    double exposure = 0.0;
    double flashDelay = 0.0;
    double flashDuration = 0.0;
    bool flashOutput = false;
    double level = 0.0;
    bool mirrorLeftRight = false;
    bool mirrorUpDown = false;
    double focus;

    std::vector<Buffer> buffers;
    std::deque<Pending> queue;
    bool acquiring = false;
    int64_t frameLimit = -1;
    int64_t produced = 0;
    int64_t anchorUs = 0;
    int64_t anchorFrame = 0;
    int64_t dropped = 0;
};

SyntheticCamera::SyntheticCamera(const SyntheticCameraSettings& settings, CameraClock& clock)
    : d(std::make_unique<Impl>(settings, clock)) {}

SyntheticCamera::~SyntheticCamera() = default;

uint64_t SyntheticCamera::id() const {
    return 0x53594E0000000000ull | d->settings.seed;
}

Status SyntheticCamera::descriptor(Descriptor* out) {
    if (out == nullptr) return kInvalidParameter;
    out->serialNumber = "SYN" + std::to_string(d->settings.seed);
    out->modelName = "Synthetic nailfold";
    return kOk;
}

void SyntheticCamera::sensorSize(int32_t* width, int32_t* height) const {
    if (width != nullptr) *width = d->settings.width;
    if (height != nullptr) *height = d->settings.height;
}

Status SyntheticCamera::configureTrigger(uint32_t mode, uint32_t source) {
    // The sensor only runs free.
    return mode == kTriggerModeSoftware && source == kTriggerSourceContinuous ? kOk : kNotSupported;
}

Status SyntheticCamera::setPixelClock(double mhz) {
    if (!inRange(mhz, kMinPixelClock, kMaxPixelClock)) return kInvalidParameter;
    d->reanchor();
    d->pixelClock = mhz;
    d->exposure = std::min(d->exposure, d->framePeriodUs());
    return kOk;
}

Status SyntheticCamera::getPixelClock(double* mhz) {
    if (mhz == nullptr) return kInvalidParameter;
    *mhz = d->pixelClock;
    return kOk;
}

Status SyntheticCamera::pixelClockRange(Range* out) {
    if (out == nullptr) return kInvalidParameter;
    *out = {kMinPixelClock, kMaxPixelClock, 1.0};
    return kOk;
}

Status SyntheticCamera::setFrameRate(double fps) {
    if (!(fps > 0.0) || !std::isfinite(fps)) return kInvalidParameter;
    d->reanchor();
    d->requestedFps = fps;
    d->exposure = std::min(d->exposure, d->framePeriodUs());
    return kOk;
}

Status SyntheticCamera::getFrameRate(double* fps) {
    if (fps == nullptr) return kInvalidParameter;
    *fps = 1e6 / d->framePeriodUs();
    return kOk;
}

Status SyntheticCamera::setExposure(double us) {
    if (!(us >= 0.0) || !std::isfinite(us)) return kInvalidParameter;
    d->catchUp();
    d->exposure = std::clamp(us, kMinExposureUs, d->framePeriodUs());
    return kOk;
}

Status SyntheticCamera::getExposure(double* us) {
    if (us == nullptr) return kInvalidParameter;
    *us = d->exposure;
    return kOk;
}

Status SyntheticCamera::flashDurationRange(Range* out) {
    if (out == nullptr) return kInvalidParameter;
    *out = {0.0, d->framePeriodUs(), kFlashIncrementUs};
    return kOk;
}

Status SyntheticCamera::setFlashStartDelay(double us) {
    if (!inRange(us, 0.0, d->framePeriodUs())) return kInvalidParameter;
    d->catchUp();
    d->flashDelay = us;
    return kOk;
}

Status SyntheticCamera::setFlashDuration(double us) {
    if (!inRange(us, 0.0, d->framePeriodUs())) return kInvalidParameter;
    d->catchUp();
    d->flashDuration = us;
    return kOk;
}

Status SyntheticCamera::setFlashOutput(bool on) {
    d->catchUp();
    d->flashOutput = on;
    return kOk;
}

Status SyntheticCamera::levelRange(uint32_t group, uint32_t parameter, Range* out) {
    if (group != kLevelGroupWhite || parameter != kLevelParameterGain) return kNotSupported;
    if (out == nullptr) return kInvalidParameter;
    *out = {0.0, kMaxLevel, 1.0};
    return kOk;
}

Status SyntheticCamera::setLevel(uint32_t group, uint32_t parameter, double value) {
    if (group != kLevelGroupWhite || parameter != kLevelParameterGain) return kNotSupported;
    if (!inRange(value, 0.0, kMaxLevel)) return kInvalidParameter;
    d->catchUp();
    d->level = value;
    return kOk;
}

Status SyntheticCamera::setMirror(Mirror axis, bool on) {
    d->catchUp();
    (axis == Mirror::leftRight ? d->mirrorLeftRight : d->mirrorUpDown) = on;
    return kOk;
}

Status SyntheticCamera::requiredBufferCount(int32_t* count) {
    if (count == nullptr) return kInvalidParameter;
    *count = kBufferCount;
    return kOk;
}

Status SyntheticCamera::requiredBufferSize(int32_t* bytes) {
    if (bytes == nullptr) return kInvalidParameter;
    *bytes = d->settings.width * d->settings.height;
    return kOk;
}

Status SyntheticCamera::announceBuffer(uint8_t* memory, size_t bytes) {
    if (memory == nullptr || bytes < size_t(d->settings.width) * d->settings.height ||
        d->find(memory) != nullptr)
        return kInvalidParameter;
    d->catchUp();
    d->buffers.push_back({memory, bytes, Impl::Buffer::free});
    return kOk;
}

Status SyntheticCamera::revokeBuffer(uint8_t* memory) {
    d->catchUp();
    Impl::Buffer* buffer = d->find(memory);
    if (buffer == nullptr) return kInvalidParameter;
    // The caller still reads it.
    if (buffer->state == Impl::Buffer::held) return kError;
    const size_t index = size_t(buffer - d->buffers.data());
    std::erase_if(d->queue, [&](const Impl::Pending& p) { return p.buffer == index; });
    for (Impl::Pending& p : d->queue)
        if (p.buffer > index) --p.buffer;
    d->buffers.erase(d->buffers.begin() + std::ptrdiff_t(index));
    return kOk;
}

Status SyntheticCamera::startAcquisition(int64_t frameLimit) {
    if (d->acquiring || d->buffers.empty()) return kError;
    d->acquiring = true;
    d->frameLimit = frameLimit < 0 ? -1 : frameLimit;
    d->produced = 0;
    d->dropped = 0;
    d->anchorFrame = 0;
    d->anchorUs = d->clock.nowUs();
    return kOk;
}

Status SyntheticCamera::stopAcquisition() {
    d->acquiring = false;
    for (const Impl::Pending& p : d->queue)
        d->buffers[p.buffer].state = Impl::Buffer::free;
    d->queue.clear();
    return kOk;
}

Status SyntheticCamera::waitFrame(int32_t timeoutMs, Frame* out) {
    if (out == nullptr) return kInvalidParameter;
    if (!d->acquiring) return kError;
    const int64_t deadline = d->clock.nowUs() + int64_t(std::max(timeoutMs, 0)) * 1000;
    for (;;) {
        d->catchUp();
        if (!d->queue.empty()) {
            const Impl::Pending p = d->queue.front();
            d->queue.pop_front();
            Impl::Buffer& buffer = d->buffers[p.buffer];
            buffer.state = Impl::Buffer::held;
            d->scene.setBlur(p.blur);
            d->scene.render(p.number, p.sensor, buffer.memory);
            out->memory = buffer.memory;
            out->number = p.number;
            out->timestampUs = p.timestampUs;
            return kOk;
        }
        // Nothing can arrive while every buffer is with the caller.
        if (std::none_of(d->buffers.begin(), d->buffers.end(),
                         [](const Impl::Buffer& b) { return b.state == Impl::Buffer::free; }))
            return kError;
        const int64_t now = d->clock.nowUs();
        if (now >= deadline) return kTimeout;
        const bool more = d->frameLimit < 0 || d->produced < d->frameLimit;
        const int64_t wake = more ? std::min(d->readyUs(d->produced + 1), deadline) : deadline;
        d->clock.sleepForUs(std::max<int64_t>(wake - now, 1));
    }
}

Status SyntheticCamera::releaseFrame(const Frame& frame) {
    Impl::Buffer* buffer = d->find(frame.memory);
    if (buffer == nullptr || buffer->state != Impl::Buffer::held) return kInvalidParameter;
    buffer->state = Impl::Buffer::free;
    return kOk;
}

const SyntheticCameraSettings& SyntheticCamera::settings() const {
    return d->settings;
}

int SyntheticCamera::loopCount() const {
    return int(d->scene.loops().size());
}

const SyntheticLoop& SyntheticCamera::loop(int index) const {
    return d->scene.loops().at(size_t(index));
}

bool SyntheticCamera::limbAtRow(int loop, Limb limb, double y, double* x, double* width) const {
    if (loop < 0 || loop >= loopCount() || x == nullptr || width == nullptr) return false;
    return d->scene.limbAtRow(loop, limb, y, x, width);
}

double SyntheticCamera::cellDisplacement(int loop, int64_t frameNumber) const {
    return d->scene.cellDisplacement(loop, frameNumber);
}

double SyntheticCamera::cellSpeed(int loop, int64_t frameNumber) const {
    return d->scene.cellSpeed(loop, frameNumber);
}

void SyntheticCamera::frameOffset(int64_t frameNumber, int32_t* dx, int32_t* dy) const {
    d->scene.frameOffset(frameNumber, dx, dy);
}

double SyntheticCamera::inFocusPosition() const {
    return d->settings.inFocus;
}

double SyntheticCamera::focusPosition() const {
    return d->focus;
}

void SyntheticCamera::setFocusPosition(double position) {
    if (!std::isfinite(position)) return;
    d->catchUp();
    d->focus = position;
}

double SyntheticCamera::blurSigma() const {
    return d->blur();
}

double SyntheticCamera::integrationUs() const {
    return d->integrationUs();
}

double SyntheticCamera::brightnessGain() const {
    return d->gain();
}

double SyntheticCamera::expectedMeanBrightness() const {
    return d->expectedMean();
}

int64_t SyntheticCamera::droppedFrames() const {
    return d->dropped;
}

void SyntheticCamera::renderFrame(int64_t frameNumber, uint8_t* out) {
    const SensorParameters p = d->sensor();
    d->scene.setBlur(d->blur());
    d->scene.render(frameNumber, p, out);
}

} // namespace camera
