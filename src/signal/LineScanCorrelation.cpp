#include "signal/LineScanCorrelation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <type_traits>

#include "signal/C2DTrace.h"
#include "signal/Correlogram.h"
#include "signal/RowPeaks.h"
#include "signal/SampleConvert.h"

void LineScanCorrelationState::reserve(size_t width) {
    background.reserve(width);
    for (std::vector<double>* v : {&earlier, &later, &row})
        if (v->size() < width) v->resize(width);
    if (counts.size() < width) counts.resize(width);
}

void LineScanCorrelationState::restart() {
    background.clear(); // keeps its room: the next row restarts it without allocating
    rowsRun = 0;
    backgroundRows = 0;
    settleRows = 0;
    tally = {};
    stillRun = 0;
    firstLine = true;
}

namespace linescan {

double StoredVelocity(double v) {
    return v == kRejectedVelocity ? std::nextafter(kRejectedVelocity, 0.0) : v;
}

int32_t OneLineCorrellogramWidth(int32_t points) {
    return points < 2 ? 0 : 2 * (points / 2) - 1;
}

int32_t TwoLineCorrellogramWidth(int32_t noofpoints) {
    return noofpoints < 1 ? 0 : 2 * noofpoints;
}

int32_t ZeroShiftColumn(int32_t width) {
    return width < 1 ? 0 : (width - 1) / 2;
}

// ---- which rows measure

int32_t BackgroundSettleRows(double smoothing) {
    if (!(smoothing > 0.0)) return kUnsmoothedSettleRows;
    return int32_t(std::clamp(std::ceil(1.0 / smoothing), 1.0, double(kRowsCounted)));
}

int32_t SettledEstimateRows(double smoothing, int32_t rows) {
    const double k = smoothing > 0.0 ? std::ceil(1.0 / smoothing) : double(rows);
    return int32_t(std::clamp(k, 1.0, double(std::max(rows, 1))));
}

bool OneLineRowMeasures(const LineScanCorrelationState& s, int32_t gap, bool highPassed) {
    const int64_t settle = highPassed ? s.settleRows : 0;
    return int64_t(s.rowsRun) > int64_t(std::max(gap, 1)) + settle;
}

int32_t TwoLineWindowRows(int32_t noofpoints) {
    return 2 * std::max(noofpoints, 1);
}

// ---- kernels

void followBackground(std::span<const double> difference, std::span<double> background, double smoothing) {
    const size_t n = std::min(difference.size(), background.size());
    for (size_t i = 0; i < n; ++i)
        background[i] += smoothing * (difference[i] - 64.0);
}

void highPassRow(std::span<const double> x, std::span<double> background, std::span<double> difference,
                 double smoothing) {
    const size_t n = std::min({x.size(), background.size(), difference.size()});
    for (size_t i = 0; i < n; ++i) {
        const double d = x[i] - background[i];
        difference[i] = d + 64.0;
        background[i] += smoothing * d;
    }
}

int32_t shiftCorrelogram(std::span<const double> earlier, std::span<const double> later, int32_t step,
                         std::span<uint16_t> out) {
    const int32_t half = int32_t(std::min(earlier.size(), later.size()) / 2);
    if (half < 1 || out.empty()) return 0;
    const int32_t room = int32_t(out.size());
    int32_t written = 0;
    // The squared coefficient lies in 0 .. 1000, so truncation is the whole store rule.
    const auto put = [&](double v) {
        if (written < room) out[size_t(written)] = uint16_t(sampleconv::truncToInt64(v));
        ++written;
    };
    if (step <= 1)
        correlogramSlidingEach(earlier.data(), later.data(), half, put);
    else
        correlogramSteppedEach(earlier.data(), later.data(), half, step, put);
    return std::min(written, room);
}

void twoSidedShiftCorrelogram(std::span<const double> earlier, std::span<const double> later, int32_t step,
                              std::span<uint16_t> out) {
    std::fill(out.begin(), out.end(), uint16_t(0));
    if (out.empty()) return;
    const size_t zero = size_t(ZeroShiftColumn(int32_t(out.size())));
    // Backwards: shift -k is `later` standing where `earlier` stood k points
    // further on; computed outwards from column 0, then turned round so that
    // shift 0 lands on the middle column. The forward pass rewrites that column.
    const std::span<uint16_t> back = out.first(zero + 1);
    shiftCorrelogram(later, earlier, step, back);
    std::reverse(back.begin(), back.end());
    shiftCorrelogram(earlier, later, step, out.subspan(zero));
}

void smoothCorrelogramRow(std::span<const uint16_t> previous, std::span<uint16_t> row, int32_t filter) {
    // A filter below 1 would divide by zero or push the row away from its predecessor.
    if (filter <= 1) return;
    const double factor = double(filter);
    const size_t n = std::min(previous.size(), row.size());
    for (size_t j = 0; j < n; ++j) {
        const double prev = previous[j];
        const double v = prev + (double(row[j]) - prev) / factor;
        row[j] = uint16_t(std::clamp(std::trunc(v), 0.0, 65535.0));
    }
}

void unsmoothCorrelogramRow(std::span<const uint16_t> previous, std::span<const uint16_t> row, int32_t filter,
                            std::span<uint16_t> out) {
    const size_t n = std::min({previous.size(), row.size(), out.size()});
    const double factor = std::max(filter, 1);
    for (size_t j = 0; j < n; ++j) {
        // The smoothed element is the truncation of prev + (raw - prev) / filter: raw lay
        // within filter of prev + filter (element - prev); the middle of that.
        const double prev = previous[j];
        const double raw = filter <= 1 ? double(row[j]) : prev + factor * (double(row[j]) + 0.5 - prev);
        out[j] = uint16_t(std::clamp(std::round(raw), 0.0, 65535.0));
    }
}

namespace {

// rowLocalPeak walking from `zero` down to column 0: the same rule with the
// row read backwards, so shift 0 is again the start and never a peak.
RowBest<uint16_t> localPeakBackwards(std::span<const uint16_t> row, int32_t zero) {
    RowBest<uint16_t> r;
    if (zero < 1) return r;
    uint16_t prev = row[size_t(zero)];
    bool rising = false;
    for (int32_t i = zero - 1; i >= 0; --i) {
        const bool up = row[size_t(i)] > prev;
        if (!up && rising && prev > r.best) {
            r.best = prev;
            r.pos = i + 1;
        }
        rising = up;
        prev = row[size_t(i)];
    }
    return r;
}

} // namespace

CorrelationPeak correlationPeak(std::span<const uint16_t> row, int32_t zero, bool zeropeak,
                                double threshold) {
    const int32_t n = int32_t(row.size());
    zero = std::clamp(zero, 0, std::max(n - 1, 0));
    RowBest<uint16_t> b = zeropeak ? rowMaximum(row.data(), zero, n) : rowLocalPeak(row.data(), zero, n);
    const RowBest<uint16_t> back = zeropeak ? rowMaximum(row.data(), 0, zero) : localPeakBackwards(row, zero);
    if (back.best > b.best) b = back;
    CorrelationPeak p;
    p.value = b.best;
    p.position = double(b.best) > threshold ? b.pos : -1;
    return p;
}

bool StillRow(std::span<const uint16_t> row, int32_t zero, double threshold) {
    if (zero < 0 || size_t(zero) >= row.size() || !(double(row[size_t(zero)]) > threshold)) return false;
    if (std::max_element(row.begin(), row.end()) != row.begin() + zero) return false;
    return std::fabs(peakShape(row, zero).offset) <= kStillShift;
}

bool TopsAtNone(std::span<const uint16_t> row, int32_t zero, double threshold) {
    if (zero < 0 || size_t(zero) >= row.size() || !(double(row[size_t(zero)]) > threshold)) return false;
    return std::max_element(row.begin(), row.end()) == row.begin() + zero;
}

double PeakShift(std::span<const uint16_t> row, int32_t zero, const CorrelationPeak& peak) {
    if (peak.position < 0) return 0.0;
    const PeakShape shape = peakShape(row, peak.position);
    return peak.position - zero + (shape.width >= kMinShiftPeakWidth ? shape.offset : 0.0);
}

PeakShape peakShape(std::span<const uint16_t> row, int32_t i) {
    PeakShape shape;
    if (i < 1 || size_t(i) + 1 >= row.size()) return shape;
    const double a = row[size_t(i - 1)], b = row[size_t(i)], c = row[size_t(i + 1)];
    if (b < a || b < c || (b == a && b == c)) {
        shape.width = b == a && b == c ? std::numeric_limits<double>::infinity() : 0.0;
        return shape;
    }
    if (a > 0 && c > 0) {
        // The Gaussian through the three: a parabola through their logarithms.
        const double la = std::log(a), lb = std::log(b), lc = std::log(c);
        const double den = la - 2 * lb + lc;
        if (den < 0) {
            shape.offset = std::clamp(0.5 * (la - lc) / den, -0.5, 0.5);
            shape.width = 1.0 / std::sqrt(-den);
        } else {
            shape.width = std::numeric_limits<double>::infinity();
        }
        return shape;
    }
    // A neighbour without correlation: the peak is narrower than a column; the
    // parabola through the values still places its top.
    const double den = a - 2 * b + c;
    if (den < 0) shape.offset = std::clamp(0.5 * (a - c) / den, -0.5, 0.5);
    return shape;
}

int32_t ShortestPlacedTransit(const PeakShape& shape) {
    if (shape.width >= kMinTransitWidth) return 0;
    return shape.width > 0.0 ? kNarrowLagSamples : kWholeLagSamples;
}

TransitPeak transitPeak(std::span<const uint16_t> row, double threshold, bool windowHolds) {
    TransitPeak t;
    const int32_t n = int32_t(row.size() / 2);
    if (n < 1) return t;
    const RowBest<uint16_t> ahead = rowMaximum(row.data(), n, 2 * n), back = rowMaximum(row.data(), 0, n);
    const bool forward = ahead.best >= back.best; // a tie goes with the flow from line 1 to line 2
    const RowBest<uint16_t>& b = forward ? ahead : back;
    // Cells carried from one line to the other give a correlation one way only; what
    // both lines see at once (the lamp, the field moving) gives it both ways alike. And
    // a transit stands out from the longest delay of its own way, which a correlation
    // still rising beyond the window does not.
    const double other =
        std::max<double>(forward ? back.best : ahead.best, row[size_t(forward ? 2 * n - 1 : 0)]);
    t.value = b.best;
    const bool longest = b.pos == 0 || b.pos == 2 * n - 1;
    if (!(b.best > threshold) || (!longest && !(b.best > kTransitDirection * other))) return t;
    if (longest && !(b.best > kTransitDirection * (forward ? back.best : ahead.best))) return t;
    // One transit: cells that follow each other at even spacing correlate again one
    // spacing on, and then the delay is not known.
    const int32_t from = forward ? n : 0, to = forward ? 2 * n : n;
    for (int32_t i = from + 1; i + 1 < to; ++i)
        if (i != b.pos && row[size_t(i)] > row[size_t(i - 1)] && row[size_t(i)] >= row[size_t(i + 1)] &&
            !(row[size_t(i)] < kTransitUnique * b.best))
            return t;
    const bool nearest = b.pos == n - 1 || b.pos == n;
    if (longest || !windowHolds) {
        // Still rising at the longest delay, or a window too short for the signal to
        // change in: the transit wants a longer window.
        t.kind = TransitPeak::Kind::tooSlow;
        return t;
    }
    // Column n + j is a delay of j + 1, column n - 1 - j one of -(j + 1): both rise by one a column.
    const int32_t lag = forward ? b.pos - n + 1 : b.pos - n;
    const PeakShape shape = peakShape(row, b.pos);
    if (nearest || std::abs(lag) < ShortestPlacedTransit(shape)) {
        // Across in a sample or less, or a transit too short for how closely its peak is
        // placed: too coarse a measure.
        t.kind = TransitPeak::Kind::tooFast;
        return t;
    }
    t.kind = TransitPeak::Kind::measured;
    t.lag = lag + (shape.width > 0.0 ? shape.offset : 0.0);
    t.width = shape.width;
    return t;
}

double LagOneCorrelation(std::span<const double> x) {
    const size_t n = x.size();
    if (n < 3) return 0.0;
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (size_t i = 1; i < n; ++i) {
        const double a = x[i - 1], b = x[i];
        sa += a, sb += b, saa += a * a, sbb += b * b, sab += a * b;
    }
    const double m = double(n - 1);
    const double va = m * saa - sa * sa, vb = m * sbb - sb * sb;
    return va > 0 && vb > 0 ? (m * sab - sa * sb) / std::sqrt(va * vb) : 0.0;
}

double PassageWidth(double rho) {
    rho = std::clamp(rho, 0.01, 0.999);
    return std::sqrt(-0.5 / std::log(rho));
}

double PassageSamples(double rho) {
    // A correlation falling off as exp(-k^2 / 2 s^2) has rho = exp(-1 / 2 s^2) one sample on
    // and sums over all k to s sqrt(2 pi) = sqrt(pi / -ln rho).
    rho = std::clamp(rho, 0.01, 0.999);
    return std::sqrt(std::numbers::pi / -std::log(rho));
}

double NoiseCorrelationTail(double r2, int32_t n) {
    if (n < 3) return 1.0;
    r2 = std::clamp(r2, 0.0, 1.0);
    const int32_t nu = n - 2;
    const double r = std::sqrt(r2), c2 = 1.0 - r2;
    // With sin(theta) = r the t distribution's central mass is a finite series
    // in cos^2(theta): for even nu r (1 + 1/2 c2 + 1.3/2.4 c2^2 + ...), for odd nu
    // 2/pi (theta + r c (1 + 2/3 c2 + 2.4/3.5 c2^2 + ...)).
    double sum = 1.0, term = 1.0;
    if (nu % 2 == 0) {
        for (int32_t k = 1; k <= (nu - 2) / 2; ++k)
            sum += term *= c2 * (2 * k - 1) / (2 * k);
        return std::max(0.0, 1.0 - r * sum);
    }
    for (int32_t k = 1; k <= (nu - 3) / 2; ++k)
        sum += term *= c2 * (2 * k) / (2 * k + 1);
    const double series = nu >= 3 ? r * std::sqrt(c2) * sum : 0.0;
    return std::max(0.0, 1.0 - 2.0 / std::numbers::pi * (std::asin(r) + series));
}

double TwoLineNoiseLimit(int32_t noofpoints) {
    if (noofpoints < 3) return 1.0;
    // Asked for every row with a few window sizes: the search runs once for each.
    constexpr int32_t kKept = 256;
    thread_local std::array<double, kKept> kept{};
    thread_local int32_t lastPoints = 0;
    thread_local double lastLimit = 1.0;
    if (noofpoints < kKept && kept[size_t(noofpoints)] > 0.0) return kept[size_t(noofpoints)];
    if (noofpoints == lastPoints) return lastLimit;
    // Each delay is given an even share of the chance (Bonferroni): the delays
    // overlap, so the true chance over the row is lower still.
    const double perDelay = kTwoLineNoiseChance / (2.0 * noofpoints);
    double lo = 0.0, hi = 1.0;
    for (int32_t i = 0; i < 60; ++i) {
        const double mid = 0.5 * (lo + hi);
        (NoiseCorrelationTail(mid, noofpoints) > perDelay ? lo : hi) = mid;
    }
    if (noofpoints < kKept) kept[size_t(noofpoints)] = hi;
    lastPoints = noofpoints;
    lastLimit = hi;
    return hi;
}

void delayCorrelogram(std::span<const double> x, std::span<const double> y, std::span<double> out) {
    const int32_t n = int32_t(out.size());
    if (n < 1 || int32_t(x.size()) < n || int32_t(y.size()) < 2 * n - 1) return;
    // Lag k slides the earlier line's window on from 2n before the current sample;
    // the delay of lag k is n - k samples, so the values are stored in reverse.
    int32_t k = 0;
    correlogramSlidingEach(x.data(), y.data(), n, [&](double v) { out[size_t(n - 1 - k++)] = v; });
}

// ---- rows of the traces

namespace {

int32_t widthOf(const ZZTrace* t) {
    return t && t->data ? int32_t(t->data->width) : 0;
}

int32_t rowsOf(const ZZTrace* t) {
    return t && t->data ? int32_t(t->data->count) : 0;
}

bool hasRow(const C2DTrace* t, int32_t row) {
    return t && t->data && t->rowValues && row >= 0 && row < rowsOf(t) && row < int32_t(t->rowValues->count);
}

double rowValue(const C2DTrace& t, int32_t row) {
    return t.rowValues->getValue(uint32_t(row));
}

void setRowValue(C2DTrace& t, int32_t row, double v) {
    t.rowValues->set(uint32_t(row), v);
}

int32_t ringIndex(int64_t i, int32_t count) {
    return int32_t(((i % count) + count) % count);
}

void ensureSize(std::vector<double>& v, size_t n) {
    if (v.size() < n) v.resize(n);
}

template <class E> void readRowAs(const C2DTrace& t, int32_t row, double* dst) {
    const E* p = static_cast<const E*>(t.data->getAddress(uint32_t(row)));
    const int32_t w = widthOf(&t);
    for (int32_t i = 0; i < w; ++i)
        dst[i] = convertSample<double>(p[i]);
}

// The row as doubles into dst (width values); false for an element type no scan uses.
bool readRow(const C2DTrace& t, int32_t row, double* dst) {
    switch (t.sampleType()) {
    case SAMPLE_U16:
        readRowAs<uint16_t>(t, row, dst);
        return true;
    case SAMPLE_U8:
        readRowAs<uint8_t>(t, row, dst);
        return true;
    case SAMPLE_DOUBLE:
        readRowAs<double>(t, row, dst);
        return true;
    default:
        return false;
    }
}

template <class E> void storeMeans(E* dst, int32_t w, const double* src, int32_t n) {
    for (int32_t i = 0; i < w; ++i) {
        double s = 0;
        for (int32_t k = 0; k < n; ++k)
            s += src[i * n + k];
        const double mean = s / n;
        if constexpr (std::is_same_v<E, double>)
            dst[i] = mean;
        else if (std::isfinite(mean)) // a high-passed band can dip below 0: kept at the range, not wrapped
            dst[i] = E(std::clamp(std::trunc(mean), 0.0, double(std::numeric_limits<E>::max())));
        else
            dst[i] = 0;
    }
}

// dst row := means of n consecutive values of src (srcCount of them), with the
// row value v; nothing but the row value for an empty row or too short a source.
void binInto(C2DTrace& dst, int32_t row, const double* src, int32_t srcCount, double v, int32_t n) {
    if (!hasRow(&dst, row)) return;
    setRowValue(dst, row, v);
    const int32_t w = widthOf(&dst);
    if (v == 0.0 || n < 1 || int64_t(srcCount) < int64_t(w) * n) return;
    void* p = dst.data->getAddress(uint32_t(row));
    switch (dst.sampleType()) {
    case SAMPLE_U16:
        storeMeans(static_cast<uint16_t*>(p), w, src, n);
        break;
    case SAMPLE_U8:
        storeMeans(static_cast<uint8_t*>(p), w, src, n);
        break;
    case SAMPLE_DOUBLE:
        storeMeans(static_cast<double*>(p), w, src, n);
        break;
    default:
        break;
    }
}

void binRow(const C2DTrace& src, int32_t row, C2DTrace& dst, int32_t n, LineScanCorrelationState& s) {
    if (!hasRow(&src, row)) return;
    const int32_t w = widthOf(&src);
    ensureSize(s.row, size_t(w));
    const double v = rowValue(src, row);
    if (v != 0.0 && !readRow(src, row, s.row.data())) return;
    binInto(dst, row, s.row.data(), w, v, n);
}

uint16_t* u16Row(C2DTrace& t, int32_t row) {
    if (!hasRow(&t, row) || t.sampleType() != SAMPLE_U16) return nullptr;
    return static_cast<uint16_t*>(t.data->getAddress(uint32_t(row)));
}

// An empty correllogram row: no velocity.
void clearCorrelogramRow(C2DTrace& cg, int32_t row) {
    uint16_t* out = u16Row(cg, row);
    if (!out) return;
    setRowValue(cg, row, 0.0);
    std::fill_n(out, size_t(widthOf(&cg)), uint16_t(0));
}

// Row `row` of src against the row gap rows earlier into row dstRow of the
// correllogram, both ways; its row value is the velocity of a shift of half the row.
// Either row empty: an empty correllogram row.
void correlateInto(const C2DTrace& src, int32_t row, int32_t gap, C2DTrace& cg, int32_t dstRow, int32_t step,
                   LineScanCorrelationState& s) {
    uint16_t* out = u16Row(cg, dstRow);
    if (!out || !hasRow(&src, row)) return;
    const double v = rowValue(src, row);
    const int32_t earlier = ringIndex(int64_t(row) - gap, rowsOf(&src));
    if (v == 0.0 || rowValue(src, earlier) == 0.0) {
        clearCorrelogramRow(cg, dstRow);
        return;
    }
    setRowValue(cg, dstRow, v / gap * 0.5 / src.sampleInterval);
    const int32_t w = widthOf(&src);
    ensureSize(s.earlier, size_t(w));
    ensureSize(s.later, size_t(w));
    if (!readRow(src, earlier, s.earlier.data()) || !readRow(src, row, s.later.data())) return;
    twoSidedShiftCorrelogram(std::span<const double>(s.earlier.data(), size_t(w)),
                             std::span<const double>(s.later.data(), size_t(w)), step,
                             std::span<uint16_t>(out, size_t(widthOf(&cg))));
}

bool hasSample(const ZZTrace* t, uint32_t i) {
    return t && t->data && i < t->data->count;
}

// A recalculation knows every row: its background starts settled, the mean of the
// first filled rows from the head (SettledEstimateRows of them), as the source rows
// the pass will high-pass. Nothing without a filled row: the first row starts it then.
// The caller has restarted the state.
void startSettledBackground(LineScanTraces& t, const LineScanCorrelationParams& p,
                            LineScanCorrelationState& s) {
    C2DTrace* source = CorrelationSource(t, p);
    const int32_t w = widthOf(source), rows = rowsOf(t.scan2D);
    if (!t.difference || w < 1 || rows < 1 || !hasRow(t.scan2D, int32_t(t.scan2D->head))) return;
    const bool binned = t.scan2D != t.scanTrace && !(p.use2D && p.hipass);
    const int32_t want = SettledEstimateRows(p.smoothing, rows);
    ensureSize(s.row, size_t(w));
    std::vector<double>& sum = s.background;
    sum.assign(size_t(w), 0.0);
    int32_t n = 0;
    for (int32_t i = 0, r = int32_t(t.scan2D->head); i < rows && n < want;
         ++i, r = r + 1 == rows ? 0 : r + 1) {
        if (!hasRow(t.scan2D, r) || rowValue(*t.scan2D, r) == 0.0) continue;
        if (binned) binRow(*t.scan2D, r, *t.scanTrace, std::max(p.lineWidth, 1), s);
        if (!hasRow(source, r) || !readRow(*source, r, s.row.data())) break;
        for (int32_t k = 0; k < w; ++k)
            sum[size_t(k)] += s.row[size_t(k)];
        ++n;
    }
    if (n == 0) {
        sum.clear();
        return;
    }
    for (double& v : sum)
        v /= n;
    s.backgroundRows = kRowsCounted; // settled: the smoothing alone moves it on
}

} // namespace

// ---- the document's steps

C2DTrace* CorrelationSource(const LineScanTraces& t, const LineScanCorrelationParams& p) {
    return p.use2D && p.hipass ? t.scan2D : t.scanTrace;
}

void CorrelateLine(LineScanTraces& t, const LineScanCorrelationParams& p, LineScanCorrelationState& s,
                   int32_t row) {
    if (!t.scan2D || !t.scanTrace || !t.correllogram || !hasRow(t.scan2D, row)) return;
    const int32_t lineWidth = std::max(p.lineWidth, 1);
    const bool band = t.scan2D != t.scanTrace;
    if (band && !(p.use2D && p.hipass)) binRow(*t.scan2D, row, *t.scanTrace, lineWidth, s);
    C2DTrace* source = CorrelationSource(t, p);
    C2DTrace* diff = t.difference;
    const int32_t w = widthOf(source);
    double* difference = nullptr; // this row high-passed, and the background's step after it
    double weight = 0.0;
    if (diff && hasRow(source, row) && hasRow(diff, row) && widthOf(diff) == w &&
        diff->sampleType() == SAMPLE_DOUBLE) {
        const double v = rowValue(*source, row);
        setRowValue(*diff, row, v);
        if (v != 0.0) {
            ensureSize(s.row, size_t(w));
            readRow(*source, row, s.row.data());
            const std::span<const double> x(s.row.data(), size_t(w));
            if (s.background.size() != size_t(w)) {
                // Started from this row, the background has to settle before its rows measure.
                s.background.assign(x.begin(), x.end());
                s.backgroundRows = 0;
                s.rowsRun = 0;
                s.settleRows = BackgroundSettleRows(p.smoothing);
            }
            // The mean of the rows so far until the smoothing takes over: the first row's
            // cells, standing in the background, would stand still in every difference.
            weight = std::max(p.smoothing, 1.0 / (double(s.backgroundRows) + 1.0));
            difference = static_cast<double*>(diff->data->getAddress(uint32_t(row)));
            // One line moves the background on once the row is correlated (below).
            highPassRow(x, s.background, std::span<double>(difference, size_t(w)),
                        p.cbvmethod == 0 ? 0.0 : weight);
            if (p.hipass && p.use2D && band) binInto(*t.scanTrace, row, difference, w, v, lineWidth);
        }
    }
    if (p.cbvmethod != 0) {
        s.firstLine = false;
        s.rowStill = false;
        if (difference != nullptr) s.backgroundRows = std::min(s.backgroundRows + 1, kRowsCounted);
        return;
    }
    PerLineCorrelation(t, p, s, row);
    // Cells that stood are no part of the background: taken in while the flow stops, they
    // would stand in every difference after it restarts and pull its rows towards no shift.
    if (difference != nullptr && !s.rowStill) {
        followBackground(std::span<const double>(difference, size_t(w)), s.background, weight);
        s.backgroundRows = std::min(s.backgroundRows + 1, kRowsCounted);
    }
}

void PerLineCorrelation(LineScanTraces& t, const LineScanCorrelationParams& p, LineScanCorrelationState& s,
                        int32_t row) {
    C2DTrace* cg = t.correllogram;
    const int32_t h = cg ? int32_t(cg->head) : 0;
    uint16_t* cgRow = cg ? u16Row(*cg, h) : nullptr;
    s.rowStill = false;
    if (!cgRow) return;
    const int32_t lineWidth = std::max(p.lineWidth, 1);
    const int32_t gap = std::max(p.gap, 1);
    const bool highPassed = p.hipass && t.difference;
    if (hasRow(t.scan2D, row) && rowValue(*t.scan2D, row) != 0.0)
        s.rowsRun = std::min(s.rowsRun + 1, kRowsCounted);
    // A row before the run's rows measure has no velocity: its correllogram row is
    // left empty, and the first row that measures is not smoothed with it.
    if (!OneLineRowMeasures(s, gap, highPassed))
        clearCorrelogramRow(*cg, h);
    else if (t.scan2D && t.scanTrace) {
        if (highPassed)
            correlateInto(*t.difference, row, gap, *cg, h, p.use2D ? lineWidth : 1, s);
        else if (p.use2D)
            correlateInto(*t.scan2D, row, gap, *cg, h, lineWidth, s);
        else
            correlateInto(*t.scanTrace, row, gap, *cg, h, 1, s);
    }
    const size_t cgWidth = size_t(widthOf(cg));
    const std::span<uint16_t> current(cgRow, cgWidth);
    const double scale = rowValue(*cg, h);
    const int32_t zero = ZeroShiftColumn(int32_t(cgWidth));
    // A still row, read before any smoothing, is kept as it is and left out of the smoothing.
    // The rows after a stop start afresh, as after an empty row; the row after a lone still
    // row is smoothed with the row before it: taken on its own, it would pass on whatever
    // stray peak it has, and smoothed with the still row it would read as still too.
    const int32_t stillBefore = s.stillRun;
    s.rowStill = !p.zeropeak && scale != 0.0 && StillRow(current, zero, p.coeflimit * 1000.0);
    s.stillRun = s.rowStill ? std::min(s.stillRun + 1, kRowsCounted) : 0;
    if (scale == 0.0 || s.stillRun >= kMinStillRows) {
        s.firstLine = true;
    } else if (!s.rowStill) {
        // Never with an empty row (skipped, or before the rows measured): it holds nothing of this run.
        const int32_t before = ringIndex(int64_t(h) - 1 - stillBefore, rowsOf(cg));
        if (!s.firstLine && rowValue(*cg, before) != 0.0)
            smoothCorrelogramRow(std::span<const uint16_t>(u16Row(*cg, before), cgWidth), current, p.filter);
        s.firstLine = false;
    }
    if (!t.correlation || !t.cbv || !t.cbvUncut) return;
    const uint32_t hc = t.correlation->head, hu = t.cbvUncut->head, hb = t.cbv->head;
    if (!hasSample(t.correlation, hc) || !hasSample(t.cbvUncut, hu) || !hasSample(t.cbv, hb)) return;
    CorrelationPeak peak{-1.0, -1};
    if (scale != 0.0) peak = correlationPeak(current, zero, p.zeropeak, 0.0);
    t.correlation->data->set(hc, peak.value);
    // The row value is the velocity of a shift of w = zero + 1 points. A row
    // without a peak has no velocity, and no shift may pass for that mark.
    // Between two shifts only where the peak is wider than a shift: a narrower one (cells
    // sharper than a point) gives no more than its whole shift.
    const double v = peak.position < 0
                         ? kRejectedVelocity
                         : StoredVelocity(PeakShift(current, zero, peak) * scale / double(zero + 1));
    t.cbvUncut->data->set(hu, v);
    // A row whose correlation tops at no shift without standing still moved less than half a
    // point: no peak further off gives its velocity (a restart's first rows, a turn, the
    // end of a slowdown would take the largest shift searched).
    const bool topsAtNone = !p.zeropeak && scale != 0.0 && TopsAtNone(current, zero, p.coeflimit * 1000.0);
    const bool accepted =
        peak.position >= 0 && peak.value > p.coeflimit * 1000.0 && !s.rowStill && !topsAtNone;
    t.cbv->data->set(hb, accepted ? v : kRejectedVelocity);
}

bool TwoLineDelays(const ZZTrace& line1, const ZZTrace& line2, int32_t row1, int32_t row2, int32_t n,
                   LineScanCorrelationState& s, TwoLineWindow* window) {
    const int32_t c1 = rowsOf(&line1), c2 = rowsOf(&line2);
    // Each way, the earlier line's window reaches 2n back, once round its ring at most.
    if (n < 1 || 2 * n > c2 || 2 * n > c1) return false;
    // Every sample the delays reach must be of this run: an emptied sample (0) is no
    // signal, and the step into it correlates at the shortest delays.
    const auto filled = [&](const ZZTrace& line, int32_t count, int32_t row) {
        for (int32_t i = 1; i <= 2 * n; ++i)
            if (line.data->getValue(uint32_t(ringIndex(int64_t(row) - i, count))) == 0.0) return false;
        return true;
    };
    if (!filled(line1, c1, row1) || !filled(line2, c2, row2)) return false;
    ensureSize(s.later, size_t(n));
    ensureSize(s.earlier, size_t(2 * n));
    ensureSize(s.row, size_t(n));
    if (s.counts.size() < size_t(2 * n)) s.counts.resize(size_t(2 * n));
    const auto stretch = [&](const ZZTrace& line, int32_t count, int32_t row, int32_t from, int32_t m,
                             std::vector<double>& dst) {
        for (int32_t i = 0; i < m; ++i)
            dst[size_t(i)] = line.data->getValue(uint32_t(ringIndex(int64_t(row) - from + i, count)));
    };
    // Forward (line 2 lagging) into counts[n + j], backward (line 2 leading) into counts[n - 1 - j].
    double rho = 0.0; // the two lines' own correlations from one sample to the next, summed
    for (const bool forward : {true, false}) {
        const ZZTrace& lagging = forward ? line2 : line1;
        const ZZTrace& leading = forward ? line1 : line2;
        stretch(lagging, forward ? c2 : c1, forward ? row2 : row1, n, n, s.later);
        stretch(leading, forward ? c1 : c2, forward ? row1 : row2, 2 * n, 2 * n - 1, s.earlier);
        // Over the longer window: from a few samples the estimate falls short.
        rho += std::max(LagOneCorrelation(std::span<const double>(s.earlier.data(), size_t(2 * n - 1))), 0.0);
        const std::span<double> values(s.row.data(), size_t(n));
        delayCorrelogram(std::span<const double>(s.later.data(), size_t(n)),
                         std::span<const double>(s.earlier.data(), size_t(2 * n - 1)), values);
        for (int32_t j = 0; j < n; ++j)
            s.counts[size_t(forward ? n + j : n - 1 - j)] =
                uint16_t(sampleconv::truncToInt64(values[size_t(j)]));
    }
    // A window shorter than the signal takes to change holds one stretch of it, which any
    // delay matches about as well: the lines' own correlation from one sample to the next
    // says how long that is.
    if (window != nullptr) {
        window->holds = double(n) >= kWindowPassages * PassageSamples(rho / 2);
        window->passageWidth = PassageWidth(rho / 2);
    }
    return true;
}

void ConfirmTransitHalves(const ZZTrace& line1, const ZZTrace& line2, int32_t row1, int32_t row2, int32_t n,
                          TransitPeak& peak) {
    if (peak.kind != TransitPeak::Kind::measured || n < 2) return;
    const auto d = int32_t(std::lround(std::fabs(peak.lag)));
    const bool forward = peak.lag > 0;
    const ZZTrace& lagging = forward ? line2 : line1;
    const ZZTrace& leading = forward ? line1 : line2;
    const int32_t rowLagging = forward ? row2 : row1, rowLeading = forward ? row1 : row2;
    const int32_t cLagging = rowsOf(&lagging), cLeading = rowsOf(&leading);
    if (d < 1 || n + d > cLeading || n > cLagging) return;
    // 1000 r^2 of the lagging line against the leading one d samples earlier, over [from, to) of the window.
    const auto halfR2 = [&](int32_t from, int32_t to) {
        double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
        for (int32_t i = from; i < to; ++i) {
            const double x =
                lagging.data->getValue(uint32_t(ringIndex(int64_t(rowLagging) - n + i, cLagging)));
            const double y =
                leading.data->getValue(uint32_t(ringIndex(int64_t(rowLeading) - n - d + i, cLeading)));
            sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
        }
        return correlationValue(to - from, sx, sy, sxx, syy, sxy);
    };
    // Each half at this one delay: no less than kTransitHalves of the peak, and more than
    // noise alone reaches there but for once in a hundred.
    const auto carries = [&](int32_t from, int32_t to) {
        const double r2 = halfR2(from, to);
        return r2 >= kTransitHalves * peak.value &&
               NoiseCorrelationTail(r2 / 1000.0, to - from) <= kTwoLineNoiseChance;
    };
    if (!carries(0, n / 2) || !carries(n / 2, n)) peak.kind = TransitPeak::Kind::changed;
}

void CountTransit(TwoLineTally& tally, const TransitPeak& peak, const TwoLineWindow& window) {
    ++tally.windowed;
    switch (peak.kind) {
    case TransitPeak::Kind::measured:
        ++tally.measured;
        if (peak.width > window.passageWidth) ++tally.wandering;
        break;
    case TransitPeak::Kind::changed:
        ++tally.measured;
        ++tally.wandering;
        break;
    case TransitPeak::Kind::tooFast:
        ++tally.tooFast;
        break;
    case TransitPeak::Kind::tooSlow:
        ++tally.tooSlow;
        break;
    case TransitPeak::Kind::none:
        break;
    }
}

TransitPeak TwoLineTransit(std::span<const uint16_t> delays, double coeflimit, const TwoLineWindow& window) {
    const auto n = int32_t(delays.size() / 2);
    return transitPeak(delays, std::max(coeflimit, TwoLineNoiseLimit(n)) * 1000.0, window.holds);
}

void TwoLineCorrelation(LineScanTraces& t, const LineScanCorrelationParams& p, LineScanCorrelationState& s,
                        int32_t row1, int32_t row2) {
    C2DTrace* cg = t.correllogram;
    if (!t.line1 || !t.line2 || !t.line1->data || !t.line2->data || !cg) return;
    const int32_t h = int32_t(cg->head);
    uint16_t* cgRow = u16Row(*cg, h);
    const int32_t n = p.noofpoints;
    if (!cgRow || n < 1 || 2 * n > rowsOf(t.line2) || 2 * n > rowsOf(t.line1)) return;
    s.rowsRun = std::min(s.rowsRun + 1, kRowsCounted);
    // A sample from before the run (or across the seam of a recalculated ring) is no
    // signal either.
    TwoLineWindow window;
    if ((s.inPass && s.rowsRun < TwoLineWindowRows(n)) ||
        !TwoLineDelays(*t.line1, *t.line2, row1, row2, n, s, &window)) {
        clearCorrelogramRow(*cg, h);
        if (t.correlation && hasSample(t.correlation, t.correlation->head))
            t.correlation->data->set(t.correlation->head, -1.0);
        if (t.cbv && hasSample(t.cbv, t.cbv->head)) t.cbv->data->set(t.cbv->head, kRejectedVelocity);
        return;
    }
    const double scale = cg->sampleInterval * n / p.lineDistance;
    setRowValue(*cg, h, scale);
    const int32_t cgWidth = widthOf(cg);
    std::copy_n(s.counts.begin(), std::min(2 * n, cgWidth), cgRow);

    if (!t.correlation || !t.cbv) return;
    const uint32_t hc = t.correlation->head, hb = t.cbv->head;
    if (!hasSample(t.correlation, hc) || !hasSample(t.cbv, hb)) return;
    TransitPeak peak =
        TwoLineTransit(std::span<const uint16_t>(s.counts.data(), size_t(2 * n)), p.coeflimit, window);
    ConfirmTransitHalves(*t.line1, *t.line2, row1, row2, n, peak);
    CountTransit(s.tally, peak, window);
    t.correlation->data->set(hc, peak.value);
    // A rejected row keeps the mark rather than turning into a velocity against the flow.
    const bool measured = peak.kind == TransitPeak::Kind::measured && scale > 0.0;
    t.cbv->data->set(hb, measured ? StoredVelocity(n / (peak.lag * scale)) : kRejectedVelocity);
}

void AdvanceHeads(LineScanTraces& t) {
    ZZTrace* all[] = {t.scan2D, t.scanTrace, t.correllogram, t.difference, t.correlation,
                      t.cbv,    t.cbvUncut,  t.line1,        t.line2};
    for (size_t i = 0; i < std::size(all); ++i) {
        if (!all[i] || !all[i]->data) continue;
        if (std::find(all, all + i, all[i]) != all + i) continue; // scan2D may be the scan trace
        all[i]->advanceHead(1);
    }
}

void RecalculateRows(LineScanTraces& t, const LineScanCorrelationParams& p, LineScanCorrelationState& s,
                     const std::function<void()>& advance) {
    const auto step = [&] {
        if (advance)
            advance();
        else
            AdvanceHeads(t);
    };
    s.restart();
    if (p.cbvmethod == 0 && t.scan2D && t.scan2D->data && t.scan2D->rowValues) {
        const uint32_t start = t.scan2D->head;
        startSettledBackground(t, p, s);
        for (ZZTrace* v : {t.cbv, t.cbvUncut, t.correlation})
            if (v && v->data) v->data->fill(-1.0);
        for (int32_t i = rowsOf(t.scan2D); i > 0; --i) {
            const int32_t r = int32_t(t.scan2D->head);
            if (hasRow(t.scan2D, r) && rowValue(*t.scan2D, r) != 0.0) CorrelateLine(t, p, s, r);
            step();
            if (t.scan2D->head == start) break;
        }
    } else if (p.cbvmethod == 2 && t.line1 && t.line2 && t.line1->data && t.line2->data) {
        // The pass starts a run: the first rows' delays would reach across the ring's seam,
        // from its oldest row back to its newest.
        const uint32_t start = t.line1->head;
        s.inPass = true;
        for (int32_t i = rowsOf(t.line1); i > 0; --i) {
            TwoLineCorrelation(t, p, s, int32_t(t.line1->head), int32_t(t.line2->head));
            step();
            if (t.line1->head == start) break;
        }
        s.inPass = false;
    }
}

} // namespace linescan
