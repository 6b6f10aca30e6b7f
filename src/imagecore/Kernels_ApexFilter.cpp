// The apex filter: a square integer kernel, normalised by the weights that fall inside
// the image.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "imagecore/PixelClamp.h"
#include "imagecore/ZZimage.h"
#include "signal/KernelLoop.h"

namespace {
// Kernel rows with the same weights share one pass over their summed image rows, and
// the cells of one row with the same weight share one multiply. Integer sums do not
// depend on the order of the terms, so this gives the plain sum exactly.
struct ApexTap {
    int32_t weight;
    std::vector<int32_t> cols;
};

struct ApexPlan {
    std::vector<int32_t> rowClass;          // kernel row -> index of its first equal row
    std::vector<std::vector<ApexTap>> taps; // per kernel row that starts a class
};

ApexPlan planApex(int32_t n, const int32_t* kernel) {
    ApexPlan plan;
    plan.rowClass.resize(size_t(n));
    plan.taps.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const int32_t* k = kernel + size_t(i) * size_t(n);
        int32_t c = 0;
        while (c < i && !std::equal(k, k + n, kernel + size_t(c) * size_t(n)))
            ++c;
        plan.rowClass[size_t(i)] = c;
        if (c != i) continue;
        auto& taps = plan.taps[size_t(i)];
        for (int32_t j = 0; j < n; ++j) {
            if (k[j] == 0) continue;
            auto t =
                std::find_if(taps.begin(), taps.end(), [&](const ApexTap& a) { return a.weight == k[j]; });
            if (t == taps.end())
                taps.push_back({k[j], {j}});
            else
                t->cols.push_back(j);
        }
    }
    return plan;
}

// acc[t] += weight * (sum of q[c + t] over the tap's columns); tmp is scratch of len.
template <class Acc>
VANTREL_KERNEL_LOOP void addTapRow(Acc* __restrict acc, const int32_t* q, const ApexTap& tap,
                                   Acc* __restrict tmp, int32_t len) {
    const Acc v = tap.weight;
    const int32_t* a = q + tap.cols[0];
    if (tap.cols.size() == 1) {
        for (int32_t t = 0; t < len; ++t)
            acc[t] += v * Acc(a[t]);
        return;
    }
    const int32_t* b = q + tap.cols[1];
    if (tap.cols.size() == 2) {
        for (int32_t t = 0; t < len; ++t)
            acc[t] += v * (Acc(a[t]) + Acc(b[t]));
        return;
    }
    for (int32_t t = 0; t < len; ++t)
        tmp[t] = Acc(a[t]) + Acc(b[t]);
    for (size_t c = 2; c < tap.cols.size(); ++c) {
        const int32_t* e = q + tap.cols[c];
        for (int32_t t = 0; t < len; ++t)
            tmp[t] += Acc(e[t]);
    }
    for (int32_t t = 0; t < len; ++t)
        acc[t] += v * tmp[t];
}

VANTREL_KERNEL_LOOP void sumIntoRow(int32_t* __restrict q, const uint8_t* __restrict p, bool first,
                                    int32_t len) {
    if (first)
        for (int32_t t = 0; t < len; ++t)
            q[t] = p[t];
    else
        for (int32_t t = 0; t < len; ++t)
            q[t] += p[t];
}

// dst = acc * scale + offset, truncated and held to 0..255 as truncClamp does.
VANTREL_KERNEL_LOOP void scaleToBytes(uint8_t* __restrict dst, const int32_t* __restrict acc, double scale,
                                      double offset, int32_t len) {
    for (int32_t x = 0; x < len; ++x)
        dst[x] = uint8_t(int32_t(std::min(std::max(double(acc[x]) * scale + offset, 0.0), 255.0)));
}

// Every output row in one pass: the image copy carries half columns of zeros on each
// side, so cells off the left or right edge add nothing to the sum, and the kernel rows
// off the top or bottom are left out; the weights inside come from column prefix sums.
template <class Acc>
void apexRows(CZZimage& image, int32_t n, const int32_t* kernel, const ApexPlan& plan,
              const std::vector<uint8_t>& padded, double factor, int32_t offset, int32_t yBegin,
              int32_t yEnd) {
    const int32_t w = image.width(), h = image.height(), half = n / 2, pw = w + n - 1;
    std::vector<int32_t> q(size_t(n) * size_t(pw));
    std::vector<Acc> acc(static_cast<size_t>(w)), tmp(static_cast<size_t>(w));
    std::vector<int64_t> colw(static_cast<size_t>(n)), prefix(static_cast<size_t>(n) + 1);
    std::vector<char> used(static_cast<size_t>(n));
    int32_t lastI0 = -1, lastI1 = -1;
    for (int32_t y = yBegin; y < yEnd; ++y) {
        const int32_t i0 = std::max(0, half - y), i1 = std::min(n, h - y + half);
        if (i0 != lastI0 || i1 != lastI1) {
            std::fill(colw.begin(), colw.end(), 0);
            for (int32_t i = i0; i < i1; ++i)
                for (int32_t j = 0; j < n; ++j)
                    colw[size_t(j)] += kernel[size_t(i) * size_t(n) + size_t(j)];
            for (int32_t j = 0; j < n; ++j)
                prefix[size_t(j) + 1] = prefix[size_t(j)] + colw[size_t(j)];
            lastI0 = i0, lastI1 = i1;
        }
        std::fill(used.begin(), used.end(), 0);
        for (int32_t i = i0; i < i1; ++i) {
            const int32_t c = plan.rowClass[size_t(i)];
            sumIntoRow(q.data() + size_t(c) * size_t(pw), padded.data() + size_t(y - half + i) * size_t(pw),
                       !used[size_t(c)], pw);
            used[size_t(c)] = 1;
        }
        std::fill(acc.begin(), acc.end(), 0);
        // In blocks of columns, so that the rows summed stay in the first-level cache.
        constexpr int32_t block = 512;
        for (int32_t x0 = 0; x0 < w; x0 += block) {
            const int32_t len = std::min(block, w - x0);
            for (int32_t c = 0; c < n; ++c) {
                if (!used[size_t(c)]) continue;
                const int32_t* qc = q.data() + size_t(c) * size_t(pw) + x0;
                for (const ApexTap& tap : plan.taps[size_t(c)])
                    addTapRow(acc.data() + x0, qc, tap, tmp.data(), len);
            }
        }
        uint8_t* dst = image.row(y);
        int64_t lastW = 0;
        double scale = 0.0;
        // Columns whose kernel lies inside share one weight sum.
        int32_t in0 = half, in1 = w - n + half + 1;
        if constexpr (sizeof(Acc) == 4) {
            const double inner = prefix[size_t(n)] == 0 ? 0.0 : factor / double(prefix[size_t(n)]);
            // A scale that is not finite can make a NaN, which only truncClamp handles.
            if (in1 > in0 && prefix[size_t(n)] != 0 && std::isfinite(inner))
                scaleToBytes(dst + in0, acc.data() + in0, inner, offset, in1 - in0);
            else
                in0 = in1 = w;
        } else
            in0 = in1 = w;
        for (int32_t x = 0; x < w; ++x) {
            if (x == in0) x = in1;
            if (x >= w) break;
            const int32_t j0 = std::max(0, half - x), j1 = std::min(n, w - x + half);
            const int64_t wsum = prefix[size_t(j1)] - prefix[size_t(j0)];
            if (wsum == 0) {
                dst[x] = 0;
                continue;
            }
            if (wsum != lastW) lastW = wsum, scale = factor / double(wsum);
            dst[x] = truncClamp(double(acc[size_t(x)]) * scale + offset);
        }
    }
}
} // namespace

void CZZimage::apexfilter(int32_t n, const int32_t* kernel, double factor, int32_t offset) {
    if (m_pixels == nullptr || kernel == nullptr || n < 1) return;
    const int32_t w = m_width, h = m_height, half = n / 2;
    if (w < n || h < n) return;
    // The one copy of the image, with zero margins left and right.
    const int32_t pw = w + n - 1;
    std::vector<uint8_t> padded(size_t(pw) * size_t(h), 0);
    for (int32_t y = 0; y < h; ++y)
        std::copy(row(y), row(y) + w, padded.begin() + ptrdiff_t(y) * pw + half);
    int64_t wabs = 0;
    for (int32_t i = 0; i < n * n; ++i)
        wabs += std::abs(int64_t(kernel[i]));
    const ApexPlan plan = planApex(n, kernel);
    // No partial sum exceeds the weights' absolute sum times 255, so 32 bits hold it when that does.
    const bool narrow = wabs * 255 < int64_t(INT32_MAX);
    auto rows = [&](int32_t y0, int32_t y1) {
        if (narrow)
            apexRows<int32_t>(*this, n, kernel, plan, padded, factor, offset, y0, y1);
        else
            apexRows<int64_t>(*this, n, kernel, plan, padded, factor, offset, y0, y1);
    };
    // A large kernel on a camera frame is the longest step of capillary finding: its rows
    // are independent (each reads only the padded copy), so bands of them run side by side.
    // The sums are exact integers, so the result does not depend on the split.
    const int64_t work = int64_t(w) * h * n * n;
    const int32_t cores = int32_t(std::max(1u, std::thread::hardware_concurrency()));
    const int32_t bands = work < (int64_t(1) << 26) ? 1 : std::min({cores, int32_t(8), h / 64});
    if (bands <= 1) {
        rows(0, h);
        return;
    }
    std::vector<std::thread> workers;
    std::vector<char> failed(size_t(bands), 0);
    auto band = [&](int32_t b) {
        return std::pair(int32_t(int64_t(h) * b / bands), int32_t(int64_t(h) * (b + 1) / bands));
    };
    for (int32_t b = 1; b < bands; ++b) {
        try {
            workers.emplace_back([&, b] {
                try {
                    const auto [y0, y1] = band(b);
                    rows(y0, y1);
                } catch (...) {
                    failed[size_t(b)] = 1;
                }
            });
        } catch (...) {
            // No thread to be had: this band is done here after the others.
            failed[size_t(b)] = 1;
        }
    }
    rows(band(0).first, band(0).second);
    for (std::thread& t : workers)
        t.join();
    for (int32_t b = 1; b < bands; ++b)
        if (failed[size_t(b)]) rows(band(b).first, band(b).second);
}
