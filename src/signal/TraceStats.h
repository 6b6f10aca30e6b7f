#pragma once
// Statistics of a selected range of a trace, exponential ("RC") smoothing in
// place and the sums of the rows of a two-dimensional trace. One-dimensional
// traces run every sample through the artifact filter; rows never do.
// Every walk is bounded by the trace's count, so an end that is never met
// ends after one turn of the ring.

#include <array>
#include <cstdint>

#include "signal/ArtifactFilter.h"

class C2DTrace;
class CdataVect;
class ZZTrace;

// Values 2 to 6 of a results row: average, max, min, % used, Sum.
struct SelectionStats {
    double average = 0, max = 0, min = 0, percentUsed = 0, sum = 0;
};

// [start, end) in ring order (start = end: the whole ring), y-scaled; rows
// for a two-dimensional trace (start = end: none).
SelectionStats TraceSelectionStatsOf(const ArtifactFilterSettings* s, const ZZTrace& trace, int start,
                                     int end);
SelectionStats TraceSelectionStats2DOf(const ZZTrace& trace, int start, int end);

void TraceRcSmooth(const ArtifactFilterSettings* s, ZZTrace* trace, int start, int end, float timeConstant);
void TraceRcSmooth1D(const ArtifactFilterSettings* s, CdataVect* data, int start, int end, double alpha);
// Rows start .. end inclusive.
void TraceRcSmooth2D(CdataVect* data, int start, int end, double alpha);
// 1 - exp(-dt / timeConstant), 1 when the constant is not positive.
double RcAlpha(double sampleInterval, float timeConstant);

// dst sample r := sum of elements 1.. of src row r; nothing unless dst has one sample per row.
void TraceRowSums(ZZTrace* dst, C2DTrace* src);
