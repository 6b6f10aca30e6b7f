#pragma once
// Statistics of a trace selection as a row of a results table: the record
// gets seven values, of which 2 to 6 are filled here (average, max, min,
// % used, Sum); values 0 and 1 (start and end times) and the two texts are
// the caller's.

#include "shell/ResultDoc.h"
#include "signal/ArtifactFilter.h"

class ZZTrace;

// The table's columns: "filename", "trace", "start", "end", "average", "max", "min", "% used", "Sum".
extern const ResultColumnDesc kTraceStatsColumns[9];

// A two-dimensional trace is measured by rows, without the filter.
void TraceSelectionStats(const ArtifactFilterSettings* s, ZZTrace* trace, int start, int end,
                         CResultRecord* rec);
void TraceSelectionStats2D(ZZTrace* trace, int start, int end, CResultRecord* rec);
// Adds the columns to an empty table, then the row; false when the row was refused.
bool AddTraceStatsRow(CResultDoc& doc, const CResultRecord& rec);
