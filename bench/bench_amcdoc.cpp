// Movement correction per frame through the video document, on a jittered sequence of
// the synthetic camera held in memory (1024 x 768 and 2048 x 1536): one StepAmc with the
// default settings (the fast method on the whole image), and one frame of block matching
// (the "Original method"). A run that ends is started again outside the timing.

#include <benchmark/benchmark.h>

#include <memory>

#include "BenchFolder.h"
#include "DidWork.h"
#include "platform/profile/ProfileIni.h"
#include "support/InContext.h"
#include "support/JitteredSequence.h"
#include "video/DynaCapDoc.h"

namespace {

constexpr int kFrames = 24;

std::unique_ptr<CDynaCapDoc> jitteredDocument(int w, int h) {
    auto doc = std::make_unique<InContext<CDynaCapDoc>>();
    doc->m_bAutoDelete = false;
    doc->OnNewDocument();
    fillJitteredMovie(*doc->Movie(), kFrames, w, h, 8.0);
    doc->UpdateCurrentImage();
    return doc;
}

void stepThroughDocument(benchmark::State& state, int regionMode) {
    static BenchFolder folder("bench_amcdoc");
    const int w = int(state.range(0)), h = int(state.range(1));
    theProfile.WriteString("movement", "newRgnOld", regionMode == 2 ? "2" : "0");
    std::unique_ptr<CDynaCapDoc> doc = jitteredDocument(w, h);
    if (!doc->InitAmc(false)) {
        state.SkipWithError("the run did not start");
        return;
    }
    int64_t restarts = 0;
    for (auto _ : state) {
        if (!doc->StepAmc()) {
            state.PauseTiming();
            ++restarts;
            doc->Movie()->firstFrame();
            doc->UpdateCurrentImage();
            if (!doc->InitAmc(false)) {
                state.SkipWithError("the run did not start again");
                break;
            }
            state.ResumeTiming();
        }
    }
    doc->FinishAmc();
    // A run ends once in kFrames steps; a step that ends at once corrects no frame.
    didWork(state, restarts * 2 <= state.iterations(), "frames corrected");
    state.SetItemsProcessed(state.iterations());
}

void BM_AmcDocumentStepFast(benchmark::State& state) {
    stepThroughDocument(state, 0);
}
void BM_AmcDocumentStepBlockMatch(benchmark::State& state) {
    stepThroughDocument(state, 2);
}

BENCHMARK(BM_AmcDocumentStepFast)->Args({1024, 768})->Args({2048, 1536})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AmcDocumentStepBlockMatch)->Args({1024, 768})->Args({2048, 1536})->Unit(benchmark::kMillisecond);

} // namespace
