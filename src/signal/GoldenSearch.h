#pragma once
// A golden-section search for the maximum of a function sampled at integer positions.
// Start gives the first position to sample; each value handed to Next gives the next one.
// Once the range is no wider than minRange every call returns its midpoint, so a caller
// stops when the same position comes back twice.
//
// The first value of a search is told by a flag of its own, not by the probe standing on the
// inner point: the midpoint of a narrow range can be the inner point, and taking its value
// for a first one again sent the search back and forth between two positions for ever.

#include <cstdint>

class CGoldenSearch {
public:
    int32_t Start(int32_t low, int32_t high);
    int32_t Next(double value);

    int32_t minRange = 0;
    int32_t low = 0;
    int32_t inner = 0; // the best position so far
    int32_t high = 0;
    int32_t probe = 0; // the position whose value Next takes
    double best = 0.0;
    bool firstValue = false; // the next value is the search's first
};
