// Brightness and sharpness measures. Sums are 64-bit: a full frame of bright
// pixels, or of squared gradients, overflows 32 bits.

#include <algorithm>

#include "imagecore/ZZimage.h"

int32_t CZZimage::meanbrightness(int32_t n) const {
    if (!hasPixels() || m_width < 1 || m_height < 1 || n < 1) return 0;
    // With fewer rows than n + 1 the step would be 0; every row is then taken.
    const int32_t s = std::max(1, m_height / (n + 1));
    int64_t sum = 0;
    for (int32_t y = s; y < m_height; y += s) {
        const uint8_t* p = row(y);
        for (int32_t x = 0; x < m_width; ++x)
            sum += p[x];
    }
    return int32_t(sum / (int64_t(m_width) * n));
}

double CZZimage::meanROI(CRect rect) const {
    if (!hasPixels()) return 0.0;
    clipROI(&rect);
    if (rect.IsRectEmpty()) return 0.0;
    int64_t sum = 0;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        const uint8_t* p = row(y);
        for (int32_t x = rect.left; x < rect.right; ++x)
            sum += p[x];
    }
    return double(sum) / (double(rect.Width()) * double(rect.Height()));
}

double CZZimage::meanvalue() const {
    if (!hasPixels() || m_width < 1 || m_height < 1) return 0.0;
    int64_t sum = 0;
    for (int32_t y = 0; y < m_height; ++y) {
        const uint8_t* p = row(y);
        for (int32_t x = 0; x < m_width; ++x)
            sum += p[x];
    }
    return double(sum) / (double(m_width) * double(m_height));
}

double CZZimage::laplacianfocus(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t d,
                                int32_t threshold) const {
    if (!hasPixels() || d < 0) return 0.0;
    // Strictly inside a margin of d + 1 on each side, so every sample at distance d lies within
    // the image.
    if (!(left > d && right < m_width - d && top > d && bottom < m_height - d)) return 0.0;
    if (top >= bottom || left >= right) return 0.0;
    // The samples above and below are reached through the row pointer, d strides away.
    const int64_t up = -int64_t(d) * m_stride, down = int64_t(d) * m_stride;
    int64_t sum = 0;
    for (int32_t y = top; y < bottom; ++y) {
        const uint8_t* p = row(y);
        for (int32_t x = left; x < right; ++x) {
            // Only values above threshold add to the sum, yet the mean runs over every pixel of
            // the rectangle, so a few sharp points give a small result.
            const int32_t L = p[x + up] + p[x + down] + p[x - d] + p[x + d] - 4 * p[x];
            if (L > threshold) sum += L;
        }
    }
    return double(sum) / (double(bottom - top) * double(right - left));
}

double CZZimage::laplacianfocusall(int32_t d, int32_t threshold) const {
    // A 640 by 480 image with d 2 gives the rectangle 3 to 637 by 3 to 477, the largest the margin
    // test in laplacianfocus accepts.
    return laplacianfocus(d + 1, d + 1, m_width - d - 1, m_height - d - 1, d, threshold);
}

double CZZimage::secondderivfocus(CRect rect, int32_t d, int32_t threshold) const {
    if (!hasPixels() || d < 0) return 0.0;
    clipROI(&rect);
    // Only the horizontal margin is checked, because the second difference reads along the row.
    // Clipping keeps the rows inside the image.
    if (!(rect.left > d && m_width - rect.right > d)) return 0.0;
    if (rect.top >= rect.bottom || rect.left >= rect.right) return 0.0;
    int64_t sum = 0;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        const uint8_t* p = row(y);
        for (int32_t x = rect.left; x < rect.right; ++x) {
            // Horizontal second difference at spacing d. As with the Laplacian, only values above
            // threshold count.
            const int32_t v = p[x - d] + p[x + d] - 2 * p[x];
            if (v > threshold) sum += v;
        }
    }
    return double(sum) / (double(rect.Height()) * double(rect.Width()));
}

double CZZimage::gradientfocus(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
    if (!hasPixels()) return 0.0;
    // Not clipped by design; a rectangle reaching outside is refused instead of read.
    if (left < 0 || top < 0 || right > m_width || bottom > m_height) return 0.0;
    if (top >= bottom || left >= right) return 0.0;
    int64_t sum = 0;
    for (int32_t y = top; y < bottom; ++y) {
        const uint8_t* p = row(y);
        // Squared forward differences along each row. Each row gives right - left - 1 of them,
        // while the mean divides by the whole rectangle.
        for (int32_t x = left; x < right - 1; ++x) {
            const int32_t g = p[x + 1] - p[x];
            sum += g * g;
        }
    }
    return double(sum) / (double(right - left) * double(bottom - top));
}
