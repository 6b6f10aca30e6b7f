// What the video documents compute from a movie: means on the canvas of all the frames'
// offsets, temporal statistics per pixel, per-pixel spectra, and the passes that rewrite
// the frames. Frames are read one byte a pixel (grey or Bayer), as the measures are.
//
// Sums are 64-bit or double: a few hundred bright frames overflow 32-bit sums of squares.
// Only the difference maps' per-position sums are 32-bit, and only for ranges short enough
// to keep them below 2^32.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "imagecore/LargeBlock.h"
#include "imagecore/Movie.h"
#include "imagecore/TemporalStats.h"
#include "platform/base/Log.h"
#include "platform/framework/ProgressWindow.h"
#include "signal/Fft.h"

namespace {

// The area every frame of a range covers at its offset: width x height, frame rows from
// the smallest origin on.
struct Canvas {
    int32_t width = 0;
    int32_t height = 0;
    int32_t minX = 0;
    int32_t minY = 0;
    size_t size() const { return size_t(width) * size_t(height); }
};

bool canvasFor(CZZMovie& movie, int from, int to, Canvas* c) {
    movie.offsetBounds(&c->width, &c->height, &c->minX, &c->minY, from, to);
    // Offsets read from a damaged file may span anything; such a canvas is not allocated.
    if (c->width < 1 || c->height < 1 || c->size() > CZZimage::kMaxBytes) {
        LogPrintf("movie canvas %ix%i refused\n", c->width, c->height);
        return false;
    }
    return true;
}

// Calls fn(pixels, canvas index, count, frame row, first column) for each row piece of
// the frame that lies on the canvas at the frame's origin.
template <class Fn> void forEachCanvasRow(const Canvas& c, const CZZimage& frame, Fn fn) {
    if (!frame.hasPixels()) return;
    const int64_t dx = int64_t(frame.originX()) - c.minX;
    const int64_t dy = int64_t(frame.frameoriginy()) - c.minY;
    const int64_t x0 = std::max<int64_t>(0, -dx), x1 = std::min<int64_t>(frame.width(), c.width - dx);
    if (x0 >= x1) return;
    const int64_t y0 = std::max<int64_t>(0, -dy), y1 = std::min<int64_t>(frame.height(), c.height - dy);
    for (int64_t y = y0; y < y1; ++y)
        fn(frame.row(int32_t(y)) + x0, size_t((dy + y) * c.width + dx + x0), size_t(x1 - x0), int32_t(y),
           int32_t(x0));
}

template <class T, class A> bool allocate(std::vector<T, A>& v, size_t n) {
    try {
        v.assign(n, T{});
        return true;
    } catch (const std::bad_alloc&) {
        LogPrintf("movie processing: no memory for %zu values\n", n);
        v = {};
        return false;
    }
}

// Sums and counts of the frames added, each at its offset.
struct MeanAccumulator {
    Canvas canvas;
    std::vector<uint64_t> sums;
    std::vector<uint32_t> counts;

    bool allocate(const Canvas& c) {
        canvas = c;
        return ::allocate(sums, c.size()) && ::allocate(counts, c.size());
    }
    void add(const CZZimage& frame) {
        forEachCanvasRow(canvas, frame, [&](const uint8_t* p, size_t q, size_t n, int32_t, int32_t) {
            uint64_t* s = sums.data() + q;
            uint32_t* k = counts.data() + q;
            for (size_t x = 0; x < n; ++x) {
                s[x] += p[x];
                k[x] += 1;
            }
        });
    }
    // out = sum / count (0 where nothing was added), sized to the canvas at its corner.
    void writeTo(CZZimage* out) const {
        const int32_t w = std::min(canvas.width, out->rowBytes());
        const int32_t h = std::min(canvas.height, out->height());
        for (int32_t y = 0; y < h; ++y) {
            uint8_t* d = out->row(y);
            const size_t base = size_t(y) * size_t(canvas.width);
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t k = counts[base + x];
                d[x] = k ? uint8_t(sums[base + x] / k) : 0;
            }
        }
    }
};

// out takes the canvas's size and corner.
bool prepareCanvasImage(CZZimage* out, const Canvas& c) {
    if (!out->setsize(c.width, c.height) || !out->hasPixels()) {
        LogPrintf("movie processing: output image cannot take %ix%i\n", c.width, c.height);
        return false;
    }
    out->setOrigin(c.minX, out->originY());
    out->setframeoriginy(c.minY);
    return true;
}

// sqrt of (sum of squares - sum^2 / m) / m, from exact integer sums. Positions first
// covered by a later frame hold one value more than m and may come out negative: 0.
double deviation(uint64_t squares, int64_t sum, uint32_t m) {
    const __int128 num = __int128(m) * __int128(squares) - __int128(sum) * __int128(sum);
    return num > 0 ? std::sqrt(double(num)) / double(m) : 0.0;
}
// The same from 32-bit sums, whose products fit 64 bits.
double deviation(uint32_t squares, int32_t sum, uint32_t m) {
    const int64_t num = int64_t(m) * int64_t(squares) - int64_t(sum) * int64_t(sum);
    return num > 0 ? std::sqrt(double(num)) / double(m) : 0.0;
}

// Up to this many frames the sums of a position fit 32 bits (255^2 a frame): half the
// memory to clear and to walk per block, which is most of a block's time.
constexpr int kNarrowSumFrames = int(UINT32_MAX / (255u * 255u));

// The difference accumulation shared by the speed index and the difference maps: the
// first frame gives the previous values, each later one its values and its differences
// to them. U and S: the unsigned and signed sums, 32 bits for up to kNarrowSumFrames.
// Planes a caller keeps (CDifferenceWork) are cleared for each block; new ones come in
// large blocks, whose first touch costs a fault per 2 MB rather than per 4 KB page.
template <class U, class S> struct DifferenceAccumulator {
    template <class T> using Plane = std::vector<T, LargeBlockAllocator<T>>;
    Canvas canvas;
    Plane<uint8_t> previous;
    Plane<U> sums;
    Plane<U> squares;
    Plane<S> differences;
    Plane<U> squaredDifferences;
    Plane<uint32_t> counts;
    // The latest frame's squared differences (at most 255^2), frame-sized; only the
    // difference maps need them.
    Plane<uint16_t> latest;
    int32_t latestWidth = 0;
    int32_t latestHeight = 0;

    // Planes of the size they had are cleared in place.
    bool allocate(const Canvas& c, const CZZimage* frameForLatest) {
        canvas = c;
        const size_t n = c.size();
        if (!::allocate(previous, n) || !::allocate(sums, n) || !::allocate(squares, n) ||
            !::allocate(differences, n) || !::allocate(squaredDifferences, n) || !::allocate(counts, n))
            return false;
        if (frameForLatest == nullptr) return true;
        latestWidth = frameForLatest->width();
        latestHeight = frameForLatest->height();
        return ::allocate(latest, size_t(latestWidth) * size_t(latestHeight));
    }
    void release() { *this = {}; }
    void first(const CZZimage& frame) {
        forEachCanvasRow(canvas, frame, [&](const uint8_t* p, size_t q, size_t n, int32_t, int32_t) {
            std::memcpy(previous.data() + q, p, n);
            uint32_t* k = counts.data() + q;
            for (size_t x = 0; x < n; ++x)
                k[x] += 1;
        });
    }
    // Adds a frame; true when its squared differences are in latest, ready for the minima.
    bool add(const CZZimage& frame) {
        const bool keepLatest =
            !latest.empty() && frame.width() == latestWidth && frame.height() == latestHeight;
        // Parts of the frame off the canvas (none while the canvas spans every frame) keep 0.
        size_t covered = 0;
        forEachCanvasRow(canvas, frame,
                         [&](const uint8_t*, size_t, size_t n, int32_t, int32_t) { covered += n; });
        const bool whole = covered == latest.size();
        if (keepLatest && !whole) std::fill(latest.begin(), latest.end(), uint16_t(0));
        forEachCanvasRow(canvas, frame, [&](const uint8_t* p, size_t q, size_t n, int32_t y, int32_t x0) {
            uint8_t* __restrict prev = previous.data() + q;
            U* __restrict s = sums.data() + q;
            U* __restrict s2 = squares.data() + q;
            S* __restrict d1 = differences.data() + q;
            U* __restrict d2 = squaredDifferences.data() + q;
            uint32_t* __restrict k = counts.data() + q;
            // One loop per case, so that neither carries the other's test per pixel.
            const auto run = [&](auto keep) {
                uint16_t* __restrict last =
                    keep ? latest.data() + size_t(y) * size_t(latestWidth) + size_t(x0) : nullptr;
                for (size_t x = 0; x < n; ++x) {
                    const int32_t v = p[x];
                    const int32_t d = v - prev[x];
                    prev[x] = uint8_t(v);
                    s[x] += U(v);
                    s2[x] += U(v * v);
                    d1[x] += S(d);
                    d2[x] += U(d * d);
                    k[x] += 1;
                    if constexpr (decltype(keep)::value) last[x] = uint16_t(d * d);
                }
            };
            if (keepLatest)
                run(std::true_type{});
            else
                run(std::false_type{});
        });
        return keepLatest;
    }
    // Value and difference deviations at canvas position q; false where fewer than two
    // frames covered it (nothing to divide by).
    bool deviations(size_t q, double* valueSD, double* differenceSD) const {
        const uint32_t c = counts[q];
        if (c < 2) return false;
        *valueSD = deviation(squares[q], sums[q], c - 1);
        *differenceSD = deviation(squaredDifferences[q], differences[q], c - 1);
        return true;
    }
};

} // namespace

struct DifferenceWorkPlanes {
    DifferenceAccumulator<uint32_t, int32_t> narrow;
    DifferenceAccumulator<uint64_t, int64_t> wide;
};

CDifferenceWork::CDifferenceWork() : m_planes(std::make_unique<DifferenceWorkPlanes>()) {}
CDifferenceWork::~CDifferenceWork() = default;

namespace {

// Runs fn with the accumulator whose sums fit the number of frames: the work's, the other
// width's planes given up, or one of this call's own.
template <class Fn> void withDifferenceAccumulator(int frames, CDifferenceWork* work, Fn fn) {
    DifferenceWorkPlanes own;
    DifferenceWorkPlanes& planes = work != nullptr ? work->planes() : own;
    if (frames <= kNarrowSumFrames) {
        planes.wide.release();
        fn(planes.narrow);
    } else {
        planes.narrow.release();
        fn(planes.wide);
    }
}

// The smallest of three neighbours along a row, cut at its ends.
void rowMinima3(const uint16_t* __restrict s, uint16_t* __restrict out, int32_t w) {
    if (w == 1) {
        out[0] = s[0];
        return;
    }
    out[0] = std::min(s[0], s[1]);
    for (int32_t x = 1; x + 1 < w; ++x)
        out[x] = std::min(std::min(s[x - 1], s[x]), s[x + 1]);
    out[w - 1] = std::min(s[w - 2], s[w - 1]);
}

// Every pixel's smallest squared difference over its 3 x 3 neighbourhood (cut at the
// frame's edges), added at its canvas position. Each row's three-wide minima are made
// once and kept for the two rows beside it.
template <class Acc> void addNeighbourhoodMinima(const Acc& acc, const CZZimage& frame, double* minimumRms) {
    const int32_t w = acc.latestWidth, h = acc.latestHeight;
    if (acc.latest.empty() || w < 1 || h < 1) return;
    std::vector<uint16_t> ring(size_t(3) * size_t(w)), mins(static_cast<size_t>(w));
    const auto rowOf = [&](int32_t r) { return ring.data() + size_t(r % 3) * size_t(w); };
    int32_t made = -1; // rows 0 .. made have their minima in the ring
    const auto make = [&](int32_t r) {
        for (; made < r; ++made)
            rowMinima3(acc.latest.data() + size_t(made + 1) * size_t(w), rowOf(made + 1), w);
    };
    forEachCanvasRow(acc.canvas, frame, [&](const uint8_t*, size_t q, size_t n, int32_t y, int32_t x0) {
        make(std::min(y + 1, h - 1));
        const uint16_t* a = rowOf(std::max(y - 1, 0));
        const uint16_t* b = rowOf(y);
        const uint16_t* c = rowOf(std::min(y + 1, h - 1));
        double* __restrict out = minimumRms + q;
        for (size_t x = 0; x < n; ++x) {
            const size_t i = size_t(x0) + x;
            out[x] += double(std::min(std::min(a[i], b[i]), c[i]));
        }
    });
}

// The 2N frames whose byte positions are transformed: copies made by load, or views of
// frames already in memory (read only) made by view.
class FrameStack {
public:
    bool load(CZZMovie& movie, int first, int frames) {
        const CZZimage* image = movie.currentImage();
        if (!setGeometry(image->height(), image->rowBytes(), image->rowBytes(), frames)) return false;
        const size_t frameBytes = size_t(m_rows) * size_t(m_rowBytes);
        // Every byte is written below; zeroing hundreds of megabytes first costs as much again.
        // In large blocks: on 4 KB pages the faults of the first touch cost more than the copy.
        const size_t total = frameBytes * size_t(frames);
        try {
            m_bytes = Bytes(static_cast<uint8_t*>(AllocateLargeBlock(total)), LargeFree{total});
        } catch (const std::bad_alloc&) {
            m_bytes.reset();
        }
        if (!m_bytes) {
            LogPrintf("movie processing: no memory for %i frames\n", frames);
            return false;
        }
        for (int k = 0; k < frames; ++k) {
            m_frame[size_t(k)] = m_bytes.get() + size_t(k) * frameBytes;
            const CZZimage* f = movie.setCurrentFrame(first + k);
            const int32_t rows = std::min(m_rows, f->height()), bytes = std::min(m_rowBytes, f->rowBytes());
            for (int32_t y = 0; y < m_rows; ++y) {
                const int32_t copied = y < rows ? bytes : 0;
                if (copied > 0) std::memcpy(frameRow(k, y), f->row(y), size_t(copied));
                std::memset(frameRow(k, y) + copied, 0, size_t(m_rowBytes - copied));
            }
        }
        return true;
    }
    bool view(std::vector<uint8_t*> frames, int32_t rows, int32_t rowBytes, int32_t stride) {
        if (!setGeometry(rows, rowBytes, stride, int(frames.size()))) return false;
        m_frame = std::move(frames);
        return true;
    }
    // fn(row, column, bins) for each byte position, the bins of its 2N samples.
    template <class Fn> void spectra(CFft& fft, Fn fn) {
        const size_t n2 = m_frame.size();
        std::vector<double> samples(n2), bins(n2 / 2);
        // A short run of positions from every frame at a time: reading one position
        // from 2N frames directly touches 2N pages per sample set.
        constexpr int32_t kRun = 64;
        std::vector<uint8_t> run(n2 * kRun);
        for (int32_t y = 0; y < m_rows; ++y)
            for (int32_t x0 = 0; x0 < m_rowBytes; x0 += kRun) {
                const int32_t len = std::min(kRun, m_rowBytes - x0);
                for (size_t k = 0; k < n2; ++k)
                    std::memcpy(run.data() + k * kRun, frameRow(int(k), y) + x0, size_t(len));
                for (int32_t j = 0; j < len; ++j) {
                    for (size_t k = 0; k < n2; ++k)
                        samples[k] = run[k * kRun + size_t(j)];
                    fft.RealPowerSpectrum(samples.data(), bins.data());
                    fn(y, x0 + j, bins.data());
                }
            }
    }
    uint8_t* frameRow(int k, int32_t y) { return m_frame[size_t(k)] + size_t(y) * size_t(m_stride); }
    int32_t rows() const { return m_rows; }
    int32_t rowBytes() const { return m_rowBytes; }

private:
    bool setGeometry(int32_t rows, int32_t rowBytes, int32_t stride, int frames) {
        m_rows = rows;
        m_rowBytes = rowBytes;
        m_stride = stride;
        m_frame.assign(size_t(std::max(frames, 0)), nullptr);
        return rows > 0 && rowBytes > 0 && stride >= rowBytes && frames > 0;
    }
    struct LargeFree {
        size_t bytes = 0;
        void operator()(uint8_t* p) const { FreeLargeBlock(p, bytes); }
    };
    using Bytes = std::unique_ptr<uint8_t[], LargeFree>;
    Bytes m_bytes{nullptr, LargeFree{}};
    std::vector<uint8_t*> m_frame;
    int32_t m_rows = 0;
    int32_t m_rowBytes = 0;
    int32_t m_stride = 0;
};

uint8_t truncByte(double v) {
    return v >= 255.0 ? 255 : v > 0.0 ? uint8_t(v) : 0;
}

void clearImage(CZZimage* image) {
    for (int32_t y = 0; y < image->height(); ++y)
        std::memset(image->row(y), 0, size_t(image->rowBytes()));
}

} // namespace

// ---------------------------------------------------------------------------
// Means

void CZZMovie::average(CZZimage* out, int from, int to) {
    if (out == nullptr) return;
    const int before = m_currentframe;
    clampRange(&from, &to);
    Canvas canvas;
    MeanAccumulator acc;
    if (canvasFor(*this, from, to, &canvas) && prepareCanvasImage(out, canvas) && acc.allocate(canvas)) {
        for (int i = from; i < to; ++i)
            acc.add(*setCurrentFrame(i));
        acc.writeTo(out);
    }
    setCurrentFrame(before);
}

void CZZMovie::averageInFocus(CZZimage* out, IFocusMeasure* control, bool /*flag*/, int from, int to) {
    if (out == nullptr) return;
    const int before = m_currentframe;
    // Tiles are half a frame; at least one pixel, or the tile walk would not move.
    const int64_t tw = std::max(1, m_current.width() / 2), th = std::max(1, m_current.frameheight() / 2);
    const int64_t fw = m_current.width(), fh = m_current.frameheight();
    clampRange(&from, &to);
    Canvas canvas;
    MeanAccumulator acc;
    if (!canvasFor(*this, from, to, &canvas) || !prepareCanvasImage(out, canvas) || !acc.allocate(canvas)) {
        setCurrentFrame(before);
        return;
    }
    // The tile whose inside holds a frame's origin is known from the origin, so each
    // frame is placed once instead of every tile asking every frame.
    struct Best {
        int frame = -1;
        double focus = 0.0;
    };
    std::map<std::pair<int64_t, int64_t>, Best> tiles; // (row, column) in walking order
    for (int i = from; i < to; ++i) {
        const CZZimage* frame = setCurrentFrame(i);
        const double focus = control != nullptr ? control->measureFocus(frame) : 0.0;
        const int64_t ox = int64_t(frame->originX()) - canvas.minX,
                      oy = int64_t(frame->frameoriginy()) - canvas.minY;
        // Strictly inside: on a tile's edge a frame belongs to no tile.
        if (ox <= 0 || oy <= 0 || ox % tw == 0 || oy % th == 0) continue;
        const int64_t kx = ox / tw, ky = oy / th;
        const int64_t tx = canvas.minX + kx * tw, ty = canvas.minY + ky * th;
        if (!(tx < canvas.width - fw) || !(ty < canvas.height - fh)) continue;
        if (!(focus > 0.0)) continue;
        Best& b = tiles[{ky, kx}];
        if (b.frame < 0 || focus > b.focus) b = {i, focus};
    }
    for (const auto& [tile, best] : tiles)
        acc.add(*setCurrentFrame(best.frame));
    acc.writeTo(out);
    setCurrentFrame(before);
}

// ---------------------------------------------------------------------------
// Temporal statistics

void CZZMovie::rms(CZZimage* out, int from, int to) {
    if (out == nullptr) return;
    clampRange(&from, &to);
    CTemporalStats stats;
    if (!out->hasPixels()) LogPrintf("rms: the output image has no pixels\n");
    if (stats.create(out)) {
        for (int i = from; i < to; ++i)
            stats.add(setCurrentFrame(i));
        stats.finish(out);
    }
    setCurrentFrame(0);
}

void CZZMovie::speedByRms(CZZimage* out, double threshold, double gain, CProgressWindow* progress, int from,
                          int to) {
    if (out == nullptr) return;
    const int before = m_currentframe;
    clampRange(&from, &to);
    Canvas canvas;
    if (!canvasFor(*this, from, to, &canvas) || !out->setsize(canvas.width, canvas.height) ||
        !out->hasPixels()) {
        setCurrentFrame(before);
        return;
    }
    withDifferenceAccumulator(to - from, nullptr, [&](auto& acc) {
        if (!acc.allocate(canvas, nullptr)) return;
        if (from < to) acc.first(*setCurrentFrame(from));
        for (int i = from + 1; i < to; ++i) {
            if (progress && progress->Message("processing image %i of range %i to %i", i, from, to)) break;
            acc.add(*setCurrentFrame(i));
        }
        if (progress) progress->Message("final calculation");
        const int32_t w = std::min(canvas.width, out->rowBytes()), h = std::min(canvas.height, out->height());
        for (int32_t y = 0; y < h; ++y) {
            uint8_t* d = out->row(y);
            for (int32_t x = 0; x < w; ++x) {
                double valueSD = 0, differenceSD = 0;
                const bool covered =
                    acc.deviations(size_t(y) * size_t(canvas.width) + size_t(x), &valueSD, &differenceSD);
                // No spread and no change is 0/0: no speed; change without spread is the most.
                d[x] = covered && valueSD > threshold ? truncByte(differenceSD * gain / valueSD) : 0;
            }
        }
    });
    setCurrentFrame(before);
}

void CZZMovie::differenceMaps(double* differenceSD, double* valueSD, double* minimumRms, int from, int to,
                              CDifferenceWork* work) {
    if (differenceSD == nullptr || valueSD == nullptr || minimumRms == nullptr) {
        LogPrintf("differenceMaps: no output planes\n");
        return;
    }
    const int before = m_currentframe;
    clampRange(&from, &to);
    Canvas canvas;
    if (!canvasFor(*this, from, to, &canvas)) {
        setCurrentFrame(before);
        return;
    }
    withDifferenceAccumulator(to - from, work, [&](auto& acc) {
        if (!acc.allocate(canvas, &m_current)) return;
        if (from < to) acc.first(*setCurrentFrame(from));
        for (int i = from + 1; i < to; ++i) {
            const CZZimage* frame = setCurrentFrame(i);
            if (acc.add(*frame)) addNeighbourhoodMinima(acc, *frame, minimumRms);
        }
        for (size_t q = 0; q < canvas.size(); ++q) {
            double v = 0, d = 0;
            if (acc.deviations(q, &v, &d)) {
                valueSD[q] = v;
                differenceSD[q] = d;
                minimumRms[q] = std::sqrt(minimumRms[q] / double(acc.counts[q] - 1));
            } else {
                // One frame or none: no deviation to speak of.
                valueSD[q] = differenceSD[q] = minimumRms[q] = 0.0;
            }
        }
    });
    setCurrentFrame(before);
}

// ---------------------------------------------------------------------------
// Per-pixel spectra

void CZZMovie::fluxMaps(int n, CZZimage* moment, CZZimage* power, CZZimage* ratio, double threshold,
                        int lowBin, int highBin) {
    if (n < 1 || int64_t(m_framecount) < 2 * int64_t(n)) return;
    CFft fft;
    if (!fft.Init(n)) {
        LogPrintf("fluxMaps: %i points is no transform size\n", n);
        return;
    }
    // Frames in memory are read where they are: copying them costs more than the spectra.
    FrameStack stack;
    std::vector<uint8_t*> inMemory;
    const uint64_t bytes = uint64_t(frameBytes());
    for (int k = 0; m_mode == MOVIE_MEMORY && k < 2 * n; ++k) {
        const uint64_t start = uint64_t(frameSlot(k)) * bytes;
        if (bytes == 0 || start + bytes > m_memory.size()) break;
        inMemory.push_back(m_memory.data() + start);
    }
    const bool ready = int(inMemory.size()) == 2 * n ? stack.view(std::move(inMemory), m_work.height(),
                                                                  m_work.rowBytes(), m_work.stride())
                                                     : stack.load(*this, 0, 2 * n);
    if (!ready) return;
    const int low = std::max(lowBin, 1), high = std::min(highBin, n);
    CZZimage* outputs[3] = {moment, power, ratio};
    for (CZZimage*& o : outputs)
        if (o && !o->hasPixels()) o = nullptr;
    stack.spectra(fft, [&](int32_t y, int32_t x, const double* bins) {
        double m0 = 0, m1 = 0;
        for (int k = low; k < high; ++k) {
            m0 += bins[k];
            m1 += k * bins[k];
        }
        m1 = m1 * 2 / n / n;
        m0 = m0 / n;
        // Without power there is no ratio, whatever the threshold.
        const double values[3] = {m1, m0, m0 <= threshold || m0 <= 0.0 ? 0.0 : m1 / m0 * 255};
        for (int j = 0; j < 3; ++j)
            if (outputs[j] && y < outputs[j]->height() && x < outputs[j]->rowBytes())
                outputs[j]->row(y)[x] = truncByte(values[j]);
    });
    setCurrentFrame(2 * n - 1);
}

// ---------------------------------------------------------------------------
// Passes

namespace {

std::vector<int> frameRange(int from, int to) {
    std::vector<int> v;
    for (int i = from; i < to; ++i)
        v.push_back(i);
    return v;
}

void noEdit(int, CZZimage*) {}

} // namespace

// Writes the frames listed, in order: each is made current, edited, and written by moving
// on, to the next listed frame or, after the last, to the frame after it. With flush (or
// when there is no frame after it) the last one is written by going to frame 0, or
// directly when it is frame 0 itself.
//
// A pass that would write no frame is not run: its output would be a movie that cannot
// be opened, and a movie in memory would lose its frames to it.
template <class Edit>
void CZZMovie::runPass(const std::vector<int>& frames, PassOutput output, bool flush, Edit edit,
                       const CZZimage* outputShape) {
    if (frames.empty() || m_framecount < 1) {
        LogPrintf("movie pass: no frame to write, the movie is left as it was\n");
        return;
    }
    goToFrame(frames.front());
    // The output's header is made from the frame in hand before it is edited; frames
    // converted to grey must not read back as a mosaic.
    const bool mosaic = output == PassOutput::greyHeader && m_current.colourMode() == ZZ_BAYER;
    if (mosaic) m_current.colourset(ZZ_GREY);
    const bool opened =
        openOutput(output == PassOutput::inPlace, nullptr, outputShape != nullptr ? *outputShape : m_current);
    if (mosaic) m_current.colourset(ZZ_BAYER);
    if (!opened) {
        closeprocessing();
        return;
    }
    for (size_t k = 0; k < frames.size(); ++k) {
        edit(frames[k], currentImage());
        if (k + 1 < frames.size())
            setCurrentFrame(frames[k + 1]);
        else if (!flush && frames[k] + 1 < m_framecount)
            setCurrentFrame(frames[k] + 1);
        else if (m_currentframe != 0)
            setCurrentFrame(0);
        else
            emitLeftFrame();
    }
    closeprocessing();
    goToFrame(0);
}

void CZZMovie::subtractNext(const char* /*name*/) {
    CZZimage next;
    runPass(frameRange(0, m_framecount - 1), PassOutput::newFile, false, [&](int i, CZZimage* current) {
        getFrame(i + 1, &next);
        current->subtract(&next, 128);
    });
}

void CZZMovie::subtractImage(const char* /*name*/, CZZimage* image, int offset) {
    if (image == nullptr) {
        LogPrintf("subtractImage: no image\n");
        return;
    }
    runPass(frameRange(0, m_framecount), PassOutput::inPlace, true,
            [&](int, CZZimage* current) { current->subtract(image, offset); });
}

void CZZMovie::squareDifferences(const char* /*name*/, int reference, int from, int to) {
    clampRange(&from, &to);
    from = std::min(from, to);
    CZZimage a, b;
    if (reference >= 0) {
        getFrame(reference, &a);
        runPass(frameRange(from, to), PassOutput::newFile, to == m_framecount, [&](int i, CZZimage* current) {
            getFrame(i, &b);
            clearImage(current);
            current->squareddifference(&a, &b);
        });
        return;
    }
    // Frame i against frame i + 1; each frame is read once, the pair moving on by one.
    CZZimage* older = &a;
    CZZimage* newer = &b;
    int held = -1;
    runPass(frameRange(from, to - 1), PassOutput::newFile, false, [&](int i, CZZimage* current) {
        if (held == i)
            std::swap(older, newer);
        else
            getFrame(i, older);
        getFrame(i + 1, newer);
        held = i + 1;
        clearImage(current);
        current->squareddifference(older, newer);
    });
}

void CZZMovie::squareDifferencesSameSize(const char* /*name*/) {
    CZZimage next;
    runPass(frameRange(0, m_framecount - 1), PassOutput::newFile, false, [&](int i, CZZimage* current) {
        getFrame(i + 1, &next);
        current->squareddifference(&next);
    });
}

void CZZMovie::deleteFrames(const char* /*name*/, int from, int to) {
    clampRange(&from, &to);
    from = std::min(from, to);
    std::vector<int> kept = frameRange(0, from);
    for (int i = to; i < m_framecount; ++i)
        kept.push_back(i);
    runPass(kept, PassOutput::newFile, true, noEdit);
}

void CZZMovie::keepFrames(const char* /*name*/, int from, int to) {
    clampRange(&from, &to);
    from = std::min(from, to);
    runPass(frameRange(from, to), PassOutput::newFile, true, noEdit);
}

void CZZMovie::fftPerPixel(const char* /*name*/, int n, int start) {
    // A size the transform refuses would pass the input off as its spectra.
    if (CFft::SizeToLog4(n) <= 0) {
        LogPrintf("fftPerPixel: %i points is no transform size\n", n);
        return;
    }
    if (start < 0 || int64_t(m_framecount) - start < 2 * int64_t(n)) return;
    FrameStack stack;
    if (!stack.load(*this, start, 2 * n)) return;
    CFft fft;
    if (!fft.Init(n)) return;
    stack.spectra(fft, [&](int32_t y, int32_t x, const double* bins) {
        for (int k = 0; k < n; ++k)
            stack.frameRow(k, y)[x] = truncByte(bins[k]);
    });
    runPass(frameRange(0, 2 * n - 1), PassOutput::newFile, false, [&](int k, CZZimage* current) {
        const int32_t rows = std::min(stack.rows(), current->height());
        const size_t bytes = size_t(std::min(stack.rowBytes(), current->rowBytes()));
        for (int32_t y = 0; y < rows; ++y)
            std::memcpy(current->row(y), stack.frameRow(k, y), bytes);
    });
}

void CZZMovie::convertToGrey() {
    runPass(frameRange(0, m_framecount), PassOutput::greyHeader, true,
            [](int, CZZimage* current) { current->bayertogrey(); });
}

bool CZZMovie::planesToRgb(int from, int to) {
    clampRange(&from, &to);
    if (from >= to) {
        LogPrintf("planes to RGB: the range %i..%i holds no frame\n", from, to);
        return false;
    }
    goToFrame(from);
    // Frames are all alike: what the first becomes shapes the output.
    CZZimage shape;
    if (!shape.copy(&m_current) || !shape.planestorgb()) {
        LogPrintf("planes to RGB: frames of %ix%i in colour mode %i are no three grey planes\n",
                  m_current.width(), m_current.height(), m_current.colourMode());
        return false;
    }
    m_passok = 0;
    runPass(
        frameRange(from, to), PassOutput::newFile, true,
        [&](int i, CZZimage* current) {
            // A frame left as it was would not match the output's frames: the pass fails.
            if (!current->planestorgb()) {
                LogPrintf("planes to RGB: frame %i not converted\n", i);
                m_writefailed = 1;
            }
        },
        &shape);
    return m_passok != 0;
}

bool CZZMovie::processRange(int from, int to, bool inPlace, const std::function<void(int, CZZimage*)>& edit) {
    clampRange(&from, &to);
    if (from >= to) {
        LogPrintf("movie pass: the range %i..%i holds no frame\n", from, to);
        return false;
    }
    m_passok = 0;
    runPass(frameRange(from, to), inPlace ? PassOutput::inPlace : PassOutput::newFile, true, edit);
    return m_passok != 0;
}
