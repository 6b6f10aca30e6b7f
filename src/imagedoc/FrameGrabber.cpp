#include "imagedoc/FrameGrabber.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "imagecore/Movie.h"
#include "imagecore/ZZchildimage.h"
#include "imagedoc/AutoFlashControl.h"
#include "imagedoc/AutoFocusControl.h"
#include "platform/base/Log.h"
#include "platform/camera/CameraLayer.h"
#include "platform/profile/SettingsRegistry.h"
#include "shell/Neighbours.h"

namespace {

constexpr const char* kSection = "ueyeP";
constexpr int kMinBuffers = 4;
// A camera asking for more is not believed; the ring never needs this many.
constexpr int kMaxBuffers = 64;
constexpr int32_t kWaitMs = 1;
constexpr double kBoostFactor = 1.6;

using camera::Status;

struct GrabberState {
    UeyeSettings s;
    std::unique_ptr<camera::Camera> cam;
    bool libraryOpen = false;
    bool initialised = false;
    bool grabbing = false;
    std::unique_ptr<CZZchildimage> live;
    int fieldcount = 0;
    bool newframe = false;
    uint8_t* newest = nullptr;
    std::vector<std::unique_ptr<uint8_t[]>> buffers;
    std::vector<bool> announced;
    size_t bufferBytes = 0;
    // The newest frame, kept from the camera until the next one is handed over.
    camera::Frame held;
    bool holding = false;
    std::string name = "ueye";
    int sensorWidth = -1;
    int sensorHeight = -1;
    double lastExposureRequest = 0.0;
    int lastAppliedFlash = 0;
    double boostFactor = 1.0;
    bool recording = false;
    std::unique_ptr<CZZchildimage> recimage;
    CZZMovie* recmovie = nullptr;
    int skip = 0;
    int skipcountdown = 0;
    CRect rect;
    bool recstopped = false;
    uint8_t triggerPending = 0;
};

GrabberState g;

// A camera's figure as a whole number, held at the ends of int; nothing for no number.
int wholeNumber(double v, bool round) {
    if (std::isnan(v)) return 0;
    v = std::clamp(round ? std::nearbyint(v) : std::trunc(v), double(INT32_MIN), double(INT32_MAX));
    return int(v);
}

uint8_t* firstBuffer() {
    return g.buffers.empty() ? nullptr : g.buffers[0].get();
}

// Bytes the camera may have put from p on; 0 when p is none of the announced buffers.
size_t bufferCapacity(const uint8_t* p) {
    if (p == nullptr) return 0;
    for (const auto& b : g.buffers)
        if (b.get() == p) return g.bufferBytes;
    return 0;
}

void releaseHeldFrame() {
    if (g.holding && g.cam) g.cam->releaseFrame(g.held);
    g.holding = false;
}

// The recording rectangle cut to the frame and moved inside it, so that the recording
// image never reaches outside the newest buffer.
void clampRecordRect() {
    const int64_t gw = std::max(g.s.grabwidth, 0), gh = std::max(g.s.grabHeight, 0);
    const int64_t w = std::clamp<int64_t>(int64_t(g.rect.right) - g.rect.left, 0, gw);
    const int64_t h = std::clamp<int64_t>(int64_t(g.rect.bottom) - g.rect.top, 0, gh);
    const int64_t x = std::clamp<int64_t>(g.rect.left, 0, gw - w);
    const int64_t y = std::clamp<int64_t>(g.rect.top, 0, gh - h);
    g.rect = CRect(int32_t(x), int32_t(y), int32_t(x + w), int32_t(y + h));
}

void freeBuffers() {
    for (size_t i = 0; i < g.buffers.size(); ++i)
        if (g.cam && g.announced[i]) g.cam->revokeBuffer(g.buffers[i].get());
    g.buffers.clear();
    g.announced.clear();
    g.bufferBytes = 0;
    g.newest = nullptr;
}

// Stops, revokes and closes an open camera; the library stays initialised.
void closeCamera() {
    if (!g.cam) return;
    fgFreeze();
    releaseHeldFrame();
    g.live.reset();
    freeBuffers();
    g.cam.reset();
}

bool validSensorSize(int32_t w, int32_t h) {
    return w > 0 && h > 0 && uint64_t(w) * uint64_t(h) <= CZZimage::kMaxBytes;
}

void setUpBuffers() {
    LogPrintf("set up buffers\n");
    int32_t count = 0;
    g.cam->requiredBufferCount(&count);
    LogPrintf("BufferCount=%i\n", count);
    if (count < kMinBuffers) count = kMinBuffers;
    if (count > kMaxBuffers) count = kMaxBuffers;
    LogPrintf("BufferCount=%i\n", count);
    int32_t size = 0;
    g.cam->requiredBufferSize(&size);
    LogPrintf("BufferSize=%i\n", size);
    // Every buffer holds a whole frame, whatever the camera asked for: the live image reads one.
    const size_t frameBytes = size_t(g.sensorWidth) * size_t(g.sensorHeight);
    g.bufferBytes = std::max(frameBytes, size > 0 ? size_t(size) : size_t(0));
    g.buffers.clear();
    g.buffers.resize(size_t(count));
    g.announced.assign(size_t(count), false);
    for (int i = 0; i < count; ++i) {
        g.buffers[size_t(i)].reset(new (std::nothrow) uint8_t[g.bufferBytes]());
        if (!g.buffers[size_t(i)]) {
            LogPrintf("buffer %i of %zu bytes could not be had\n", i, g.bufferBytes);
            continue;
        }
        const Status st = g.cam->announceBuffer(g.buffers[size_t(i)].get(), g.bufferBytes);
        if (st != camera::kOk)
            LogPrintf("announce buffer %i failed=%x\n", i, unsigned(st));
        else
            g.announced[size_t(i)] = true;
    }
    LogPrintf("Buffers announced\n");
}

// One frame that arrived: the live image, the recording and the flash follow it.
void takeFrame(const camera::Frame& frame) {
    const size_t capacity = bufferCapacity(frame.memory);
    if (capacity == 0) {
        LogPrintf("frame outside the announced buffers\n");
        g.cam->releaseFrame(frame);
        return;
    }
    g.fieldcount = int(uint32_t(g.fieldcount) + 2u);
    if (g.live) {
        g.live->setFieldNumber(g.fieldcount);
        g.live->pointTo(frame.memory, capacity, 0);
    }
    g.newest = frame.memory;
    g.newframe = true;
    // The live image views the new frame now; the one before may be refilled.
    releaseHeldFrame();
    g.held = frame;
    g.holding = true;

    if (g.recording) {
        if (g.skipcountdown > 0) {
            --g.skipcountdown;
        } else {
            g.skipcountdown = g.skip;
            if (g.recimage && g.recmovie && !g.recstopped) {
                g.recimage->setFieldNumber(g.fieldcount);
                fgUpdateRecordImage();
                if (g.recmovie->appendFrame(g.recimage.get(), 0, true) == -1) {
                    fgFreeze();
                    g.recstopped = true;
                }
            }
        }
    }
    theFlashControl.Update(g.live.get());
    fgSetFlash(theFlashControl.flash, false);
}

class CFrameGrabberNeighbour final : public ICameraLayer, public IMovieCamera {
public:
    void LoadCameraControllers() override { ::LoadCameraControllers(); }
    bool fgIsGrabbing() override { return ::fgIsGrabbing(); }
    int fgWaitFrame() override { return ::fgWaitFrame(); }
    int fgTriggerPending() override { return ::fgTriggerPending(); }
    std::optional<int> fgGetImageFieldNumber() override {
        if (const CZZimage* live = ::fgGetImage()) return live->fieldNumber();
        return std::nullopt;
    }
    bool fgIsRecording() override { return ::fgIsRecording(); }
    int fgCheckRecordError() override { return ::fgCheckRecordError() ? 1 : 0; }

    bool fgStopRecording(CZZMovie* movie) override { return ::fgStopRecording(movie); }
    int fgGetColourMode() override { return ::fgGetColourMode(); }
    bool fgIsNonInterlaced() override { return ::fgIsNonInterlaced(); }
    double fgGetFps() override { return ::fgGetFps(); }
    void fgAllocbufs(int slots, int width, int height) override { ::fgAllocbufs(slots, width, height); }
    bool fgRecordMovie(CZZMovie* movie, int skip, int x, int y, int width, int height) override {
        return ::fgRecordMovie(movie, skip, x, y, width, height);
    }
};

} // namespace

SettingsTable<UeyeSettings> ueyeSettingsTable() {
    using U = UeyeSettings;
    static constexpr SettingEntry<UeyeSettings> kTable[] = {
        {kSection, "whitelevel", &U::whitelevel},
        {kSection, "blacklevel", &U::blacklevel},
        {kSection, "gain", &U::gain},
        {kSection, "DualMonitor", &U::DualMonitor},
        {kSection, "InputChannel", &U::InputChannel},
        {kSection, "grabLeft", &U::grabLeft},
        {kSection, "grabTop", &U::grabTop},
        {kSection, "grabwidth", &U::grabwidth},
        {kSection, "grabHeight", &U::grabHeight},
        {kSection, "IPstepx", &U::IPstepx},
        {kSection, "IPstepy", &U::IPstepy},
        {kSection, "zoomx", &U::zoomx},
        {kSection, "zoomy", &U::zoomy},
        {kSection, "CameraType", &U::CameraType},
        {kSection, "ShowErrors", &U::ShowErrors},
        {kSection, "grabcolour", &U::grabcolour},
        {kSection, "flashduration", &U::flashduration},
        {kSection, "redlevel", &U::redlevel},
        {kSection, "greenlevel", &U::greenlevel},
        {kSection, "bluelevel", &U::bluelevel},
        {kSection, "binning", &U::binning},
        {kSection, "grabfullsize", &U::grabfullsize},
        {kSection, "grabfixedpixelsz", &U::grabfixedpixelsz},
        {kSection, "usergrabwidth", &U::usergrabwidth},
        {kSection, "usergrabHeight", &U::usergrabHeight},
        {kSection, "bouncecount2", &U::bouncecount2},
        {kSection, "exposure", &U::exposure},
        {kSection, "gainboost", &U::gainboost},
        {kSection, "gamma", &U::gamma},
        {kSection, "fps", &U::fps},
        {kSection, "LUTorg", &U::LUTorg},
        {kSection, "LUTenabled", &U::LUTenabled},
        {kSection, "nostrobe", &U::nostrobe},
        {kSection, "pixclk", &U::pixclk},
        {kSection, "softtrigger", &U::softtrigger},
        {kSection, "disabletrigger", &U::disabletrigger},
        {kSection, "flessEN", &U::flessEN},
        {kSection, "flessh", &U::flessh},
        {kSection, "flessfps", &U::flessfps},
        {kSection, "flessx", &U::flessx},
        // Written only when the user changes it (fgSetExpTracksFlash), so -1 stays in a file.
        {kSection, "usrexptracksflash", &U::usrexptracksflash, SettingRule::savedAlone},
    };
    return kTable;
}

namespace {
const SettingsRegistrar kRegistered("ueyeSettingsTable", ueyeSettingsTable);
} // namespace

const UeyeSettings& fgSettings() {
    return g.s;
}

// ---------------------------------------------------------------------------
// Lifecycle and frames

bool fginit() {
    LogPrintf("fginit ueye...");
    // A camera still open is closed properly, not dropped with its buffers announced.
    closeCamera();
    g.initialised = false;
    g.grabbing = false;
    LoadCameraControllers();
    g.name = "ueye-";
    fgLoadSettings();

    camera::CameraLibrary& library = camera::cameraLibrary();
    library.initialise();
    g.libraryOpen = true;
    library.updateCameraList();
    std::unique_ptr<camera::Camera> opened;
    const Status st = library.openFirstCamera(&opened);
    if (st != camera::kOk || !opened) {
        if (st != camera::kOk && st != camera::kNoCamera) LogPrintf("open camera failed=%x\n", unsigned(st));
        LogPrintf("no cameras found\n");
        g.triggerPending = 0;
        return false;
    }
    g.cam = std::move(opened);

    const uint64_t id = g.cam->id();
    camera::Descriptor descriptor;
    if (g.cam->descriptor(&descriptor) == camera::kOk) {
        g.name += descriptor.serialNumber + "-" + descriptor.modelName;
        LogPrintf("camera ID=%i sn=%.16s model=%.16s\n", int(id), descriptor.serialNumber.c_str(),
                  descriptor.modelName.c_str());
    }

    int32_t w = 0, h = 0;
    g.cam->sensorSize(&w, &h);
    if (!validSensorSize(w, h)) {
        LogPrintf("camera frame size %ix%i refused\n", w, h);
        g.cam.reset();
        LogPrintf("no cameras found\n");
        g.triggerPending = 0;
        return false;
    }
    g.sensorWidth = w;
    g.sensorHeight = h;
    g.s.binning = 0;
    LogPrintf("binning not implemented\n");

    g.boostFactor = kBoostFactor;
    if (g.s.usrexptracksflash == -1) g.s.usrexptracksflash = 1;

    g.s.softtrigger = 1;
    LogPrintf("forcing softrigger\n");
    g.s.grabfullsize = 1;
    LogPrintf("!grabfullsize not implemented\n");
    g.s.grabwidth = g.sensorWidth;
    g.s.grabHeight = g.sensorHeight;

    LogPrintf("mono\n");
    g.s.grabcolour = 0;
    LogPrintf("softtrigger\n");
    if (const Status t =
            g.cam->configureTrigger(camera::kTriggerModeSoftware, camera::kTriggerSourceContinuous);
        t != camera::kOk)
        LogPrintf("set trigger failed=%x\n", unsigned(t));

    fgApplyPixelClock();
    fgSetFps(g.s.fps);
    fgSetGamma(g.s.gamma);
    fgSetLUT(g.s.LUTorg);
    fgSetGainBoost(g.s.gain);
    fgSetBlackLevel(g.s.blacklevel);
    fgSetInputChannel(0);

    setUpBuffers();

    try {
        g.live = std::make_unique<CZZchildimage>(g.sensorWidth, g.sensorHeight, firstBuffer(), 0, -1, 0,
                                                 fgIsColour() ? ZZ_BAYER : ZZ_GREY, g.bufferBytes);
    } catch (const std::bad_alloc&) {
        g.live.reset();
    }
    g.newest = firstBuffer();

    fgOffsetGrab(0, 0);
    fgSetZoom(g.s.zoomx, g.s.zoomy);
    fgResetRecording();

    g.initialised = true;
    theFlashControl.SetFlash(g.s.flashduration);
    LogPrintf("fginit ok\n");
    return true;
}

bool fgterm() {
    LogPrintf("fgterm...");
    fgFreeze();
    fgFreebufs();
    g.live.reset();
    if (g.cam) {
        releaseHeldFrame();
        freeBuffers();
        g.cam.reset();
    }
    if (g.libraryOpen) camera::cameraLibrary().exit();
    g.libraryOpen = false;
    if (g.initialised) {
        fgSaveSettings();
        theFlashControl.SaveSettings();
        theFocusControl.SaveSettings();
    }
    g.initialised = false;
    LogPrintf("fgterm ok\n");
    return true;
}

bool fggrab(int /*capture*/) {
    if (g.grabbing || !g.cam) return true;
    LogPrintf("fggrab\n");
    g.sensorWidth = g.s.grabwidth;
    g.sensorHeight = g.s.grabHeight;
    g.lastAppliedFlash = 0;
    g.grabbing = true;
    fgSetFps(g.s.fps);
    theFlashControl.Init(g.s.fps);
    g.fieldcount = 0;
    g.skipcountdown = 0;
    g.newframe = false;
    g.newest = firstBuffer();
    fgSetFlash(g.s.flashduration, true);
    fgFlashOn();
    fgSetFlash(g.s.flashduration, true);
    const Status st = g.cam->startAcquisition(-1);
    LogPrintf("fggrab capture=%i\n", int(st));
    if (const Status m = g.cam->setMirror(camera::Mirror::leftRight, true); m != camera::kOk)
        LogPrintf("mirror leftright failed %x\n", unsigned(m));
    if (const Status m = g.cam->setMirror(camera::Mirror::upDown, true); m != camera::kOk)
        LogPrintf("mirror updown failed %x\n", unsigned(m));
    fgSetGamma(g.s.gamma);
    fgSetBlackLevel(g.s.blacklevel);
    return true;
}

bool fgFreeze() {
    if (g.grabbing && g.cam) {
        g.cam->stopAcquisition();
        // Stopped first: the frame the live image shows is not refilled on the way.
        releaseHeldFrame();
        fgFlashOff();
        LogPrintf("fgFreeze. fieldcount=%i\n", g.fieldcount);
    }
    g.grabbing = false;
    return true;
}

bool fgIsGrabbing() {
    return g.grabbing;
}

int fgWaitFrame() {
    int result = 0;
    if (!g.grabbing) return result;
    if (g.cam) {
        camera::Frame frame;
        const Status st = g.cam->waitFrame(kWaitMs, &frame);
        if (st == camera::kOk)
            takeFrame(frame);
        else if (st != camera::kTimeout)
            LogPrintf("wait frame=%i\n", int(st));
    }
    if (g.newframe) {
        result = 6;
        g.newframe = false;
    }
    return result;
}

uint8_t fgTriggerPending() {
    const uint8_t pending = g.triggerPending;
    g.triggerPending = 0;
    return pending;
}

CZZimage* fgGetImage() {
    return g.live.get();
}

void fgCopyImage(CZZimage* dst) {
    if (dst == nullptr || dst->width() <= 0 || dst->height() <= 0 || !g.live) return;
    dst->extractfrom(g.live.get(), 0);
}

void fgClearImage(int value) {
    if (g.newest == nullptr) return;
    const size_t frame = size_t(std::max(g.s.grabwidth, 0)) * size_t(std::max(g.s.grabHeight, 0));
    std::memset(g.newest, value, std::min(frame, bufferCapacity(g.newest)));
}

void fgGetGrabSize(int* width, int* height) {
    if (width) *width = g.s.grabwidth;
    if (height) *height = g.s.grabHeight;
}

int fgGetColourMode() {
    return g.s.grabcolour;
}

bool fgIsColourCamera() {
    return g.s.grabcolour == 1 || g.s.grabcolour == 2;
}

bool fgIsColour() {
    return g.s.grabcolour != 0;
}

const std::string& fgGetCameraName() {
    return g.name;
}

bool fgIsNonInterlaced() {
    return true;
}

// ---------------------------------------------------------------------------
// Camera parameters

double fgGetFps() {
    return g.s.fps;
}

double fgSetFps(double fps) {
    if (!(fps > 0.0) || !std::isfinite(fps)) {
        LogPrintf("fps %f refused\n", fps);
        return g.s.fps;
    }
    if (!g.cam) {
        g.s.fps = fps;
        return g.s.fps;
    }
    g.cam->setFrameRate(fps);
    double actual = 0.0;
    if (g.cam->getFrameRate(&actual) == camera::kOk && actual > 0.0 && std::isfinite(actual))
        g.s.fps = actual;
    LogPrintf("fps:%f -> %f\n", fps, g.s.fps);
    fgSetExposure(g.s.exposure, true);
    return g.s.fps;
}

double fgGetCaptureFps() {
    return fgGetFps();
}

int fgGetExposure() {
    return g.s.exposure;
}

int fgSetExposure(int us, bool force) {
    if (!force && double(us) == g.lastExposureRequest) return g.s.exposure;
    if (!g.cam) {
        g.lastExposureRequest = us;
        return g.s.exposure;
    }
    // Without the flash to follow, the exposure spans the frame and the flash sets the light.
    double value = us;
    if (g.s.usrexptracksflash == 0 && g.s.nostrobe == 0) value = g.s.fps <= 99.0 ? 10000.0 : 0.0;
    if (const Status st = g.cam->setExposure(value); st != camera::kOk)
        LogPrintf("set exp failed=%x\n", unsigned(st));
    double actual = 0.0;
    if (g.cam->getExposure(&actual) == camera::kOk) g.s.exposure = wholeNumber(actual, true);
    g.lastExposureRequest = us;
    return g.s.exposure;
}

int fgGetFlashDuration() {
    return g.s.flashduration;
}

int fgSetFlash(int us, bool force) {
    if (!g.cam) return us;
    if (us == g.lastAppliedFlash && !force) return us;
    if (g.s.nostrobe) {
        g.lastAppliedFlash = g.s.flashduration = us;
        if (us > 0) fgSetExposure(us, false);
    } else {
        if (us > 50) {
            camera::Range range;
            const Status r = g.cam->flashDurationRange(&range);
            if (r != camera::kOk) LogPrintf("flashend get range fail=%i\n", int(r));
            if (g.s.usrexptracksflash == 1) fgSetExposure(wholeNumber(us + range.increment, false), false);
            if (const Status st = g.cam->setFlashStartDelay(0.0); st != camera::kOk)
                LogPrintf("flash start failed=%x\n", unsigned(st));
            double duration = double(us) - g.s.exposure;
            // An unread range limits nothing.
            if (r == camera::kOk) duration = std::max(std::min(duration, range.max), range.min);
            if (const Status st = g.cam->setFlashDuration(duration); st != camera::kOk)
                LogPrintf("flash end=%f failed=%x\n", duration, unsigned(st));
            g.s.flashduration = us;
        }
        g.lastAppliedFlash = g.s.flashduration;
    }
    return us;
}

void fgFlashOn() {
    if (!g.cam) return;
    if (const Status st = g.cam->setFlashOutput(true); st != camera::kOk)
        LogPrintf("flash on failed %x\n", unsigned(st));
}

void fgFlashOff() {
    if (!g.cam) return;
    if (const Status st = g.cam->setFlashOutput(false); st != camera::kOk)
        LogPrintf("flash off failed %x\n", unsigned(st));
}

bool fgGetExpTracksFlash() {
    return g.s.usrexptracksflash != 0;
}

void fgSetExpTracksFlash(bool on) {
    g.s.usrexptracksflash = on ? 1 : 0;
    saveSettingRows(ueyeSettingsTable(), g.s, {&UeyeSettings::usrexptracksflash});
}

int fgGetPixelClock() {
    return g.s.pixclk;
}

void fgSetPixelClock(int mhz) {
    if (mhz == g.s.pixclk) return;
    g.s.pixclk = mhz;
    fgApplyPixelClock();
}

int fgApplyPixelClock() {
    if (!g.cam) return 0;
    if (const Status st = g.cam->setPixelClock(g.s.pixclk); st != camera::kOk) {
        LogPrintf("set pixelclk %i failed %x\n", g.s.pixclk, unsigned(st));
        return 0;
    }
    double actual = 0.0;
    g.cam->getPixelClock(&actual);
    LogPrintf("pixclk=%i.actual=%f\n", g.s.pixclk, actual);
    return wholeNumber(actual, false);
}

int fgGetPixelClockRange(int* min, int* max, int* inc) {
    if (!g.cam) return g.s.pixclk;
    camera::Range range;
    if (g.cam->pixelClockRange(&range) == camera::kOk) {
        if (min) *min = wholeNumber(range.min, false);
        if (max) *max = wholeNumber(range.max, false);
        if (inc) *inc = wholeNumber(range.increment, false);
    }
    double current = 0.0;
    if (g.cam->getPixelClock(&current) == camera::kOk) return wholeNumber(current, false);
    return g.s.pixclk;
}

int fgGetWhiteLevel() {
    return g.s.whitelevel * 10;
}

int fgSetWhiteLevel(int level) {
    g.s.whitelevel = level / 10;
    if (g.cam) {
        camera::Range range;
        if (g.cam->levelRange(camera::kLevelGroupWhite, camera::kLevelParameterGain, &range) == camera::kOk) {
            const double value = double(level) * range.max * 0.001;
            if (const Status st =
                    g.cam->setLevel(camera::kLevelGroupWhite, camera::kLevelParameterGain, value);
                st != camera::kOk)
                LogPrintf("set level %f failed=%x\n", value, unsigned(st));
        }
    }
    return g.s.whitelevel;
}

int fgGetBlackLevel() {
    return g.s.blacklevel;
}

int fgSetBlackLevel(int level) {
    if (g.cam) g.s.blacklevel = level;
    return g.s.blacklevel;
}

int fgGetRedLevel() {
    return g.s.redlevel;
}
int fgGetGreenLevel() {
    return g.s.greenlevel;
}
int fgGetBlueLevel() {
    return g.s.bluelevel;
}
void fgSetRedLevel(int level) {
    g.s.redlevel = level;
}
void fgSetGreenLevel(int level) {
    g.s.greenlevel = level;
}
void fgSetBlueLevel(int level) {
    g.s.bluelevel = level;
}

int fgGetGainBoost() {
    return g.s.gain;
}

double fgSetGainBoost(int flag) {
    if (flag == 0 || flag == 1) fgSetBoost(flag);
    LogPrintf("ADCgain=%i\n", flag);
    return fgGetBoostFactor(flag);
}

int fgGetBoostCount() {
    return 2;
}

double fgGetBoostFactor(int flag) {
    return flag == 0 ? 1.0 : g.boostFactor;
}

uint8_t fgSetBoost(int flag) {
    g.s.gain = flag != 0 ? 1 : 0;
    g.s.gainboost = uint8_t(g.s.gain);
    LogPrintf("NOT IMPLEMENTED setBoost=%i\n", flag);
    return g.s.gainboost;
}

uint8_t fgSetGamma(int flag) {
    g.s.gamma = uint8_t(flag);
    LogPrintf("set gamma NOT IMPLEMENTED\n");
    return g.s.gamma;
}

uint8_t fgGetGamma() {
    return g.s.gamma;
}

int fgLoadLUT() {
    LogPrintf("LUT NOT IMPLEMENTED\n");
    return 0;
}

int fgSetLUT(int /*org*/) {
    LogPrintf("LUT NOT IMPLEMENTED\n");
    return 0;
}

int fgGetLUTorg() {
    return g.s.LUTorg;
}

uint8_t fgGetLUTEnabled() {
    return g.s.LUTenabled;
}

void fgSetLUTEnabled(uint8_t on) {
    g.s.LUTenabled = on;
    if (on) fgSetLUT(g.s.LUTorg);
}

uint8_t fgGetFlickerless() {
    return g.s.flessEN;
}

void fgSetFlickerless(uint8_t on) {
    g.s.flessEN = on;
}

int fgGetFlickerlessRow() {
    return 0;
}

// ---------------------------------------------------------------------------
// Geometry, camera choice and restarts

bool fgGetBinning() {
    return g.s.binning != 0;
}

bool fgToggleBinning() {
    g.s.binning = g.s.binning ? 0 : 1;
    if (!g.s.grabfixedpixelsz) {
        if (g.s.binning) {
            g.s.usergrabwidth /= 2;
            g.s.usergrabHeight /= 2;
        } else {
            g.s.usergrabwidth =
                int(std::clamp<int64_t>(int64_t(g.s.usergrabwidth) * 2, INT32_MIN, INT32_MAX));
            g.s.usergrabHeight =
                int(std::clamp<int64_t>(int64_t(g.s.usergrabHeight) * 2, INT32_MIN, INT32_MAX));
        }
    }
    fgterm();
    fginit();
    return fgGetBinning();
}

void fgGetUserGrabSize(int* width, int* height, int* fixedpixelsize, int* fullsize) {
    if (width) *width = g.s.usergrabwidth;
    if (height) *height = g.s.usergrabHeight;
    if (fixedpixelsize) *fixedpixelsize = g.s.grabfixedpixelsz;
    if (fullsize) *fullsize = g.s.grabfullsize;
}

bool fgSetGrabSize(int width, int height, int fixedpixelsize, int fullsize) {
    fgterm();
    g.s.usergrabwidth = width;
    g.s.usergrabHeight = height;
    g.s.grabfixedpixelsz = fixedpixelsize;
    g.s.grabfullsize = fullsize;
    fgSaveSettings();
    return fginit();
}

void fgSetZoom(int zx, int zy) {
    g.s.zoomx = zx;
    g.s.zoomy = zy;
    LogPrintf("setzoom %i,%i\n", zx, zy);
}

void fgOffsetGrab(int dx, int dy) {
    g.s.grabLeft = int(uint32_t(g.s.grabLeft) + uint32_t(dx));
    g.s.grabTop = int(uint32_t(g.s.grabTop) + uint32_t(dy));
}

int fgGetCameraType() {
    return g.s.CameraType;
}

bool fgSetCameraType(int /*type*/) {
    return true;
}

int fgGetInputChannel() {
    return g.s.InputChannel;
}

void fgSetInputChannel(int /*channel*/) {
    g.s.InputChannel = 1;
}

const char* fgGetInputChannelNames() {
    return "not supported";
}

int fgGetDualMonitor() {
    return g.s.DualMonitor;
}

int fgGetShowErrors() {
    return g.s.ShowErrors;
}

void fgSetShowErrors(int show) {
    g.s.ShowErrors = show;
}

bool fgCheckGrab(std::string* msg) {
    if (msg) *msg = "not checked\n";
    return false;
}

// ---------------------------------------------------------------------------
// Recording

bool fgAllocbufs(int /*frames*/, int width, int height) {
    if (!g.recimage) {
        try {
            g.recimage = std::make_unique<CZZchildimage>();
        } catch (const std::bad_alloc&) {
            LogPrintf("fgAllocbufs. new recimage exception!\n");
            return false;
        }
        g.recimage->colourset(fgIsColour() ? ZZ_BAYER : ZZ_GREY);
        g.recimage->setFieldNumber(-1);
        g.recimage->setInterlace(0);
        LogPrintf("fgAllocbufs. new recimage ok\n");
    }
    g.rect = CRect(0, 0, width, height);
    fgUpdateRecordImage();
    return true;
}

bool fgFreebufs() {
    g.recimage.reset();
    return true;
}

bool fgRecordMovie(CZZMovie* movie, int skip, int x, int y, int width, int height) {
    fgAllocbufs(0, width, height);
    if (!g.recimage) {
        LogPrintf("fgRecordMovie. recimage==null!\n");
        return false;
    }
    g.recmovie = movie;
    fgSetRecordOffset(x, y);
    g.skip = skip;
    g.skipcountdown = 0; // the first frame after the start is recorded
    g.recimage->setFieldNumber(-1);
    g.recstopped = false;
    g.recording = true;
    fggrab(1);
    return true;
}

void fgSetRecordOffset(int x, int y) {
    const int64_t w = int64_t(g.rect.right) - g.rect.left, h = int64_t(g.rect.bottom) - g.rect.top;
    g.rect = CRect(x, y, int32_t(std::clamp<int64_t>(x + w, INT32_MIN, INT32_MAX)),
                   int32_t(std::clamp<int64_t>(y + h, INT32_MIN, INT32_MAX)));
    fgUpdateRecordImage();
}

void fgUpdateRecordImage() {
    if (!g.recimage) return;
    clampRecordRect();
    const size_t capacity = bufferCapacity(g.newest);
    if (capacity == 0) {
        g.recimage->pointTo(nullptr, 0, 0);
        return;
    }
    const int32_t stride = g.s.grabwidth;
    const size_t offset = size_t(g.rect.top) * size_t(stride) + size_t(g.rect.left);
    if (offset > capacity) return; // the rectangle is inside the frame, so never
    g.recimage->pointTo(g.newest + offset, capacity - offset, stride);
    g.recimage->setsize(g.rect.Width(), g.rect.Height());
}

bool fgStopRecording(CZZMovie* movie) {
    if (movie != nullptr && movie == g.recmovie) {
        g.recording = false;
        g.recmovie = nullptr;
        LogPrintf("fgStopRecording:\n");
    }
    return true;
}

bool fgIsRecording() {
    return g.recording;
}

bool fgCheckRecordError() {
    if (g.recmovie && g.recording && g.recstopped) {
        CZZMovie* movie = g.recmovie;
        movie->stopCapture();
        // A movie store that does not reach this driver still sees its recording end once.
        if (g.recording && g.recmovie == movie) {
            fgStopRecording(movie);
            movie->stopRecording();
        }
        return false;
    }
    return true;
}

void fgSetSkip(int skip) {
    g.skip = skip;
}

void fgResetRecording() {
    g.recimage.reset();
    g.recmovie = nullptr;
    g.recording = false;
    g.recstopped = false;
    g.skip = 0;
    g.skipcountdown = 0;
    g.rect = CRect();
}

// ---------------------------------------------------------------------------
// Settings

void fgLoadSettings() {
    UeyeSettings defaults;
    defaults.CameraType = g.s.CameraType;
    defaults.ShowErrors = g.s.ShowErrors;
    defaults.grabcolour = g.s.grabcolour;
    defaults.flashduration = g.s.flashduration;
    loadSettings(ueyeSettingsTable(), g.s, defaults);
    if (!(g.s.fps > 0.0) || !std::isfinite(g.s.fps)) {
        LogPrintf("ueyeP fps %f refused\n", g.s.fps);
        g.s.fps = defaults.fps;
    }
}

void fgSaveSettings() {
    saveSettings(ueyeSettingsTable(), g.s);
}

void installFrameGrabber() {
    static CFrameGrabberNeighbour neighbour;
    theCameraLayer = &neighbour;
    theMovieCamera = &neighbour;
}
