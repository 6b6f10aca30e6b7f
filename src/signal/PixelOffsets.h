#pragma once
// What the image sampling of the data vectors reads from a pixel offset list:
// byte offsets into an 8-bit pixel buffer, point after point, perPoint offsets
// per point (1 for a thin line, the odd line width across a wide one).
//
// A borrowed view, not an owner: the image side keeps the list (its
// CPixelOffsetList) and hands the vectors a PixelOffsets over its array for
// the duration of one call. The offsets must lie inside the pixel buffer the
// call gets; the vectors do not check them.

#include <cstdint>

struct PixelOffsets {
    int32_t count = 0;                // sample points
    const int32_t* offsets = nullptr; // count x perPoint byte offsets, point after point
    int32_t perPoint = 1;             // offsets per point, at least 1
};
