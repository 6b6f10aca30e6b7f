#pragma once
// Synthetic line-scan movies made from the physics of a capillary under the microscope,
// not from the program: a vessel (straight, inclined or curved) crosses a textured skin;
// red cells of random lengths, with random plasma gaps between them, fill the lumen and
// move along it; the light they let through is what the camera sees. Each pixel is the
// mean of a 4 x 4 grid of sub-pixels, and along the vessel each sub-pixel takes the exact
// share of its extent that cells cover, so motion by any fraction of a pixel shows as it
// is. Then the optics blur the image, the lamp flickers and the sensor adds shot and read
// noise. The cells' displacement in every frame is known exactly (steady or pulsatile).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace synth {

struct Point {
    double x = 0.0, y = 0.0;
};

// The vessel's centreline, by arc length u from its start, and its lumen.
struct Vessel {
    enum class Shape { straight, arc };
    Shape shape = Shape::straight;
    Point start;             // straight: the first point
    double angle = 0.0;      // straight: direction, radians from +x (y down)
    Point centre;            // arc: the circle's centre
    double radius = 0.0;     // arc: its radius
    double startAngle = 0.0; // arc: the first point's polar angle; u runs with the angle
    double length = 0.0;     // px of centreline
    double halfWidth = 4.0;  // lumen, px

    Point at(double u) const {
        if (shape == Shape::straight) return {start.x + u * std::cos(angle), start.y + u * std::sin(angle)};
        const double a = startAngle + u / radius;
        return {centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)};
    }
    // The unit direction of flow at u.
    Point along(double u) const {
        if (shape == Shape::straight) return {std::cos(angle), std::sin(angle)};
        const double a = startAngle + u / radius;
        return {-std::sin(a), std::cos(a)};
    }
    // The arc length u of the centreline point nearest (x, y) and the distance d from it.
    void project(double x, double y, double* u, double* d) const {
        if (shape == Shape::straight) {
            const double c = std::cos(angle), s = std::sin(angle);
            const double px = x - start.x, py = y - start.y;
            *u = px * c + py * s;
            *d = std::fabs(-px * s + py * c);
            return;
        }
        const double px = x - centre.x, py = y - centre.y;
        double a = std::atan2(py, px) - startAngle;
        a = std::remainder(a, 2 * std::numbers::pi);
        *u = a * radius;
        *d = std::fabs(std::hypot(px, py) - radius);
    }
};

// How far the cells have moved along the vessel, px, at time f (frames): a mean speed
// with, when pulsatile, a heartbeat of two harmonics, integrated exactly. Capillary flow
// may also stop for a while (the cells stand, then go on where they were in the beat),
// slowing down to the stop and speeding up after it when the stop eases, and may reverse,
// once or more (from each turn the cells go the other way).
struct Flow {
    struct Stop {
        double from = 0.0, frames = 0.0;
        double ease = 0.0; // frames of an even slowdown before, and of the restart after
    };
    double speed = 0.0;            // px/frame, the mean (negative: towards the vessel's start)
    double pulse = 0.0;            // relative amplitude of the beat's fundamental
    double second = 0.5;           // the second harmonic's amplitude, relative to the fundamental's
    double period = 24.0;          // frames a beat
    std::vector<Stop> stops;       // in order, not overlapping (eases included)
    std::vector<double> reversals; // frames at which the flow turns, in order

    // The frames of flow up to f: f less the time stood still (an ease counts in part).
    double flowing(double f) const {
        double t = f;
        for (const Stop& s : stops) {
            t -= std::clamp(f - s.from, 0.0, s.frames);
            if (s.ease > 0) {
                const double down = std::clamp(f - (s.from - s.ease), 0.0, s.ease);
                const double up = std::clamp(f - (s.from + s.frames), 0.0, s.ease);
                t -= down * down / (2 * s.ease) + up - up * up / (2 * s.ease);
            }
        }
        return t;
    }
    bool still(double f) const {
        for (const Stop& s : stops)
            if (f >= s.from && f < s.from + s.frames) return true;
        return false;
    }
    // The share of the full speed the cells have at f: 0 in a stop, rising through an ease.
    double pace(double f) const {
        double m = 1.0;
        for (const Stop& s : stops) {
            if (f >= s.from && f < s.from + s.frames) return 0.0;
            if (s.ease > 0 && f > s.from - s.ease && f < s.from) m = (s.from - f) / s.ease;
            if (s.ease > 0 && f >= s.from + s.frames && f < s.from + s.frames + s.ease)
                m = (f - s.from - s.frames) / s.ease;
        }
        return m;
    }
    // +1 before the first turn, -1 after it, +1 after the second, ...
    double direction(double f) const {
        double d = 1.0;
        for (double r : reversals)
            if (f > r) d = -d;
        return d;
    }
    double displacement(double f) const {
        double d = 0.0, from = 0.0, sign = 1.0;
        for (double r : reversals) {
            if (f <= r) break;
            d += sign * (forward(flowing(r)) - forward(flowing(from)));
            from = r, sign = -sign;
        }
        return d + sign * (forward(flowing(f)) - forward(flowing(from)));
    }
    double speedAt(double f) const { return direction(f) * pace(f) * forwardSpeed(flowing(f)); }

private:
    // speed(t) = speed (1 + pulse sin(w t) + second pulse sin(2 w t + 1)), t in frames of flow
    double forward(double t) const {
        const double w = 2 * std::numbers::pi / period;
        const double a1 = pulse, a2 = pulse * second;
        return speed * (t + a1 * (1 - std::cos(w * t)) / w +
                        a2 * (std::cos(1.0) - std::cos(2 * w * t + 1)) / (2 * w));
    }
    double forwardSpeed(double t) const {
        const double w = 2 * std::numbers::pi / period;
        return speed * (1 + pulse * std::sin(w * t) + pulse * second * std::sin(2 * w * t + 1));
    }
};

struct MovieSpec {
    int width = 200, height = 64;
    int frames = 160;
    Vessel vessel;
    Flow flow;
    uint32_t seed = 1;
    double skin = 170.0;            // mean grey of the skin
    double texture = 14.0;          // its texture, grey SD
    double plasmaAbsorption = 0.08; // light the plasma takes at the lumen's centre
    double cellAbsorption = 0.55;   // light a red cell takes at the lumen's centre
    // Cells in single file (a red cell is some 7 um, about a pixel a micrometre), mostly
    // close behind each other, now and then after a plasma gap.
    double cellLength[2] = {5.5, 8.5};
    double closeGap[2] = {0.3, 2.0};
    double plasmaGapChance = 0.15;
    double plasmaGap[2] = {4.0, 20.0};
    double blur = 0.9;             // optics, Gaussian sigma px
    double flicker = 0.015;        // lamp: slow swing and frame-to-frame jitter, relative
    double electronsPerGrey = 4.0; // shot noise: variance = grey / electronsPerGrey
    double readNoise = 1.2;        // grey SD
};

// Cells as intervals [a, b) along the vessel in the plasma's own frame, sorted.
struct Cells {
    std::vector<double> a, b;
    // The length of [from, to) that cells cover.
    double covered(double from, double to) const {
        double sum = 0.0;
        auto it = std::upper_bound(b.begin(), b.end(), from); // first cell ending after from
        for (size_t i = size_t(it - b.begin()); i < a.size() && a[i] < to; ++i)
            sum += std::min(b[i], to) - std::max(a[i], from);
        return sum;
    }
};

class LineScanMovie {
public:
    explicit LineScanMovie(const MovieSpec& spec);

    const MovieSpec& spec() const { return m_spec; }
    // The true cell speed along the vessel over the rows gap frames apart ending at f.
    double speedOver(int f, int gap) const {
        return (m_spec.flow.displacement(f) - m_spec.flow.displacement(f - gap)) / gap;
    }
    // The mean speed from the first frame to the last: what a perfect method reports.
    double meanSpeed() const {
        return (m_spec.flow.displacement(m_spec.frames - 1) - m_spec.flow.displacement(0)) /
               (m_spec.frames - 1);
    }

    // The mean speed over the frames that move, px/frame: what a method that sets the
    // still rows aside reports of a flow that stops (not of one that reverses). An ease
    // counts as moving.
    double movingSpeed() const {
        const int last = m_spec.frames - 1;
        int moving = 0;
        for (int f = 1; f <= last; ++f)
            moving += m_spec.flow.still(f - 0.5) ? 0 : 1;
        return moving > 0 ? (m_spec.flow.displacement(last) - m_spec.flow.displacement(0)) / moving : 0.0;
    }
    // Frames in which the cells stand.
    int stillFrames() const {
        int n = 0;
        for (int f = 0; f < m_spec.frames; ++f)
            n += m_spec.flow.still(f) ? 1 : 0;
        return n;
    }

    // Frame f as width x height grey bytes, row after row.
    std::vector<uint8_t> frame(int f);

private:
    // Each pixel is the mean of kSub x kSub sub-pixels.
    static constexpr int kSub = 4;
    static constexpr double kStep = 1.0 / kSub;
    struct Sub {
        double u = 0.0, d = 0.0; // along the vessel, and off its centreline
    };
    void placeSubPixels();
    double transmission(double w, double d, double step) const;
    void makeSkin(std::mt19937& gen);
    void makeCells(std::mt19937& gen);
    void blur(std::vector<double>& img, double sigma) const;
    double gaussian();

    static constexpr size_t kDeviates = size_t(1) << 16;
    MovieSpec m_spec;
    std::vector<double> m_skin;
    Cells m_cells;
    std::vector<size_t> m_lumen; // pixels the lumen may reach, row after row
    std::vector<Sub> m_subs;     // their sub-pixels, kSub * kSub a pixel, in that order
    std::vector<double> m_gain;
    std::vector<double> m_deviates;
    uint64_t m_pick = 0;
};

// The three vessels of the tests, each 160 px long, in images that hold them.
inline MovieSpec straightVesselFrom(int width, int height, Point start, double angle) {
    MovieSpec s;
    s.width = width, s.height = height;
    s.vessel.shape = Vessel::Shape::straight;
    s.vessel.start = start;
    s.vessel.angle = angle;
    s.vessel.length = 160.0;
    return s;
}

inline MovieSpec straightVessel() {
    return straightVesselFrom(200, 48, {20.0, 24.0}, 0.0);
}

// About 30 degrees, down to the right.
inline MovieSpec inclinedVessel() {
    return straightVesselFrom(180, 120, {18.0, 16.0}, 0.52);
}

inline MovieSpec curvedVessel() {
    MovieSpec s;
    s.width = 200, s.height = 64;
    s.vessel.shape = Vessel::Shape::arc;
    s.vessel.centre = {100.0, 150.0};
    s.vessel.radius = 125.0;
    s.vessel.startAngle = -std::numbers::pi / 2 - 0.64; // up-left of the top, running right
    s.vessel.length = 160.0;
    return s;
}

} // namespace synth
