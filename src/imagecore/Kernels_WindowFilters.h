#pragma once
// Running sum over a square window of odd side that moves along one row of an
// 8-bit image, clipped to the image. Column sums are kept in a ring so that
// moving one column costs one column read instead of a whole window.

#include <cstdint>
#include <memory>

#include "imagecore/ZZimage.h"

class CBoxSum {
public:
    CBoxSum(CZZimage* image, int32_t size);
    ~CBoxSum() = default;
    CBoxSum(const CBoxSum&) = delete;
    CBoxSum& operator=(const CBoxSum&) = delete;

    void allocring();
    void startrow(int32_t y);
    void advance(int32_t x);

    uint32_t sum() const { return m_sum; }
    int32_t count() const { return m_count; }
    int32_t windowSize() const { return m_n; }
    const CRect& clipped() const { return m_clipped; }

private:
    void addcolumn(int32_t x);
    void clip();

    uint32_t m_sum = 0;
    int32_t m_count = 0;
    CRect m_bounds;
    CRect m_window;
    CRect m_clipped;
    int32_t m_n = 1;
    int32_t m_half = 0;
    std::unique_ptr<uint32_t[]> m_ring;
    int32_t m_position = 0;
    CZZimage* m_image = nullptr;
    const uint8_t* m_column = nullptr;
};
