// Image kernels on camera-sized frames (2048 x 1536 and 1024 x 768). Kernels that work in
// place run on the same frame again and again where their time does not depend on the
// pixels, so no frame copy is timed with them; BM_Cv* time ours beside OpenCV (see
// PairedTiming.h).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#ifdef VANTREL_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "DidWork.h"
#include "PairedTiming.h"
#include "imagecore/Kernels_CapillaryFind.h"
#include "imagecore/Kernels_Minima.h"
#include "imagecore/Kernels_PixelOffsetList.h"
#include "imagecore/Kernels_PolylineSampler.h"
#include "imagecore/ZZimage.h"
#include "signal/Cubyte1Vect.h"

namespace {

void fillFrame(CZZimage& image, int32_t w, int32_t h) {
    image.colourset(ZZ_GREY);
    image.resize(w, h, 1);
    uint32_t seed = 12345;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* p = image.row(y);
        for (int32_t x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            p[x] = uint8_t(128 + 60 * std::sin(x * 0.01) * std::cos(y * 0.013) + (seed >> 28));
        }
    }
}

// Textured background with 500 dark blobs of 18-24 pixels across (a few overlap).
void fillBlobs(CZZimage& image, int32_t w, int32_t h) {
    fillFrame(image, w, h);
    uint32_t seed = 777;
    for (int32_t i = 0; i < 500; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int32_t cx = int32_t(seed % uint32_t(w)), cy = int32_t((seed >> 12) % uint32_t(h));
        const int32_t r = 9 + int32_t((seed >> 24) % 4);
        for (int32_t y = std::max(0, cy - r); y < std::min(h, cy + r); ++y)
            for (int32_t x = std::max(0, cx - r); x < std::min(w, cx + r); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) image.row(y)[x] = 20;
    }
}

// Whether a kernel changed the frame: one that did not run leaves it as filled.
bool filtered(benchmark::State& state, const CZZimage& out, const CZZimage& in) {
    const bool same =
        out.capacity() == in.capacity() && std::memcmp(out.pixels(), in.pixels(), in.capacity()) == 0;
    return didWork(state, !same, "the frame filtered");
}

// The same for a kernel in place on the frame fillFrame made.
bool filteredInPlace(benchmark::State& state, const CZZimage& out) {
    CZZimage in;
    fillFrame(in, int32_t(state.range(0)), int32_t(state.range(1)));
    return filtered(state, out, in);
}

void setFrameArgs(benchmark::internal::Benchmark* b) {
    b->Args({2048, 1536})->Args({1024, 768});
}

CapillaryFindArgs loadedDefaults() {
    CapillaryFindArgs a;
    a.uw1 = -7, a.uw2 = 101, a.umin = 200, a.umax = 5000;
    return a;
}

void BM_WindowFilter(benchmark::State& state) {
    CZZimage dst;
    fillFrame(dst, int32_t(state.range(0)), int32_t(state.range(1)));
    for (auto _ : state) {
        dst.windowfilter(true, &dst, CRect(), int32_t(state.range(2)));
        benchmark::DoNotOptimize(dst.pixels());
    }
    filteredInPlace(state, dst);
}
BENCHMARK(BM_WindowFilter)
    ->Args({2048, 1536, 7})
    ->Args({2048, 1536, 101})
    ->Args({1024, 768, 7})
    ->Args({1024, 768, 101})
    ->Unit(benchmark::kMillisecond);

void BM_CapillaryPreprocess(benchmark::State& state) {
    const CapillaryFindArgs args = loadedDefaults();
    CZZimage dst;
    fillFrame(dst, int32_t(state.range(0)), int32_t(state.range(1)));
    for (auto _ : state) {
        dst.capillarypreprocess(CRect(), args);
        benchmark::DoNotOptimize(dst.pixels());
    }
    filteredInPlace(state, dst);
}
BENCHMARK(BM_CapillaryPreprocess)->Apply(setFrameArgs)->Unit(benchmark::kMillisecond);

std::vector<int32_t> apexKernel(int32_t n) {
    const int32_t half = n / 2;
    std::vector<int32_t> k(size_t(n * n));
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j) {
            const double d2 = double((i - half) * (i - half) + (j - half) * (j - half));
            k[size_t(i * n + j)] =
                d2 == 0 ? -1000
                        : int32_t(1000.0 - 2000.0 * std::exp(-d2 / (2 * std::pow(0.7079664 * half, 2))));
        }
    return k;
}

void BM_ApexFilter29(benchmark::State& state) {
    CZZimage dst;
    fillFrame(dst, int32_t(state.range(0)), int32_t(state.range(1)));
    const auto k = apexKernel(29);
    for (auto _ : state) {
        dst.apexfilter(29, k.data(), 0.5, 128);
        benchmark::DoNotOptimize(dst.pixels());
    }
    filteredInPlace(state, dst);
}
// Large frames are filtered in bands on several threads: the time is the wall clock's.
BENCHMARK(BM_ApexFilter29)->Apply(setFrameArgs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Blur(benchmark::State& state) {
    CZZimage dst;
    fillFrame(dst, int32_t(state.range(0)), int32_t(state.range(1)));
    for (auto _ : state) {
        dst.blur(float(state.range(2)));
        benchmark::DoNotOptimize(dst.pixels());
    }
    filteredInPlace(state, dst);
}
BENCHMARK(BM_Blur)
    ->Args({2048, 1536, 1})
    ->Args({2048, 1536, 3})
    ->Args({1024, 768, 1})
    ->Args({1024, 768, 3})
    ->Unit(benchmark::kMillisecond);

void BM_WindowMean(benchmark::State& state) {
    CZZimage src, dst;
    fillFrame(src, int32_t(state.range(0)), int32_t(state.range(1)));
    dst.copy(&src);
    for (auto _ : state) {
        dst.windowfilter(false, &src, CRect(), int32_t(state.range(2)));
        benchmark::DoNotOptimize(dst.pixels());
    }
    filtered(state, dst, src);
}
BENCHMARK(BM_WindowMean)
    ->Args({2048, 1536, 7})
    ->Args({2048, 1536, 101})
    ->Args({1024, 768, 7})
    ->Args({1024, 768, 101})
    ->Unit(benchmark::kMillisecond);

void BM_Min3x3(benchmark::State& state) {
    CZZimage dst;
    fillFrame(dst, int32_t(state.range(0)), int32_t(state.range(1)));
    for (auto _ : state) {
        dst.min3x3();
        benchmark::DoNotOptimize(dst.pixels());
    }
    filteredInPlace(state, dst);
}
BENCHMARK(BM_Min3x3)->Apply(setFrameArgs)->Unit(benchmark::kMillisecond);

#ifdef VANTREL_BENCH_OPENCV
// The same operation through OpenCV on the same frames, on one thread as the program runs.
// Ours works in place, so an untimed copy restores its input before each run; OpenCV
// writes to another image. Before the timing both run once and their outputs are
// compared over the pixels where the two compute the same thing: the counters max_diff
// (grey levels) and differing_pct, and an error when they differ by more than the two
// ways of rounding allow.
cv::Mat matOf(CZZimage& image) {
    cv::setNumThreads(1);
    return cv::Mat(image.height(), image.width(), CV_8UC1, image.pixels(), size_t(image.stride()));
}

// Compares ours with OpenCV's output inside a margin of `margin` pixels.
void compareOutputs(benchmark::State& state, CZZimage& ours, const cv::Mat& theirs, int32_t margin,
                    int32_t allowed) {
    int32_t worst = 0;
    int64_t differing = 0, compared = 0;
    for (int32_t y = margin; y < ours.height() - margin; ++y) {
        const uint8_t* a = ours.row(y);
        const uint8_t* b = theirs.ptr<uint8_t>(y);
        for (int32_t x = margin; x < ours.width() - margin; ++x) {
            const int32_t d = std::abs(int32_t(a[x]) - int32_t(b[x]));
            worst = std::max(worst, d);
            differing += d != 0;
            ++compared;
        }
    }
    state.counters["max_diff"] = worst;
    state.counters["differing_pct"] = compared ? 100.0 * double(differing) / double(compared) : 0.0;
    if (worst > allowed) state.SkipWithError("ours and OpenCV's outputs differ beyond rounding");
}

// Inside the frame both take the mean of the n x n window; ours truncates it, OpenCV
// rounds it. At the edges ours averages the pixels inside, OpenCV reflects them.
void BM_CvBoxFilter(benchmark::State& state) {
    CZZimage src, dst;
    fillFrame(src, int32_t(state.range(0)), int32_t(state.range(1)));
    dst.copy(&src);
    const int32_t n = int32_t(state.range(2));
    cv::Mat in = matOf(src), out;
    dst.windowfilter(false, &src, CRect(), n);
    cv::blur(in, out, cv::Size(n, n));
    compareOutputs(state, dst, out, n / 2, 1);
    paired::time(
        state, "cv", [&] { dst.windowfilter(false, &src, CRect(), n); },
        [&] { cv::blur(in, out, cv::Size(n, n)); });
}
BENCHMARK(BM_CvBoxFilter)
    ->Args({2048, 1536, 7})
    ->Args({2048, 1536, 101})
    ->Args({1024, 768, 7})
    ->Args({1024, 768, 101})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// Our blur reaches ceil(3 sigma) pixels to each side with replicated edges, as OpenCV's
// does here; ours sums in floats with a kernel whose far tail tapers to zero and
// truncates each pass to a byte, OpenCV rounds in fixed point, so the two may part by a
// level or two.
void BM_CvGaussianBlur(benchmark::State& state) {
    CZZimage src, dst;
    fillFrame(src, int32_t(state.range(0)), int32_t(state.range(1)));
    const double sigma = double(state.range(2));
    const int32_t ksize = 2 * int32_t(std::ceil(3.0 * sigma)) + 1;
    cv::Mat in = matOf(src), out;
    dst.copy(&src);
    dst.blur(float(sigma));
    cv::GaussianBlur(in, out, cv::Size(ksize, ksize), sigma, sigma, cv::BORDER_REPLICATE);
    compareOutputs(state, dst, out, 0, 2);
    paired::time(
        state, "cv", [&] { dst.blur(float(sigma)); },
        [&] { cv::GaussianBlur(in, out, cv::Size(ksize, ksize), sigma, sigma, cv::BORDER_REPLICATE); }, 1,
        [&] { dst.copy(&src); });
}
BENCHMARK(BM_CvGaussianBlur)
    ->Args({2048, 1536, 1})
    ->Args({2048, 1536, 3})
    ->Args({1024, 768, 1})
    ->Args({1024, 768, 3})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// Erosion's default border ignores pixels outside the image, as min3x3 does: the same
// pixels everywhere.
void BM_CvErode3x3(benchmark::State& state) {
    CZZimage src, dst;
    fillFrame(src, int32_t(state.range(0)), int32_t(state.range(1)));
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    cv::Mat in = matOf(src), out;
    dst.copy(&src);
    dst.min3x3();
    cv::erode(in, out, square);
    compareOutputs(state, dst, out, 0, 0);
    paired::time(
        state, "cv", [&] { dst.min3x3(); }, [&] { cv::erode(in, out, square); }, 1, [&] { dst.copy(&src); });
}
BENCHMARK(BM_CvErode3x3)->Apply(setFrameArgs)->Unit(benchmark::kMillisecond)->UseManualTime();
#endif

void BM_PreprocessAndFindCapillaries(benchmark::State& state) {
    const CapillaryFindArgs args = loadedDefaults();
    CZZimage src, dst;
    fillBlobs(src, int32_t(state.range(0)), int32_t(state.range(1)));
    std::vector<uint32_t> areas(1000);
    std::vector<double> xs(1000), ys(1000);
    int32_t found = 0;
    for (auto _ : state) {
        // The search depends on the pixels: a fresh frame each time, copied untimed.
        state.PauseTiming();
        dst.copy(&src);
        state.ResumeTiming();
        dst.capillarypreprocess(CRect(), args);
        uint8_t level = 0;
        found = dst.findcapillaries(areas.data(), xs.data(), ys.data(), &level, 1000, args);
        benchmark::DoNotOptimize(found);
    }
    state.counters["blobs"] = found;
    didWork(state, found > 0, "blobs found");
}
BENCHMARK(BM_PreprocessAndFindCapillaries)->Apply(setFrameArgs)->Unit(benchmark::kMillisecond);

struct CountingSink : CPointSink {
    int32_t AddNew(CPoint, int32_t) override { return n++; }
    void SetLabel(int32_t, const std::string&) override {}
    int32_t n = 0;
};

// Other work between the searches, untimed (after = 1): a blur of another frame, and
// blocks of one, four and sixteen frames taken from the heap and given back, as a session
// does between two minima commands. The blocks are not written, so the caches keep what
// they held and only the state of the heap differs; the search's time should not.
void otherWorkBetween(benchmark::State& state, CZZimage& other) {
    if (state.range(2) == 0) return;
    state.PauseTiming();
    other.blur(1.0f);
    const size_t frame = size_t(other.stride()) * size_t(other.height());
    for (size_t bytes : {frame, 4 * frame, 16 * frame}) {
        std::unique_ptr<uint8_t[]> block(new uint8_t[bytes]);
        benchmark::DoNotOptimize(block.get());
    }
    state.ResumeTiming();
}

void setMinimaArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"w", "h", "after"});
    for (int64_t after : {0, 1})
        b->Args({2048, 1536, after})->Args({1024, 768, after});
}

void BM_FindMinima50(benchmark::State& state) {
    CZZimage src, other;
    fillFrame(src, int32_t(state.range(0)), int32_t(state.range(1)));
    fillFrame(other, int32_t(state.range(0)), int32_t(state.range(1)));
    int32_t found = 0;
    for (auto _ : state) {
        otherWorkBetween(state, other);
        CountingSink sink;
        src.findminima(&sink, 50, 50, 128, nullptr, nullptr);
        benchmark::DoNotOptimize(sink.n);
        found = sink.n;
    }
    didWork(state, found > 0, "minima found");
}
BENCHMARK(BM_FindMinima50)->Apply(setMinimaArgs)->Unit(benchmark::kMillisecond);

void BM_FindMinima8(benchmark::State& state) {
    CZZimage src, other;
    fillFrame(src, int32_t(state.range(0)), int32_t(state.range(1)));
    fillFrame(other, int32_t(state.range(0)), int32_t(state.range(1)));
    int32_t found = 0;
    for (auto _ : state) {
        otherWorkBetween(state, other);
        CountingSink sink;
        src.findminima8(&sink, 128, 50, nullptr, nullptr);
        benchmark::DoNotOptimize(sink.n);
        found = sink.n;
    }
    didWork(state, found > 0, "minima found");
}
BENCHMARK(BM_FindMinima8)->Apply(setMinimaArgs)->Unit(benchmark::kMillisecond);

void BM_Focus(benchmark::State& state) {
    CZZimage src;
    fillFrame(src, 2048, 1536);
    const CRect r(512, 384, 1536, 1152);
    const int32_t method = int32_t(state.range(0));
    double focus = 0;
    for (auto _ : state) {
        double v = method == 1   ? src.gradientfocus(r.left, r.top, r.right, r.bottom)
                   : method == 2 ? src.secondderivfocus(r, 3, 0)
                                 : src.laplacianfocus(r.left, r.top, r.right, r.bottom, 3, 0);
        benchmark::DoNotOptimize(v);
        focus = v;
    }
    didWork(state, focus > 0, "the sharpness measured");
}
BENCHMARK(BM_Focus)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

class BenchLine : public CSampledPolyline {
public:
    CSampledPolyline* Clone() const override { return new BenchLine; }
    double GetLength(double xs, double ys) const override { return std::hypot(800.0 * xs, 600.0 * ys); }
    void GetPoint(int32_t i, CPoint* out) const override {
        *out = i == 0 ? CPoint(100, 100) : CPoint(900, 700);
    }
    int32_t pointCount() const override { return 2; }
    int32_t lineWidth() const override { return 9; }
};

void BM_SampleLine500Frames(benchmark::State& state) {
    CZZimage frame;
    fillFrame(frame, 2048, 1536);
    BenchLine line;
    CPixelOffsetList list;
    CPolylineSampler sampler;
    sampler.build(&line, 0, &frame, &list, 1.0);
    Cubyte1Vect v(uint32_t(list.count), 1);
    for (auto _ : state) {
        for (int32_t f = 0; f < 500; ++f)
            frame.sampleinto(&list, &v);
        benchmark::ClobberMemory();
    }
    state.counters["points"] = list.count;
    didWork(state, list.count > 0 && holdsValues(v.elements, v.count), "the line sampled");
}
BENCHMARK(BM_SampleLine500Frames)->Unit(benchmark::kMillisecond);

} // namespace
