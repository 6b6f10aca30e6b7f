#include "LineScanMovie.h"

namespace synth {

LineScanMovie::LineScanMovie(const MovieSpec& spec) : m_spec(spec) {
    std::mt19937 gen(spec.seed);
    makeSkin(gen);
    makeCells(gen);
    placeSubPixels();
    // Standard normal deviates drawn once, then picked at random for each pixel.
    std::normal_distribution<double> unit(0.0, 1.0);
    m_deviates.resize(kDeviates);
    for (double& d : m_deviates)
        d = unit(gen);
    m_pick = uint64_t(spec.seed) * 0x9E3779B97F4A7C15ull + 1;
    // The lamp: a slow swing and a jitter from frame to frame.
    for (int f = 0; f < spec.frames; ++f)
        m_gain.push_back(1.0 +
                         spec.flicker * (std::sin(2 * std::numbers::pi * f / 53.0 + 0.3) + 0.5 * unit(gen)));
}

std::vector<uint8_t> LineScanMovie::frame(int f) {
    std::vector<double> light(m_skin);
    const double shift = m_spec.flow.displacement(f);
    const Sub* sub = m_subs.data();
    for (size_t k : m_lumen) {
        double transmitted = 0.0;
        for (int n = 0; n < kSub * kSub; ++n, ++sub)
            transmitted += transmission(sub->u - shift, sub->d, kStep);
        light[k] *= transmitted / (kSub * kSub);
    }
    blur(light, m_spec.blur);
    std::vector<uint8_t> out(light.size());
    const double g = m_gain[size_t(std::clamp(f, 0, int(m_gain.size()) - 1))];
    const double read2 = m_spec.readNoise * m_spec.readNoise;
    for (size_t k = 0; k < light.size(); ++k) {
        const double mean = light[k] * g;
        // Shot noise (Poisson, near normal at these counts) and read noise add as variances.
        const double sd = std::sqrt(std::max(mean, 0.0) / m_spec.electronsPerGrey + read2);
        out[k] = uint8_t(std::clamp(std::lround(mean + sd * gaussian()), 0L, 255L));
    }
    return out;
}

// Where each sub-pixel near the lumen lies on the vessel: the same in every frame, and
// finding it (an arc's atan2 and hypot) cost most of a frame's time.
void LineScanMovie::placeSubPixels() {
    const Vessel& v = m_spec.vessel;
    for (int y = 0; y < m_spec.height; ++y)
        for (int x = 0; x < m_spec.width; ++x) {
            double u = 0, d = 0;
            v.project(x, y, &u, &d);
            if (d > v.halfWidth + 2.0 || u < -2.0 || u > v.length + 2.0) continue;
            m_lumen.push_back(size_t(y) * size_t(m_spec.width) + size_t(x));
            for (int j = 0; j < kSub; ++j)
                for (int i = 0; i < kSub; ++i) {
                    Sub& s = m_subs.emplace_back();
                    v.project(x - 0.5 + (i + 0.5) * kStep, y - 0.5 + (j + 0.5) * kStep, &s.u, &s.d);
                }
        }
}

double LineScanMovie::transmission(double w, double d, double step) const {
    const double hw = m_spec.vessel.halfWidth;
    if (d >= hw) return 1.0;
    // Light crosses a round lumen: the path through it shortens towards the wall.
    const double path = std::sqrt(1.0 - (d / hw) * (d / hw));
    const double cells = m_cells.covered(w - step / 2, w + step / 2) / step;
    return 1.0 - path * (m_spec.plasmaAbsorption + cells * m_spec.cellAbsorption);
}

void LineScanMovie::makeSkin(std::mt19937& gen) {
    const int W = m_spec.width, H = m_spec.height;
    std::normal_distribution<double> n(0.0, 1.0);
    std::vector<double> grain(size_t(W) * size_t(H));
    for (double& g : grain)
        g = n(gen);
    // Grain of a few pixels, scaled back to the texture's SD, over a gentle slope.
    blur(grain, 1.8);
    double ss = 0;
    for (double g : grain)
        ss += g * g;
    const double sd = std::sqrt(ss / double(grain.size()));
    m_skin.resize(grain.size());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const size_t k = size_t(y) * W + size_t(x);
            m_skin[k] = m_spec.skin + m_spec.texture * grain[k] / sd + 6.0 * (double(x) / W - 0.5);
        }
}

void LineScanMovie::makeCells(std::mt19937& gen) {
    // Cells wherever the vessel's plasma passes in the movie, and a little beyond.
    double lo = 0.0, hi = 0.0;
    for (int f = 0; f < m_spec.frames; ++f) {
        const double s = m_spec.flow.displacement(f);
        lo = std::min(lo, -s), hi = std::max(hi, -s);
    }
    lo -= 10.0;
    hi += m_spec.vessel.length + 10.0;
    std::uniform_real_distribution<double> length(m_spec.cellLength[0], m_spec.cellLength[1]);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::uniform_real_distribution<double> close(m_spec.closeGap[0], m_spec.closeGap[1]);
    std::uniform_real_distribution<double> plasma(m_spec.plasmaGap[0], m_spec.plasmaGap[1]);
    for (double w = lo; w < hi;) {
        w += chance(gen) < m_spec.plasmaGapChance ? plasma(gen) : close(gen);
        const double l = length(gen);
        m_cells.a.push_back(w);
        m_cells.b.push_back(w + l);
        w += l;
    }
}

void LineScanMovie::blur(std::vector<double>& img, double sigma) const {
    const int W = m_spec.width, H = m_spec.height;
    if (sigma <= 0) return;
    const int r = int(std::ceil(3 * sigma));
    std::vector<double> k(size_t(2 * r + 1));
    double sum = 0;
    for (int i = -r; i <= r; ++i)
        sum += k[size_t(i + r)] = std::exp(-0.5 * i * i / (sigma * sigma));
    for (double& v : k)
        v /= sum;
    // Separable, the edges held. Each output adds its taps in the same order as a plain
    // loop would, a whole row at a time, so the compiler can use vectors.
    std::vector<double> tmp(img.size());
    for (int y = 0; y < H; ++y) {
        const double* in = img.data() + size_t(y) * W;
        double* acc = tmp.data() + size_t(y) * W;
        std::fill_n(acc, W, 0.0);
        for (int i = -r; i <= r; ++i) {
            const double kv = k[size_t(i + r)];
            // x + i below 0 takes the first pixel, above W - 1 the last.
            const int lo = std::clamp(-i, 0, W), hi = std::clamp(W - i, lo, W);
            for (int x = 0; x < lo; ++x)
                acc[x] += kv * in[0];
            for (int x = lo; x < hi; ++x)
                acc[x] += kv * in[x + i];
            for (int x = hi; x < W; ++x)
                acc[x] += kv * in[W - 1];
        }
    }
    for (int y = 0; y < H; ++y) {
        double* acc = img.data() + size_t(y) * W;
        std::fill_n(acc, W, 0.0);
        for (int i = -r; i <= r; ++i) {
            const double kv = k[size_t(i + r)];
            const double* in = tmp.data() + size_t(std::clamp(y + i, 0, H - 1)) * W;
            for (int x = 0; x < W; ++x)
                acc[x] += kv * in[x];
        }
    }
}

double LineScanMovie::gaussian() {
    // splitmix64 picks the deviate.
    uint64_t z = (m_pick += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return m_deviates[size_t((z ^ (z >> 31)) & (kDeviates - 1))];
}

} // namespace synth
