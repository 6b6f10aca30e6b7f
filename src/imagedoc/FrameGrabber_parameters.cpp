// The camera driver's parameters (frame rate, exposure and flash, pixel clock, levels) and
// its geometry, camera choice and restarts. Without a camera the setters keep their values.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "imagedoc/FrameGrabber.h"
#include "platform/base/Log.h"

namespace {

using camera::Status;

// A camera's figure as a whole number, held at the ends of int; nothing for no number.
int wholeNumber(double v, bool round) {
    // NaN gives 0. Otherwise the value is rounded with nearbyint or cut toward zero, then held to
    // int's range before the cast, since casting an out-of-range double to int is undefined. For
    // example, 2.6 gives 3 rounded and 2 cut, and 1e12 gives INT32_MAX.
    if (std::isnan(v)) return 0;
    v = std::clamp(round ? std::nearbyint(v) : std::trunc(v), double(INT32_MIN), double(INT32_MAX));
    return int(v);
}

} // namespace

double CFrameGrabber::fgSetFps(double fps) {
    // Zero, negative, NaN and infinite rates are refused and the stored rate is returned; it is
    // written as !(fps > 0.0) so that NaN fails too.
    if (!(fps > 0.0) || !std::isfinite(fps)) {
        LogPrintf("fps %f refused\n", fps);
        return m_s.fps;
    }
    if (!m_cam) {
        m_s.fps = fps;
        return m_s.fps;
    }
    m_cam->setFrameRate(fps);
    double actual = 0.0;
    // The stored rate is the one the camera reports, not the one asked for; if that read fails or
    // gives a bad rate, the old stored rate stays.
    if (m_cam->getFrameRate(&actual) == camera::kOk && actual > 0.0 && std::isfinite(actual))
        m_s.fps = actual;
    LogPrintf("fps:%f -> %f\n", fps, m_s.fps);
    // Forced, so the stored exposure is sent again even though it equals the last request;
    // fgSetExposure's fixed exposure depends on m_s.fps, which has just changed.
    fgSetExposure(m_s.exposure, true);
    return m_s.fps;
}

int CFrameGrabber::fgSetExposure(int us, bool force) {
    // The request is compared, not m_s.exposure, because m_s.exposure holds what the camera read
    // back, which can differ from what was asked.
    if (!force && double(us) == m_lastExposureRequest) return m_s.exposure;
    if (!m_cam) {
        // With no camera only the request is remembered; m_s.exposure keeps its old value.
        m_lastExposureRequest = us;
        return m_s.exposure;
    }
    // Without the flash to follow, the exposure spans the frame and the flash sets the light.
    double value = us;
    // Here the requested time is ignored: a rate of 99 fps or less gets 10000 and anything faster
    // gets 0, so at 100 fps the camera is sent 0.
    if (m_s.usrexptracksflash == 0 && m_s.nostrobe == 0) value = m_s.fps <= 99.0 ? 10000.0 : 0.0;
    if (const Status st = m_cam->setExposure(value); st != camera::kOk)
        LogPrintf("set exp failed=%x\n", unsigned(st));
    double actual = 0.0;
    // On a failed read m_s.exposure keeps its old value, yet the request is still recorded, so
    // repeating it is skipped.
    if (m_cam->getExposure(&actual) == camera::kOk) m_s.exposure = wholeNumber(actual, true);
    m_lastExposureRequest = us;
    return m_s.exposure;
}

int CFrameGrabber::fgSetFlash(int us, bool force) {
    if (!m_cam) return us;
    if (us == m_lastAppliedFlash && !force) return us;
    // With nostrobe set, the flash time is just stored and, when positive, becomes the unforced
    // exposure request.
    if (m_s.nostrobe) {
        m_lastAppliedFlash = m_s.flashduration = us;
        if (us > 0) fgSetExposure(us, false);
    } else {
        // Times of 50 or less send nothing and keep the stored duration, which is then recorded as
        // the last applied flash.
        if (us > 50) {
            camera::Range range;
            const Status r = m_cam->flashDurationRange(&range);
            if (r != camera::kOk) LogPrintf("flashend get range fail=%i\n", int(r));
            // When exposure tracks the flash, exposure is asked for as the flash time plus one
            // range increment, cut to a whole number.
            if (m_s.usrexptracksflash == 1) fgSetExposure(wholeNumber(us + range.increment, false), false);
            if (const Status st = m_cam->setFlashStartDelay(0.0); st != camera::kOk)
                LogPrintf("flash start failed=%x\n", unsigned(st));
            // The camera's flash duration is the part of the time past the exposure read back just
            // above, then held to the range; 12000 with an exposure of 10000 gives 2000 before
            // clamping.
            double duration = double(us) - m_s.exposure;
            // An unread range limits nothing.
            if (r == camera::kOk) duration = std::max(std::min(duration, range.max), range.min);
            if (const Status st = m_cam->setFlashDuration(duration); st != camera::kOk)
                LogPrintf("flash end=%f failed=%x\n", duration, unsigned(st));
            m_s.flashduration = us;
        }
        m_lastAppliedFlash = m_s.flashduration;
    }
    return us;
}

void CFrameGrabber::fgFlashOn() {
    if (!m_cam) return;
    if (const Status st = m_cam->setFlashOutput(true); st != camera::kOk)
        LogPrintf("flash on failed %x\n", unsigned(st));
}

void CFrameGrabber::fgFlashOff() {
    if (!m_cam) return;
    if (const Status st = m_cam->setFlashOutput(false); st != camera::kOk)
        LogPrintf("flash off failed %x\n", unsigned(st));
}

void CFrameGrabber::fgSetPixelClock(int mhz) {
    if (mhz == m_s.pixclk) return;
    m_s.pixclk = mhz;
    fgApplyPixelClock();
}

int CFrameGrabber::fgApplyPixelClock() {
    if (!m_cam) return 0;
    // Returns 0 with no camera or a refused clock; otherwise it returns the clock the camera
    // reports, cut to a whole number.
    if (const Status st = m_cam->setPixelClock(m_s.pixclk); st != camera::kOk) {
        LogPrintf("set pixelclk %i failed %x\n", m_s.pixclk, unsigned(st));
        return 0;
    }
    double actual = 0.0;
    m_cam->getPixelClock(&actual);
    LogPrintf("pixclk=%i.actual=%f\n", m_s.pixclk, actual);
    return wholeNumber(actual, false);
}

int CFrameGrabber::fgGetPixelClockRange(int* min, int* max, int* inc) {
    if (!m_cam) return m_s.pixclk;
    camera::Range range;
    if (m_cam->pixelClockRange(&range) == camera::kOk) {
        if (min) *min = wholeNumber(range.min, false);
        if (max) *max = wholeNumber(range.max, false);
        if (inc) *inc = wholeNumber(range.increment, false);
    }
    double current = 0.0;
    if (m_cam->getPixelClock(&current) == camera::kOk) return wholeNumber(current, false);
    return m_s.pixclk;
}

int CFrameGrabber::fgSetWhiteLevel(int level) {
    // Stored as the level divided by ten, whether or not a camera is open; the camera's white gain
    // is level thousandths of its range maximum, so 500 stores 50 and sends half the maximum.
    m_s.whitelevel = level / 10;
    if (m_cam) {
        camera::Range range;
        if (m_cam->levelRange(camera::kLevelGroupWhite, camera::kLevelParameterGain, &range) == camera::kOk) {
            const double value = double(level) * range.max * 0.001;
            if (const Status st =
                    m_cam->setLevel(camera::kLevelGroupWhite, camera::kLevelParameterGain, value);
                st != camera::kOk)
                LogPrintf("set level %f failed=%x\n", value, unsigned(st));
        }
    }
    return m_s.whitelevel;
}

int CFrameGrabber::fgSetBlackLevel(int level) {
    if (m_cam) m_s.blacklevel = level;
    return m_s.blacklevel;
}

double CFrameGrabber::fgSetGainBoost(int flag) {
    if (flag == 0 || flag == 1) fgSetBoost(flag);
    LogPrintf("ADCgain=%i\n", flag);
    return fgGetBoostFactor(flag);
}

uint8_t CFrameGrabber::fgSetBoost(int flag) {
    m_s.gain = flag != 0 ? 1 : 0;
    m_s.gainboost = uint8_t(m_s.gain);
    LogPrintf("NOT IMPLEMENTED setBoost=%i\n", flag);
    return m_s.gainboost;
}

uint8_t CFrameGrabber::fgSetGamma(int flag) {
    m_s.gamma = uint8_t(flag);
    LogPrintf("set gamma NOT IMPLEMENTED\n");
    return m_s.gamma;
}

int CFrameGrabber::fgLoadLUT() {
    LogPrintf("LUT NOT IMPLEMENTED\n");
    return 0;
}

int CFrameGrabber::fgSetLUT(int /*org*/) {
    LogPrintf("LUT NOT IMPLEMENTED\n");
    return 0;
}

void CFrameGrabber::fgSetLUTEnabled(uint8_t on) {
    m_s.LUTenabled = on;
    if (on) fgSetLUT(m_s.LUTorg);
}

// ---------------------------------------------------------------------------
// Geometry, camera choice and restarts

bool CFrameGrabber::fgToggleBinning() {
    // Unless pixel size is fixed, binning halves the user grab size and unbinning doubles it
    // through 64 bits, held to int's range. So 1280x1024 binned is 640x512, but an odd 641 goes to
    // 320 and back to 640.
    m_s.binning = m_s.binning ? 0 : 1;
    if (!m_s.grabfixedpixelsz) {
        if (m_s.binning) {
            m_s.usergrabwidth /= 2;
            m_s.usergrabHeight /= 2;
        } else {
            m_s.usergrabwidth =
                int(std::clamp<int64_t>(int64_t(m_s.usergrabwidth) * 2, INT32_MIN, INT32_MAX));
            m_s.usergrabHeight =
                int(std::clamp<int64_t>(int64_t(m_s.usergrabHeight) * 2, INT32_MIN, INT32_MAX));
        }
    }
    // The camera is closed and reopened so the new binning takes effect; the binning returned is
    // read after the restart.
    fgterm();
    fginit();
    return fgGetBinning();
}

void CFrameGrabber::fgGetUserGrabSize(int* width, int* height, int* fixedpixelsize, int* fullsize) const {
    if (width) *width = m_s.usergrabwidth;
    if (height) *height = m_s.usergrabHeight;
    if (fixedpixelsize) *fixedpixelsize = m_s.grabfixedpixelsz;
    if (fullsize) *fullsize = m_s.grabfullsize;
}

bool CFrameGrabber::fgSetGrabSize(int width, int height, int fixedpixelsize, int fullsize) {
    // The camera is closed before the size changes, and the settings are saved before fginit
    // starts it again.
    fgterm();
    m_s.usergrabwidth = width;
    m_s.usergrabHeight = height;
    m_s.grabfixedpixelsz = fixedpixelsize;
    m_s.grabfullsize = fullsize;
    fgSaveSettings();
    return fginit();
}

void CFrameGrabber::fgSetZoom(int zx, int zy) {
    m_s.zoomx = zx;
    m_s.zoomy = zy;
    LogPrintf("setzoom %i,%i\n", zx, zy);
}

void CFrameGrabber::fgOffsetGrab(int dx, int dy) {
    // Unsigned arithmetic makes an overflowing offset wrap instead of being undefined.
    m_s.grabLeft = int(uint32_t(m_s.grabLeft) + uint32_t(dx));
    m_s.grabTop = int(uint32_t(m_s.grabTop) + uint32_t(dy));
}

bool CFrameGrabber::fgSetCameraType(int /*type*/) {
    return true;
}

void CFrameGrabber::fgSetInputChannel(int /*channel*/) {
    m_s.InputChannel = 1;
}

bool CFrameGrabber::fgCheckGrab(std::string* msg) {
    if (msg) *msg = "not checked\n";
    return false;
}
