// The image view's readouts that run at the live view's pace, on a 2048 x 1536 frame of the
// synthetic camera: the histogram written into its chart after every paint, and the focus
// readout (the gradient measure over the focus rectangle, half the frame each way, and its
// status text). Each must stay well under the 16 ms of a 60 fps frame; we aim at 2 ms.
//
// Yardsticks, in the same loops' shape: counting the levels of the same pixels into a
// plain array, and the sum of squared horizontal differences over the same rectangle, both
// written as simply as they can be. The readouts should cost little more than these.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "DidWork.h"
#include "imagecore/ZZimage.h"
#include "imagedoc/AutoFocusControl.h"
#include "imagedoc/ImageReadouts.h"
#include "support/LiveChartDouble.h"
#include "support/SyntheticFrame.h"

namespace {

constexpr int kWidth = 2048, kHeight = 1536;

const CZZimage& frame() {
    static const std::unique_ptr<CZZimage> image = syntheticCameraImage(kWidth, kHeight);
    return *image;
}

void BM_HistogramPerPaint(benchmark::State& state) {
    const CZZimage& image = frame();
    LiveChartDouble chart;
    prepareHistogram(chart, nullptr, "frame");
    bool filled = false;
    for (auto _ : state) {
        filled = fillHistogram(chart, image, CRect());
        benchmark::DoNotOptimize(filled);
        benchmark::ClobberMemory();
    }
    didWork(state, filled, "the histogram filled");
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_HistogramPerPaint)->Unit(benchmark::kMicrosecond);

void BM_HistogramYardstick(benchmark::State& state) {
    const CZZimage& image = frame();
    for (auto _ : state) {
        std::array<uint32_t, 256> counts{};
        for (int32_t y = 0; y < image.height(); ++y) {
            const uint8_t* p = image.row(y);
            for (int32_t x = 0; x < image.width(); ++x)
                ++counts[p[x]];
        }
        benchmark::DoNotOptimize(counts);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_HistogramYardstick)->Unit(benchmark::kMicrosecond);

void BM_FocusReadout(benchmark::State& state) {
    const CZZimage& image = frame();
    CAutoFocusControl control;
    control.method = CAutoFocusControl::kGradient;
    control.Measure(&image); // makes the rectangle
    control.focus = 0;       // for the runs to measure again
    for (auto _ : state) {
        control.Measure(&image);
        std::string text = focusStatus(control.focus);
        benchmark::DoNotOptimize(text);
    }
    didWork(state, control.focus > 0, "the frame's sharpness measured");
    state.SetItemsProcessed(state.iterations() * int64_t(control.rect.Width()) * control.rect.Height());
}
BENCHMARK(BM_FocusReadout)->Unit(benchmark::kMicrosecond);

void BM_FocusYardstick(benchmark::State& state) {
    const CZZimage& image = frame();
    CAutoFocusControl control;
    control.Measure(&image);
    const CRect r = control.rect;
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t y = r.top; y < r.bottom; ++y) {
            const uint8_t* p = image.row(y);
            for (int32_t x = r.left; x + 1 < r.right; ++x) {
                const int32_t g = p[x + 1] - p[x];
                sum += g * g;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(r.Width()) * r.Height());
}
BENCHMARK(BM_FocusYardstick)->Unit(benchmark::kMicrosecond);

} // namespace
