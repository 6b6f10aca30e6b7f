#pragma once
// The synthetic camera's optics and sensor: a static nailfold scene built once, red-cell
// texture that moves along the loops, defocus, and the sensor's gain and noise. Rendering
// a frame touches each pixel once for the static scene and then only the loop pixels.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/camera/SyntheticCamera.h"

namespace camera {

// Deterministic random numbers: the same seed gives the same scene on every machine.
class SceneRandom {
public:
    explicit SceneRandom(uint64_t seed) : m_state(seed) {}
    uint64_t next();
    double uniform(); // [0, 1)
    double uniform(double low, double high) { return low + (high - low) * uniform(); }

private:
    uint64_t m_state;
};
// A well-mixed value of two numbers, for per-frame randomness that needs no state.
uint64_t sceneHash(uint64_t a, uint64_t b);

// The cell speeds of the settings text; false (and speeds left empty) on a word that is no
// number or a speed beyond kMaxCellSpeed pixels a frame either way, which is named in why.
constexpr double kMaxCellSpeed = 1000.0;
bool parseCellSpeeds(const std::string& text, std::vector<double>* speeds, std::string* why);
// The settings brought into range; each change is logged.
SyntheticCameraSettings sanitisedSettings(const SyntheticCameraSettings& settings);

// How one frame is taken: the sensor's gain on the radiance, noise, mirroring.
struct SensorParameters {
    double gain = 1.0;       // grey value per unit of radiance
    double noiseSigma = 0.0; // grey levels
    bool mirrorLeftRight = false;
    bool mirrorUpDown = false;
};

class SyntheticScene {
public:
    explicit SyntheticScene(const SyntheticCameraSettings& settings);

    int width() const { return m_width; }
    int height() const { return m_height; }
    const std::vector<SyntheticLoop>& loops() const { return m_loops; }
    bool limbAtRow(int loop, Limb limb, double y, double* x, double* width) const;
    double cellDisplacement(int loop, int64_t frameNumber) const;
    double cellSpeed(int loop, int64_t frameNumber) const;
    void frameOffset(int64_t frameNumber, int32_t* dx, int32_t* dy) const;

    // Gaussian defocus blur of the optical image, px; rebuilds the blurred scene on change.
    void setBlur(double sigma);
    double blur() const { return m_blur; }
    // Mean grey value of a noise-free frame without jitter at this gain.
    double expectedMean(double gain) const;

    void render(int64_t frameNumber, const SensorParameters& sensor, uint8_t* out) const;

private:
    // How a loop was drawn: an axis that leans and wiggles, the limbs either side of it, and
    // a half circle at the apex.
    struct LoopShape {
        double cx = 0.0;         // axis x at the apex circle's centre
        double yc = 0.0;         // apex circle's centre y
        double separation = 0.0; // limb centre to limb centre
        double lean = 0.0;
        double wiggle = 0.0, wigglePeriod = 1.0, wigglePhase = 0.0;
        double venousWiggle = 0.0, venousPeriod = 1.0, venousPhase = 0.0;
        double baseY = 0.0;

        double axis(double y) const;         // x of the loop's axis at row y
        double venousOffset(double y) const; // the venous limb's own wiggle
    };

    // A scene pixel near a loop, whatever the blur.
    struct LoopPixel {
        uint16_t x, y; // scene pixel
        uint16_t loop;
        float s;    // along the centreline
        float d;    // from the centreline
        float skin; // radiance before this loop's absorption
    };

    // A pixel whose cells are drawn at the current blur.
    struct ActivePixel {
        uint32_t index; // into the scene
        uint16_t x, y;
        float s;
        float contrast; // radiance lost per unit of cell density above the mean
    };

    void buildSkin(SceneRandom& random, std::vector<float>& skin) const;
    void buildLoops(SceneRandom& random);
    void rasteriseLoops();
    void buildTextures(SceneRandom& random);
    void buildNoise(uint64_t seed);
    void rebuildBlurred();

    int m_width = 0;
    int m_height = 0;
    int m_margin = 0; // the scene is larger than the frame by this on every side (jitter)
    int m_sceneWidth = 0;
    int m_sceneHeight = 0;
    uint64_t m_seed = 0;
    double m_jitter = 0.0;
    bool m_pulsatile = false;
    double m_pulsePeriod = 25.0; // frames per heartbeat

    std::vector<SyntheticLoop> m_loops;
    std::vector<LoopShape> m_shapes;
    std::vector<double> m_loopContrast; // share of the full absorption, per loop
    std::vector<float> m_optical;       // the sharp scene's radiance, scene size
    std::vector<LoopPixel> m_loopPixels;
    std::vector<std::vector<float>> m_textures; // red-cell density along each loop, periodic
    std::vector<double> m_textureMeans;
    std::vector<int8_t> m_noise; // Gaussian noise, 16 per sigma

    double m_blur = -1.0;
    std::vector<uint8_t> m_blurred;   // the scene's radiance at the current blur
    std::vector<float> m_blurWork[2]; // kept: fresh memory for every focus step costs more than the blur
    std::vector<ActivePixel> m_active;
    std::vector<size_t> m_activeStart;                 // each loop's first active pixel, and the end
    std::vector<std::vector<float>> m_blurredTextures; // zero mean
    std::vector<double> m_histogram;                   // of the blurred radiance inside the frame
};

} // namespace camera
