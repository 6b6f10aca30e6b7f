// The dimension base: points, lengths, angles, moves, centres, perpendiculars,
// drawing and the record shared by every class.

#include "imagedoc/Dim.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "imagedoc/DimMath.h"

// Implements the base dimension over its point vector: the shared archive record, point editing,
// lengths and angles in calibrated units, moves, rotation, scaling, copies, perpendiculars and
// drawing. Point edits and transforms end in the virtual Recalc so that a derived class can
// rebuild what it derives from the points; here Recalc and Close do nothing. Draw asks the canvas
// whether StrokeBounds and the text can show, sets the pen, and hands the outline to the virtual
// DrawShape.
IMPLEMENT_SERIAL(CDim, CObject, 1)

CDim::CDim(CPoint start) {
    // The qualified call names the base AddPoint; during construction a derived override could not
    // run anyway.
    CDim::AddPoint(start);
}

// ---- record

void CDim::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << kRecordVersion << colour << width << label;
        ar.WriteCount(uint32_t(points.size()));
        for (const CPoint& p : points)
            ar << p;
    } else {
        uint32_t version;
        ar >> version;
        // The oldest record carries no colour, width or label, so width keeps its current value;
        // versions 1 and 2 carry colour and width but no label.
        if (version == kOldestRecord) {
            colour = RGB(255, 0, 0);
        } else {
            ar >> colour >> width;
            if (version > 2) ar >> label;
        }
        const uint32_t n = ar.ReadCount();
        // Passes the archive the bytes the n points take, eight each, before a vector of n is
        // sized.
        ar.require(uint64_t(n) * 8); // x and y, 32 bits each
        std::vector<CPoint> read(n);
        for (CPoint& p : read)
            ar >> p;
        // Points are read into a separate vector, so the item's points are replaced only once all
        // n have been read.
        points = std::move(read);
    }
    // Both storing and loading end here, as the record rule requires.
    Close();
    Recalc();
}

// ---- points

void CDim::GetPoint(int32_t i, CPoint* out) const {
    if (out && i >= 0 && i < pointCount()) *out = points[size_t(i)];
}

int32_t CDim::AddPoint(CPoint p) {
    try {
        points.push_back(p);
    } catch (const std::bad_alloc&) {
        // A failed push_back leaves the vector as it was, and Recalc is skipped.
        return -1;
    }
    Recalc();
    return pointCount() - 1;
}

// With no points the first gets 0; with one, the second is added and -1 says the shape is
// complete; with two, nothing is added.
int32_t CDim::addShapePoint(CPoint p) {
    const size_t n = points.size();
    if (n >= 2) return -1;
    try {
        points.push_back(p);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    Recalc();
    return n == 0 ? 0 : -1;
}

int32_t CDim::RemovePoint(int32_t i) {
    // An index out of range removes nothing and skips Recalc, but the count is still returned.
    if (i >= 0 && i < pointCount()) {
        points.erase(points.begin() + i);
        Recalc();
    }
    return pointCount();
}

void CDim::RemoveAllPoints() {
    points.clear();
    Recalc();
}

void CDim::Close() {}

void CDim::Recalc() {}

// ---- lengths and angles

double CDim::GetLength(double sx, double sy) const {
    return GetLengthBetween(0, pointCount() - 1, sx, sy);
}

double CDim::GetLengthX(double sx) const {
    double sum = 0.0;
    // Absolute steps, so a path that doubles back counts both ways: x of 0, 10, 4 with sx 1 gives
    // 16.
    for (size_t k = 1; k < points.size(); ++k)
        sum += std::fabs((double(points[k].x) - points[k - 1].x) * sx);
    return sum;
}

double CDim::GetLengthY(double sy) const {
    double sum = 0.0;
    for (size_t k = 1; k < points.size(); ++k)
        sum += std::fabs((double(points[k].y) - points[k - 1].y) * sy);
    return sum;
}

double CDim::GetLengthBetween(int32_t i, int32_t j, double sx, double sy) const {
    // Indices are clamped into range; if i is then not below j the loop is empty and the sum 0.
    if (i < 0) i = 0;
    if (j >= pointCount()) j = pointCount() - 1;
    double sum = 0.0;
    for (int32_t k = i + 1; k <= j; ++k)
        sum += dimmath::stepLength(points[size_t(k - 1)], points[size_t(k)], sx, sy);
    return sum;
}

double CDim::GetDistance(int32_t i, int32_t j, double sx, double sy) const {
    if (i < 0 || j < 0 || i >= pointCount() || j >= pointCount()) return 0.0;
    return dimmath::stepLength(points[size_t(i)], points[size_t(j)], sx, sy);
}

double CDim::GetAngle(int32_t i, int32_t j, double sx, double sy) const {
    if (i < 0 || j < 0 || i >= pointCount() || j >= pointCount()) return 0.0;
    const CPoint a = points[size_t(i)], b = points[size_t(j)];
    // With y downward, a at (0,0) and b at (0,10) give +pi/2, pointing down the image.
    return std::atan2((double(b.y) - a.y) * sy, (double(b.x) - a.x) * sx);
}

double CDim::GetArea(double, double) const {
    return 0.0;
}

double CDim::GetAreaInROI(const CRect&, bool, double, double) const {
    return 0.0;
}

void CDim::GetPointAtDistance(int32_t distance, CPoint* out) const {
    const double length = GetLength(1.0, 1.0);
    // An item without length has every point at its start.
    GetPointAtFraction(length > 0.0 ? distance / length : 0.0, out);
}

void CDim::GetPointAtFraction(double t, CPoint* out) const {
    if (out == nullptr || points.empty()) return;
    const CPoint first = points.front(), last = points.back();
    if (points.size() == 1) {
        *out = first;
        return;
    }
    *out = CPoint(dimmath::truncated(t * (double(last.x) - first.x) + first.x),
                  dimmath::truncated(t * (double(last.y) - first.y) + first.y));
}

bool CDim::HitFirstPoint(CPoint p) const {
    if (points.empty()) return false;
    // Within three pixels on each axis, the size of a point marker; 64-bit differences cannot
    // overflow.
    return std::llabs(int64_t(p.x) - points[0].x) <= 3 && std::llabs(int64_t(p.y) - points[0].y) <= 3;
}

bool CDim::IsInRect(const CRect& rect) const {
    if (points.empty()) return false;
    for (const CPoint& p : points)
        if (!rect.PtInRect(p)) return false;
    return true;
}

// ---- moving

void CDim::MoveTo(CPoint target) {
    if (points.empty()) return;
    // The offset that takes point 0 to the target is added to every point, so the shape keeps its
    // form.
    const int64_t dx = int64_t(target.x) - points[0].x, dy = int64_t(target.y) - points[0].y;
    for (CPoint& p : points)
        p = CPoint(dimmath::wrapAdd(p.x, dx), dimmath::wrapAdd(p.y, dy));
    Recalc();
}

void CDim::Rotate(double angle, double cx, double cy) {
    const double c = std::cos(angle), s = std::sin(angle);
    for (CPoint& p : points) {
        const double dx = p.x - cx, dy = p.y - cy;
        // For angle pi/2 a point one pixel right of the centre moves one pixel up, which is
        // anticlockwise on screen.
        p = CPoint(dimmath::truncated(dx * c + dy * s + cx), dimmath::truncated(dy * c + cy - dx * s));
    }
    Recalc();
}

void CDim::Scale(int32_t num, int32_t den) {
    if (den == 0) return; // no scale at all rather than a division by zero
    for (CPoint& p : points)
        p = CPoint(dimmath::wrap(int64_t(p.x) * num / den), dimmath::wrap(int64_t(p.y) * num / den));
    Recalc();
}

// ---- copies, centres, perpendiculars

CDim* CDim::copyInto(CDim* copy) const {
    copy->colour = colour;
    copy->width = width;
    copy->label = label;
    // Each point goes through the copy's own AddPoint, so two-point shapes apply their rule.
    for (const CPoint& p : points)
        copy->AddPoint(p);
    copy->Recalc();
    return copy;
}

CDim* CDim::Clone() const {
    return copyInto(new CDim);
}

CPoint CDim::GetCentre(double* x, double* y) const {
    // The qualified call keeps the base centre, point 0, whatever a subclass overrides.
    const CPoint p = CDim::GetCentre();
    if (x) *x = p.x;
    if (y) *y = p.y;
    return p;
}

CPoint CDim::GetCentre() const {
    return points.empty() ? CPoint() : points[0];
}

CPoint CDim::chordMidpoint(double* x, double* y) const {
    const CPoint first = points.front(), last = points.back();
    if (x) *x = (double(last.x) - first.x) * 0.5 + first.x;
    if (y) *y = (double(last.y) - first.y) * 0.5 + first.y;
    // Halving the 64-bit difference avoids overflowing first plus last; x 1 to 4 gives 2 here
    // while x receives 2.5.
    return CPoint(int32_t(first.x + (int64_t(last.x) - first.x) / 2),
                  int32_t(first.y + (int64_t(last.y) - first.y) / 2));
}

CDimLine* CDim::CreatePerpendicular(int32_t length) const {
    auto* line = new CDimLine(CPoint(0, 0));
    line->colour = colour;
    if (points.size() >= 2) {
        const double pathLength = GetLength(1.0, 1.0);
        // A chord of no length gives its own (zero) length rather than infinity.
        const double f = length > 0 && pathLength > 0.0 ? length / pathLength : 1.0;
        const CPoint first = points.front(), last = points.back();
        const double dx = double(last.x) - first.x, dy = double(last.y) - first.y;
        const double mx = (double(first.x) + last.x) * 0.5, my = (double(first.y) + last.y) * 0.5;
        // Replaces the constructor's (0,0) point rather than adding one; with fewer than two
        // points the line keeps only that point.
        line->points[0] =
            CPoint(dimmath::truncated(mx - f * dy * 0.5), dimmath::truncated(my + f * dx * 0.5));
        line->AddPoint(CPoint(dimmath::truncated(mx + f * dy * 0.5), dimmath::truncated(my - f * dx * 0.5)));
    }
    line->Recalc();
    return line;
}

void CDim::MakePerpendiculars(CDim* a, CDim* b) const {
    if (points.size() < 2 || a == nullptr || b == nullptr) return;
    const CPoint first = points.front(), last = points.back();
    const int64_t dx = int64_t(last.x) - first.x, dy = int64_t(last.y) - first.y;
    a->RemoveAllPoints();
    b->RemoveAllPoints();
    a->AddPoint(first);
    // (-dy, dx) and (dy, -dx) turn the chord a quarter turn each way at full chord length: chord
    // (0,0) to (10,0) sends a to (0,10) and b to (0,-10).
    a->AddPoint(CPoint(dimmath::wrapAdd(first.x, -dy), dimmath::wrapAdd(first.y, dx)));
    b->AddPoint(first);
    b->AddPoint(CPoint(dimmath::wrapAdd(first.x, dy), dimmath::wrapAdd(first.y, -dx)));
}

double CDim::LengthToChord() const {
    return 0.0;
}

double CDim::Tortuosity(const TortuositySettings&, double, double, int32_t* bends) const {
    if (bends) *bends = 0;
    return 0.0;
}

// ---- drawing

void CDim::Draw(CDimCanvas& dc, bool highlight, const char* text) const {
    if (points.empty()) return;
    // Without text nothing is drawn as text, the label included.
    const std::string shown = text ? std::string(text) + "\n" + label : std::string();
    // An item the canvas cannot show (outside the part being painted) costs no drawing.
    if (!dc.Shows(StrokeBounds(), points[0], shown)) return;
    // Selected and highlighted items share the dotted pen.
    dc.SetPen(colour, selected || highlight ? CDimCanvas::dotted : CDimCanvas::solid);
    if (text) dc.TextAt(points[0], shown, colour);
    DrawShape(dc, highlight);
}

void CDim::DrawPointMarker(CDimCanvas& dc, int32_t i) const {
    if (i < 0 || i >= pointCount()) return;
    const CPoint p = points[size_t(i)];
    using dimmath::wrapAdd;
    dc.MoveTo(CPoint(wrapAdd(p.x, -3), p.y));
    dc.LineTo(CPoint(wrapAdd(p.x, 3), p.y));
    dc.MoveTo(CPoint(p.x, wrapAdd(p.y, -3)));
    dc.LineTo(CPoint(p.x, wrapAdd(p.y, 3)));
    dc.MoveTo(p);
}

CRect CDim::StrokeBounds() const {
    // The lines join the points; each point may carry a marker of three pixels each way.
    dimmath::Extent extent;
    for (const CPoint& p : points)
        extent.add(p, 3);
    return extent.rect();
}

void CDim::DrawShape(CDimCanvas& dc, bool markers) const {
    if (points.empty()) return;
    // The marker ends with a move back to point 0, so the first LineTo starts there.
    DrawPointMarker(dc, 0);
    for (int32_t k = 1; k < pointCount(); ++k) {
        dc.LineTo(points[size_t(k)]);
        // Each marker also ends on its own point, keeping the polyline continuous.
        if (markers) DrawPointMarker(dc, k);
    }
}
