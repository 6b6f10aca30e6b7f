// The video document's frame pass over an in-memory movie of 2048 x 1536 frames: the
// threshold (memory-bound) beside a plain copy of the same frames, the window filters of
// sizes 3 and 199 (the same work per pixel), the same pass with a redraw per frame standing
// in for the window's repaint, and the flux, concentration and speed maps at nfft 64 with
// the process's peak memory, from memory and from a movie file.
//
// The default run uses 60 frames (a 300-frame movie is 900 MB in memory, more than a
// shared machine should give a benchmark); VANTREL_BENCH_FRAMES=300 runs the full length.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "DidWork.h"
#include "SmokeRun.h"
#include "imagecore/Movie.h"
#include "imagecore/ZZimage.h"
#include "video/SequenceProcessing.h"

namespace {

constexpr int kWidth = 2048;
constexpr int kHeight = 1536;

int frameCount() {
    const char* text = std::getenv("VANTREL_BENCH_FRAMES");
    const int n = text != nullptr ? std::atoi(text) : 0;
    return n > 0 ? n : steadyOrSmoke(60, 8);
}

double peakMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

std::unique_ptr<CZZMovie> makeMovie(int frames) {
    auto mv = std::make_unique<CZZMovie>();
    mv->Record(frames, "", 0, 0, 0, kWidth, kHeight, nullptr, false);
    CZZimage frame;
    frame.resize(kWidth, kHeight, 1);
    uint32_t seed = 12345;
    for (int k = 0; k < frames; ++k) {
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* p = frame.row(y);
            for (int x = 0; x < kWidth; ++x) {
                seed = seed * 1664525u + 1013904223u;
                p[x] = uint8_t(((x + y + 3 * k) / 8) + (seed >> 27));
            }
        }
        mv->appendFrame(&frame, 0, true);
    }
    mv->stopRecording();
    return mv;
}

CZZMovie& movie() {
    static std::unique_ptr<CZZMovie> m = makeMovie(frameCount());
    return *m;
}

void report(benchmark::State& state) {
    const int64_t bytes = int64_t(frameCount()) * kWidth * kHeight;
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["frames"] = frameCount();
    state.counters["peak_MB"] = peakMegabytes();
}

// The yardstick: every frame copied out and back, as a pass reads and writes it.
void BM_PlainCopy(benchmark::State& state) {
    CZZMovie& m = movie();
    std::vector<uint8_t> buffer(size_t(kWidth) * kHeight);
    for (auto _ : state) {
        for (int i = 0; i < m.frameCount(); ++i) {
            CZZimage* f = m.setCurrentFrame(i);
            for (int y = 0; y < kHeight; ++y) {
                std::memcpy(buffer.data() + size_t(y) * kWidth, f->row(y), kWidth);
                std::memcpy(f->row(y), buffer.data() + size_t(y) * kWidth, kWidth);
            }
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    report(state);
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);

void runPass(benchmark::State& state, const FrameStep& step, bool redraw) {
    CZZMovie& m = movie();
    CZZimage shown;
    shown.resize(kWidth / 4, kHeight / 4, 1);
    bool passed = false;
    for (auto _ : state) {
        passed = runFramePass(m, {}, true, [&](CZZimage& frame) {
            step.apply(frame, CRect());
            // A quarter-size copy of the frame: what a window's repaint reads.
            if (redraw)
                for (int y = 0; y < shown.height(); ++y) {
                    const uint8_t* s = frame.row(4 * y);
                    uint8_t* d = shown.row(y);
                    for (int x = 0; x < shown.width(); ++x)
                        d[x] = s[4 * x];
                }
        });
        benchmark::DoNotOptimize(shown.pixels());
    }
    didWork(state, passed, "every frame passed");
    report(state);
}

void BM_Threshold(benchmark::State& state) {
    FrameStep step{FrameStep::Kind::threshold};
    step.threshold.level = 128;
    runPass(state, step, state.range(0) != 0);
}
BENCHMARK(BM_Threshold)->ArgName("redraw")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LowPass(benchmark::State& state) {
    FrameStep step{FrameStep::Kind::lowPass};
    step.size = int32_t(state.range(0));
    runPass(state, step, false);
}
BENCHMARK(BM_LowPass)->ArgName("size")->Arg(3)->Arg(199)->Unit(benchmark::kMillisecond);

// A movie of its own of 2 x 64 frames; the peak is the process's, the movie's 400 MB in it.
void BM_FluxMaps64(benchmark::State& state) {
    static std::unique_ptr<CZZMovie> m = makeMovie(128);
    CZZimage speed;
    speed.resize(kWidth, kHeight, 1);
    for (auto _ : state) {
        m->fluxMaps(64, nullptr, nullptr, &speed, 0.1, 1, 64);
        benchmark::DoNotOptimize(speed.pixels());
    }
    didWork(state, holdsValues(speed.pixels(), speed.capacity()), "the speed mapped");
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_FluxMaps64)->Unit(benchmark::kMillisecond)->Iterations(1);

// Bytes this process has read through the system so far (the page cache included).
double readMegabytes() {
    std::ifstream io("/proc/self/io");
    std::string key;
    double value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value / (1024.0 * 1024.0);
    return 0.0;
}

// The same 2 x 64 frames read from a movie file, as a movie larger than memory is: read_MB
// is what the maps read, each frame once (the movie's 384 MiB).
void BM_FluxMaps64File(benchmark::State& state) {
    static BenchFolder folder("bench_sequence_pass");
    static const std::string path = [] {
        const std::string p = folder.file("flux.mve");
        if (!makeMovie(128)->save(p.c_str(), 0, -1)) std::abort();
        return p;
    }();
    CZZMovie m;
    if (!m.open(path.c_str()) || m.mode() != MOVIE_FILE) std::abort();
    CZZimage speed;
    speed.resize(kWidth, kHeight, 1);
    double read = 0;
    for (auto _ : state) {
        const double before = readMegabytes();
        m.fluxMaps(64, nullptr, nullptr, &speed, 0.1, 1, 64);
        read = readMegabytes() - before;
        benchmark::DoNotOptimize(speed.pixels());
    }
    didWork(state, read > 0 && holdsValues(speed.pixels(), speed.capacity()),
            "the speed mapped from the file");
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
    state.counters["read_MB"] = read;
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_FluxMaps64File)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
