#pragma once
// Planes of an FCF document whose values the tests work out by hand.

#include "video/FcfPlanes.h"

// Element i holds FLUX 1 + i % 7, CONC 1 + i % 3 and MASK i % 10.
inline void fillTestPlanes(FcfPlanes& p) {
    for (size_t i = 0; i < p.elements(); ++i) {
        p.flux[i] = 1.0 + double(i % 7);
        p.conc[i] = 1.0 + double(i % 3);
        p.mask[i] = double(i % 10);
    }
}
