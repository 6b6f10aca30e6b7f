#pragma once
// The camera driver: the one module that talks to the camera, as free functions over
// module state on the user-interface thread. It opens the first camera of the camera
// layer, lets it acquire continuously into buffers it announced, hands the newest frame to
// the program as a view of that buffer (fgGetImage), copies every (skip + 1)-th frame's
// recording rectangle into a movie while a recording runs, feeds every frame to the
// automatic flash controller and keeps its settings in section "ueyeP".
//
// Without a camera the program runs: fginit returns 0, setters keep their values and
// fgWaitFrame returns 0. Binning, a user area of interest, colour, gamma, gain boost,
// look-up tables, flickerless display and input channels are settings and calls that
// do nothing on this camera; they are kept so that settings files and callers stay as
// they are.
//
// The newest frame stays with the driver until the next one is handed over, so the
// camera never refills the buffer the live image shows.

#include <cstdint>
#include <string>

#include "platform/profile/SettingsTable.h"

class CZZimage;
class CZZMovie;

// Section "ueyeP". Held as the module's values; fgLoadSettings reads them at every fginit
// (CameraType, ShowErrors, grabcolour and flashduration keep what the module holds when
// missing), fgSaveSettings writes all but usrexptracksflash.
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
// The module's values (what fgSaveSettings writes).
const UeyeSettings& fgSettings();

// ---- lifecycle and frames
bool fginit();
bool fgterm();
bool fggrab(int capture);
bool fgFreeze();
bool fgIsGrabbing();
// The idle poll: 6 when a frame arrived in this call, else 0. Waits at most 1 ms.
int fgWaitFrame();
uint8_t fgTriggerPending();
// The live image; null before fginit and after fgterm. Its field number counts fields,
// two for every frame since fggrab.
CZZimage* fgGetImage();
void fgCopyImage(CZZimage* dst);
void fgClearImage(int value);
void fgGetGrabSize(int* width, int* height);
int fgGetColourMode();
bool fgIsColourCamera();
bool fgIsColour();
bool fgIsNonInterlaced();
// "ueye-" + serial number + "-" + model once a camera opened; "ueye" before.
const std::string& fgGetCameraName();

// ---- camera parameters
double fgGetFps();
double fgSetFps(double fps);
double fgGetCaptureFps();
int fgGetExposure();
int fgSetExposure(int us, bool force);
int fgGetFlashDuration();
int fgSetFlash(int us, bool force);
void fgFlashOn();
void fgFlashOff();
bool fgGetExpTracksFlash();
void fgSetExpTracksFlash(bool on);
int fgGetPixelClock();
void fgSetPixelClock(int mhz);
int fgApplyPixelClock();
int fgGetPixelClockRange(int* min, int* max, int* inc);
int fgGetWhiteLevel();
int fgSetWhiteLevel(int level);
int fgGetBlackLevel();
int fgSetBlackLevel(int level);
int fgGetRedLevel();
int fgGetGreenLevel();
int fgGetBlueLevel();
void fgSetRedLevel(int level);
void fgSetGreenLevel(int level);
void fgSetBlueLevel(int level);
int fgGetGainBoost();
double fgSetGainBoost(int flag);
int fgGetBoostCount();
double fgGetBoostFactor(int flag);
uint8_t fgSetBoost(int flag);
uint8_t fgSetGamma(int flag);
uint8_t fgGetGamma();
int fgLoadLUT();
int fgSetLUT(int org);
int fgGetLUTorg();
uint8_t fgGetLUTEnabled();
void fgSetLUTEnabled(uint8_t on);
uint8_t fgGetFlickerless();
void fgSetFlickerless(uint8_t on);
int fgGetFlickerlessRow();

// ---- geometry, camera choice and restarts
bool fgGetBinning();
bool fgToggleBinning();
void fgGetUserGrabSize(int* width, int* height, int* fixedpixelsize, int* fullsize);
bool fgSetGrabSize(int width, int height, int fixedpixelsize, int fullsize);
void fgSetZoom(int zx, int zy);
void fgOffsetGrab(int dx, int dy);
int fgGetCameraType();
bool fgSetCameraType(int type);
int fgGetInputChannel();
void fgSetInputChannel(int channel);
const char* fgGetInputChannelNames();
int fgGetDualMonitor();
int fgGetShowErrors();
void fgSetShowErrors(int show);
bool fgCheckGrab(std::string* msg);

// ---- recording
bool fgAllocbufs(int frames, int width, int height);
bool fgFreebufs();
// The rectangle is kept inside the frame: cut to its size, then moved inside it.
bool fgRecordMovie(CZZMovie* movie, int skip, int x, int y, int width, int height);
void fgSetRecordOffset(int x, int y);
void fgUpdateRecordImage();
bool fgStopRecording(CZZMovie* movie);
bool fgIsRecording();
// 0 once after a recording that could take no more frames was stopped; else 1.
bool fgCheckRecordError();
void fgSetSkip(int skip);
void fgResetRecording();

// ---- settings
void fgLoadSettings();
void fgSaveSettings();

// Makes the driver the shell's camera layer (theCameraLayer) and the movie store's camera
// (theMovieCamera). The program calls it once at start-up.
void installFrameGrabber();
