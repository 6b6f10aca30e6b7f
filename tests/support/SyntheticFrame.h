#pragma once
// One frame of the synthetic camera's nailfold scene as a grey image: the input of the
// capillary benchmarks.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "imagecore/ZZimage.h"
#include "platform/camera/SyntheticCamera.h"

inline std::unique_ptr<CZZimage> syntheticCameraImage(int width, int height, unsigned seed = 1) {
    camera::SyntheticCameraSettings s;
    s.width = width;
    s.height = height;
    s.seed = seed;
    camera::SyntheticCamera cam(s);
    std::vector<uint8_t> frame(size_t(width) * size_t(height));
    cam.renderFrame(0, frame.data());
    auto image = std::make_unique<CZZimage>(width, height, -1, 0, ZZ_GREY);
    for (int y = 0; y < height; ++y)
        std::memcpy(image->row(y), &frame[size_t(y) * size_t(width)], size_t(width));
    return image;
}
