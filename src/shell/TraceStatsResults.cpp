/*
 * Fills the statistics columns of a results record from a trace selection and appends the record
 * to a results document. Missing input or a failed allocation leaves the record untouched.
 */
#include "shell/TraceStatsResults.h"

#include <new>

#include "signal/TraceStats.h"
#include "signal/ZZTrace.h"

const ResultColumnDesc kTraceStatsColumns[9] = {
    {0, 1, "filename", 16, 0, 0}, {1, 1, "trace", 12, 0, 0},    {2, 1, "start", 9, 9, 3},
    {3, 1, "end", 9, 9, 3},       {4, 1, "average", 10, 10, 4}, {5, 1, "max", 10, 10, 4},
    {6, 1, "min", 10, 10, 4},     {7, 1, "% used", 8, 8, 1},    {8, 1, "Sum", 12, 12, 4},
};

namespace {

void store(const SelectionStats& st, CResultRecord* rec) {
    // Resizing to seven keeps values 0 and 1 if the caller set them first, and drops anything
    // beyond index 6.
    rec->m_values.resize(7);
    rec->m_values[2] = st.average;
    rec->m_values[3] = st.max;
    rec->m_values[4] = st.min;
    rec->m_values[5] = st.percentUsed;
    rec->m_values[6] = st.sum;
}

} // namespace

void TraceSelectionStats(const ArtifactFilterSettings* s, ZZTrace* trace, int start, int end,
                         CResultRecord* rec) {
    if (!trace || !rec) return;
    try {
        store(TraceSelectionStatsOf(s, *trace, start, end), rec);
    } catch (const std::bad_alloc&) {
        // no room for the values: the record stays as it was
    }
}

void TraceSelectionStats2D(ZZTrace* trace, int start, int end, CResultRecord* rec) {
    if (!trace || !rec) return;
    try {
        store(TraceSelectionStats2DOf(*trace, start, end), rec);
    } catch (const std::bad_alloc&) {
    }
}

bool AddTraceStatsRow(CResultDoc& doc, const CResultRecord& rec) {
    // Columns are added only to an empty table, so every later row lands under the same nine
    // columns. A table that already has other columns receives the row as it is.
    if (doc.ColumnCount() == 0) doc.AddColumns(9, kTraceStatsColumns);
    return doc.AddRow(rec);
}
