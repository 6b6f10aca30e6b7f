/*
 * Keeps one trace that another window rewrites whenever it has new samples, and shows it in the
 * chart. PrepareTrace reuses, resizes or makes that trace for a given count and refits every
 * view's time axis when the covered x span changes; PrepareRowTrace instead remakes it whenever
 * one row of a 2D source has another width or element type. The document watches the chart's trace
 * list, so m_trace is cleared when its trace is removed by any path, and DeleteContents clears it
 * before the base deletes the traces.
 */
#include "charts/ZliveChartDoc.h"

#include <cmath>

#include "platform/framework/WindowPlacement.h"
#include "signal/C2DTrace.h"
#include "signal/CdataVect.h"
#include "signal/ZZTrace.h"

IMPLEMENT_DYNCREATE(ZliveChartDoc, ZchartDoc)

ZliveChartDoc::ZliveChartDoc() {
    // Registered so OnTraceRemoved can clear m_trace; the destructor unregisters so the watcher
    // list never keeps this object after it goes.
    addTraceWatcher(this);
}

ZliveChartDoc::~ZliveChartDoc() {
    removeTraceWatcher(this);
}

void ZliveChartDoc::ShowChartWindow() {
    ShowFirstView(WindowPlacement::SW_SHOWNORMAL);
    BringToFront();
}

bool ZliveChartDoc::OnNewDocument() {
    if (!ZchartDoc::OnNewDocument()) return false;
    // Assigned, not OR-ed: any flags the base set here are replaced by these two.
    flags = kNoCutPaste | kSaveWritesCopy;
    return true;
}

void ZliveChartDoc::DeleteContents() {
    // Cleared before the base deletes the traces, so m_trace never points at a freed trace.
    m_trace = nullptr;
    ZchartDoc::DeleteContents();
}

void ZliveChartDoc::OnTraceRemoved(ZZTrace* trace) {
    if (trace == m_trace) m_trace = nullptr;
}

namespace {

// The stretch of x a trace's samples cover; 0 without a trace.
double spanOf(const ZZTrace* trace) {
    if (trace == nullptr || trace->data == nullptr) return 0.0;
    // E.g. 1000 samples at an interval of 0.01 span 10.0.
    return double(trace->data->count) * trace->sampleInterval;
}

} // namespace

void ZliveChartDoc::AutoScaleActiveTrace() {
    // The time axis is fitted first, then the values are scaled.
    ZchartDoc::FitTimeAxis();
    ZchartDoc::AutoScaleActiveTrace();
}

CdataVect* ZliveChartDoc::PrepareTrace(CView* source, int32_t* count, double interval,
                                       const std::string& xUnits, const std::string& name, int32_t type,
                                       const std::string& yUnits) {
    m_sourceView = source;
    // A zero or negative request asks for an empty trace.
    const uint32_t wanted = *count > 0 ? uint32_t(*count) : 0;
    // Compared with the span after the update (below) to decide whether the views are refitted.
    const double before = spanOf(m_trace);
    {
        // The trace is made or resized only inside this block, while the guard `cleared` lives.
        FlagsCleared cleared(flags);
        if (m_trace != nullptr) {
            // Same length keeps the trace and its samples untouched, so repeated calls cost
            // nothing.
            if (m_trace->data == nullptr || m_trace->data->count != wanted) m_trace->resizedata(wanted);
        } else {
            m_trace = NewTrace(type, wanted, false);
        }
    }
    if (m_trace != nullptr) {
        // The display scale follows only a change of x units: e.g. interval 0.01 gives 100, while
        // 0 gives infinity and a negative interval a negative scale, both skipped.
        if (m_trace->xUnits != xUnits) {
            m_trace->setXUnits(xUnits);
            // A zero interval has no scale to show it at: the trace keeps its own.
            if (const double scale = 1.0 / interval; std::isfinite(scale) && scale > 0.0)
                m_trace->displayXScale = scale;
        }
        m_trace->setSampleInterval(interval);
        m_trace->setUnits(yUnits);
        m_trace->setName(name);
        *count = m_trace->data != nullptr ? int32_t(m_trace->data->count) : 0;
    }
    UpdateAllViews(nullptr);
    // A profile of 48 samples on an axis of 1300 would fill a corner of the chart: a new
    // length (a new line, another image) is shown whole. The same length keeps the user's zoom.
    if (spanOf(m_trace) != before)
        for (IChartView* view : chartViews())
            view->FitTimeAxis();
    // Null when no trace could be made.
    return GetTraceData();
}

CdataVect* ZliveChartDoc::PrepareRowTrace(CView* source, const std::string& name, const C2DTrace& source2D) {
    m_sourceView = source;
    if (source2D.data == nullptr) return nullptr;
    const uint32_t width = source2D.data->width;
    const int32_t type = source2D.sampleType();
    {
        FlagsCleared cleared(flags);
        // Replaced, not resized, when either the width or the element type differs; a matching
        // trace is reused.
        if (m_trace == nullptr || m_trace->data == nullptr || m_trace->data->count != width ||
            m_trace->sampleType() != type) {
            if (m_trace != nullptr) DeleteTrace(m_trace, false);
            m_trace = NewTrace(type, width, false);
        }
    }
    if (m_trace != nullptr) {
        // Axis settings are copied only when the units change, so an unchanged axis keeps any
        // scales set since; e.g. intensityFullScale 4096 gives displayYScale 16.
        if (m_trace->xUnits != source2D.yUnits) {
            m_trace->setXUnits(source2D.yUnits);
            m_trace->displayXScale = source2D.displayYScale;
            m_trace->setSampleInterval(source2D.yScale);
            m_trace->displayYScale = source2D.intensityFullScale / 256.0;
        }
        m_trace->setName(name);
    }
    UpdateAllViews(nullptr);
    return GetTraceData();
}

CdataVect* ZliveChartDoc::PrepareRowTrace(const void* sourceView, const std::string& name, C2DTrace* source) {
    if (source == nullptr) return nullptr;
    // Only the pointer's constness is removed; the profile interface passes the CView as an opaque
    // pointer.
    return PrepareRowTrace(static_cast<CView*>(const_cast<void*>(sourceView)), name, *source);
}

CdataVect* ZliveChartDoc::GetTraceData() const {
    return m_trace != nullptr ? m_trace->data : nullptr;
}
