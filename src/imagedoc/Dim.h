#pragma once
// Dimensions: the lines, polylines, counting points, circles, rectangles and
// polygons that users and the analysis commands lay over an image, in integer
// image pixels (y downward). Each measures itself in calibrated units (sx, sy:
// units per pixel), clips itself to the region of interest, moves, rotates,
// scales, draws itself through a CDimCanvas and stores itself in an archive.
//
// An ROI is a rectangle plus a circular flag; with the flag set it is the circle
// centred in the rectangle (integer halves), of radius half the height for point
// tests and half the width for segment clipping.
//
// The record (one for every class): u32 version (3 written), colour, width,
// label (from version 3), point count, points. Version 255 is the oldest form:
// points only, red. After reading and writing an item closes itself and
// rebuilds its envelope or box, which are never stored.

#include <cstdint>
#include <string>
#include <vector>

#include "imagecore/Kernels_PolylineSampler.h"
#include "imagedoc/DimCanvas.h"
#include "platform/framework/Archive.h"
#include "platform/framework/Geometry.h"
#include "platform/framework/Object.h"

class CDimLine;
struct TortuositySettings;

// Cohen-Sutherland clipping of the segment a-b to the rectangle (right and bottom
// exclusive for the tests, the edges as given for the cut); a and b keep the
// segment's direction. False when nothing of it lies inside (a and b may then be
// partly moved).
bool ClipLineToRect(CPoint& a, CPoint& b, const CRect& rect);
// ClipLineToRect, or with circular set, clipping to the circle centred in the
// rectangle with radius half its width. A segment that only touches the circle,
// or has no length, does not survive.
bool ClipLineToEllipse(CPoint& a, CPoint& b, const CRect& rect, bool circular);

// Also what the line sampler of the kernels walks along.
class CDim : public CObject, public CSampledPolyline {
    DECLARE_SERIAL(CDim)
public:
    static constexpr uint32_t kRecordVersion = 3;
    static constexpr uint32_t kOldestRecord = 255; // points only; the item becomes red

    CDim() = default;
    explicit CDim(CPoint start);

    void Serialize(CArchive& ar) override;

    // ---- virtual operations
    void GetPoint(int32_t i, CPoint* out) const override; // out unchanged for an index out of range
    // The new index; -1 when the array cannot grow (the item keeps its points).
    virtual int32_t AddPoint(CPoint p);
    double GetLength(double sx, double sy) const override;
    virtual double GetLengthX(double sx) const;
    virtual double GetLengthY(double sy) const;
    virtual double GetLengthInROI(const CRect& roi, bool circular, double sx, double sy) const;
    virtual double GetLengthBetween(int32_t i, int32_t j, double sx, double sy) const;
    virtual double GetDistance(int32_t i, int32_t j, double sx, double sy) const;
    // Radians, y downward; 0 for an index out of range.
    virtual double GetAngle(int32_t i, int32_t j, double sx, double sy) const;
    virtual double GetArea(double sx, double sy) const;
    virtual double GetAreaInROI(const CRect& roi, bool circular, double sx, double sy) const;
    // text (or null) is drawn at point 0 with the label on the line below it.
    virtual void Draw(CDimCanvas& dc, bool highlight, const char* text) const;
    virtual void DrawPointMarker(CDimCanvas& dc, int32_t i) const;
    // The new point count.
    virtual int32_t RemovePoint(int32_t i);
    virtual void RemoveAllPoints();
    virtual void GetPointAtDistance(int32_t distance, CPoint* out) const;
    // On the chord from the first to the last point.
    virtual void GetPointAtFraction(double t, CPoint* out) const;
    virtual bool HitFirstPoint(CPoint p) const;
    virtual bool IntersectsROI(const CRect& roi, bool circular) const;
    virtual bool IsInRect(const CRect& rect) const;
    virtual void MoveTo(CPoint target);
    virtual void Rotate(double angle, double cx, double cy);
    virtual void Recalc();
    // A new item of the same class, owned by the caller.
    CDim* Clone() const override;
    virtual CPoint GetCentre(double* x, double* y) const;
    virtual CPoint GetCentre() const;
    // A new two-point line of the given length (0: the chord's) through the middle
    // of the chord, at right angles to it; owned by the caller.
    virtual CDimLine* CreatePerpendicular(int32_t length) const;
    // a and b become lines from the first point at right angles to the chord, one to each side.
    virtual void MakePerpendiculars(CDim* a, CDim* b) const;
    virtual double LengthToChord() const;
    // Under the given thresholds (and log switch); 0 with no bends for all but lines.
    virtual double Tortuosity(const TortuositySettings& settings, double sx, double sy, int32_t* bends) const;
    virtual void Scale(int32_t num, int32_t den);
    // Cuts the item to the ROI; false (item unchanged) when it misses the ROI.
    virtual bool ClipToROI(const CRect& roi, bool circular);
    virtual bool AnyPointInROI(const CRect& roi, bool circular) const;
    virtual bool IsPointInROI(int32_t i, const CRect& roi, bool circular) const;
    virtual void Close();
    virtual void DrawShape(CDimCanvas& dc, bool markers) const;
    // The least and greatest coordinates (right and bottom inclusive) that any line of
    // Draw reaches, point markers, outline and box included, highlighted or not; the
    // text at point 0 is the canvas's to measure. Markers that wrap round the
    // coordinate range make it the whole range. Empty for an item without points.
    virtual CRect StrokeBounds() const;

    // What the line sampler reads.
    int32_t pointCount() const override { return int32_t(points.size()); }
    int32_t lineWidth() const override { return width; }

    COLORREF colour = 0; // pen and text
    std::string label;   // drawn below the item's number
    bool selected = false;
    std::vector<CPoint> points;
    int32_t width = 1; // pixels; only lines draw a width envelope

protected:
    // Colour, width, label and points (through AddPoint) into a new item, recalculated.
    CDim* copyInto(CDim* copy) const;
    // AddPoint of the two-point shapes: the first point gets index 0, the second
    // completes the shape (-1), a third is ignored (-1).
    int32_t addShapePoint(CPoint p);
    // The midpoint of the first and last points in integers, and as reals into x, y.
    CPoint chordMidpoint(double* x, double* y) const;
};

// Lines, polylines, freehand lines and counting points (one point).
class CDimLine : public CDim {
    DECLARE_SERIAL(CDimLine)
public:
    CDimLine() = default;
    explicit CDimLine(CPoint start);

    void Recalc() override;
    CDimLine* Clone() const override;
    CPoint GetCentre(double* x, double* y) const override;
    CPoint GetCentre() const override;
    double LengthToChord() const override;
    double Tortuosity(const TortuositySettings& settings, double sx, double sy,
                      int32_t* bends) const override;
    void DrawShape(CDimCanvas& dc, bool markers) const override;
    CRect StrokeBounds() const override;

    std::vector<CPoint> outline; // closed width envelope, 2n points when width > 1 and n >= 2
    // Start and inflection points of the last Tortuosity, drawn as marks: what the
    // measure leaves behind for the drawing, not part of the item.
    mutable std::vector<CPoint> bends;
};

// A circle given by the two ends of a diameter.
class CDimCircle : public CDim {
    DECLARE_SERIAL(CDimCircle)
public:
    CDimCircle() = default;
    explicit CDimCircle(CPoint start);

    int32_t AddPoint(CPoint p) override;
    double GetArea(double sx, double sy) const override;
    double GetAreaInROI(const CRect& roi, bool circular, double sx, double sy) const override;
    void Recalc() override;
    CDimCircle* Clone() const override;
    CPoint GetCentre(double* x, double* y) const override;
    CPoint GetCentre() const override;
    void DrawShape(CDimCanvas& dc, bool markers) const override;
    CRect StrokeBounds() const override;

    CRect box; // bounding box while the circle has two points, else all zero
};

// An axis-parallel rectangle given by two corners.
class CDimRect : public CDim {
    DECLARE_SERIAL(CDimRect)
public:
    CDimRect() = default;
    explicit CDimRect(CPoint start);

    int32_t AddPoint(CPoint p) override;
    double GetArea(double sx, double sy) const override;
    double GetAreaInROI(const CRect& roi, bool circular, double sx, double sy) const override;
    void Recalc() override;
    CDimRect* Clone() const override;
    CPoint GetCentre(double* x, double* y) const override;
    CPoint GetCentre() const override;
    void DrawShape(CDimCanvas& dc, bool markers) const override;
    CRect StrokeBounds() const override;

    CRect box; // the two corners as given (drawn up or left it is not normalised), else all zero
};

// A closed polygon: once closed the ring repeats its first point at the end.
class CDimPolygon : public CDim {
    DECLARE_SERIAL(CDimPolygon)
public:
    CDimPolygon() = default;
    explicit CDimPolygon(CPoint start);

    double GetArea(double sx, double sy) const override;
    double GetAreaInROI(const CRect& roi, bool circular, double sx, double sy) const override;
    CDimPolygon* Clone() const override;
    CPoint GetCentre(double* x, double* y) const override;
    CPoint GetCentre() const override;
    void Close() override;
    void DrawShape(CDimCanvas& dc, bool markers) const override;
};
