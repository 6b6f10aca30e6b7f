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

// How the rows of a two-line run went, counted as they are correlated.
struct TwoLineTally {
    int32_t windowed = 0;  // rows with a full window
    int32_t measured = 0;  // rows with a transit (those it changed within, too)
    int32_t tooFast = 0;   // rows whose cells crossed in about a sample or changed between samples
    int32_t tooSlow = 0;   // rows whose correlation still rose at the longest delay
    int32_t wandering = 0; // measured rows whose transit changed within the window
};

struct LineScanCorrelationState {
    // The running background of the high-pass; a length other than the row's
    // restarts it from the next row.
    std::vector<double> background;
    // The next correlated row is the first after a setup or a recalculation (or the
    // first that measures since): its correllogram row is not smoothed.
    bool firstLine = false;
    // Rows taken in since the background started (one line) or since the run or the
    // recalculation's pass began (two lines); stops counting at kRowsCounted.
    int32_t rowsRun = 0;
    // Rows the background has taken in (one line); it is their mean until the smoothing
    // takes over.
    int32_t backgroundRows = 0;
    // Rows the background takes in before the rows it leaves measure (one line): none
    // for a background started from a settled estimate.
    int32_t settleRows = 0;
    // One line: the row just correlated was a still row (StillRow): it has no velocity,
    // is left out of the smoothing and does not feed the background.
    bool rowStill = false;
    // One line: the still rows in a run up to the row just correlated. Once they make a
    // stop (kMinStillRows), the rows after it start afresh; after fewer, the next row is
    // smoothed with the row before them.
    int32_t stillRun = 0;
    // Two lines: the rows of the run (or pass) so far.
    TwoLineTally tally;
    // A recalculation's pass is under way: its rows count from its oldest, whose delays
    // would otherwise reach back across the ring's seam to its newest.
    bool inPass = false;
    // Work rows, kept so the per-row path allocates nothing.
    std::vector<double> earlier, later, row;
    std::vector<uint16_t> counts;

    // Room for rows of up to `width` values (the band width for use2D).
    void reserve(size_t width);
    // A new run: the background starts again from the next row, and rows count from it.
    void restart();
};

namespace linescan {

// The value of a row without a velocity.
constexpr double kRejectedVelocity = -1.0;
// Where a run's row count stops.
constexpr int32_t kRowsCounted = 1 << 30;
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
// background += smoothing (difference - 64): the step highPassRow takes, after the row.
void followBackground(std::span<const double> difference, std::span<double> background, double smoothing);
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
// The row as it stood before smoothCorrelogramRow(previous, row, filter), to within the
// truncation: the middle of what it could have been, into out. A filter of 1 or less
// left the row as it was.
void unsmoothCorrelogramRow(std::span<const uint16_t> previous, std::span<const uint16_t> row, int32_t filter,
                            std::span<uint16_t> out);

struct CorrelationPeak {
    double value = 0;      // the correlation at the peak (0 .. 1000)
    int32_t position = -1; // the column, -1 when the value is not above the threshold
};
// The row's shift 0 is column `zero`. zeropeak: the largest element, shift 0
// included; else the largest local maximum walking away from shift 0 on either
// side, so a maximum at shift 0 alone is no peak. On a tie the forward side wins.
CorrelationPeak correlationPeak(std::span<const uint16_t> row, int32_t zero, bool zeropeak, double threshold);
// The top of the peak at column i of a correlation row, from it and its two
// neighbours: the vertex and the width (sigma, columns) of the Gaussian through the
// three, which the correlation of blurred cells follows closely. A neighbour at 0
// makes the peak narrower than a column (width 0; its top from the parabola through
// the three); a flat top is as wide as it gets. Nothing (0, 0) at either end or
// where column i is no peak. The offset lies within -0.5 .. 0.5.
struct PeakShape {
    double offset = 0.0;
    double width = 0.0;
};
PeakShape peakShape(std::span<const uint16_t> row, int32_t i);
// A one-line row whose cells stood between the two rows: its correlation tops at no
// shift, above the threshold (the rows' limit; noise that tops there is no pattern that
// stood) and within kStillShift of it. Flow that stops leaves such rows, whatever smaller
// peak further off the cells' spacing gives them (zeropeak off; with zeropeak they are
// velocities of 0).
constexpr double kStillShift = 0.15;
bool StillRow(std::span<const uint16_t> row, int32_t zero, double threshold);
// Whether a one-line row's correlation tops at no shift, above the threshold: still, or
// cells that moved less than half a point, which no peak further off measures.
bool TopsAtNone(std::span<const uint16_t> row, int32_t zero, double threshold);
// Still rows in a run of kMinStillRows or more are a stop; fewer are a still vessel's
// rows now and then topping at none (its skin under a flickering lamp), or a stray.
constexpr int32_t kMinStillRows = 3;
// The shift of a one-line row's peak (shift 0 at column zero), placed between shifts
// by peakShape where the peak is kMinShiftPeakWidth wide or more; 0 without a peak.
double PeakShift(std::span<const uint16_t> row, int32_t zero, const CorrelationPeak& peak);
// Two lines: a row (2n columns, as the correllogram's) read for a transit. Its
// largest correlation is a transit when it lies above the threshold and
//  - above kTransitDirection times the best of the other way: cells carried from one
//    line to the other correlate one way only, what both lines see at once (the lamp,
//    the field moving) both ways alike;
//  - short of the longest delay, above kTransitDirection times the correlation there,
//    to which one still rising beyond the window does not fall away;
//  - with no other peak of its way within kTransitUnique of it (cells at even spacing
//    correlate again a spacing on, and then the delay is not known).
// At the longest delay, or when the window does not hold the signal changing
// (windowHolds false), the transit wants a longer window (too slow); at the shortest
// delay the cells crossed in a sample or less (too fast). Otherwise the delay is
// placed between the samples by peakShape where the peak is kMinTransitWidth wide or
// more. A narrower peak (cells that change much between samples) still carries
// correlation at both neighbours: the Gaussian through the three places it too, though
// cells sampled that coarsely do not follow a Gaussian closely (within some 0.2 of a
// sample), which measures the transit closely enough from kNarrowLagSamples on. A peak
// with a neighbour at nothing (cells that change wholly between samples) is placed at
// its whole sample only, closely enough from kWholeLagSamples on (half a sample in 25
// is 2 %). A shorter transit is too fast. The one-line method
// places its shift between points alike where its peak is kMinShiftPeakWidth wide:
// the correlation of a row of cells with itself some points on falls off smoothly
// enough for that from some 0.6 of a point.
constexpr double kMinShiftPeakWidth = 0.6;
constexpr double kTransitDirection = 2.0;
constexpr double kTransitUnique = 0.8;
constexpr double kMinTransitWidth = 0.8;
constexpr int32_t kWholeLagSamples = 25;
constexpr int32_t kNarrowLagSamples = 10;
struct TransitPeak {
    // changed: a transit its whole window does not carry (ConfirmTransitHalves)
    enum class Kind { none, measured, tooFast, tooSlow, changed };
    Kind kind = Kind::none;
    double value = -1.0; // the row's largest correlation (0 .. 1000); -1 without a row
    double lag = 0.0;    // measured: samples line 2 lags line 1, negative when it leads
    double width = 0.0;  // measured: the peak's width (sigma, samples) by peakShape
};
TransitPeak transitPeak(std::span<const uint16_t> row, double threshold, bool windowHolds);
// The shortest transit (samples) a peak of this shape measures, as above.
int32_t ShortestPlacedTransit(const PeakShape& shape);
// The correlation of a signal with itself one sample on (over its n - 1 pairs); 0
// without variance or below three samples.
double LagOneCorrelation(std::span<const double> x);
// The samples a signal that correlates rho with itself one sample on keeps following
// itself for: the sum of its correlation over all delays when that falls off as a
// Gaussian (as blurred cells passing a line make it), sqrt(pi / -ln rho), rho taken
// within 0.01 .. 0.999. A window holds the signal changing when it is
// kWindowPassages of these long.
double PassageSamples(double rho);
constexpr double kWindowPassages = 2.0;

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
// What the lines' own correlation from one sample to the next says of a window.
struct TwoLineWindow {
    bool holds = false;        // n samples hold the signal changing (kWindowPassages passages)
    double passageWidth = 0.0; // the lines' own correlation's width (sigma, samples)
};
// One row of two lines, line 1 at row1 and line 2 at row2, over n samples: the
// delays either way into s.counts[0 .. 2n) (the correllogram's layout) and what the
// window holds. False, and nothing computed, when a sample the delays reach (2n back
// on either line) is empty (0) or the rings are shorter than that.
bool TwoLineDelays(const ZZTrace& line1, const ZZTrace& line2, int32_t row1, int32_t row2, int32_t n,
                   LineScanCorrelationState& s, TwoLineWindow* window);
// The transit of a row of delays (2n columns) above both coeflimit and the noise
// limit of n samples.
TransitPeak TwoLineTransit(std::span<const uint16_t> delays, double coeflimit, const TwoLineWindow& window);
// One windowed row more in the tally, of the kind the transit was. A measured transit
// wanders when its peak is wider than the lines' own correlation: one fixed transit
// gives a peak of the squared correlation 1 / sqrt(2) as wide (a Gaussian squared), so
// the transit changed within the window by as much as a cell's passage (a beating flow
// across a window of beats; the peak then sits at the transit the window held longest).
void CountTransit(TwoLineTally& tally, const TransitPeak& peak, const TwoLineWindow& window);
// A measured transit is carried by both halves of its window: the later line repeats the
// earlier one at the transit over each half, r^2 at least kTransitHalves of the peak's
// and above what noise reaches at that delay with a chance of kTwoLineNoiseChance.
// A window that straddles a change of the flow (cells that stop, start or turn back
// within it) correlates as a whole at a delay that lines up the change in both lines,
// not at the transit, and one half of it does not follow that delay: the transit changed
// within the window, which the tally counts as a measured transit that wanders, and
// the row has no velocity.
constexpr double kTransitHalves = 0.5;
void ConfirmTransitHalves(const ZZTrace& line1, const ZZTrace& line2, int32_t row1, int32_t row2, int32_t n,
                          TransitPeak& peak);
// sigma of a correlation that falls off as a Gaussian and is rho one sample on,
// sqrt(1 / (-2 ln rho)), rho taken within 0.01 .. 0.999 as PassageSamples takes it.
double PassageWidth(double rho);
// Two-line transit over n = out.size() delays: x holds the n values of the
// later line just before the current sample, y the 2n - 1 values of the
// earlier line from 2n before its current sample. out[j] is 1000 r^2 of x
// against the n values of y that end j + 1 before the current sample: the
// match at a delay of j + 1 samples. Swapping the lines gives the delays the
// other way.
void delayCorrelogram(std::span<const double> x, std::span<const double> y, std::span<double> out);

// ---- which rows measure
//
// A one-line row measures only when the row it is correlated with (gap rows
// earlier) was taken in by the same run, and the high-pass background had settled
// by then. A running background of smoothing s starts from one row; were it to
// follow the later rows by s alone, that row's cells would stand still in every
// difference for dozens of rows and pull the correlation towards no shift. So it
// is the mean of the rows so far until 1 / s of them are in, and the smoothing
// takes over from there: the rows it leaves measure once it holds those 1 / s rows.
// A recalculation knows every row and starts its background from their mean (a
// settled estimate), so its rows measure from the first one that has a row before
// it. A two-line row measures only when both lines hold all the samples its delays
// reach (2 noofpoints), every one of this run: none emptied, and in a
// recalculation none from before its pass.

// Rows a background of this smoothing takes in before it counts as settled: 1 / s
// (20 at the usual 0.05). Without smoothing (0 or less) it is the mean of every row
// so far, settled after kUnsmoothedSettleRows.
constexpr int32_t kUnsmoothedSettleRows = 20;
int32_t BackgroundSettleRows(double smoothing);
// The rows of a recalculation whose mean starts the background, a settled estimate:
// one time constant of the running mean (1 / smoothing rows), all of them when it
// never moves; at most `rows`.
int32_t SettledEstimateRows(double smoothing, int32_t rows);
// Whether the row the state has just counted measures: the row gap rows earlier is
// of this run and, when the high-passed rows are correlated, was high-passed by a
// settled background.
bool OneLineRowMeasures(const LineScanCorrelationState& s, int32_t gap, bool highPassed);
// Rows a two-line run takes in before its rows measure: the 2 noofpoints samples the
// delays of a row reach.
int32_t TwoLineWindowRows(int32_t noofpoints);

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
