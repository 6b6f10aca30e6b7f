#pragma once
// Red-cell velocity of a line scan by correlation, row by row.
//
// One line: each scan row (the grey levels along the sampling line in one
// field) is high-passed against a running background and correlated with the
// row `gap` rows earlier over shifts -(w - 1) .. w - 1 (w = n / 2 for n
// points); the shift of the correlation peak over the time between the rows
// is the velocity along the line, in points per second. Two lines: the mean
// grey levels of two lines a known distance apart are cross-correlated over
// `noofpoints` delays either way; the best delay is the transit time.
//
// Velocities carry the direction of flow: positive towards the higher points
// of the line (from line 1 to line 2), negative against it. A rejected row is
// stored as exactly kRejectedVelocity (-1.0); an accepted velocity that would
// be exactly -1.0 is stored one ulp towards zero, so `v != kRejectedVelocity`
// is the one test for an accepted row (never `v >= 0`).
//
// The line-scan document owns the traces and hands them over in a
// LineScanTraces; its settings go in a LineScanCorrelationParams and its
// running values in a LineScanCorrelationState. Nothing here makes or resizes
// a trace: a missing trace makes a step do nothing. The per-row functions
// allocate nothing once the state has been reserved for the row width.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class C2DTrace;
class ZZTrace;

// The document's traces; any of them may be null.
struct LineScanTraces {
    C2DTrace* scan2D = nullptr;       // the sampled band, lineWidth samples per point (may be scanTrace)
    C2DTrace* scanTrace = nullptr;    // one value per point
    C2DTrace* correllogram = nullptr; // unsigned 16-bit, one row per scan row, two-sided (see below)
    C2DTrace* difference = nullptr;   // double, the high-passed rows
    ZZTrace* correlation = nullptr;   // peak correlation per row (0 .. 1000)
    ZZTrace* cbv = nullptr;           // accepted velocity, kRejectedVelocity where rejected
    ZZTrace* cbvUncut = nullptr;      // velocity before the correlation limit
    ZZTrace* line1 = nullptr;         // two lines: mean grey level per field
    ZZTrace* line2 = nullptr;
};

struct LineScanCorrelationParams {
    int32_t cbvmethod = 0; // 0 one line, 2 two lines
    int32_t lineWidth = 1; // samples across the line per point in scan2D
    bool hipass = true;    // correlate the high-passed rows
    bool use2D = false;    // correlate the whole band, stepping by lineWidth
    double smoothing = 0.05;
    int32_t filter = 4; // correllogram rows to smooth over; below 1 counts as 1
    double coeflimit = 0.2;
    int32_t gap = 1;         // rows between the correlated rows; below 1 counts as 1
    int32_t noofpoints = 10; // 1..kMaxTwoLinePoints
    double lineDistance = 1.0;
    bool zeropeak = false;
};

struct LineScanCorrelationState {
    // The running background of the high-pass; a length other than the row's
    // restarts it from the next row.
    std::vector<double> background;
    // The next correlated row is the first after a setup or a recalculation.
    bool firstLine = false;
    // Work rows, kept so the per-row path allocates nothing.
    std::vector<double> earlier, later, row;
    std::vector<uint16_t> counts;

    // Room for rows of up to `width` values (the band width for use2D).
    void reserve(size_t width);
};

namespace linescan {

// The value of a row without a velocity.
constexpr double kRejectedVelocity = -1.0;
// v, except that -1.0 itself becomes the next double towards zero.
double StoredVelocity(double v);

// ---- the correllogram's layout
//
// One line: 2w - 1 columns for a scan of n points (w = n / 2); column c is a
// shift of c - (w - 1) points, so no motion is the middle column and reversed
// flow peaks left of it. Two lines: 2 noofpoints columns; column noofpoints + j
// is line 2 lagging line 1 by j + 1 samples, column noofpoints - 1 - j line 2
// leading by j + 1. No lag at all has no column (it is no transit).
int32_t OneLineCorrellogramWidth(int32_t points);
int32_t TwoLineCorrellogramWidth(int32_t noofpoints);
// The most samples two lines correlate over: their correllogram's rows are 16-bit wide.
constexpr int32_t kMaxTwoLinePoints = 32767;
// The column of shift 0 in a one-line row of the given width.
int32_t ZeroShiftColumn(int32_t width);

// ---- kernels on plain rows

// difference := x - background + 64; background += smoothing (x - background).
void highPassRow(std::span<const double> x, std::span<double> background, std::span<double> difference,
                 double smoothing);
// 1000 r^2 of earlier[0 .. h) against later[k .. k + h), h = the shorter length / 2,
// for k = 0, step, 2 step, ... below h, truncated into out from element 0 (never
// past its end). Returns the values written.
int32_t shiftCorrelogram(std::span<const double> earlier, std::span<const double> later, int32_t step,
                         std::span<uint16_t> out);
// Both ways in one row: out is cleared, then shifts -k (later against earlier)
// go to column z - k and shifts k to column z + k, z = ZeroShiftColumn(out's size).
void twoSidedShiftCorrelogram(std::span<const double> earlier, std::span<const double> later, int32_t step,
                              std::span<uint16_t> out);
// Each element moves 1 / filter of the way from the previous row's towards its
// own value, truncated and kept within 0 .. 65535; a filter of 1 or less leaves it.
void smoothCorrelogramRow(std::span<const uint16_t> previous, std::span<uint16_t> row, int32_t filter);

struct CorrelationPeak {
    double value = 0;      // the correlation at the peak (0 .. 1000)
    int32_t position = -1; // the column, -1 when the value is not above the threshold
};
// The row's shift 0 is column `zero`. zeropeak: the largest element, shift 0
// included; else the largest local maximum walking away from shift 0 on either
// side, so a maximum at shift 0 alone is no peak. On a tie the forward side wins.
CorrelationPeak correlationPeak(std::span<const uint16_t> row, int32_t zero, bool zeropeak, double threshold);
// The lowest peak (a fraction, as coeflimit) the two-line method takes from
// noofpoints samples a line: the squared correlation that noise alone, n
// independent samples against n, exceeds at any of the 2n delays tried with
// a chance of kTwoLineNoiseChance at most. Rows are accepted above both this
// and the user's limit. Below three samples a correlation is always perfect,
// so nothing passes (1.0).
constexpr double kTwoLineNoiseChance = 0.01;
double TwoLineNoiseLimit(int32_t noofpoints);
// The chance that n independent normal pairs give a squared correlation above
// r2 (n >= 3): the tail of Student's t with n - 2 degrees of freedom, summed
// in closed form.
double NoiseCorrelationTail(double r2, int32_t n);
// Two-line transit over n = out.size() delays: x holds the n values of the
// later line just before the current sample, y the 2n - 1 values of the
// earlier line from 2n before its current sample. out[j] is 1000 r^2 of x
// against the n values of y that end j + 1 before the current sample: the
// match at a delay of j + 1 samples. Swapping the lines gives the delays the
// other way.
void delayCorrelogram(std::span<const double> x, std::span<const double> y, std::span<double> out);

// ---- the document's steps

// The trace the one-line method high-passes: scan2D when use2D and hipass are
// both set, else the scan trace. The document makes its difference trace this
// wide before CorrelateLine.
C2DTrace* CorrelationSource(const LineScanTraces& t, const LineScanCorrelationParams& p);

// One scan row: binning of the band into the scan trace, the high-pass into the
// difference trace and, for the one-line method, PerLineCorrelation. Nothing
// without scan2D, the scan trace and the correllogram.
void CorrelateLine(LineScanTraces& t, const LineScanCorrelationParams& p, LineScanCorrelationState& s,
                   int32_t row);
// The correllogram row at its head, its smoothing, the peak and the velocities
// at the heads of correlation, cbv-uncut and cbv.
void PerLineCorrelation(LineScanTraces& t, const LineScanCorrelationParams& p, LineScanCorrelationState& s,
                        int32_t row);
// The cross-correlation of line2 at row2 against line1 at row1 into the
// correllogram's head row, and the transit-time velocity at cbv's head.
void TwoLineCorrelation(LineScanTraces& t, const LineScanCorrelationParams& p, LineScanCorrelationState& s,
                        int32_t row1, int32_t row2);

// Advances the head of every trace of t by one row.
void AdvanceHeads(LineScanTraces& t);
// Every stored row again, from the heads round the ring: the velocities are
// reset to -1.0 and recomputed row by row; advance() moves every trace of the
// document on by one row (empty: AdvanceHeads). At most one pass of the ring,
// so the heads end where they began when advance moves them by one.
void RecalculateRows(LineScanTraces& t, const LineScanCorrelationParams& p, LineScanCorrelationState& s,
                     const std::function<void()>& advance = {});

} // namespace linescan
