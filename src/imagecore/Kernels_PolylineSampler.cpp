/*
 * Samples a measuring line as a run of image byte offsets. build clones the line, records the
 * image's geometry, sizes the list, and then calls update, which reuses the state build left.
 * update walks each segment in steps of one unit of aspect-corrected arc length and writes one
 * offset per step, or perEntry offsets across the line, through put. A carry keeps the spacing
 * even across segment joins, and a final pass marks offsets outside the frame as kOutside.
 */
#include "imagecore/Kernels_PolylineSampler.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "imagecore/ZZimage.h"

CPolylineSampler::~CPolylineSampler() {
    delete m_polyline;
}

void CPolylineSampler::build(const CSampledPolyline* polyline, int32_t selector, const CZZimage* image,
                             CPixelOffsetList* list, double aspect) {
    delete m_polyline;
    m_polyline = polyline ? polyline->Clone() : nullptr;
    m_aspect = aspect;
    m_list = list;
    if (m_polyline == nullptr || list == nullptr || image == nullptr || !(aspect > 0.0)) return;
    m_offsetlimit = image->stride() * image->frameheight();
    m_rowstep = image->stride();
    m_bpp = image->bytesPerPixel();
    m_width = image->width();
    // Lengths divide y by the aspect, the same measure walksegment uses for each segment, so the
    // summed steps match m_total.
    m_total = m_polyline->GetLength(1.0, 1.0 / aspect);
    if (!(m_total > 0.0) || m_total >= double(INT32_MAX - 1)) return;
    const int32_t width = std::max(m_polyline->lineWidth(), 0);
    // Rounded to odd so that one sample sits on the line itself: width 4 or 5 gives 5 offsets, and
    // 0 gives 1.
    const int32_t perEntry = (width / 2) * 2 + 1;
    // A damaged file can hold a line millions of pixels long or wide: no line drawn on
    // this image is, and sampling it would take the program's memory and time.
    const double reach = double(image->width()) + double(image->height());
    if (m_total > kMaxLengthPerReach * reach || perEntry > kMaxWidthPerReach * reach ||
        int64_t(m_total + 1.0) * perEntry > kMaxSampledOffsets)
        return;
    const int32_t oldPer = list->perEntry;
    list->perEntry = perEntry;
    // One spare entry for the step that lands on the end, so a length of 10.7 sizes 11 entries and
    // counts 10. On failure perEntry goes back so that it matches the old array again.
    if (list->setSize(int32_t(m_total + 1.0)) == nullptr) {
        list->perEntry = oldPer;
        return;
    }
    list->count = int32_t(m_total);
    list->field = selector;
    // A whole frame read as one field steps two rows at a time, and field 2 starts one row down.
    // With stride 640, selector 2 and frame y 7, the sample lands on field row 3 at offset
    // 3*1280+640.
    if (!image->isField() && selector != 0) {
        m_fieldrowoffset = selector == 1 ? 0 : image->stride();
        m_rowstep *= 2;
        m_rowdivisor = 2;
    } else {
        m_fieldrowoffset = 0;
        m_rowdivisor = image->isField() ? 2 : 1;
    }
    update();
}

void CPolylineSampler::update() {
    if (m_polyline == nullptr || m_list == nullptr || m_list->offsets == nullptr) return;
    m_cursor = m_list->offsets;
    m_end = m_list->offsets + m_list->allocated;
    m_walked = m_carry = m_segmentend = 0.0;
    for (int32_t i = 0; i + 1 < m_polyline->pointCount(); ++i)
        walksegment(i);
    // Points off the image are marked kOutside rather than clamped to the first pixel,
    // so that sampling and painting skip them.
    const int64_t ints = int64_t(m_list->count) * m_list->perEntry;
    for (int64_t i = 0; i < ints; ++i)
        if (m_list->offsets[i] < 0 || m_list->offsets[i] > m_offsetlimit - 1) m_list->offsets[i] = kOutside;
}

int32_t CPolylineSampler::offsetAt(double x, double y) const {
    if (x < 0.0 || y < 0.0 || x >= double(m_width)) return kOutside;
    // The row is truncated before the column is added: rowstep 640, bpp 1 and (3.7, 2.9) give
    // 1283.
    const double v = std::trunc(std::trunc(y) * m_rowstep + m_bpp * x) + m_fieldrowoffset;
    return (v < 0.0 || v > double(INT32_MAX)) ? kOutside : int32_t(v);
}

void CPolylineSampler::put(int32_t offset) {
    // Writes past the end of the array are dropped, so the walk cannot overrun the list.
    if (m_cursor < m_end) *m_cursor++ = offset;
}

int32_t CPolylineSampler::walksegment(int32_t index) {
    CPoint p0, p1;
    m_polyline->GetPoint(index, &p0);
    m_polyline->GetPoint(index + 1, &p1);
    if (p0 == p1) return 0;
    const double dx = double(p1.x) - p0.x, dy = double(p1.y) - p0.y;
    const double L = std::sqrt(dx * dx + (dy / m_aspect) * (dy / m_aspect));
    const double ux = dx / L, uy = dy / L / m_rowdivisor;
    double x = p0.x + ux * m_carry;
    double y = double(p0.y / m_rowdivisor) + uy * m_carry;
    // Segment ends accumulate and samples fall at walked 0, 1, 2, and so on. A first segment of
    // 2.5 writes three samples and leaves a carry of 0.5, so the next segment starts 0.5 into
    // itself.
    m_segmentend = std::min(m_segmentend + L, m_total);
    int32_t written = 0;
    while (m_walked < m_segmentend) {
        if (m_list->perEntry < 2)
            put(offsetAt(x, y));
        else
            acrosssamples(x, y, ux, uy);
        x += ux;
        y += uy;
        m_walked += 1.0;
        ++written;
    }
    m_carry = m_walked - m_segmentend;
    return written;
}

void CPolylineSampler::acrosssamples(double x, double y, double ux, double uy) {
    const int32_t n = m_list->perEntry, half = n / 2;
    // k = half lands on (x, y), and the other samples step one unit across the line to either
    // side.
    for (int32_t k = 0; k < n; ++k)
        put(offsetAt(x - half * uy + k * uy, y + half * ux - k * ux));
}
