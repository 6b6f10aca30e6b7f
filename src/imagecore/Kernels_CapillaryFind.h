#pragma once
// Settings of capillary finding, handed to the search with each call: built-in values
// until the image documents load theirs.

#include <cstdint>

struct CapillaryFindArgs {
    int32_t uw1 = -5;  // first preprocessing window (negative: window mean)
    int32_t uw2 = 101; // second window (positive: high-pass)
    int32_t w3 = 0;
    int32_t w4 = 0;
    int32_t umin = 25; // accepted blob area, frame pixels
    int32_t umax = 100000;
    int32_t method = 1;

    bool operator==(const CapillaryFindArgs&) const = default;
};
