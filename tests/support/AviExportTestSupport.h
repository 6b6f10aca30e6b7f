#pragma once
// What the AVI export tests share: movies whose every frame is told apart by its pixels,
// the video stream header of an AVI file as a player reads it, and an export read back.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "imagecore/Movie.h"
#include "imagecore/ZZimage.h"

// Pixel (x, y) of frame i; i * 7 differs for every frame below 256.
inline uint8_t sequencePixel(int i, int x, int y) {
    return uint8_t(i * 7 + x + 3 * y);
}

// A memory movie of count grey frames of w x h, pixel (x, y) of frame i being pixel(i, x, y).
template <class Pixel> void fillMovie(CZZMovie& movie, int count, int w, int h, Pixel pixel) {
    ASSERT_TRUE(movie.Record(count, "", 0, 0, 0, w, h, nullptr, false));
    CZZimage frame(w, h, -1, 0, ZZ_GREY);
    for (int i = 0; i < count; ++i) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                frame.row(y)[x] = pixel(i, x, y);
        frame.setFieldNumber(2 * i);
        movie.appendFrame(&frame, 0, true);
    }
    movie.stopRecording();
    ASSERT_EQ(movie.frameCount(), count);
    movie.firstFrame();
}

// A memory movie of count frames of w x h as sequencePixel draws them.
inline void fillSequence(CZZMovie& movie, int count, int w, int h) {
    fillMovie(movie, count, w, h, sequencePixel);
}

// The fields of the first video stream header ("strh" of type "vids") a player goes by.
struct AviVideoHeader {
    bool found = false;
    uint32_t scale = 0, rate = 0, length = 0;
};

inline AviVideoHeader aviVideoHeader(const std::vector<uint8_t>& bytes) {
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    AviVideoHeader h;
    for (size_t at = 0; at + 44 <= bytes.size(); ++at) {
        if (std::memcmp(bytes.data() + at, "strh", 4) != 0 ||
            std::memcmp(bytes.data() + at + 8, "vids", 4) != 0)
            continue;
        const size_t data = at + 8;
        h.found = true;
        h.scale = u32(data + 20);
        h.rate = u32(data + 24);
        h.length = u32(data + 32);
        break;
    }
    return h;
}

// The exported file holds, in order, exactly the frames of the list drawn by sequencePixel,
// each at w x h from the top left of its canvas.
inline void expectSequenceFrames(const std::string& avi, const std::vector<int>& frames, int w, int h) {
    CZZMovie back;
    ASSERT_TRUE(back.open(avi.c_str())) << avi;
    ASSERT_EQ(back.frameCount(), int(frames.size()));
    CZZimage got;
    for (size_t k = 0; k < frames.size(); ++k) {
        back.getFrame(int(k), &got);
        ASSERT_GE(got.width(), w);
        ASSERT_GE(got.height(), h);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                wrong += got.row(y)[x] != sequencePixel(frames[k], x, y);
        EXPECT_EQ(wrong, 0) << "frame " << k << " of the file should be frame " << frames[k];
    }
}

// first, first + step, ... below last.
inline std::vector<int> everyStep(int first, int last, int step) {
    std::vector<int> out;
    for (int f = first; f < last; f += step)
        out.push_back(f);
    return out;
}
