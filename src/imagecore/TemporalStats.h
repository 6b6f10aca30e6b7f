#pragma once
// Per-pixel sums over a run of frames for their temporal standard deviation. Sized once
// by an image (width x stored rows, one byte a pixel); frames are added one by one and
// finish writes the result and lets the sums go.

#include <cstdint>
#include <vector>

class CZZimage;

class CTemporalStats {
public:
    // Sums for the image's width x stored rows; false (nothing held) without pixels or
    // when the memory cannot be had.
    bool create(const CZZimage* image);
    // Every pixel of the frame that falls on the sums (its width x stored rows).
    void add(const CZZimage* frame);
    // out = trunc(sqrt((S2 - S^2 / n) / n)) per pixel over the n frames added (0 without
    // frames); the sums are freed.
    void finish(CZZimage* out);
    int32_t framesAdded() const { return m_frames; }

private:
    int32_t m_frames = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    // 64 bits: a few hundred bright frames overflow 32-bit sums of squares.
    std::vector<uint64_t> m_sums;
    std::vector<uint64_t> m_squares;
};
