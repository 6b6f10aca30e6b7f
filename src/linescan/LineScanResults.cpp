/*
 * Turns a line scan's per-row velocities and correlations into results: velocity statistics binned
 * by correlation, slope segments at correlation peaks, result-record values, and helpers that pick
 * and test accepted rows. Row ranges are walked in ring order from first, wrapping at the trace's
 * count. Rejected velocities, non-finite values and rows marked in setAside are passed over. Ring
 * values are raw and are scaled by the trace's yScale and yOffset only when written to a record.
 */
#include "linescan/LineScanResults.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "linescan/LineScanResults_rows.h"
#include "shell/ResultDoc.h"
#include "signal/C2DTrace.h"
#include "signal/LineScanCorrelation.h"
#include "signal/ZZTrace.h"

CbvLimitBins cbvLimitBins(const CbvLimitInput& in) {
    constexpr int K = CbvLimitBins::kBins;
    CbvLimitBins out;
    out.average.assign(K, 0.0);
    out.n.assign(K, 0.0);
    out.min.assign(K, std::numeric_limits<double>::max());
    out.max.assign(K, std::numeric_limits<double>::lowest());
    const size_t rows = std::min(in.velocity.size(), in.correlation.size());
    for (size_t i = 0; i < rows; ++i) {
        const double v = in.velocity[i];
        const double c = in.correlation[i];
        // A velocity of exactly -1, and non-finite velocities or correlations, are left out of
        // every bin.
        if (v == -1.0 || !std::isfinite(v) || !std::isfinite(c)) continue;
        // A row counts toward every bin below trunc(c/4): c=10 gives 2, so bins 0 and 1 take it,
        // and bin k gathers the rows with c of at least 4(k+1).
        const double bin = std::trunc(c * 0.25);
        // A row beyond the last bin is still added to all K bins and also counted in overRange; a
        // negative bin is clamped to 0 and adds to none.
        if (bin > K) ++out.overRange;
        const int top = int(std::clamp(bin, 0.0, double(K)));
        for (int k = 0; k < top; ++k) {
            out.average[k] += v;
            out.n[k] += 1;
            out.max[k] = std::max(out.max[k], v);
            out.min[k] = std::min(out.min[k], v);
        }
    }
    // An empty bin reports 0 for min and max instead of the start values; its average is already
    // 0.
    for (int k = 0; k < K; ++k) {
        if (out.n[k] > 0) {
            out.average[k] /= out.n[k];
        } else {
            out.min[k] = 0.0;
            out.max[k] = 0.0;
        }
    }
    return out;
}

std::vector<SlopeSegment> correlationSlopes(const CorrelationSlopesInput& in) {
    std::vector<SlopeSegment> out;
    const size_t count = std::min({in.correlation.size(), in.velocity.size(), in.time.size()});
    if (count == 0) return out;
    std::vector<double> c(in.correlation.begin(), in.correlation.begin() + std::ptrdiff_t(count));
    const double H = in.lineLength;
    // A window from a damaged file: at least the peak itself, at most the whole ring.
    const int window = int(std::clamp<int64_t>(in.peakWindow, 1, int64_t(count)));
    // A window of 4 gives half=2, so five rows, k from -2 to 2, are cleared round each peak.
    const int half = window / 2;
    const auto peak = [&] { return size_t(std::max_element(c.begin(), c.end()) - c.begin()); };
    // Peaks are taken in falling order of correlation until the table is full or a peak fails the
    // limit.
    for (size_t i = peak(); i > 0 && out.size() < size_t(SlopeSegmentTable::kCapacity); i = peak()) {
        const double r = in.correlation[i];
        // The negated test also ends the search on a NaN correlation.
        if (!(r * 0.001 > in.coeflimit)) break;
        const double t = in.time[i];
        // Reversed flow has a negative velocity and draws a falling segment.
        const double s = in.velocity[i] * in.velocityScale;
        if (s == 0) {
            out.push_back({t - 0.1, H / 2, t + 0.1, H / 2});
        } else if (std::abs(s) <= H / 2) {
            const double d = in.rowInterval * window;
            out.push_back({t - d / 2, (H - d * s) / 2, t + d / 2, (d * s + H) / 2});
        } else {
            // A steep slope is drawn across the whole line height, over a duration of H/|s|: H=100
            // and s=200 give 0.5.
            const double d = H / std::abs(s);
            if (s > 0)
                out.push_back({t - d / 2, 0.0, t + d / 2, H});
            else
                out.push_back({t - d / 2, H, t + d / 2, 0.0});
        }
        // The peak's neighbourhood around the ring, the peak itself always included, so
        // the next search finds another peak.
        const auto n = std::ptrdiff_t(count);
        // The double modulo wraps negative indices round the ring: i=1, k=-2 and n=10 give 9.
        for (std::ptrdiff_t k = -half; k <= half; ++k)
            c[size_t(((std::ptrdiff_t(i) + k) % n + n) % n)] = 0.0;
    }
    return out;
}

void fillSlopeValues(int index, const SlopeSegment& s, CResultRecord& record) {
    // The record is grown to at least five values; the first five become the 1-based index, the
    // middle time, the duration, the height and the velocity.
    if (record.m_values.size() < 5) record.m_values.resize(5, 0.0);
    record.m_values[0] = index + 1;
    record.m_values[1] = s.x1 + (s.x2 - s.x1) / 2;
    record.m_values[2] = s.x2 - s.x1;
    record.m_values[3] = s.y2 - s.y1;
    record.m_values[4] = SlopeVelocity(s);
}

double meanSlopeVelocity(const SlopeSegmentTable& table) {
    double sum = 0.0;
    int n = 0;
    for (int i = 0; i < table.count(); ++i) {
        const double v = SlopeVelocity(table.at(i));
        // Segments whose velocity is NaN are left out; with none left the result is kNoValue.
        if (std::isnan(v)) continue;
        sum += v;
        ++n;
    }
    return n > 0 ? sum / n : kNoValue;
}

void fillVelocityRecord(const ZZTrace& cbv, const ZZTrace* correlation, int first, int last, double coeflimit,
                        CResultRecord& record, std::span<const uint8_t> setAside) {
    record.m_text3 = cbv.yUnits;
    record.m_values.resize(7, 0.0);
    // The first two values keep what the caller set; values 2 to 6 start at 0 and stay so when no
    // row is used.
    for (size_t k = 2; k < 7; ++k)
        record.m_values[k] = 0.0;
    const uint32_t count = cbv.data != nullptr ? cbv.data->count : 0;
    if (count > 0 && first >= 0 && uint32_t(first) < count) {
        const bool whole = last < 0 || uint32_t(last) >= count || last == first;
        // count=10, first=8 and last=3 visit five rows: 8, 9, 0, 1, 2. A last equal to first,
        // negative or past the ring takes the whole ring.
        const uint32_t visited = whole ? count : uint32_t((int64_t(last) + count - first) % count);
        double sum = 0.0, max = 0.0, min = 0.0;
        uint32_t used = 0;
        for (uint32_t i = 0; i < visited; ++i) {
            const double v = cbv.data->getValue((uint32_t(first) + i) % count);
            if (v == linescan::kRejectedVelocity || !std::isfinite(v)) continue;
            // setAside is indexed by the row's offset from first, not by its ring index; rows past
            // its end are kept.
            if (i < setAside.size() && setAside[i] != 0) continue;
            max = used == 0 ? v : std::max(max, v);
            min = used == 0 ? v : std::min(min, v);
            sum += v;
            ++used;
        }
        if (used > 0) {
            const double a = cbv.yScale, b = cbv.yOffset;
            record.m_values[2] = a * sum / used + b;
            record.m_values[3] = a * max + b;
            record.m_values[4] = a * min + b;
            // Rows used as a percentage of those visited: 6 used of 8 gives 75.
            record.m_values[5] = 100.0 * used / visited;
            // The sum is scaled, with the offset added only once.
            record.m_values[6] = a * sum + b;
        }
    }
    double r = 0.0;
    if (correlation != nullptr && correlation->data != nullptr && correlation->yScale != 0.0) {
        // The limit is turned into raw units, so each raw correlation is compared without scaling
        // it.
        const double limit = coeflimit / correlation->yScale;
        double sum = 0.0;
        uint32_t used = 0;
        for (uint32_t i = 0; i < correlation->data->count; ++i) {
            const double c = correlation->data->getValue(i);
            // The negated test also passes over NaN.
            if (!(c >= limit)) continue;
            sum += c;
            ++used;
        }
        if (used > 0) r = correlation->yScale * sum / used + correlation->yOffset;
    }
    // The list was cut or grown to seven values above, so the correlation mean always lands at
    // index 7.
    record.m_values.push_back(r);
}

namespace scanrows {

// The accepted velocities of [first, last) of cbv in ring order (first = last: the whole
// ring), and how many rows that range holds.
std::vector<double> acceptedRows(const ZZTrace& cbv, int first, int last, uint32_t* visited,
                                 std::span<const uint8_t> setAside) {
    std::vector<double> v;
    *visited = 0;
    const uint32_t count = cbv.data != nullptr ? cbv.data->count : 0;
    // An empty trace, or a first outside the ring, yields no rows and visited 0.
    if (count == 0 || first < 0 || uint32_t(first) >= count) return v;
    const bool whole = last < 0 || uint32_t(last) >= count || last == first;
    *visited = whole ? count : uint32_t((int64_t(last) + count - first) % count);
    for (uint32_t i = 0; i < *visited; ++i) {
        const double x = cbv.data->getValue((uint32_t(first) + i) % count);
        // As in fillVelocityRecord, setAside is indexed by the offset from first.
        if (i < setAside.size() && setAside[i] != 0) continue;
        if (x != linescan::kRejectedVelocity && std::isfinite(x)) v.push_back(x);
    }
    return v;
}

// The value a fraction q of v lies below (v is reordered).
double quantile(std::vector<double>& v, double q) {
    // The index is q times the size, truncated and capped at the last: q=0.75 of 8 values picks
    // index 6. v must not be empty.
    const auto at = v.begin() + std::ptrdiff_t(std::min(size_t(q * double(v.size())), v.size() - 1));
    std::nth_element(v.begin(), at, v.end());
    return *at;
}

// Rows that agree on a velocity: the middle half of them no wider than kRowsAgree times
// their median (a beating flow stays within it, rows on stray peaks do not).
bool rowsAgree(std::vector<double> v) {
    // Fewer than four rows are taken as agreeing.
    if (v.size() < 4) return true;
    // v is taken by value, so the reordering done by quantile stays local; quartiles 9 and 11 with
    // median 10 give a spread of 2, compared against kRowsAgree times 10.
    const double spread = quantile(v, 0.75) - quantile(v, 0.25), middle = std::fabs(quantile(v, 0.5));
    return spread <= kRowsAgree * middle;
}

} // namespace scanrows
