// Rank and absolute-difference filters; each reads a deep copy and writes every pixel once.

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "imagecore/ZZimage.h"
#include "platform/base/KernelDispatch.h"

namespace {
bool greyUsable(const CZZimage& im) {
    return im.hasPixels() && im.width() >= 1 && im.height() >= 1;
}

// Entry points of one copy of the kernels.
struct MinimumKernels {
    void (*minOfThree)(uint8_t* __restrict d, const uint8_t* a, const uint8_t* b, const uint8_t* c,
                       int32_t len);
    void (*rowMin)(uint8_t* d, const uint8_t* c, int32_t w);
};

#define VANTREL_KERNEL_FILE "imagecore/Kernels_NonLinearFilters_loops.h"
#include "platform/base/KernelCopies.h"

VANTREL_DISPATCHED_KERNEL(minimumKernels, MinimumKernels, minimumTable, "minimum 3x3");
} // namespace

// Separable: the minimum along each row, then of three of those row minima. The row
// minima of the rows above, at and below the output row are kept in three buffers that
// trade places as the output moves down, so the image is read before it is written and
// nothing is copied.
void CZZimage::min3x3() {
    if (!greyUsable(*this)) return;
    const int32_t w = m_width, h = m_height;
    const MinimumKernels& loops = minimumKernels.get();
    std::vector<uint8_t> buffers(3 * size_t(w));
    uint8_t* above = buffers.data();
    uint8_t* here = above + w;
    uint8_t* below = here + w;
    loops.rowMin(here, row(0), w);
    for (int32_t y = 0; y < h; ++y) {
        if (y + 1 < h) loops.rowMin(below, row(y + 1), w);
        loops.minOfThree(row(y), y > 0 ? above : here, here, y + 1 < h ? below : here, w);
        std::swap(above, here);
        std::swap(here, below);
    }
}

void CZZimage::modifiedlaplacian() {
    if (!greyUsable(*this) || m_width < 2 || m_height < 2) return;
    CZZimage copyimage;
    if (!copyimage.copy(this)) return;
    const int32_t w = m_width, h = m_height;
    auto p = [&](int32_t x, int32_t y) { return int32_t(copyimage.row(y)[x]); };
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* d = row(y);
        for (int32_t x = 0; x < w; ++x) {
            const int32_t c = p(x, y);
            int32_t H, V;
            if (x == 0)
                H = std::abs(c - p(1, y));
            else if (x == w - 1)
                H = std::abs(c - p(x - 1, y));
            else
                H = std::abs(2 * c - p(x - 1, y) - p(x + 1, y));
            if (y == 0)
                V = std::abs(c - p(x, 1));
            else if (y == h - 1)
                V = std::abs(c - p(x, y - 1));
            else
                V = std::abs(2 * c - p(x, y - 1) - p(x, y + 1));
            d[x] = uint8_t(std::min(H + V, 255));
        }
    }
}

void CZZimage::summodifiedlaplacian(int32_t size) {
    modifiedlaplacian();
    CZZimage copyimage;
    if (!copyimage.copy(this)) return;
    windowfilter(false, &copyimage, CRect(), size);
}

namespace {
// Extremum of every 2x2 square (upper-left corner a-1, b-1 for index a, b), clipped
// to the image, then the opposite extremum of the four squares holding each pixel.
template <bool Opening> void lulu(CZZimage& im) {
    const int32_t w = im.width(), h = im.height();
    CZZimage copyimage;
    if (!copyimage.copy(&im)) return;
    const int32_t W = w + 1;
    std::vector<uint8_t> sq(size_t(W) * size_t(h + 1));
    for (int32_t b = 0; b <= h; ++b)
        for (int32_t a = 0; a <= w; ++a) {
            bool any = false;
            uint8_t e = 0;
            for (int32_t yy = b - 1; yy <= b; ++yy)
                for (int32_t xx = a - 1; xx <= a; ++xx) {
                    if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
                    const uint8_t v = copyimage.row(yy)[xx];
                    e = !any ? v : Opening ? std::min(e, v) : std::max(e, v);
                    any = true;
                }
            sq[size_t(b) * size_t(W) + size_t(a)] = e;
        }
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* d = im.row(y);
        const uint8_t* top = sq.data() + size_t(y) * size_t(W);
        const uint8_t* bot = top + W;
        for (int32_t x = 0; x < w; ++x)
            d[x] = Opening ? std::max({top[x], top[x + 1], bot[x], bot[x + 1]})
                           : std::min({top[x], top[x + 1], bot[x], bot[x + 1]});
    }
}
} // namespace

void CZZimage::lulul3() {
    if (greyUsable(*this)) lulu<true>(*this);
}

void CZZimage::luluu3() {
    if (greyUsable(*this)) lulu<false>(*this);
}

void CZZimage::mlulu() {}
