// The synthetic camera's behaviour as a camera: parameters with their ranges, buffers,
// and frames paced by the clock.
//
// Frame k of an acquisition is exposed during [start + (k - 1) T, start + k T) and is ready
// at its end. A ready frame goes into the first free buffer (announced, neither queued nor
// held by the caller); with none free it is lost and counted. Each frame is rendered with
// the sensor parameters of the moment it was ready.
//
// On the steady clock a thread of the camera's own renders the frames into their buffers
// as they fall due, as a sensor's DMA fills them whatever the caller's thread does, and
// waitFrame only hands over frames already rendered. On a clock that moves only when
// slept on (tests, benchmarks) there is no such thread: waitFrame renders the oldest frame
// on the caller's thread, so the same calls give the same frames in every run.
//
// Two locks: `lock` guards the parameters, the buffers, the queue and the counts and is
// never held while a frame is rendered; `sceneLock` guards the scene, whose blurred image
// a render reads and a new focus rebuilds. Where both are taken, `lock` comes first.

#include "platform/camera/SyntheticCamera.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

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
// only cost time (its work grows with the width) in every frame's render.
constexpr double kMaxBlurSigma = 256.0;

bool inRange(double value, double low, double high) {
    return value >= low && value <= high; // false for NaN
}

std::chrono::steady_clock::time_point steadyTime(int64_t us) {
    return std::chrono::steady_clock::time_point(std::chrono::microseconds(us));
}

} // namespace

struct SyntheticCamera::Impl {
    Impl(const SyntheticCameraSettings& s, CameraClock& c)
        : settings(sanitisedSettings(s)), clock(c), scene(settings), requestedFps(settings.fps),
          focus(settings.focus) {
        // Well exposed from the start.
        exposure = std::min(kReferenceExposureUs, framePeriodUs());
    }
    ~Impl() { stop(); }

    struct Buffer {
        uint8_t* memory = nullptr;
        size_t bytes = 0;
        enum State { free, queued, held } state = free;
    };
    // The parameters a frame is taken with, as they were when it was ready.
    struct Exposure {
        double gain = 1.0;
        double levelGain = 1.0;
        double blur = 0.0;
        bool mirrorLeftRight = false;
        bool mirrorUpDown = false;
    };
    struct Pending {
        uint8_t* memory = nullptr;
        int64_t number = 0;
        int64_t timestampUs = 0;
        Exposure exposure;
        bool rendered = false;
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
    Exposure exposureNow() const { return {gain(), levelGain(), blur(), mirrorLeftRight, mirrorUpDown}; }

    // The scene at that exposure's blur; under sceneLock.
    double expectedMean(const Exposure& e) {
        scene.setBlur(e.blur);
        return scene.expectedMean(e.gain);
    }
    SensorParameters sensor(const Exposure& e) {
        SensorParameters p;
        p.gain = e.gain;
        const double g = e.levelGain;
        p.noiseSigma = settings.noise *
                       std::sqrt(kReadNoise * kReadNoise * g * g + expectedMean(e) * g / kElectronsPerGrey);
        p.mirrorLeftRight = e.mirrorLeftRight;
        p.mirrorUpDown = e.mirrorUpDown;
        return p;
    }
    void render(int64_t number, const Exposure& e, uint8_t* out) {
        std::lock_guard<std::mutex> hold(sceneLock);
        scene.render(number, sensor(e), out);
    }

    int64_t readyUs(int64_t frame) const {
        return anchorUs + int64_t(std::ceil(double(frame - anchorFrame) * framePeriodUs()));
    }
    // Takes in the frames that became ready up to now; under lock.
    void catchUp() {
        if (!acquiring) return;
        const int64_t now = clock.nowUs();
        int64_t due = anchorFrame + int64_t(std::floor(double(now - anchorUs) / framePeriodUs()));
        if (frameLimit >= 0) due = std::min(due, frameLimit);
        if (due <= produced) return;
        const Exposure e = exposureNow();
        for (int64_t k = produced + 1; k <= due; ++k) {
            const auto free = std::find_if(buffers.begin(), buffers.end(),
                                           [](const Buffer& b) { return b.state == Buffer::free; });
            if (free == buffers.end()) {
                dropped += due - k + 1;
                break;
            }
            free->state = Buffer::queued;
            queue.push_back({free->memory, k, readyUs(k - 1), e});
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
    bool anyFree() const {
        return std::any_of(buffers.begin(), buffers.end(),
                           [](const Buffer& b) { return b.state == Buffer::free; });
    }
    bool more() const { return frameLimit < 0 || produced < frameLimit; }

    // The camera's own thread: renders each frame as it falls due, oldest first.
    void produce() {
        std::unique_lock<std::mutex> hold(lock);
        while (acquiring) {
            catchUp();
            const auto next =
                std::find_if(queue.begin(), queue.end(), [](const Pending& p) { return !p.rendered; });
            if (next == queue.end()) {
                if (more())
                    changed.wait_until(hold, steadyTime(readyUs(produced + 1)));
                else
                    changed.wait(hold);
                continue;
            }
            const Pending p = *next;
            rendering = p.memory;
            hold.unlock();
            render(p.number, p.exposure, p.memory);
            hold.lock();
            rendering = nullptr;
            // The frame waits for the caller unless the acquisition stopped meanwhile.
            for (Pending& q : queue)
                if (q.number == p.number) q.rendered = true;
            changed.notify_all();
        }
    }
    // Ends the acquisition; once it returns no buffer is written to.
    void stop() {
        {
            std::lock_guard<std::mutex> hold(lock);
            acquiring = false;
            for (const Pending& p : queue)
                if (Buffer* b = find(p.memory)) b->state = Buffer::free;
            queue.clear();
        }
        changed.notify_all();
        if (producer.joinable()) producer.join();
    }
    // Hands over the oldest frame; under lock, the queue not empty.
    void deliver(Frame* out) {
        const Pending p = queue.front();
        queue.pop_front();
        find(p.memory)->state = Buffer::held;
        out->memory = p.memory;
        out->number = p.number;
        out->timestampUs = p.timestampUs;
    }

    SyntheticCameraSettings settings;
    CameraClock& clock;
    std::mutex sceneLock;
    SyntheticScene scene;

    mutable std::mutex lock;
    std::condition_variable changed; // a frame rendered, the timing changed, the acquisition stopped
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
    const uint8_t* rendering = nullptr; // the buffer the camera's thread renders into
    std::thread producer;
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
    {
        std::lock_guard<std::mutex> hold(d->lock);
        d->reanchor();
        d->pixelClock = mhz;
        d->exposure = std::min(d->exposure, d->framePeriodUs());
    }
    d->changed.notify_all();
    return kOk;
}

Status SyntheticCamera::getPixelClock(double* mhz) {
    if (mhz == nullptr) return kInvalidParameter;
    std::lock_guard<std::mutex> hold(d->lock);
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
    {
        std::lock_guard<std::mutex> hold(d->lock);
        d->reanchor();
        d->requestedFps = fps;
        d->exposure = std::min(d->exposure, d->framePeriodUs());
    }
    d->changed.notify_all();
    return kOk;
}

Status SyntheticCamera::getFrameRate(double* fps) {
    if (fps == nullptr) return kInvalidParameter;
    std::lock_guard<std::mutex> hold(d->lock);
    *fps = 1e6 / d->framePeriodUs();
    return kOk;
}

Status SyntheticCamera::setExposure(double us) {
    if (!(us >= 0.0) || !std::isfinite(us)) return kInvalidParameter;
    std::lock_guard<std::mutex> hold(d->lock);
    d->catchUp();
    d->exposure = std::clamp(us, kMinExposureUs, d->framePeriodUs());
    return kOk;
}

Status SyntheticCamera::getExposure(double* us) {
    if (us == nullptr) return kInvalidParameter;
    std::lock_guard<std::mutex> hold(d->lock);
    *us = d->exposure;
    return kOk;
}

Status SyntheticCamera::flashDurationRange(Range* out) {
    if (out == nullptr) return kInvalidParameter;
    std::lock_guard<std::mutex> hold(d->lock);
    *out = {0.0, d->framePeriodUs(), kFlashIncrementUs};
    return kOk;
}

Status SyntheticCamera::setFlashStartDelay(double us) {
    std::lock_guard<std::mutex> hold(d->lock);
    if (!inRange(us, 0.0, d->framePeriodUs())) return kInvalidParameter;
    d->catchUp();
    d->flashDelay = us;
    return kOk;
}

Status SyntheticCamera::setFlashDuration(double us) {
    std::lock_guard<std::mutex> hold(d->lock);
    if (!inRange(us, 0.0, d->framePeriodUs())) return kInvalidParameter;
    d->catchUp();
    d->flashDuration = us;
    return kOk;
}

Status SyntheticCamera::setFlashOutput(bool on) {
    std::lock_guard<std::mutex> hold(d->lock);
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
    std::lock_guard<std::mutex> hold(d->lock);
    d->catchUp();
    d->level = value;
    return kOk;
}

Status SyntheticCamera::setMirror(Mirror axis, bool on) {
    std::lock_guard<std::mutex> hold(d->lock);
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
    std::lock_guard<std::mutex> hold(d->lock);
    if (memory == nullptr || bytes < size_t(d->settings.width) * d->settings.height ||
        d->find(memory) != nullptr)
        return kInvalidParameter;
    d->catchUp();
    d->buffers.push_back({memory, bytes, Impl::Buffer::free});
    return kOk;
}

Status SyntheticCamera::revokeBuffer(uint8_t* memory) {
    std::unique_lock<std::mutex> hold(d->lock);
    d->catchUp();
    // Never touched again once revoked: a frame on its way into it is finished first.
    d->changed.wait(hold, [&] { return d->rendering != memory; });
    Impl::Buffer* buffer = d->find(memory);
    if (buffer == nullptr) return kInvalidParameter;
    // The caller still reads it.
    if (buffer->state == Impl::Buffer::held) return kError;
    std::erase_if(d->queue, [&](const Impl::Pending& p) { return p.memory == memory; });
    d->buffers.erase(d->buffers.begin() + (buffer - d->buffers.data()));
    return kOk;
}

Status SyntheticCamera::startAcquisition(int64_t frameLimit) {
    {
        std::lock_guard<std::mutex> hold(d->lock);
        if (d->acquiring || d->buffers.empty()) return kError;
        d->acquiring = true;
        d->frameLimit = frameLimit < 0 ? -1 : frameLimit;
        d->produced = 0;
        d->dropped = 0;
        d->anchorFrame = 0;
        d->anchorUs = d->clock.nowUs();
    }
    if (d->clock.runsByItself()) {
        try {
            d->producer = std::thread([impl = d.get()] { impl->produce(); });
        } catch (const std::system_error&) {
            // Without a thread of its own the camera renders inside waitFrame.
        }
    }
    return kOk;
}

Status SyntheticCamera::stopAcquisition() {
    d->stop();
    return kOk;
}

Status SyntheticCamera::waitFrame(int32_t timeoutMs, Frame* out) {
    if (out == nullptr) return kInvalidParameter;
    std::unique_lock<std::mutex> hold(d->lock);
    if (!d->acquiring) return kError;
    const int64_t deadline = d->clock.nowUs() + int64_t(std::max(timeoutMs, 0)) * 1000;
    if (d->producer.joinable()) {
        for (;;) {
            if (!d->queue.empty() && d->queue.front().rendered) {
                d->deliver(out);
                return kOk;
            }
            // Nothing can arrive while every buffer is with the caller.
            if (d->queue.empty() && !d->anyFree()) return kError;
            if (d->clock.nowUs() >= deadline) return kTimeout;
            d->changed.wait_until(hold, steadyTime(deadline));
            if (!d->acquiring) return kError;
        }
    }
    for (;;) {
        d->catchUp();
        if (!d->queue.empty()) {
            const Impl::Pending p = d->queue.front();
            d->deliver(out);
            d->render(p.number, p.exposure, p.memory);
            return kOk;
        }
        if (!d->anyFree()) return kError;
        const int64_t now = d->clock.nowUs();
        if (now >= deadline) return kTimeout;
        const int64_t wake = d->more() ? std::min(d->readyUs(d->produced + 1), deadline) : deadline;
        d->clock.sleepForUs(std::max<int64_t>(wake - now, 1));
    }
}

Status SyntheticCamera::releaseFrame(const Frame& frame) {
    std::lock_guard<std::mutex> hold(d->lock);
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
    std::lock_guard<std::mutex> hold(d->lock);
    return d->focus;
}

void SyntheticCamera::setFocusPosition(double position) {
    if (!std::isfinite(position)) return;
    std::lock_guard<std::mutex> hold(d->lock);
    d->catchUp();
    d->focus = position;
}

double SyntheticCamera::blurSigma() const {
    std::lock_guard<std::mutex> hold(d->lock);
    return d->blur();
}

double SyntheticCamera::integrationUs() const {
    std::lock_guard<std::mutex> hold(d->lock);
    return d->integrationUs();
}

double SyntheticCamera::brightnessGain() const {
    std::lock_guard<std::mutex> hold(d->lock);
    return d->gain();
}

double SyntheticCamera::expectedMeanBrightness() const {
    std::unique_lock<std::mutex> hold(d->lock);
    const Impl::Exposure e = d->exposureNow();
    hold.unlock();
    std::lock_guard<std::mutex> scene(d->sceneLock);
    return d->expectedMean(e);
}

int64_t SyntheticCamera::droppedFrames() const {
    std::lock_guard<std::mutex> hold(d->lock);
    return d->dropped;
}

int64_t SyntheticCamera::framesWaiting() const {
    std::lock_guard<std::mutex> hold(d->lock);
    return std::count_if(d->queue.begin(), d->queue.end(), [](const Impl::Pending& p) { return p.rendered; });
}

void SyntheticCamera::renderFrame(int64_t frameNumber, uint8_t* out) {
    std::unique_lock<std::mutex> hold(d->lock);
    const Impl::Exposure e = d->exposureNow();
    hold.unlock();
    d->render(frameNumber, e, out);
}

} // namespace camera
