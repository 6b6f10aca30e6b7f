// One 16-frame block of the flow computation as the video document runs it per timer
// tick: the three difference maps of the block into an FCF document's planes, its
// recompute (automatic threshold, the FCF map, the shown image) and the region's
// statistics, at 1024 x 768 and 2048 x 1536.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "DidWork.h"
#include "imagecore/Movie.h"
#include "imagecore/ZZimage.h"
#include "support/InContext.h"
#include "video/FcfDoc.h"

namespace {

constexpr int kBlock = 16;

std::unique_ptr<CZZMovie> makeMovie(int width, int height) {
    auto mv = std::make_unique<CZZMovie>();
    mv->Record(kBlock, "", 0, 0, 0, width, height, nullptr, false);
    CZZimage frame;
    frame.resize(width, height, 1);
    uint32_t seed = 12345;
    for (int k = 0; k < kBlock; ++k) {
        for (int y = 0; y < height; ++y) {
            uint8_t* p = frame.row(y);
            for (int x = 0; x < width; ++x) {
                seed = seed * 1664525u + 1013904223u;
                p[x] = uint8_t(((x + y + k) / 8) + (seed >> 27));
            }
        }
        mv->appendFrame(&frame, 0, true);
    }
    mv->stopRecording();
    return mv;
}

void BM_FlowBlock(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    std::unique_ptr<CZZMovie> movie = makeMovie(width, height);
    InContext<fcfdoc> doc;
    doc.m_bAutoDelete = false;
    doc.m_image = std::make_unique<CZZimage>(width, height, -1, 0, ZZ_GREY);
    doc.AllocPlanes();
    // The run keeps the working planes from block to block.
    CDifferenceWork work;
    FcfStatistics statistics;
    for (auto _ : state) {
        doc.SetSize(width, height);
        FcfPlanes& p = doc.Planes();
        movie->differenceMaps(p.flux.data(), p.conc.data(), p.mask.data(), 0, kBlock, &work);
        doc.Recompute();
        statistics = doc.Statistics();
        benchmark::DoNotOptimize(statistics);
    }
    // The frames differ everywhere: maps left empty have no flux.
    didWork(state, statistics.area > 0 && statistics.meanFlux > 0, "the block's flux mapped");
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlock);
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlock * width * height);
}
BENCHMARK(BM_FlowBlock)->Args({1024, 768})->Args({2048, 1536})->Unit(benchmark::kMillisecond);

} // namespace
