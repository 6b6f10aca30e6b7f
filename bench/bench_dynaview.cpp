// The video view's playback tick at camera size (2048 x 1536 grey): the next frame read
// from a ".mve" or decoded from an H.264 AVI (key frames as a recording places them),
// then the view painted offscreen, as the playback timer runs it. A sequence recorded at
// 60 frames a second plays at its own rate when a tick stays within 16.7 ms; the counter
// tick_per_interval is the measured tick over that interval (below 1: in time).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include "BenchQtApplication.h"
#include <QScrollBar>

#include "BenchFolder.h"
#include "DidWork.h"
#include "imagecore/AviFile.h"
#include "imagecore/Movie.h"
#include "imagecore/ZZimage.h"
#include "support/InContext.h"
#include "video/DynaCapDoc.h"
#include "video/ui/DynaCapView.h"

namespace {

constexpr int kWidth = 2048;
constexpr int kHeight = 1536;
constexpr int kFrames = 30; // half a second at 60 frames a second, looped
constexpr double kIntervalMs = 1000.0 / 60.0;

QApplication& application() {
    return benchApplication("bench_dynaview");
}

// Skin-like texture with a dark loop that moves, so the encoder has motion to find.
const std::vector<CZZimage>& frames() {
    static const std::vector<CZZimage> out = [] {
        std::vector<CZZimage> v(kFrames);
        uint32_t seed = 777;
        for (int i = 0; i < kFrames; ++i) {
            v[size_t(i)].resize(kWidth, kHeight, 1);
            v[size_t(i)].setFieldNumber(2 * i);
            for (int y = 0; y < kHeight; ++y) {
                uint8_t* p = v[size_t(i)].row(y);
                for (int x = 0; x < kWidth; ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    const bool loop = x >= 900 + 4 * i && x < 940 + 4 * i && y > 400;
                    p[x] = loop ? 60 : uint8_t(150 + ((x / 24 + y / 18) % 5) * 8 + (seed >> 28));
                }
            }
        }
        return v;
    }();
    return out;
}

struct Files {
    Files() : folder("bench_dynaview") {
        CZZMovie movie;
        if (!movie.Record(kFrames, "", 0, 0, 0, kWidth, kHeight, nullptr, false)) return;
        for (const CZZimage& f : frames())
            movie.appendFrame(const_cast<CZZimage*>(&f), 0, true);
        movie.stopRecording();
        mve = folder.file("sequence.mve");
        if (!movie.save(mve.c_str(), 0, -1)) mve.clear();
        CAviWriter writer;
        CAviWriter::Settings settings;
        settings.encoder = "libx264";
        settings.keyframe = kAviRecordingKeyframes;
        avi = folder.file("sequence.avi");
        bool ok = writer.open(avi, kWidth, kHeight, 0, 60, 1, settings);
        for (const CZZimage& f : frames())
            ok = ok && writer.writeFrame(&f);
        if (!(ok && writer.close())) avi.clear();
    }
    BenchFolder folder;
    std::string mve, avi;
};

const Files& files() {
    static const Files f;
    return f;
}

// One tick per iteration, looping through the sequence; the view fits the whole frame
// into a 1154 x 866 client (9/16), as on a laptop screen.
void playback(benchmark::State& state, const std::string& path) {
    application();
    if (path.empty()) {
        state.SkipWithError("the sequence could not be written");
        return;
    }
    InContext<CDynaCapDoc> doc;
    doc.m_bAutoDelete = false;
    if (!doc.OnNewDocument() || doc.OpenMovie(path) == 0) {
        state.SkipWithError("the sequence could not be opened");
        return;
    }
    {
        CDynaCapView view(doc);
        view.resize(1154, 866 + view.frameScrollBar()->sizeHint().height());
        view.show();
        QApplication::processEvents();
        view.logic().OnLoop();
        const int64_t first = doc.Movie()->currentFrame();
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state)
            view.logic().OnPlaybackTimer();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // Every tick moves on by a frame, round the sequence.
        didWork(state,
                doc.Movie()->currentFrame() == (first + state.iterations()) % doc.Movie()->frameCount(),
                "a frame shown at every tick");
        view.logic().StopPlayback();
        const double tick = state.iterations() > 0 ? ms / double(state.iterations()) : 0.0;
        state.counters["tick_ms"] = tick;
        state.counters["tick_per_interval"] = tick / kIntervalMs;
    }
    doc.OnCloseDocument();
}

void BM_PlaybackTickMve(benchmark::State& state) {
    playback(state, files().mve);
}
BENCHMARK(BM_PlaybackTickMve)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlaybackTickX264Avi(benchmark::State& state) {
    playback(state, files().avi);
}
BENCHMARK(BM_PlaybackTickX264Avi)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
