// Whether a velocity is one the scan resolves: one line, two lines, the Hough streaks.
#include <algorithm>
#include <cmath>
#include <memory>
#include <span>

#include "imagecore/LineScanHough.h"
#include "linescan/LineScanResults.h"
#include "linescan/LineScanResults_rows.h"
#include "signal/C2DTrace.h"
#include "signal/LineScanCorrelation.h"
#include "signal/ZZTrace.h"

using scanrows::acceptedRows;
using scanrows::quantile;
using scanrows::rowsAgree;

namespace {

// Signed shifts that lie off none one way: their median further from it than
// kLeansOneWay times their interquartile range.
bool rowsLeanOneWay(std::vector<double> v) {
    if (v.empty()) return false;
    const double middle = quantile(v, 0.5), spread = quantile(v, 0.75) - quantile(v, 0.25);
    return std::fabs(middle) > kLeansOneWay * spread;
}

// The rows of [first, first + visited) of a one-line scan as measured before the row
// smoothing (filter), from the stored correllogram: a row smoothed with the one before it
// is taken back to what it was (unsmoothCorrelogramRow) and its peak read as
// PerLineCorrelation reads it. Only rows smoothed here count, the range's first row not
// (the row before it may be of another pass round the ring).
struct UnsmoothedRows {
    std::vector<double> raw;                // the velocities of the rows accepted unsmoothed
    int32_t smoothedAccepted = 0;           // rows accepted as stored
    int32_t both = 0;                       // rows accepted either way
    double rawSum = 0.0, smoothedSum = 0.0; // their velocities over the rows accepted either way
};
UnsmoothedRows unsmoothedRows(const ZZTrace& cbv, const C2DTrace& cg, uint32_t first, uint32_t visited,
                              int32_t filter, bool zeropeak, double coeflimit) {
    UnsmoothedRows u;
    const uint32_t count = cg.data->count, width = cg.data->width;
    const int32_t zero = linescan::ZeroShiftColumn(int32_t(width));
    std::vector<uint16_t> raw(width);
    for (uint32_t i = 1; i < visited; ++i) {
        const uint32_t row = (first + i) % count, before = (row + count - 1) % count;
        const double scale = cg.rowValues->getValue(row);
        if (scale == 0.0 || cg.rowValues->getValue(before) == 0.0) continue;
        const auto* now = static_cast<const uint16_t*>(cg.data->getAddress(row));
        const auto* prev = static_cast<const uint16_t*>(cg.data->getAddress(before));
        linescan::unsmoothCorrelogramRow(std::span<const uint16_t>(prev, width),
                                         std::span<const uint16_t>(now, width), filter, raw);
        const linescan::CorrelationPeak peak =
            linescan::correlationPeak(raw, zero, zeropeak, coeflimit * 1000.0);
        const double stored = cbv.data->getValue(row);
        const bool smoothed = stored != linescan::kRejectedVelocity && std::isfinite(stored);
        if (smoothed) ++u.smoothedAccepted;
        if (peak.position < 0) continue;
        const double v = linescan::PeakShift(raw, zero, peak) * scale / double(zero + 1);
        u.raw.push_back(v);
        if (!smoothed) continue;
        ++u.both;
        u.rawSum += v;
        u.smoothedSum += stored;
    }
    return u;
}

// Velocities, row after row, that change (their SD over kChangingRows of their mean)
// and follow each other in it (one row to the next correlating over kFollowingRows):
// a waveform, not the scatter of rows about one velocity.
bool followsAChange(const std::vector<double>& v) {
    if (v.size() < 3) return false;
    double mean = 0.0;
    for (double x : v)
        mean += x / double(v.size());
    double squares = 0.0, lagged = 0.0;
    for (size_t i = 0; i < v.size(); ++i) {
        squares += (v[i] - mean) * (v[i] - mean);
        if (i > 0) lagged += (v[i] - mean) * (v[i - 1] - mean);
    }
    const double sd = std::sqrt(squares / double(v.size() - 1));
    return sd > kChangingRows * std::fabs(mean) && lagged > kFollowingRows * squares;
}

} // namespace

namespace {

// Where row `row` of a one-line correllogram tops, as a shift between -0.5 and 0.5, when
// that is at none and above coeflimit; no value otherwise.
double oneLineTopAtNone(const C2DTrace& correllogram, uint32_t row, double coeflimit) {
    const auto* cg = static_cast<const uint16_t*>(correllogram.data->getAddress(row));
    const std::span<const uint16_t> values(cg, correllogram.data->width);
    const int32_t zero = linescan::ZeroShiftColumn(int32_t(values.size()));
    const auto top = int32_t(std::max_element(values.begin(), values.end()) - values.begin());
    if (top != zero || !(values[size_t(top)] > coeflimit * 1000.0)) return kNoValue;
    return linescan::peakShape(values, top).offset;
}

} // namespace

VelocityResolution oneLineResolution(const ZZTrace& cbv, const C2DTrace* correllogram, int first, int last,
                                     double rowSeconds, const LineScanCorrelationParams& pass) {
    return oneLineResolution(cbv, correllogram, first, last, rowSeconds, pass,
                             oneLineStillSpells(correllogram, first, last, pass));
}

VelocityResolution oneLineResolution(const ZZTrace& cbv, const C2DTrace* correllogram, int first, int last,
                                     double rowSeconds, const LineScanCorrelationParams& pass,
                                     const StillSpells& still) {
    VelocityResolution r;
    uint32_t visited = 0;
    const int32_t gap = std::max(pass.gap, 1), filter = pass.filter;
    const double coeflimit = pass.coeflimit;
    const bool zeropeak = pass.zeropeak;
    // Rows whose cells stood, and those straddling a stop, say nothing of the velocity.
    const std::vector<double> rows = acceptedRows(cbv, first, last, &visited, still.stood);
    // Each row's shift: where its correlation tops when that is at none (cells moving
    // less than half a point, whatever peak further off the row took), else the accepted
    // row's own, which its peak places between shifts even one shift off none.
    std::vector<double> shifts, nearNone;
    const uint32_t count = cbv.data != nullptr ? cbv.data->count : 0;
    const bool readable = correllogram != nullptr && correllogram->data != nullptr &&
                          correllogram->rowValues != nullptr && correllogram->sampleType() == SAMPLE_U16 &&
                          correllogram->data->count == count;
    const auto shiftOf = [&](double v) { return std::fabs(v) * gap * rowSeconds; };
    for (uint32_t i = 0; readable && i < visited; ++i) {
        const uint32_t row = (uint32_t(first) + i) % count;
        const uint8_t stood = i < still.stood.size() ? still.stood[i] : 0;
        if (stood == 1) continue; // a stop, no slow cells
        const double v = cbv.data->getValue(row);
        const bool accepted = stood == 0 && v != linescan::kRejectedVelocity && std::isfinite(v);
        const double topAtNone = correllogram->rowValues->getValue(row) != 0.0
                                     ? oneLineTopAtNone(*correllogram, row, coeflimit)
                                     : kNoValue;
        if (!std::isnan(topAtNone))
            nearNone.push_back(topAtNone);
        else if (accepted)
            shifts.push_back(shiftOf(v));
    }
    if (!readable)
        for (double v : rows)
            shifts.push_back(shiftOf(v));
    // Rows topping at none moved only when they lean one way: a still vessel under a
    // flickering lamp keeps its skin's texture after the high-pass, and its rows top at
    // none, scattered either side of it.
    const bool moved = rowsLeanOneWay(nearNone);
    const auto unresolved = moved ? int32_t(nearNone.size()) : 0;
    for (double x : nearNone)
        if (moved) shifts.push_back(std::fabs(x));
    const double total = double(shifts.size());
    if (total == 0 || 100.0 * total < kMinAcceptedPercent * visited) {
        r.verdict = VelocityVerdict::none;
        return r;
    }
    // A quarter of the rows at a shift the gap cannot resolve: the rest, that took a
    // stray peak further off, say nothing of the velocity.
    const double shift = quantile(shifts, kUnresolvedShare);
    if ((unresolved >= kUnresolvedShare * total || shift < kResolvedShift) && rowSeconds > 0.0) {
        r.verdict = VelocityVerdict::belowResolution;
        r.setting = ResolvingSetting::gap;
        const double wanted = std::ceil(kAimedShift * gap / std::max(shift, kAimedShift / kMaxGap));
        r.value = int32_t(std::clamp(wanted, double(gap + 1), double(kMaxGap)));
        return r;
    }
    if (rows.empty() || 100.0 * double(rows.size()) < kMinAcceptedPercent * visited) {
        r.verdict = VelocityVerdict::none;
        return r;
    }
    // Beside the moving rows' velocity, the stops between them.
    r.pattern.stops = still.spells;
    r.pattern.stillSeconds = still.stillRows * rowSeconds;
    if (!rowsAgree(rows)) {
        // Rows that run one way, then the other: each way's velocity, not one mean.
        if (flowReverses(rows, cbv.yScale, cbv.yOffset, kOneLineWayRows, &r.pattern))
            r.verdict = VelocityVerdict::reverses;
        else
            r = {VelocityVerdict::none};
        return r;
    }
    if (filter > 1 && readable) {
        const UnsmoothedRows u =
            unsmoothedRows(cbv, *correllogram, uint32_t(first), visited, filter, zeropeak, coeflimit);
        // The rows measure on their own and follow a changing velocity, and the smoothing
        // moved their mean.
        if (u.both > 0 && double(u.raw.size()) >= kUnsmoothedAccepted * double(u.smoothedAccepted) &&
            rowsAgree(u.raw) && followsAChange(u.raw) &&
            std::fabs(u.smoothedSum - u.rawSum) > kSmoothingShift * std::fabs(u.rawSum))
            return {VelocityVerdict::belowResolution, ResolvingSetting::filter, 1, r.pattern};
    }
    return r;
}

namespace {

// Rows that run both ways, each way kMinWayShare of them or more.
bool bothWays(const std::vector<double>& v) {
    size_t ahead = 0;
    for (double x : v)
        ahead += x > 0 ? 1 : 0;
    const double n = double(v.size());
    return n > 0 && double(ahead) >= kMinWayShare * n && double(v.size() - ahead) >= kMinWayShare * n;
}

// What the rows of a two-line run (or trial) amount to, at its number of points.
VelocityResolution judgeTwoLine(const TwoLineTally& tally, int32_t noofpoints, bool rowsAgreeOnIt,
                                bool rowsRunBothWays) {
    VelocityResolution r;
    const double enough = kMinTransitPercent / 100.0 * std::max(tally.windowed, 1);
    const int32_t unplaced = tally.tooFast + tally.tooSlow;
    // Rows whose window was too short for the transit say that the rest were lucky ones.
    const bool measured = tally.measured > 0 && tally.measured >= enough && tally.measured >= tally.tooSlow;
    // A flow that turned: no one way's speed stands for it, whatever window it wants.
    if (rowsRunBothWays) return {VelocityVerdict::belowResolution, ResolvingSetting::oneLine};
    if (measured && rowsAgreeOnIt) {
        // A transit that changes within the window is read where it stayed longest, not at its mean.
        if (2 * int64_t(tally.wandering) >= tally.measured)
            return {VelocityVerdict::belowResolution, ResolvingSetting::oneLine};
        return r;
    }
    if (unplaced > 0 && unplaced >= enough) {
        r.verdict = VelocityVerdict::belowResolution;
        if (tally.tooSlow > tally.tooFast) {
            r.setting = ResolvingSetting::points;
            r.value =
                int32_t(std::min<int64_t>(2 * int64_t(std::max(noofpoints, 1)), linescan::kMaxTwoLinePoints));
        } else {
            r.setting = ResolvingSetting::oneLine;
        }
        return r;
    }
    r.verdict = VelocityVerdict::none;
    return r;
}

} // namespace

TwoLineTrial twoLineTrial(const ZZTrace& line1, const ZZTrace& line2, int32_t noofpoints, double coeflimit,
                          int first, int last, int64_t maxRows) {
    TwoLineTrial trial;
    const int32_t n = noofpoints;
    if (!line1.data || !line2.data || n < 1) return trial;
    const uint32_t c1 = line1.data->count, c2 = line2.data->count;
    // Only rows whose delays stay within the ring, from its oldest row on: earlier ones
    // would reach round to its newest.
    const int64_t window = linescan::TwoLineWindowRows(n);
    if (c1 == 0 || c2 == 0 || window >= int64_t(std::min(c1, c2))) return trial;
    const bool whole =
        first < 0 || uint32_t(first) >= c1 || last < 0 || uint32_t(last) >= c1 || first == last;
    const uint32_t visited = whole ? c1 : uint32_t((int64_t(last) + c1 - first) % c1);
    const auto inRange = [&](uint32_t row) { return whole || (row + c1 - uint32_t(first)) % c1 < visited; };
    const auto rows = int64_t(c1) - window;
    const int64_t most = std::clamp<int64_t>(kTrialProducts / (2 * int64_t(n) * n), kMinTrialSpread,
                                             std::max(maxRows, kMinTrialSpread));
    const int64_t stride = std::max<int64_t>(1, (rows + most - 1) / most);
    LineScanCorrelationState s;
    for (int64_t k = window; k < int64_t(c1); k += stride) {
        const auto r1 = uint32_t((line1.head + uint64_t(k)) % c1),
                   r2 = uint32_t((line2.head + uint64_t(k)) % c2);
        linescan::TwoLineWindow window;
        if (!inRange(r1) || !linescan::TwoLineDelays(line1, line2, int32_t(r1), int32_t(r2), n, s, &window))
            continue;
        linescan::TransitPeak peak = linescan::TwoLineTransit(
            std::span<const uint16_t>(s.counts.data(), size_t(2 * n)), coeflimit, window);
        linescan::ConfirmTransitHalves(line1, line2, int32_t(r1), int32_t(r2), n, peak);
        linescan::CountTransit(trial.tally, peak, window);
        if (peak.kind == linescan::TransitPeak::Kind::measured) trial.speeds.push_back(1.0 / peak.lag);
    }
    return trial;
}

std::vector<uint8_t> twoLineStrayRows(const ZZTrace& cbv, int first, int last) {
    uint32_t visited = 0;
    std::vector<double> rows = acceptedRows(cbv, first, last, &visited);
    std::vector<uint8_t> stray;
    if (rows.size() < kMinStrayRows) return stray;
    const double q1 = quantile(rows, 0.25), q3 = quantile(rows, 0.75), middle = quantile(rows, 0.5);
    const double range = std::max(q3 - q1, kStrayFloor * std::fabs(middle));
    const double lo = q1 - kStrayFences * range, hi = q3 + kStrayFences * range;
    const uint32_t count = cbv.data->count;
    stray.assign(visited, 0);
    for (uint32_t i = 0; i < visited; ++i) {
        const double x = cbv.data->getValue((uint32_t(first) + i) % count);
        if (x != linescan::kRejectedVelocity && std::isfinite(x) && (x < lo || x > hi)) stray[i] = 1;
    }
    return stray;
}

VelocityResolution twoLineResolution(const TwoLineTally& tally, int32_t noofpoints, const ZZTrace& cbv,
                                     int first, int last, const TwoLineLines& lines) {
    uint32_t visited = 0;
    // Rows that ran both ways, enough of them to say so (a still vessel's few rows
    // scattered either way say nothing).
    const auto turned = [](const std::vector<double>& rows, const TwoLineTally& t) {
        return double(rows.size()) >= kMinTransitPercent / 100.0 * std::max(t.windowed, 1) && bothWays(rows);
    };
    // Both ways over every accepted row: the fences would set one way of a turned flow aside.
    const bool runTurned = turned(acceptedRows(cbv, first, last, &visited), tally);
    const VelocityResolution run = judgeTwoLine(
        tally, noofpoints,
        rowsAgree(acceptedRows(cbv, first, last, &visited, twoLineStrayRows(cbv, first, last))), runTurned);
    // A longer window would see less of the flow, maybe one way only.
    if (runTurned || lines.line1 == nullptr || lines.line2 == nullptr || noofpoints > kMaxTrialPoints)
        return run;
    // The run's rows again at its own window and at ever longer ones, while the ring
    // holds a full window: what each window finds, and the middle speed of its rows.
    struct Window {
        int32_t points;
        VelocityResolution verdict;
        double speed;
        bool turned;
    };
    std::vector<Window> windows;
    const int32_t n0 = std::max(noofpoints, 1);
    for (int64_t n = n0; n <= kMaxTrialPoints; n = n * 3 / 2 + 1) {
        TwoLineTrial trial =
            twoLineTrial(*lines.line1, *lines.line2, int32_t(n), lines.coeflimit, first, last);
        if (trial.tally.windowed == 0) break;
        // A few rows of a short ring may pass by chance: a trial measures from kMinTrialRows.
        const bool enough = trial.tally.measured >= kMinTrialRows;
        const bool both = enough && turned(trial.speeds, trial.tally);
        Window w{int32_t(n), judgeTwoLine(trial.tally, int32_t(n), enough && rowsAgree(trial.speeds), both),
                 0.0, both};
        if (n == n0) w.verdict = run;
        if (!trial.speeds.empty()) w.speed = quantile(trial.speeds, 0.5);
        windows.push_back(w);
    }
    const auto measures = [](const Window& w) { return w.verdict.verdict == VelocityVerdict::velocity; };
    // A spread trial takes every other row or fewer, and which ones depends on where the
    // ring's head stood: a window whose share sits at the threshold may pass on one half
    // and fail on the run it names. Named, it must measure on twice the rows as well
    // (every row of a short ring), at the cost of one more trial.
    const auto measuresOnEveryRow = [&](int32_t n) {
        const TwoLineTrial all =
            twoLineTrial(*lines.line1, *lines.line2, n, lines.coeflimit, first, last, 2 * kTwoLineTrialRows);
        const bool enough = all.tally.measured >= kMinTrialRows;
        return judgeTwoLine(all.tally, n, enough && rowsAgree(all.speeds),
                            enough && turned(all.speeds, all.tally))
                   .verdict == VelocityVerdict::velocity;
    };
    // A transit longer than the window can still match the cells one spacing on, or a
    // beat earlier, within it: the run's window holds its transit unless the next longer
    // window that measures finds another; a longer window is named only when the next
    // one that measures finds the same.
    for (size_t i = 0; i < windows.size(); ++i) {
        if (windows[i].turned) return windows[i].verdict;
        if (!measures(windows[i])) continue;
        const auto next = std::find_if(windows.begin() + std::ptrdiff_t(i) + 1, windows.end(), measures);
        const bool same = next != windows.end() && std::fabs(next->speed - windows[i].speed) <=
                                                       kSameTransit * std::fabs(windows[i].speed);
        if (i == 0 && (same || next == windows.end())) return run;
        if (i > 0 && same && measuresOnEveryRow(windows[i].points))
            return {VelocityVerdict::belowResolution, ResolvingSetting::points, windows[i].points};
    }
    // No window measures: cells too quick for two lines, else what the run found.
    for (const Window& w : windows)
        if (w.verdict.verdict == VelocityVerdict::belowResolution &&
            w.verdict.setting == ResolvingSetting::oneLine)
            return w.verdict;
    return run.verdict == VelocityVerdict::velocity ? VelocityResolution{VelocityVerdict::none} : run;
}

VelocityResolution houghResolution(double meanVelocity, double rowSeconds, double thetaMin, int32_t points) {
    VelocityResolution r;
    if (!std::isfinite(meanVelocity) || !(rowSeconds > 0.0)) {
        r.verdict = VelocityVerdict::none;
        return r;
    }
    const double perRow = std::fabs(meanVelocity) * rowSeconds;
    if (!(perRow > 0.0)) return r;
    // A streak across the line in few rows is timed to a fraction of a row at its ends:
    // no angle resolves it more finely.
    if (double(points) <= kHoughStreakRows * perRow)
        return {VelocityVerdict::belowResolution, ResolvingSetting::oneLine};
    const double theta = std::atan(1.0 / perRow), sc = std::sin(theta) * std::cos(theta);
    if (HoughAngleStep(thetaMin) <= kHoughStep * sc) return r;
    r.verdict = VelocityVerdict::belowResolution;
    // Columns of kHoughAimedStep sin cos each over what houghmin leaves of the quarter
    // turn: a column of kHoughStep still moves the segments' mean by a few per cent, and
    // the mean found with it differs a little from this one.
    const double wantedMin = kQuarterTurn - kHoughAngles * kHoughAimedStep * sc;
    const double houghmin = std::ceil(std::tan(wantedMin) / rowSeconds);
    if (houghmin < std::fabs(meanVelocity)) {
        r.setting = ResolvingSetting::houghmin;
        r.value = int32_t(std::min(houghmin, 2147483647.0));
    } else {
        r.setting = ResolvingSetting::oneLine;
    }
    return r;
}

namespace {

// Whether segment velocities agree (SD within kHoughAgree of their mean), their mean and SD.
bool segmentsAgree(const std::vector<double>& velocities, double* mean, double* sd = nullptr) {
    double sum = 0.0, squares = 0.0;
    for (double v : velocities)
        sum += v;
    *mean = sum / double(velocities.size());
    for (double v : velocities)
        squares += (v - *mean) * (v - *mean);
    const double spread = velocities.size() > 1 ? std::sqrt(squares / double(velocities.size() - 1)) : 0.0;
    if (sd != nullptr) *sd = spread;
    return spread <= kHoughAgree * std::fabs(*mean);
}

} // namespace

double slopeCoverage(const std::vector<SlopeSegment>& segments, double scanSeconds, double filledSeconds) {
    if (!(scanSeconds > 0.0) || !(filledSeconds > 0.0)) return 0.0;
    std::vector<std::pair<double, double>> spans;
    for (const SlopeSegment& s : segments) {
        // A reversed flow's segment runs backwards in time.
        const double a = std::clamp(std::min(s.x1, s.x2), 0.0, scanSeconds);
        const double b = std::clamp(std::max(s.x1, s.x2), 0.0, scanSeconds);
        if (b > a) spans.emplace_back(a, b);
    }
    std::sort(spans.begin(), spans.end());
    double covered = 0.0, end = 0.0;
    for (const auto& [a, b] : spans) {
        if (b <= end) continue;
        covered += b - std::max(a, end);
        end = b;
    }
    return std::min(covered / filledSeconds, 1.0);
}

bool houghSegmentsEnough(size_t segments, double coverage) {
    return segments >= kMinHoughSegments && coverage >= kHoughCoverage;
}

namespace {

// Whether a pass at the houghmin named finds the streaks the segments' mean (one way)
// stands for: as many, agreeing, resolved by its finer columns, at the same velocity.
bool finerPassFindsTheSame(double mean, int32_t houghmin, double rowSeconds, int32_t points,
                           const HoughScanEvidence& scan) {
    if (!scan.trial) return false;
    std::vector<double> v = scan.trial(double(houghmin));
    std::erase_if(v, [&](double x) { return (x > 0) != (mean > 0); });
    double finer = 0.0;
    if (v.size() < kMinHoughSegments || !segmentsAgree(v, &finer)) return false;
    if (houghResolution(finer, rowSeconds, HoughThetaMin(rowSeconds, houghmin), points).verdict !=
        VelocityVerdict::velocity)
        return false;
    return std::fabs(finer - mean) <= kHoughSameVelocity * std::fabs(mean);
}

// houghResolution of a mean, with coarse columns checked against the finer pass.
VelocityResolution resolvedOrConfirmed(double mean, double rowSeconds, double thetaMin, int32_t points,
                                       const HoughScanEvidence& scan) {
    const VelocityResolution r = houghResolution(mean, rowSeconds, thetaMin, points);
    if (r.verdict == VelocityVerdict::belowResolution && r.setting == ResolvingSetting::houghmin &&
        finerPassFindsTheSame(mean, r.value, rowSeconds, points, scan))
        return {};
    return r;
}

// Each way's share of the scan's time, as houghSegmentsResolution lays it out; the
// shares the pattern has when the centres do not match the velocities.
void timeShares(const std::vector<double>& v, const HoughScanEvidence& scan, FlowPattern* pattern) {
    const std::vector<double>& c = scan.centres;
    if (c.size() != v.size() || !(scan.to > scan.from) || !std::is_sorted(c.begin(), c.end())) return;
    double ahead = 0.0, start = scan.from;
    for (size_t i = 0; i < v.size(); ++i) {
        const bool last = i + 1 == v.size();
        if (!last && (v[i + 1] > 0) == (v[i] > 0)) continue;
        const double end = last ? scan.to : std::clamp(0.5 * (c[i] + c[i + 1]), start, scan.to);
        if (v[i] > 0) ahead += end - start;
        start = end;
    }
    pattern->forwardShare = 100.0 * ahead / (scan.to - scan.from);
    pattern->backwardShare = 100.0 - pattern->forwardShare;
}

} // namespace

VelocityResolution houghSegmentsResolution(const std::vector<double>& velocities, double coverage,
                                           double rowSeconds, double thetaMin, int32_t points,
                                           double unitsPerPoint, const HoughScanEvidence& scan) {
    double mean = 0.0, sd = 0.0;
    if (velocities.empty()) return {VelocityVerdict::none};
    VelocityResolution r;
    // Streaks that lean one way, then the other: the flow turned between them. Each way's
    // velocity is given as a steady one would be, or not at all.
    if (flowReverses(velocities, unitsPerPoint, 0.0, kHoughWaySegments, &r.pattern)) {
        std::vector<double> ways[2];
        for (double v : velocities)
            ways[v > 0 ? 0 : 1].push_back(v);
        for (const std::vector<double>& way : ways) {
            if (!segmentsAgree(way, &mean))
                return {VelocityVerdict::belowResolution, ResolvingSetting::oneLine};
            const VelocityResolution w = resolvedOrConfirmed(mean, rowSeconds, thetaMin, points, scan);
            if (w.verdict != VelocityVerdict::velocity) return w;
        }
        timeShares(velocities, scan, &r.pattern);
        r.verdict = VelocityVerdict::reverses;
        return r;
    }
    if (!segmentsAgree(velocities, &mean, &sd) || !houghSegmentsEnough(velocities.size(), coverage))
        return {VelocityVerdict::belowResolution, ResolvingSetting::oneLine};
    if (sd / std::sqrt(double(velocities.size())) > kHoughStandardError * std::fabs(mean))
        return {VelocityVerdict::belowResolution, ResolvingSetting::oneLine};
    return resolvedOrConfirmed(mean, rowSeconds, thetaMin, points, scan);
}

VelocityResolution slowHoughResolution(double houghmin, double rowSeconds, int32_t points,
                                       const std::function<std::vector<double>(double)>& trial) {
    if (!(rowSeconds > 0.0) || !std::isfinite(houghmin)) return {VelocityVerdict::none};
    for (double m = std::floor(houghmin / 2); m >= 1.0; m = std::floor(m / 2)) {
        const std::vector<double> v = trial(m);
        double mean = 0.0;
        // Too few to stand for the scan at that minimum either.
        if (v.size() < kMinHoughSegments) continue;
        // Streaks that disagree, or as quick as houghmin, are no slow cells.
        if (!segmentsAgree(v, &mean) || !(std::fabs(mean) < houghmin)) break;
        // Streaks at the end of this pass's range are measured more finely by a lower minimum.
        if (houghResolution(mean, rowSeconds, HoughThetaMin(rowSeconds, m), points).verdict !=
            VelocityVerdict::velocity)
            continue;
        return {VelocityVerdict::belowResolution, ResolvingSetting::houghmin, int32_t(m)};
    }
    return {VelocityVerdict::none};
}

VelocityResolution movingScanResolution(int32_t gap,
                                        const std::function<VelocityResolution(int32_t)>& trial) {
    for (int32_t g = std::clamp(gap, 1, kMaxGap);;) {
        const VelocityResolution r = trial(g);
        // A beating flow's rows (filter 1 would resolve them) move too, as do a flow's that turned.
        if (r.verdict == VelocityVerdict::velocity || r.verdict == VelocityVerdict::reverses ||
            (r.verdict == VelocityVerdict::belowResolution && r.setting == ResolvingSetting::filter))
            return {VelocityVerdict::belowResolution, ResolvingSetting::oneLine, g};
        // Rows topping next to no shift: the longer gap they name, once.
        if (r.verdict != VelocityVerdict::belowResolution || r.setting != ResolvingSetting::gap ||
            r.value <= g || g >= kMaxGap)
            return {VelocityVerdict::none};
        g = std::min(r.value, kMaxGap);
    }
}

VelocityResolution oneLineTrial(const C2DTrace& scan, const LineScanCorrelationParams& params, int32_t gap,
                                double rowSeconds) {
    if (scan.data == nullptr || scan.rowValues == nullptr || scan.data->count < 2 || scan.data->width < 2)
        return {VelocityVerdict::none};
    LineScanCorrelationParams p = params;
    p.cbvmethod = 0;
    p.gap = std::max(gap, 1);
    // The scan is the band (lineWidth samples a point) only when the band is high-passed.
    p.use2D = p.use2D && p.hipass;
    const int32_t width = int32_t(scan.data->width);
    const int32_t points = width / (p.use2D ? std::max(p.lineWidth, 1) : 1);
    const uint32_t rows = scan.data->count;
    // A copy of its own, as the pass moves the heads round the ring.
    const std::unique_ptr<C2DTrace> source(static_cast<C2DTrace*>(scan.clone()));
    C2DTrace difference(16, rows, uint16_t(width));
    C2DTrace correllogram(12, rows, uint16_t(linescan::OneLineCorrellogramWidth(points)));
    ZZTrace correlation(8, rows), cbv(8, rows), cbvUncut(8, rows);
    if (source == nullptr || source->data == nullptr || difference.data == nullptr ||
        correllogram.data == nullptr || cbv.data == nullptr || correlation.data == nullptr ||
        cbvUncut.data == nullptr)
        return {VelocityVerdict::none};
    difference.sampleInterval = source->sampleInterval;
    correllogram.sampleInterval = cbv.sampleInterval = source->sampleInterval;
    // Every trace of the pass a ring, from the oldest row: traces that are none hold their
    // heads at the last row, so a pass starting from a live ring's head late in the ring put
    // all its rows into that one row, and found a moving scan still. A band that is no ring
    // holds its rows oldest first.
    if (source->wrap == 0) source->setHead(0);
    for (ZZTrace* t : {static_cast<ZZTrace*>(source.get()), static_cast<ZZTrace*>(&difference),
                       static_cast<ZZTrace*>(&correllogram), &correlation, &cbv, &cbvUncut}) {
        t->setWrap(1);
        t->head = source->head;
    }
    LineScanTraces t;
    t.scan2D = t.scanTrace = source.get();
    t.difference = &difference;
    t.correllogram = &correllogram;
    t.correlation = &correlation;
    t.cbv = &cbv;
    t.cbvUncut = &cbvUncut;
    LineScanCorrelationState s;
    s.reserve(size_t(width));
    s.firstLine = true;
    linescan::RecalculateRows(t, p, s);
    const int first = int(cbv.head);
    return oneLineResolution(cbv, &correllogram, first, first, rowSeconds, p);
}
