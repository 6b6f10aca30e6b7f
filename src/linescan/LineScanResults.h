#pragma once
// What a line scan's velocity traces turn into, screen-free: the statistics of the
// velocity against the correlation limit, slope segments drawn at the strongest
// correlation peaks, and the rows of the slope results table.

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "linescan/SlopeSegments.h"
#include "signal/LineScanCorrelation.h"

class C2DTrace;
class CResultRecord;
class ZZTrace;

// A value the results show as an empty cell.
inline constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// ---- average velocity against the correlation limit
struct CbvLimitInput {
    std::vector<double> velocity;    // per row, before the limit; -1.0 where rejected
    std::vector<double> correlation; // per row, 0..1000 (x 0.001 is r2)
};
struct CbvLimitBins {
    static constexpr int kBins = 250;
    // Bin k (limit 0.004 k) holds the rows whose correlation reaches bin k + 1.
    std::vector<double> average, n, min, max;
    // Rows whose correlation lies above 1000 (damaged), counted as 1000.
    int overRange = 0;
};
// A row of correlation c (trunc(c x 0.25) = b) counts in bins 0 .. min(b, 250) - 1, so a
// perfect correlation counts in every bin. Bins without rows hold 0.
CbvLimitBins cbvLimitBins(const CbvLimitInput& in);

// ---- slope segments from the correlation peaks
struct CorrelationSlopesInput {
    std::vector<double> correlation; // raw, 0..1000
    std::vector<double> velocity;    // the accepted velocity, raw
    std::vector<double> time;        // seconds of each sample
    double velocityScale = 1.0;      // value units per second per raw unit
    double lineLength = 0.0;         // H: the line's length in value units
    double rowInterval = 0.0;        // the correllogram's sample interval
    int32_t peakWindow = 15;         // rows blanked around each peak
    double coeflimit = 0.2;
};
// Peaks in falling order of correlation while it exceeds the limit (a peak at index 0
// ends the search), at most 1000; each gives a segment through the line's centre.
std::vector<SlopeSegment> correlationSlopes(const CorrelationSlopesInput& in);

// ---- the "Linescan slope velocities" table
// Values 0..4 of a segment's row: number from 1, centre time, dx, dy, velocity (no value
// for a vertical segment).
void fillSlopeValues(int index, const SlopeSegment& s, CResultRecord& record);
// The mean of the velocities that are values; no value when there is none.
double meanSlopeVelocity(const SlopeSegmentTable& table);

// ---- the velocity a video line's row takes
// The record of a velocity selection: text 3 the velocity's units; values 2..6 the mean,
// maximum, minimum, share of rows accepted (%) and sum of the accepted velocities over
// [first, last) of cbv in ring order (first = last: the whole ring), y-scaled; then one
// value more, the mean correlation (x 0.001) of the rows of the whole correlation ring at
// or above coeflimit. A rejected row is never a velocity, however many come in a row, so
// the chart's artifact filter (which lets every third rejection through) is not used.
// Without an accepted row values 2..6 are 0.
// Rows marked in setAside (by visited row, as oneLineStillSpells marks them) are left out.
void fillVelocityRecord(const ZZTrace& cbv, const ZZTrace* correlation, int first, int last, double coeflimit,
                        CResultRecord& record, std::span<const uint8_t> setAside = {});

// ---- whether the velocity is one the method resolves
//
// The record of a velocity (fillVelocityRecord) carries after its mean correlation
// (value 7) what it amounts to: value 8 a VelocityVerdict, value 9 the setting
// that would resolve a velocity below the method's resolution (a ResolvingSetting)
// and value 10 its number. A record without them (the slope segments' summary)
// holds a velocity when it has one.
//
// How the flow went besides (values 11..16): the stops of a flow whose velocity is given
// (that of its moving rows), and a flow that ran both ways, which has no one velocity
// (verdict reverses): each way's velocity, in the record's units, and its share (%) of the
// rows that measured (Hough: of the scan's time).
enum class VelocityVerdict { velocity = 0, none = 1, belowResolution = 2, reverses = 3 };
enum class ResolvingSetting { none = 0, gap = 1, points = 2, oneLine = 3, houghmin = 4, filter = 5 };
struct FlowPattern {
    int32_t stops = 0;         // spells in which the cells stood
    double stillSeconds = 0.0; // their time in all
    double forward = 0.0, forwardShare = 0.0;
    double backward = 0.0, backwardShare = 0.0;
};
struct VelocityResolution {
    VelocityVerdict verdict = VelocityVerdict::velocity;
    ResolvingSetting setting = ResolvingSetting::none;
    int32_t value = 0; // the gap, the number of points, the minimum velocity or the filter
    FlowPattern pattern = {};
};
enum : size_t {
    kVerdictValue = 8,
    kResolvingSettingValue = 9,
    kResolvingNumberValue = 10,
    kStopsValue = 11,
    kStillSecondsValue = 12,
    kForwardValue = 13,
    kForwardShareValue = 14,
    kBackwardValue = 15,
    kBackwardShareValue = 16,
    // kHoughMethod when the record is a Hough summary (value 5 its streaks, not a share of
    // rows); absent or 0 for the correlation methods.
    kVelocityMethodValue = 17
};
inline constexpr double kHoughMethod = 1.0;

// ---- flow that stops, flow that reverses
//
// One line: the rows of [first, last) of the correllogram (ring order; first = last: the
// whole ring) whose cells stood (linescan::StillRow above coeflimit) in spells of kMinStillRows or more: 1
// for a row of a spell, 2 for the gap - 1 rows either side of one, whose two rows straddle the stop's start
// or end (partly still, they read too slow); 0 for the rest. A spell of k rows at gap g is k + g - 1 rows of
// time.
inline constexpr int32_t kMinStillRows = linescan::kMinStillRows;
struct StillSpells {
    std::vector<uint8_t> stood;
    int32_t spells = 0;
    double stillRows = 0.0; // rows of time in the spells
};
StillSpells oneLineStillSpells(const C2DTrace* correllogram, int first, int last,
                               const LineScanCorrelationParams& pass);
// Velocities in time order that run one way and then the other: each way holds
// kMinWayShare of them or more and agrees within itself, and the ways turn no more often
// than once in minRun of them on average (rows of stray peaks turn far more often). Each
// way's mean (a v + b) and share go to the pattern.
inline constexpr double kMinWayShare = 0.1;
inline constexpr int32_t kOneLineWayRows = 10;
inline constexpr int32_t kHoughWaySegments = 3;
bool flowReverses(const std::vector<double>& velocities, double a, double b, int32_t minRun,
                  FlowPattern* pattern);

// Below this share of accepted rows (%) a scan holds no velocity: the correlation
// limits let about one row in a hundred of noise through.
inline constexpr double kMinAcceptedPercent = 5.0;
// The shift (points between the correlated rows) a quarter of a one-line velocity's
// rows must reach to count as resolved. A row whose cells moved less than half a point
// tops at no shift, which is never a peak, so it is lost and the rest read more; one
// shift off none is a peak that its neighbours place between shifts. A quarter of the
// rows a quarter of a point clear of that loses none of them.
inline constexpr double kResolvedShift = 0.75;
// The shift a suggested gap aims at.
inline constexpr double kAimedShift = 2.0;
// The largest gap the settings take.
inline constexpr int32_t kMaxGap = 600;

// A quarter of the accepted rows at a shift below kResolvedShift makes a one-line
// velocity one its gap does not resolve.
inline constexpr double kUnresolvedShare = 0.25;
// Rows agree on a velocity when the middle half of them spans no more than this
// times their median.
inline constexpr double kRowsAgree = 1.0;
// Rows topping within a shift of none say the cells moved only when their shifts lean
// one way: the median further off none than this times their interquartile range.
inline constexpr double kLeansOneWay = 1.0;

// One line, over the rows of [first, last) of cbv in ring order (as
// fillVelocityRecord takes them; raw points per second, rowSeconds a row) and of the
// correllogram beside it: a row whose correlation tops at no shift (above coeflimit)
// moved less than the gap resolves, whatever peak further off it took, when
// such rows lean one way (kLeansOneWay); scattered either side of none they are a
// still vessel's (its skin, which a flickering lamp keeps after the high-pass). A
// quarter of the rows that moved (those, and the accepted ones) at a shift below
// kResolvedShift points: below resolution, resolved by the gap that makes that
// quarter's shift kAimedShift (at most kMaxGap). Fewer than kMinAcceptedPercent rows
// accepted, or accepted rows that do not agree: no velocity.
//
// With a row smoothing (filter above 1), the rows are also read as they were before it
// (from the stored correllogram): a velocity that changes within the filter's rows (a
// beating flow) leaves the smoothed rows' peaks where it stayed longest, and their mean
// off the rows' own. When the rows accepted either way differ in their mean by more than
// kSmoothingShift, the unsmoothed rows measure on their own (kUnsmoothedAccepted of the
// rows accepted smoothed, and agreeing) and follow a changing velocity (their SD over
// kChangingRows of their mean, one row to the next correlating over kFollowingRows; the
// scatter of rows about a steady velocity does not, and can lean a few rows' sub-point
// shifts either way): below resolution, filter 1 resolves it.
inline constexpr double kSmoothingShift = 0.01;
inline constexpr double kUnsmoothedAccepted = 0.9;
inline constexpr double kChangingRows = 0.1;
inline constexpr double kFollowingRows = 0.8;
VelocityResolution oneLineResolution(const ZZTrace& cbv, const C2DTrace* correllogram, int first, int last,
                                     double rowSeconds, const LineScanCorrelationParams& pass);
// The same with the still spells of those rows already found (oneLineStillSpells of the
// same pass), so that a caller that filled the record from them reads them once.
VelocityResolution oneLineResolution(const ZZTrace& cbv, const C2DTrace* correllogram, int first, int last,
                                     double rowSeconds, const LineScanCorrelationParams& pass,
                                     const StillSpells& still);
// Two lines, from the rows a run counted: a velocity when at least kMinTransitPercent
// of those with a full window measured a transit, no fewer than found it beyond the
// window, and the accepted rows of [first, last) of cbv agree; else below resolution
// when that many saw a transit they could not place (longer than the window: twice
// the points would resolve it; too short or too quick to follow: the one-line
// method); else none. The share is higher than one line's: a short window lets a
// delay that merely resembles the transit through now and then. Measured rows of
// which half wander (TwoLineTally) hold a transit that changed within the window:
// below resolution, the one-line method.
//
// Accepted rows that run both ways, kMinWayShare of them or more each way (in the run, or
// in a window tried): the flow turned, and two lines give no one velocity for it; below
// resolution, the one-line method, which tells each way.
//
// With the recorded lines the run's rows are tried again (twoLineTrial) at its own
// window and at windows half as long again each time, while the ring holds a full
// window and up to kMaxTrialPoints: a window shorter than the transit can settle on
// the cells one spacing on, so a window's transit stands only when the next longer
// window that measures finds the same (within kSameTransit). The run's velocity stands
// unless a longer window finds another; otherwise the first window that stands is
// named ("58 points would resolve it"), or the one-line method when a window finds the
// cells too quick for two lines. A still vessel measures at no window.
inline constexpr int32_t kMaxTrialPoints = 1024;
inline constexpr double kMinTransitPercent = 10.0;
// Two lines: the accepted rows of [first, last) of cbv (as fillVelocityRecord takes them)
// that stray far from the rest, marked 1 to be set aside: beyond kStrayFences times
// their interquartile range outside it (Tukey's far-out fences), the range taken as no
// less than kStrayFloor of their median. A window that holds a stop lines up the lines'
// standing still, not the cells' passage, at whatever delay; such rows read several
// times the flow either way. Fewer than kMinStrayRows accepted rows set none aside.
inline constexpr double kStrayFences = 3.0;
inline constexpr double kStrayFloor = 0.1;
inline constexpr size_t kMinStrayRows = 8;
std::vector<uint8_t> twoLineStrayRows(const ZZTrace& cbv, int first, int last);
struct TwoLineLines {
    const ZZTrace* line1 = nullptr;
    const ZZTrace* line2 = nullptr;
    double coeflimit = 0.2;
};
VelocityResolution twoLineResolution(const TwoLineTally& tally, int32_t noofpoints, const ZZTrace& cbv,
                                     int first, int last, const TwoLineLines& lines = {});
// The rows of [first, last) of line 1 (line 2 in step) run again at noofpoints, as a run
// would take them, spread evenly, at most maxRows of them and fewer for long
// windows (a row costs some 2 n^2 products; kTrialProducts a trial), never below
// kMinTrialSpread: their tally, and the speeds (1 / delay in samples) of those that
// measure.
struct TwoLineTrial {
    TwoLineTally tally;
    std::vector<double> speeds;
};
inline constexpr int64_t kTwoLineTrialRows = 256;
inline constexpr int64_t kTrialProducts = int64_t(1) << 26;
inline constexpr int64_t kMinTrialSpread = 32;
// Two windows find the same transit when their middle speeds differ by no more than this.
inline constexpr double kSameTransit = 0.02;
// The rows a trial must measure before it counts.
inline constexpr int32_t kMinTrialRows = 5;
TwoLineTrial twoLineTrial(const ZZTrace& line1, const ZZTrace& line2, int32_t noofpoints, double coeflimit,
                          int first, int last, int64_t maxRows = kTwoLineTrialRows);
// Hough, from the slope segments' mean velocity (points per second; rowSeconds a row):
// an angle column of the accumulator is a step in velocity of dtheta / (sin theta cos
// theta) at theta = atan(1 / points a row), which grows with the speed. The segments'
// angles are read between the columns (RefineHoughPeaks), which holds them within half
// a per cent up to columns of kHoughStep. Above it below resolution: the houghmin
// (points per second) that narrows the columns to kHoughAimedStep resolves it while it
// stays below the velocity, else the one-line method. No segments (a mean of no
// value): none.
inline constexpr double kHoughStep = 0.015;
// The step the houghmin named aims at.
inline constexpr double kHoughAimedStep = 0.005;
// A streak across the line's points in kHoughStreakRows rows or fewer is timed too
// coarsely at its ends: below resolution, the one-line method, whatever the columns.
// Streaks of 23 rows and more measure within half a per cent, those of 16 rows not.
inline constexpr double kHoughStreakRows = 20.0;
VelocityResolution houghResolution(double meanVelocity, double rowSeconds, double thetaMin, int32_t points);
// The share of the scan's time (scanSeconds from its oldest row) that the segments
// span together, over the seconds its filled rows take (a run stopped before the
// ring was full fills fewer); 0 without a segment or a filled row.
double slopeCoverage(const std::vector<SlopeSegment>& segments, double scanSeconds, double filledSeconds);
// A velocity stands on segments enough to represent the scan: at least
// kMinHoughSegments of them (so that their scatter tells how well their mean is
// known) spanning kHoughCoverage of its time together. A single streak of a beating
// flow is the velocity of its own stretch only, and a few at one end of the scan
// are the flow of that end.
inline constexpr size_t kMinHoughSegments = 3;
inline constexpr double kHoughCoverage = 0.4;
bool houghSegmentsEnough(size_t segments, double coverage);
// The segments' velocities (points per second) as one: they agree when their SD is no
// more than kHoughAgree of their mean, else the flow changed while the cells crossed
// (a beating flow bends its streaks, and their straight pieces differ) and only the
// one-line method follows it. Too few of them (houghSegmentsEnough, coverage as
// slopeCoverage gives it): below resolution, the one-line method. Their mean known
// no better than kHoughStandardError (its standard error, relative), so that twice
// it would exceed the 2 % a velocity is given to: likewise. Else houghResolution of
// their mean. None without a segment.
//
// Columns coarser than kHoughStep (houghResolution names a houghmin) may still read
// finely enough: how finely the refined angles read between them depends on the
// streaks, not on the columns alone. The segments' mean stands when a pass at the houghmin named
// (scan.trial) finds kMinHoughSegments streaks or more the same way that agree, that
// its finer columns resolve, and whose mean lies within kHoughSameVelocity of theirs.
inline constexpr double kHoughAgree = 0.06;
inline constexpr double kHoughStandardError = 0.01;
inline constexpr double kHoughSameVelocity = 0.01;
// What the document knows of its segments besides their velocities.
struct HoughScanEvidence {
    // Each segment's centre, seconds from the scan's oldest row, in the velocities'
    // order; and the stretch of time from the first filled row to the last.
    std::vector<double> centres;
    double from = 0.0, to = 0.0;
    // The velocities (points per second) of the segments a pass with minimum velocity m
    // (points per second) finds over the same rows.
    std::function<std::vector<double>(double)> trial;
};
// Segments (in time order) that run one way and then the other (flowReverses): reverses,
// each way's velocity in points per second times unitsPerPoint. Each way stands as a
// velocity does (its segments agree and houghResolution resolves their mean, or the
// finer pass finds the same), else the reversal is below resolution as that way is.
// Each way's share is of the time: a run of segments one way holds the scan from
// halfway between its first centre and the centre before it to halfway between its
// last and the next (scan.from and scan.to at the ends). Without the centres: of the
// segments.
VelocityResolution houghSegmentsResolution(const std::vector<double>& velocities, double coverage,
                                           double rowSeconds, double thetaMin, int32_t points,
                                           double unitsPerPoint = 1.0, const HoughScanEvidence& scan = {});
// Hough without a segment: cells slower than houghmin (points per second) pile their
// votes into the end columns as still ones do. trial(m) gives the velocities of the
// segments a pass with minimum velocity m finds; m is halved (whole points per second,
// down to 1) until a pass finds kMinHoughSegments streaks or more. Streaks slower than
// houghmin that agree and that the pass resolves: below resolution, that m would
// resolve it. Else none: a still vessel draws no streak at any minimum.
VelocityResolution slowHoughResolution(double houghmin, double rowSeconds, int32_t points,
                                       const std::function<std::vector<double>(double)>& trial);
// Hough with no streak at any minimum: the stored scan is a space-time image along the
// line, so the one-line method can still tell whether its cells move. trial(g) runs the
// one-line correlation over the scan at gap g and judges it (oneLineTrial). From the
// given gap on, a verdict naming a longer gap is followed (up to kMaxGap); the first
// gap whose rows measure a velocity, or a flow that turned: below resolution, one line
// with that gap resolves it (its number the gap). Else none: a still vessel's rows top
// at no shift at any gap.
VelocityResolution movingScanResolution(int32_t gap, const std::function<VelocityResolution(int32_t)>& trial);
// The one-line method's verdict (oneLineResolution) on every row of the scan, correlated
// afresh at gap with the settings of p (rowSeconds a row) into traces of its own: the
// scan and the document's traces are left as they are.
VelocityResolution oneLineTrial(const C2DTrace& scan, const LineScanCorrelationParams& p, int32_t gap,
                                double rowSeconds);
// Values 8 .. 10 of the record.
void addResolution(const VelocityResolution& r, CResultRecord& record);
VelocityResolution resolutionOf(const CResultRecord& record);
// "below resolution: gap 4 would resolve it" and its kin; empty for a velocity or none.
std::string resolutionText(const VelocityResolution& r);

// ---- the velocity as the results line gives it
// The velocity of a record (fillVelocityRecord, or the slope segments' summary): its mean,
// none when the method does not resolve it or no row was accepted.
std::optional<double> recordVelocity(const CResultRecord& record);
// "%.1f " of the velocity and its units; without one the note (why the method cannot
// resolve it), else "no velocity".
std::string velocityResultText(std::optional<double> velocity, const std::string& units,
                               const std::string& note);
// The same of a record, in its units (text 3).
std::string recordVelocityText(const CResultRecord& record);
// How the flow went, velocities in units: "flow stopped once, 2.0 s", "flow stopped 3
// times, 4.2 s in all", "flow reverses: 90.0 px/s 50 % of the time, -90.0 px/s 50 %";
// empty when it went one way without stopping.
std::string flowPatternText(const VelocityResolution& r, const std::string& units);
// What a velocity record says besides its number (the line's label, the status line and
// the log say it): below resolution, or how the flow went.
std::string velocityNote(const VelocityResolution& r, const std::string& units);
