// The nailfold scene: skin, capillary loops, red cells, and how the sensor sees them.
//
// Radiance is in grey levels at gain 1. The sharp optical image (skin times the loops'
// transmission, with the cells at their mean density) is built once; defocus blurs it
// into an 8-bit radiance image. A frame is that image through the sensor (gain, noise,
// saturation), then the loop pixels drawn again with the cells where they are in that
// frame: the difference of the cell density from its mean, blurred along the loop.

#include "platform/camera/SyntheticScene.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/base/KernelDispatch.h"

namespace camera {

namespace {

constexpr double kPi = std::numbers::pi;
// The texture is indexed with `& (kTexturePeriod - 1)` in buildTextures and render, and
// blurPeriodic wraps the same way, so the period must stay a power of two or the wrap breaks.
constexpr int kTexturePeriod = 4096; // cell texture along a loop, a power of two
// A loop pixel passes `1 - cover * loopContrast * (plasma + cell * density)` of the skin radiance,
// with density from 0 to 1. So a fully covered, full-contrast pixel packed with cells keeps 30% of
// the skin.
constexpr double kPlasmaAbsorption = 0.1;
constexpr double kCellAbsorption = 0.6;
// Cells are drawn out to where a blur this wide spreads them; wider blur leaves them
// too faint to matter beyond.
constexpr double kMaxCellSpread = 8.0;
// Noise table entries hold 16 units per sigma. render scales them by `noiseSigma * 256 / 16`,
// which gives 1/256 grey levels, the units sensorValue adds. The ±127 clamp in buildNoise cuts the
// tails at about 7.9 sigma.
constexpr int kNoisePerSigma = 16;
// Each frame starts its noise window at a random offset below this, so the table holds `W*H +
// kNoiseSlack` entries and every window stays inside it.
constexpr int kNoiseSlack = 1 << 16;
// Grey level of plain skin before illumination, texture and darkening factors. A factor of 1 gives
// 178.
constexpr double kSkinRadiance = 178.0;
// With the pulse, speed swings from 0.4 to 1.6 times the mean. It stays positive, so cells never
// flow backwards.
constexpr double kPulseAmplitude = 0.6; // of the mean speed
// The pulse period in frames is `fps / kHeartRateHz`. At 30 fps that is 25 frames.
constexpr double kHeartRateHz = 1.2;

// A cubic ease from 0 to 1 with zero slope at both edges. For example, halfway between the edges
// gives 0.5, and a quarter of the way gives 0.15625. edge0 and edge1 must differ.
double smoothstep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Random values on a lattice of the given spacing, smoothly interpolated: -1..1. A
// periodic one repeats seamlessly after its width and height (for tiling), its spacing
// rounded to fit.
class ValueNoise {
public:
    // Each instance draws `m_nx * m_ny` values from the shared generator. The order in which
    // noises are built therefore fixes the whole scene for a seed.
    ValueNoise(SceneRandom& random, double width, double height, double spacingX, double spacingY,
               bool periodic = false)
        : m_periodic(periodic) {
        if (periodic) {
            // Periodic lattices round the cell count and stretch the spacing to fit exactly. For
            // width 1024 and spacing 3 this gives 341 cells of 3.0029 each, so lattice column 341
            // wraps to 0 with no seam.
            m_nx = std::max(1, int(std::lround(width / spacingX)));
            m_ny = std::max(1, int(std::lround(height / spacingY)));
            m_sx = width / m_nx, m_sy = height / m_ny;
        } else {
            // Non-periodic lattices get three extra cells. at() clamps gx to `m_nx - 2`, so the
            // `ix + 1` neighbour always exists. For width 2048 and spacing 420 this gives 4 + 3 =
            // 7 columns.
            m_nx = int(width / spacingX) + 3, m_ny = int(height / spacingY) + 3;
            m_sx = spacingX, m_sy = spacingY;
        }
        m_values.resize(size_t(m_nx) * m_ny);
        for (float& v : m_values)
            v = float(random.uniform(-1.0, 1.0));
    }
    ValueNoise(SceneRandom& random, double width, double height, double spacing)
        : ValueNoise(random, width, height, spacing, spacing) {}

    // x, y from 0 to the width and height given.
    double at(double x, double y) const {
        // Position in lattice cells. The weights below go through smoothstep, so the surface has
        // zero slope at lattice points instead of visible creases.
        double gx = x / m_sx, gy = y / m_sy;
        if (!m_periodic) {
            // Points past the lattice are clamped to its last interior cell rather than wrapped.
            gx = std::clamp(gx, 0.0, double(m_nx - 2));
            gy = std::clamp(gy, 0.0, double(m_ny - 2));
        }
        const int ix = int(std::floor(gx)), iy = int(std::floor(gy));
        const double fx = smoothstep(0.0, 1.0, gx - ix), fy = smoothstep(0.0, 1.0, gy - iy);
        const double v00 = value(ix, iy), v10 = value(ix + 1, iy);
        const double v01 = value(ix, iy + 1), v11 = value(ix + 1, iy + 1);
        // Bilinear blend of the four corner values. It is a convex combination, so the result
        // stays within -1..1.
        const double top = v00 + (v10 - v00) * fx, bottom = v01 + (v11 - v01) * fx;
        return top + (bottom - top) * fy;
    }

private:
    double value(int ix, int iy) const {
        if (m_periodic) {
            // Double modulo keeps negative indices in range. With `ix = -1` and 341 cells, this
            // gives 340.
            ix = ((ix % m_nx) + m_nx) % m_nx;
            iy = ((iy % m_ny) + m_ny) % m_ny;
        } else {
            // at() has already clamped the index from below, so only the upper end needs capping
            // here.
            ix = std::min(ix, m_nx - 1), iy = std::min(iy, m_ny - 1);
        }
        return m_values[size_t(iy) * m_nx + ix];
    }

    bool m_periodic;
    double m_sx = 1.0, m_sy = 1.0;
    int m_nx = 1, m_ny = 1;
    std::vector<float> m_values;
};

// Share of a vessel of that half width, with edges softened by sigma, that covers a
// point at distance d from its centreline.
double vesselCover(double d, double halfWidth, double sigma) {
    // Convolves a flat vessel profile of width `2 * halfWidth` with a Gaussian of this sigma. On
    // the centreline of a wide vessel the result is about 1. At `d = halfWidth` it is about 0.5,
    // and it falls towards 0 beyond the edge.
    const double k = 1.0 / (sigma * std::numbers::sqrt2);
    return 0.5 * (std::erf((halfWidth - d) * k) + std::erf((halfWidth + d) * k));
}

// A vessel's own edge softness: the round cross-section darkens the centre most.
double vesselSoftness(double width) {
    // Grows with width from a floor of 0.3 pixels. A vessel 10 pixels wide gets `sqrt(0.09 + 1) =
    // 1.044`.
    return std::sqrt(0.3 * 0.3 + 0.01 * width * width);
}

// One pass of a box filter widened by fractional end taps (an "extended box"), whose
// three passes make a Gaussian of any sigma, with borders repeated.
struct ExtendedBox {
    // Each pass carries a third of the variance, so three passes add up to sigma². radius is the
    // widest plain box whose variance `r(r+1)/3` does not exceed that share, and alpha fills in
    // the rest. For sigma 2: the variance share is 1.333, radius is 1, the rest is 2, alpha is
    // 0.375 and norm is 0.2667. The weights 0.267 at -1..1 and 0.1 at ±2 give back a variance of
    // 1.333.
    explicit ExtendedBox(double sigma) {
        const double variance = sigma * sigma / 3.0;
        radius = int((std::sqrt(12.0 * variance + 1.0) - 1.0) / 2.0);
        // Corrects the estimate above whenever it lands one short through rounding, so radius is
        // the largest integer that fits.
        while (double(radius + 1) * (radius + 2) / 3.0 <= variance)
            ++radius;
        const double r = radius;
        const double rest = variance * (2 * r + 1) - r * (r + 1) * (2 * r + 1) / 3.0;
        alpha = float(rest / (2.0 * ((r + 1) * (r + 1) - variance)));
        norm = float(1.0 / (2 * r + 1 + 2 * alpha));
    }
    int radius = 0;
    float alpha = 0.0f;
    float norm = 1.0f;
};

void boxRows(const float* in, float* out, int width, int height, const ExtendedBox& box) {
    const int r = box.radius;
    // The row is copied with clamped borders. Pad index k holds pixel `k - r - 1`, so the window
    // `pad[x+1 .. x+2r+1]` is pixels `x-r .. x+r`, and the end taps are `pad[x]` and
    // `pad[x+2r+2]`.
    std::vector<float> pad(size_t(width) + 2 * r + 2);
    for (int y = 0; y < height; ++y) {
        const float* row = in + size_t(y) * width;
        for (int k = 0; k < int(pad.size()); ++k)
            pad[k] = row[std::clamp(k - r - 1, 0, width - 1)];
        double sum = 0.0;
        for (int k = 1; k <= 2 * r + 1; ++k)
            sum += pad[k];
        float* o = out + size_t(y) * width;
        for (int x = 0; x < width; ++x) {
            o[x] = float((sum + box.alpha * (pad[x] + pad[x + 2 * r + 2])) * box.norm);
            // Slides the window one pixel: the pixel at `x+r+1` comes in and the one at `x-r`
            // leaves.
            sum += pad[x + 2 * r + 2] - pad[x + 1];
        }
    }
}

void boxColumns(const float* in, float* out, int width, int height, const ExtendedBox& box) {
    const int r = box.radius;
    // Rows above and below the image repeat the first and last row.
    auto row = [&](int y) { return in + size_t(std::clamp(y, 0, height - 1)) * width; };
    std::vector<float> sum(width, 0.0f);
    // Column sums start over rows `-r..r`, the full box for output row 0.
    for (int k = -r; k <= r; ++k) {
        const float* p = row(k);
        for (int x = 0; x < width; ++x)
            sum[x] += p[x];
    }
    // Reads rows up to `y + r + 1` of `in` while writing row y of `out`, so the two must be
    // different buffers.
    for (int y = 0; y < height; ++y) {
        const float* before = row(y - r - 1);
        const float* after = row(y + r + 1);
        const float* leaving = row(y - r);
        float* o = out + size_t(y) * width;
        for (int x = 0; x < width; ++x) {
            o[x] = (sum[x] + box.alpha * (before[x] + after[x])) * box.norm;
            sum[x] += after[x] - leaving[x];
        }
    }
}

// Gaussian blur of a float image into out, with work the size of the image.
void gaussianBlur(const std::vector<float>& image, int width, int height, double sigma,
                  std::vector<float>& out, std::vector<float>& work) {
    // The passes alternate between out and work, so no pass reads and writes the same buffer. The
    // image itself must not be `out`.
    const ExtendedBox box(sigma);
    out.resize(image.size());
    work.resize(image.size());
    boxRows(image.data(), out.data(), width, height, box);
    boxRows(out.data(), work.data(), width, height, box);
    boxRows(work.data(), out.data(), width, height, box);
    boxColumns(out.data(), work.data(), width, height, box);
    boxColumns(work.data(), out.data(), width, height, box);
    boxColumns(out.data(), work.data(), width, height, box);
    // After rows (image→out→work→out) and columns (out→work→out→work), the result is in work. The
    // swap moves it into out.
    out.swap(work);
}

// Gaussian blur of a periodic sequence whose length is a power of two.
std::vector<float> blurPeriodic(const std::vector<float>& values, double sigma) {
    // Direct convolution with a Gaussian truncated at ceil(3·sigma), wrapping indices with a mask.
    // The length must be a power of two. Here sigma is at least 0.3, so the radius is at least 1.
    const int n = int(values.size());
    const int radius = std::max(1, int(std::ceil(3.0 * sigma)));
    std::vector<double> kernel(2 * radius + 1);
    double total = 0.0;
    for (int k = -radius; k <= radius; ++k)
        total += kernel[k + radius] = std::exp(-0.5 * k * k / (sigma * sigma));
    std::vector<float> out(n);
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int k = -radius; k <= radius; ++k)
            sum += kernel[k + radius] * values[(i + k) & (n - 1)];
        out[i] = float(sum / total);
    }
    return out;
}

int gainFixed(double gain) {
    // 8.8 fixed point: gain 1 becomes 256. The cap at 16384 keeps `255 * g`, about 1.07e9, inside
    // an int.
    return int(std::lround(std::clamp(gain, 0.0, 16384.0) * 256.0));
}

// The input is in 1/256 grey levels. Adding 128 before the shift rounds to the nearest level, and
// the clamp models saturation at 0 and 255. For example, radiance 100 at gain 1.5 gives `(38400 +
// 128) >> 8 = 150`.
inline uint8_t sensorValue(int radianceTimesGain, int noise) {
    const int v = (radianceTimesGain + noise + 128) >> 8;
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// One row of radiance through the sensor, the cost of every frame, left to right or
// mirrored.
struct SensorKernels {
    // Both entries take the same arguments. render picks one per frame depending on whether the
    // frame is mirrored left to right.
    void (*row)(const uint8_t* src, const int8_t* noise, uint8_t* dst, int n, int gain, int noiseScale);
    void (*rowMirrored)(const uint8_t* src, const int8_t* noise, uint8_t* dst, int n, int gain,
                        int noiseScale);
};

#define VANTREL_KERNEL_FILE "platform/camera/SyntheticScene_loops.h"
#include "platform/base/KernelCopies.h"

VANTREL_DISPATCHED_KERNEL(sensorKernels, SensorKernels, sensorTable, "synthetic sensor");

} // namespace

uint64_t SceneRandom::next() {
    // A 64-bit counter stepped by a fixed odd constant, then mixed by xor-shifts and multiplies.
    // Each output depends only on the state, so a seed fixes the whole sequence.
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double SceneRandom::uniform() {
    // Keeps the top 53 bits and scales by 2^-53, giving a double in [0, 1) with every value
    // equally spaced.
    return double(next() >> 11) * (1.0 / 9007199254740992.0);
}

uint64_t sceneHash(uint64_t a, uint64_t b) {
    // Folds the pair into one seed and returns the second output of that generator. The same pair
    // always gives the same value, which is how frames and scene parts get independent, repeatable
    // streams.
    SceneRandom r(a * 0xD6E8FEB86659FD93ull ^ b);
    r.next();
    return r.next();
}

double SyntheticScene::LoopShape::axis(double y) const {
    // sin(wigglePhase) is subtracted so that `axis(yc)` equals cx exactly. The straight limbs then
    // meet the apex arc with no step. lean tilts the limb linearly about yc.
    return cx + lean * (y - yc) +
           wiggle * (std::sin(2 * kPi * (y - yc) / wigglePeriod + wigglePhase) - std::sin(wigglePhase));
}

double SyntheticScene::LoopShape::venousOffset(double y) const {
    // Like axis(), this is zero at yc, so the venous limb joins the arc without a jump.
    return venousWiggle * (std::sin(2 * kPi * (y - yc) / venousPeriod + venousPhase) - std::sin(venousPhase));
}

// The margin of ceil(jitter) pixels on every side lets a frame shifted by up to the jitter still
// read inside the scene.
SyntheticScene::SyntheticScene(const SyntheticCameraSettings& settings)
    : m_width(settings.width), m_height(settings.height), m_margin(int(std::ceil(settings.jitter))),
      m_sceneWidth(settings.width + 2 * m_margin), m_sceneHeight(settings.height + 2 * m_margin),
      m_seed(settings.seed), m_jitter(settings.jitter), m_pulsatile(settings.flowPattern == "pulsatile"),
      m_pulsePeriod(settings.fps / kHeartRateHz) {
    // buildLoops, buildTextures and buildSkin draw from this one stream in this order. Reordering
    // them changes the scene produced by a seed.
    SceneRandom random(sceneHash(settings.seed, 0x5CE7E));
    std::vector<double> speeds;
    std::string why;
    // Any parse failure is ignored. With no speeds every loop stands still. Otherwise the speeds
    // repeat over the loops, so 3 speeds for 5 loops give s0, s1, s2, s0, s1.
    parseCellSpeeds(settings.cellSpeeds, &speeds, &why);
    m_loops.resize(settings.loops);
    for (int i = 0; i < settings.loops; ++i)
        m_loops[i].speed = speeds.empty() ? 0.0 : speeds[i % speeds.size()];
    buildLoops(random);
    buildTextures(random);
    // rasteriseLoops reads this skin and darkens it in place, so the skin must exist first, and
    // rasteriseLoops must run only once on it.
    buildSkin(random, m_optical);
    rasteriseLoops();
    buildNoise(settings.seed);
    // Builds the 8-bit radiance, histogram and active loop pixels for a sharp image, which render
    // and expectedMean read.
    setBlur(0.0);
}

void SyntheticScene::buildLoops(SceneRandom& random) {
    // Sizes below are tuned for a scene 2048 pixels wide. At width 1024, s is 0.5 and every length
    // halves.
    const double s = m_width / 2048.0;
    const int n = int(m_loops.size());
    m_shapes.resize(n);
    m_loopContrast.clear();
    for (int i = 0; i < n; ++i) {
        LoopShape& shape = m_shapes[i];
        SyntheticLoop& loop = m_loops[i];
        const double spacing = double(m_width) / n;
        const double apexTop = m_height * (0.30 + random.uniform(-0.025, 0.025));
        const double height = random.uniform(150.0, 400.0) * s;
        // Some loops lie deeper in the skin and show paler.
        m_loopContrast.push_back(random.uniform(0.7, 1.0));
        loop.arterialWidth = random.uniform(6.0, 11.0) * s;
        // The venous limb is 2 to 8 (scaled) wider than the arterial one, capped at 20·s.
        loop.venousWidth = std::min(20.0 * s, loop.arterialWidth + random.uniform(2.0, 8.0) * s);
        const double meanWidth = (loop.arterialWidth + loop.venousWidth) / 2;
        // Keeps at least 12·s of skin between the two limbs whatever the random draw.
        shape.separation = std::max(random.uniform(26.0, 52.0) * s, meanWidth + 12.0 * s);
        shape.cx = m_margin + (i + 0.5) * spacing + random.uniform(-0.15, 0.15) * spacing;
        // yc is the centre of the apex arc, half the separation below apexTop, so the top of the
        // arc sits at apexTop.
        shape.yc = m_margin + apexTop + shape.separation / 2;
        shape.baseY = m_margin + apexTop + height;
        shape.lean = random.uniform(-0.12, 0.12);
        shape.wiggle = random.uniform(0.5, 5.0) * s;
        shape.wigglePeriod = random.uniform(150.0, 320.0) * s;
        shape.wigglePhase = random.uniform(0.0, 2 * kPi);
        // Capped at a quarter of the gap between the limbs, so the venous wiggle cannot carry it
        // onto the arterial limb.
        shape.venousWiggle = std::min(random.uniform(0.5, 3.0) * s, 0.25 * (shape.separation - meanWidth));
        shape.venousPeriod = random.uniform(80.0, 200.0) * s;
        shape.venousPhase = random.uniform(0.0, 2 * kPi);

        // Densely along the path, then one point per pixel of length.
        std::vector<ScenePoint> dense;
        const double half = shape.separation / 2;
        const double step = 0.25;
        // The path runs up the arterial limb on the left (y falling), over the arc from left to
        // right, then down the venous limb. Index 0 of the centreline is therefore the arterial
        // base.
        for (double y = shape.baseY; y > shape.yc; y -= step)
            dense.push_back({shape.axis(y) - half, y});
        // About one step per 0.25 pixel of arc length `pi * half`, with at least 8 steps.
        const int arcSteps = std::max(8, int(kPi * half / step));
        for (int k = 0; k <= arcSteps; ++k) {
            const double theta = kPi * (1.0 - double(k) / arcSteps);
            dense.push_back({shape.cx + half * std::cos(theta), shape.yc - half * std::sin(theta)});
        }
        for (double y = shape.yc + step; y <= shape.baseY; y += step)
            dense.push_back({shape.axis(y) + half + shape.venousOffset(y), y});

        loop.centreline.clear();
        double length = 0.0, next = 0.0;
        double apexLength = 0.0, topY = std::numeric_limits<double>::max();
        // Resamples the dense path at unit arc length. `next` is the arc length of the next
        // sample, and every sample that falls inside a segment is interpolated there. Centreline
        // index k therefore sits k pixels along the loop, which lets texture positions be given in
        // pixels.
        for (size_t k = 0; k < dense.size(); ++k) {
            if (k > 0) {
                const double segment = std::hypot(dense[k].x - dense[k - 1].x, dense[k].y - dense[k - 1].y);
                // The `segment > 0` test skips repeated points, which would otherwise divide by
                // zero in t.
                while (next <= length + segment && segment > 0) {
                    const double t = (next - length) / segment;
                    loop.centreline.push_back({dense[k - 1].x + (dense[k].x - dense[k - 1].x) * t,
                                               dense[k - 1].y + (dense[k].y - dense[k - 1].y) * t});
                    next += 1.0;
                }
                length += segment;
            }
            // The strict comparison keeps the first topmost point, and its arc length becomes the
            // apex index.
            if (dense[k].y < topY) {
                topY = dense[k].y;
                apexLength = length;
            }
        }
        // Capped so that rounding up at the last sample cannot index past the centreline.
        loop.apexIndex = std::min(int(std::lround(apexLength)), int(loop.centreline.size()) - 1);
        const double total = double(loop.centreline.size() - 1);
        loop.widths.resize(loop.centreline.size());
        for (size_t k = 0; k < loop.widths.size(); ++k)
            loop.widths[k] = loop.arterialWidth + (loop.venousWidth - loop.arterialWidth) * double(k) / total;
        // Ground truth is in frame pixels.
        for (ScenePoint& p : loop.centreline) {
            // Stored without the margin. rasteriseLoops adds it back before drawing into the
            // scene.
            p.x -= m_margin;
            p.y -= m_margin;
        }
    }
}

void SyntheticScene::buildTextures(SceneRandom& random) {
    const double s = m_width / 2048.0;
    m_textures.assign(m_loops.size(), std::vector<float>(kTexturePeriod, 0.0f));
    m_textureMeans.assign(m_loops.size(), 0.0);
    for (size_t i = 0; i < m_loops.size(); ++i) {
        std::vector<float>& texture = m_textures[i];
        // Each texture holds cell density from 0 to 1 along one period of the loop, sampled once
        // per pixel of arc length.
        double position = random.uniform(0.0, 10.0);
        while (position < kTexturePeriod) {
            // Cells in single file, nearly touching, now and then a plasma gap.
            position +=
                random.uniform() < 0.06 ? random.uniform(6.0, 30.0) * s : random.uniform(-3.0, 0.3) * s;
            const double length = std::max(2.0, random.uniform(6.0, 9.0) * s);
            const double density = random.uniform(0.85, 1.0);
            for (int k = int(std::ceil(position)); k <= int(position + length); ++k) {
                // A sine bump over the cell, scaled by 2.5 and capped at 1. The flat top reaches
                // to about 13% of the length from each end. Overlaps add and are capped at 1.
                const double edge = std::sin(kPi * (k - position) / length);
                // A cell that runs past the period wraps onto the start of the texture.
                float& v = texture[k & (kTexturePeriod - 1)];
                v = float(std::min(1.0, v + density * std::min(1.0, 2.5 * edge)));
            }
            position += length;
        }
        double sum = 0.0;
        for (float v : texture)
            sum += v;
        // The mean density sets the static darkening of the optical image. render adds only the
        // deviation from it, so the two parts sum to the full density.
        m_textureMeans[i] = sum / kTexturePeriod;
    }
}

void SyntheticScene::buildSkin(SceneRandom& random, std::vector<float>& skin) const {
    const double s = m_width / 2048.0;
    const double W = m_width, H = m_height;
    // Pixel coordinates in this function are frame coordinates: scene coordinates minus the
    // margin.
    const ValueNoise broad(random, W, H, 420 * s), middle(random, W, H, 150 * s), small(random, W, H, 60 * s);
    const ValueNoise cuticleWave(random, W, 1.0, 90 * s, 1.0);

    double rowTop = H, rowBottom = 0.0;
    for (size_t i = 0; i < m_shapes.size(); ++i) {
        rowTop = std::min(rowTop, m_loops[i].centreline[m_loops[i].apexIndex].y);
        // The band of loops, from the highest apex to the lowest base. With no loops it collapses
        // to 0.3·H.
        rowBottom = std::max(rowBottom, m_shapes[i].baseY - m_margin);
    }
    if (m_shapes.empty()) rowTop = rowBottom = 0.3 * H;
    // The cuticle edge lies 55·s above the highest apex.
    const double cuticleY = rowTop - 55 * s;
    const double cuticlePhase = random.uniform(0.0, 2 * kPi);

    // Deeper vessels below the loops, out of focus.
    struct Plexus {
        double y, sigma, depth;
    };
    std::vector<Plexus> plexus;
    // Up to three dark Gaussian bands, evenly spread below the loops, each taking 7 to 12% off the
    // skin. None are added if the loops reach the bottom.
    const double plexusTop = rowBottom + 40 * s;
    for (int k = 0; k < 3 && plexusTop < H; ++k)
        plexus.push_back({plexusTop + (k + 0.5) * (H - plexusTop) / 3 + random.uniform(-20, 20) * s,
                          random.uniform(10.0, 20.0) * s, random.uniform(0.07, 0.12)});
    // Three rows, one per band index k, so each band meanders independently.
    const ValueNoise plexusMeander(random, W, 3.0, 220 * s, 1.0);

    // Slowly varying factors on a coarse grid, interpolated per pixel.
    constexpr int kGrid = 8;
    // The extra two cells let the per-pixel interpolation below read `gx + 1` and `gy + 1` even at
    // the last scene pixel.
    const int gw = m_sceneWidth / kGrid + 2, gh = m_sceneHeight / kGrid + 2;
    std::vector<float> factor(size_t(gw) * gh), fineAmplitude(size_t(gw) * gh);
    for (int gy = 0; gy < gh; ++gy)
        for (int gx = 0; gx < gw; ++gx) {
            const double x = gx * kGrid - m_margin, y = gy * kGrid - m_margin;
            // The grid extends into the margin, but the noises are only defined over the frame, so
            // their inputs are clamped.
            const double cx = std::clamp(x, 0.0, W), cy = std::clamp(y, 0.0, H);
            const double rx = (x - W / 2) / (W / 2), ry = (y - H / 2) / (H / 2);
            // Vignette: 1 at the centre, 0.89 at the middle of each edge, 0.78 at the corners.
            const double illumination = 1.0 - 0.11 * (rx * rx + ry * ry);
            const double edge = cuticleY + 15 * s * std::sin(2 * kPi * x / (0.8 * W) + cuticlePhase) +
                                12 * s * cuticleWave.at(cx, 0.0);
            // 1 above the wavy cuticle edge and 0 below it, with a ramp 40·s wide. It brightens
            // the skin by 10% above the edge.
            const double cuticle = 1.0 - smoothstep(edge - 20 * s, edge + 20 * s, y);
            double f = 1.0 + 0.07 * broad.at(cx, cy) + 0.05 * middle.at(cx, cy) + 0.03 * small.at(cx, cy) +
                       0.10 * cuticle;
            for (size_t k = 0; k < plexus.size(); ++k) {
                const double dy = y - plexus[k].y - 40 * s * plexusMeander.at(cx, double(k));
                f -= plexus[k].depth * std::exp(-0.5 * dy * dy / (plexus[k].sigma * plexus[k].sigma));
            }
            // Each loop lies in a papilla, a little darker than the skin between them.
            for (const LoopShape& shape : m_shapes) {
                // Elliptical distance in scene coordinates, hence the margin added to x and y.
                // Inside 0.5 of the squared radius the skin is 5% darker, fading to nothing at
                // 1.4.
                const double ex = (x + m_margin - shape.cx) / (shape.separation / 2 + 30 * s);
                const double ey =
                    (y + m_margin - (shape.yc + shape.baseY) / 2) / ((shape.baseY - shape.yc) / 2 + 30 * s);
                f -= 0.05 * (1.0 - smoothstep(0.5, 1.4, ex * ex + ey * ey));
            }
            factor[size_t(gy) * gw + gx] = float(illumination * f);
            // Fine texture strength is 7% on skin, down to 2.8% where the cuticle is fully
            // present.
            fineAmplitude[size_t(gy) * gw + gx] = float(0.07 * (1.0 - 0.6 * cuticle));
        }

    // Fine skin texture on a tile: grain, and furrows along the nailfold.
    constexpr int kTileW = 1024, kTileH = 512;
    // The floor of 0.5 keeps grain spacing at 1.5 pixels or more on small scenes.
    const double fine = std::max(s, 0.5);
    // Periodic so the tile repeats without seams. The tile sizes must be powers of two because it
    // is read with masks.
    const ValueNoise grain(random, kTileW, kTileH, 3.0 * fine, 3.0 * fine, true),
        speckle(random, kTileW, kTileH, 8.0 * fine, 8.0 * fine, true),
        furrow(random, kTileW, kTileH, 48.0 * fine, 6.0 * fine, true);
    std::vector<float> tile(size_t(kTileW) * kTileH);
    for (int y = 0; y < kTileH; ++y)
        for (int x = 0; x < kTileW; ++x)
            tile[size_t(y) * kTileW + x] =
                float(0.45 * grain.at(x, y) + 0.3 * speckle.at(x, y) + 0.5 * furrow.at(x, y));

    skin.assign(size_t(m_sceneWidth) * m_sceneHeight, 0.0f);
    for (int y = 0; y < m_sceneHeight; ++y) {
        const int gy = y / kGrid;
        const float fy = float(y % kGrid) / kGrid;
        const float* f0 = &factor[size_t(gy) * gw];
        const float* f1 = f0 + gw;
        const float* a0 = &fineAmplitude[size_t(gy) * gw];
        const float* a1 = a0 + gw;
        const float* t = &tile[size_t(y & (kTileH - 1)) * kTileW];
        float* out = &skin[size_t(y) * m_sceneWidth];
        for (int x = 0; x < m_sceneWidth; ++x) {
            const int gx = x / kGrid;
            const float fx = float(x % kGrid) / kGrid;
            const float top = f0[gx] + (f0[gx + 1] - f0[gx]) * fx;
            const float bottom = f1[gx] + (f1[gx + 1] - f1[gx]) * fx;
            const float atop = a0[gx] + (a0[gx + 1] - a0[gx]) * fx;
            const float abottom = a1[gx] + (a1[gx + 1] - a1[gx]) * fx;
            const float f = top + (bottom - top) * fy;
            const float a = atop + (abottom - atop) * fy;
            // For example, factor 1, amplitude 0.07 and a tile value of 0.5 give `178 * 1.035 =
            // 184.2`.
            out[x] = std::clamp(float(kSkinRadiance) * f * (1.0f + a * t[x & (kTileW - 1)]), 0.0f, 255.0f);
        }
    }
}

// Records, for every pixel near a loop, the skin radiance before darkening, the nearest arc length
// s and the distance d. These records let rebuildBlurred and render redraw the cells over any
// blur.
void SyntheticScene::rasteriseLoops() {
    // The nearest centreline point of every pixel near a loop: first among every
    // kStride-th point, then exactly on the segments around that one.
    constexpr int kStride = 3;
    std::vector<float>& optical = m_optical;
    size_t estimate = 0; // a strip along each loop
    for (const SyntheticLoop& loop : m_loops)
        estimate += loop.centreline.size() * size_t(2 * loop.venousWidth + 5 * kMaxCellSpread + 8);
    m_loopPixels.reserve(estimate);
    for (size_t li = 0; li < m_loops.size(); ++li) {
        const SyntheticLoop& loop = m_loops[li];
        // Back to scene coordinates, matching the pixel grid of m_optical.
        std::vector<ScenePoint> points = loop.centreline;
        for (ScenePoint& p : points) {
            p.x += m_margin;
            p.y += m_margin;
        }
        const double widest = std::max(loop.arterialWidth, loop.venousWidth);
        // The widest strip any blur up to kMaxCellSpread can need. For width 10: softness 1.044,
        // `hypot(1.044, 8) = 8.07`, so reach is `5 + 20.2 + 1 = 26.2` pixels.
        const double reach = widest / 2 + 2.5 * std::hypot(vesselSoftness(widest), kMaxCellSpread) + 1.0;
        double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
        for (const ScenePoint& p : points) {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
        const int x0 = std::max(0, int(std::floor(minX - reach))),
                  x1 = std::min(m_sceneWidth - 1, int(std::ceil(maxX + reach)));
        const int y0 = std::max(0, int(std::floor(minY - reach))),
                  y1 = std::min(m_sceneHeight - 1, int(std::ceil(maxY + reach)));
        // The loop lies entirely outside the scene.
        if (x0 > x1 || y0 > y1) continue;
        const int bw = x1 - x0 + 1, bh = y1 - y0 + 1;
        // Sampled points are kStride apart along the curve, so every pixel within reach of the
        // curve is within `reach + kStride` of some sampled point and gets a candidate.
        const float far = float((reach + kStride) * (reach + kStride));
        std::vector<float> best(size_t(bw) * bh, far);
        std::vector<int> nearest(size_t(bw) * bh, -1);
        const int r = int(std::ceil(reach + kStride));
        for (int k = 0; k < int(points.size()); k += kStride) {
            const int px = int(std::lround(points[k].x)), py = int(std::lround(points[k].y));
            for (int y = std::max(y0, py - r); y <= std::min(y1, py + r); ++y)
                for (int x = std::max(x0, px - r); x <= std::min(x1, px + r); ++x) {
                    const float dx = float(x - points[k].x), dy = float(y - points[k].y);
                    const float d2 = dx * dx + dy * dy;
                    const size_t i = size_t(y - y0) * bw + (x - x0);
                    if (d2 < best[i]) best[i] = d2, nearest[i] = k;
                }
        }
        const double cellMean = m_textureMeans[li];
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const size_t i = size_t(y - y0) * bw + (x - x0);
                if (nearest[i] < 0) continue;
                double bestD2 = 1e300, bestS = 0.0;
                // Refines around the coarse winner over the segments of kStride + 1 points on
                // either side, so the exact nearest segment is among them.
                const int from = std::max(0, nearest[i] - kStride - 1);
                const int to = std::min(int(points.size()) - 1, nearest[i] + kStride + 1);
                for (int k = from; k < to; ++k) {
                    const double ax = points[k].x, ay = points[k].y;
                    const double ux = points[k + 1].x - ax, uy = points[k + 1].y - ay;
                    const double len2 = ux * ux + uy * uy;
                    const double t =
                        len2 > 0 ? std::clamp(((x - ax) * ux + (y - ay) * uy) / len2, 0.0, 1.0) : 0.0;
                    const double dx = x - ax - t * ux, dy = y - ay - t * uy;
                    const double d2 = dx * dx + dy * dy;
                    // bestS is the fractional index `k + t`. With points one pixel apart, it is
                    // also arc length in pixels.
                    if (d2 < bestD2) bestD2 = d2, bestS = k + t;
                }
                const double d = std::sqrt(bestD2);
                const double width = loop.widths[std::min(size_t(bestS), loop.widths.size() - 1)];
                // Drops pixels outside the reach for the local width rather than the widest one.
                if (d > width / 2 + 2.5 * std::hypot(vesselSoftness(width), kMaxCellSpread) + 1.0) continue;
                float& radiance = optical[size_t(y) * m_sceneWidth + x];
                // Coordinates and the loop index are stored as uint16, so scene sizes and loop
                // counts must stay below 65536. The radiance recorded is the skin before this
                // loop's darkening.
                m_loopPixels.push_back(
                    {uint16_t(x), uint16_t(y), uint16_t(li), float(bestS), float(d), radiance});
                const double cover = vesselCover(d, width / 2, vesselSoftness(width));
                // For example, cover 1, contrast 0.85 and mean density 0.8 give `0.85 * (0.1 +
                // 0.48) = 0.493` absorbed, so the pixel keeps 50.7% of the skin.
                radiance *= float(1.0 - cover * m_loopContrast[li] *
                                            (kPlasmaAbsorption + kCellAbsorption * cellMean));
            }
    }
}

void SyntheticScene::buildNoise(uint64_t seed) {
    // A separate stream from the scene's, so the noise does not depend on how many values the
    // scene consumed.
    m_noise.resize(size_t(m_width) * m_height + kNoiseSlack);
    SceneRandom random(sceneHash(seed, 0x7015E));
    // The sum of four uniform numbers is near enough to Gaussian for sensor noise.
    constexpr double kMean = 2.0 * 65535.0;
    // Each 16-bit part has variance about 65536²/12, so the sum of four has standard deviation
    // `65536 * sqrt(1/3)`. This scale maps that deviation to kNoisePerSigma and the mean 2 × 65535
    // to 0.
    const double scale = kNoisePerSigma / (65536.0 * std::sqrt(1.0 / 3.0));
    for (int8_t& v : m_noise) {
        const uint64_t u = random.next();
        const double sum =
            double(u & 0xFFFF) + double((u >> 16) & 0xFFFF) + double((u >> 32) & 0xFFFF) + double(u >> 48);
        v = int8_t(std::clamp(std::lround((sum - kMean) * scale), -127l, 127l));
    }
}

void SyntheticScene::setBlur(double sigma) {
    // A negative blur is treated as a sharp image.
    sigma = std::max(0.0, sigma);
    // Steps below what a focus measure can tell apart are not worth a new scene.
    if (m_blur >= 0.0 && std::fabs(sigma - m_blur) < 0.01) return;
    m_blur = sigma;
    rebuildBlurred();
}

void SyntheticScene::rebuildBlurred() {
    // Below 0.05 pixel a blur pass is skipped and the optical image is used unchanged.
    const bool sharp = m_blur < 0.05;
    if (!sharp) gaussianBlur(m_optical, m_sceneWidth, m_sceneHeight, m_blur, m_blurWork[0], m_blurWork[1]);
    const std::vector<float>& image = sharp ? m_optical : m_blurWork[0];
    m_blurred.resize(image.size());
    for (size_t i = 0; i < image.size(); ++i)
        m_blurred[i] = uint8_t(std::clamp(image[i], 0.0f, 255.0f) + 0.5f);
    // Counts only the frame area, not the margin, at zero jitter. expectedMean uses it to predict
    // the sensor mean.
    m_histogram.assign(256, 0.0);
    for (int y = 0; y < m_height; ++y) {
        const uint8_t* row = &m_blurred[size_t(y + m_margin) * m_sceneWidth + m_margin];
        for (int x = 0; x < m_width; ++x)
            m_histogram[row[x]] += 1.0;
    }

    // Capped at the spread rasteriseLoops allowed for, so no pixel outside the recorded strip is
    // ever needed.
    const double spread = std::min(m_blur, kMaxCellSpread);
    m_active.clear();
    m_activeStart.assign(m_loops.size() + 1, 0);
    // Loop pixels come loop by loop.
    for (const LoopPixel& p : m_loopPixels) {
        const SyntheticLoop& loop = m_loops[p.loop];
        const double width = loop.widths[std::min(size_t(p.s), loop.widths.size() - 1)];
        if (p.d > width / 2 + 2.5 * std::hypot(vesselSoftness(width), spread) + 1.0) continue;
        // The vessel edge widens with defocus: its own softness combined with the blur.
        const double softness = std::hypot(vesselSoftness(width), m_blur);
        // Grey levels removed per unit of cell density deviation. For example, skin 180, loop
        // contrast 0.85, absorption 0.6 and full cover give 91.8. Pixels under 0.25 are dropped,
        // since a deviation of at most 1 there changes them by under a quarter level.
        const double contrast =
            p.skin * m_loopContrast[p.loop] * kCellAbsorption * vesselCover(p.d, width / 2, softness);
        if (contrast < 0.25) continue;
        // index points into the scene-sized m_blurred. x and y are kept to find the frame pixel
        // after jitter.
        m_active.push_back({uint32_t(size_t(p.y) * m_sceneWidth + p.x), p.x, p.y, p.s, float(contrast)});
        // Records the end of this loop's run. This relies on loop pixels being grouped by loop.
        m_activeStart[p.loop + 1] = m_active.size();
    }
    // A loop with no active pixels inherits the previous end, so its range is empty instead of
    // backwards. For example, [0, 10, 0, 25] becomes [0, 10, 10, 25].
    for (size_t i = 1; i < m_activeStart.size(); ++i)
        m_activeStart[i] = std::max(m_activeStart[i], m_activeStart[i - 1]);
    m_blurredTextures.resize(m_textures.size());
    for (size_t i = 0; i < m_textures.size(); ++i) {
        // Blurred along the loop by the same defocus, with a floor of 0.3, then made zero-mean.
        // render subtracts only the departure from the mean density already in the image.
        m_blurredTextures[i] = blurPeriodic(m_textures[i], std::hypot(0.3, m_blur));
        for (float& v : m_blurredTextures[i])
            v -= float(m_textureMeans[i]);
    }
}

double SyntheticScene::expectedMean(double gain) const {
    // Mean noiseless sensor output over the frame histogram at this gain, saturation included.
    // Moving cells add zero on average, so they are left out. Returns 0 when the histogram is
    // empty.
    const int g = gainFixed(gain);
    double sum = 0.0, count = 0.0;
    for (int v = 0; v < 256; ++v) {
        sum += m_histogram[v] * sensorValue(v * g, 0);
        count += m_histogram[v];
    }
    return count > 0 ? sum / count : 0.0;
}

void SyntheticScene::frameOffset(int64_t frameNumber, int32_t* dx, int32_t* dy) const {
    *dx = *dy = 0;
    // With no jitter there is no margin to move within.
    if (m_jitter <= 0.0) return;
    // A slow sway (breathing, pulse) and a tremor.
    SceneRandom phases(sceneHash(m_seed, 0x717E2));
    const double px = phases.uniform(0.0, 2 * kPi), py = phases.uniform(0.0, 2 * kPi);
    // Both the phases and the tremor come from the seed and the frame number alone. Any frame can
    // therefore be rendered in any order and get the same shift.
    SceneRandom tremor(sceneHash(m_seed ^ 0x717E2, uint64_t(frameNumber)));
    const double n = double(frameNumber);
    // The sway periods are 37 and 53 frames. |ox| and |oy| are at most 1, so the shift stays
    // within about one jitter, and the clamp keeps it inside the margin.
    const double ox = 0.6 * std::sin(2 * kPi * n / 37.0 + px) + 0.4 * tremor.uniform(-1.0, 1.0);
    const double oy = 0.6 * std::sin(2 * kPi * n / 53.0 + py) + 0.4 * tremor.uniform(-1.0, 1.0);
    *dx = std::clamp(int32_t(std::lround(m_jitter * ox)), -m_margin, m_margin);
    *dy = std::clamp(int32_t(std::lround(m_jitter * oy)), -m_margin, m_margin);
}

double SyntheticScene::cellDisplacement(int loop, int64_t frameNumber) const {
    const double v = m_loops[loop].speed, n = double(frameNumber);
    if (!m_pulsatile) return v * n;
    const double w = 2 * kPi / m_pulsePeriod;
    // The sum of cellSpeed over frames, zero at frame 0. At 30 fps (period 25 frames, w 0.2513),
    // `kPulseAmplitude / w = 2.39`. Over a full period the cosine term returns to 0, so the
    // displacement is the same `v * 25` as steady flow.
    return v * (n + kPulseAmplitude / w * (1.0 - std::cos(w * n)));
}

double SyntheticScene::cellSpeed(int loop, int64_t frameNumber) const {
    const double v = m_loops[loop].speed;
    if (!m_pulsatile) return v;
    return v * (1.0 + kPulseAmplitude * std::sin(2 * kPi * double(frameNumber) / m_pulsePeriod));
}

// Returns false when y lies outside the limb's span. Otherwise it gives the limb's centre x and
// width at that row, interpolated between the two centreline samples around y.
bool SyntheticScene::limbAtRow(int loopIndex, Limb limb, double y, double* x, double* width) const {
    const SyntheticLoop& loop = m_loops[loopIndex];
    const std::vector<ScenePoint>& c = loop.centreline;
    // Each limb, apex half included, runs monotonically in y: up the arterial side, down the venous.
    const int first = limb == Limb::arterial ? 0 : loop.apexIndex;
    const int last = limb == Limb::arterial ? loop.apexIndex : int(c.size()) - 1;
    const int low = limb == Limb::arterial ? last : first;  // index of the smallest y
    const int high = limb == Limb::arterial ? first : last; // index of the largest y
    // The arterial limb's y falls with index and the venous limb's rises, so low and high pick the
    // ends with the smallest and largest y.
    if (y < c[low].y || y > c[high].y) return false;
    int a = first, b = last; // y(a) and y(b) bracket y
    while (b - a > 1) {
        const int m = (a + b) / 2;
        // A point counts as past y when the walk along the index has reached the row. b moves down
        // to it, otherwise a moves up, until the two are neighbours.
        const bool beforeM = limb == Limb::arterial ? c[m].y <= y : c[m].y >= y;
        (beforeM ? b : a) = m;
    }
    const double t = c[b].y != c[a].y ? (y - c[a].y) / (c[b].y - c[a].y) : 0.0;
    *x = c[a].x + (c[b].x - c[a].x) * t;
    *width = loop.widths[a] + (loop.widths[b] - loop.widths[a]) * t;
    return true;
}

// Writes a full W × H frame into out. Two passes: the static image through the sensor kernels,
// then only the active loop pixels rewritten with the cells moved.
void SyntheticScene::render(int64_t frameNumber, const SensorParameters& sensor, uint8_t* out) const {
    int32_t dx = 0, dy = 0;
    frameOffset(frameNumber, &dx, &dy);
    // For example, noise sigma 2 gives a scale of `2 * 256 / 16 = 32`, so a table entry of 16 (one
    // sigma) adds 512, which is two grey levels.
    const int g = gainFixed(sensor.gain);
    const int noiseScale =
        int(std::lround(std::clamp(sensor.noiseSigma, 0.0, 1000.0) * 256.0 / kNoisePerSigma));
    // Each frame takes a window starting at a frame-dependent offset below kNoiseSlack, so
    // successive frames see different noise from one shared table.
    const int8_t* noise = &m_noise[sceneHash(m_seed ^ 0x7015E, uint64_t(frameNumber)) % kNoiseSlack];
    const int W = m_width, H = m_height;

    // The static scene through the sensor. Noise is indexed by the unmirrored frame pixel.
    const SensorKernels& kernels = sensorKernels.get();
    const auto row = sensor.mirrorLeftRight ? kernels.rowMirrored : kernels.row;
    for (int y = 0; y < H; ++y) {
        // The scene is read at `-dx, -dy` from its centre. A shift within the margin keeps every
        // row inside m_blurred.
        const uint8_t* src = &m_blurred[size_t(y + m_margin - dy) * m_sceneWidth + m_margin - dx];
        // Up-down mirroring writes rows bottom up. Left-right mirroring is left to the row kernel.
        uint8_t* dst = out + size_t(sensor.mirrorUpDown ? H - 1 - y : y) * W;
        row(src, noise + size_t(y) * W, dst, W, g, noiseScale);
    }

    // The cells where they are in this frame, loop by loop.
    const int mirrorX = sensor.mirrorLeftRight ? -1 : 1, mirrorY = sensor.mirrorUpDown ? -1 : 1;
    const int originX = sensor.mirrorLeftRight ? W - 1 : 0, originY = sensor.mirrorUpDown ? H - 1 : 0;
    for (size_t loop = 0; loop + 1 < m_activeStart.size(); ++loop) {
        const float* texture = m_blurredTextures[loop].data();
        // The texture is sampled at `s + along`, which is s minus the displacement modulo the
        // period, so positive speeds move cells towards larger s: from the arterial base, over the
        // apex, down the venous limb. For example, displacement 10 gives along 4086, and the pixel
        // at s = 100 reads texture 90. For a negative displacement, along lies between 4096 and
        // 8192, still positive, so the int cast floors.
        const float along =
            float(kTexturePeriod - std::fmod(cellDisplacement(int(loop), frameNumber), kTexturePeriod));
        for (size_t k = m_activeStart[loop]; k < m_activeStart[loop + 1]; ++k) {
            const ActivePixel& p = m_active[k];
            // The same shift as the static pass: scene pixel `x` appears at frame pixel `x -
            // margin + dx`.
            const int x = p.x - m_margin + dx, y = p.y - m_margin + dy;
            // The unsigned casts reject negative and too-large coordinates in one comparison.
            // Pixels shifted out of the frame are skipped.
            if (unsigned(x) >= unsigned(W) || unsigned(y) >= unsigned(H)) continue;
            const float position = p.s + along;
            const int i = int(position);
            const float f = position - float(i);
            const float a = texture[i & (kTexturePeriod - 1)], b = texture[(i + 1) & (kTexturePeriod - 1)];
            // More cells than the mean darken the pixel and fewer brighten it. Only the lower
            // bound is clamped here, because sensorValue clamps at 255.
            const float radiance = std::max(0.0f, m_blurred[p.index] - p.contrast * (a + (b - a) * f));
            const size_t pixel = size_t(y) * W + x;
            // The noise sample is the same one the static pass used for this pixel, so a redrawn
            // pixel differs from its static value only by the cells.
            out[size_t(originY + mirrorY * y) * W + (originX + mirrorX * x)] =
                sensorValue(int(radiance * float(g)), noise[pixel] * noiseScale);
        }
    }
}

} // namespace camera
