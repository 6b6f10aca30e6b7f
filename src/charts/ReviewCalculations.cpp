/*
 * Walks spectrum, raw and velocity traces as rings: each run starts at an index wrapped into its
 * trace's count and steps round to 0 at the end, with ringSpan setting how many rows it covers.
 * calculateCbv turns spectrum rows into velocities through the estimator. recalculateDopplerShift
 * turns raw blocks back into spectrum rows. markSystolicDiastolic copies a stretch of a velocity
 * trace out of its ring before scanning it. The contour dialog works its levels in 64 bits so none
 * leaves the int range.
 */
#include "charts/ReviewCalculations.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "charts/DopplerEstimators.h"
#include "charts/ZcommonTAVDoc.h"
#include "platform/profile/SettingsRegistry.h"
#include "signal/ArtifactFilter.h"
#include "signal/C2DTrace.h"
#include "signal/TraceSpans.h"

namespace review {

// The double modulo brings a negative difference into 0..count-1: first 8, last 2, count 10 gives
// (-6 % 10 + 10) % 10 + 1 = 5 samples (8, 9, 0, 1, 2). A count above INT32_MAX can give a span no
// int32 holds, hence the clamp.
int32_t ringSpan(int32_t first, int32_t last, uint32_t count) {
    if (count == 0) return 0;
    const int64_t c = count;
    const int64_t span = ((int64_t(last) - first) % c + c) % c + 1;
    return int32_t(std::min<int64_t>(span, INT32_MAX));
}

namespace {

// Any int64 index lands in 0..count-1: -3 on a count of 10 gives 7.
uint32_t wrapped(int64_t index, uint32_t count) {
    const int64_t c = count;
    return uint32_t((index % c + c) % c);
}

} // namespace

// Each row is read into a copy, so an estimator that zeroes the top of the band changes only the
// copy, never the spectrum. The row's top frequency over n turns the bin into Hz: 8000 with n 256
// gives 31.25 Hz per bin, so bin 40 gives 1250. The first velocity only seeds the filter through
// passedUpTo; later ones go through sample, which may replace them.
int32_t calculateCbv(DopplerEstimator& est, const DopplerSettings& settings, const CbvRun& run) {
    const C2DTrace* s = run.spectrum;
    ZZTrace* t = run.target;
    if (s == nullptr || t == nullptr || s->data == nullptr || t->data == nullptr || s->rowValues == nullptr)
        return 0;
    const uint32_t rows = s->data->count, samples = t->data->count, n = s->data->width;
    if (rows == 0 || samples == 0 || n == 0) return 0;
    const int32_t count = ringSpan(run.firstRow, run.lastRow, rows);
    const DoubleRing ring(*s->data);
    if (!ring.valid()) return 0;
    std::vector<double> work(n);
    std::optional<ArtifactFilterRun> filter;
    if (run.filter != nullptr) filter.emplace(run.filter);
    uint32_t row = wrapped(run.firstRow, rows), at = wrapped(run.firstSample, samples);
    for (int32_t i = 0; i < count; ++i) {
        ring.readRow(row, n, work.data());
        const double hzPerBin = s->rowValues->getValue(row) / n;
        double v = est.EstimateVelocity(settings, work.data(), int(n)) * hzPerBin;
        if (filter) {
            if (i == 0)
                filter->passedUpTo(v);
            else
                filter->sample(&v);
        }
        t->data->set(at, v);
        row = row + 1 == rows ? 0 : row + 1;
        at = at + 1 == samples ? 0 : at + 1;
    }
    return count;
}

// Missing traces or data give 0 rows, not nullopt, which is kept for a size or window that
// SetFftSize refuses.
std::optional<int32_t> recalculateDopplerShift(DopplerEstimator& est, int windowType,
                                               const DopplerShiftRun& run) {
    C2DTrace* s = run.spectrum;
    const ZZTrace* raw = run.raw;
    if (s == nullptr || raw == nullptr || s->data == nullptr || raw->data == nullptr) return 0;
    const int n = int(s->data->width);
    if (!est.SetFftSize(n, windowType)) return std::nullopt;
    const uint32_t rows = s->data->count, samples = raw->data->count, block = uint32_t(2 * n);
    // A raw trace shorter than one block holds no spectrum.
    if (rows == 0 || samples < block) return 0;
    const DoubleRing ring(*raw->data);
    if (!ring.valid()) return 0;
    // The top bin's frequency: half the raw sampling rate.
    const bool rateKnown = std::isfinite(raw->sampleInterval) && raw->sampleInterval > 0.0;
    const double topHz = rateKnown ? 0.5 / raw->sampleInterval : 0.0;
    const int32_t count = ringSpan(run.firstRow, run.lastRow, rows);
    std::vector<double> work(block);
    uint32_t row = wrapped(run.firstRow, rows), at = wrapped(run.firstRaw, samples);
    for (int32_t i = 0; i < count; ++i) {
        ring.read(at, block, work.data());
        // A refused block ends the run; the rows already stored are what is returned.
        if (!est.ComputeSpectrum(work.data())) return i;
        const double top = rateKnown ? topHz : s->rowValues->getValue(row);
        ZcommonTAVDoc::storeSpectrumRow(*s, row, work.data(), n, top);
        row = row + 1 == rows ? 0 : row + 1;
        // Summed in 64 bits and wrapped: a start of 600 plus a block of 512 on 1000 samples gives
        // 112.
        at = uint32_t((uint64_t(at) + block) % samples);
    }
    return count;
}

// The first and last halfWidth samples are never centres. A centre that is both largest and
// smallest (a flat window, or halfWidth 0) goes to systolic only, as that test comes first. With
// halfWidth 1 and samples 3, 5, 4, the 5 is written at index 1 of systolic; writes past a shorter
// trace's end are dropped.
void markSystolicDiastolic(const ZZTrace& v, int32_t first, int32_t n, int32_t halfWidth, ZZTrace& systolic,
                           ZZTrace& diastolic) {
    if (v.data == nullptr || systolic.data == nullptr || diastolic.data == nullptr || n <= 0 || halfWidth < 0)
        return;
    const uint32_t count = v.data->count;
    if (count == 0) return;
    const int32_t width = 2 * halfWidth + 1;
    if (width > n) return;
    std::vector<double> x(static_cast<size_t>(n));
    DoubleRing(*v.data).read(wrapped(first, count), size_t(n), x.data());
    for (int32_t c = halfWidth; c + halfWidth < n; ++c) {
        const auto from = x.begin() + (c - halfWidth), to = x.begin() + (c + halfWidth + 1);
        const double centre = x[size_t(c)];
        const auto [lo, hi] = std::minmax_element(from, to);
        if (centre >= *hi) {
            if (uint32_t(c) < systolic.data->count) systolic.data->set(uint32_t(c), centre);
        } else if (centre <= *lo) {
            if (uint32_t(c) < diastolic.data->count) diastolic.data->set(uint32_t(c), centre);
        }
    }
}

// ---------------------------------------------------------------------------
// Dialogs

namespace {

constexpr SettingEntry<ContoursSettings> kContoursSettings[] = {
    {"ContoursDlg", "tracenumber", &ContoursSettings::tracenumber},
    {"ContoursDlg", "min", &ContoursSettings::min},
    {"ContoursDlg", "interval", &ContoursSettings::interval},
};
const SettingsRegistrar kContoursRegistered("contoursSettingsTable", contoursSettingsTable);

constexpr SettingEntry<PowerTraceSettings> kPowerTraceSettings[] = {
    {"PowerTrace", "name", &PowerTraceSettings::name}, {"PowerTrace", "units", &PowerTraceSettings::units},
    {"PowerTrace", "red", &PowerTraceSettings::red},   {"PowerTrace", "green", &PowerTraceSettings::green},
    {"PowerTrace", "blue", &PowerTraceSettings::blue},
};
const SettingsRegistrar kPowerTraceRegistered("powerTraceSettingsTable", powerTraceSettingsTable);

} // namespace

SettingsTable<ContoursSettings> contoursSettingsTable() {
    return kContoursSettings;
}

SettingsTable<PowerTraceSettings> powerTraceSettingsTable() {
    return kPowerTraceSettings;
}

// First 50, step 50, k 3 gives 200; first 2147483600, step 50, k 1 gives 2147483647 rather than
// wrapping negative.
int contourLevel(int first, int step, int k) {
    const int64_t level = int64_t(first) + int64_t(k) * step;
    return int(std::clamp<int64_t>(level, INT32_MIN, INT32_MAX));
}

namespace {

// Far enough out that no interval derived from it fits an int, near enough that taking
// the minimum off it cannot overflow.
constexpr int64_t kMaximumReach = int64_t(1) << 62;

const char* const kLevelsRefused = "Please enter a minimum and interval that keep every level between "
                                   "-2147483648 and 2147483647.";
const char* const kMaximumRefused =
    "Please enter a maximum that keeps every level between -2147483648 and 2147483647.";

} // namespace

// One interval past the last level that LevelsFit checks.
int64_t CDopplerContoursDlg::Maximum() const {
    return int64_t(settings.min) + int64_t(settings.interval) * settings.tracenumber;
}

// The quotient truncates toward zero: minimum 50, 10 traces and maximum 555 give interval 50, so
// Maximum then shows 550.
void CDopplerContoursDlg::SetMaximum(int64_t maximum) {
    if (settings.tracenumber == 0) return;
    // Beyond the reach every quotient is clamped anyway.
    const int64_t reach = std::clamp(maximum, -kMaximumReach, kMaximumReach);
    const int64_t interval = (reach - settings.min) / settings.tracenumber;
    settings.interval = int(std::clamp<int64_t>(interval, INT32_MIN, INT32_MAX));
}

// The negated comparison refuses NaN and infinities too. A refused maximum restores the kept
// settings, so it changes nothing.
std::optional<std::string> CDopplerContoursDlg::TakeMaximum(double maximum) {
    if (!(std::fabs(maximum) < double(kMaximumReach))) return std::string(kMaximumRefused);
    const ContoursSettings kept = settings;
    SetMaximum(int64_t(maximum));
    if (LevelsFit()) return std::nullopt;
    settings = kept;
    return std::string(kMaximumRefused);
}

// Levels move by a fixed interval, so when the minimum and the last level are ints every level
// between is. Minimum 2147483600, interval 50 and 2 traces give a last level of 2147483650, which
// fails.
bool CDopplerContoursDlg::LevelsFit() const {
    if (settings.tracenumber <= 0) return true;
    const int64_t last = int64_t(settings.min) + int64_t(settings.tracenumber - 1) * settings.interval;
    return last >= INT32_MIN && last <= INT32_MAX;
}

std::optional<std::string> CDopplerContoursDlg::validate() const {
    if (settings.tracenumber < 0 || settings.tracenumber > 100)
        return std::string("Please enter a number of traces between 0 and 100.");
    if (!LevelsFit()) return std::string(kLevelsRefused);
    return std::nullopt;
}

std::optional<std::string> CWindowSizeDlg::validate() const {
    if (halfWidth < 0 || halfWidth > kMax) return std::string("Please enter an integer between 0 and 100.");
    return std::nullopt;
}

} // namespace review
