#pragma once
// Red-cell velocity of a line scan by a straight-line Hough transform: the
// bright pixels of the scan (time down the rows from the oldest, position
// along the columns) vote for lines x sin(theta) + y cos(theta) = rho over 511
// angles; the strongest lines, found as regional minima of the inverted
// accumulator, become slope segments whose slopes are velocities.
//
// Angles: column a stands for theta = (255 - a) dtheta, dtheta = (pi/2 -
// thetaMin) / 256, a = 0 .. 510. Column 255 is theta 0 (a line across one
// instant: no finite speed); towards column 0 theta rises towards pi/2 (a
// still cell) for flow towards the higher positions of the line, towards
// column 510 it falls towards -pi/2 for flow the other way. thetaMin =
// atan(dt houghmin) keeps speeds below houghmin out. A streak moving s points
// a row lies at theta = atan(1 / s). The columns right of 255 are voted in the
// mirrored scan (x' = W - 1 - x), so they use the same angle table and rho
// range as the forward ones; column 255 + k is column 255 - k of the mirror.
//
// A still scan has no streaks: its votes pile up on the end columns (0 and
// 510), which collect every line steeper than the range (still cells, or
// cells slower than houghmin), and spread evenly elsewhere; FindHoughPeaks
// keeps neither. Only the rows the scan has filled vote, and only they count
// when the votes are weighed.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/framework/Geometry.h"

class C2DTrace;
struct LineScanTraces;
struct LineScanCorrelationParams;

// Pi / 2 as the angle table has always had it (its last digits kept for the same bins).
constexpr double kQuarterTurn = 1.57079632675;
constexpr int32_t kHoughAngles = 256;                   // angles one way, theta 0 included
constexpr int32_t kHoughColumns = 2 * kHoughAngles - 1; // the accumulator's width: both ways

struct HoughParams {
    double houghdifthreshold = 0.7; // grey threshold, standard deviations above the mean
    int32_t houghthreshold = 60;    // peak level, % of the accumulator's maximum
    int32_t houghtol = 15;          // minimum peak height, % of 255
    int32_t houghlowpass = 3;       // not 0: blur the accumulator before the search
    double thetaMin = 0.0;
};

// trunc(sqrt(rows^2 + width^2)): the accumulator's rows.
int32_t HoughRhoMax(int32_t rows, int32_t width);
// atan(sampleInterval x houghmin).
double HoughThetaMin(double sampleInterval, double houghmin);
// (1.57079632675 - thetaMin) / 256.
double HoughAngleStep(double thetaMin);

// The Hough trace's angle axis, in degrees: the angle of the streak a column
// stands for, measured from the time axis, 90 - theta. Forward columns read
// thetaMin .. 90 (flow towards the higher positions), the mirrored ones 90 ..
// 180 - thetaMin (a falling streak, the other way). Column a is drawn over
// [first + a step, first + (a + 1) step), its angle in the middle.
struct HoughAngleAxis {
    double first = 0.0; // the lower edge of column 0
    double step = 0.0;  // degrees a column
};
HoughAngleAxis HoughAxis(double thetaMin);
// 90 - theta of column a, in degrees.
double HoughColumnDegrees(int32_t column, double thetaMin);

// sin and cos of every forward column's angle (0 .. 255), the angle stepped on
// by dtheta from 0 as the voting does.
struct HoughAngleTable {
    explicit HoughAngleTable(double thetaMin);
    double dtheta;
    std::array<double, kHoughAngles> sinA, cosA; // by column
};

// The trace the Hough method reads: the scan trace when use2D and hipass are
// both set (the difference trace without a scan trace), else the difference trace.
C2DTrace* HoughSource(const LineScanTraces& t, const LineScanCorrelationParams& p);

struct HoughVotes {
    int32_t threshold = 0; // T: only elements with trunc(value) > T vote
    int64_t votes = 0;     // votes cast
};

// Plain form: rows x width values (row-major, oldest row first), filled[j]
// false for an empty row; accumulator rhoMax x kHoughColumns, set to 0 first.
// A count stops at 65535 rather than wrapping round to a weak bin.
void houghVote(const double* values, const uint8_t* filled, int32_t rows, int32_t width, int32_t threshold,
               const HoughAngleTable& angles, uint16_t* accumulator, int32_t rhoMax);

// Which rows of the trace hold a sample, in the order the voting reads them
// (ring order from the head, the oldest first): a row is filled when its row
// value is not 0. Empty without row values.
std::vector<uint8_t> HoughFilledRows(const C2DTrace& source);
// The rows that vote: the filled ones less those set aside (setAside[j] not 0, in
// the same order; shorter sets aside none beyond it). Rows in which the cells
// stood draw their still pattern down the scan: a line at a streak's angle
// across them gathers its bright pixels, which pull the line towards a slower
// slope or raise lines of their own. Without row values and nothing set aside:
// empty, every row votes.
std::vector<uint8_t> HoughVotingRows(const C2DTrace& source, std::span<const uint8_t> setAside);

// How many pixel centres of the filled rows the voting puts into the bin
// (column, rho): the votes the bin would get if every pixel voted. Rows and
// width as houghVote takes them; filled empty means every row is filled.
int32_t HoughBinCoverage(const std::vector<uint8_t>& filled, int32_t rows, int32_t width,
                         const HoughAngleTable& angles, int32_t column, int32_t rho, int32_t rhoMax);
// The votes the bin (column, rho) would get from each filled row's voting pixels
// spread evenly along it: rowDensity[j] (the share of row j's pixels that vote) for
// every pixel centre of row j in the bin.
double HoughBinRowVotes(const std::vector<uint8_t>& filled, int32_t rows, int32_t width,
                        const HoughAngleTable& angles, int32_t column, int32_t rho, int32_t rhoMax,
                        std::span<const double> rowDensity);

// Fills the Hough trace (unsigned 16-bit, kHoughColumns wide, rhoMax rows) from the
// source's rows in ring order from its head (those HoughVotingRows keeps); the
// source's head is left as it was and the Hough trace's head set to 0. Nothing
// without data of the right shape.
HoughVotes HoughAccumulate(C2DTrace& source, C2DTrace& hough, const HoughParams& p,
                           std::span<const uint8_t> setAside = {});

struct HoughGeometry {
    int32_t scanRows = 0;  // R
    int32_t scanWidth = 0; // W, points along the line
    double yScale = 1.0;   // calibrated units per point
    double dt = 1.0;       // seconds per row
    int32_t rhoMax = 0;    // the accumulator's rows
    double thetaMin = 0.0;
    // The scan's rows as they voted (HoughFilledRows); empty: every row filled.
    std::vector<uint8_t> filled;
};

// The accumulator's peaks as points (x = column, y = row), strongest first.
// Empty rows of the trace are cleared first. No votes or no image give none.
// A peak counts only when its bin holds more than every bin of the end
// columns, and more than 2.5 times the votes it would get from the voting
// pixels spread evenly over the filled rows (their density times the bin's
// HoughBinCoverage): the noise of a still scan stays below twice that, cells
// moving along a streak hold four times it and more. And a streak is seen in
// kMinStreakRows rows at least: a line crossing the whole scan in fewer (faster
// than W / kMinStreakRows points a row) is what one bright or dark row draws,
// the lamp flickering, not a cell. Nor is a line across a few rows the lamp
// brightened together end to end: its bin holds no more than those rows' own
// voting pixels spread evenly along each (HoughBinRowVotes, the theta-0 column's
// count of each row), where a cell's streak holds over 1.3 times that.
constexpr double kMinStreakRows = 2.0;
std::vector<CPoint> FindHoughPeaks(C2DTrace& hough, const HoughParams& p, const HoughGeometry& g);

// A line through the scan as the segment table keeps it: x time in seconds
// from the oldest row, y position along the line in calibrated units.
struct HoughSegment {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // (y2 - y1) / (x2 - x1); negative for flow towards the lower positions.
    double velocity() const { return (y2 - y1) / (x2 - x1); }
};

// A peak's line with its angle read between the columns: a fractional column
// (theta = (255 - column) dtheta, the mirrored half as for a peak) and the row
// whose rho the line has, as HoughToSlopes reads a peak's.
struct HoughLine {
    double column = 0.0, row = 0.0;
};
// The angle of a wide streak lies anywhere along the flat top of its peak: a
// band of plasma between cells, or a train of cells, fills as many bins at
// angles a little off its own as at its own, so the strongest bin is no better
// than its neighbours. Each peak's line is turned about the middle of its
// stretch inside the scan to the angle at which the votes near it gather most
// tightly (the largest sum of squares over kRefineRhoBins either side, each bin
// smoothed with its neighbours so that the lattice's aliasing at slopes of whole
// points a row gives no edge), within kRefineColumns columns of the peak, read
// between columns by a parabola.
constexpr int32_t kRefineColumns = 24;
constexpr int32_t kRefineRhoBins = 24;
std::vector<HoughLine> RefineHoughPeaks(const C2DTrace& hough, const std::vector<CPoint>& peaks,
                                        const HoughGeometry& g);

// One segment per peak across the whole line, at most 1000; y1 = 0 and y2 =
// the line's length either way, so reversed flow has x2 before x1. A peak at
// theta 0 (a line across one instant) has no finite slope and gives no segment.
std::vector<HoughSegment> HoughToSlopes(const std::vector<CPoint>& peaks, const HoughGeometry& g);
std::vector<HoughSegment> HoughToSlopes(const std::vector<HoughLine>& lines, const HoughGeometry& g);
// The segments of the streaks the accumulator holds: its peaks, refined. A line whose
// span holds kMinSilentRows rows or more that did not vote (rows set aside where the
// cells stood, or left empty) between rows that did follows no one streak: the
// cells' streaks break there, and the line joins pieces of different cells (a chord
// across a stop reads the stop into its slope). It gives no segment.
constexpr int32_t kMinSilentRows = 3;
std::vector<HoughSegment> HoughStreaks(C2DTrace& hough, const HoughParams& p, const HoughGeometry& g);
