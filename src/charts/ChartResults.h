#pragma once
// The "Chart Results" table the charts' "=" writes to, and the profile chart
// that shows one row of a spectrum under a chart's cursor. Both are made on
// demand and held in the application context, in a pointer that their own
// closing clears.

#include <string>

class AppContext;
class C2DTrace;
class CdataVect;
class CdbDocument;
class CResultDoc;
class CResultRecord;
class ZchartDoc;
class ZZTrace;

// Appends the row, measured in the chart given, to the context's chart table, making the
// table with its nine columns when there is none. False when no table could be made or the
// row was refused.
bool AddChartResultRow(AppContext& context, const CResultRecord& record, const CdbDocument& measured);

// The chart that shows a spectrum's row (a live chart opened through the
// profile template). Its one trace is prepared from the spectrum and then
// refilled on every cursor move.
class ITraceProfile {
public:
    virtual ~ITraceProfile() = default;
    // A trace of the spectrum's sample type and row width (kept when it already
    // is one), its x axis in the spectrum's value units; its data, or null.
    // sourceView identifies the filling view: a chart view passes itself as its CView.
    virtual CdataVect* PrepareRowTrace(const void* sourceView, const std::string& name, C2DTrace* source) = 0;
    virtual CdataVect* GetTraceData() = 0;
    // The view that filled the profile last; null once that view has gone.
    virtual const void* SourceView() const = 0;
    // That view is closing: the profile keeps what it shows and waits for the next filler.
    virtual void ForgetSourceView() = 0;
    // The profile's trace (its data is GetTraceData()), null without one.
    virtual ZZTrace* ProfileTrace() = 0;
    virtual ZchartDoc& ProfileDocument() = 0;
    // Takes slot when it is free and clears it as the document goes; true when it holds it.
    virtual bool ClaimSlot(ITraceProfile*& slot) = 0;
};

// What a chart view hands the profile: itself, its document's title, its
// active trace and the row under its cursor (-1 when the cursor is off the trace).
struct TraceProfileSource {
    const void* view = nullptr;
    std::string chartTitle;
    ZZTrace* active = nullptr;
    int32_t row = -1;
};

// Prepares the context's profile trace from the active spectrum (nothing for a
// trace that is not one, or without a profile).
void AttachTraceProfile(AppContext& context, const TraceProfileSource& src);
// The row under the cursor into the context's profile: attaches first when another
// view filled it last or its length is not the row width. True when a row was
// copied (the caller updates the profile's views).
bool RefreshTraceProfile(AppContext& context, const TraceProfileSource& src);
// A chart view that goes: the context's profile no longer counts it as its filler,
// so a view made later at the same address still attaches afresh.
void ForgetTraceProfileSource(AppContext& context, const void* view);
