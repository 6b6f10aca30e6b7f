// A Cytoscan raw file of 640 x 480 x 1000 frames (614 MB) into an 8-bit in-memory movie,
// against reading the same file to nowhere in large blocks (the page cache's speed), alone
// and paired with the import.
// The file is written once per run and removed at its end.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "DidWork.h"
#include "PairedTiming.h"
#include "SmokeRun.h"
#include "imagecore/Movie.h"
#include "platform/base/Log.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kFrames = 1000;
constexpr size_t kFileBytes = size_t(kWidth) * kHeight * kFrames * 2;

const std::string& rawFile() {
    static const BenchFolder folder("bench_cytoscan");
    static const std::string path = [] {
        const std::string p = folder.file("rec.raw");
        FILE* f = std::fopen(p.c_str(), "wb");
        if (f == nullptr) std::abort();
        std::vector<uint16_t> frame(size_t(kWidth) * kHeight);
        for (int k = 0; k < kFrames; ++k) {
            for (size_t i = 0; i < frame.size(); ++i)
                frame[i] = uint16_t((i * 7 + size_t(k)) & 1023);
            if (std::fwrite(frame.data(), 2, frame.size(), f) != frame.size()) std::abort();
        }
        std::fclose(f);
        return p;
    }();
    return path;
}

size_t readToNowhere(const std::string& path, std::vector<char>& block) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return 0;
    size_t total = 0, got = 0;
    while ((got = std::fread(block.data(), 1, block.size(), f)) > 0)
        total += got;
    std::fclose(f);
    return total;
}

void BM_ReadToNowhere(benchmark::State& state) {
    const std::string& path = rawFile();
    std::vector<char> block(size_t(8) << 20);
    size_t read = 0;
    for (auto _ : state) {
        read = readToNowhere(path, block);
        benchmark::DoNotOptimize(read);
    }
    didWork(state, read == kFileBytes, "the whole file read");
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * kFrames * 2);
}

// The import and the read in turns, so both see the same load on the machine:
// ours_time/read_time is the import's cost in reads of the file.
void BM_ImportRaw(benchmark::State& state) {
    theLogEnabled = false;
    const std::string& path = rawFile();
    std::vector<char> block(size_t(8) << 20);
    int frames = 0;
    size_t read = 0;
    paired::time(
        state, "read",
        [&] {
            CZZMovie movie;
            if (!movie.importRaw(path.c_str(), kWidth, kHeight, 0)) state.SkipWithError("import failed");
            frames = movie.frameCount();
            benchmark::DoNotOptimize(frames);
        },
        [&] {
            read = readToNowhere(path, block);
            benchmark::DoNotOptimize(read);
        },
        1, paired::NoReset{}, paired::NoReset{},
        [&] { return didWork(state, frames == kFrames, "every frame imported"); },
        [&] { return didWork(state, read == kFileBytes, "the whole file read"); });
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * kFrames * 2);
}

} // namespace

BENCHMARK(BM_ReadToNowhere)->Unit(benchmark::kMillisecond)->MinTime(steadyOrSmoke(2.0, 0.001));
BENCHMARK(BM_ImportRaw)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(steadyOrSmoke(2.0, 0.001));
