// Clipping to the region of interest: segments to rectangles (Cohen-Sutherland on
// integers) and to the ROI circle, lengths inside the ROI and cutting items to it.
//
// The arithmetic runs on 64 bits with 128-bit products, so that any pair of
// 32-bit points gives the result the formulas give, without overflow.

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "imagedoc/Dim.h"
#include "imagedoc/DimMath.h"

namespace {

struct P64 {
    int64_t x, y;
};

struct Box64 {
    int64_t left, top, right, bottom;
};

enum : unsigned { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8 };

unsigned outcode(const P64& p, const Box64& r) {
    unsigned code = 0;
    if (p.x < r.left) code |= kLeft;
    if (p.y < r.top) code |= kTop;
    if (p.x > r.right) code |= kRight;
    if (p.y > r.bottom) code |= kBottom;
    return code;
}

// v + dv * num / den, the division truncated toward zero. den is 0 only when the
// point already lies on the edge (num is 0 too): it stays.
int64_t along(int64_t v, int64_t dv, int64_t num, int64_t den) {
    if (den == 0) return v;
    return v + int64_t(__int128(dv) * num / den);
}

bool clipToBox(P64& a, P64& b, const Box64& r) {
    // The first codes treat right and bottom as outside; the cut uses the edges as given.
    const Box64 inner{r.left, r.top, r.right - 1, r.bottom - 1};
    unsigned ca = outcode(a, inner), cb = outcode(b, inner);
    bool swapped = false;
    while (ca | cb) {
        if (ca & cb) return false;
        if (ca == 0) {
            std::swap(a, b);
            std::swap(ca, cb);
            swapped = !swapped;
        }
        if (ca & kLeft) {
            a.y = along(a.y, b.y - a.y, r.left - a.x, b.x - a.x);
            a.x = r.left;
        } else if (ca & kTop) {
            a.x = along(a.x, b.x - a.x, r.top - a.y, b.y - a.y);
            a.y = r.top;
        } else if (ca & kRight) {
            a.y = along(a.y, b.y - a.y, r.right - a.x, b.x - a.x);
            a.x = r.right;
        } else {
            a.x = along(a.x, b.x - a.x, r.bottom - a.y, b.y - a.y);
            a.y = r.bottom;
        }
        ca = outcode(a, r);
    }
    if (swapped) std::swap(a, b);
    return true;
}

// The clipped points lie between the ends they came from, so they fit again.
CPoint narrow(const P64& p) {
    return CPoint(int32_t(p.x), int32_t(p.y));
}

P64 roiCentre(const CRect& roi) {
    return {(int64_t(roi.left) + roi.right) / 2, (int64_t(roi.top) + roi.bottom) / 2};
}

// Point tests take the radius from the height.
bool insideRoiCircle(CPoint p, const CRect& roi) {
    const P64 c = roiCentre(roi);
    const double dx = double(p.x - c.x), dy = double(p.y - c.y);
    const double r = (double(roi.bottom) - roi.top) * 0.5;
    return dx * dx + dy * dy <= r * r;
}

bool pointInRoi(CPoint p, const CRect& roi, bool circular) {
    return roi.PtInRect(p) && (!circular || insideRoiCircle(p, roi));
}

} // namespace

bool ClipLineToRect(CPoint& a, CPoint& b, const CRect& rect) {
    P64 pa{a.x, a.y}, pb{b.x, b.y};
    const bool inside = clipToBox(pa, pb, {rect.left, rect.top, rect.right, rect.bottom});
    a = narrow(pa);
    b = narrow(pb);
    return inside;
}

bool ClipLineToEllipse(CPoint& a, CPoint& b, const CRect& rect, bool circular) {
    if (!circular) return ClipLineToRect(a, b, rect);
    if (a.x == b.x && (a.x > rect.right || a.x < rect.left)) return false;
    const P64 c = roiCentre(rect);
    const double r = (double(rect.right) - rect.left) * 0.5;
    P64 pa{a.x - c.x, a.y - c.y}, pb{b.x - c.x, b.y - c.y};
    // The line A x + B y + C = 0 through both points.
    const int64_t A = pa.y - pb.y, B = pb.x - pa.x;
    const double C = double(__int128(pa.x) * pb.y - __int128(pb.x) * pa.y);
    const double D = double(A) * double(A) + double(B) * double(B);
    if (D * r * r <= C * C) return false; // misses or touches the circle, or has no length
    // The chord: the foot of the perpendicular from the centre, plus and minus the half chord.
    const double x0 = -C * A / D, y0 = -C * B / D;
    const double m = std::sqrt((r * r - C * C / D) / D);
    const int64_t ex1 = sampleconv::truncToInt64(x0 + m * B), ey1 = sampleconv::truncToInt64(y0 - m * A);
    const int64_t ex2 = sampleconv::truncToInt64(x0 - m * B), ey2 = sampleconv::truncToInt64(y0 + m * A);
    Box64 box{std::min(ex1, ex2), std::min(ey1, ey2), std::max(ex1, ex2), std::max(ey1, ey2)};
    if (box.left == box.right) {
        --box.left;
        ++box.right;
    }
    if (box.top == box.bottom) {
        --box.top;
        ++box.bottom;
    }
    if (!clipToBox(pa, pb, box)) return false;
    a = narrow({pa.x + c.x, pa.y + c.y});
    b = narrow({pb.x + c.x, pb.y + c.y});
    return true;
}

double CDim::GetLengthInROI(const CRect& roi, bool circular, double sx, double sy) const {
    double sum = 0.0;
    for (size_t k = 1; k < points.size(); ++k) {
        CPoint a = points[k - 1], b = points[k];
        if (ClipLineToEllipse(a, b, roi, circular)) sum += dimmath::stepLength(a, b, sx, sy);
    }
    return sum;
}

bool CDim::IsPointInROI(int32_t i, const CRect& roi, bool circular) const {
    if (i < 0 || i >= pointCount()) return false;
    return pointInRoi(points[size_t(i)], roi, circular);
}

bool CDim::AnyPointInROI(const CRect& roi, bool circular) const {
    for (int32_t i = 0; i < pointCount(); ++i)
        if (IsPointInROI(i, roi, circular)) return true;
    return false;
}

bool CDim::IntersectsROI(const CRect& roi, bool circular) const {
    if (points.empty()) return false;
    if (points.size() == 1) return circular ? insideRoiCircle(points[0], roi) : roi.PtInRect(points[0]);
    for (size_t k = 1; k < points.size(); ++k) {
        CPoint a = points[k - 1], b = points[k];
        if (ClipLineToEllipse(a, b, roi, circular)) return true;
    }
    return false;
}

bool CDim::ClipToROI(const CRect& roi, bool circular) {
    if (!IntersectsROI(roi, circular)) return false;
    if (points.size() == 1) return true;
    // Every segment that survives brings its cut ends: the entry point goes before
    // the segment's start, the exit point after it, and the points outside go below.
    // Built in one pass rather than by inserting into the array.
    bool result = false;
    std::vector<CPoint> cut;
    try {
        cut.reserve(points.size());
        cut.push_back(points[0]);
        for (size_t k = 1; k < points.size(); ++k) {
            CPoint a = points[k - 1], b = points[k];
            if (ClipLineToEllipse(a, b, roi, circular)) {
                result = true;
                if (a != points[k - 1]) cut.insert(cut.end() - 1, a);
                if (b != points[k]) cut.push_back(b);
            }
            cut.push_back(points[k]);
        }
    } catch (const std::bad_alloc&) {
        return true; // the item meets the ROI; it stays whole
    }
    if (result) {
        using dimmath::wrapAdd;
        const CRect wider(wrapAdd(roi.left, -1), wrapAdd(roi.top, -1), wrapAdd(roi.right, 1),
                          wrapAdd(roi.bottom, 1));
        std::erase_if(cut, [&](CPoint p) { return !pointInRoi(p, wider, circular); });
        points = std::move(cut);
    }
    Recalc();
    return result;
}
