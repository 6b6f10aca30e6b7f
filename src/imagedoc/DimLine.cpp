// Lines and polylines: the width envelope with mitre joints, the length-to-chord
// ratio, tortuosity and drawing.

#include <cmath>
#include <new>
#include <numbers>

#include "imagedoc/Dim.h"
#include "imagedoc/DimMath.h"
#include "imagedoc/DimSettings.h"
#include "platform/base/Log.h"

IMPLEMENT_SERIAL(CDimLine, CDim, 1)

namespace {

using dimmath::truncated;

// One side of a segment's envelope, in coordinates with Y = -y (upward):
// Y = s X + b, or the vertical X = x.
struct OffsetLine {
    bool vertical = false;
    double x = 0.0;
    double s = 0.0;
    double b = 0.0;
};

// The left and right offset lines of the segment from `from` to `to`, at h from it.
void offsetLines(CPoint from, CPoint to, double h, OffsetLine& left, OffsetLine& right) {
    const double dx = double(to.x) - from.x, dY = double(from.y) - to.y;
    if (dx != 0.0 && dY != 0.0) {
        const double s = dY / dx, b = -double(to.y) - to.x * s;
        const double u = h / std::cos(std::atan2(dY, dx));
        left = {false, 0.0, s, b + u};
        right = {false, 0.0, s, b - u};
    } else if (dY == 0.0) {
        const double u = dx > 0.0 ? h : -h;
        left = {false, 0.0, 0.0, -double(to.y) + u};
        right = {false, 0.0, 0.0, -double(to.y) - u};
    } else {
        const double u = dY > 0.0 ? h : -h;
        left = {true, double(to.x) - u};
        right = {true, double(to.x) + u};
    }
}

// The corner where the offset line of the earlier segment meets that of the later one at joint k.
CPoint corner(const OffsetLine& l1, const OffsetLine& l2, CPoint k) {
    double X, Y;
    if (l1.vertical && l2.vertical) {
        X = std::trunc(l1.x);
        Y = -double(k.y);
    } else if (l1.vertical) {
        X = std::trunc(l1.x);
        Y = std::trunc(X * l2.s + l2.b);
    } else if (l2.vertical) {
        X = std::trunc(l2.x);
        Y = std::trunc(X * l1.s + l1.b);
    } else if (std::fabs(l1.s) <= 1.0) {
        // Intersect in X for flat lines, in Y for steep ones; parallel lines meet at the joint.
        X = std::fabs(l1.s - l2.s) <= 0.001 ? double(k.x) : (l2.b - l1.b) / (l1.s - l2.s);
        X = std::trunc(X);
        Y = std::trunc(X * l1.s + l1.b);
    } else {
        Y = std::fabs(l1.s - l2.s) <= 0.001 ? -double(k.y)
                                            : (l2.b - l2.s * l1.b / l1.s) / (1.0 - l2.s / l1.s);
        Y = std::trunc(Y);
        X = std::trunc((Y - l1.b) / l1.s);
    }
    return CPoint(truncated(X), truncated(-Y));
}

// The offset of the segment from a toward b: a + offset lies on the right of the travel on screen.
CSize offsetToward(CPoint a, CPoint b, double h) {
    const double t = std::atan2(double(a.y) - b.y, double(b.x) - a.x);
    return CSize(truncated(h * std::sin(t)), truncated(h * std::cos(t)));
}

CPoint plus(CPoint p, CSize o) {
    return CPoint(dimmath::wrapAdd(p.x, o.cx), dimmath::wrapAdd(p.y, o.cy));
}

CPoint minus(CPoint p, CSize o) {
    return CPoint(dimmath::wrapAdd(p.x, -int64_t(o.cx)), dimmath::wrapAdd(p.y, -int64_t(o.cy)));
}

} // namespace

CDimLine::CDimLine(CPoint start) {
    CDimLine::AddPoint(start);
}

CDimLine* CDimLine::Clone() const {
    return static_cast<CDimLine*>(copyInto(new CDimLine));
}

void CDimLine::Recalc() {
    outline.clear();
    bends.clear();
    const size_t n = points.size();
    if (width <= 1 || n < 2) return;
    try {
        outline.resize(2 * n);
    } catch (const std::bad_alloc&) {
        return; // drawn as a thin line
    }
    const double h = width * 0.5;
    const CSize start = offsetToward(points[0], points[1], h);
    outline[0] = plus(points[0], start);
    outline[1] = minus(points[0], start);
    const CSize end = offsetToward(points[n - 1], points[n - 2], h);
    outline[n] = plus(points[n - 1], end);
    outline[n + 1] = minus(points[n - 1], end);
    for (size_t k = 1; k + 1 < n; ++k) {
        OffsetLine left1, right1, left2, right2;
        offsetLines(points[k - 1], points[k], h, left1, right1);
        offsetLines(points[k], points[k + 1], h, left2, right2);
        outline[k + 1] = corner(left1, left2, points[k]);
        outline[2 * n - k] = corner(right1, right2, points[k]);
    }
}

CPoint CDimLine::GetCentre(double* x, double* y) const {
    return points.size() >= 2 ? chordMidpoint(x, y) : CDim::GetCentre(x, y);
}

CPoint CDimLine::GetCentre() const {
    return points.size() >= 2 ? chordMidpoint(nullptr, nullptr) : CDim::GetCentre();
}

double CDimLine::LengthToChord() const {
    if (points.size() <= 2) return 1.0;
    const double chord = GetDistance(0, pointCount() - 1, 1.0, 1.0);
    // A line that comes back to its start has no ratio: it adds nothing to a sum.
    if (!(chord > 0.0)) return 0.0;
    return GetLength(1.0, 1.0) / chord;
}

double CDimLine::Tortuosity(const TortuositySettings& set, double sx, double sy, int32_t* bendCount) const {
    const bool log = set.log;
    const double minAngle = set.minangle * std::numbers::pi / 180.0;
    const int32_t n = pointCount();
    bends.clear();
    int32_t count = 0;
    double sum = 0.0, total = 0.0;
    if (n <= 2) {
        if (bendCount) *bendCount = 0;
        return 0.0;
    }
    bends.push_back(points[0]);
    int32_t start = 0, lastBend = 0;
    double arc = 0.0, previous = GetAngle(0, 1, sx, sy);
    bool first = true, lastDirection = false;
    for (int32_t k = 1; k < n; ++k) {
        const double len = GetDistance(start, k, sx, sy);
        if (log) LogPrintf("%3i\t%3i\t%7.2f\t", k, start, len);
        if (len <= set.minlength && k < n - 1) {
            if (log) LogPrintf("\n");
            continue;
        }
        total += len;
        const double angle = GetAngle(start, k, sx, sy);
        double change = angle - previous;
        if (change > std::numbers::pi)
            change -= 2.0 * std::numbers::pi;
        else if (change < -std::numbers::pi)
            change += 2.0 * std::numbers::pi;
        if (log) LogPrintf("%7.2f\t%5.3f\t%5.3f\t%5.3f\t", total, angle, previous, change);
        if (std::fabs(change) > minAngle || k == n - 1) {
            const bool direction = change > 0.0;
            if (log) LogPrintf("%1i\t", int(direction));
            if (first) {
                first = false;
                lastDirection = direction;
            } else if (direction != lastDirection || k == n - 1) {
                // An arc ends at point start.
                if (log) LogPrintf("%7.2f\t", arc);
                const double chord = GetDistance(lastBend, start, sx, sy);
                // An arc back to where it began has no chord: it is no bend.
                if (arc > set.mincurvelength && chord > 0.0) {
                    ++count;
                    const double value = arc / chord - 1.0;
                    sum += value;
                    if (log) LogPrintf("%2i\t%5.2f\t%5.3f\t%5.3f\t", count, chord, value, sum);
                }
                try {
                    bends.push_back(points[size_t(start)]);
                } catch (const std::bad_alloc&) {
                    // the marks are only drawn; the measurement goes on
                }
                lastBend = start;
                arc = 0.0;
                lastDirection = direction;
            }
        }
        previous = angle;
        start = k;
        arc += len;
        if (log) LogPrintf("\n");
    }
    if (bendCount) *bendCount = count;
    return count > 1 && total > 0.0 ? (count - 1) * sum / total : 0.0;
}

CRect CDimLine::StrokeBounds() const {
    if (points.empty()) return CRect();
    dimmath::Extent extent;
    for (const CPoint& p : points)
        extent.add(p, 3);
    for (const CPoint& p : outline)
        extent.add(p);
    // The bend marks are diamonds of three pixels about their points.
    for (const CPoint& p : bends)
        extent.add(p, 3);
    return extent.rect();
}

void CDimLine::DrawShape(CDimCanvas& dc, bool markers) const {
    if (points.empty()) return;
    if (outline.empty()) {
        CDim::DrawShape(dc, markers);
    } else {
        DrawPointMarker(dc, 0);
        dc.MoveTo(outline[0]);
        for (size_t k = 1; k < outline.size(); ++k)
            dc.LineTo(outline[k]);
        dc.LineTo(outline[0]);
        if (markers)
            for (int32_t k = 1; k < pointCount(); ++k)
                DrawPointMarker(dc, k);
    }
    if (bends.empty()) return;
    dc.SetPen(colour >> 8, CDimCanvas::solid);
    using dimmath::wrapAdd;
    for (const CPoint& p : bends) {
        dc.MoveTo(CPoint(wrapAdd(p.x, -3), p.y));
        dc.LineTo(CPoint(p.x, wrapAdd(p.y, 3)));
        dc.LineTo(CPoint(wrapAdd(p.x, 3), p.y));
        dc.LineTo(CPoint(p.x, wrapAdd(p.y, -3)));
        dc.LineTo(CPoint(wrapAdd(p.x, -3), p.y));
    }
}
