// Minima searches and region labelling. Every flood uses an explicit list or the
// image itself, never recursion: a region can hold millions of pixels.

#include "image/Kernels_Minima.h"

#include <algorithm>
#include <string>
#include <vector>

#include "image/ZZimage.h"

namespace {
// Position and grey value of one found minimum, kept so results can be sorted by value before they
// reach the sink.
struct MinimumRecord {
    int32_t x, y;
    uint8_t value;
};

// Adds each record in order as a new point. When labelled, the label is the grey value in decimal,
// so value 7 gives 7. A null list receives nothing.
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
    // Each index enters the deque once, so n slots always suffice. The buffer is passed in so that
    // one allocation serves every row.
    dq.resize(size_t(n));
    int32_t head = 0, tail = 0, next = 0;
    for (int32_t i = 0; i < n; ++i) {
        // The window's right edge, clipped at the line end. Every index up to it is pushed before
        // the output for i is read.
        const int32_t hi = std::min(n - 1, i + half);
        while (next <= hi) {
            const uint8_t v = in[int64_t(next) * step];
            // Entries not smaller than the newcomer can never be a window minimum again, so values
            // stay strictly increasing from head to tail and the head holds the minimum. On ties
            // the later index survives, since it stays in the window longer.
            while (tail > head && in[int64_t(dq[size_t(tail - 1)]) * step] >= v)
                --tail;
            dq[size_t(tail++)] = next++;
        }
        while (dq[size_t(head)] < i - half)
            ++head;
        out[int64_t(i) * outstep] = in[int64_t(dq[size_t(head)]) * step];
    }
}

// Minimum over the clipped vertical window [y - half, y + half] for whole rows at a
// time (block prefix and suffix minima), so the image is read along its rows.
void verticalMin(const std::vector<uint8_t>& in, int32_t w, int32_t h, int32_t half,
                 std::vector<uint8_t>& out) {
    // Rows are split into blocks of b = 2*half+1 rows. pre holds the minimum from the block's
    // first row down to y; suf holds it from y down to the block's last row, or to the image's
    // last row.
    const int32_t b = 2 * half + 1;
    std::vector<uint8_t> pre(in.size()), suf(in.size());
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = in.data() + size_t(y) * size_t(w);
        uint8_t* g = pre.data() + size_t(y) * size_t(w);
        if (y % b == 0)
            std::copy(s, s + w, g);
        else
            for (int32_t x = 0; x < w; ++x)
                g[x] = std::min(g[x - w], s[x]);
    }
    for (int32_t y = h - 1; y >= 0; --y) {
        const uint8_t* s = in.data() + size_t(y) * size_t(w);
        uint8_t* g = suf.data() + size_t(y) * size_t(w);
        if (y % b == b - 1 || y == h - 1)
            std::copy(s, s + w, g);
        else
            for (int32_t x = 0; x < w; ++x)
                g[x] = std::min(g[x + w], s[x]);
    }
    for (int32_t y = 0; y < h; ++y) {
        const int32_t a = std::max(0, y - half), c = std::min(h - 1, y + half);
        const uint8_t* G = pre.data() + size_t(c) * size_t(w);
        const uint8_t* H = suf.data() + size_t(a) * size_t(w);
        uint8_t* o = out.data() + size_t(y) * size_t(w);
        // A clipped window spans at most b rows, so it lies in one block or straddles two; when
        // straddling, it is the suffix of a's block joined to the prefix of c's. Example: half 1,
        // b 3, y 3 gives a 2 and c 4, so the result is min(suf row 2, pre row 4).
        if (a / b != c / b) {
            for (int32_t x = 0; x < w; ++x)
                o[x] = std::min(H[x], G[x]);
        } else if (a % b == 0) {
            std::copy(G, G + w, o); // the window starts its block
        } else {
            std::copy(H, H + w, o); // the window ends its block or the image
        }
    }
}
} // namespace

// Makes this image a map of source's 8-connected regions of equal grey value: pixels of a
// multi-pixel region become 128, and a pixel alone in its region becomes 255. Seeds come only from
// interior pixels, but a flood may reach the border. Returns the number of multi-pixel regions.
int32_t CZZimage::find8regions(const CZZimage* source) {
    // This image is resized and cleared before source is read, so the two must differ.
    if (source == nullptr || source == this) return 0;
    const int32_t w = source->width(), h = source->height();
    if (!resize(w, h, 1)) return 0;
    setOrigin(0, 0);
    // Zero means not yet visited. Every later write is 128 or 255, so the test below skips pixels
    // already in a region.
    for (int32_t y = 0; y < h; ++y)
        std::fill(row(y), row(y) + w, uint8_t(0));
    // With fewer than three rows there is no interior row to seed from, and the map stays all
    // zero.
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
            // Marking on queueing rather than on popping puts each pixel in the queue only once.
            row(y)[x] = 128;
            // The queue is indexed, not iterated, because emplace_back may reallocate it while it
            // is read. The queue is the list of unexplored pixels, so no recursion is needed.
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
            // Example: three equal pixels in a row with differing surroundings stay 128 and add
            // one to the count. A pixel whose eight neighbours all differ gets 255 and is not
            // counted.
            if (queue.size() == 1)
                row(y)[x] = 255;
            else
                ++count;
        }
    return count;
}

// Finds pixels below threshold that equal the minimum of the width x height window around them.
// Each 4-connected plateau of such pixels is collapsed to one pixel, and the results go to list
// sorted by grey value. copy1 receives the candidate image and copy2 the collapsed one, each with
// 255 as background.
void CZZimage::findminima(CPointSink* list, int32_t width, int32_t height, int32_t threshold, CZZimage* copy1,
                          CZZimage* copy2) const {
    if (!hasPixels() || m_width < 1 || m_height < 1) return;
    const int32_t w = m_width, h = m_height;
    // Half-sizes come from integer division: width 5 or 4 both give 2, so an even size acts as the
    // next odd one. A negative size acts as 1.
    const int32_t hx = std::max(width, 0) / 2, hy = std::max(height, 0) / 2;
    // Window minimum separably: along rows, then along columns of the row minima.
    std::vector<uint8_t> rowmin(size_t(w) * size_t(h)), winmin(size_t(w) * size_t(h));
    std::vector<int32_t> dq;
    for (int32_t y = 0; y < h; ++y)
        slidingMin(row(y), 1, w, hx, rowmin.data() + size_t(y) * size_t(w), 1, dq);
    verticalMin(rowmin, w, h, hy, winmin);

    CZZimage work(w, h, -1, 0, ZZ_GREY);
    if (!work.hasPixels()) return;
    bool any = false;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* p = row(y);
        const uint8_t* m = winmin.data() + size_t(y) * size_t(w);
        uint8_t* d = work.row(y);
        for (int32_t x = 0; x < w; ++x) {
            // winmin includes the pixel itself, so m >= p means the pixel is its window's minimum.
            // Ties count, so flat bottoms give plateaus.
            const bool q = p[x] < threshold && m[x] >= p[x];
            d[x] = q ? p[x] : 255;
            any = any || q;
        }
    }
    // With no candidate, the copies are left untouched and the list receives nothing.
    if (!any) return;
    if (copy1) copy1->copy(&work);

    // Plateau collapse: each 4-connected plateau becomes one pixel at its mean position.
    std::vector<CPoint> queue;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t v = work.row(y)[x];
            if (v == 255) continue;
            queue.clear();
            queue.emplace_back(x, y);
            // Each pixel is cleared when queued, so it is queued once. Only neighbours of exactly
            // value v join, so adjacent plateaus of different values stay apart.
            work.row(y)[x] = 255;
            int64_t sx = 0, sy = 0;
            for (size_t i = 0; i < queue.size(); ++i) {
                const CPoint p = queue[i];
                sx += p.x;
                sy += p.y;
                const CPoint next[4] = {{p.x, p.y - 1}, {p.x + 1, p.y}, {p.x, p.y + 1}, {p.x - 1, p.y}};
                for (const CPoint& n : next) {
                    if (n.x < 0 || n.y < 0 || n.x >= w || n.y >= h || work.row(n.y)[n.x] != v) continue;
                    work.row(n.y)[n.x] = 255;
                    queue.push_back(n);
                }
            }
            const int64_t c = int64_t(queue.size());
            // The mean position uses integer division. Example: pixels (2,3), (3,3) and (4,3) sum
            // to 9 and 9, and dividing by 3 gives (3,3). For a curved plateau the mean can land on
            // a pixel outside it, and that pixel then carries v.
            work.row(int32_t(sy / c))[sx / c] = v;
        }
    if (copy2) copy2->copy(&work);

    std::vector<MinimumRecord> records;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (work.row(y)[x] < 255) records.push_back({x, y, work.row(y)[x]});
    // The sort is stable, so equal values keep row-major order.
    std::stable_sort(records.begin(), records.end(),
                     [](const MinimumRecord& a, const MinimumRecord& b) { return a.value < b.value; });
    addPoints(list, records, false);
}

// Finds minima on a hexagonal grid, where each pixel has six neighbours and odd rows are shifted
// right. A region within tolerance of its lowest value that touches nothing lower yields one
// labelled point. Flags in flagimage: 1 candidate, 2 in the current flood, 4 done, 8 in an
// accepted basin, 16 at the basin value, 32 chosen point.
void CZZimage::findminima8(CPointSink* list, int32_t threshold, int32_t tolerance, CZZimage* copy1,
                           CZZimage* copy2) const {
    if (!hasPixels() || m_width < 1 || m_height < 1) return;
    const int32_t w = m_width, h = m_height;
    CZZimage flagimage(w, h, -1, 0, ZZ_GREY);
    if (!flagimage.hasPixels()) return;
    uint8_t* flags = flagimage.pixels();
    const int32_t fs = flagimage.stride();
    auto value = [&](int32_t x, int32_t y) { return int32_t(row(y)[x]); };
    static const int32_t evenRow[6][2] = {{-1, -1}, {0, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}};
    static const int32_t oddRow[6][2] = {{0, -1}, {1, -1}, {-1, 0}, {1, 0}, {0, 1}, {1, 1}};

    struct Candidate {
        int32_t index;
        uint8_t value;
    };
    std::vector<Candidate> candidates;
    for (int32_t y = 1; y < h - 1; ++y)
        for (int32_t x = 1; x < w - 1; ++x) {
            const int32_t p = value(x, y);
            // Only interior pixels are tested, since every neighbour must exist. A candidate is
            // not above any of its six neighbours.
            if (p >= threshold) continue;
            const auto& nb = (y & 1) ? oddRow : evenRow;
            bool lowest = true;
            for (const auto& d : nb)
                lowest = lowest && p <= value(x + d[0], y + d[1]);
            if (!lowest) continue;
            flags[y * fs + x] |= 1;
            candidates.push_back({y * fs + x, uint8_t(p)});
        }
    // Sorting by ascending value lets lower candidates flood first, so a basin is claimed by its
    // lowest pixel before any higher candidate inside it.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.value < b.value; });
    if (copy1) copy1->copy(&flagimage);

    std::vector<int32_t> flood;
    flood.reserve(size_t(w) * size_t(h));
    std::vector<MinimumRecord> results;
    for (const Candidate& c : candidates) {
        // A candidate already swept by an earlier flood is skipped, so one plateau yields at most
        // one point.
        if (flags[c.index] & 4) continue;
        const int32_t m = c.value;
        flood.clear();
        flood.push_back(c.index);
        flags[c.index] |= 2 | 16;
        bool minimum = true;
        int64_t sx = c.index % fs, sy = c.index / fs, n = 1;
        for (size_t i = 0; i < flood.size(); ++i) {
            const int32_t x = flood[i] % fs, y = flood[i] / fs;
            // Border pixels can join a flood but are not expanded, since some of their neighbours
            // lie outside the image.
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1) continue;
            const auto& nb = (y & 1) ? oddRow : evenRow;
            for (const auto& d : nb) {
                const int32_t nx = x + d[0], ny = y + d[1], ni = ny * fs + nx;
                if (flags[ni] & 2) continue;
                const int32_t v = value(nx, ny);
                // Touching a lower pixel, or one already taken by an earlier flood (whose value is
                // never higher), means this basin drains elsewhere. The break ends only this
                // pixel's neighbour loop; the flood carries on, so the whole region is still
                // marked done.
                if ((flags[ni] & 4) || v < m) {
                    minimum = false;
                    break;
                }
                // Example with m 10 and tolerance 2: a neighbour of 12 joins, a 13 stays out and
                // bounds the region, and a 9 rejects it.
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
        // This is the mean position of the pixels exactly at m, the candidate included. The chosen
        // point is the one of those nearest to this mean, first in flood order on a tie, so it
        // always lies on the plateau.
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
            // Every flooded pixel leaves the current flood and becomes done. A rejected region
            // loses its 16 marks, and an accepted one gains 8.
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
    if (copy2) copy2->copy(&flagimage);
    addPoints(list, results, true);
}

// Walks downhill from (x, y) through 8-neighbours, writing each step number into out, and returns
// the number of steps. Moves accept equal values, so a walk can cross flat ground. It stops at a
// pixel with no lower-or-equal neighbour among its allowed directions, at the border, or after w*h
// steps.
int32_t CZZimage::walk2minima8(int32_t x, int32_t y, CZZimage* out) const {
    if (out == nullptr || !hasPixels()) return 0;
    const int32_t w = m_width, h = m_height;
    static const int32_t dirs[8][2] = {{-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}};
    // The first step reads all eight neighbours: a start on the border is refused.
    if (x < 1 || y < 1 || x >= w - 1 || y >= h - 1) return 0;
    out->setframepixel(x, y, 0);
    int32_t v = row(y)[x];
    int32_t d = -1;
    // The first step takes the first neighbour in this fixed order that is not higher, not the
    // lowest one. If there is none, only the start's 0 is written.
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
    const int64_t limit = int64_t(w) * h;
    for (;;) {
        // Reaching the border ends the walk before that pixel is written, since the next search
        // would read outside the image. The w*h cap ends loops on flat ground.
        if (x >= w - 1 || y >= h - 1 || x < 1 || y < 1 || steps >= limit) break;
        ++steps;
        // Step numbers wrap, so step 256 is written as 0.
        out->setframepixel(x, y, uint8_t(steps % 256));
        int32_t next = -1;
        // Later steps try straight on, then one eighth-turn either way, then two or three
        // eighth-turns. A reversal and a two-eighth turn the other way are never tried.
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
