// The batch export "/a" as the video document runs it: a 300-frame ".mve" movie of
// camera-sized grey frames (1024 x 768) read frame by frame and written as an
// uncompressed AVI beside it. Reported per frame.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include <sys/stat.h>

#include "BenchFolder.h"
#include "imagecore/Movie.h"
#include "imagecore/ZZimage.h"
#include "support/InContext.h"
#include "video/DynaCapDoc.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kFrames = 300;

// The movie file, recorded once for the run: textured frames with a bar that moves.
bool recordMovie(const std::string& path) {
    CZZMovie movie;
    if (!movie.Record(kFrames, path.c_str(), 0, 0, 0, kWidth, kHeight, nullptr, false)) return false;
    CZZimage frame(kWidth, kHeight, -1, 0, ZZ_GREY);
    for (int i = 0; i < kFrames; ++i) {
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* p = frame.row(y);
            for (int x = 0; x < kWidth; ++x)
                p[x] = x >= 3 * i && x < 3 * i + 20 ? 240 : uint8_t((x / 16 + (y + i) / 12) * 3);
        }
        frame.setFieldNumber(2 * i);
        movie.appendFrame(&frame, 0, true); // -1 once the last slot is filled
        if (movie.writeFailed()) return false;
    }
    movie.stopRecording();
    return movie.frameCount() == kFrames;
}

void BM_BatchExportUncompressed(benchmark::State& state) {
    BenchFolder folder("bench_aviexport");
    const std::string moviePath = folder.file("seq.mve");
    if (!recordMovie(moviePath)) {
        state.SkipWithError("the movie could not be recorded");
        return;
    }
    InContext<CDynaCapDoc> doc;
    if (!doc.OnNewDocument() || doc.OpenMovie(moviePath) == 0) {
        state.SkipWithError("the movie does not open");
        return;
    }
    doc.m_fps = 25.0;
    const std::string out = moviePath + "-export.avi";
    for (auto _ : state)
        doc.OnExportUncompressedAvi();

    struct stat st {};
    if (::stat(out.c_str(), &st) != 0 || st.st_size < int64_t(kWidth) * kHeight * kFrames) {
        state.SkipWithError("no complete export was written");
        return;
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetBytesProcessed(state.iterations() * int64_t(kWidth) * kHeight * kFrames);
    // Milliseconds per frame: the time of one export over its frames.
    state.counters["ms/frame"] =
        benchmark::Counter(double(kFrames) / 1000.0,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BatchExportUncompressed)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
