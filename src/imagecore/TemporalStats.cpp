/*
 * Collects per-pixel sums and sums of squares over a run of frames and turns them into the
 * temporal standard deviation. create sizes both arrays from one image, and add accumulates each
 * frame's overlap with them. finish writes the truncated deviation and frees the sums.
 */
#include "imagecore/TemporalStats.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "imagecore/ZZimage.h"
#include "platform/base/Log.h"

bool CTemporalStats::create(const CZZimage* image) {
    m_frames = 0;
    m_sums.clear();
    m_squares.clear();
    m_width = m_height = 0;
    // On failure everything stays empty, so add() and finish() change nothing.
    if (image == nullptr || !image->hasPixels() || image->width() < 1 || image->height() < 1) return false;
    const size_t n = size_t(image->width()) * size_t(image->height());
    try {
        m_sums.assign(n, 0);
        m_squares.assign(n, 0);
    } catch (const std::bad_alloc&) {
        LogPrintf("temporal stats: no memory for %ix%i\n", image->width(), image->height());
        // Assigning empty vectors lets go of any memory already taken.
        m_sums = {};
        m_squares = {};
        return false;
    }
    m_width = image->width();
    m_height = image->height();
    return true;
}

void CTemporalStats::add(const CZZimage* frame) {
    if (frame == nullptr || !frame->hasPixels() || m_sums.empty()) return;
    // Only the overlap of the frame and the sums is added; the sums' rows are m_width long.
    const int32_t w = std::min(m_width, frame->width()), h = std::min(m_height, frame->height());
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* p = frame->row(y);
        uint64_t* s = m_sums.data() + size_t(y) * size_t(m_width);
        uint64_t* q = m_squares.data() + size_t(y) * size_t(m_width);
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t v = p[x];
            s[x] += v;
            // v*v is at most 65025, within 32 bits before widening.
            q[x] += v * v;
        }
    }
    ++m_frames;
}

void CTemporalStats::finish(CZZimage* out) {
    if (out != nullptr && out->hasPixels() && !m_sums.empty()) {
        const int32_t w = std::min(m_width, out->width()), h = std::min(m_height, out->height());
        const double n = m_frames;
        for (int32_t y = 0; y < h; ++y) {
            uint8_t* d = out->row(y);
            const size_t base = size_t(y) * size_t(m_width);
            for (int32_t x = 0; x < w; ++x) {
                double sd = 0.0;
                if (m_frames > 0) {
                    const double s = double(m_sums[base + x]);
                    // E.g. values 10 and 20: S = 30, S2 = 500, n = 2, so (500 - 450) / 2 = 25 and
                    // sd = 5; a tiny negative from rounding gives 0.
                    const double var = (double(m_squares[base + x]) - s * s / n) / n;
                    sd = var > 0.0 ? std::sqrt(var) : 0.0;
                }
                // Truncated; byte values cannot deviate by more than 127.5.
                d[x] = uint8_t(std::min(sd, 255.0));
            }
        }
    }
    // Reset even without a usable out, so finish always frees the sums.
    m_frames = 0;
    m_width = m_height = 0;
    m_sums = {};
    m_squares = {};
}
