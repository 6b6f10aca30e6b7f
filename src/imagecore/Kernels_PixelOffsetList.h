#pragma once
// Byte offsets into an image buffer, one entry per unit of arc length along a
// measuring line; a wide line has an odd number of offsets across it per entry.

#include <cstdint>

#include "signal/PixelOffsets.h"

// Offset of a sample that lies off the image it was built for.
inline constexpr int32_t kOutside = -1;

struct CPixelOffsetList {
    int32_t count = 0;
    int32_t field = 0;          // 0 whole frame; 1 frame rows 0, 2, ...; 2 rows 1, 3, ...
    int32_t* offsets = nullptr; // owned: count * perEntry offsets, entry after entry
    int32_t perEntry = 1;
    int32_t capacity = 0;  // entries the array was last sized for
    int64_t allocated = 0; // ints the array holds: perEntry may change between sizes

    CPixelOffsetList() = default;
    ~CPixelOffsetList() { setSize(0); }
    CPixelOffsetList(const CPixelOffsetList&) = delete;
    CPixelOffsetList& operator=(const CPixelOffsetList&) = delete;

    int32_t* setSize(int32_t n);
    void copyOffset(const CPixelOffsetList* source, int32_t add);
    void clamp(int32_t max);

    PixelOffsets view() const { return {count, offsets, perEntry}; }
};
