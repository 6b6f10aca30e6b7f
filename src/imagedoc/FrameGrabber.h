#pragma once
// The camera driver: the one object that talks to the camera, on the user-interface thread.
// The live document owns it. It opens the first camera of the camera layer, lets it acquire
// continuously into buffers it announced and, at each idle poll (fgWaitFrame), hands the
// newest frame to its subscribers as a view of that buffer: the recorder (CFrameRecorder,
// which copies every (skip + 1)-th frame's recording rectangle into a movie while a recording
// runs), the automatic flash controller, whose flash goes back to the camera, the live
// document, and the live view and its line-scan sampler. Its settings are section "ueyeP".
//
// Without a camera the program runs: fginit returns 0, setters keep their values and
// fgWaitFrame returns 0. Binning, a user area of interest, colour, gamma, gain boost,
// look-up tables, flickerless display and input channels are settings and calls that
// do nothing on this camera; they are kept so that settings files and callers stay as
// they are.
//
// The newest frame stays with the driver until the next one is handed over, so the camera
// never refills the buffer the live image shows or a recording reads.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imagedoc/FrameRecorder.h"
#include "imagedoc/FrameSink.h"
#include "platform/camera/CameraLayer.h"
#include "platform/profile/SettingsTable.h"

class CZZimage;
class CZZchildimage;
class CZZMovie;

// Section "ueyeP". fgLoadSettings reads them at every fginit (CameraType, ShowErrors,
// grabcolour and flashduration keep what the driver holds when missing), fgSaveSettings
// writes all but usrexptracksflash.
struct UeyeSettings {
    int whitelevel = 0; // white level / 10
    int blacklevel = 0;
    int gain = 0; // gain boost flag
    int DualMonitor = 0;
    int InputChannel = 0;
    int grabLeft = 0;
    int grabTop = 0;
    int grabwidth = 768; // the grab size: the frame size and the buffers' row stride
    int grabHeight = 512;
    int IPstepx = 1;
    int IPstepy = 1;
    int zoomx = 1;
    int zoomy = 1;
    int CameraType = 2;
    int ShowErrors = 0;
    int grabcolour = 0;
    int flashduration = 0; // us
    int redlevel = 0;
    int greenlevel = 9;
    int bluelevel = 30;
    int binning = 0;
    int grabfullsize = 1;
    int grabfixedpixelsz = 1;
    int usergrabwidth = 200;
    int usergrabHeight = 100;
    int bouncecount2 = 2;
    int exposure = 10000; // us, as the camera reported it
    uint8_t gainboost = 1;
    uint8_t gamma = 0;
    double fps = 30.0;
    int LUTorg = 0;
    uint8_t LUTenabled = 0;
    int nostrobe = 0; // flash requests set the exposure instead
    int pixclk = 35;  // MHz
    int softtrigger = 0;
    uint8_t disabletrigger = 1;
    uint8_t flessEN = 0;
    int flessh = 640;
    double flessfps = 39.5;
    double flessx = 2.5;
    int usrexptracksflash = -1; // the exposure follows the flash; -1 becomes 1 at fginit

    bool operator==(const UeyeSettings&) const = default;
};
SettingsTable<UeyeSettings> ueyeSettingsTable();

class CFrameGrabber {
public:
    CFrameGrabber();
    // Closes a camera still open.
    ~CFrameGrabber();
    CFrameGrabber(const CFrameGrabber&) = delete;
    CFrameGrabber& operator=(const CFrameGrabber&) = delete;

    // ---- subscribers: each new frame goes to every subscriber, in the order they came
    void subscribe(IFrameSink* sink);
    // Safe from inside OnFrame; the sink gets nothing more.
    void unsubscribe(IFrameSink* sink);

    // ---- lifecycle and frames
    bool fginit();
    bool fgterm();
    // Starts the camera streaming; false when it would not (nothing grabs then).
    bool fggrab(int capture);
    bool fgFreeze();
    bool fgIsGrabbing() const { return m_grabbing; }
    // The idle poll: kFrameWaitNewFrame when a frame arrived (and was handed out) in this
    // call, else kFrameWaitNothing. Waits at most 1 ms.
    int fgWaitFrame();
    uint8_t fgTriggerPending();
    // The live image, the frame last handed out; null before fginit and after fgterm. Its
    // field number counts fields, two for every frame since fggrab.
    CZZimage* fgGetImage();
    void fgCopyImage(CZZimage* dst) const;
    void fgClearImage(int value);
    void fgGetGrabSize(int* width, int* height) const;
    int fgGetColourMode() const { return m_s.grabcolour; }
    bool fgIsColourCamera() const { return m_s.grabcolour == 1 || m_s.grabcolour == 2; }
    bool fgIsColour() const { return m_s.grabcolour != 0; }
    bool fgIsNonInterlaced() const { return true; }
    // "ueye-" + serial number + "-" + model once a camera opened; "ueye" before.
    const std::string& fgGetCameraName() const { return m_name; }

    // ---- camera parameters
    double fgGetFps() const { return m_s.fps; }
    double fgSetFps(double fps);
    double fgGetCaptureFps() const { return fgGetFps(); }
    int fgGetExposure() const { return m_s.exposure; }
    int fgSetExposure(int us, bool force);
    int fgGetFlashDuration() const { return m_s.flashduration; }
    int fgSetFlash(int us, bool force);
    void fgFlashOn();
    void fgFlashOff();
    bool fgGetExpTracksFlash() const { return m_s.usrexptracksflash != 0; }
    void fgSetExpTracksFlash(bool on);
    int fgGetPixelClock() const { return m_s.pixclk; }
    void fgSetPixelClock(int mhz);
    int fgApplyPixelClock();
    int fgGetPixelClockRange(int* min, int* max, int* inc);
    int fgGetWhiteLevel() const { return m_s.whitelevel * 10; }
    int fgSetWhiteLevel(int level);
    int fgGetBlackLevel() const { return m_s.blacklevel; }
    int fgSetBlackLevel(int level);
    int fgGetRedLevel() const { return m_s.redlevel; }
    int fgGetGreenLevel() const { return m_s.greenlevel; }
    int fgGetBlueLevel() const { return m_s.bluelevel; }
    void fgSetRedLevel(int level) { m_s.redlevel = level; }
    void fgSetGreenLevel(int level) { m_s.greenlevel = level; }
    void fgSetBlueLevel(int level) { m_s.bluelevel = level; }
    int fgGetGainBoost() const { return m_s.gain; }
    double fgSetGainBoost(int flag);
    int fgGetBoostCount() const { return 2; }
    double fgGetBoostFactor(int flag) const { return flag == 0 ? 1.0 : m_boostFactor; }
    uint8_t fgSetBoost(int flag);
    uint8_t fgSetGamma(int flag);
    uint8_t fgGetGamma() const { return m_s.gamma; }
    int fgLoadLUT();
    int fgSetLUT(int org);
    int fgGetLUTorg() const { return m_s.LUTorg; }
    uint8_t fgGetLUTEnabled() const { return m_s.LUTenabled; }
    void fgSetLUTEnabled(uint8_t on);
    uint8_t fgGetFlickerless() const { return m_s.flessEN; }
    void fgSetFlickerless(uint8_t on) { m_s.flessEN = on; }
    int fgGetFlickerlessRow() const { return 0; }

    // ---- geometry, camera choice and restarts
    bool fgGetBinning() const { return m_s.binning != 0; }
    bool fgToggleBinning();
    void fgGetUserGrabSize(int* width, int* height, int* fixedpixelsize, int* fullsize) const;
    bool fgSetGrabSize(int width, int height, int fixedpixelsize, int fullsize);
    void fgSetZoom(int zx, int zy);
    void fgOffsetGrab(int dx, int dy);
    int fgGetCameraType() const { return m_s.CameraType; }
    bool fgSetCameraType(int type);
    int fgGetInputChannel() const { return m_s.InputChannel; }
    void fgSetInputChannel(int channel);
    const char* fgGetInputChannelNames() const { return "not supported"; }
    int fgGetDualMonitor() const { return m_s.DualMonitor; }
    int fgGetShowErrors() const { return m_s.ShowErrors; }
    void fgSetShowErrors(int show) { m_s.ShowErrors = show; }
    bool fgCheckGrab(std::string* msg);

    // ---- recording (the recorder's, which the driver hands every frame)
    bool fgAllocbufs(int frames, int width, int height) {
        return m_recorder.fgAllocbufs(frames, width, height);
    }
    bool fgFreebufs() { return m_recorder.fgFreebufs(); }
    // The rectangle is kept inside the frame: cut to its size, then moved inside it.
    bool fgRecordMovie(CZZMovie* movie, int skip, int x, int y, int width, int height) {
        return m_recorder.fgRecordMovie(movie, skip, x, y, width, height);
    }
    void fgSetRecordOffset(int x, int y) { m_recorder.fgSetRecordOffset(x, y); }
    void fgUpdateRecordImage() { m_recorder.fgUpdateRecordImage(); }
    bool fgStopRecording(CZZMovie* movie) { return m_recorder.fgStopRecording(movie); }
    bool fgIsRecording() const { return m_recorder.fgIsRecording(); }
    // The movie the camera records into; null when none.
    CZZMovie* fgRecordingMovie() const { return m_recorder.recordingMovie(); }
    // 0 once after a recording that could take no more frames was stopped; else 1.
    bool fgCheckRecordError() { return m_recorder.fgCheckRecordError(); }
    void fgSetSkip(int skip) { m_recorder.fgSetSkip(skip); }
    // Frames left out between two recorded frames.
    int fgGetSkip() const { return m_recorder.fgGetSkip(); }
    void fgResetRecording() { m_recorder.fgResetRecording(); }

    // ---- settings
    void fgLoadSettings();
    void fgSaveSettings() const;
    // What fgSaveSettings writes.
    const UeyeSettings& fgSettings() const { return m_s; }

private:
    // Each frame to the automatic flash controller, and the flash it asks for to the camera.
    class FlashFeed final : public IFrameSink {
    public:
        explicit FlashFeed(CFrameGrabber& camera) : m_camera(camera) {}
        void OnFrame(CZZimage& frame) override;

    private:
        CFrameGrabber& m_camera;
    };

    uint8_t* firstBuffer() const;
    size_t bufferCapacity(const uint8_t* p) const;
    void setUpBuffers();
    void freeBuffers();
    void releaseHeldFrame();
    // Stops, revokes and closes an open camera; the library stays initialised.
    void closeCamera();
    // The live image goes with the buffers it views; the subscribers forget it.
    void dropLiveImage();
    // One frame that arrived: the live image views it and every subscriber is handed it.
    void takeFrame(const camera::Frame& frame);

    UeyeSettings m_s;
    std::unique_ptr<camera::Camera> m_cam;
    bool m_libraryOpen = false;
    bool m_initialised = false;
    bool m_grabbing = false;
    std::unique_ptr<CZZchildimage> m_live;
    int m_fieldcount = 0;
    bool m_newframe = false;
    uint8_t* m_newest = nullptr;
    std::vector<std::unique_ptr<uint8_t[]>> m_buffers;
    std::vector<bool> m_announced;
    size_t m_bufferBytes = 0;
    // The newest frame, kept from the camera until the next one is handed over.
    camera::Frame m_held;
    bool m_holding = false;
    std::string m_name = "ueye";
    int m_sensorWidth = -1;
    int m_sensorHeight = -1;
    double m_lastExposureRequest = 0.0;
    int m_lastAppliedFlash = 0;
    double m_boostFactor = 1.0;
    uint8_t m_triggerPending = 0;

    std::vector<IFrameSink*> m_sinks; // a null entry was unsubscribed while frames went out
    bool m_handingOut = false;
    CFrameRecorder m_recorder{*this};
    FlashFeed m_flashFeed{*this};
};
