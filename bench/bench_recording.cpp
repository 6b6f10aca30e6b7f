// Recording a sequence straight to a ".mve" through the recording document, from the
// synthetic camera at 2048 x 1536 and 60 fps.
//
// The short benchmarks run on a clock that moves only when the camera sleeps on it or the
// benchmark moves it: each iteration is one frame falling due and the idle poll that takes
// it. The counters say how many frames the camera offered, how many the movie took, how
// many the camera dropped, and the time per frame against the 16.7 ms a frame lasts. The
// same poll without a recording is the baseline. The recording never wraps, so every frame
// is new data at a new place in the file.
//
// BM_RecordMve60fpsRealTime60s is long: it records 60 s on the machine's clock into a
// file on the disc under the temporary folder (about 11 GB, removed afterwards), as the
// idle loop would, and reports the frames the camera made while it recorded, those
// recorded and those lost (by the camera, which had no free buffer, or on the way to the
// disc), the longest frame pass of the polling thread, its 99th percentile, and how long
// the stop took. On the machine's clock the camera renders on a thread of its own, as a
// sensor fills its buffers by itself. BM_PollRealTime60s polls as long without a
// recording: what the machine's load and the camera's rendering cost alone. Run them
// alone, pinned to a core or two:
//   taskset -c 6,7 bench_recording --benchmark_filter=RealTime

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "DidWork.h"
#include "imagedoc/ZBasicfgDoc.h"
#include "platform/base/Log.h"
#include "platform/camera/SyntheticCamera.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Ui.h"
#include "shell/AppContext.h"
#include "shell/Neighbours.h"
#include "shell/Settings.h"
#include "support/SyntheticCameraLibrary.h"
#include "video/DynaRecDoc.h"

namespace {

constexpr double kFps = 60.0;
constexpr double kFrameMs = 1000.0 / kFps;
constexpr int kWidth = 2048, kHeight = 1536;

// The synthetic camera: how long the last wait for a frame took, so that the driver's and
// its subscribers' part of a poll is seen apart, and the camera's number of every frame the
// driver took, in the order taken.
class TimedCamera : public camera::SyntheticCamera {
public:
    using SyntheticCamera::SyntheticCamera;
    camera::Status waitFrame(int32_t timeoutMs, camera::Frame* out) override {
        const auto start = std::chrono::steady_clock::now();
        const camera::Status status = SyntheticCamera::waitFrame(timeoutMs, out);
        lastWaitMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (status == camera::kOk) taken.push_back(out->number);
        return status;
    }
    double lastWaitMs = 0.0;
    std::vector<int64_t> taken;
};

// The synthetic camera as the machine's only camera, on the clock given.
class BenchCameraLibrary : public camera::CameraLibrary {
public:
    explicit BenchCameraLibrary(camera::CameraClock& clock) : m_clock(clock) {}
    camera::Status initialise() override { return camera::kOk; }
    camera::Status updateCameraList() override { return camera::kOk; }
    camera::Status openFirstCamera(std::unique_ptr<camera::Camera>* out) override {
        auto c = std::make_unique<TimedCamera>(camera::SyntheticCameraSettings{}, m_clock);
        camera = c.get();
        *out = std::move(c);
        return camera::kOk;
    }
    void exit() override {}

    TimedCamera* camera = nullptr;

private:
    camera::CameraClock& m_clock;
};

// The live window as a recording needs it: the live document's view, which starts live
// display.
class LiveWindow : public CView, public ILiveView {
public:
    void OnUpdate(CView*, intptr_t, CObject*) override {}
    void StartLive() override {
        if (auto* live = dynamic_cast<ZBasicfgDoc*>(GetDocument())) live->StartLive();
    }
    void OnStop() override {}
    intptr_t OnFreezeSaveMessage(const std::string*, intptr_t) override { return 0; }
    void ActivateFrame() override {}
};

// The live document with a view and its camera driver on a full-size synthetic camera at
// 60 fps, and a recording document of `frames` frames that does not loop, for one benchmark.
class Recording {
public:
    Recording(camera::CameraClock& clock, int frames) : library(clock) {
        theLogEnabled = false;
        setUi(&silent);
        camera::installCameraLibrary(&library);
        theProfile.WriteDouble("ueyeP", "fps", kFps);
        // The live and recording documents share one context, as the program's do: the
        // recording takes its camera from it.
        liveTemplate.setContext(&context);
        live = dynamic_cast<ZBasicfgDoc*>(liveTemplate.OpenDocumentFile(std::string()));
        live->grabber().fginit();
        live->AddView(&window);
        cytoTemplate.setContext(&context);
        context.liveView = &window;
        context.record.recorddir = folder.path;
        context.record.basename = "bench";
        context.record.direct2disc = 1;
        saveSettings(sequenceSettingsTable(), SequenceSettings{frames, 0, 0});
        doc = dynamic_cast<ZZcytoDoc*>(cytoTemplate.OpenDocumentFile(std::string()));
        window.StartLive();
    }
    ~Recording() {
        if (doc != nullptr) doc->OnCloseDocument();
        context.liveView = nullptr;
        // The live document closes the camera as it goes.
        if (live != nullptr) live->OnCloseDocument();
        camera::installCameraLibrary(nullptr);
        setUi(nullptr);
    }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // The idle poll: true when it took a frame.
    bool poll() { return live->grabber().fgWaitFrame() == kFrameWaitNewFrame; }
    int64_t cameraDropped() const { return library.camera != nullptr ? library.camera->droppedFrames() : 0; }

    BenchFolder folder{"bench_recording"};
    NullUi silent;
    BenchCameraLibrary library;
    // Declared before the templates, whose documents reach it as they go.
    AppContext context;
    CDocTemplate liveTemplate{10005, "\nVideo\n\nFrozen Video (*.vt1)\n.vt1\n\n", RUNTIME_CLASS(ZBasicfgDoc)};
    CDocTemplate cytoTemplate{10021, "\nVideo\n\nVideos (*.dvt)\n.dvt\n\n", RUNTIME_CLASS(ZZcytoDoc)};
    LiveWindow window;
    ZBasicfgDoc* live = nullptr;
    ZZcytoDoc* doc = nullptr;
};

// More frames than any run of the short benchmarks takes, so the recording never fills.
constexpr int kShortRunFrames = 100000;

void reportPace(benchmark::State& state, Recording& r, int64_t offered, int64_t recorded) {
    state.counters["offered"] = double(offered);
    state.counters["recorded"] = double(recorded);
    state.counters["dropped"] = double(r.cameraDropped());
    state.counters["frame ms"] = kFrameMs;
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The poll alone: the camera renders a frame, the live image moves to it.
void BM_PollWithoutRecording60fps(benchmark::State& state) {
    ManualClock clock;
    Recording r(clock, kShortRunFrames);
    int64_t offered = 0;
    for (auto _ : state) {
        clock.t += int64_t(1e6 / kFps) + 1;
        offered += r.library.camera != nullptr && r.poll();
    }
    reportPace(state, r, offered, 0);
    didWork(state, offered == state.iterations(), "a frame taken at every poll");
}
BENCHMARK(BM_PollWithoutRecording60fps)->Unit(benchmark::kMillisecond)->UseRealTime();

// The poll while the document records every frame's whole picture into its ".mve".
void BM_RecordMve60fps(benchmark::State& state) {
    ManualClock clock;
    Recording r(clock, kShortRunFrames);
    r.doc->StartRecording();
    if (!r.doc->IsRecording()) {
        state.SkipWithError("the recording did not start");
        return;
    }
    CZZMovie& movie = *r.doc->Movie();
    int64_t offered = 0, recorded = 0;
    for (auto _ : state) {
        const int before = movie.currentFrame();
        clock.t += int64_t(1e6 / kFps) + 1;
        offered += r.poll();
        recorded += movie.currentFrame() != before;
    }
    r.doc->StopRecording();
    reportPace(state, r, offered, recorded);
    state.counters["write failed"] = movie.writeFailed() ? 1.0 : 0.0;
    state.counters["writer dropped"] = double(movie.droppedFrames());
    state.SetBytesProcessed(int64_t(recorded) * kWidth * kHeight);
    didWork(state, recorded == state.iterations() && !movie.writeFailed(), "every frame recorded");
}
BENCHMARK(BM_RecordMve60fps)->Unit(benchmark::kMillisecond)->UseRealTime();

// The polls that took a frame: the whole of each, and the part after the camera's wait (the
// driver and its subscribers: the recorder, the flash feed, the live document).
struct Passes {
    std::vector<double> whole, ours; // ms, sorted
    int64_t offered = 0;
};

// Polls on the machine's clock for 60 s, as fast as the idle loop does, each poll waiting
// at most 1 ms for a frame.
Passes pollFor60s(Recording& r) {
    using clock = std::chrono::steady_clock;
    Passes p;
    p.whole.reserve(size_t(kFps * 70));
    p.ours.reserve(size_t(kFps * 70));
    const auto start = clock::now();
    while (clock::now() - start < std::chrono::seconds(60)) {
        const auto t0 = clock::now();
        const bool took = r.poll();
        if (!took) continue;
        const double ms = std::chrono::duration<double, std::milli>(clock::now() - t0).count();
        p.whole.push_back(ms);
        p.ours.push_back(ms - r.library.camera->lastWaitMs);
        ++p.offered;
    }
    std::sort(p.whole.begin(), p.whole.end());
    std::sort(p.ours.begin(), p.ours.end());
    return p;
}

void reportPasses(benchmark::State& state, const Passes& p) {
    const auto longest = [](const std::vector<double>& v) { return v.empty() ? 0.0 : v.back(); };
    const auto p99 = [](const std::vector<double>& v) { return v.empty() ? 0.0 : v[v.size() * 99 / 100]; };
    state.counters["offered"] = double(p.offered);
    state.counters["longest pass ms"] = longest(p.whole);
    state.counters["p99 pass ms"] = p99(p.whole);
    state.counters["passes over 16.7 ms"] =
        double(std::count_if(p.whole.begin(), p.whole.end(), [](double t) { return t > kFrameMs; }));
    state.counters["longest pass after camera ms"] = longest(p.ours);
    state.counters["p99 pass after camera ms"] = p99(p.ours);
}

// The yardstick: the same 60 s of polling without a recording, so what the machine's load and
// the camera's own rendering cost is seen apart from the recording.
void BM_PollRealTime60s(benchmark::State& state) {
    int64_t offered = 0;
    for (auto _ : state) {
        Recording r(camera::steadyCameraClock(), 4000);
        const Passes passes = pollFor60s(r);
        reportPasses(state, passes);
        state.counters["camera dropped"] = double(r.cameraDropped());
        offered = passes.offered;
    }
    didWork(state, offered > 0, "frames taken");
}
BENCHMARK(BM_PollRealTime60s)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// 60 s of recording on the machine's clock.
void BM_RecordMve60fpsRealTime60s(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    bool wrote = false;
    for (auto _ : state) {
        Recording r(camera::steadyCameraClock(), 4000);
        r.doc->StartRecording();
        if (!r.doc->IsRecording()) {
            state.SkipWithError("the recording did not start");
            return;
        }
        CZZMovie& movie = *r.doc->Movie();
        const int64_t droppedBefore = r.cameraDropped();
        const Passes passes = pollFor60s(r);
        const auto stopping = clock::now();
        r.doc->StopRecording();
        const double stopMs = std::chrono::duration<double, std::milli>(clock::now() - stopping).count();

        // A frame's field number counts the frames the driver took (two fields each), which
        // gives the camera's number of the frame: every frame the camera made between the
        // first recorded and the last that the movie lacks was lost, for want of a camera
        // buffer or on the way to the disc. Frames the camera lost before the recording began
        // (while it started) are counted apart.
        const int recorded = movie.frameCount();
        const std::vector<int64_t>& taken = r.library.camera->taken;
        const auto cameraNumber = [&](int frame) {
            const size_t k = size_t(movie.frameRecord(frame)->fieldnumber / 2 - 1);
            return k < taken.size() ? taken[k] : int64_t(0);
        };
        const int64_t made = recorded > 0 ? cameraNumber(recorded - 1) - cameraNumber(0) + 1 : 0;
        reportPasses(state, passes);
        state.counters["made"] = double(made);
        state.counters["recorded"] = double(recorded);
        state.counters["dropped"] = double(made - recorded);
        state.counters["camera dropped"] = double(r.cameraDropped());
        state.counters["camera dropped before"] = double(droppedBefore);
        state.counters["writer dropped"] = double(movie.droppedFrames());
        state.counters["stop ms"] = stopMs;
        state.counters["write failed"] = movie.writeFailed() ? 1.0 : 0.0;
        state.counters["MB/s"] = double(recorded) * kWidth * kHeight / 1e6 / 60.0;
        wrote = recorded > 0 && !movie.writeFailed();
    }
    didWork(state, wrote, "frames recorded");
}
BENCHMARK(BM_RecordMve60fpsRealTime60s)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
