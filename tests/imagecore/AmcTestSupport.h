#pragma once
// Frames for the movement-correction tests: crops of one smooth random texture at known
// offsets, noise frames that match nothing, and memory movies made of them.

#include <cstdint>
#include <random>
#include <vector>

#include "imagecore/Movie.h"
#include "support/ImageTestSupport.h"

// Value noise on grids of 32, 16 and 8 pixels, bilinear between the knots: features at
// every pyramid level. Covers x, y in -margin .. size + margin.
class AmcTexture {
public:
    AmcTexture(int32_t width, int32_t height, int32_t margin, uint32_t seed)
        : m_w(width + 2 * margin), m_h(height + 2 * margin), m_margin(margin), m_pixels(size_t(m_w) * m_h) {
        std::mt19937 rng(seed);
        std::vector<double> sum(m_pixels.size(), 0.0);
        for (const auto& [cell, weight] : {std::pair{32, 0.6}, std::pair{16, 0.3}, std::pair{8, 0.1}}) {
            const int32_t gw = m_w / cell + 2, gh = m_h / cell + 2;
            std::vector<double> knots(size_t(gw) * gh);
            for (double& k : knots)
                k = double(rng() % 256);
            for (int32_t y = 0; y < m_h; ++y)
                for (int32_t x = 0; x < m_w; ++x) {
                    const int32_t gx = x / cell, gy = y / cell;
                    const double fx = double(x % cell) / cell, fy = double(y % cell) / cell;
                    auto k = [&](int32_t i, int32_t j) { return knots[size_t(j) * gw + i]; };
                    const double top = k(gx, gy) * (1 - fx) + k(gx + 1, gy) * fx;
                    const double bottom = k(gx, gy + 1) * (1 - fx) + k(gx + 1, gy + 1) * fx;
                    sum[size_t(y) * m_w + x] += weight * (top * (1 - fy) + bottom * fy);
                }
        }
        for (size_t i = 0; i < sum.size(); ++i)
            m_pixels[i] = uint8_t(sum[i]);
    }
    uint8_t at(int32_t x, int32_t y) const {
        return m_pixels[size_t(y + m_margin) * m_w + size_t(x + m_margin)];
    }
    // The frame whose pixel (x, y) shows the texture at (x + dx, y + dy): its offset from a
    // frame cut at (0, 0) is (dx, dy).
    void cut(CZZimage& frame, int32_t width, int32_t height, int32_t dx, int32_t dy) const {
        fillGrey(frame, width, height, [&](int32_t x, int32_t y) { return at(x + dx, y + dy); });
    }

private:
    int32_t m_w, m_h, m_margin;
    std::vector<uint8_t> m_pixels;
};

inline void amcNoise(CZZimage& frame, int32_t width, int32_t height, uint32_t seed) {
    std::mt19937 rng(seed);
    fillGrey(frame, width, height, [&](int32_t, int32_t) { return rng() % 256; });
}

// One frame of a test movie: texture at an offset, or noise.
struct AmcFrame {
    int32_t dx = 0, dy = 0;
    bool noise = false;
};

// A memory movie of the frames, every record read, every origin 0.
inline void amcMovie(CZZMovie& movie, const AmcTexture& texture, int32_t width, int32_t height,
                     const std::vector<AmcFrame>& frames) {
    movie.Record(int(frames.size()), "", 0, 0, 0, width, height, nullptr, false);
    CZZimage frame;
    for (size_t k = 0; k < frames.size(); ++k) {
        if (frames[k].noise)
            amcNoise(frame, width, height, uint32_t(1000 + k));
        else
            texture.cut(frame, width, height, frames[k].dx, frames[k].dy);
        frame.setFieldNumber(int32_t(2 * k));
        movie.appendFrame(&frame, 0, true);
    }
    movie.stopRecording();
}
