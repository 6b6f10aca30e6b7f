#pragma once
// A memory movie of the synthetic camera's scene: frames 0 .. count - 1 rendered whole and
// cut to box (inside the camera's frame), one field pair apart.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imagecore/Movie.h"
#include "imagecore/ZZimage.h"
#include "platform/camera/SyntheticCamera.h"
#include "platform/framework/Geometry.h"

inline void recordScene(CZZMovie& movie, camera::SyntheticCamera& cam, int width, int height,
                        const CRect& box, int count) {
    ASSERT_TRUE(box.left >= 0 && box.top >= 0 && box.right <= width && box.bottom <= height);
    ASSERT_TRUE(movie.Record(count, "", 0, 0, 0, box.Width(), box.Height(), nullptr, false));
    std::vector<uint8_t> full(size_t(width) * size_t(height));
    CZZimage frame(box.Width(), box.Height(), -1, 0, ZZ_GREY);
    for (int f = 0; f < count; ++f) {
        cam.renderFrame(f, full.data());
        for (int y = 0; y < box.Height(); ++y)
            std::copy_n(&full[size_t(y + box.top) * size_t(width) + size_t(box.left)], box.Width(),
                        frame.row(y));
        frame.setFieldNumber(2 * f);
        movie.appendFrame(&frame, 0, true);
    }
    movie.stopRecording();
    movie.firstFrame();
}
