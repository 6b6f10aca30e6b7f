#pragma once
// Arithmetic of the dimensions on integer pixels. Points come from files, so no
// coordinate may lead to undefined behaviour: sums wrap as 32-bit integers do on
// the Windows side, and reals are truncated by the one conversion rule.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "platform/framework/Geometry.h"
#include "signal/SampleConvert.h"

namespace dimmath {

// A real converted to an integer by dropping the fraction.
inline int32_t truncated(double v) {
    return fromDouble<int32_t>(v);
}

inline int32_t wrap(int64_t v) {
    return int32_t(uint32_t(uint64_t(v)));
}

inline int32_t wrapAdd(int32_t v, int64_t d) {
    return wrap(int64_t(v) + d);
}

// Calibrated length of the step from a to b.
inline double stepLength(CPoint a, CPoint b, double sx, double sy) {
    const double dx = (double(b.x) - a.x) * sx, dy = (double(b.y) - a.y) * sy;
    return std::sqrt(dx * dx + dy * dy);
}

// The least and greatest coordinates of what a dimension draws, gathered in 64 bits.
class Extent {
public:
    // p with marker arms of the given reach about it (0: the point alone). Arms drawn
    // with wrapAdd past the end of the range come out at its other end.
    void add(CPoint p, int32_t reach = 0) {
        include(int64_t(p.x) - reach, int64_t(p.y) - reach);
        include(int64_t(p.x) + reach, int64_t(p.y) + reach);
    }
    // Both corners of a box, whichever way round it was drawn.
    void add(const CRect& box) {
        include(box.left, box.top);
        include(box.right, box.bottom);
    }
    // Right and bottom inclusive; the whole range once an arm wrapped; empty when
    // nothing was added.
    CRect rect() const {
        if (m_left > m_right) return CRect();
        constexpr int64_t lo = INT32_MIN, hi = INT32_MAX;
        if (m_left < lo || m_top < lo || m_right > hi || m_bottom > hi)
            return CRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
        return CRect(int32_t(m_left), int32_t(m_top), int32_t(m_right), int32_t(m_bottom));
    }

private:
    void include(int64_t x, int64_t y) {
        m_left = std::min(m_left, x);
        m_right = std::max(m_right, x);
        m_top = std::min(m_top, y);
        m_bottom = std::max(m_bottom, y);
    }
    int64_t m_left = INT64_MAX, m_top = INT64_MAX, m_right = INT64_MIN, m_bottom = INT64_MIN;
};

} // namespace dimmath
