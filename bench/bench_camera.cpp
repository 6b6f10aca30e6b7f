// The synthetic camera at full size (2048 x 1536): frames through waitFrame and
// releaseFrame with a clock that never makes it wait, so the figure is what the camera
// itself costs; the render alone; a render after the focus moved (the blur of the scene
// is rebuilt); and building the scene.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "DidWork.h"
#include "platform/camera/SyntheticCamera.h"

namespace {

// Sleeping moves the clock on at once.
class InstantClock : public camera::CameraClock {
public:
    int64_t nowUs() override { return m_now; }
    void sleepForUs(int64_t us) override { m_now += us; }

private:
    int64_t m_now = 0;
};

void BM_SyntheticWaitFrame(benchmark::State& state) {
    InstantClock clock;
    camera::SyntheticCamera cam({}, clock);
    int32_t bytes = 0;
    cam.requiredBufferSize(&bytes);
    std::vector<std::unique_ptr<uint8_t[]>> buffers;
    for (int i = 0; i < 4; ++i) {
        buffers.push_back(std::make_unique<uint8_t[]>(size_t(bytes)));
        cam.announceBuffer(buffers.back().get(), size_t(bytes));
    }
    cam.startAcquisition(-1);
    camera::Frame frame;
    for (auto _ : state) {
        if (cam.waitFrame(1000, &frame) != camera::kOk) {
            state.SkipWithError("no frame");
            break;
        }
        benchmark::DoNotOptimize(frame.memory[0]);
        cam.releaseFrame(frame);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["dropped"] = double(cam.droppedFrames());
}
BENCHMARK(BM_SyntheticWaitFrame)->Unit(benchmark::kMillisecond);

// Arguments: the jitter, px; whether the frame is mirrored both ways, as the driver asks.
void BM_SyntheticRender(benchmark::State& state) {
    camera::SyntheticCameraSettings settings;
    settings.jitter = double(state.range(0));
    camera::SyntheticCamera cam(settings);
    cam.setMirror(camera::Mirror::leftRight, state.range(1) != 0);
    cam.setMirror(camera::Mirror::upDown, state.range(1) != 0);
    std::vector<uint8_t> frame(2048 * 1536);
    int64_t n = 0;
    for (auto _ : state) {
        cam.renderFrame(++n, frame.data());
        benchmark::DoNotOptimize(frame.data());
    }
    didWork(state, holdsValues(frame.data(), frame.size()), "a frame rendered");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SyntheticRender)->Args({0, 0})->Args({3, 0})->Args({0, 1})->Unit(benchmark::kMillisecond);

// Each iteration moves the focus between two positions either side of the sharp one,
// about the blur (px) of the argument apart from it, so every render needs a new blurred scene.
void BM_SyntheticRefocus(benchmark::State& state) {
    camera::SyntheticCamera cam;
    std::vector<uint8_t> frame(2048 * 1536);
    const double offset = double(state.range(0)) * cam.settings().depthOfField;
    const double positions[] = {cam.inFocusPosition() + offset, cam.inFocusPosition() - offset - 20.0};
    int next = 0;
    for (auto _ : state) {
        cam.setFocusPosition(positions[next ^= 1]);
        cam.renderFrame(1, frame.data());
        benchmark::DoNotOptimize(frame.data());
    }
    didWork(state, holdsValues(frame.data(), frame.size()), "a frame rendered");
}
BENCHMARK(BM_SyntheticRefocus)->Arg(1)->Arg(8)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_SyntheticConstruct(benchmark::State& state) {
    int loops = 0;
    for (auto _ : state) {
        camera::SyntheticCamera cam;
        loops = cam.loopCount();
        benchmark::DoNotOptimize(loops);
    }
    didWork(state, loops > 0, "a scene of capillary loops built");
}
BENCHMARK(BM_SyntheticConstruct)->Unit(benchmark::kMillisecond);

} // namespace
