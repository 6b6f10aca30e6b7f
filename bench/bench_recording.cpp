// Recording a sequence straight to a ".mve" through the recording document, from the
// synthetic camera at 2048 x 1536 and 60 fps, paced by a clock that moves only when the
// camera sleeps on it or the benchmark moves it. Each iteration is one frame falling due
// and the idle poll that takes it: the counters say how many frames the camera offered,
// how many the movie took, how many the camera dropped, and the time per frame against
// the 16.7 ms a frame lasts. The same poll without a recording is the baseline, so the
// difference is what writing a frame costs.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "BenchFolder.h"
#include "imagedoc/ZBasicfgDoc.h"
#include "platform/base/Log.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Ui.h"
#include "shell/Neighbours.h"
#include "shell/Settings.h"
#include "support/SyntheticCameraLibrary.h"
#include "video/DynaRecDoc.h"

namespace {

constexpr double kFps = 60.0;
constexpr double kFrameMs = 1000.0 / kFps;

// The live window as a recording needs it: the live document's view, which starts live
// display.
class LiveWindow : public CView, public ILiveView {
public:
    void OnUpdate(CView*, intptr_t, CObject*) override {}
    void StartLive() override {
        if (auto* live = dynamic_cast<ZBasicfgDoc*>(GetDocument())) live->StartLive();
    }
    void OnStop() override {}
    void SampleLineScan(int, int, int) override {}
    intptr_t OnFreezeSaveMessage(const std::string*, intptr_t) override { return 0; }
    void RedrawNow() override {}
    void ActivateFrame() override {}
};

// The live document with a view and its camera driver on a full-size synthetic camera at
// 60 fps, and a recording document, for one benchmark.
class Recording {
public:
    Recording() {
        theLogEnabled = false;
        setUi(&silent);
        library.present = true;
        camera::installCameraLibrary(&library);
        theProfile.WriteDouble("ueyeP", "fps", kFps);
        live = dynamic_cast<ZBasicfgDoc*>(liveTemplate.OpenDocumentFile(std::string()));
        live->grabber().fginit();
        live->AddView(&window);
        theLiveView = &window;
        theRecordSettings.recorddir = folder.path;
        theRecordSettings.basename = "bench";
        theRecordSettings.direct2disc = 1;
        // A ring of half a second (94 MB): the file stays small and the recording never fills.
        saveSettings(sequenceSettingsTable(), SequenceSettings{30, 0, 1});
        doc = dynamic_cast<ZZcytoDoc*>(cytoTemplate.OpenDocumentFile(std::string()));
        window.StartLive();
    }
    ~Recording() {
        if (doc != nullptr) doc->OnCloseDocument();
        theLiveView = nullptr;
        // The live document closes the camera as it goes.
        if (live != nullptr) live->OnCloseDocument();
        camera::installCameraLibrary(nullptr);
        setUi(nullptr);
    }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // Moves the clock to the end of the next frame.
    void nextFrameDue() { library.clock.t += int64_t(1e6 / kFps) + 1; }
    // The idle poll: true when it took a frame.
    bool poll() { return live->grabber().fgWaitFrame() == kFrameWaitNewFrame; }

    BenchFolder folder{"bench_recording"};
    NullUi silent;
    SyntheticLibrary library;
    CDocTemplate liveTemplate{10005, "\nVideo\n\nFrozen Video (*.vt1)\n.vt1\n\n", RUNTIME_CLASS(ZBasicfgDoc)};
    CDocTemplate cytoTemplate{10021, "\nVideo\n\nVideos (*.dvt)\n.dvt\n\n", RUNTIME_CLASS(ZZcytoDoc)};
    LiveWindow window;
    ZBasicfgDoc* live = nullptr;
    ZZcytoDoc* doc = nullptr;
};

void reportPace(benchmark::State& state, Recording& r, int64_t offered, int64_t recorded) {
    state.counters["offered"] = double(offered);
    state.counters["recorded"] = double(recorded);
    state.counters["dropped"] = double(r.library.camera->droppedFrames());
    state.counters["frame ms"] = kFrameMs;
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The poll alone: the camera renders a frame, the live image moves to it.
void BM_PollWithoutRecording60fps(benchmark::State& state) {
    Recording r;
    int64_t offered = 0;
    for (auto _ : state) {
        r.nextFrameDue();
        offered += r.library.camera != nullptr && r.poll();
    }
    reportPace(state, r, offered, 0);
}
BENCHMARK(BM_PollWithoutRecording60fps)->Unit(benchmark::kMillisecond)->UseRealTime();

// The poll while the document records every frame's whole picture into its ".mve".
void BM_RecordMve60fps(benchmark::State& state) {
    Recording r;
    r.doc->StartRecording();
    if (!r.doc->IsRecording()) {
        state.SkipWithError("the recording did not start");
        return;
    }
    CZZMovie& movie = *r.doc->Movie();
    int64_t offered = 0, recorded = 0;
    for (auto _ : state) {
        const int before = movie.currentFrame();
        r.nextFrameDue();
        offered += r.poll();
        recorded += movie.currentFrame() != before;
    }
    r.doc->StopRecording();
    reportPace(state, r, offered, recorded);
    state.counters["write failed"] = movie.writeFailed() ? 1.0 : 0.0;
    state.SetBytesProcessed(int64_t(recorded) * 2048 * 1536);
}
BENCHMARK(BM_RecordMve60fps)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
