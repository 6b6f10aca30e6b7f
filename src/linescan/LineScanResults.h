#pragma once
// What a line scan's velocity traces turn into, screen-free: the statistics of the
// velocity against the correlation limit, slope segments drawn at the strongest
// correlation peaks, and the rows of the slope results table.

#include <cstdint>
#include <limits>
#include <vector>

#include "linescan/SlopeSegments.h"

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
void fillVelocityRecord(const ZZTrace& cbv, const ZZTrace* correlation, int first, int last, double coeflimit,
                        CResultRecord& record);
