#pragma once
// Dimensions built from point lists for the tests.

#include <memory>
#include <vector>

#include "imagedoc/Dim.h"

// An item of class T with the width set first (AddPoint recalculates) and then the points.
template <class T> std::unique_ptr<T> makeDim(const std::vector<CPoint>& pts, int32_t width = 1) {
    auto d = std::make_unique<T>();
    d->width = width;
    for (CPoint p : pts)
        d->AddPoint(p);
    return d;
}

inline CDimLine lineOf(const std::vector<CPoint>& pts, int32_t width = 1) {
    return std::move(*makeDim<CDimLine>(pts, width));
}

// A polygon closed as reading it from a file closes it.
inline std::unique_ptr<CDimPolygon> closedPolygon(const std::vector<CPoint>& pts) {
    auto p = makeDim<CDimPolygon>(pts);
    p->Close();
    return p;
}
