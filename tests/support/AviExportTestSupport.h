#pragma once
// What the AVI tests share: movies whose every frame is told apart by its pixels, the
// video stream header and frame chunks of an AVI file as a player reads them, and an
// export read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "imagecore/AviFile.h"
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

// Where the bytes of each video chunk of the frame list lie (offset, size), in file order.
inline std::vector<std::pair<size_t, size_t>> aviVideoChunks(const std::vector<uint8_t>& bytes) {
    std::vector<std::pair<size_t, size_t>> chunks;
    static const char kMovi[] = "movi";
    const auto movi = std::search(bytes.begin(), bytes.end(), kMovi, kMovi + 4);
    for (size_t at = size_t(movi - bytes.begin()) + 4; movi != bytes.end() && at + 8 <= bytes.size();) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (std::memcmp(bytes.data() + at, "idx1", 4) == 0) break;
        if (bytes[at + 2] == 'd') chunks.emplace_back(at + 8, size_t(size));
        at += 8 + size_t(size) + (size & 1);
    }
    return chunks;
}

// The file as a capture that stopped before writing its index leaves it: cut where the
// index starts, the main header no longer saying it has one. Empty when it has none.
inline std::vector<uint8_t> withoutIndex(std::vector<uint8_t> bytes) {
    constexpr uint8_t kHasIndex = 0x10;
    auto at = [&](const char* fourcc) { return std::search(bytes.begin(), bytes.end(), fourcc, fourcc + 4); };
    const auto idx1 = at("idx1");
    const auto avih = at("avih");
    if (idx1 == bytes.end() || avih == bytes.end()) return {};
    avih[8 + 12] &= uint8_t(~kHasIndex);
    bytes.erase(idx1, bytes.end());
    return bytes;
}

// Pixel (x, y) of frame i of writeBars: a bright bar at columns 4 i to 4 i + 3 on a
// pattern of its own.
inline uint8_t barsPixel(int i, int x, int y) {
    return uint8_t(x / 4 == i ? 250 : (x + 3 * y + 7 * i) % 120);
}

// A file of count grey frames of 160 x 120 as barsPixel draws them, through the encoder
// (H.264 by default) with a key frame every 10, with the chunks of the damaged frames
// overwritten. Empty when it could not be written.
inline std::string writeBars(const std::string& path, int count, const std::vector<int>& damaged,
                             const std::string& encoder = "libx264") {
    CAviWriter::Settings settings;
    settings.encoder = encoder;
    settings.keyframe = 10;
    CAviWriter writer;
    if (!writer.open(path, 160, 120, ZZ_GREY, 25, 1, settings)) return "";
    CZZimage frame(160, 120, 0, 0, ZZ_GREY);
    for (int i = 0; i < count; ++i) {
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                frame.row(y)[x] = barsPixel(i, x, y);
        if (!writer.writeFrame(&frame)) return "";
    }
    if (!writer.close()) return "";
    if (damaged.empty()) return path;
    FILE* f = std::fopen(path.c_str(), "r+b");
    if (f == nullptr) return "";
    std::vector<uint8_t> bytes;
    for (int c; (c = std::fgetc(f)) != EOF;)
        bytes.push_back(uint8_t(c));
    const auto chunks = aviVideoChunks(bytes);
    bool ok = chunks.size() == size_t(count);
    for (int k : damaged) {
        if (!ok) break;
        const std::vector<uint8_t> junk(chunks[size_t(k)].second, uint8_t(0x5A));
        ok = std::fseek(f, long(chunks[size_t(k)].first), SEEK_SET) == 0 &&
             std::fwrite(junk.data(), 1, junk.size(), f) == junk.size();
    }
    ok = std::fclose(f) == 0 && ok;
    return ok ? path : "";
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
