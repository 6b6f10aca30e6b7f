// Minima searches and region labelling. Every flood uses an explicit list or the
// image itself, never recursion: a region can hold millions of pixels.

#include "imagecore/Kernels_Minima.h"

#include <algorithm>
#include <string>
#include <vector>

#include "imagecore/ZZimage.h"

namespace {
// One minimum found: its pixel position and grey value. The value becomes the label when a label
// is asked for.
struct MinimumRecord {
    int32_t x, y;
    uint8_t value;
};

// Hands the records to the sink in their order, each as a new item of type 0 at its position. A
// null sink takes nothing. With labelled set, the label is the value in decimal, so 37 becomes
// "37".
void addPoints(CPointSink* list, const std::vector<MinimumRecord>& records, bool labelled) {
    if (list == nullptr) return;
    for (const MinimumRecord& r : records) {
        const int32_t index = list->AddNew(CPoint(r.x, r.y), 0);
        if (labelled) list->SetLabel(index, std::to_string(int32_t(r.value)));
    }
}

// Minimum over the clipped window [i - half, i + half] of a line, by a monotonic deque.
void slidingMin(const uint8_t* in, int32_t step, int32_t n, int32_t half, uint8_t* out, int32_t outstep,
                std::vector<int32_t>& dq) {
    // dq holds indices whose values rise strictly from head to tail. Each index enters and leaves
    // once, so n slots suffice and a line costs O(n) whatever half is.
    dq.resize(size_t(n));
    int32_t head = 0, tail = 0, next = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t hi = std::min(n - 1, i + half);
        while (next <= hi) {
            const uint8_t v = in[int64_t(next) * step];
            // A queued index whose value is at least v can never be a window minimum while next is
            // in the window, so it is dropped. On ties the newer index stays.
            while (tail > head && in[int64_t(dq[size_t(tail - 1)]) * step] >= v)
                --tail;
            dq[size_t(tail++)] = next++;
        }
        // Drops indices that fell off the window's left end. Example: in = {5,3,4}, half 1. Index
        // 1 replaces index 0, so the outputs are 3, 3, 3.
        while (dq[size_t(head)] < i - half)
            ++head;
        out[int64_t(i) * outstep] = in[int64_t(dq[size_t(head)]) * step];
    }
}

// In place: each row of m (w x h) becomes the minimum over the clipped vertical window
// [y - half, y + half], whole rows at a time so that the image is read along its rows.
// Block suffix minima go to suf; block prefix minima replace m's rows, and each output
// row replaces its prefix row, which no later row reads.
void verticalMin(uint8_t* m, uint8_t* suf, int32_t w, int32_t h, int32_t half) {
    // Blocks of b rows: a full window of b rows spans at most two blocks. Its minimum is then the
    // suffix minimum at its first row combined with the prefix minimum at its last row.
    const int32_t b = 2 * half + 1;
    const auto at = [w](uint8_t* base, int32_t y) { return base + size_t(y) * size_t(w); };
    for (int32_t y = h - 1; y >= 0; --y) {
        const uint8_t* s = at(m, y);
        uint8_t* g = at(suf, y);
        // A suffix restarts at each block's last row and at the image's last row, so no suffix
        // runs past h - 1. g[x + w] is suf's row y + 1.
        if (y % b == b - 1 || y == h - 1)
            std::copy(s, s + w, g);
        else
            for (int32_t x = 0; x < w; ++x)
                g[x] = std::min(g[x + w], s[x]);
    }
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* g = at(m, y);
        // Prefix minima restart at each block's first row. g[x - w] is the prefix row above,
        // already done.
        if (y % b != 0)
            for (int32_t x = 0; x < w; ++x)
                g[x] = std::min(g[x - w], g[x]);
    }
    for (int32_t y = 0; y < h; ++y) {
        const int32_t a = std::max(0, y - half), c = std::min(h - 1, y + half);
        const uint8_t* G = at(m, c);
        const uint8_t* H = at(suf, a);
        uint8_t* o = at(m, y);
        // Example, half 1 (b 3). For y 4: a 3, c 5, one block, and a % b == 0, so the prefix at
        // row 5 covers rows 3..5. For y 2: a 1, c 3, two blocks, so the result is the suffix at
        // row 1 (rows 1..2) with the prefix at row 3.
        if (a / b != c / b) {
            for (int32_t x = 0; x < w; ++x)
                o[x] = std::min(H[x], G[x]);
        } else if (a % b == 0) {
            // G equals o when c == y, as with half 0 or on the last row, so the self-copy is
            // skipped.
            if (G != o) std::copy(G, G + w, o); // the window starts its block
        } else {
            // Same block with a not at its block start happens only when c was clipped to h - 1.
            // The suffix at a then covers exactly [a, c].
            std::copy(H, H + w, o); // the window ends its block or the image
        }
    }
}

// A candidate of the hexagonal search: its flat index y * w + x and its grey value.
struct Candidate {
    int32_t index;
    uint8_t value;
};

// The searches' frame-sized buffers, kept from call to call: taking and zero-filling them
// anew each time cost as much as a search and made its time depend on the state of the
// heap. They grow with the largest frame searched and are never given back.
struct MinimaScratch {
    std::vector<uint8_t> minima, suffix, work, flags;
    std::vector<int32_t> deque, flood;
    std::vector<CPoint> queue;
    std::vector<Candidate> candidates;
    std::vector<MinimumRecord> records;
};

// thread_local: each thread has its own buffers, so searches in separate threads share none of
// them.
MinimaScratch& minimaScratch() {
    thread_local MinimaScratch scratch;
    return scratch;
}

// A deep copy of the work or flag pixels (w x h, rows w apart) as a grey image of their own.
void copyWork(CZZimage* to, const uint8_t* work, int32_t w, int32_t h) {
    // When the image gets no pixels, to is left as it was.
    CZZimage image(w, h, -1, 0, ZZ_GREY);
    if (!image.hasPixels()) return;
    for (int32_t y = 0; y < h; ++y)
        std::copy(work + size_t(y) * size_t(w), work + size_t(y + 1) * size_t(w), image.row(y));
    to->copy(&image);
}
} // namespace

// Writes this image as a mask of source: 0 unreached, 128 in an 8-connected equal-valued region of
// two or more pixels, 255 a pixel alone. Returns the number of multi-pixel regions. source must
// not be this image.
int32_t CZZimage::find8regions(const CZZimage* source) {
    if (source == nullptr || source == this) return 0;
    const int32_t w = source->width(), h = source->height();
    if (!resize(w, h, 1)) return 0;
    setOrigin(0, 0);
    for (int32_t y = 0; y < h; ++y)
        std::fill(row(y), row(y) + w, uint8_t(0));
    // Seeds come only from interior pixels, but floods may reach the border. Border pixels that no
    // flood reaches stay 0. When h or w is below 3, the mask stays all 0 and 0 is returned.
    if (h < 3 || !source->hasPixels()) return 0;
    static const int32_t order[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    std::vector<CPoint> queue;
    int32_t count = 0;
    for (int32_t y = 1; y < h - 1; ++y)
        for (int32_t x = 1; x < w - 1; ++x) {
            if (row(y)[x] != 0) continue;
            const uint8_t v = source->row(y)[x];
            queue.clear();
            queue.emplace_back(x, y);
            // Marking on push keeps a pixel from entering the queue twice.
            row(y)[x] = 128;
            for (size_t i = 0; i < queue.size(); ++i) {
                const CPoint p = queue[i];
                for (const auto& d : order) {
                    const int32_t nx = p.x + d[0], ny = p.y + d[1];
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    if (row(ny)[nx] != 0 || source->row(ny)[nx] != v) continue;
                    row(ny)[nx] = 128;
                    queue.emplace_back(nx, ny);
                }
            }
            // A region of one pixel is marked 255 and not counted.
            if (queue.size() == 1)
                row(y)[x] = 255;
            else
                ++count;
        }
    return count;
}

void CZZimage::findminima(CPointSink* list, int32_t width, int32_t height, int32_t threshold, CZZimage* copy1,
                          CZZimage* copy2) const {
    if (!hasPixels() || m_width < 1 || m_height < 1) return;
    const int32_t w = m_width, h = m_height;
    // A size below 0 counts as 0, and an even size rounds down: width 6 gives half 3, a window of
    // 7.
    const int32_t hx = std::max(width, 0) / 2, hy = std::max(height, 0) / 2;
    MinimaScratch& s = minimaScratch();
    const size_t frame = size_t(w) * size_t(h);
    s.minima.resize(frame);
    s.suffix.resize(frame);
    s.work.resize(frame);
    // Window minimum separably: along rows, then along columns of the row minima.
    for (int32_t y = 0; y < h; ++y)
        slidingMin(row(y), 1, w, hx, s.minima.data() + size_t(y) * size_t(w), 1, s.deque);
    verticalMin(s.minima.data(), s.suffix.data(), w, h, hy);

    uint8_t* const work = s.work.data();
    const auto at = [&](int32_t x, int32_t y) -> uint8_t& { return work[size_t(y) * size_t(w) + size_t(x)]; };
    bool any = false;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* p = row(y);
        const uint8_t* m = s.minima.data() + size_t(y) * size_t(w);
        uint8_t* d = &at(0, y);
        for (int32_t x = 0; x < w; ++x) {
            // The window holds the pixel itself, so m[x] >= p[x] means p[x] is the window's
            // minimum. Only such pixels below threshold keep their value; all others become 255.
            const bool q = p[x] < threshold && m[x] >= p[x];
            d[x] = q ? p[x] : 255;
            any = any || q;
        }
    }
    // With no pixel kept, neither copy image nor the list is touched.
    if (!any) return;
    if (copy1) copyWork(copy1, work, w, h);

    // Plateau collapse: each 4-connected plateau becomes one pixel at its mean position.
    std::vector<CPoint>& queue = s.queue;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t v = at(x, y);
            if (v == 255) continue;
            queue.clear();
            queue.emplace_back(x, y);
            // Cleared on push so each plateau pixel is summed once. The whole plateau is 255
            // before its mean is written back.
            at(x, y) = 255;
            int64_t sx = 0, sy = 0;
            for (size_t i = 0; i < queue.size(); ++i) {
                const CPoint p = queue[i];
                sx += p.x;
                sy += p.y;
                const CPoint next[4] = {{p.x, p.y - 1}, {p.x + 1, p.y}, {p.x, p.y + 1}, {p.x - 1, p.y}};
                for (const CPoint& n : next) {
                    if (n.x < 0 || n.y < 0 || n.x >= w || n.y >= h || at(n.x, n.y) != v) continue;
                    at(n.x, n.y) = 255;
                    queue.push_back(n);
                }
            }
            const int64_t c = int64_t(queue.size());
            // The mean truncates: a plateau at (2,5), (3,5), (4,5) sums to 9, 15 over 3 pixels and
            // leaves one pixel at (3,5). The mean need not lie on the plateau. A mean later in
            // scan order is met again as a seed of its own.
            at(int32_t(sx / c), int32_t(sy / c)) = v;
        }
    if (copy2) copyWork(copy2, work, w, h);

    std::vector<MinimumRecord>& records = s.records;
    records.clear();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (at(x, y) < 255) records.push_back({x, y, at(x, y)});
    // Lowest values first; the sort is stable, so equal values keep row-major order.
    std::stable_sort(records.begin(), records.end(),
                     [](const MinimumRecord& a, const MinimumRecord& b) { return a.value < b.value; });
    addPoints(list, records, false);
}

void CZZimage::findminima8(CPointSink* list, int32_t threshold, int32_t tolerance, CZZimage* copy1,
                           CZZimage* copy2) const {
    if (!hasPixels() || m_width < 1 || m_height < 1) return;
    const int32_t w = m_width, h = m_height;
    MinimaScratch& s = minimaScratch();
    // Flag bits: 1 candidate, 2 in the current flood, 4 reached by a flood already, 8 in a
    // minimum's region, 16 at the seed's value (kept only for minima), 32 the point reported. All
    // flags are cleared every call.
    s.flags.assign(size_t(w) * size_t(h), 0);
    uint8_t* flags = s.flags.data();
    const int32_t fs = w;
    auto value = [&](int32_t x, int32_t y) { return int32_t(row(y)[x]); };
    // Six neighbours of a hexagonal grid: odd rows sit half a pixel right of even rows, so the
    // diagonal pairs shift with row parity.
    static const int32_t evenRow[6][2] = {{-1, -1}, {0, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}};
    static const int32_t oddRow[6][2] = {{0, -1}, {1, -1}, {-1, 0}, {1, 0}, {0, 1}, {1, 1}};

    std::vector<Candidate>& candidates = s.candidates;
    candidates.clear();
    for (int32_t y = 1; y < h - 1; ++y)
        for (int32_t x = 1; x < w - 1; ++x) {
            const int32_t p = value(x, y);
            if (p >= threshold) continue;
            const auto& nb = (y & 1) ? oddRow : evenRow;
            bool lowest = true;
            for (const auto& d : nb)
                lowest = lowest && p <= value(x + d[0], y + d[1]);
            if (!lowest) continue;
            flags[y * fs + x] |= 1;
            candidates.push_back({y * fs + x, uint8_t(p)});
        }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.value < b.value; });
    if (copy1) copyWork(copy1, flags, w, h);

    std::vector<int32_t>& flood = s.flood;
    flood.reserve(size_t(w) * size_t(h));
    std::vector<MinimumRecord>& results = s.records;
    results.clear();
    for (const Candidate& c : candidates) {
        // A candidate already reached by an earlier candidate's flood is skipped.
        if (flags[c.index] & 4) continue;
        const int32_t m = c.value;
        flood.clear();
        flood.push_back(c.index);
        flags[c.index] |= 2 | 16;
        bool minimum = true;
        int64_t sx = c.index % fs, sy = c.index / fs, n = 1;
        for (size_t i = 0; i < flood.size(); ++i) {
            const int32_t x = flood[i] % fs, y = flood[i] / fs;
            // Border pixels join the flood but are not expanded, so no neighbour read leaves the
            // image.
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1) continue;
            const auto& nb = (y & 1) ? oddRow : evenRow;
            for (const auto& d : nb) {
                const int32_t nx = x + d[0], ny = y + d[1], ni = ny * fs + nx;
                if (flags[ni] & 2) continue;
                const int32_t v = value(nx, ny);
                // A lower pixel within reach, or one an earlier flood took, means the seed is not
                // a minimum. The break ends only this pixel's neighbour loop; the flood goes on,
                // so the whole region is still marked reached.
                if ((flags[ni] & 4) || v < m) {
                    minimum = false;
                    break;
                }
                // Example, m 10 and tolerance 2: neighbours valued 10 to 12 join. Those valued 10
                // also count toward the mean position.
                if (v <= m + tolerance) {
                    flood.push_back(ni);
                    flags[ni] |= 2;
                    if (v == m) {
                        flags[ni] |= 16;
                        sx += nx, sy += ny, ++n;
                    }
                }
            }
        }
        // Integer mean of the pixels at the seed's value. The chosen pixel is the one of them
        // nearest that mean by squared distance, the first in flood order on ties. The reported
        // point therefore lies on the plateau.
        const int64_t xe = sx / n, ye = sy / n;
        int32_t chosen = -1;
        int64_t best = 0;
        for (int32_t idx : flood) {
            uint8_t& f = flags[idx];
            if (minimum && (f & 16)) {
                const int64_t x = idx % fs, y = idx / fs;
                const int64_t dist = (ye - y) * (ye - y) + (xe - x) * (xe - x);
                if (chosen < 0 || dist < best) chosen = idx, best = dist;
            }
            // Every flooded pixel leaves the flood and becomes reached, minimum or not, so later
            // candidates inside it are skipped.
            f = uint8_t((f & ~2) | 4);
            if (!minimum)
                f = uint8_t(f & ~16);
            else
                f |= 8;
        }
        if (minimum && chosen >= 0) {
            flags[chosen] |= 32;
            results.push_back({chosen % fs, chosen / fs, uint8_t(m)});
        }
    }
    if (copy2) copyWork(copy2, flags, w, h);
    addPoints(list, results, true);
}

// Walks along a non-rising path from (x, y) and numbers it in out. The start gets 0 and each later
// pixel its step count modulo 256. Returns the number of steps taken.
int32_t CZZimage::walk2minima8(int32_t x, int32_t y, CZZimage* out) const {
    if (out == nullptr || !hasPixels()) return 0;
    const int32_t w = m_width, h = m_height;
    static const int32_t dirs[8][2] = {{-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}};
    // The first step reads all eight neighbours: a start on the border is refused.
    if (x < 1 || y < 1 || x >= w - 1 || y >= h - 1) return 0;
    out->setframepixel(x, y, 0);
    int32_t v = row(y)[x];
    int32_t d = -1;
    // The first neighbour in this order not above v sets the first direction. If all eight are
    // higher, the start is a minimum and 0 is returned.
    for (int32_t c : {2, 3, 1, 0, 4, 7, 5, 6}) {
        const int32_t nv = row(y + dirs[c][1])[x + dirs[c][0]];
        if (nv <= v) {
            v = nv;
            d = c;
            break;
        }
    }
    if (d < 0) return 0;
    x += dirs[d][0];
    y += dirs[d][1];
    int32_t steps = 0;
    // Moves onto equal values are allowed, so a walk can circle on a plateau. The cap of w * h
    // steps ends it.
    const int64_t limit = int64_t(w) * h;
    for (;;) {
        // A pixel on the border ends the walk unmarked, since the next step would read outside.
        if (x >= w - 1 || y >= h - 1 || x < 1 || y < 1 || steps >= limit) break;
        ++steps;
        out->setframepixel(x, y, uint8_t(steps % 256));
        int32_t next = -1;
        // Tries straight on first, then turns of one, two and three eighths. Straight back and a
        // turn of -2 are never tried. Example: d 3 with turn -1 gives (3 - 1 + 8) % 8 = 2.
        for (int32_t turn : {0, 1, -1, 2, 3, -3}) {
            const int32_t c = (d + turn + 8) % 8;
            const int32_t nv = row(y + dirs[c][1])[x + dirs[c][0]];
            if (nv <= v) {
                v = nv;
                next = c;
                break;
            }
        }
        if (next < 0) break;
        d = next;
        x += dirs[d][0];
        y += dirs[d][1];
    }
    return steps;
}
