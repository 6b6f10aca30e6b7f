// Movement-correction matchers: squared-difference scores, the descent over the image
// pyramid, the exhaustive search at 1/8 scale, the correlation map and the block match.
// All work on one byte per pixel.

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imagecore/Amc.h"
#include "imagecore/RandomPointTable.h"
#include "imagecore/ZZimage.h"
#include "platform/base/KernelDispatch.h"
#include "platform/base/Log.h"

namespace {

// Integer division truncates toward zero, so at divisor 8 the rectangle (13,5,30,21) becomes
// (1,0,3,2).
std::vector<CRect> scaledRegions(const CAmcState* state, int32_t divisor) {
    std::vector<CRect> out;
    out.reserve(state->regions.size());
    for (const CRect& r : state->regions)
        out.emplace_back(r.left / divisor, r.top / divisor, r.right / divisor, r.bottom / divisor);
    return out;
}

// trunc(v) held to lo..hi; NaN gives lo.
int32_t truncIn(double v, int32_t lo, int32_t hi) {
    if (!(v >= lo)) return lo;
    if (v >= hi) return hi;
    return int32_t(v);
}

// Direction d moves by (kDirX[d], kDirY[d]). The indices go round the eight neighbours in order,
// so (d + 4) & 7 is the reverse of d, and d ± 1 are its neighbours.
constexpr int32_t kDirX[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int32_t kDirY[8] = {1, 1, 1, 0, -1, -1, -1, 0};
// Offsets far beyond any image cannot match; holding them keeps the pyramid's doubling
// and the descent's steps inside int.
constexpr int32_t kFarOffset = 1 << 24;

// 32-bit partial sums stay exact for this many samples: 65535 x 65025 < 2^32.
constexpr size_t kSampleBatch = 65535;

// Entry points of one copy of the kernels.
struct AmcKernels {
    uint64_t (*ssdRow)(const uint8_t* a, const uint8_t* b, int32_t n);
    void (*batchSums)(const uint8_t* first, int32_t res, int32_t n, const int64_t* off, const uint8_t* value,
                      size_t start, size_t end, uint32_t* acc);
};

#define VANTREL_KERNEL_FILE "imagecore/Amc_Match_loops.h"
#include "platform/base/KernelCopies.h"

VANTREL_DISPATCHED_KERNEL(amcKernels, AmcKernels, amcTable, "squared differences");

// sums[k] = sum over samples s of (first[off[s] + k * res] - value[s])^2, for k < n: the
// block sums of n displacements of one row of the search, built sample by sample so the
// work runs along the displacements, which lie side by side in memory.
void blockSums(const uint8_t* first, int32_t res, int32_t n, const std::vector<int64_t>& off,
               const std::vector<uint8_t>& value, std::vector<uint32_t>& acc, std::vector<uint64_t>& sums) {
    const AmcKernels& kernels = amcKernels.get();
    // acc holds one batch's 32-bit partial sums, which are added into the 64-bit sums after each
    // batch: 100000 samples run as batches of 65535 and 34465.
    sums.assign(size_t(n), 0);
    acc.resize(size_t(n));
    for (size_t start = 0; start < off.size(); start += kSampleBatch) {
        const size_t end = std::min(off.size(), start + kSampleBatch);
        std::fill(acc.begin(), acc.end(), 0u);
        kernels.batchSums(first, res, n, off.data(), value.data(), start, end, acc.data());
        for (int32_t k = 0; k < n; ++k)
            sums[size_t(k)] += acc[size_t(k)];
    }
}

} // namespace

// rect is in this image's (the base's) coordinates: base pixel (c, r) is compared with image pixel
// (c − x, r − y). A rectangle that leaves either image contributes nothing at all, with count 0,
// so callers must test count rather than the sum. For example, rect (10,10,20,20) at x 3, y −2
// compares image columns 7 to 16 and rows 12 to 21.
double CZZimage::ssdROI(const CZZimage* image, CRect rect, int32_t x, int32_t y, int32_t* count) const {
    if (count) *count = 0;
    if (image == nullptr || !hasPixels() || !image->hasPixels() || rect.IsRectEmpty()) return 0.0;
    // Formed in 64 bits so that an edge minus an extreme offset cannot wrap.
    const int64_t left = int64_t(rect.left) - x, right = int64_t(rect.right) - x;
    const int64_t top = int64_t(rect.top) - y, bottom = int64_t(rect.bottom) - y;
    if (left < 0 || right > image->width() || top < 0 || bottom > image->height()) return 0.0;
    // The base's own side too: a region need not lie inside the base.
    if (rect.left < 0 || rect.right > m_width || rect.top < 0 || rect.bottom > m_height) return 0.0;
    const int32_t cols = rect.Width();
    const auto ssdRow = amcKernels.get().ssdRow;
    uint64_t sum = 0;
    for (int32_t r = rect.top; r < rect.bottom; ++r)
        sum += ssdRow(row(r) + rect.left, image->row(int32_t(r - y)) + left, cols);
    if (count) *count = cols * rect.Height();
    return double(sum);
}

// Pools all regions into one sum over one pixel count, so a large region weighs more than it would
// in a mean of per-region means. Regions that do not fit wholly at this offset are skipped.
double CZZimage::regionscore(const CZZimage* image, int32_t count, const CRect* regions, int32_t x, int32_t y,
                             int32_t* flags, std::ostream* log) const {
    if (log) *log << x << "," << y;
    double total = 0.0;
    int64_t n = 0;
    for (int32_t k = 0; regions != nullptr && k < count; ++k) {
        int32_t c = 0;
        const double sum = ssdROI(image, regions[k], x, y, &c);
        if (c <= 0) continue;
        total += sum;
        n += c;
        if (log) *log << ",[" << k << "]," << sum / c;
    }
    if (n > 0) {
        const double mean = total / double(n);
        if (log) *log << "," << mean << "\n";
        return mean;
    }
    // When no region fits, the flag is set and the score is the worst possible, 255².
    if (flags) *flags |= AMC_NO_REGION;
    if (log) *log << ",no rects\n";
    return kAmcNoMatch;
}

// Greedy walk over whole-pixel offsets: from (*x, *y) it keeps moving to a neighbour whose score
// is no worse, then writes the last accepted offset back.
double CZZimage::descentsearch(const CZZimage* image, int32_t count, const CRect* regions, int32_t* x,
                               int32_t* y, int32_t* flags, std::ostream* log) const {
    // Clamped so that adding a direction step, or later doubling in matchpyramid, cannot overflow.
    int32_t px = std::clamp(*x, -kFarOffset, kFarOffset);
    int32_t py = std::clamp(*y, -kFarOffset, kFarOffset);
    int32_t found = 0;
    bool stop = false;
    auto score = [&](int32_t sx, int32_t sy) {
        int32_t f = 0;
        const double s = regionscore(image, count, regions, sx, sy, &f, log);
        found |= f;
        // stop follows only the latest probe. A probe that fits no region ends the walk, and found
        // keeps AMC_NO_REGION for the caller.
        stop = (f & AMC_NO_REGION) != 0;
        return s;
    };
    // Moves to the first of the directions whose score does not exceed the best; -1 when
    // none does or a probe left every region outside the image (the offset then stays at
    // the last accepted one, whose score is returned).
    auto probe = [&](std::initializer_list<int32_t> order, double* best) {
        for (int32_t d : order) {
            const double s = score(px + kDirX[d], py + kDirY[d]);
            if (stop) return -1;
            if (s <= *best) {
                *best = s;
                px += kDirX[d];
                py += kDirY[d];
                return d;
            }
        }
        return -1;
    };

    // Ties are accepted (s <= best), so a walk can wander on flat ground; width plus height moves
    // bound it, which is 1120 for a 640×480 base.
    const int64_t cap = int64_t(m_width) + m_height;
    double best = score(px, py);
    int64_t steps = 0;
    if (!stop) {
        steps = 1;
        // The first move may go in any of the eight directions. Later moves try k, then k ± 1, k +
        // 2, k + 3 and k − 3, but never k + 4, the way back, and never k − 2.
        int32_t k = probe({2, 3, 1, 0, 4, 7, 5, 6}, &best);
        if (k >= 0) {
            steps = 2;
            while (steps < cap) {
                k = probe({k, (k + 1) & 7, (k + 7) & 7, (k + 2) & 7, (k + 3) & 7, (k + 5) & 7}, &best);
                if (k < 0) break;
                ++steps;
            }
        }
    }
    if (log) *log << best << "," << steps << "," << px << "," << py;
    // A walk that used its whole allowance scores as no match, although its offset is still
    // written back.
    if (steps >= cap) {
        best = kAmcNoMatch;
        found |= AMC_RUNAWAY;
    }
    *x = px;
    *y = py;
    if (flags) *flags |= found;
    return best;
}

// Matches this frame against the base pyramid, coarse to fine, starting from the previous offset
// divided by 8. Division truncates toward zero: an offset of −21 starts at −2, and the quarter
// level then starts at −4 or at twice whatever the 1/8 level found.
bool CZZimage::matchpyramid(CAmcState* state, std::ostream* log) {
    if (state == nullptr || !state->base || !state->baseHalf || !state->baseQuarter || !state->baseEighth) {
        LogPrintf("matchpyramid: no base\n");
        return false;
    }
    CZZimage half, quarter, eighth;
    half.binfrom(this);
    quarter.binfrom(&half);
    eighth.binfrom(&quarter);
    if (log) *log << "," << state->offsetX << "," << state->offsetY;
    int32_t x = std::clamp(state->offsetX, -kFarOffset, kFarOffset) / 8;
    int32_t y = std::clamp(state->offsetY, -kFarOffset, kFarOffset) / 8;
    if (log) *log << "bin3," << x << "," << y;
    const int32_t n = state->regionCount();
    int32_t flags = 0;
    std::vector<CRect> regions = scaledRegions(state, 8);
    double s = state->baseEighth->descentsearch(&eighth, n, regions.data(), &x, &y, &flags, log);
    // A poor or NaN score at 1/8 scale is replaced by the exhaustive search's offset. s keeps its
    // old value, and the quarter level runs anyway because its test is skipped.
    if (s > state->rmsLimit || std::isnan(s)) {
        CZZimage map;
        map.searchbase(state, &eighth, &x, &y);
        if (log) *log << "FULL," << x << "," << y;
    }
    // Each finer level starts from the coarser offset doubled while the score holds.
    struct Level {
        const CZZimage* base;
        const CZZimage* image;
        int32_t divisor;
        const char* name;
    };
    const Level levels[] = {{state->baseQuarter.get(), &quarter, 4, "bin2,"},
                            {state->baseHalf.get(), &half, 2, "bin1,"},
                            {state->base.get(), this, 1, "bin0,"}};
    bool matched = true;
    for (const Level& level : levels) {
        // The half and full levels run only while the previous score is below rmsLimit; NaN
        // compares false and stops the match.
        if (level.divisor != 4 && !(s < state->rmsLimit)) {
            matched = false;
            break;
        }
        x *= 2;
        y *= 2;
        if (log) *log << level.name << x << "," << y;
        regions = scaledRegions(state, level.divisor);
        s = level.base->descentsearch(level.image, n, regions.data(), &x, &y, &flags, log);
    }
    // The full-resolution score must also pass for the frame to count as matched.
    matched = matched && s < state->rmsLimit;
    state->resultFlags |= flags;
    const CZZimage* base = state->base.get();
    if (matched) {
        // The frame is placed at the base origin plus the found offset, and that offset becomes
        // the starting point for the next frame.
        setOrigin(saturate(int64_t(base->originX()) + x), saturate(int64_t(base->originY()) + y));
        state->offsetX = x;
        state->offsetY = y;
        state->lastGoodFrame = state->nextFrame;
    } else {
        // On failure, the frame is placed at the last good offset, and the state's offsets stay
        // unchanged.
        setOrigin(saturate(int64_t(base->originX()) + state->offsetX),
                  saturate(int64_t(base->originY()) + state->offsetY));
        // AMC_FAILED is set only when no more specific flag was raised.
        if (state->resultFlags == 0) state->resultFlags = AMC_FAILED;
        if (log) *log << "!success," << state->resultFlags;
    }
    return matched;
}

// Exhaustive search at 1/8 scale. This image becomes a grey map with one pixel per offset, holding
// the root mean squared difference clipped to 255. The map's origin is (x0, y0), so a pixel's
// position is its offset.
void CZZimage::searchbase(CAmcState* state, const CZZimage* eighth, int32_t* x, int32_t* y) {
    if (state == nullptr || !state->baseEighth || eighth == nullptr) return;
    const CZZimage* base = state->baseEighth.get();
    const std::vector<CRect> regions = scaledRegions(state, 8);
    int32_t minRight = base->width(), minBottom = base->height(), maxLeft = 0, maxTop = 0;
    for (const CRect& r : regions) {
        minRight = std::min(minRight, r.right);
        minBottom = std::min(minBottom, r.bottom);
        maxLeft = std::max(maxLeft, r.left);
        maxTop = std::max(maxTop, r.top);
    }
    // x0 is the least offset at which the region with the smallest right edge fits, since ssdROI
    // needs right − x ≤ image width. The scan runs up to maxLeft − 1. For example, right edges 50
    // and 70, left edges 10 and 30 and an image 40 wide give x0 = 10 and offsets 10 to 29.
    const int32_t x0 = minRight - eighth->width(), y0 = minBottom - eighth->height();
    const int32_t w = std::max(maxLeft - x0, 0), h = std::max(maxTop - y0, 0);
    colourset(ZZ_GREY);
    setInterlace(0);
    if (!resize(w, h, 1)) return;
    setOrigin(x0, y0);
    // best starts above 255, the root of kAmcNoMatch, so the first offset scanned always sets *x
    // and *y. A later root must be below the whole-number part of the best: after 12.7, best is
    // 12, so 12.3 is not taken but 11.9 is.
    int32_t best = 256;
    for (int32_t oy = y0; oy < y0 + h; ++oy) {
        uint8_t* out = row(oy - y0);
        for (int32_t ox = x0; ox < x0 + w; ++ox) {
            int32_t f = 0;
            const double root = std::sqrt(
                base->regionscore(eighth, int32_t(regions.size()), regions.data(), ox, oy, &f, nullptr));
            out[ox - x0] = uint8_t(std::min(root, 255.0));
            if (root < best) {
                best = int32_t(root);
                *x = ox;
                *y = oy;
            }
        }
    }
}

void CZZimage::matchtobase(CAmcState* state, const CZZimage* image, int32_t* x, int32_t* y) {
    if (state == nullptr || image == nullptr) return;
    CZZimage eighth;
    // binfrom and two calls to bin take the frame to 1/8 scale; this image then becomes the map.
    eighth.binfrom(image);
    eighth.bin();
    eighth.bin();
    searchbase(state, &eighth, x, y);
}

// For each shift (x, y) in an mw×mh grid, a's mw×mh block at (x, y) is compared with b's block at
// (bx, by). Each map pixel is 4 × the root mean squared difference, clipped to 255. For a 100×80
// first image: mw = 50, mh = 40, bx = 25 and by = 20, so b must be at least 75×60, and a's block
// reaches at most column 99 and row 78.
void CZZimage::correlationmap(const CZZimage* a, const CZZimage* b) {
    if (a == nullptr || b == nullptr || !a->hasPixels() || !b->hasPixels()) {
        LogPrintf("correlationmap: no image\n");
        return;
    }
    const int32_t mw = (a->width() / 2) & ~1, mh = a->height() / 4 * 2;
    const int32_t bx = (a->width() / 2) / 2, by = a->height() / 4;
    if (b->width() < bx + mw || b->height() < by + mh) {
        LogPrintf("correlationmap: second image %ix%i smaller than the first\n", b->width(), b->height());
        return;
    }
    // Into a separate buffer first: this may be a or b.
    std::vector<uint8_t> map(size_t(mw) * size_t(mh));
    const auto ssdRow = amcKernels.get().ssdRow;
    const double area = double(mw) * double(mh);
    for (int32_t y = 0; y < mh; ++y)
        for (int32_t x = 0; x < mw; ++x) {
            uint64_t sum = 0;
            for (int32_t j = 0; j < mh; ++j)
                sum += ssdRow(a->row(y + j) + x, b->row(by + j) + bx, mw);
            map[size_t(y) * size_t(mw) + size_t(x)] =
                uint8_t(std::min(int32_t(4.0 * std::sqrt(double(sum) / area)), 255));
        }
    colourset(ZZ_GREY);
    setInterlace(0);
    if (!resize(mw, mh, 1)) return;
    for (int32_t y = 0; y < mh; ++y)
        std::copy_n(map.data() + size_t(y) * size_t(mw), mw, row(y));
}

bool amcBlockSearch(const CZZimage* image, const CZZimage* base, double window, double range,
                    int32_t resolution, int32_t step, int32_t method, AmcBlockSearch* out) {
    if (image == nullptr || base == nullptr || !image->hasPixels() || !base->hasPixels()) return false;
    const int32_t w = image->width(), h = image->height();
    AmcBlockSearch g;
    // window and range are fractions of the image size: 640 wide with window 0.5 gives a 320-wide
    // block at left 160, and range 0.1 gives rx = 64.
    g.width = truncIn(w * window, 0, w);
    g.height = truncIn(h * window, 0, h);
    const int32_t rx = truncIn(w * range, 0, w), ry = truncIn(h * range, 0, h);
    resolution = std::max(resolution, 1);
    step = std::max(step, 1);
    g.left = (w - g.width) / 2;
    g.top = (h - g.height) / 2;
    // Samples are read from the base at the same corner, so the block must fit there too.
    if (g.width < 1 || g.height < 1 || g.left + g.width > base->width() || g.top + g.height > base->height())
        return false;
    if (method != 2 && method != 1 && step > 1) {
        // Drawn offsets run on past a row's end into the next row, so both images must
        // lay their rows out alike.
        if (base->stride() != image->stride() || int64_t(g.width) * g.height < int64_t(step) * step)
            return false;
    }
    // Only displacements that keep the whole block inside the image are tried.
    auto lattice = [&](int32_t r, int32_t corner, int32_t block, int32_t size, int32_t* first, int32_t* n) {
        // Displacements lie on the lattice −r + k × resolution, from the first that keeps corner +
        // d ≥ 0 to r − 1 or the image's far edge. With r 64, corner 160, block 320, size 640 and
        // resolution 1, d runs from −64 to 63 (n = 128). With corner 10, r 20 and resolution 3, d
        // starts at −8, which is still −20 + 3 × 4.
        int32_t d = -r;
        if (corner + d < 0) d += (-(corner + d) + resolution - 1) / resolution * resolution;
        const int32_t last = std::min(r - 1, size - block - corner);
        *first = d;
        *n = d > last ? 0 : (last - d) / resolution + 1;
    };
    lattice(rx, g.left, g.width, w, &g.dx0, &g.nx);
    lattice(ry, g.top, g.height, h, &g.dy0, &g.ny);
    if (g.nx == 0 || g.ny == 0) return false;
    *out = g;
    return true;
}

void CZZimage::blockmatch(const CZZimage* base, double window, double range, int32_t resolution, int32_t step,
                          int32_t method) {
    if (base == nullptr) return;
    m_originx = base->originX();
    m_originy = base->originY();
    AmcBlockSearch g;
    if (!amcBlockSearch(this, base, window, range, resolution, step, method, &g)) {
        LogPrintf("blockmatch: nothing to match for %ix%i against %ix%i (window %.3f, range %.3f, step %i, "
                  "method %i)\n",
                  m_width, m_height, base->width(), base->height(), window, range, step, method);
        return;
    }
    resolution = std::max(resolution, 1);
    step = std::max(step, 1);

    // The samples: byte offsets from the block's corner in this image, and the base's values.
    std::vector<int64_t> off;
    std::vector<uint8_t> value;
    const uint8_t* corner = base->row(g.top) + g.left;
    auto sample = [&](int32_t sx, int32_t sy) {
        // Offsets use this image's stride, and values use the base's stride, so each sample names
        // the same block pixel in both.
        off.push_back(int64_t(sy) * m_stride + sx);
        value.push_back(corner[int64_t(sy) * base->stride() + sx]);
    };
    if (method == 2) {
        // Method 2 samples every step-th row and every step-th column in full; pixels where the
        // two meet are counted twice.
        for (int32_t y = 0; y < g.height; y += step)
            for (int32_t x = 0; x < g.width; ++x)
                sample(x, y);
        for (int32_t x = 0; x < g.width; x += step)
            for (int32_t y = 0; y < g.height; ++y)
                sample(x, y);
    } else if (step == 1 || method == 1) {
        for (int32_t y = 0; y < g.height; y += step)
            for (int32_t x = 0; x < g.width; x += step)
                sample(x, y);
    } else {
        if (!m_random) m_random = std::make_unique<CRandomPointTable>();
        m_random->build(step, g.width, g.height, m_stride);
        // last is the byte offset of the block's bottom-right pixel. corner[o] reads the base with
        // this image's stride, which amcBlockSearch required to be equal.
        const int64_t last = int64_t(g.height - 1) * m_stride + g.width - 1;
        for (size_t i = 0; i < m_random->points.size(); ++i) {
            const CPoint p = m_random->points[i];
            const int64_t o = m_random->offset(i);
            // A table filled by hand could point anywhere; drawn points never leave the block.
            if (p.x < 0 || p.y < 0 || p.x >= m_stride || o > last) continue;
            off.push_back(o);
            value.push_back(corner[o]);
        }
    }

    if (off.empty()) {
        LogPrintf("blockmatch: no sample points\n");
        return;
    }
    // Only a strictly smaller sum replaces the best, so ties keep the first found: the smallest
    // dy, then the smallest dx.
    uint64_t best = std::numeric_limits<uint64_t>::max();
    std::vector<uint32_t> acc;
    std::vector<uint64_t> sums;
    for (int32_t j = 0; j < g.ny; ++j) {
        const int32_t dy = g.dy0 + j * resolution;
        // The pointer is for displacement (dx0, dy); blockSums adds k × resolution for
        // displacement k of this row.
        blockSums(row(g.top + dy) + g.left + g.dx0, resolution, g.nx, off, value, acc, sums);
        for (int32_t k = 0; k < g.nx; ++k)
            if (sums[size_t(k)] < best) {
                best = sums[size_t(k)];
                // The origin is the base origin minus the displacement: base origin (100,40) with
                // dx 3 and dy −2 gives (97,42).
                m_originx = saturate(int64_t(base->originX()) - (g.dx0 + int64_t(k) * resolution));
                m_originy = saturate(int64_t(base->originY()) - dy);
            }
    }
}
