// After a scan or a recalculation: the velocity against the correlation limit, the
// velocity against the correlation, slope segments from the correlation peaks and the
// slope results table.

#include <algorithm>
#include <string>

#include "charts/ZliveChartDoc.h"
#include "charts/xychartdoc.h"
#include "linescan/LineScanResults.h"
#include "linescan/ZlineScanBaseDoc.h"
#include "platform/base/Log.h"
#include "platform/framework/DocTemplate.h"
#include "shell/DocumentOpeners.h"
#include "shell/Registrations.h"
#include "shell/ResultDoc.h"
#include "shell/ResultTables.h"
#include "signal/C2DTrace.h"
#include "signal/ZZTrace.h"

namespace {

// Show-state values passed to ShowFirstView and ShowChartWindow; kDouble is the type code
// PrepareTrace and NewTrace are given for the limit chart's traces.
constexpr int kHide = 0;
constexpr int kShowNormal = 1;
constexpr int32_t kDouble = 8;

// Columns of the slope velocity table: two texts, then six numeric columns that match the six
// values SendSlopeResults gives its record. They are added only when SendSlopeResults opens the
// table itself.
const ResultColumnDesc kSlopeColumns[] = {
    {0, 1, "filename", 40, 0, 0}, {1, 1, "trace", 40, 0, 0},   {2, 1, "line", 5, 5, 0},
    {3, 1, "x", 10, 7, 3},        {4, 1, "dx", 10, 7, 3},      {5, 1, "dy", 10, 7, 3},
    {6, 1, "velocity", 10, 7, 3}, {7, 1, "average", 10, 7, 3},
};

// The samples of a trace in storage order, as doubles.
std::vector<double> samples(const ZZTrace& t) {
    // Reads in storage order, not time order, so a wrapped trace comes back as its buffer lies. A
    // trace without data gives an empty vector.
    std::vector<double> out;
    if (t.data == nullptr) return out;
    out.resize(t.data->count);
    for (uint32_t i = 0; i < t.data->count; ++i)
        out[i] = t.data->getValue(i);
    return out;
}

// Opens a new untitled document through the template. A document of another type is closed again
// so no stray window stays open. Returns null for a null template, a failed open or the wrong
// type.
template <class Doc> Doc* openThrough(CDocTemplate* tmpl) {
    if (tmpl == nullptr) return nullptr;
    CDocument* doc = tmpl->OpenDocumentFile(std::string(), true);
    auto* typed = dynamic_cast<Doc*>(doc);
    if (typed == nullptr && doc != nullptr) doc->OnCloseDocument();
    return typed;
}

} // namespace

// Runs the outputs in a fixed order: limit chart, xy chart, Hough, correlation slopes. When both
// dohough and correl2velo are set, the correlation's segments are assigned last.
void ZlineScanBaseDoc::PostProcess() {
    if (settings.showcbvvcoef) CbvVsCorrelationLimit();
    if (settings.showcbvcorrel) {
        ShowCbvCorrelationChart();
        UpdateCbvCorrelationChart();
    }
    if (settings.dohough) {
        OnCalculateHough();
        HoughToSlopes();
    } else if (hough != nullptr) {
        // With Hough off, an accumulator left from an earlier pass is hidden rather than deleted.
        hough->hidden = true;
    }
    if (settings.correl2velo) CorrelationToSlopes();
}

void ZlineScanBaseDoc::CbvVsCorrelationLimit() {
    // The chart is opened once and kept in the registration slot; the title is set only when it is
    // made. If the open or the claim fails, nothing is drawn.
    Registrations& registered = registrationsOf(*this);
    DocumentOpeners& openers = openersOf(*this);
    if (registered.cbvLimitChart == nullptr) {
        ZliveChartDoc* chart = openThrough<ZliveChartDoc>(openers.profileTemplate);
        if (chart == nullptr || !chart->ClaimSlot(registered.cbvLimitChart)) return;
        chart->SetTitle("average cbv vs correlation limit " + GetTitle());
    }
    // Its traces are built here beyond the one a filler prepares, so the live chart itself.
    auto* held = dynamic_cast<ZliveChartDoc*>(registered.cbvLimitChart);
    // The slot may hold a chart of another type; then there is nothing to fill.
    if (held == nullptr) return;
    ZliveChartDoc& chart = *held;
    // Rebuilt only when both velocity traces exist; otherwise the chart is shown as it was left.
    if (traces.cbv != nullptr && traces.cbvUncut != nullptr) {
        // Clears the previous traces so that repeated calls do not pile up average, n, min and max
        // traces.
        chart.DeleteContents();
        constexpr int K = CbvLimitBins::kBins;
        int32_t count = K;
        CdataVect* a = chart.PrepareTrace(nullptr, &count, 250.0, "correlation limit", "average cbv", kDouble,
                                          traces.cbv->yUnits);
        ZZTrace* average = chart.trace();
        // The average gets the same 0.004 sample interval as the traces made below, so all four
        // line up bin for bin.
        if (a != nullptr && average != nullptr) {
            average->setSampleInterval(0.004);
            average->setScale(traces.cbv->yScale);
        }
        // Each extra trace has K doubles and shares the average's y scale and units, so min and
        // max plot on the average's axis. Returns null when NewTrace fails, and callers skip it.
        const auto make = [&](const char* name, COLORREF colour) {
            ZZTrace* t = chart.NewTrace(kDouble, K, false);
            if (t == nullptr) return t;
            t->setName(name);
            t->setXUnits("correlation");
            t->setSampleInterval(0.004);
            t->setColour(colour);
            if (average != nullptr) {
                t->setScale(average->yScale);
                t->setUnits(average->yUnits);
            }
            return t;
        };
        // The count overrides the shared scale and units and takes its own group, so it scales
        // apart from the velocities.
        ZZTrace* n = make("n", 0xFF00);
        if (n != nullptr) {
            n->setScale(1.0);
            n->setUnits("n");
            n->displayYScale = 0.1;
            n->yGroup = kCountGroup;
        }
        ZZTrace* lo = make("min", 0xFF);
        ZZTrace* hi = make("max", 0x00FF0000);
        if (traces.correlation != nullptr && traces.cbvUncut != nullptr) {
            // Bins the uncut velocity against the correlation row by row. Rows whose correlation
            // exceeds 1000 are counted in the top bin, and overRange tells how many.
            const CbvLimitBins bins = cbvLimitBins({samples(*traces.cbvUncut), samples(*traces.correlation)});
            if (bins.overRange > 0)
                LogPrintf("cbvvcoef: %i rows above a correlation of 1000 counted as 1000\n", bins.overRange);
            // Writes up to the shorter of the trace and the bin vector; samples beyond stay as
            // they were, and null traces are skipped.
            const auto put = [](ZZTrace* t, const std::vector<double>& v) {
                if (t == nullptr || t->data == nullptr) return;
                for (uint32_t k = 0; k < t->data->count && k < v.size(); ++k)
                    t->data->set(k, v[k]);
            };
            put(average, bins.average);
            put(n, bins.n);
            put(lo, bins.min);
            put(hi, bins.max);
        }
    }
    // Every trace on screen first: the scale given to the average's group then reaches its
    // min and max, and building them later would make the last of them the active trace.
    chart.UpdateAllViews(nullptr);
    chart.ActivateFirstTrace(false);
    chart.AutoScaleActiveTrace();
    chart.AutoScaleActiveTrace();
    chart.ShowFirstView(kShowNormal);
    // A second update shows the scale set by AutoScaleActiveTrace.
    chart.UpdateAllViews(nullptr);
}

// An existing chart is only shown again, not refilled. The claim must come before
// FillCbvCorrelationChart, which reads the chart from the registration slot.
void ZlineScanBaseDoc::ShowCbvCorrelationChart() {
    DocumentOpeners& openers = openersOf(*this);
    Registrations& registered = registrationsOf(*this);
    if (registered.xyChart != nullptr) {
        registered.xyChart->ShowChartWindow(kShowNormal);
        return;
    }
    xychartdoc* chart = openThrough<xychartdoc>(openers.xyChartTemplate);
    if (chart == nullptr || !chart->ClaimSlot(registered.xyChart)) return;
    chart->SetTitle("cbv vs correlation");
    FillCbvCorrelationChart();
    chart->AutoScaleActiveTrace();
}

// Leaves the correlation as trace 0 and the uncut velocity copy as trace 1.
// UpdateCbvCorrelationChart relies on exactly that order.
void ZlineScanBaseDoc::FillCbvCorrelationChart() {
    IXYChart* chart = registrationsOf(*this).xyChart;
    if (traces.correlation == nullptr || traces.cbvUncut == nullptr || chart == nullptr) return;
    chart->AddXYTrace(traces.correlation);
    if (ZZTrace* x = chart->TraceAt(0)) {
        x->setSampleInterval(0.0025);
        x->displayXScale = 0.005;
        x->setXUnits("correlation");
    }
    // The velocity is drawn as points, one per row, against the correlation.
    if (ZZTrace* copy = chart->AddPlainTrace(traces.cbvUncut)) {
        copy->showPoints = true;
        copy->hidden = false;
    }
    chart->chartDocument().UpdateAllViews(nullptr);
}

// Refreshes the data of the two traces in place rather than adding traces. The y scale and units
// come from cbv, not from the uncut copy.
void ZlineScanBaseDoc::UpdateCbvCorrelationChart() {
    IXYChart* chart = registrationsOf(*this).xyChart;
    if (traces.correlation == nullptr || traces.cbv == nullptr || traces.cbvUncut == nullptr ||
        chart == nullptr)
        return;
    ZZTrace* x = chart->TraceAt(0);
    ZZTrace* y = chart->TraceAt(1);
    if (x == nullptr || y == nullptr) return;
    x->copyDataFrom(*traces.correlation);
    y->copyDataFrom(*traces.cbvUncut);
    y->setScale(traces.cbv->yScale);
    y->setUnits(traces.cbv->yUnits);
    CDocument& document = chart->chartDocument();
    document.SetTitle("cbv v correlation - " + GetTitle());
    document.UpdateAllViews(nullptr);
    // Cleared so that the chart, refilled by code, is not treated as a user edit when it is
    // closed.
    document.SetModifiedFlag(false);
}

// The selection is dropped first, so it is cleared even when the traces are missing and the old
// segments stay.
void ZlineScanBaseDoc::CorrelationToSlopes() {
    if (!segments.Ensure()) return;
    selectedSegment = -1;
    if (traces.correllogram == nullptr || traces.scanTrace == nullptr || traces.correllogram->data == nullptr)
        return;
    if (traces.correlation == nullptr || traces.cbv == nullptr || traces.correlation->data == nullptr) return;
    CorrelationSlopesInput in;
    in.correlation = samples(*traces.correlation);
    in.velocity = samples(*traces.cbv);
    // Each row's time comes from the correlation trace, one entry per correlation sample.
    in.time.resize(in.correlation.size());
    for (uint32_t i = 0; i < in.time.size(); ++i)
        in.time[i] = traces.correlation->timeAt(i);
    in.velocityScale = traces.cbv->yScale;
    // The one-line correllogram holds shifts up to w - 1 either way of its zero column
    // (w = half the line's points), so the line is 2 w points long.
    const int32_t w = linescan::ZeroShiftColumn(int32_t(traces.correllogram->data->width)) + 1;
    in.lineLength = traces.scanTrace->yScale * 2 * w;
    in.rowInterval = traces.correllogram->sampleInterval;
    in.peakWindow = settings.correlpeakwindow;
    in.coeflimit = settings.coeflimit;
    const std::vector<SlopeSegment> found = correlationSlopes(in);
    // The segments found replace the table's contents.
    segments.Assign(found.data(), int(found.size()));
}

// Out-of-range indices and a null record are ignored. The texts are set even when the table does
// not exist, and the values only when it does.
void ZlineScanBaseDoc::FillSlopeRecord(int i, CResultRecord* record) const {
    if (record == nullptr || i < 0 || i >= segments.count()) return;
    record->m_text1 = GetTitle();
    if (traces.scanTrace != nullptr) record->m_text2 = traces.scanTrace->name;
    if (segments.exists()) fillSlopeValues(i, segments.at(i), *record);
}

// One row per segment, then a closing mean row. The record is reused, so texts and values carry
// over from row to row.
void ZlineScanBaseDoc::SendSlopeResults() {
    ResultTables& tables = resultTablesOf(*this);
    CResultRecord record;
    record.m_values.assign(6, 0.0);
    if (tables.slopeVelocityResults == nullptr) {
        tables.OpenSlopeVelocityResults();
        if (tables.slopeVelocityResults != nullptr)
            tables.slopeVelocityResults->AddColumns(int(std::size(kSlopeColumns)), kSlopeColumns);
    }
    for (int i = 0; i < segments.count(); ++i) {
        FillSlopeRecord(i, &record);
        if (tables.slopeVelocityResults != nullptr) tables.slopeVelocityResults->AddRow(record, *this);
    }
    // The closing row: the mean of the velocities; its texts are the last segment's.
    for (int k = 0; k < 5; ++k)
        record.m_values[size_t(k)] = 0.0;
    // Only the first six values are written; value 5 holds the mean of the segments' velocities.
    record.m_values[5] = meanSlopeVelocity(segments);
    if (tables.slopeVelocityResults != nullptr) tables.slopeVelocityResults->AddRow(record, *this);
}

// The record is grown to 20 values. Each FillSlopeRecord overwrites the last, so the per-segment
// values left are those of the last segment.
void ZlineScanBaseDoc::SlopeSummary(CResultRecord* record) const {
    if (record == nullptr) return;
    record->m_values.resize(20, 0.0);
    for (int i = 0; i < segments.count(); ++i)
        FillSlopeRecord(i, record);
    // Values 3 and 4 as a correlation record has them: the highest and the lowest velocity.
    for (int i = 0; i < segments.count(); ++i) {
        // The first segment seeds both extremes. Without segments, values 3 and 4 keep whatever
        // the record held.
        const double v = SlopeVelocity(segments.at(i));
        record->m_values[3] = i == 0 ? v : std::max(record->m_values[3], v);
        record->m_values[4] = i == 0 ? v : std::min(record->m_values[4], v);
    }
    record->m_values[7] = 0.0;
    // Value 5 holds the segment count, and the method value marks the record as Hough, not
    // correlation.
    record->m_values[5] = segments.count();
    record->m_values[kVelocityMethodValue] = kHoughMethod;
    // Without a segment there is no velocity, not a velocity of 0.
    record->m_values[2] = meanSlopeVelocity(segments);
}

// ---------------------------------------------------------------------------
// Window commands

void ZlineScanBaseDoc::OnCbvLimitWindow() {
    // Hiding only hides the first view; the chart stays registered and is rebuilt when shown
    // again. Only this setting's row is saved.
    settings.showcbvvcoef = !settings.showcbvvcoef;
    Registrations& registered = registrationsOf(*this);
    if (!settings.showcbvvcoef) {
        if (auto* chart = dynamic_cast<ZchartDoc*>(registered.cbvLimitChart)) chart->ShowFirstView(kHide);
    } else {
        CbvVsCorrelationLimit();
    }
    saveSettingRows(lineScanSettingsTable(), settings, {&LineScanSettings::showcbvvcoef});
    // Keeps the code-built chart from counting as modified.
    if (registered.cbvLimitChart != nullptr) registered.cbvLimitChart->chartDocument().SetModifiedFlag(false);
}

// The flag is saved before the window is shown, so the setting is stored even if opening the chart
// fails.
void ZlineScanBaseDoc::OnCbvCorrelationWindow() {
    settings.showcbvcorrel = !settings.showcbvcorrel;
    saveSettingRows(lineScanSettingsTable(), settings, {&LineScanSettings::showcbvcorrel});
    if (settings.showcbvcorrel)
        ShowCbvCorrelationChart();
    else if (IXYChart* chart = registrationsOf(*this).xyChart)
        chart->ShowChartWindow(kHide);
}
