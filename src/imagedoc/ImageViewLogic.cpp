/*
 * Keeps an image view's zoom as an exact numerator/denominator pair on a ladder of 5/4 steps above
 * 1/1 and 3/4 steps below it, plus a scroll origin in client units. Points map between client and
 * image pixels through 64-bit products that are clamped back to 32 bits. SetZoom, ZoomToFit and
 * the single steps all land on pairs of that ladder, so each step's divisions stay exact. A plain
 * mapping holds zoom and scroll at 1/1 and (0, 0). The free functions format the status-box lines
 * from values the view passes in.
 */
#include "imagedoc/ImageViewLogic.h"

#include <cstdio>
#include <limits>

#include "imagecore/ZZimage.h"
#include "platform/base/Log.h"

namespace {

// Clamps a 64-bit result to the int32_t range, so a huge scroll or coordinate times the zoom stops
// at the edge instead of wrapping.
int32_t saturate(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

// num/den < a/b for positive pairs, without rounding.
bool ratioBelow(int32_t num, int32_t den, int32_t a, int32_t b) {
    // Cross-multiplies in 64 bits: the ladder's ends reach 48828125 and 4194304, whose products
    // with an int32_t fit in int64_t but not in int32_t.
    return int64_t(num) * b < int64_t(a) * den;
}

// One step in: below 1/1 it undoes a 3/4 step (9/16 becomes 3/4), and from 1/1 up it multiplies by
// 5/4 (5/4 becomes 25/16).
void stepIn(int32_t& num, int32_t& den) {
    if (num < den) {
        num /= 3;
        den /= 4;
    } else {
        num *= 5;
        den *= 4;
    }
}

// One step out, the mirror of stepIn: up to 1/1 it multiplies by 3/4 (1/1 becomes 3/4), and above
// it undoes a 5/4 step (25/16 becomes 5/4).
void stepOut(int32_t& num, int32_t& den) {
    if (num <= den) {
        num *= 3;
        den *= 4;
    } else {
        num /= 5;
        den /= 4;
    }
}

template <class... Args> std::string format(const char* fmt, Args... args) {
    char buf[128];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

} // namespace

// ---- zoom

void ImageViewLogic::SetPlain(bool plain) {
    m_plain = plain;
    if (!plain) return;
    m_num = m_den = 1;
    m_scroll = CPoint(0, 0);
}

bool ImageViewLogic::SetZoom(int32_t num, int32_t den) {
    // A plain mapping stays at 1/1; the result only reports whether that was the pair asked for.
    if (m_plain) return num == 1 && den == 1;
    // Only a pair of the ladder itself: stepping from any other pair would leave the exact
    // divisions (2/3 steps in to 0/0).
    ImageViewLogic probe;
    bool found = num == 1 && den == 1;
    // Walks the ladder upward from 1/1, then downward with a fresh probe, comparing exact pairs:
    // 10/8 has the ratio of 5/4 but matches no step, so it becomes 1/1.
    while (!found && probe.ZoomIn())
        found = probe.m_num == num && probe.m_den == den;
    probe = ImageViewLogic();
    while (!found && probe.ZoomOut())
        found = probe.m_num == num && probe.m_den == den;
    if (!found) {
        LogPrintf("zoom %i/%i is not a zoom step: 1/1 taken\n", num, den);
        num = den = 1;
    }
    m_num = num;
    m_den = den;
    return found;
}

bool ImageViewLogic::ZoomIn() {
    if (m_plain || !ratioBelow(m_num, m_den, kMaxZoomNum, kMaxZoomDen)) return false;
    stepIn(m_num, m_den);
    return true;
}

bool ImageViewLogic::ZoomOut() {
    if (m_plain || !ratioBelow(kMinZoomNum, kMinZoomDen, m_num, m_den)) return false;
    stepOut(m_num, m_den);
    return true;
}

void ImageViewLogic::ZoomToFit(int32_t cx, int32_t cy, int32_t w, int32_t h) {
    LogPrintf("zoomfit %i,%i\n", cx, cy);
    // A frame of no rows has no aspect ratio, and an empty client area nothing to fit into.
    if (m_plain || w <= 0 || h <= 0 || cx <= 0 || cy <= 0) return;
    const double ai = double(w) / double(h);
    const double aw = double(cx) / double(cy);
    // The side that fills first sets the scale: a 1000x500 image in an 800x800 client gives ai 2
    // and aw 1, so the width rules and z is 0.8.
    double z = aw <= ai ? double(cx) / double(w) : double(cy) / double(h);
    LogPrintf("ai %f aw %f z %f\n", ai, aw, z);
    // The clamps keep the walk on the ladder: at 1/13, stepping out stops at 3^9/4^9 (about
    // 0.075); at 13, stepping in reaches (5/4)^12 (about 14.6) and then steps back to (5/4)^11.
    if (z > 13.0) z = 13.0;
    if (z < 0.07692307692307693) z = 0.07692307692307693;
    int32_t num = 1, den = 1;
    // Below 1/1 it steps out until the ratio is no longer above z, so z 0.5 runs 3/4, 9/16, 27/64.
    // Above 1/1 it steps in until it is at or past z and then takes one step back, so z 1.5 runs
    // 5/4, 25/16 and back to 5/4.
    if (z <= 1.0) {
        do
            stepOut(num, den);
        while (double(num) / double(den) > z);
    } else {
        while (double(num) / double(den) < z)
            stepIn(num, den);
        stepOut(num, den);
    }
    m_num = num;
    m_den = den;
}

std::string ImageViewLogic::zoomStatus() const {
    return format("zoom=%4.0f%%", 100.0 * double(m_num) / double(m_den));
}

// ---- scrolling and mapping

void ImageViewLogic::ScrollImage(int32_t dx, int32_t dy) {
    if (m_plain) return;
    // The contents move by (dx, dy), so the origin moves the opposite way.
    m_scroll = {saturate(int64_t(m_scroll.x) - dx), saturate(int64_t(m_scroll.y) - dy)};
}

void ImageViewLogic::SetScrollOrigin(int32_t x, int32_t y) {
    if (m_plain) return;
    // Image units are scaled by the zoom: at 5/4, an image origin of 40 becomes 50 client units.
    m_scroll = {toClient(x), toClient(y)};
}

void ImageViewLogic::GetScrollOrigin(CPoint* out) const {
    *out = {toImage(m_scroll.x), toImage(m_scroll.y)};
}

int32_t ImageViewLogic::toImage(int32_t client) const {
    return saturate(int64_t(client) * m_den / m_num);
}

int32_t ImageViewLogic::toClient(int32_t image) const {
    return saturate(int64_t(image) * m_num / m_den);
}

void ImageViewLogic::ClientToImage(CPoint* p) const {
    // The scroll is added before dividing: at zoom 5/4 with scroll x 10, client x 40 gives (40 +
    // 10) * 4 / 5 = 40.
    p->x = saturate((int64_t(p->x) + m_scroll.x) * m_den / m_num);
    p->y = saturate((int64_t(p->y) + m_scroll.y) * m_den / m_num);
}

void ImageViewLogic::ClientRectToImage(CRect* r) const {
    // Each corner is mapped on its own and keeps its place, so the result is not reordered.
    CPoint a = r->TopLeft(), b = r->BottomRight();
    ClientToImage(&a);
    ClientToImage(&b);
    *r = CRect(a.x, a.y, b.x, b.y);
}

void ImageViewLogic::ImageToClient(CPoint* p) const {
    // The inverse of ClientToImage: image x 40 at 5/4 with scroll 10 gives 40 * 5 / 4 - 10 = 40.
    p->x = saturate(int64_t(p->x) * m_num / m_den - m_scroll.x);
    p->y = saturate(int64_t(p->y) * m_num / m_den - m_scroll.y);
}

void ImageViewLogic::ImageRectToClient(CRect* r) const {
    CPoint a = r->TopLeft(), b = r->BottomRight();
    ImageToClient(&a);
    ImageToClient(&b);
    *r = CRect(a.x, a.y, b.x, b.y);
}

// ---- status lines

std::string positionStatus(CPoint pointer, CPoint origin, bool calibrated, double magx, double magy) {
    const int32_t dx = pointer.x - origin.x, dy = pointer.y - origin.y;
    if (calibrated) return format("pos=%5.1f,%5.1f", dx * magx, dy * magy);
    return format("pos=%5i,%5i", dx, dy);
}

std::optional<std::string> pixelStatus(const CZZimage* image, CPoint pointer) {
    if (image == nullptr) return std::nullopt;
    return format("pixel=%3li", long(image->getframepixelchecked(pointer.x, pointer.y)));
}

std::string magnificationStatus(bool calibrated, double magx, double magy) {
    // Uncalibrated, the line shows 1.000 on both axes whatever magx and magy hold.
    return calibrated ? format("mag=%5.3f, %5.3f", magx, magy) : format("mag=%5.3f, %5.3f", 1.0, 1.0);
}

std::string dimensionStatus(const DimensionStatusInput& in) {
    const double sx = in.calibrated ? in.magx : 1.0;
    const double sy = in.calibrated ? in.magy : 1.0;
    // The first case that holds wins: a rubber band, then the ROI tool, then a current dimension,
    // then a list other than 0, then the image size.
    if (in.rubberBandKind != 0) {
        const CRect& r = in.rubberBand;
        // The band is in client units, so it is divided by the zoom: a band 100 client pixels wide
        // at 5/4 reads 80.0 uncalibrated.
        return format("size=%5.1fx%5.1f", double(r.right - r.left) * in.zoomDen * sx / in.zoomNum,
                      double(r.bottom - r.top) * in.zoomDen * sy / in.zoomNum);
    }
    if (in.tool == MouseTool::roi)
        return format("size=%5.1fx%5.1f", in.roi.Width() * sx, in.roi.Height() * sy);
    if (in.currentDim >= 0) {
        // The area is shown when it is not 0, otherwise the length; the item number is 1-based.
        const double v = in.area != 0.0 ? in.area : in.length;
        if (in.listIndex == 0) return format("line%i=%5.1f", in.currentDim + 1, v);
        return format("%s line%i=%5.1f", in.listName.c_str(), in.currentDim + 1, v);
    }
    if (in.listIndex != 0) return format("dimlist%i %s", in.listIndex, in.listName.c_str());
    if (in.hasImage) return format("size=%5.1fx%5.1f", in.imageWidth * sx, in.frameHeight * sy);
    return {};
}
