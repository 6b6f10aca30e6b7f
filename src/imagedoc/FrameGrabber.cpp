// The camera driver's life cycle and its frames: the camera opened and closed, the buffers
// announced, acquisition started and stopped, and each frame that arrives handed out.

#include "imagedoc/FrameGrabber.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "imagecore/ZZchildimage.h"
#include "imagedoc/AutoFlashControl.h"
#include "imagedoc/AutoFocusControl.h"
#include "platform/base/Log.h"
#include "shell/Neighbours.h"

namespace {

constexpr int kMinBuffers = 4;
// The camera fills the buffers the user-interface thread has not taken yet; with none free it
// loses the frame. While other work holds that thread up, the ring must outlast the stall:
// 16 buffers wait a quarter of a second at 60 frames a second, within 48 MiB.
constexpr int kStallBuffers = 16;
constexpr size_t kStallRingBytes = size_t(48) << 20;
// A camera asking for more is not believed; the ring never needs this many.
constexpr int kMaxBuffers = 64;
constexpr int32_t kWaitMs = 1;
constexpr double kBoostFactor = 1.6;

using camera::Status;

bool validSensorSize(int32_t w, int32_t h) {
    return w > 0 && h > 0 && uint64_t(w) * uint64_t(h) <= CZZimage::kMaxBytes;
}

} // namespace

CFrameGrabber::CFrameGrabber() {
    subscribe(&m_recorder);
    subscribe(&m_flashFeed);
}

CFrameGrabber::~CFrameGrabber() {
    // A driver that goes with its camera open still hands the buffers back and closes it.
    if (m_libraryOpen || m_cam) fgterm();
}

// ---------------------------------------------------------------------------
// Subscribers

void CFrameGrabber::subscribe(IFrameSink* sink) {
    if (sink != nullptr && std::find(m_sinks.begin(), m_sinks.end(), sink) == m_sinks.end())
        m_sinks.push_back(sink);
}

void CFrameGrabber::unsubscribe(IFrameSink* sink) {
    const auto it = std::find(m_sinks.begin(), m_sinks.end(), sink);
    if (it == m_sinks.end()) return;
    if (m_handingOut)
        *it = nullptr; // the hand-out going on skips it; the list is tidied after it
    else
        m_sinks.erase(it);
}

void CFrameGrabber::FlashFeed::OnFrame(CZZimage& frame) {
    theFlashControl.Update(&frame);
    m_camera.fgSetFlash(theFlashControl.flash, false);
}

// ---------------------------------------------------------------------------
// Buffers and frames

uint8_t* CFrameGrabber::firstBuffer() const {
    return m_buffers.empty() ? nullptr : m_buffers[0].get();
}

size_t CFrameGrabber::bufferCapacity(const uint8_t* p) const {
    if (p == nullptr) return 0;
    for (const auto& b : m_buffers)
        if (b.get() == p) return m_bufferBytes;
    return 0;
}

void CFrameGrabber::releaseHeldFrame() {
    if (m_holding && m_cam) m_cam->releaseFrame(m_held);
    m_holding = false;
}

void CFrameGrabber::freeBuffers() {
    for (size_t i = 0; i < m_buffers.size(); ++i)
        if (m_cam && m_announced[i]) m_cam->revokeBuffer(m_buffers[i].get());
    m_buffers.clear();
    m_announced.clear();
    m_bufferBytes = 0;
    m_newest = nullptr;
}

void CFrameGrabber::dropLiveImage() {
    if (!m_live) return;
    m_live.reset();
    for (IFrameSink* sink : m_sinks)
        if (sink != nullptr) sink->OnCameraClosed();
}

void CFrameGrabber::closeCamera() {
    if (!m_cam) return;
    fgFreeze();
    releaseHeldFrame();
    dropLiveImage();
    freeBuffers();
    m_cam.reset();
}

void CFrameGrabber::setUpBuffers() {
    LogPrintf("set up buffers\n");
    int32_t count = 0;
    m_cam->requiredBufferCount(&count);
    LogPrintf("BufferCount=%i\n", count);
    int32_t size = 0;
    m_cam->requiredBufferSize(&size);
    LogPrintf("BufferSize=%i\n", size);
    // Every buffer holds a whole frame, whatever the camera asked for: the live image reads one.
    const size_t frameBytes = size_t(m_sensorWidth) * size_t(m_sensorHeight);
    m_bufferBytes = std::max(frameBytes, size > 0 ? size_t(size) : size_t(0));
    const int stall = int(std::clamp<size_t>(kStallRingBytes / m_bufferBytes, kMinBuffers, kStallBuffers));
    count = std::clamp(std::max(count, stall), kMinBuffers, kMaxBuffers);
    LogPrintf("BufferCount=%i\n", count);
    m_buffers.clear();
    m_buffers.resize(size_t(count));
    m_announced.assign(size_t(count), false);
    for (int i = 0; i < count; ++i) {
        m_buffers[size_t(i)].reset(new (std::nothrow) uint8_t[m_bufferBytes]());
        if (!m_buffers[size_t(i)]) {
            LogPrintf("buffer %i of %zu bytes could not be had\n", i, m_bufferBytes);
            continue;
        }
        const Status st = m_cam->announceBuffer(m_buffers[size_t(i)].get(), m_bufferBytes);
        if (st != camera::kOk)
            LogPrintf("announce buffer %i failed=%x\n", i, unsigned(st));
        else
            m_announced[size_t(i)] = true;
    }
    LogPrintf("Buffers announced\n");
}

void CFrameGrabber::takeFrame(const camera::Frame& frame) {
    const size_t capacity = bufferCapacity(frame.memory);
    if (capacity == 0) {
        LogPrintf("frame outside the announced buffers\n");
        m_cam->releaseFrame(frame);
        return;
    }
    m_fieldcount = int(uint32_t(m_fieldcount) + 2u);
    if (m_live) {
        m_live->setFieldNumber(m_fieldcount);
        m_live->pointTo(frame.memory, capacity, 0);
    }
    m_newest = frame.memory;
    m_newframe = true;
    // The live image views the new frame now; the one before may be refilled.
    releaseHeldFrame();
    m_held = frame;
    m_holding = true;
    if (!m_live) return;

    m_handingOut = true;
    // By index: a subscriber may subscribe another on the way.
    for (size_t i = 0; i < m_sinks.size(); ++i)
        if (IFrameSink* sink = m_sinks[i]) sink->OnFrame(*m_live);
    m_handingOut = false;
    std::erase(m_sinks, nullptr);
}

// ---------------------------------------------------------------------------
// Lifecycle

bool CFrameGrabber::fginit() {
    LogPrintf("fginit ueye...");
    // A camera still open is closed properly, not dropped with its buffers announced.
    closeCamera();
    m_initialised = false;
    m_grabbing = false;
    LoadCameraControllers(fgGetFps());
    m_name = "ueye-";
    fgLoadSettings();

    camera::CameraLibrary& library = camera::cameraLibrary();
    library.initialise();
    m_libraryOpen = true;
    library.updateCameraList();
    std::unique_ptr<camera::Camera> opened;
    const Status st = library.openFirstCamera(&opened);
    if (st != camera::kOk || !opened) {
        if (st != camera::kOk && st != camera::kNoCamera) LogPrintf("open camera failed=%x\n", unsigned(st));
        LogPrintf("no cameras found\n");
        m_triggerPending = 0;
        return false;
    }
    m_cam = std::move(opened);

    const uint64_t id = m_cam->id();
    camera::Descriptor descriptor;
    if (m_cam->descriptor(&descriptor) == camera::kOk) {
        m_name += descriptor.serialNumber + "-" + descriptor.modelName;
        LogPrintf("camera ID=%i sn=%.16s model=%.16s\n", int(id), descriptor.serialNumber.c_str(),
                  descriptor.modelName.c_str());
    }

    int32_t w = 0, h = 0;
    m_cam->sensorSize(&w, &h);
    if (!validSensorSize(w, h)) {
        LogPrintf("camera frame size %ix%i refused\n", w, h);
        m_cam.reset();
        LogPrintf("no cameras found\n");
        m_triggerPending = 0;
        return false;
    }
    m_sensorWidth = w;
    m_sensorHeight = h;
    m_s.binning = 0;
    LogPrintf("binning not implemented\n");

    m_boostFactor = kBoostFactor;
    if (m_s.usrexptracksflash == -1) m_s.usrexptracksflash = 1;

    m_s.softtrigger = 1;
    LogPrintf("forcing softrigger\n");
    m_s.grabfullsize = 1;
    LogPrintf("!grabfullsize not implemented\n");
    m_s.grabwidth = m_sensorWidth;
    m_s.grabHeight = m_sensorHeight;

    LogPrintf("mono\n");
    m_s.grabcolour = 0;
    LogPrintf("softtrigger\n");
    if (const Status t =
            m_cam->configureTrigger(camera::kTriggerModeSoftware, camera::kTriggerSourceContinuous);
        t != camera::kOk)
        LogPrintf("set trigger failed=%x\n", unsigned(t));

    fgApplyPixelClock();
    fgSetFps(m_s.fps);
    fgSetGamma(m_s.gamma);
    fgSetLUT(m_s.LUTorg);
    fgSetGainBoost(m_s.gain);
    fgSetBlackLevel(m_s.blacklevel);
    fgSetInputChannel(0);

    setUpBuffers();

    dropLiveImage();
    try {
        m_live = std::make_unique<CZZchildimage>(m_sensorWidth, m_sensorHeight, firstBuffer(), 0, -1, 0,
                                                 fgIsColour() ? ZZ_BAYER : ZZ_GREY, m_bufferBytes);
    } catch (const std::bad_alloc&) {
        m_live.reset();
    }
    m_newest = firstBuffer();

    fgOffsetGrab(0, 0);
    fgSetZoom(m_s.zoomx, m_s.zoomy);
    fgResetRecording();

    m_initialised = true;
    theFlashControl.SetFlash(m_s.flashduration);
    LogPrintf("fginit ok\n");
    return true;
}

bool CFrameGrabber::fgterm() {
    LogPrintf("fgterm...");
    fgFreeze();
    fgFreebufs();
    dropLiveImage();
    if (m_cam) {
        releaseHeldFrame();
        freeBuffers();
        m_cam.reset();
    }
    if (m_libraryOpen) camera::cameraLibrary().exit();
    m_libraryOpen = false;
    if (m_initialised) {
        fgSaveSettings();
        theFlashControl.SaveSettings();
        theFocusControl.SaveSettings();
    }
    m_initialised = false;
    LogPrintf("fgterm ok\n");
    return true;
}

bool CFrameGrabber::fggrab(int /*capture*/) {
    if (m_grabbing || !m_cam) return true;
    LogPrintf("fggrab\n");
    m_sensorWidth = m_s.grabwidth;
    m_sensorHeight = m_s.grabHeight;
    m_lastAppliedFlash = 0;
    m_grabbing = true;
    fgSetFps(m_s.fps);
    theFlashControl.Init(m_s.fps);
    m_fieldcount = 0;
    m_recorder.restartSkipCount();
    m_newframe = false;
    m_newest = firstBuffer();
    fgSetFlash(m_s.flashduration, true);
    fgFlashOn();
    fgSetFlash(m_s.flashduration, true);
    const Status st = m_cam->startAcquisition(-1);
    LogPrintf("fggrab capture=%i\n", int(st));
    if (st != camera::kOk) {
        // A camera that opened but will not stream (another program holds it, a cable gone):
        // nothing grabs, so the caller can say so instead of showing a still frame as live.
        LogPrintf("fggrab: the camera did not start streaming\n");
        fgFlashOff();
        m_grabbing = false;
        return false;
    }
    if (const Status m = m_cam->setMirror(camera::Mirror::leftRight, true); m != camera::kOk)
        LogPrintf("mirror leftright failed %x\n", unsigned(m));
    if (const Status m = m_cam->setMirror(camera::Mirror::upDown, true); m != camera::kOk)
        LogPrintf("mirror updown failed %x\n", unsigned(m));
    fgSetGamma(m_s.gamma);
    fgSetBlackLevel(m_s.blacklevel);
    return true;
}

bool CFrameGrabber::fgFreeze() {
    if (m_grabbing && m_cam) {
        m_cam->stopAcquisition();
        // Stopped first: the frame the live image shows is not refilled on the way.
        releaseHeldFrame();
        fgFlashOff();
        LogPrintf("fgFreeze. fieldcount=%i\n", m_fieldcount);
    }
    m_grabbing = false;
    return true;
}

int CFrameGrabber::fgWaitFrame() {
    if (!m_grabbing) return kFrameWaitNothing;
    if (m_cam) {
        camera::Frame frame;
        const Status st = m_cam->waitFrame(kWaitMs, &frame);
        if (st == camera::kOk)
            takeFrame(frame);
        else if (st != camera::kTimeout)
            LogPrintf("wait frame=%i\n", int(st));
    }
    if (!m_newframe) return kFrameWaitNothing;
    m_newframe = false;
    return kFrameWaitNewFrame;
}

uint8_t CFrameGrabber::fgTriggerPending() {
    const uint8_t pending = m_triggerPending;
    m_triggerPending = 0;
    return pending;
}

CZZimage* CFrameGrabber::fgGetImage() {
    return m_live.get();
}

void CFrameGrabber::fgCopyImage(CZZimage* dst) const {
    if (dst == nullptr || dst->width() <= 0 || dst->height() <= 0 || !m_live) return;
    dst->extractfrom(m_live.get(), 0);
}

void CFrameGrabber::fgClearImage(int value) {
    if (m_newest == nullptr) return;
    const size_t frame = size_t(std::max(m_s.grabwidth, 0)) * size_t(std::max(m_s.grabHeight, 0));
    std::memset(m_newest, value, std::min(frame, bufferCapacity(m_newest)));
}

void CFrameGrabber::fgGetGrabSize(int* width, int* height) const {
    if (width) *width = m_s.grabwidth;
    if (height) *height = m_s.grabHeight;
}
