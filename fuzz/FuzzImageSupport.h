#pragma once
// Shared by the image file fuzz targets.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "imagecore/ZZimage.h"

// Same size and the same bytes in every row (padding between rows is not compared).
inline bool sameRows(const CZZimage& a, const CZZimage& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.rowBytes() != b.rowBytes()) return false;
    if (a.rowBytes() == 0) return true;
    for (int32_t y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), size_t(a.rowBytes())) != 0) return false;
    return true;
}
