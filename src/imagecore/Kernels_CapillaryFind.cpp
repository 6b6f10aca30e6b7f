// Capillary detection: background flattening, iterated-means threshold, blob
// collection with hole filling, and seeded tracing. Fills keep their path in the
// image itself (marks or direction codes), so no region can exhaust a stack.

#include "imagecore/Kernels_CapillaryFind.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "imagecore/ZZimage.h"

namespace {

// Running tally of filled pixels: count, coordinate sums for the centroid and an inclusive
// bounding box. The box starts inverted (min at INT32_MAX, max at -1), so the first add sets both
// ends, and a tally with no pixels makes relabel's loops run zero times.
struct FillStats {
    int64_t count = 0, sumx = 0, sumy = 0;
    int32_t minx = INT32_MAX, miny = INT32_MAX, maxx = -1, maxy = -1;
    void add(int32_t x, int32_t y) {
        ++count;
        sumx += x;
        sumy += y;
        minx = std::min(minx, x), maxx = std::max(maxx, x);
        miny = std::min(miny, y), maxy = std::max(maxy, y);
    }
};

// The iterated-means level over a local rectangle (already clipped, not empty).
bool intermeansRect(const CZZimage& im, CRect r, uint8_t* level) {
    uint32_t intermeansHistogram[256] = {};
    int64_t sum = 0;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        const uint8_t* p = im.row(y);
        for (int32_t x = r.left; x < r.right; ++x)
            ++intermeansHistogram[p[x]], sum += p[x];
    }
    const int64_t n = int64_t(r.Width()) * r.Height();
    const int32_t m = int32_t(sum / n);
    // The first guess is the plain mean. Each round then moves T to the midpoint of the two class
    // means, where the dark class takes the values up to and including T.
    int32_t T = m;
    for (int32_t it = 0; it < 40; ++it) {
        int64_t c1 = 0, s1 = 0, c2 = 0, s2 = 0;
        for (int32_t v = 0; v <= T; ++v)
            c1 += intermeansHistogram[v], s1 += int64_t(v) * intermeansHistogram[v];
        for (int32_t v = T + 1; v < 256; ++v)
            c2 += intermeansHistogram[v], s2 += int64_t(v) * intermeansHistogram[v];
        // One class empty (a uniform area): nothing left to split, so the level stands.
        if (c1 == 0 || c2 == 0) {
            *level = uint8_t(T);
            return true;
        }
        // Each half is truncated on its own. If half the pixels are 10 and half are 200, the mean
        // is 105, then 10/2 + 200/2 = 5 + 100 = 105, which equals T, so 105 is returned.
        const int32_t next = int32_t(s1 / (2 * c1) + s2 / (2 * c2));
        if (next == T) {
            *level = uint8_t(T);
            return true;
        }
        T = next;
    }
    *level = uint8_t(m);
    return false;
}

// The stackless fill; stats (optional) receives every pixel that becomes label.
void walkfillImpl(CZZimage& im, uint8_t label, int32_t x, int32_t y, FillStats* stats) {
    const int32_t w = im.width(), h = im.height();
    if (!im.hasPixels() || x < 0 || y < 0 || x >= w || y >= h) return;
    const uint8_t v = im.row(y)[x];
    if (v == label) return;
    // b is the first of four path marks, b to b + 3, kept apart from both v and label. A marked
    // pixel then never matches v again and never passes for the seed. For v < 100 the marks are
    // 150 ... 153 or 100 ... 103, for v >= 100 they are 50 ... 53 or 10 ... 13, chosen by which
    // side label lies on.
    const uint8_t b = v < 100 ? (label < 150 ? 150 : 100) : (label < 50 ? 50 : 10);
    im.row(y)[x] = label;
    if (stats) stats->add(x, y);
    // Depth-first walk over the 4-connected pixels equal to v. Each forward step writes into the
    // new pixel the mark of the direction it came in by (b up, b + 1 right, b + 2 down, b + 3
    // left), and that mark is the only record of the way back.
    for (;;) {
        if (y > 0 && im.row(y - 1)[x] == v) {
            --y;
            im.row(y)[x] = b;
        } else if (x < w - 1 && im.row(y)[x + 1] == v) {
            ++x;
            im.row(y)[x] = uint8_t(b + 1);
        } else if (y < h - 1 && im.row(y + 1)[x] == v) {
            ++y;
            im.row(y)[x] = uint8_t(b + 2);
        } else if (x > 0 && im.row(y)[x - 1] == v) {
            --x;
            im.row(y)[x] = uint8_t(b + 3);
        } else {
            // Dead end: the pixel's own mark gives the step that led here. It becomes label only
            // now, so every pixel but the seed is labelled and counted once, on the way back.
            const uint8_t mark = im.row(y)[x];
            if (mark < b || mark > b + 3) return; // back at the seed
            im.row(y)[x] = label;
            if (stats) stats->add(x, y);
            // Undo the entering step: a pixel entered upwards (mark b) is left downwards, and so
            // on.
            switch (mark - b) {
            case 0:
                ++y;
                break;
            case 1:
                --x;
                break;
            case 2:
                --y;
                break;
            default:
                ++x;
                break;
            }
        }
    }
}

// Replaces from by to only inside the tally's bounding box, so the cost is the box's area, not the
// image's.
void relabel(CZZimage& im, const FillStats& s, uint8_t from, uint8_t to) {
    for (int32_t y = s.miny; y <= s.maxy; ++y) {
        uint8_t* p = im.row(y);
        for (int32_t x = s.minx; x <= s.maxx; ++x)
            if (p[x] == from) p[x] = to;
    }
}
} // namespace

bool CZZimage::intermeans(uint8_t* level) const {
    if (level == nullptr) return false;
    if (!hasPixels() || m_width < 1 || m_height < 1) {
        *level = 0;
        return false;
    }
    return intermeansRect(*this, CRect(0, 0, m_width, m_height), level);
}

void CZZimage::walkfill(uint8_t label, int32_t x, int32_t y) {
    walkfillImpl(*this, label, x, y, nullptr);
}

void CZZimage::capillarypreprocess(CRect rect, const CapillaryFindArgs& args) {
    for (int32_t size : {args.uw1, args.uw2, args.w3, args.w4})
        windowfilter(true, this, rect, size);
}

int32_t CZZimage::findcapillaries(uint32_t* areas, double* xs, double* ys, uint8_t* level, int32_t maxcount,
                                  const CapillaryFindArgs& args) {
    // A null level, or an image without pixels, returns 0 before the image is touched.
    if (level == nullptr || !hasPixels() || m_width < 1 || m_height < 1) return 0;
    capillarypreprocess(CRect(), args);
    // A level of 0 on entry asks for the iterated-means level of the filtered image, and that
    // level is written back for the caller. Any other value is used as given.
    if (*level == 0) intermeans(level);
    const int32_t w = m_width, h = m_height;
    // Binary from here on: 255 at or above the level, 0 below, so dark pixels form the blobs being
    // sought.
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* p = row(y);
        for (int32_t x = 0; x < w; ++x)
            p[x] = p[x] >= *level ? 255 : 0;
    }
    // On a field image each pixel counts twice toward area, both for the umin/umax test and for
    // the reported areas.
    const int64_t scale = isField() ? 2 : 1;
    int32_t count = 0;
    // Nothing behind the scan position turns 0 again, so the search for the next
    // dark pixel resumes where the last one was found.
    int32_t sx = 0, sy = 0;
    // maxcount below 1 finds nothing. Once maxcount is reached, dark pixels the scan has not
    // reached stay 0 and end up in the final mask next to the accepted blobs.
    while (maxcount >= 1 && count < maxcount) {
        bool found = false;
        // On a find, both breaks leave sx and sy on that pixel. The next pass starts there and
        // moves on, because the fill has changed the pixel.
        for (; sy < h && !found; ++sy, sx = 0) {
            const uint8_t* p = row(sy);
            for (; sx < w; ++sx)
                if (p[sx] == 0) {
                    found = true;
                    break;
                }
            if (found) break;
        }
        if (!found) break;
        FillStats blob;
        // Label 1 over a 0 pixel puts the path marks at 150 ... 153, clear of 0, 1 and 255.
        walkfillImpl(*this, 1, sx, sy, &blob);
        const int64_t area = blob.count * scale;
        // The size test sees the blob before its holes are filled. A rejected blob turns white,
        // joining the background, so the scan passes over it.
        if (area < args.umin || area > args.umax) {
            relabel(*this, blob, 1, 255);
            continue;
        }
        // Holes: white not connected to a one-pixel margin around the blob's bounds.
        const int32_t tw = blob.maxx - blob.minx + 3, th = blob.maxy - blob.miny + 3;
        CZZimage temp;
        // If the temporary cannot be allocated, the blob is reported without hole filling.
        if (temp.resize(tw, th, 1)) {
            for (int32_t y = 0; y < th; ++y)
                std::memset(temp.row(y), 255, size_t(tw));
            for (int32_t y = blob.miny; y <= blob.maxy; ++y)
                for (int32_t x = blob.minx; x <= blob.maxx; ++x)
                    if (row(y)[x] == 1) temp.row(y - blob.miny + 1)[x - blob.minx + 1] = 1;
            // Floods the outside white, 4-connected, with 254. White still at 255 afterwards is
            // enclosed by the blob.
            temp.walkfill(254, 0, 0);
            for (int32_t ty = 1; ty < th - 1; ++ty)
                for (int32_t tx = 1; tx < tw - 1; ++tx)
                    if (temp.row(ty)[tx] == 255) {
                        row(blob.miny + ty - 1)[blob.minx + tx - 1] = 1;
                        blob.count += 1;
                        blob.sumx += blob.minx + tx - 1;
                        blob.sumy += blob.miny + ty - 1;
                    }
        }
        // Area and centroid include the filled holes, so a reported area can exceed umax. The
        // centroid is the pixel mean plus the image origin.
        if (areas) areas[count] = uint32_t(blob.count * scale);
        if (xs) xs[count] = double(blob.sumx) / double(blob.count) + m_originx;
        if (ys) ys[count] = double(blob.sumy) / double(blob.count) + m_originy;
        // 254 keeps accepted blobs out of the scan, which looks for 0, and apart from the white
        // 255.
        relabel(*this, blob, 1, 254);
        ++count;
    }
    // Accepted blobs, holes included, become 0 and everything else stays 255.
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* p = row(y);
        for (int32_t x = 0; x < w; ++x)
            if (p[x] == 254) p[x] = 0;
    }
    return count;
}

void CZZimage::tracecapillary(int32_t /*threshold: the growing rule uses local levels only*/, int32_t x,
                              int32_t y, int32_t window) {
    const int32_t w = m_width, h = m_height;
    if (!hasPixels() || x < 0 || y < 0 || x >= w || y >= h) return;
    CZZimage source;
    // The grey values live on in source. The image itself becomes the trace: all 255 (unvisited)
    // except the seed at 0.
    if (!source.copy(this)) return;
    for (int32_t r = 0; r < h; ++r)
        std::memset(row(r), 255, size_t(w));
    row(y)[x] = 0;
    // Per-pixel cache of local levels, zeroed so that 0 means not yet computed. If the allocation
    // fails, no tracing happens.
    std::unique_ptr<uint8_t[]> table(new (std::nothrow) uint8_t[size_t(w) * size_t(h)]());
    if (table) {
        // The eight neighbours clockwise from straight up. The stored direction code is the index,
        // and entry 0 is no step, so 0 is free to mark the seed and finished pixels.
        static const int32_t dirs[9][2] = {{0, 0}, {0, -1}, {1, -1}, {1, 0},  {1, 1},
                                           {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
        const int32_t half = window / 2;
        for (;;) {
            uint8_t& cached = table[size_t(y) * size_t(w) + size_t(x)];
            uint8_t t = cached;
            if (t == 0) {
                CRect r(0, 0, w, h);
                // The level comes from a window around the current pixel, clipped to the image.
                // Window 15 gives half 7 and the rectangle x - 7 to x + 7, right edge exclusive.
                // Windows below 2 use the whole image.
                if (window >= 2) {
                    r = CRect(std::max(0, x - half), std::max(0, y - half), std::min(w, x + half),
                              std::min(h, y + half));
                    if (r.IsRectEmpty()) r = CRect(0, 0, w, h);
                }
                intermeansRect(source, r, &t);
                cached = t;
            }
            int32_t code = 0;
            // Takes the first unvisited neighbour, in dirs order, whose source value is at or
            // below the level computed where the trace stands, not at the neighbour.
            for (int32_t c = 1; c <= 8 && code == 0; ++c) {
                const int32_t nx = x + dirs[c][0], ny = y + dirs[c][1];
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                if (row(ny)[nx] == 255 && source.row(ny)[nx] <= t) code = c;
            }
            if (code != 0) {
                x += dirs[code][0];
                y += dirs[code][1];
                // The code records the direction of arrival, so the way back stays in the image
                // instead of on a stack.
                row(y)[x] = uint8_t(code);
                continue;
            }
            // Dead end: step back against the code and set the pixel to 0. Reaching the seed's 0
            // ends the trace, with every reached pixel at 0 and the rest at 255.
            const uint8_t here = row(y)[x];
            if (here == 0) break; // the seed
            row(y)[x] = 0;
            x -= dirs[here][0];
            y -= dirs[here][1];
        }
    }
    andimage(&source);
}
