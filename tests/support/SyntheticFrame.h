#pragma once
// Stills of the synthetic camera's nailfold scene as grey images: the input of the capillary
// benchmarks and tests.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "imagecore/ZZimage.h"
#include "platform/camera/SyntheticCamera.h"

// Frame 0 of the camera's scene, at the camera's size.
inline std::unique_ptr<CZZimage> sceneStill(camera::SyntheticCamera& cam) {
    const int width = cam.settings().width, height = cam.settings().height;
    std::vector<uint8_t> frame(size_t(width) * size_t(height));
    cam.renderFrame(0, frame.data());
    auto image = std::make_unique<CZZimage>(width, height, -1, 0, ZZ_GREY);
    for (int y = 0; y < height; ++y)
        std::memcpy(image->row(y), &frame[size_t(y) * size_t(width)], size_t(width));
    return image;
}

inline std::unique_ptr<CZZimage> syntheticCameraImage(int width, int height, unsigned seed = 1) {
    camera::SyntheticCameraSettings s;
    s.width = width;
    s.height = height;
    s.seed = seed;
    camera::SyntheticCamera cam(s);
    return sceneStill(cam);
}
