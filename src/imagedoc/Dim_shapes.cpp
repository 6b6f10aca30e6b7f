// Circles, rectangles and polygons: boxes, areas, areas inside the ROI, centres
// and drawing.

#include <cmath>
#include <new>
#include <numbers>

#include "imagedoc/Dim.h"
#include "imagedoc/DimMath.h"

IMPLEMENT_SERIAL(CDimCircle, CDim, 1)
IMPLEMENT_SERIAL(CDimRect, CDim, 1)
IMPLEMENT_SERIAL(CDimPolygon, CDim, 1)

namespace {

// Width times height in reals: the product of two 32-bit spans does not fit 32 bits.
double boxArea(const CRect& r) {
    return (double(r.bottom) - r.top) * (double(r.right) - r.left);
}

CRect normalised(CRect r) {
    r.NormalizeRect();
    return r;
}

// What the two-point shapes draw: the marker at the first point and the box, which is
// drawn even while it is all zero.
CRect markerAndBox(const std::vector<CPoint>& points, const CRect& box) {
    if (points.empty()) return CRect();
    dimmath::Extent extent;
    extent.add(points[0], 3);
    extent.add(box);
    return extent.rect();
}

} // namespace

// ---- circle

CDimCircle::CDimCircle(CPoint start) {
    CDimCircle::AddPoint(start);
}

int32_t CDimCircle::AddPoint(CPoint p) {
    return addShapePoint(p);
}

CDimCircle* CDimCircle::Clone() const {
    return static_cast<CDimCircle*>(copyInto(new CDimCircle));
}

void CDimCircle::Recalc() {
    box.SetRectEmpty();
    if (points.size() != 2) return;
    double cx, cy;
    chordMidpoint(&cx, &cy);
    const double r = GetDistance(0, 1, 1.0, 1.0) * 0.5;
    using dimmath::truncated;
    box = CRect(truncated(cx - r), truncated(cy - r), truncated(cx + r), truncated(cy + r));
}

double CDimCircle::GetArea(double sx, double sy) const {
    if (points.size() != 2) return 0.0;
    const double r = GetDistance(0, 1, 1.0, 1.0) * 0.5;
    return r * r * sx * sy * std::numbers::pi;
}

double CDimCircle::GetAreaInROI(const CRect& roi, bool circular, double sx, double sy) const {
    if (points.size() != 2) return 0.0;
    CRect common;
    if (!common.IntersectRect(box, roi)) return 0.0;
    if (circular) {
        // A circle belongs to a circular ROI when its centre lies inside the ROI's
        // circle, as a counting point there would: a cell half in, half out is
        // counted on one side only.
        double x, y;
        GetCentre(&x, &y);
        const double dx = x - double((int64_t(roi.left) + roi.right) / 2);
        const double dy = y - double((int64_t(roi.top) + roi.bottom) / 2);
        const double r = (double(roi.right) - roi.left) * 0.5;
        if (dx * dx + dy * dy > r * r) return 0.0;
    }
    return GetArea(sx, sy);
}

CPoint CDimCircle::GetCentre(double* x, double* y) const {
    return points.size() >= 2 ? chordMidpoint(x, y) : CDim::GetCentre(x, y);
}

CPoint CDimCircle::GetCentre() const {
    return points.size() >= 2 ? chordMidpoint(nullptr, nullptr) : CDim::GetCentre();
}

CRect CDimCircle::StrokeBounds() const {
    return markerAndBox(points, box);
}

void CDimCircle::DrawShape(CDimCanvas& dc, bool) const {
    if (points.empty()) return;
    DrawPointMarker(dc, 0);
    dc.Ellipse(box);
}

// ---- rectangle

CDimRect::CDimRect(CPoint start) {
    CDimRect::AddPoint(start);
}

int32_t CDimRect::AddPoint(CPoint p) {
    return addShapePoint(p);
}

CDimRect* CDimRect::Clone() const {
    return static_cast<CDimRect*>(copyInto(new CDimRect));
}

void CDimRect::Recalc() {
    box.SetRectEmpty();
    if (points.size() == 2) box = CRect(points[0].x, points[0].y, points[1].x, points[1].y);
}

// A rectangle drawn up or left measures as the same rectangle drawn down and right.
double CDimRect::GetArea(double sx, double sy) const {
    if (points.size() != 2) return 0.0;
    return boxArea(normalised(box)) * sx * sy;
}

double CDimRect::GetAreaInROI(const CRect& roi, bool, double sx, double sy) const {
    if (points.size() != 2) return 0.0;
    CRect common;
    if (!common.IntersectRect(normalised(box), roi)) return 0.0;
    return boxArea(common) * sx * sy;
}

CPoint CDimRect::GetCentre(double* x, double* y) const {
    if (points.size() < 2) return CDim::GetCentre(x, y);
    chordMidpoint(x, y);
    return GetCentre();
}

CPoint CDimRect::GetCentre() const {
    if (points.size() < 2) return CDim::GetCentre();
    return CPoint(int32_t((int64_t(box.left) + box.right) / 2), int32_t((int64_t(box.top) + box.bottom) / 2));
}

CRect CDimRect::StrokeBounds() const {
    return markerAndBox(points, box);
}

void CDimRect::DrawShape(CDimCanvas& dc, bool) const {
    if (points.empty()) return;
    DrawPointMarker(dc, 0);
    dc.Rectangle(box);
}

// ---- polygon

CDimPolygon::CDimPolygon(CPoint start) {
    CDimPolygon::AddPoint(start);
}

CDimPolygon* CDimPolygon::Clone() const {
    return static_cast<CDimPolygon*>(copyInto(new CDimPolygon));
}

void CDimPolygon::Close() {
    if (points.size() > 2 && points.back() != points.front()) {
        try {
            points.push_back(points.front());
        } catch (const std::bad_alloc&) {
            // stays open; its area counts the ring without the repeat either way
        }
    }
}

double CDimPolygon::GetArea(double sx, double sy) const {
    if (points.size() <= 1) return 0.0;
    // The shoelace sum over the ring without its closing repeat. Products of 32-bit
    // coordinates are exact in doubles for any image size.
    const size_t m = points.size() - 1;
    double s = 0.0;
    for (size_t i = 0; i < m; ++i) {
        const CPoint a = points[i], b = points[(i + 1) % m];
        s += (double(a.y) + b.y) * (double(a.x) - b.x);
    }
    return std::fabs(s) * sx * sy * 0.5;
}

double CDimPolygon::GetAreaInROI(const CRect& roi, bool circular, double sx, double sy) const {
    return AnyPointInROI(roi, circular) ? GetArea(sx, sy) : 0.0;
}

CPoint CDimPolygon::GetCentre(double* x, double* y) const {
    // One point (a polygon just begun) is its own centre.
    if (points.size() < 2) return CDim::GetCentre(x, y);
    const size_t m = points.size() - 1;
    int64_t sumX = 0, sumY = 0;
    for (size_t i = 0; i < m; ++i) {
        sumX += points[i].x;
        sumY += points[i].y;
    }
    if (x) *x = double(sumX) / double(m);
    if (y) *y = double(sumY) / double(m);
    return CPoint(int32_t(sumX / int64_t(m)), int32_t(sumY / int64_t(m)));
}

CPoint CDimPolygon::GetCentre() const {
    return GetCentre(nullptr, nullptr);
}

void CDimPolygon::DrawShape(CDimCanvas& dc, bool markers) const {
    if (points.empty()) return;
    CDim::DrawShape(dc, markers);
    dc.LineTo(points[0]);
}
