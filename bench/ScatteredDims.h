#pragma once
// A list of dimensions of every kind scattered over a 2048 x 1536 image, as the
// analysis commands and the user leave them, for the benchmarks of lists and of the
// windows that show them.

#include <random>

#include "imagedoc/DimList.h"

inline void scatteredList(CDimList& list, int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> x(0, 2047), y(0, 1535), type(0, 6), step(-40, 40);
    for (int i = 0; i < n; ++i) {
        const int t = type(rng);
        const int k = list.AddNew(CPoint(x(rng), y(rng)), t);
        CDim* item = list.GetAt(k);
        const CPoint p0 = item->points[0];
        const int extra = t == CDimList::countingPoint ? 0
                          : t == CDimList::polygon     ? 4
                          : t == CDimList::line        ? 3
                                                       : 1;
        for (int e = 0; e < extra; ++e)
            item->AddPoint(CPoint(p0.x + step(rng), p0.y + step(rng)));
        item->Close();
    }
}
