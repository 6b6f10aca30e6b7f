// Speed of the line-scan velocities: one live row of the correlation method
// (n = 200 points, line width 5), the correlation of one row pair alone (n = 64,
// 256 and 1 024 points), the recalculation of a scan of 600, 1 800, 4 800 and
// 12 000 rows, so that its growth shows (the kernels alone and through the
// document's RecalculateAll), and the Hough method on a 1 800 x 200 scan, each
// beside a yardstick: the plainest loop over plain arrays that does the same
// arithmetic. The live row also counts the allocations it makes
// (allocs_per_row; it should make none). And the two-line verdict that tries a
// run's stored lines over longer windows.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "CountedAllocations.h"
#include "PairedTiming.h"
#include "SmokeRun.h"
#include "imagecore/LineScanHough.h"
#include "linescan/LineScanResults.h"
#include "linescan/ZlineScanBaseDoc.h"
#include "platform/base/Log.h"
#include "signal/C2DTrace.h"
#include "signal/LineScanCorrelation.h"
#include "support/DirectCorrelogram.h"
#include "support/InContext.h"
#include "support/LineScanFixture.h"
#include "support/SpaceTimeScan.h"

namespace {

constexpr int32_t kPoints = 200, kLineWidth = 5, kRows = 1800;
constexpr double kDt = 0.02;

// Cells some 12 points apart (spots of sigma 2) moving 3 points a row along the line.
SpaceTimeScan movingCells(int32_t rows = kRows) {
    return makeScan(rows, kPoints, 3.0, 7, 2.0, 12.0, 2.0);
}

// The rows of a recalculation: a short scan to a long recording, so that the growth
// with the rows shows (a smoke run: the shortest alone).
void recalculationRows(benchmark::internal::Benchmark* b) {
    for (const int64_t rows : {600, 1800, 4800, 12000}) {
        b->Arg(rows);
        if (smokeRun()) break;
    }
}

// The rows of a velocity trace that hold a velocity.
size_t acceptedRows(const ZZTrace& cbv) {
    size_t accepted = 0;
    for (uint32_t i = 0; i < cbv.data->count; ++i)
        accepted += cbv.data->getValue(i) != linescan::kRejectedVelocity;
    return accepted;
}

// One recalculation before the timed ones, its velocities then rejected, so that only a
// timed pass can leave any. The first pass writes traces nothing has written yet (the
// difference, scan and correllogram traces, calloc'd: their pages not yet mapped) and
// takes a page fault for every 4 KB of them, some 0.6 a row: a cost of making the
// fixture, which the yardstick never pays. Where a fault is dear (tens of us, as in a
// sandbox) the first pass of 12 000 rows took 0.5 s more than the others, past the
// benchmark's least time, so it was timed alone: some 570 ms, against 30 ms at 4 800
// rows, whose slow first pass was one of many passes and lost in their median.
// False (the benchmark ends with an error) without a velocity trace after the pass.
template <class Pass> bool warm(benchmark::State& state, Pass pass, ZZTrace* const& cbv) {
    pass();
    if (cbv == nullptr || cbv->data == nullptr) {
        state.SkipWithError("no velocity trace");
        return false;
    }
    cbv->data->fill(linescan::kRejectedVelocity);
    return true;
}

// The line-scan document's traces over a band of kLineWidth samples a point.
struct Scan : OneLineScan {
    explicit Scan(int32_t rows = kRows) : OneLineScan(rows, kPoints, kDt, kLineWidth) {
        fill(movingCells(rows));
    }
    void liveRow() {
        linescan::CorrelateLine(t, p, s, int32_t(t.scan2D->head));
        linescan::AdvanceHeads(t);
    }
};

// The correlation of a row pair on plain arrays, the method with running sums:
// shifts -(h - 1) ... h - 1 of n points (h = n / 2), Sx and Sxx once a way, Sy and
// Syy carried from shift to shift, and Sxy of 32 shifts at a time, each in its own
// sum, which the compiler keeps in vector registers (the last shifts summed product
// by product across them). sxy: room for h values.
PAIRED_PLAIN_LOOP void plainRowCorrelation(const double* earlier, const double* later, int32_t n, double* sxy,
                                           uint16_t* out) {
    const int32_t h = n / 2;
    for (const bool forward : {false, true}) {
        const double* x = forward ? earlier : later;
        const double* y = forward ? later : earlier;
        double sx = 0, sxx = 0, sy = 0, syy = 0;
        for (int32_t i = 0; i < h; ++i) {
            sx += x[i], sxx += x[i] * x[i];
            sy += y[i], syy += y[i] * y[i];
        }
        int32_t k0 = 0;
        for (; k0 + 32 <= h; k0 += 32) {
            double acc[32] = {};
            for (int32_t i = 0; i < h; ++i)
                for (int32_t k = 0; k < 32; ++k)
                    acc[k] += x[i] * y[i + k0 + k];
            for (int32_t k = 0; k < 32; ++k)
                sxy[k0 + k] = acc[k];
        }
        for (int32_t k = k0; k < h; ++k)
            sxy[k] = 0;
        for (int32_t i = 0; i < h; ++i)
            for (int32_t k = k0; k < h; ++k)
                sxy[k] += x[i] * y[i + k];
        for (int32_t k = 0; k < h; ++k) {
            if (k > 0) {
                const double gone = y[k - 1], in = y[k - 1 + h];
                sy += in - gone, syy += in * in - gone * gone;
            }
            const double num = h * sxy[k] - sx * sy, den = (h * sxx - sx * sx) * (h * syy - sy * sy);
            out[forward ? h - 1 + k : h - 1 - k] = uint16_t(den > 0 ? 1000 * num * num / den : 0);
        }
    }
}

// The same work on plain arrays: bin the band, high-pass, correlate with the
// previous row over 199 shifts, 99 of them backwards (running sums above),
// smooth, take the peak.
struct PlainRow {
    std::vector<double> background, prevDiff, diff, row, sxy;
    std::vector<uint16_t> prevCg, cg;
    PlainRow()
        : background(kPoints, 0.0), prevDiff(kPoints, 64.0), diff(kPoints), row(kPoints), sxy(kPoints / 2),
          prevCg(kPoints - 1), cg(kPoints - 1) {}
};

PAIRED_PLAIN_LOOP double plainRow(const uint16_t* band, PlainRow& w) {
    constexpr int32_t n = kPoints, h = kPoints / 2;
    for (int32_t x = 0; x < n; ++x) {
        int32_t s = 0;
        for (int32_t k = 0; k < kLineWidth; ++k)
            s += band[x * kLineWidth + k];
        w.row[size_t(x)] = double(s / kLineWidth);
    }
    for (int32_t x = 0; x < n; ++x) {
        const double d = w.row[size_t(x)] - w.background[size_t(x)];
        w.diff[size_t(x)] = d + 64;
        w.background[size_t(x)] += 0.05 * d;
    }
    plainRowCorrelation(w.prevDiff.data(), w.diff.data(), n, w.sxy.data(), w.cg.data());
    double best = -1;
    int32_t pos = -1;
    for (int32_t k = 1 - h; k < h; ++k) {
        const size_t col = size_t(k + h - 1);
        const double sm = w.prevCg[col] + (w.cg[col] - w.prevCg[col]) / 4.0;
        w.cg[col] = uint16_t(sm);
        if (sm > best) best = sm, pos = k;
    }
    w.prevDiff.swap(w.diff);
    w.prevCg.swap(w.cg);
    return pos;
}

void BM_LineScanLiveRow(benchmark::State& state) {
    Scan sc;
    PlainRow plain;
    // Warm: the first row sizes the background.
    sc.liveRow();
    const int64_t before = gAllocations.load();
    for (int32_t i = 0; i < 100; ++i)
        sc.liveRow();
    const double allocsPerRow = double(gAllocations.load() - before) / 100;
    uint32_t r = 0;
    paired::time(
        state, "plain", [&] { sc.liveRow(); },
        [&] {
            benchmark::DoNotOptimize(
                plainRow(static_cast<const uint16_t*>(sc.band->data->getAddress(r)), plain));
            r = r + 1 == kRows ? 0 : r + 1;
        },
        50);
    state.counters["allocs_per_row"] = allocsPerRow;
}
BENCHMARK(BM_LineScanLiveRow)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One row pair of the one-line correlation alone, n points (n - 1 shifts both ways):
// rows of cells moved 3 points between them, high-passed as the document's are.
struct RowPair {
    std::vector<double> earlier, later, sxy, work;
    std::vector<uint16_t> out, other;
    explicit RowPair(int32_t n)
        : sxy(size_t(n / 2)), out(size_t(linescan::OneLineCorrellogramWidth(n))), other(out.size()) {
        const SpaceTimeScan sc = makeScan(2, n, 3.0, 7, 2.0, 12.0, 2.0);
        for (int32_t x = 0; x < n; ++x) {
            earlier.push_back(sc.at(0, x) - 100.0 + 64.0);
            later.push_back(sc.at(1, x) - 100.0 + 64.0);
        }
    }
    void ours() { linescan::twoSidedShiftCorrelogram(earlier, later, 1, out); }
    int batch() const { return std::max(1, int(2000000 / (earlier.size() * earlier.size()))); }
};

// Beside the plain method with running sums.
void BM_LineScanRowCorrelation(benchmark::State& state) {
    RowPair rp(int32_t(state.range(0)));
    paired::time(
        state, "running", [&] { rp.ours(); },
        [&] {
            plainRowCorrelation(rp.earlier.data(), rp.later.data(), int32_t(rp.earlier.size()), rp.sxy.data(),
                                rp.other.data());
        },
        rp.batch());
    state.counters["points"] = double(rp.earlier.size());
}
BENCHMARK(BM_LineScanRowCorrelation)
    ->Arg(64)
    ->Arg(256)
    ->Arg(1024)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Beside the direct form, every shift's product sum by its own dot product.
void BM_LineScanRowCorrelationDirect(benchmark::State& state) {
    RowPair rp(int32_t(state.range(0)));
    rp.ours();
    directcorrelogram::twoSided(rp.earlier, rp.later, rp.other, rp.work);
    if (rp.out != rp.other) {
        state.SkipWithError("the row differs from the direct form's");
        return;
    }
    paired::time(
        state, "direct", [&] { rp.ours(); },
        [&] { directcorrelogram::twoSided(rp.earlier, rp.later, rp.other, rp.work); }, rp.batch());
    state.counters["points"] = double(rp.earlier.size());
}
BENCHMARK(BM_LineScanRowCorrelationDirect)
    ->Arg(64)
    ->Arg(256)
    ->Arg(1024)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Rows of the scan as the argument.
void BM_LineScanRecalculate(benchmark::State& state) {
    const auto rows = int32_t(state.range(0));
    Scan sc(rows);
    PlainRow plain;
    const auto pass = [&] { linescan::RecalculateRows(sc.t, sc.p, sc.s); };
    if (!warm(state, pass, sc.t.cbv)) return;
    paired::time(state, "plain", pass, [&] {
        for (int32_t r = 0; r < rows; ++r)
            benchmark::DoNotOptimize(
                plainRow(static_cast<const uint16_t*>(sc.band->data->getAddress(uint32_t(r))), plain));
    });
    const size_t accepted = acceptedRows(*sc.t.cbv);
    if (accepted == 0) {
        state.SkipWithError("the recalculation accepted no row");
        return;
    }
    state.counters["rows"] = rows;
    state.counters["accepted"] = double(accepted);
}
BENCHMARK(BM_LineScanRecalculate)->Apply(recalculationRows)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same recalculation through the line-scan document (Calculate velocity): the
// band as the document holds it, its traces advanced by the document, the result
// charts and the Hough pass off; the yardstick is the plain loop above.
struct ScanDocument {
    InContext<ZlineScanBaseDoc> doc;
    C2DTrace* band = nullptr;
    explicit ScanDocument(int32_t rows) {
        doc.m_bAutoDelete = false;
        if (!doc.OnNewDocument()) return;
        const SpaceTimeScan sc = movingCells(rows);
        auto* t = new C2DTrace(12, uint32_t(rows), uint16_t(kPoints * kLineWidth));
        for (int32_t r = 0; r < rows; ++r) {
            auto* row = static_cast<uint16_t*>(t->data->getAddress(uint32_t(r)));
            for (int32_t x = 0; x < kPoints; ++x)
                for (int32_t k = 0; k < kLineWidth; ++k)
                    row[x * kLineWidth + k] = uint16_t(std::lround(std::clamp(sc.at(r, x), 0.0, 65535.0)));
            t->rowValues->set(uint32_t(r), double(kPoints));
        }
        t->setWrap(1);
        if (!doc.AddTrace(t, false)) {
            delete t;
            return;
        }
        doc.SetTraceAsLinescan(t, kLineWidth);
        doc.SetSampleInterval(kDt);
        doc.settings.showcbvvcoef = doc.settings.showcbvcorrel = doc.settings.dohough =
            doc.settings.correl2velo = false;
        band = t;
    }
};

// Rows of the scan as the argument.
void BM_RecalculateAll(benchmark::State& state) {
    theLogEnabled = false;
    const auto rows = int32_t(state.range(0));
    ScanDocument d(rows);
    if (d.band == nullptr || d.doc.traces.scanTrace == nullptr) {
        state.SkipWithError("no scan in the document");
        return;
    }
    PlainRow plain;
    const uint16_t* band = static_cast<const uint16_t*>(d.band->data->data);
    const auto pass = [&] { d.doc.RecalculateAll(); };
    if (!warm(state, pass, d.doc.traces.cbv)) return;
    paired::time(state, "plain", pass, [&] {
        for (int32_t r = 0; r < rows; ++r)
            benchmark::DoNotOptimize(plainRow(band + size_t(r) * kPoints * kLineWidth, plain));
    });
    const size_t accepted = acceptedRows(*d.doc.traces.cbv);
    if (accepted == 0) {
        state.SkipWithError("the recalculation accepted no row");
        return;
    }
    state.counters["rows"] = rows;
    state.counters["accepted"] = double(accepted);
}
BENCHMARK(BM_RecalculateAll)->Apply(recalculationRows)->UseManualTime()->Unit(benchmark::kMillisecond);

// The votes alone on plain arrays, both ways: sin and cos per angle, no saturation check.
PAIRED_PLAIN_LOOP void plainVotes(const double* v, int32_t rows, int32_t w, int32_t T, double thetaMin,
                                  uint16_t* acc, int32_t H) {
    double s[256], c[256];
    const double dtheta = (1.57079632675 - thetaMin) / 256;
    for (int32_t a = 0; a < 256; ++a)
        s[a] = std::sin((255 - a) * dtheta), c[a] = std::cos((255 - a) * dtheta);
    std::fill_n(acc, size_t(H) * 511, uint16_t(0));
    for (int32_t j = 0; j < rows; ++j)
        for (int32_t x = 0; x < w; ++x) {
            if (int64_t(v[size_t(j) * size_t(w) + size_t(x)]) <= T) continue;
            const double y = rows - j;
            for (int32_t a = 0; a < 256; ++a) {
                const int32_t rho = int32_t(H - (s[a] * x + c[a] * y));
                if (rho >= 0 && rho < H) ++acc[size_t(rho) * 511 + size_t(a)];
            }
            for (int32_t a = 0; a < 255; ++a) {
                const int32_t rho = int32_t(H - (s[a] * (w - 1 - x) + c[a] * y));
                if (rho >= 0 && rho < H) ++acc[size_t(rho) * 511 + size_t(510 - a)];
            }
        }
}

struct HoughScan {
    std::unique_ptr<C2DTrace> src, hough;
    HoughParams p;
    int32_t H = HoughRhoMax(kRows, kPoints);
    std::vector<double> values = movingCells().values;
    std::vector<uint16_t> plainAcc;
    int32_t threshold = 0;

    HoughScan() : plainAcc(size_t(HoughRhoMax(kRows, kPoints)) * kHoughColumns) {
        src = std::make_unique<C2DTrace>(16, kRows, uint16_t(kPoints));
        for (int32_t j = 0; j < kRows; ++j) {
            auto* d = static_cast<double*>(src->data->getAddress(uint32_t(j)));
            for (int32_t x = 0; x < kPoints; ++x)
                d[x] = values[size_t(j) * kPoints + size_t(x)];
            src->rowValues->set(uint32_t(j), double(kPoints));
        }
        hough = std::make_unique<C2DTrace>(12, uint32_t(H), uint16_t(kHoughColumns));
        hough->rowValues->fill(90.0);
        p.thetaMin = HoughThetaMin(kDt, 50.0);
        threshold = HoughAccumulate(*src, *hough, p).threshold;
    }
};

void BM_LineScanHoughAccumulate(benchmark::State& state) {
    HoughScan h;
    paired::time(
        state, "plain", [&] { benchmark::DoNotOptimize(HoughAccumulate(*h.src, *h.hough, h.p).votes); },
        [&] {
            plainVotes(h.values.data(), kRows, kPoints, h.threshold, h.p.thetaMin, h.plainAcc.data(), h.H);
        });
    state.counters["votes"] = double(HoughAccumulate(*h.src, *h.hough, h.p).votes);
}
BENCHMARK(BM_LineScanHoughAccumulate)->UseManualTime()->Unit(benchmark::kMillisecond);

// The whole method: votes, peak search and segments with their angles refined.
void BM_LineScanHoughWhole(benchmark::State& state) {
    HoughScan h;
    HoughGeometry g;
    g.scanRows = kRows, g.scanWidth = kPoints, g.dt = kDt, g.rhoMax = h.H, g.thetaMin = h.p.thetaMin;
    size_t segments = 0;
    for (auto _ : state) {
        HoughAccumulate(*h.src, *h.hough, h.p);
        segments = HoughStreaks(*h.hough, h.p, g).size();
        benchmark::DoNotOptimize(segments);
    }
    state.counters["segments"] = double(segments);
    if (segments == 0) state.SkipWithError("a timed run did not do its work: no streak found");
}
BENCHMARK(BM_LineScanHoughWhole)->Unit(benchmark::kMillisecond);

// The two-line verdict of a run whose transit (30 samples) its window of 10 does not
// hold: the stored lines run again over ever longer windows until two agree. Rows of
// the ring as the argument: the default 500 and a long recording.
void BM_TwoLineVerdict(benchmark::State& state) {
    const auto rows = uint32_t(state.range(0));
    ZZTrace line1(8, rows), line2(8, rows), cbv(8, rows);
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> at(0.0, double(rows)), noise(-1.0, 1.0);
    std::vector<double> cells(rows / 4);
    for (double& c : cells)
        c = at(gen);
    std::sort(cells.begin(), cells.end());
    const auto passing = [&](double t) {
        double v = 100.0;
        for (auto c = std::lower_bound(cells.begin(), cells.end(), t - 12.0);
             c != cells.end() && *c < t + 12.0; ++c)
            v += 40.0 * std::exp(-0.125 * (t - *c) * (t - *c));
        return v;
    };
    for (uint32_t i = 0; i < rows; ++i) {
        line1.data->set(i, passing(i) + noise(gen));
        line2.data->set(i, passing(double(i) - 30.0) + noise(gen));
    }
    cbv.data->fill(linescan::kRejectedVelocity);
    const TwoLineTally run = twoLineTrial(line1, line2, 10, 0.2, 0, 0).tally;
    VelocityResolution r;
    for (auto _ : state) {
        r = twoLineResolution(run, 10, cbv, 0, 0, TwoLineLines{&line1, &line2, 0.2});
        benchmark::DoNotOptimize(r);
    }
    state.counters["points_named"] = r.value;
}
BENCHMARK(BM_TwoLineVerdict)->Arg(500)->Arg(12000)->Unit(benchmark::kMillisecond);

// The Hough verdict of a scan without a streak: the one-line method run over the stored
// scan at the gaps its verdict names (here 1, then the gap that resolves half a point a
// row). Rows of 200 points as the argument: 400 (sixteen seconds) and 1 800.
void BM_HoughNoStreakVerdict(benchmark::State& state) {
    const auto rows = int32_t(state.range(0));
    OneLineScan d(rows, 200, 0.04);
    d.fill(makeScan(rows, 200, 0.5, 9));
    VelocityResolution r;
    for (auto _ : state) {
        r = movingScanResolution(1, [&](int32_t g) { return oneLineTrial(*d.scan, d.p, g, 0.04); });
        benchmark::DoNotOptimize(r);
    }
    state.counters["gap_named"] = r.value;
}
BENCHMARK(BM_HoughNoStreakVerdict)->Arg(400)->Arg(1800)->Unit(benchmark::kMillisecond);

} // namespace
