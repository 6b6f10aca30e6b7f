#pragma once
// Turns a measuring line into a list of pixel offsets, one entry per unit of arc
// length, refreshed on demand from the sampler's own copy of the line.

#include <cstdint>

#include "imagecore/Kernels_PixelOffsetList.h"
#include "platform/framework/Geometry.h"

class CZZimage;

// What the sampler needs of a measuring object; the measurement primitives implement it.
class CSampledPolyline {
public:
    virtual ~CSampledPolyline() = default;
    virtual CSampledPolyline* Clone() const = 0; // owned by the caller
    virtual double GetLength(double xscale, double yscale) const = 0;
    virtual void GetPoint(int32_t index, CPoint* out) const = 0;
    virtual int32_t pointCount() const = 0;
    virtual int32_t lineWidth() const = 0;
};

class CPolylineSampler {
public:
    // The longest and widest line sampled, in image widths plus heights, and the most
    // offsets (length x width) at all; a longer or wider line leaves the list as it was,
    // as a line without length does.
    static constexpr double kMaxLengthPerReach = 16.0;
    static constexpr int32_t kMaxWidthPerReach = 2;
    static constexpr int64_t kMaxSampledOffsets = int64_t(1) << 26;
    CPolylineSampler() = default;
    ~CPolylineSampler();
    CPolylineSampler(const CPolylineSampler&) = delete;
    CPolylineSampler& operator=(const CPolylineSampler&) = delete;

    void build(const CSampledPolyline* polyline, int32_t selector, const CZZimage* image,
               CPixelOffsetList* list, double aspect);
    void update();
    int32_t walksegment(int32_t index);
    void acrosssamples(double x, double y, double ux, double uy);

private:
    int32_t offsetAt(double x, double y) const;
    void put(int32_t offset);

    int32_t m_rowstep = 0;
    int32_t* m_cursor = nullptr;
    int32_t m_fieldrowoffset = 0;
    int32_t m_rowdivisor = 1;
    int32_t m_offsetlimit = 0;
    double m_carry = 0.0;
    double m_segmentend = 0.0;
    double m_total = 0.0;
    double m_walked = 0.0;
    double m_aspect = 1.0;
    CSampledPolyline* m_polyline = nullptr;
    CPixelOffsetList* m_list = nullptr;
    int32_t m_bpp = 1;
    int32_t m_width = 0;
    int32_t* m_end = nullptr; // one past the array's last int: the walk never writes beyond it
};
