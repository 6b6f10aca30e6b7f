// Movement correction on camera-sized movies (1024 x 768 and 2048 x 1536) whose frames
// are crops of one texture at known offsets: a step of the run with the default settings
// (region descent, and block matching with range 10 %, resolution 1, step 8), the block
// match alone, and OpenCV's phase correlation on the same frames when it is linked (another
// algorithm, timed beside ours as a reference point).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#ifdef VANTREL_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "DidWork.h"
#include "PairedTiming.h"
#include "imagecore/Amc.h"
#include "imagecore/Movie.h"
#include "imagecore/ZZimage.h"

namespace {

constexpr int32_t kMargin = 64;
constexpr int32_t kFrames = 40;

// Smoothed noise with the fine grain of a capillary picture left in.
struct Scene {
    CZZimage texture;
    std::vector<CPoint> shifts; // of each frame, within the margin
    int32_t width, height;

    Scene(int32_t w, int32_t h) : width(w), height(h) {
        CZZimage noise;
        noise.resize(w + 2 * kMargin, h + 2 * kMargin, 1);
        uint32_t seed = 99;
        for (int32_t y = 0; y < noise.height(); ++y)
            for (int32_t x = 0; x < noise.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                noise.row(y)[x] = uint8_t(seed >> 24);
            }
        texture.copy(&noise);
        texture.windowfilter(false, &noise, CRect(), 25);
        CZZimage fine;
        fine.copy(&noise);
        fine.windowfilter(false, &noise, CRect(), 5);
        // Stretch the coarse contrast and add a little of the fine grain.
        for (int32_t y = 0; y < texture.height(); ++y)
            for (int32_t x = 0; x < texture.width(); ++x) {
                const int32_t v = (texture.row(y)[x] - 128) * 8 + (fine.row(y)[x] - 128) / 4 + 128;
                texture.row(y)[x] = uint8_t(std::clamp(v, 0, 255));
            }
        // A wandering subject: steps of up to 4 pixels.
        CPoint at(0, 0);
        for (int32_t k = 0; k < kFrames; ++k) {
            shifts.push_back(at);
            seed = seed * 1664525u + 1013904223u;
            at.x = std::clamp(at.x + int32_t((seed >> 8) % 9) - 4, -kMargin / 2, kMargin / 2);
            at.y = std::clamp(at.y + int32_t((seed >> 16) % 9) - 4, -kMargin / 2, kMargin / 2);
        }
    }

    void cut(CZZimage& frame, int32_t k) const {
        frame.resize(width, height, 1);
        for (int32_t y = 0; y < height; ++y)
            std::copy_n(texture.row(y + kMargin + shifts[size_t(k)].y) + kMargin + shifts[size_t(k)].x, width,
                        frame.row(y));
    }

    void fill(CZZMovie& movie) const {
        movie.Record(kFrames, "", 0, 0, 0, width, height, nullptr, false);
        CZZimage frame;
        for (int32_t k = 0; k < kFrames; ++k) {
            cut(frame, k);
            frame.setFieldNumber(2 * k);
            movie.appendFrame(&frame, 0, true);
        }
        movie.stopRecording();
    }
};

void prepare(CAmcState& state, const Scene& scene, int32_t regionMode) {
    state.release();
    state.regionMode = regionMode;
    state.startFrame = 0;
    state.endFrame = -1;
    state.rmsLimit = state.threshold * state.threshold;
    const int32_t w = int32_t(scene.width * state.ref * 0.01), h = int32_t(scene.height * state.ref * 0.01);
    state.defaultRegion =
        CRect((scene.width - w) / 2, (scene.height - h) / 2, (scene.width + w) / 2, (scene.height + h) / 2);
    state.regions = {state.defaultRegion};
    if (regionMode != 2) state.limit = state.amclimit2;
}

// Time per corrected frame; the counters give the largest error and the frames more than
// a pixel off, over the last complete run.
void BM_StepAMC(benchmark::State& bm) {
    const Scene scene(int32_t(bm.range(0)), int32_t(bm.range(1)));
    CZZMovie movie;
    scene.fill(movie);
    CAmcState state;
    int32_t worst = 0, missed = 0;
    auto score = [&] {
        worst = missed = 0;
        for (int32_t k = 0; k < kFrames; ++k) {
            const MovieFrameRecord* r = movie.frameRecord(k);
            const int32_t e = std::max(std::abs(r->originx - scene.shifts[size_t(k)].x),
                                       std::abs(r->originy - scene.shifts[size_t(k)].y));
            worst = std::max(worst, e);
            missed += e > 1;
        }
    };
    bool running = false;
    for (auto _ : bm) {
        if (!running) {
            bm.PauseTiming();
            movie.setOffsets(0, 0, 0, -1);
            prepare(state, scene, int32_t(bm.range(2)));
            movie.startAMC(&state);
            bm.ResumeTiming();
        }
        running = movie.stepAMC(&state);
        if (!running) {
            bm.PauseTiming();
            score();
            bm.ResumeTiming();
        }
    }
    if (running) {
        while (movie.stepAMC(&state)) {
        }
        score();
    }
    bm.counters["worst_px"] = worst;
    bm.counters["missed"] = missed;
    // A run that moved no frame leaves nearly all of them off by their wander.
    didWork(bm, missed * 2 < kFrames, "frames moved to their offsets");
}
BENCHMARK(BM_StepAMC)
    ->ArgNames({"w", "h", "mode"})
    ->Args({1024, 768, 0})
    ->Args({2048, 1536, 0})
    ->Args({1024, 768, 2})
    ->Args({2048, 1536, 2})
    ->Unit(benchmark::kMillisecond);

// The block match of one frame against the first with the default settings.
void BM_Blockmatch(benchmark::State& bm) {
    const Scene scene(int32_t(bm.range(0)), int32_t(bm.range(1)));
    CZZimage base, frame;
    scene.cut(base, 0);
    scene.cut(frame, 5);
    const int32_t method = int32_t(bm.range(2));
    for (auto _ : bm) {
        frame.blockmatch(&base, 0.5, 0.1, 1, 8, method);
        benchmark::DoNotOptimize(frame.originX());
    }
    const CPoint truth(scene.shifts[5].x - scene.shifts[0].x, scene.shifts[5].y - scene.shifts[0].y);
    const int32_t error = std::max(std::abs(frame.originX() - truth.x), std::abs(frame.originY() - truth.y));
    bm.counters["error_px"] = error;
    // The frame lies away from the first: a match that did not run leaves it at 0, 0.
    didWork(bm, truth != CPoint(0, 0) && error <= 1, "the frame's offset found");
}
BENCHMARK(BM_Blockmatch)
    ->ArgNames({"w", "h", "method"})
    ->Args({1024, 768, 1})
    ->Args({1024, 768, 0})
    ->Args({1024, 768, 2})
    ->Args({2048, 1536, 1})
    ->Unit(benchmark::kMillisecond);

#ifdef VANTREL_BENCH_OPENCV
// OpenCV's phase correlation on the same frames, on one thread as the program runs: a
// reference point, not a yardstick. It is another algorithm (a whole-frame transform
// against our descent over the pyramid), so the counters give each side's time per
// frame (ours_time, phase_time) and each side's largest error against the known offsets,
// measured once before the timing, but no ratio. Both start from byte frames; ours
// includes setting up the run, OpenCV's frames are converted to doubles beforehand. Its
// transforms take arrays of tens of megabytes, which the allocator would hand back to the
// system after each call and fault in again: freed memory is kept for the process, so
// the time is the work's, not the page faults'.
void BM_CvPhaseCorrelate(benchmark::State& bm) {
    static const bool keepFreed = [] {
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        return true;
    }();
    benchmark::DoNotOptimize(keepFreed);
    cv::setNumThreads(1);
    constexpr int32_t kCvFrames = 6;
    const Scene scene(int32_t(bm.range(0)), int32_t(bm.range(1)));
    std::vector<cv::Mat> mats(kCvFrames);
    CZZimage frame;
    for (int32_t k = 0; k < kCvFrames; ++k) {
        scene.cut(frame, k);
        cv::Mat(frame.height(), frame.width(), CV_8UC1, frame.pixels(), size_t(frame.stride()))
            .convertTo(mats[size_t(k)], CV_64F);
    }
    double cvWorst = 0;
    auto theirs = [&] {
        for (int32_t k = 1; k < kCvFrames; ++k)
            benchmark::DoNotOptimize(cv::phaseCorrelate(mats[0], mats[size_t(k)]));
    };
    for (int32_t k = 1; k < kCvFrames; ++k) {
        const cv::Point2d p = cv::phaseCorrelate(mats[0], mats[size_t(k)]);
        // phaseCorrelate gives how far the second moved; our offset is the opposite.
        cvWorst = std::max({cvWorst, std::abs(-p.x - scene.shifts[size_t(k)].x),
                            std::abs(-p.y - scene.shifts[size_t(k)].y)});
    }

    CZZMovie movie;
    scene.fill(movie);
    CAmcState state;
    auto ours = [&] {
        movie.setOffsets(0, 0, 0, -1);
        prepare(state, scene, 0);
        movie.startAMC(&state);
        while (movie.stepAMC(&state)) {
        }
    };
    ours();
    double ourWorst = 0;
    for (int32_t k = 0; k < kFrames; ++k)
        ourWorst =
            std::max({ourWorst, double(std::abs(movie.frameRecord(k)->originx - scene.shifts[size_t(k)].x)),
                      double(std::abs(movie.frameRecord(k)->originy - scene.shifts[size_t(k)].y))});
    const paired::Medians m = paired::measure(bm, ours, theirs);
    bm.counters["ours_time"] = m.ours / (kFrames - 1);
    bm.counters["phase_time"] = m.theirs / (kCvFrames - 1);
    bm.counters["ours_worst_px"] = ourWorst;
    bm.counters["phase_worst_px"] = cvWorst;
}
BENCHMARK(BM_CvPhaseCorrelate)
    ->ArgNames({"w", "h"})
    ->Args({1024, 768})
    ->Args({2048, 1536})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
#endif

} // namespace
