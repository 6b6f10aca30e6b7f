#pragma once
// A synthetic microscope camera: a nailfold seen from above (a row of hairpin capillary
// loops over textured skin) with red cells flowing along the loops, imaged through a
// sensor model (exposure, flash, gain, saturation, noise, jitter, defocus). It stands in
// for a real camera where there is none and tells tests and benchmarks the truth about
// what it shows.
//
// Ground-truth coordinates are frame pixels of an unmirrored frame without jitter: a
// scene point (x, y) appears at (x + dx, y + dy) in a frame whose offset is (dx, dy);
// mirroring then maps a frame pixel (x, y) to (width - 1 - x, y) or (x, height - 1 - y).
//
// Brightness: the sensor integrates the light that falls within its exposure. With the
// flash output off the lamp is continuous; with it on the lamp lights only from the flash
// start delay for the flash duration (a duration of 0 lights it for the whole exposure).
// Grey value = radiance x integration / kReferenceExposureUs x gain, saturating at 255,
// where the white level's range 0..100 gains 1 to 4 times.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/camera/CameraClock.h"
#include "platform/camera/CameraLayer.h"
#include "platform/profile/SettingsTable.h"

namespace camera {

// Section "synthetic camera" of the settings file.
struct SyntheticCameraSettings {
    bool enabled = true; // "enabled": the machine's library offers the camera
    int width = 2048;    // "width"
    int height = 1536;   // "height"
    double fps = 30.0;   // "fps": frame rate until the driver sets one
    unsigned seed = 1;   // "seed": the scene, cells, noise and jitter
    int loops = 14;      // "loops": capillary loops in the row
    // "cell speeds": px per frame along the loop, one per loop in turn (repeated when
    // there are more loops); negative flows back from the venous limb, 0 stands still.
    std::string cellSpeeds = "4 6 -3 2.5 0 5 3.5";
    std::string flowPattern = "steady"; // "flow pattern": "steady" or "pulsatile" (heartbeat)
    double noise = 1.0;                 // "noise": factor on the sensor's read and shot noise (0: none)
    double jitter = 0.0;                // "jitter": largest whole-scene offset per frame, px
    double inFocus = 2500.0;            // "in focus": focus motor position of the sharp image
    double focus = 2500.0;              // "focus": focus motor position at start
    double depthOfField = 1000.0;       // "depth of field": motor steps per pixel of blur (sigma)

    bool operator==(const SyntheticCameraSettings&) const = default;
};
SettingsTable<SyntheticCameraSettings> syntheticCameraSettingsTable();
// The settings from the file, values out of range brought into range with a log line.
SyntheticCameraSettings loadSyntheticCameraSettings(const CProfileIni& ini = theProfile);

// Light integration that gives a grey value equal to the scene's radiance at gain 1.
inline constexpr double kReferenceExposureUs = 1000.0;

struct ScenePoint {
    double x = 0.0;
    double y = 0.0;
};

// One hairpin loop. The centreline runs from the base of the arterial limb (left) up over
// the apex and down to the base of the venous limb (right), one point per pixel of length.
struct SyntheticLoop {
    std::vector<ScenePoint> centreline;
    std::vector<double> widths; // vessel width at each centreline point, px
    int apexIndex = 0;          // the centreline point at the top of the bend
    double arterialWidth = 0.0; // at the arterial base
    double venousWidth = 0.0;   // at the venous base
    double speed = 0.0;         // px/frame along the centreline (mean when pulsatile)
};

enum class Limb { arterial, venous };

class SyntheticCamera : public Camera {
public:
    explicit SyntheticCamera(const SyntheticCameraSettings& settings = {},
                             CameraClock& clock = steadyCameraClock());
    ~SyntheticCamera() override;

    uint64_t id() const override;
    Status descriptor(Descriptor* out) override;
    void sensorSize(int32_t* width, int32_t* height) const override;

    Status configureTrigger(uint32_t mode, uint32_t source) override;
    Status setPixelClock(double mhz) override;
    Status getPixelClock(double* mhz) override;
    Status pixelClockRange(Range* out) override;
    Status setFrameRate(double fps) override;
    Status getFrameRate(double* fps) override;
    Status setExposure(double us) override;
    Status getExposure(double* us) override;
    Status flashDurationRange(Range* out) override;
    Status setFlashStartDelay(double us) override;
    Status setFlashDuration(double us) override;
    Status setFlashOutput(bool on) override;
    Status levelRange(uint32_t group, uint32_t parameter, Range* out) override;
    Status setLevel(uint32_t group, uint32_t parameter, double value) override;
    Status setMirror(Mirror axis, bool on) override;

    Status requiredBufferCount(int32_t* count) override;
    Status requiredBufferSize(int32_t* bytes) override;
    Status announceBuffer(uint8_t* memory, size_t bytes) override;
    Status revokeBuffer(uint8_t* memory) override;

    Status startAcquisition(int64_t frameLimit) override;
    Status stopAcquisition() override;
    Status waitFrame(int32_t timeoutMs, Frame* out) override;
    Status releaseFrame(const Frame& frame) override;

    // Ground truth.
    const SyntheticCameraSettings& settings() const;
    int loopCount() const;
    const SyntheticLoop& loop(int index) const;
    // Centre x and width of a limb at row y; false where the limb does not cross that row.
    bool limbAtRow(int loop, Limb limb, double y, double* x, double* width) const;
    // How far the cells of a loop have moved along its centreline in the frame with that
    // number (0 at frame 0), and their speed there, px/frame.
    double cellDisplacement(int loop, int64_t frameNumber) const;
    double cellSpeed(int loop, int64_t frameNumber) const;
    // The whole-scene offset of the frame with that number.
    void frameOffset(int64_t frameNumber, int32_t* dx, int32_t* dy) const;
    // The focus motor: a test moves it by setting the position.
    double inFocusPosition() const;
    double focusPosition() const;
    void setFocusPosition(double position);
    // Defocus blur (Gaussian sigma, px) at the current focus position, at most 256 px.
    double blurSigma() const;
    // Light the sensor integrates per frame, µs, and the resulting gain on the radiance.
    double integrationUs() const;
    double brightnessGain() const;
    // Mean grey value of a noise-free frame at the current exposure, flash, level and focus.
    double expectedMeanBrightness() const;
    // Frames that fell due while no buffer was free to take them.
    int64_t droppedFrames() const;
    // Frames rendered into their buffers that no waitFrame has taken yet.
    int64_t framesWaiting() const;

    // Renders the frame with that number at the current parameters into width x height
    // bytes, as waitFrame would deliver it.
    void renderFrame(int64_t frameNumber, uint8_t* out);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace camera
