// The velocities of a line scan: the document hands its traces and settings to the
// correlation and Hough units and keeps what they find.

#include <algorithm>
#include <cmath>
#include <string>

#include "charts/ZchartDoc.h"
#include "imagecore/LineScanHough.h"
#include "linescan/LineScanResults.h"
#include "linescan/ZlineScanBaseDoc.h"
#include "platform/base/Log.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Frame.h"
#include "platform/framework/WinApp.h"
#include "shell/DocumentOpeners.h"
#include "shell/ResultDoc.h"
#include "signal/C2DTrace.h"
#include "signal/ZZTrace.h"

namespace {

// Trace codes handed to NewTrace and New2DTrace: kCodeDouble for the correlogram made in
// OnCorrelateTraces, kCode2DU16 for the Hough accumulators.
constexpr int32_t kCodeDouble = 8;
constexpr int32_t kCode2DU16 = 12;

// Yields 0 for a missing trace or missing data, so callers can pass the width on and let their own
// `w < 1` or `rhoMax < 1` checks stop the work.
int32_t widthOf(const C2DTrace* t) {
    return t != nullptr && t->data != nullptr ? int32_t(t->data->width) : 0;
}

// The rows of the Hough source, in the order its voting reads them (from its head,
// the oldest first), in which the one-line rows found the cells standing, with the
// rows straddling such a spell: the correllogram shares the velocity traces' head.
// Empty without a stop or a correllogram of the scan's rows.
std::vector<uint8_t> standingRows(const LineScanTraces& t, const C2DTrace& source,
                                  const LineScanCorrelationParams& pass) {
    // Without a velocity trace, a correllogram or source data, no row is marked, so the voting
    // reads every row.
    if (t.cbv == nullptr || t.cbv->data == nullptr || t.correllogram == nullptr ||
        t.correllogram->data == nullptr || source.data == nullptr)
        return {};
    const uint32_t rows = source.data->count;
    // The mapping below assumes all three share ring positions, so their row counts must agree.
    if (rows == 0 || t.correllogram->data->count != rows || t.cbv->data->count != rows) return {};
    // Passing the head as both first and last asks for the whole ring from the head, as
    // OnCalculateVelocity does.
    const auto head = int32_t(t.cbv->head % rows);
    const StillSpells still = oneLineStillSpells(t.correllogram, head, head, pass);
    // stood is indexed from the velocity head, so its size must equal the row count.
    if (still.spells == 0 || still.stood.size() != rows) return {};
    std::vector<uint8_t> out(rows, 0);
    // A source head past the ring is read as 0.
    const uint32_t from = source.head < rows ? source.head : 0;
    // stood[i] is ring row head+i, and out is indexed from the source's head; adding rows keeps
    // the sum non-negative before the modulo. Example: rows 10, head 3, from 7: i 0 lands at
    // (3+0+10-7)%10 = 6, since row 3 is six rows after row 7.
    for (uint32_t i = 0; i < rows; ++i)
        out[(uint32_t(head) + i + rows - from) % rows] = still.stood[i] != 0 ? 1 : 0;
    return out;
}

} // namespace

// Built afresh on each call from the current settings, lineWidth and lineDistance, so a changed
// setting applies at the next call.
LineScanCorrelationParams ZlineScanBaseDoc::correlationParams() const {
    return lineScanCorrelationParams(settings, lineWidth, lineDistance);
}

// Uses the stored thetaMin, which PrepareHoughTrace sets, so it reflects the last prepared
// accumulator.
HoughParams ZlineScanBaseDoc::houghParams() const {
    return lineScanHoughParams(settings, thetaMin);
}

// ---------------------------------------------------------------------------
// Correlation

void ZlineScanBaseDoc::CorrelateLine(int row) {
    // Needs the band, the scan trace and the correllogram; otherwise it does nothing.
    if (traces.scan2D == nullptr || traces.scanTrace == nullptr || traces.correllogram == nullptr) return;
    const LineScanCorrelationParams p = correlationParams();
    // The difference trace is sized to the correlation source's width before any row is
    // correlated; a missing source gives width 0.
    EnsureDifferenceTrace(widthOf(linescan::CorrelationSource(traces, p)));
    correlationState.reserve(size_t(widthOf(traces.scan2D)));
    linescan::CorrelateLine(traces, p, correlationState, row);
}

void ZlineScanBaseDoc::PerLineCorrelation(int row) {
    linescan::PerLineCorrelation(traces, correlationParams(), correlationState, row);
}

void ZlineScanBaseDoc::TwoLineCorrelation(int row1, int row2) {
    linescan::TwoLineCorrelation(traces, correlationParams(), correlationState, row1, row2);
}

void ZlineScanBaseDoc::RecalculateAll() {
    // While rows are recomputed, sampleperiod is 1 so that each AdvanceTraces call in the row loop
    // moves one row; it is restored at the end.
    const int32_t savedPeriod = sampleperiod;
    sampleperiod = 1;
    const LineScanCorrelationParams p = correlationParams();
    // Only the one-line method over a band gets PostProcess after the pass.
    const bool oneLine = settings.cbvmethod == 0 && traces.scan2D != nullptr;
    if (oneLine && traces.scanTrace != nullptr && traces.correllogram != nullptr) {
        // Made once here, so the rows below only fill it.
        EnsureDifferenceTrace(widthOf(linescan::CorrelationSource(traces, p)));
    }
    // A band that is no ring holds its head at its last row once a pass has walked it (a
    // saved scan opens so): the next pass would stop after one row. Its rows run from 0.
    const ZZTrace* rows = settings.cbvmethod == 2 ? traces.line1 : traces.scan2D;
    // Every trace with data is rewound, not only the band, so that all traces stay on the same
    // row.
    if (rows != nullptr && rows->wrap == 0)
        for (CObject* obj : content.traces)
            if (auto* t = static_cast<ZZTrace*>(obj); t != nullptr && t->data != nullptr) t->setHead(0);
    // Marks the next row as the first of a pass, so that state left by the previous pass does not
    // carry over.
    correlationState.firstLine = true;
    // Reserves the larger of the band width and twice noofpoints, which covers both the one-line
    // and the two-line work rows.
    correlationState.reserve(size_t(std::max(widthOf(traces.scan2D), 2 * p.noofpoints)));
    linescan::RecalculateRows(traces, p, correlationState, [this] { AdvanceTraces(false); });
    if (oneLine) PostProcess();
    sampleperiod = savedPeriod;
    UpdateAllViews(nullptr);
}

// ---------------------------------------------------------------------------
// Hough

void ZlineScanBaseDoc::PrepareHoughTrace(int w) {
    // Does nothing without scan data or with a source width below 1.
    if (traces.scanTrace == nullptr || traces.scanTrace->data == nullptr || w < 1) return;
    const int32_t rows = int32_t(traces.scanTrace->data->count);
    // A rhoMax below 1 means the rows and width allow no accumulator.
    const int32_t rhoMax = HoughRhoMax(rows, w);
    if (rhoMax < 1) return;
    // The first call creates and styles the accumulator; later calls only resize its rows and
    // restore its column count.
    if (hough == nullptr) {
        FlagsCleared cleared(flags);
        hough =
            static_cast<C2DTrace*>(New2DTrace(kCode2DU16, uint32_t(rhoMax), uint16_t(kHoughColumns), false));
        if (hough == nullptr) return;
        hough->setName("Hough");
        hough->intensityFullScale = 1000.0;
        hough->zoomStep = 1.25;
        hough->fullScaleMin = 10.0;
        hough->fullScaleMax = 51200.0;
        hough->setUnits("degrees");
        hough->yGroup = kHoughGroup;
        hough->setScale(1.0);
    } else {
        hough->resizedata(uint32_t(rhoMax));
        if (hough->data != nullptr && hough->data->width != kHoughColumns)
            hough->data->setWidth(kHoughColumns);
    }
    // Recomputed on every call from the scan's row interval and houghmin; houghParams and
    // houghGeometry read it afterwards.
    thetaMin = HoughThetaMin(traces.scanTrace->sampleInterval, settings.houghmin);
    // Both halves of the accumulator on one axis: the streak's angle runs on
    // through 90 degrees into the mirrored columns.
    const HoughAngleAxis axis = HoughAxis(thetaMin);
    hough->displayYScale = 90.0 / kHoughAngles;
    // A row value of 0 marks an empty row, so filling every row with a non-zero value makes all
    // accumulator rows count.
    if (hough->rowValues != nullptr) hough->rowValues->fill(axis.step * kHoughColumns);
    hough->setOffset(axis.first);
    hough->xUnits = traces.scanTrace->xUnits;
    // Spreads the scan's duration over rhoMax rows: 400 rows at 0.01 s with rhoMax 500 gives 0.008
    // s a row.
    hough->setSampleInterval(traces.scanTrace->sampleInterval * rows / rhoMax);
    hough->palette.SetType(1);
    hough->hidden = false;
    hough->setWrap(1);
}

void ZlineScanBaseDoc::HoughAccumulate(C2DTrace* source) {
    // Requires a prepared accumulator; rows where the cells stood are left out of the voting.
    if (hough == nullptr || source == nullptr || traces.scanTrace == nullptr) return;
    ::HoughAccumulate(*source, *hough, houghParams(), standingRows(traces, *source, correlationParams()));
}

// Dereferences the scan trace and its data without checking; both callers check them first.
HoughGeometry ZlineScanBaseDoc::houghGeometry(int32_t rhoMax, double angleMin) const {
    HoughGeometry g;
    g.scanRows = int32_t(traces.scanTrace->data->count);
    g.scanWidth = int32_t(traces.scanTrace->data->width);
    g.yScale = traces.scanTrace->yScale;
    g.dt = traces.scanTrace->sampleInterval;
    g.rhoMax = rhoMax;
    g.thetaMin = angleMin;
    // The rows the voting read: those this run left empty, or the cells stood in, weigh nothing.
    if (const C2DTrace* source = HoughSource(traces, correlationParams()))
        g.filled = HoughVotingRows(*source, standingRows(traces, *source, correlationParams()));
    return g;
}

void ZlineScanBaseDoc::HoughToSlopes() {
    // The selection is cleared even when the guard below returns.
    if (!segments.Ensure()) return;
    selectedSegment = -1;
    if (hough == nullptr || traces.scanTrace == nullptr || traces.scanTrace->data == nullptr ||
        hough->data == nullptr)
        return;
    // rhoMax is taken from the accumulator's current row count.
    const HoughGeometry g = houghGeometry(int32_t(hough->data->count), thetaMin);
    const std::vector<HoughSegment> found = HoughStreaks(*hough, houghParams(), g);
    // Cleared only after the streaks are found, so an early return above keeps the old segments.
    segments.Clear();
    for (const HoughSegment& h : found)
        segments.Append({h.x1, h.y1, h.x2, h.y2});
}

// Votes into a local accumulator with a trial minimum, leaving hough, thetaMin and the segments
// untouched.
std::vector<double> ZlineScanBaseDoc::HoughTrialVelocities(double trialHoughmin) const {
    C2DTrace* source = HoughSource(traces, correlationParams());
    if (source == nullptr || traces.scanTrace == nullptr || traces.scanTrace->data == nullptr) return {};
    // The accumulator is sized as PrepareHoughTrace would size it for this source.
    const int32_t rhoMax = HoughRhoMax(int32_t(traces.scanTrace->data->count), widthOf(source));
    if (rhoMax < 1) return {};
    C2DTrace votes(kCode2DU16, uint32_t(rhoMax), uint16_t(kHoughColumns));
    if (votes.data == nullptr || votes.rowValues == nullptr) return {};
    votes.rowValues->fill(1.0); // every row of the accumulator holds votes
    HoughParams p = houghParams();
    // Only the minimum angle differs from the document's Hough parameters.
    p.thetaMin = HoughThetaMin(traces.scanTrace->sampleInterval, trialHoughmin);
    ::HoughAccumulate(*source, votes, p, standingRows(traces, *source, correlationParams()));
    const HoughGeometry g = houghGeometry(rhoMax, p.thetaMin);
    std::vector<double> v;
    for (const HoughSegment& h : HoughStreaks(votes, p, g))
        v.push_back(h.velocity());
    return v;
}

double ZlineScanBaseDoc::SegmentCoverage() const {
    if (traces.scanTrace == nullptr || traces.scanTrace->data == nullptr) return 0.0;
    const double dt = traces.scanTrace->sampleInterval;
    const uint32_t rows = traces.scanTrace->data->count;
    // All rows count as filled unless the source reports which rows are filled. Example: 400 rows,
    // 300 filled, dt 0.01 s gives a 4 s scan with 3 s filled.
    double filled = rows;
    if (const C2DTrace* source = HoughSource(traces, correlationParams())) {
        const std::vector<uint8_t> f = HoughFilledRows(*source);
        if (!f.empty()) filled = double(std::count(f.begin(), f.end(), uint8_t(1)));
    }
    std::vector<SlopeSegment> all;
    for (int i = 0; i < segments.count(); ++i)
        all.push_back(segments.at(i));
    return slopeCoverage(all, rows * dt, filled * dt);
}

// The accumulator is prepared before the voting, which needs it; the views are updated even when
// there is no source.
void ZlineScanBaseDoc::OnCalculateHough() {
    C2DTrace* source = HoughSource(traces, correlationParams());
    if (source != nullptr) {
        PrepareHoughTrace(widthOf(source));
        HoughAccumulate(source);
    }
    UpdateAllViews(nullptr);
}

// ---------------------------------------------------------------------------
// Commands

void ZlineScanBaseDoc::OnCalculateVelocity() {
    // Method 0 needs the band and the scan trace, method 2 needs both lines, and any other method
    // has no source.
    const bool oneLine = settings.cbvmethod == 0;
    const bool source = oneLine
                            ? traces.scan2D != nullptr && traces.scanTrace != nullptr
                            : settings.cbvmethod == 2 && traces.line1 != nullptr && traces.line2 != nullptr;
    std::string text;
    if (!source) {
        text = oneLine ? "no scan to calculate a velocity from"
                       : "no two lines to correlate with the calculation parameters' method";
    } else {
        // The traces are recomputed whole before the record reads them.
        RecalculateAll();
        if (traces.cbv == nullptr || traces.cbv->data == nullptr) {
            text = "no velocity trace to calculate into";
        } else {
            // The whole scan, as its chart shows it: a stored scan has no status line of its own.
            CResultRecord record;
            const int32_t head = int32_t(traces.cbv->head);
            fillVelocityRecord(*traces.cbv, traces.correlation, head, head, settings.coeflimit, record);
            text = "velocity " + recordVelocityText(record);
        }
    }
    // The same text goes to the log and, when there is a main window, to its status line.
    LogPrintf("linescan %s: %s\n", GetTitle().c_str(), text.c_str());
    if (CMDIFrameWnd* frame = AfxGetMainWnd()) frame->SetMessageText(GetTitle() + ": " + text);
}

void ZlineScanBaseDoc::OnUpdateCalculateVelocity(CCmdUI* cmd) {
    // Enabled on the traces alone; OnCalculateVelocity still checks the method and reports what is
    // missing.
    cmd->Enable(traces.scanTrace != nullptr || (traces.line1 != nullptr && traces.line2 != nullptr));
}

void ZlineScanBaseDoc::OnCorrelateTraces() {
    ZZTrace* a = nullptr;
    ZZTrace* b = nullptr;
    // Two traces are picked in turn; cancelling either one ends the command.
    if (!SelectTrace(nullptr, &a) || !SelectTrace(nullptr, &b)) return;
    if (a == nullptr || b == nullptr || a->data == nullptr || b->data == nullptr) return;
    // The lag count is half the shorter trace: traces of 100 and 80 points give 40 lags.
    const uint32_t m = std::min(a->data->count, b->data->count);
    const int32_t lags = int32_t(m / 2);
    ZZTrace* out = nullptr;
    {
        FlagsCleared cleared(flags);
        // At least one point, so a trace exists even when there are no lags; the correlogram is
        // filled only when lags > 0.
        out = NewTrace(kCodeDouble, uint32_t(std::max(lags, 1)), false);
    }
    if (out == nullptr || out->data == nullptr) return;
    out->data->cursor = 0;
    if (lags > 0) a->data->correlogram(0, b->data, 0, out->data, lags, false);
    out->setSampleInterval(a->sampleInterval);
    UpdateAllViews(nullptr);
}

// Opens an empty chart document from the chart template, files it with this document and copies
// the scan trace into it; each failure returns nullptr.
ZchartDoc* ZlineScanBaseDoc::OpenScanInReview(ZZTrace** copy) {
    DocumentOpeners& openers = openersOf(*this);
    if (traces.scanTrace == nullptr || openers.chartTemplate == nullptr) return nullptr;
    auto* review = dynamic_cast<ZchartDoc*>(openers.chartTemplate->OpenDocumentFile(std::string(), true));
    if (review == nullptr) return nullptr;
    review->DeriveFrom(*this);
    ZZTrace* made = review->AddTraceCopy(traces.scanTrace, true);
    if (made == nullptr) return nullptr;
    // The out parameter is optional and is set only when the copy exists.
    if (copy != nullptr) *copy = made;
    return review;
}
