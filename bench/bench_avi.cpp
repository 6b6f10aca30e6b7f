// AVI files on camera-sized frames (1024 x 768 grey): export of 500 frames uncompressed
// and through H.264, random access into both kinds of file, and, when the ffmpeg program
// is on the path, the same H.264 encoding done by it for comparison.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include "PairedTiming.h"
#include "imagecore/AviFile.h"
#include "imagecore/ZZimage.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kFrames = 500;
constexpr int kPatterns = 25; // distinct frames, cycled

// A folder for the files of the run, removed at exit.
const std::string& workDir() {
    // Never destroyed: the clean-up at exit still needs it.
    static const std::string* dir = [] {
        char name[] = "/tmp/bench_avi_XXXXXX";
        const char* made = mkdtemp(name);
        auto* path = new std::string(made ? made : "/tmp/bench_avi");
        std::atexit([] { std::system(("rm -rf '" + workDir() + "'").c_str()); });
        return path;
    }();
    return *dir;
}

// Textured frames with a bar that moves, so the encoder has motion to find.
const std::vector<CZZimage>& patterns() {
    static const std::vector<CZZimage> frames = [] {
        std::vector<CZZimage> v(kPatterns);
        uint32_t seed = 12345;
        for (int i = 0; i < kPatterns; ++i) {
            v[size_t(i)].resize(kWidth, kHeight, 1);
            for (int y = 0; y < kHeight; ++y) {
                uint8_t* p = v[size_t(i)].row(y);
                for (int x = 0; x < kWidth; ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    const bool bar = x >= 30 * i && x < 30 * i + 20;
                    p[x] = bar ? 240 : uint8_t(((x + 2 * i) / 16 + (y + i) / 12) * 3 + (seed >> 29));
                }
            }
        }
        return v;
    }();
    return frames;
}

bool writeFrames(const std::string& path, const std::string& encoder, int keyframes = 0) {
    CAviWriter writer;
    CAviWriter::Settings settings;
    settings.encoder = encoder;
    settings.keyframe = keyframes;
    if (!writer.open(path, kWidth, kHeight, 0, 25, 1, settings)) return false;
    for (int i = 0; i < kFrames; ++i)
        if (!writer.writeFrame(&patterns()[size_t(i % kPatterns)])) return false;
    return writer.close();
}

// Our H.264 export rate of each repetition, for the comparison with ffmpeg.
std::vector<double> x264FramesPerSecond;

void exportFrames(benchmark::State& state, const std::string& encoder) {
    patterns();
    const std::string path = workDir() + "/export-" + encoder + ".avi";
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!writeFrames(path, encoder)) state.SkipWithError("export failed");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double fps = double(kFrames) * double(state.iterations()) / seconds;
    state.counters["frames_per_s"] = fps;
    if (encoder == "libx264") x264FramesPerSecond.push_back(fps);
}

void BM_ExportUncompressed(benchmark::State& state) {
    exportFrames(state, kAviUncompressed);
}
BENCHMARK(BM_ExportUncompressed)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportX264(benchmark::State& state) {
    exportFrames(state, "libx264");
}
BENCHMARK(BM_ExportX264)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 500-frame file written once (H.264: key frames as a recording places them), opened.
bool openRecording(benchmark::State& state, const std::string& encoder, CAviReader* reader) {
    const std::string path = workDir() + "/read-" + encoder + ".avi";
    if (access(path.c_str(), F_OK) != 0 && !writeFrames(path, encoder, kAviRecordingKeyframes)) {
        state.SkipWithError("could not write the file");
        return false;
    }
    if (!reader->open(path)) {
        state.SkipWithError("could not open the file");
        return false;
    }
    return true;
}

// Random frames.
void readRandom(benchmark::State& state, const std::string& encoder) {
    CAviReader reader;
    if (!openRecording(state, encoder, &reader)) return;
    std::mt19937 pick(7);
    std::uniform_int_distribution<int> frame(0, reader.frameCount() - 1);
    CZZimage image;
    for (auto _ : state) {
        if (!reader.readFrame(frame(pick), &image)) state.SkipWithError("frame not read");
        benchmark::DoNotOptimize(image.pixels());
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ReadRandomUncompressed(benchmark::State& state) {
    readRandom(state, kAviUncompressed);
}
BENCHMARK(BM_ReadRandomUncompressed)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ReadRandomX264(benchmark::State& state) {
    readRandom(state, "libx264");
}
BENCHMARK(BM_ReadRandomX264)->Unit(benchmark::kMillisecond)->UseRealTime();

// Frames in order: each read decodes one more frame.
void BM_ReadSequentialX264(benchmark::State& state) {
    CAviReader reader;
    if (!openRecording(state, "libx264", &reader)) return;
    CZZimage image;
    int i = 0;
    for (auto _ : state) {
        if (!reader.readFrame(i, &image)) state.SkipWithError("frame not read");
        i = (i + 1) % reader.frameCount();
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadSequentialX264)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The ffmpeg program encoding the same frames from a raw file with the same settings
// (4:2:0, no B-frames); frames_per_s is its rate, and ours_time/ffmpeg_time our time per
// frame (at the median of our export's repetitions) over its time per frame: below 1 we
// are faster.
void BM_FfmpegProgramX264(benchmark::State& state) {
    if (std::system("command -v ffmpeg > /dev/null 2>&1") != 0) {
        state.SkipWithError("ffmpeg is not on the path");
        return;
    }
    const std::string raw = workDir() + "/frames.gray";
    if (access(raw.c_str(), F_OK) != 0) {
        FILE* f = std::fopen(raw.c_str(), "wb");
        for (int i = 0; f && i < kFrames; ++i)
            for (int y = 0; y < kHeight; ++y)
                std::fwrite(patterns()[size_t(i % kPatterns)].row(y), 1, kWidth, f);
        if (f) std::fclose(f);
    }
    const std::string command = "ffmpeg -nostdin -loglevel error -y -f rawvideo -pix_fmt gray -s " +
                                std::to_string(kWidth) + "x" + std::to_string(kHeight) + " -r 25 -i '" + raw +
                                "' -c:v libx264 -bf 0 -pix_fmt yuv420p '" + workDir() + "/ffmpeg.avi'";
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double fps = double(kFrames) * double(state.iterations()) / seconds;
    state.counters["frames_per_s"] = fps;
    if (!x264FramesPerSecond.empty())
        state.counters["ours_time/ffmpeg_time"] = fps / paired::median(x264FramesPerSecond);
}
BENCHMARK(BM_FfmpegProgramX264)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
