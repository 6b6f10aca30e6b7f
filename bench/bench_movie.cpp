// The movie store: recording camera-sized frames into memory and into a movie file
// (the camera delivers up to 60 frames a second), and moving through a 500-frame file.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include <unistd.h>

#include "BenchFolder.h"
#include "DidWork.h"
#include "imagecore/Movie.h"
#include "platform/base/Log.h"

namespace {

void fillFrame(CZZimage& image, int w, int h, uint32_t seed) {
    image.colourset(ZZ_GREY);
    image.resize(w, h, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            image.row(y)[x] = uint8_t(((x + y) / 8) + (seed >> 28));
        }
}

// The movie files live in a folder of this run's own, removed with everything in it when
// the program ends.
std::string tempFolder() {
    static const BenchFolder folder("bench_movie");
    return folder.path;
}

// Frames appended per second while recording n-slot rings (continuous, so the
// benchmark can run as long as it likes).
void appendFrames(benchmark::State& state, const std::string& path) {
    theLogEnabled = false;
    const int w = int(state.range(0)), h = int(state.range(1));
    CZZimage frame;
    fillFrame(frame, w, h, 7);
    CZZMovie movie;
    movie.setContinuous(true);
    const bool recording = movie.Record(64, path.c_str(), 0, 0, 0, w, h, nullptr, false);
    for (auto _ : state) {
        frame.setFieldNumber(frame.fieldNumber() + 2);
        benchmark::DoNotOptimize(movie.appendFrame(&frame, 0, true));
    }
    movie.stopRecording();
    didWork(state,
            recording && !movie.writeFailed() && movie.frameCount() > 0 &&
                (path.empty() || fileBytes(path) >= uintmax_t(w) * h),
            "the frames recorded");
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * w * h);
    if (!path.empty()) unlink(path.c_str());
}

void BM_AppendToMemory(benchmark::State& state) {
    appendFrames(state, "");
}
BENCHMARK(BM_AppendToMemory)->Args({2048, 1536})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AppendToFile(benchmark::State& state) {
    appendFrames(state, tempFolder() + "/append.mve");
}
BENCHMARK(BM_AppendToFile)->Args({2048, 1536})->Unit(benchmark::kMillisecond)->UseRealTime();

// A 500-frame 1024 x 768 movie file, written once.
const std::string& fiveHundredFrames() {
    static const std::string path = [] {
        theLogEnabled = false;
        std::string p = tempFolder() + "/500.mve";
        CZZimage frame;
        CZZMovie movie;
        movie.Record(500, p.c_str(), 0, 0, 0, 1024, 768, nullptr, false);
        for (int k = 0; k < 500; ++k) {
            fillFrame(frame, 1024, 768, uint32_t(k));
            movie.appendFrame(&frame, 0, true);
        }
        movie.stopRecording();
        return p;
    }();
    return path;
}

// The file opened whole; false (the state told why) otherwise.
bool openFiveHundred(benchmark::State& state, CZZMovie& movie) {
    return didWork(state, movie.open(fiveHundredFrames().c_str()) && movie.frameCount() == 500,
                   "the 500 frames opened");
}

void BM_NavigateSequential(benchmark::State& state) {
    CZZMovie movie;
    if (!openFiveHundred(state, movie)) return;
    const int first = movie.currentFrame();
    for (auto _ : state)
        benchmark::DoNotOptimize(movie.nextFrame(-1));
    didWork(state, movie.currentFrame() == (first + state.iterations()) % 500, "a frame read at every step");
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NavigateSequential)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_NavigateRandom(benchmark::State& state) {
    CZZMovie movie;
    if (!openFiveHundred(state, movie)) return;
    std::mt19937 random(3);
    int wanted = -1;
    for (auto _ : state) {
        wanted = int(random() % 500);
        benchmark::DoNotOptimize(movie.goToFrame(wanted));
    }
    didWork(state, movie.currentFrame() == wanted, "the frames chosen read");
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NavigateRandom)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
