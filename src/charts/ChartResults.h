#pragma once
// The "Chart Results" table the charts' "=" writes to, and the profile chart
// that shows one row of a spectrum under a chart's cursor. Both are made on
// demand and held by the program, in a pointer that their own
// closing clears.

#include <cstdint>
#include <string>

#include "shell/Neighbours.h"

class ResultTables;
struct Registrations;
class CdbDocument;
class CResultDoc;
class CResultRecord;
class ZZTrace;

// Appends the row, measured in the chart given, to the program's chart table, making the
// table with its nine columns when there is none. False when no table could be made or the
// row was refused.
bool AddChartResultRow(ResultTables& tables, const CResultRecord& record, const CdbDocument& measured);

// What a chart view hands the profile: itself, its document's title, its
// active trace and the row under its cursor (-1 when the cursor is off the trace).
struct TraceProfileSource {
    const void* view = nullptr;
    std::string chartTitle;
    ZZTrace* active = nullptr;
    int32_t row = -1;
};

// Prepares the program's profile trace from the active spectrum (nothing for a
// trace that is not one, or without a profile).
void AttachTraceProfile(Registrations& registered, const TraceProfileSource& src);
// The row under the cursor into the program's profile: attaches first when another
// view filled it last or its length is not the row width. True when a row was
// copied (the caller updates the profile's views).
bool RefreshTraceProfile(Registrations& registered, const TraceProfileSource& src);
// A chart view that goes: the program's profile no longer counts it as its filler,
// so a view made later at the same address still attaches afresh.
void ForgetTraceProfileSource(Registrations& registered, const void* view);
