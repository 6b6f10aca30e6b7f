#pragma once
// The automatic brightness controller: keeps the mean grey value of the camera frames at a
// target by adjusting the flash duration frame by frame. The camera driver's flash feed, one
// of the driver's frame subscribers, hands it every new frame (Update) and then applies the
// flash it computed. Its settings live in section "autoflashcontrol".

#include <cstdint>

#include "platform/framework/Geometry.h"
#include "platform/profile/SettingsTable.h"

struct Devices;
class CZZimage;

// What the user sets of the controller (dialog "Auto Brightness"); the defaults are those of
// the settings.
struct AutoFlashParameters {
    double rows = 8.0;         // ROI3: image rows averaged by Measure (below 1: 8)
    int32_t target = 170;      // brighttarget3
    int32_t goodError = 15;    // gooderr: an error below this marks the flash as good
    int32_t noTissue = 30;     // notissue: darker than this, nothing is under the lens
    int32_t flashMin = 40;     // flashmin, us
    int32_t flashMax = 5000;   // flashmax, us
    double timeConstant = 4.0; // flashrc3, seconds
    double gain = 10.0;        // flashgain3

    bool operator==(const AutoFlashParameters&) const = default;
};

class CAutoFlashControl : public AutoFlashParameters {
public:
    CAutoFlashControl() = default;

    static SettingsTable<CAutoFlashControl> settingsTable();
    void LoadSettings();
    void SaveSettings() const;

    // Starts the loop for a frame rate: flash 500 us, the loop coefficient for that rate.
    void Init(double fps);
    // The mean grey value of the measuring rows; nothing for a null image or while off.
    void Measure(const CZZimage* image);
    // One control step; the new flash. Nothing while off.
    int32_t Step();
    // Measure then Step: once for every camera frame.
    void Update(const CZZimage* image);
    // A duration set from outside (the camera's own at start, the user's): flash and last good.
    void SetFlash(int32_t us);

    CRect rect;               // emptied by Init; measures nothing
    int32_t on = 1;           // flashon
    int32_t brightness = 0;   // the last mean grey value measured
    int32_t flash = 0;        // us, the controller's output; 500 after Init
    int32_t lastGood = 0;     // us; 500 at the first Init
    double coefficient = 0.0; // 1 - exp(-1 / (fps x time constant)), set by Init
};

extern CAutoFlashControl theFlashControl;

// Loads both camera controllers' settings, starts the flash loop at the camera's frame rate
// and restarts the focus search. Start-up and every camera start call it.
void LoadCameraControllers(double cameraFps);

// Makes the controllers the devices' cameraControllers, whose load runs at the frame rate
// the camera driver starts from. The program calls it once, before it starts.
void installCameraControllers(Devices& devices);
