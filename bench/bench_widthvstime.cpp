// Width versus time on a sequence of 300 frames (640 x 480 grey) with 5 lines across
// drawn vessels: every line sampled and measured in every frame, as Tools > Capillary
// Width vs. time does it. Beside it, the same lines' bands over the frames and their
// velocities through the live line scan, as Calculate CBV does it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "DidWork.h"
#include "imagecore/Movie.h"
#include "imagecore/ZZimage.h"
#include "imagedoc/Dim.h"
#include "linescan/ZlineScanDoc.h"
#include "shell/ResultDoc.h"
#include "support/InContext.h"
#include "video/DynaCapDoc.h"
#include "video/VelocityLines.h"
#include "video/VideoMeasure.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kFrames = 300, kLines = 5;

// Five vertical vessels 9 px wide at x = 60, 180, ...; cells (dark spots) move down them.
struct Sequence {
    InContext<CDynaCapDoc> doc;
    InContext<ZlineScanDoc> scan; // the live line scan the velocities go through
    std::vector<std::unique_ptr<CDimLine>> across, along;

    Sequence() {
        doc.m_bAutoDelete = false;
        doc.OnNewDocument();
        scan.m_bAutoDelete = false;
        scan.OnNewDocument();
        CZZMovie& movie = *doc.Movie();
        movie.Record(kFrames, "", 0, 0, 0, kWidth, kHeight, nullptr, false);
        CZZimage frame(kWidth, kHeight, -1, 0, ZZ_GREY);
        for (int f = 0; f < kFrames; ++f) {
            for (int y = 0; y < kHeight; ++y) {
                uint8_t* p = frame.row(y);
                for (int x = 0; x < kWidth; ++x) {
                    // Worked example: v = (x + 60) % 120 is at least 116 or below 5 only for x %
                    // 120 from 56 to 64, so each vessel is 9 px wide and centred on x = 60, 180,
                    // 300, 420 and 540, where the lines below are placed.
                    const int v = (x + 60) % 120;
                    const bool vessel = v >= 116 || v < 5;
                    // Four rows in every thirteen along a vessel are dark, and the pattern moves 3
                    // px down with each frame.
                    const bool cell = vessel && ((y + 800 - 3 * f) % 13) < 4;
                    // Cells are 40 and vessels 90; the background is 190 to 200, with a small
                    // texture from the modulo 11.
                    p[x] = uint8_t(vessel ? (cell ? 40 : 90) : 190 + (x * 7 + y * 3) % 11);
                }
            }
            frame.setFieldNumber(2 * f);
            movie.appendFrame(&frame, 0, true);
        }
        movie.stopRecording();
        // Rewinds to the first frame and makes it the document's current image before any
        // measurement reads it.
        movie.firstFrame();
        doc.UpdateCurrentImage();
        for (int i = 0; i < kLines; ++i) {
            const int x = 60 + 120 * i;
            // Each across line runs horizontally from x - 20 to x + 20 at y = 240, so it spans the
            // whole 9 px vessel with background on both sides.
            across.push_back(std::make_unique<CDimLine>(CPoint(x - 20, 240)));
            across.back()->AddPoint(CPoint(x + 20, 240));
            // Each along line runs down the vessel's centre from y = 100 to 400, the path the
            // moving cells take.
            along.push_back(std::make_unique<CDimLine>(CPoint(x, 100)));
            along.back()->AddPoint(CPoint(x, 400));
        }
    }
    // Built on the first call and shared by both benchmarks, so the 300 frames are made once and
    // their making is never timed.
    static Sequence& get() {
        static Sequence s;
        return s;
    }
    // Returns non-owning pointers; the unique_ptr vectors keep ownership and must outlive the
    // result.
    template <class T> static std::vector<const CDim*> pointers(const T& owned) {
        std::vector<const CDim*> out;
        for (const auto& d : owned)
            out.push_back(d.get());
        return out;
    }
};

void BM_WidthVsTime300Frames5Lines(benchmark::State& state) {
    Sequence& s = Sequence::get();
    const std::vector<const CDim*> lines = Sequence::pointers(s.across);
    WidthVsTimeParams params;
    std::vector<std::vector<double>> measured;
    for (auto _ : state) {
        auto widths = widthsVsTime(s.doc, lines, params);
        benchmark::DoNotOptimize(widths.data());
        // Swapping keeps the last iteration's widths for the check after the loop.
        measured.swap(widths);
    }
    // Every line crosses a vessel in every frame.
    didWork(state,
            measured.size() == size_t(kLines) &&
                std::all_of(measured.begin(), measured.end(),
                            [](const std::vector<double>& w) {
                                // Each line must give one width per frame, and every width must be
                                // positive.
                                return w.size() == size_t(kFrames) &&
                                       std::all_of(w.begin(), w.end(), [](double v) { return v > 0; });
                            }),
            "a width of every line in every frame");
    // An iteration-invariant rate is multiplied by the iteration count and divided by the elapsed
    // time, so this reports frames per second.
    state.counters["frames_per_s"] =
        benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WidthVsTime300Frames5Lines)->Unit(benchmark::kMillisecond);

void BM_VelocityPerLine300Frames5Lines(benchmark::State& state) {
    Sequence& s = Sequence::get();
    const std::vector<const CDim*> lines = Sequence::pointers(s.along);
    int scanned = 0;
    for (auto _ : state) {
        const auto bands = lineScanBands(s.doc, lines, FrameSpan{0, kFrames}, 1.0);
        double sum = 0.0;
        RecordedScan p;
        // The frame period for 30 frames a second.
        p.frameSeconds = 1.0 / 30;
        // Reset on each iteration, so the check after the loop counts only the last pass, where it
        // must reach kLines.
        scanned = 0;
        for (const LineScanBand& b : bands) {
            CResultRecord record;
            // A band that fails to scan adds nothing to sum or scanned, so that failure makes the
            // check after the loop fail.
            if (scanRecordedBand(s.scan, b, p, record)) {
                sum += lineVelocityOf(record).velocity;
                ++scanned;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    didWork(state, scanned == kLines, "a velocity of every line");
}
BENCHMARK(BM_VelocityPerLine300Frames5Lines)->Unit(benchmark::kMillisecond);

} // namespace
