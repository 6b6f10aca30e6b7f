#pragma once
// A memory movie recorded without a camera from a formula: value(frame, x, y) for every
// pixel of count grey frames of w x h.

#include <gtest/gtest.h>

#include <cstdint>

#include "imagecore/Movie.h"

template <class Value> void recordMovie(CZZMovie& movie, int count, int w, int h, Value value) {
    ASSERT_TRUE(movie.Record(count, "", 0, 0, 0, w, h, nullptr, false));
    CZZimage frame(w, h, -1, 0, ZZ_GREY);
    for (int i = 0; i < count; ++i) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                frame.row(y)[x] = uint8_t(value(i, x, y));
        movie.appendFrame(&frame, 0, true);
    }
    movie.stopRecording();
    ASSERT_EQ(movie.frameCount(), count);
    movie.firstFrame();
}
