#pragma once
// A sequence of the synthetic camera with whole-scene jitter, held in memory, and the
// offset the camera gave each frame: the ground truth of movement correction.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imagecore/Movie.h"
#include "platform/camera/SyntheticCamera.h"
#include "platform/framework/Geometry.h"

inline camera::SyntheticCameraSettings jitteredCameraSettings(int w, int h, double jitter, unsigned seed) {
    camera::SyntheticCameraSettings s;
    s.width = w;
    s.height = h;
    s.jitter = jitter;
    s.seed = seed;
    return s;
}

// Fills movie with count frames w x h; returns each frame's scene offset (a scene point
// lies at its own position plus the offset), nothing when the movie takes no frames.
inline std::vector<CPoint> fillJitteredMovie(CZZMovie& movie, int count, int w, int h, double jitter,
                                             unsigned seed = 3) {
    std::vector<CPoint> truth;
    camera::SyntheticCamera cam(jitteredCameraSettings(w, h, jitter, seed));
    if (!movie.Record(count, "", 0, 0, 0, w, h, nullptr, false)) return truth;
    CZZimage frame(w, h, -1, 0, ZZ_GREY);
    std::vector<uint8_t> pixels(size_t(w) * size_t(h));
    for (int k = 0; k < count; ++k) {
        cam.renderFrame(k, pixels.data());
        for (int y = 0; y < h; ++y)
            std::memcpy(frame.row(y), &pixels[size_t(y) * size_t(w)], size_t(w));
        frame.setFieldNumber(2 * k);
        movie.appendFrame(&frame, 0, true);
        int32_t dx = 0, dy = 0;
        cam.frameOffset(k, &dx, &dy);
        truth.emplace_back(dx, dy);
    }
    movie.stopRecording();
    movie.firstFrame();
    return truth;
}

// The offsets movement correction stored, frame by frame.
inline std::vector<CPoint> storedOffsets(CZZMovie& movie) {
    std::vector<CPoint> out;
    for (int k = 0; k < movie.frameCount(); ++k) {
        const MovieFrameRecord* r = movie.frameRecord(k);
        out.emplace_back(r ? r->originx : 0, r ? r->originy : 0);
    }
    return out;
}

// Frame k holds the scene moved by truth[k]; drawn at its offset it must stay still, so
// offset[k] - offset[0] = -(truth[k] - truth[0]). The largest error over the frames, in
// pixels along either axis, printed frame by frame.
inline int largestOffsetError(const std::vector<CPoint>& found, const std::vector<CPoint>& truth) {
    int worst = 0;
    for (size_t k = 0; k < truth.size() && k < found.size(); ++k) {
        const int ex = (found[k].x - found[0].x) + (truth[k].x - truth[0].x);
        const int ey = (found[k].y - found[0].y) + (truth[k].y - truth[0].y);
        worst = std::max({worst, std::abs(ex), std::abs(ey)});
        std::printf("frame %2zu: true (%3d,%3d) found (%3d,%3d) error (%d,%d)\n", k, truth[k].x, truth[k].y,
                    found[k].x, found[k].y, ex, ey);
    }
    return worst;
}
