// The camera driver over the synthetic camera at 2048 x 1536, paced by a clock that moves
// only when the camera sleeps on it or the benchmark moves it: the idle poll while
// grabbing (no frame due, a frame due) and recording into a memory movie at 60 fps.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "DidWork.h"
#include "imagecore/Movie.h"
#include "imagedoc/AutoFlashControl.h"
#include "imagedoc/FrameGrabber.h"
#include "imagedoc/FrameGrabberSeams.h"
#include "platform/base/Log.h"
#include "shell/Neighbours.h"
#include "support/SyntheticCameraLibrary.h"

namespace {

// A driver grabbing from a full-size synthetic camera at fps, for one benchmark; the movies'
// camera while it runs.
class Grabbing {
public:
    explicit Grabbing(double fps) {
        theLogEnabled = false;
        library.present = true;
        camera::installCameraLibrary(&library);
        grabber.fginit();
        grabber.fgSetFps(fps);
        grabber.fggrab(0);
    }
    ~Grabbing() {
        grabber.fgterm();
        camera::installCameraLibrary(nullptr);
    }
    Grabbing(const Grabbing&) = delete;
    Grabbing& operator=(const Grabbing&) = delete;

    // The frames taken so far: the live image counts two fields a frame (-1 before the first).
    int64_t framesTaken() {
        const CZZimage* image = grabber.fgGetImage();
        return image != nullptr && image->fieldNumber() > 0 ? image->fieldNumber() / 2 : 0;
    }

    // Moves the clock to the end of the next frame.
    void nextFrameDue() { library.clock.t += int64_t(1e6 / grabber.fgGetFps()) + 1; }

    SyntheticLibrary library;
    CFrameGrabber grabber;
    FrameGrabberSeams seams{grabber};
};

// A poll that finds no frame: the 1 ms wait is the camera's sleep on the manual clock, so
// what is timed is the driver and the camera's bookkeeping. Each poll moves the clock by
// the 1 ms; at the camera's slowest rate a frame falls due once in 2000 polls, and a poll
// that meets one is left out of the timing.
void BM_IdlePollNoFrameDue(benchmark::State& state) {
    Grabbing grabbing(0.5);
    int64_t frames = 0;
    for (auto _ : state) {
        for (;;) {
            const auto start = std::chrono::steady_clock::now();
            const int result = grabbing.grabber.fgWaitFrame();
            const auto end = std::chrono::steady_clock::now();
            if (result == kFrameWaitNothing) {
                state.SetIterationTime(std::chrono::duration<double>(end - start).count());
                break;
            }
            ++frames;
        }
    }
    state.counters["frames met"] = double(frames);
    // A driver that stopped grabbing finds no frame at once, without polling the camera.
    didWork(state, grabbing.grabber.fgIsGrabbing(), "the camera polled");
}
BENCHMARK(BM_IdlePollNoFrameDue)->UseManualTime()->Unit(benchmark::kNanosecond);

// A poll that takes a frame: the camera renders it into a buffer, the live image moves to
// it, the flash controller measures it and the frame before goes back to the camera.
void BM_IdlePollFrameDue(benchmark::State& state) {
    Grabbing grabbing(30.0);
    int64_t missed = 0;
    for (auto _ : state) {
        grabbing.nextFrameDue();
        missed += grabbing.grabber.fgWaitFrame() != kFrameWaitNewFrame;
    }
    state.counters["missed"] = double(missed);
    state.counters["dropped"] = double(grabbing.library.camera->droppedFrames());
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    didWork(state, missed == 0, "a frame taken at every poll");
}
BENCHMARK(BM_IdlePollFrameDue)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same poll with the flash controller off: the driver's share without the brightness
// measure.
void BM_IdlePollFrameDueNoAutoFlash(benchmark::State& state) {
    Grabbing grabbing(30.0);
    const int32_t on = theFlashControl.on;
    theFlashControl.on = 0;
    const int64_t before = grabbing.framesTaken();
    for (auto _ : state) {
        grabbing.nextFrameDue();
        benchmark::DoNotOptimize(grabbing.grabber.fgWaitFrame());
    }
    theFlashControl.on = on;
    didWork(state, grabbing.framesTaken() - before == state.iterations(), "a frame taken at every poll");
}
BENCHMARK(BM_IdlePollFrameDueNoAutoFlash)->Unit(benchmark::kMillisecond)->UseRealTime();

// Whole frames recorded into a memory movie at 60 fps: the time per recorded frame (it
// must stay well under 16.7 ms) and no frame dropped by the camera or left unrecorded.
void BM_RecordMemoryMovie60fps(benchmark::State& state) {
    Grabbing grabbing(60.0);
    CZZMovie movie;
    movie.setContinuous(true);
    movie.Record(32, "", 0, 0, 0, 2048, 1536, &grabbing.seams, true);
    int64_t unrecorded = 0;
    for (auto _ : state) {
        // The recording position moves on by one slot for every frame recorded.
        const int next = (movie.currentFrame() + 1) % movie.slotCount();
        grabbing.nextFrameDue();
        grabbing.grabber.fgWaitFrame();
        unrecorded += movie.currentFrame() != next;
    }
    movie.stopCapture();
    state.counters["camera fps"] = grabbing.grabber.fgGetFps();
    state.counters["unrecorded"] = double(unrecorded);
    state.counters["dropped"] = double(grabbing.library.camera->droppedFrames());
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * 2048 * 1536);
    didWork(state, unrecorded == 0, "every frame recorded");
}
BENCHMARK(BM_RecordMemoryMovie60fps)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
