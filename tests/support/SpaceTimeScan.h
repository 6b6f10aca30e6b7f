#pragma once
// Hand-made line scans: a line along a vessel in which cells (Gaussian spots)
// move at a known speed, sampled once per row. Row j, point x holds the
// texture at position x - speed j, so a cell draws a streak of slope `speed`
// points per row; speed 0 is a still pattern (vertical streaks).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

struct SpaceTimeScan {
    int32_t rows = 0, points = 0;
    std::vector<double> values; // rows x points, oldest row first

    double at(int32_t row, int32_t x) const { return values[size_t(row) * size_t(points) + size_t(x)]; }
};

struct StreakTexture {
    std::vector<double> centres;
    double spot = 1.5;        // spot sigma in points
    double background = 40.0; // grey level between cells
    double contrast = 120.0;  // added at a spot's centre (cells brighter, as in a high-passed scan)

    // Cells about every `spacing` points over [from, to), jittered.
    static StreakTexture random(double from, double to, double spacing, uint32_t seed) {
        StreakTexture t;
        std::mt19937 gen(seed);
        std::uniform_real_distribution<double> jitter(-0.35 * spacing, 0.35 * spacing);
        for (double c = from; c < to; c += spacing)
            t.centres.push_back(c + jitter(gen));
        return t;
    }

    // The centres are in order (the jitter is under half the spacing): only those within
    // reach of the position are visited, in order, so a long scan is not quadratic.
    double at(double position) const {
        const double reach = 6 * spot;
        double v = background;
        for (auto c = std::lower_bound(centres.begin(), centres.end(), position - reach);
             c != centres.end() && *c <= position + reach; ++c) {
            const double d = position - *c;
            if (std::fabs(d) < reach) v += contrast * std::exp(-0.5 * d * d / (spot * spot));
        }
        return v;
    }
};

// The texture moving at `speed` points a row, cells about `spacing` points
// apart with spots of sigma `spot`; noise of the given sigma.
inline SpaceTimeScan makeScan(int32_t rows, int32_t points, double speed, uint32_t seed, double noise = 2.0,
                              double spacing = 9.0, double spot = 1.5) {
    const double travel = std::fabs(speed) * rows + 20;
    StreakTexture tex = StreakTexture::random(-travel - 20, points + travel + 20, spacing, seed);
    tex.spot = spot;
    SpaceTimeScan s;
    s.rows = rows;
    s.points = points;
    s.values.resize(size_t(rows) * size_t(points));
    std::mt19937 gen(seed + 1);
    std::normal_distribution<double> n(0.0, noise);
    for (int32_t j = 0; j < rows; ++j)
        for (int32_t x = 0; x < points; ++x)
            s.values[size_t(j) * size_t(points) + size_t(x)] = tex.at(x - speed * j) + n(gen);
    return s;
}

// The median of v (v is reordered).
inline double medianOf(std::vector<double>& v) {
    if (v.empty()) return 0.0;
    const size_t m = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(m), v.end());
    return v[m];
}
