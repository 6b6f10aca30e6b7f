#pragma once
// Measuring lines over the synthetic camera's loops: points along a loop's centreline as
// an image shows them, for line scans whose true speed the scene knows.

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/camera/SyntheticCamera.h"
#include "platform/framework/Geometry.h"

// Every fourth centreline point from `from` for `length` points, each placed by toImage
// (the image's own offset or mirroring).
template <class ToImage>
std::vector<CPoint> centrelinePoints(const camera::SyntheticLoop& loop, int from, int length,
                                     ToImage toImage) {
    std::vector<CPoint> pts;
    for (int i = from; i <= from + length; i += 4)
        pts.push_back(toImage(loop.centreline[size_t(i)]));
    return pts;
}

// A scene point rounded to the pixel, less an origin.
inline CPoint scenePixel(camera::ScenePoint p, CPoint origin = CPoint(0, 0)) {
    return CPoint(int32_t(std::lround(p.x)) - origin.x, int32_t(std::lround(p.y)) - origin.y);
}
