// The camera controllers' work per frame on a 2048 x 1536 nailfold frame of the synthetic
// camera, at their default settings: the focus controller's three measures over its centred
// rectangle with its gap and threshold, and the flash controller's Update.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "DidWork.h"
#include "imagecore/ZZchildimage.h"
#include "imagedoc/AutoFlashControl.h"
#include "imagedoc/AutoFocusControl.h"
#include "platform/camera/SyntheticCamera.h"

namespace {

// One rendered frame, in focus and lit as auto brightness would light it.
class NailfoldFrame {
public:
    NailfoldFrame() : m_camera(camera::SyntheticCameraSettings{}) {
        m_camera.sensorSize(&m_width, &m_height);
        m_camera.setFlashStartDelay(0.0);
        m_camera.setFlashDuration(850.0);
        m_camera.setFlashOutput(true);
        m_pixels.resize(size_t(m_width) * size_t(m_height));
        m_camera.renderFrame(1, m_pixels.data());
        m_image = std::make_unique<CZZchildimage>(m_width, m_height, m_pixels.data(), m_width, 2, 0, 0,
                                                  m_pixels.size());
    }
    const CZZimage* image() const { return m_image.get(); }

private:
    camera::SyntheticCamera m_camera;
    int32_t m_width = 0, m_height = 0;
    std::vector<uint8_t> m_pixels;
    std::unique_ptr<CZZchildimage> m_image;
};

const NailfoldFrame& frame() {
    static const NailfoldFrame f;
    return f;
}

// Arg: the method bit (1 gradient, 2 second derivative, 4 Laplacian).
void BM_FocusMeasure(benchmark::State& state) {
    const CZZimage* image = frame().image();
    CAutoFocusControl control;
    control.method = int32_t(state.range(0));
    control.Measure(image); // makes the rectangle
    control.focus = 0;      // for the runs to measure again
    for (auto _ : state) {
        control.Measure(image);
        benchmark::DoNotOptimize(control.focus);
    }
    didWork(state, control.focus > 0, "the frame's sharpness measured");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FocusMeasure)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_FlashUpdate(benchmark::State& state) {
    const CZZimage* image = frame().image();
    CAutoFlashControl control;
    control.Init(30.0);
    for (auto _ : state) {
        control.Update(image);
        benchmark::DoNotOptimize(control.flash);
    }
    didWork(state, control.brightness > 0, "the frame's brightness measured");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FlashUpdate)->Unit(benchmark::kMicrosecond);

} // namespace
