#include "linescan/ZlineScanDoc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "linescan/LineScanResults.h"
#include "platform/base/Log.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/Document.h"
#include "platform/framework/Frame.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/Ui.h"
#include "platform/framework/WinApp.h"
#include "platform/framework/WindowPlacement.h"
#include "platform/profile/SettingsRegistry.h"
#include "shell/InputDlg.h"
#include "shell/Registrations.h"
#include "shell/ResultDoc.h"
#include "shell/res/commands.h"
#include "signal/C2DTrace.h"
#include "signal/ZZTrace.h"

IMPLEMENT_DYNCREATE(ZlineScanDoc, ZlineScanBaseDoc)

BEGIN_MESSAGE_MAP(ZlineScanDoc, ZlineScanBaseDoc)
ON_COMMAND(ID_SETTINGS_SAMPLE_RATE, OnSetSampleRate)
ON_COMMAND(ID_SETTINGS_SUBTRACT_SCANS, OnSubtractScans)
ON_UPDATE_COMMAND_UI(ID_SETTINGS_SUBTRACT_SCANS, OnUpdateSubtractScans)
ON_COMMAND(ID_SETTINGS_CALCULATE_CBV, OnCalculateCbv)
ON_UPDATE_COMMAND_UI(ID_SETTINGS_CALCULATE_CBV, OnUpdateCalculateCbv)
END_MESSAGE_MAP()

namespace {

using R = SettingRule;
constexpr SettingEntry<LiveLineScanSettings> kRows[] = {
    {"linescan", "sampleperiod", &LiveLineScanSettings::sampleperiod},
    {"linescan", "subtracting", &LiveLineScanSettings::subtracting},
    {"linescan", "NoPtsToSample", &LiveLineScanSettings::NoPtsToSample},
    {"linescan", "cbvON", &LiveLineScanSettings::cbvON},
};

constexpr uint32_t kCopyOnSave = 8;

// out := a - b + 128 element by element, kept to 16 bits: a still image gives 128.
void subtractInto(const Cubyte2Vect& a, const Cubyte2Vect& b, Cubyte2Vect& out, uint32_t n) {
    const uint16_t* pa = a.elements;
    const uint16_t* pb = b.elements;
    uint16_t* po = out.elements;
    for (uint32_t i = 0; i < n; ++i)
        po[i] = uint16_t(pa[i] - pb[i] + 128);
}

void copyValues(const Cubyte2Vect& from, Cubyte2Vect& to, uint32_t n) {
    std::copy_n(from.elements, n, to.elements);
}

// The subtract mode's step on one line: the difference to the line two commits back, which
// is the same field of the previous frame. The difference vector holds the result.
void subtractStep(Cubyte2Vect& sample, Cubyte2Vect& previous, Cubyte2Vect& previous2nd, Cubyte2Vect& diff) {
    const uint32_t n = std::min({sample.count, previous.count, previous2nd.count, diff.count});
    subtractInto(sample, previous2nd, diff, n);
    copyValues(previous, previous2nd, n);
    copyValues(sample, previous, n);
}

double meanOf(const Cubyte2Vect& v) {
    return v.count > 0 ? v.mean() : 0.0;
}

} // namespace

SettingsTable<LiveLineScanSettings> liveLineScanSettingsTable() {
    return kRows;
}

namespace {
const SettingsRegistrar kRegistered("liveLineScanSettingsTable", liveLineScanSettingsTable);
} // namespace

ZlineScanDoc* liveLineScanDoc(const Registrations& registered) {
    return dynamic_cast<ZlineScanDoc*>(registered.liveLineScan);
}

ZlineScanDoc::ZlineScanDoc() = default;

ZlineScanDoc::~ZlineScanDoc() = default;

bool ZlineScanDoc::OnNewDocument() {
    // Claimed here, not as it is made: its template hands it the context only after that.
    if (!m_liveClaim.take(registrationsOf(*this).liveLineScan, this)) return false;
    if (!ZlineScanBaseDoc::OnNewDocument()) return false;
    flags = kCopyOnSave;
    LiveLineScanSettings s;
    const LiveLineScanSettings defaults{sampleperiod, false, NoPtsToSample, true};
    loadSettings(liveLineScanSettingsTable(), s, defaults);
    sampleperiod = std::max(s.sampleperiod, 1);
    subtracting = s.subtracting;
    const int32_t rows = std::clamp(s.NoPtsToSample, 1, kMaxLiveScanRows);
    if (rows != s.NoPtsToSample)
        LogPrintf("linescan: NoPtsToSample %d from the settings taken as %d\n", s.NoPtsToSample, rows);
    SetNoPtsToSample(rows);
    cbvON = s.cbvON;
    SetTitle(LoadStringText(11046));
    EnsureVelocityTraces();
    return true;
}

void ZlineScanDoc::saveLiveSettings() const {
    LiveLineScanSettings s{sampleperiod, subtracting, NoPtsToSample, cbvON};
    saveSettings(liveLineScanSettingsTable(), s);
}

double ZlineScanDoc::rowInterval(double fieldInterval) const {
    const double dt = sampleperiod * fieldInterval;
    return settings.useinterlace ? dt : 2.0 * dt;
}

// ---------------------------------------------------------------------------
// Setup

void ZlineScanDoc::takeOwner(CView* view) {
    ownerView = view;
    // The scan is made from what that view shows: saved beside its file, filed with it.
    if (view != nullptr && view->GetDocument() != nullptr) DeriveFrom(*view->GetDocument());
}

Cubyte2Vect* ZlineScanDoc::SetupLineScan(CView* view, int n, int width, double fieldInterval, double scale,
                                         const std::string& units, const std::string& title) {
    if (!mayOwn(view) || n < 1 || width < 1 || settings.cbvmethod == 2) return nullptr;
    {
        FlagsCleared cleared(flags);
        const double dt = rowInterval(fieldInterval);
        takeOwner(view);
        lineWidth = width;
        for (ZZTrace** line : {&traces.line1, &traces.line2}) {
            if (*line != nullptr) DeleteTrace(*line, true);
            *line = nullptr;
        }
        const uint32_t values = uint32_t(width) * uint32_t(n);
        for (Cubyte2Vect* v : {&sample1, &previous1, &previous2nd1, &difference1})
            v->setCount(values);
        EnsureScanTraces(n);
        if (cbvON) EnsureCorrelogramTrace(linescan::OneLineCorrellogramWidth(n));
        if (traces.scanTrace != nullptr) {
            LineScanCorrelationParams p = correlationParams();
            if (C2DTrace* source = linescan::CorrelationSource(traces, p); source != nullptr && source->data)
                EnsureDifferenceTrace(int(source->data->width));
        }
        for (C2DTrace* t : {traces.scan2D, traces.difference, traces.scanTrace}) {
            if (t == nullptr) continue;
            t->yScale = scale;
            t->yUnits = units;
            t->displayYScale = scale;
        }
        if (traces.scanTrace != nullptr) traces.scanTrace->setName(title);
        SetSampleInterval(dt);
        DeleteAllSegments();
        // The velocity's work rows are sized here, so committing a field allocates nothing.
        correlationState = LineScanCorrelationState{};
        correlationState.reserve(size_t(values));
        correlationState.background.reserve(size_t(values));
        correlationState.firstLine = true;
    }
    return &sample1;
}

void ZlineScanDoc::SetupTwoLineScan(CView* view, int nFirst, int nSecond, double fieldInterval,
                                    double distance, const std::string& units, const std::string&) {
    if (!mayOwn(view) || nFirst < 1 || nSecond < 1 || settings.cbvmethod != 2) return;
    takeOwner(view);
    {
        FlagsCleared cleared(flags);
        const double dt = rowInterval(fieldInterval);
        if (traces.scanTrace != nullptr) DeleteTrace(traces.scanTrace, true);
        traces.scanTrace = nullptr;
        for (Cubyte2Vect* v : {&sample1, &previous1, &previous2nd1, &difference1})
            v->setCount(uint32_t(lineWidth) * uint32_t(nFirst));
        for (Cubyte2Vect* v : {&sample2, &previous2, &previous2nd2, &difference2})
            v->setCount(uint32_t(lineWidth) * uint32_t(nSecond));
        const double fps = CameraFrameRate();
        int index = 0;
        for (ZZTrace** line : {&traces.line1, &traces.line2}) {
            if (*line == nullptr) *line = NewTrace(8, uint32_t(std::max(NoPtsToSample, 1)), false);
            ZZTrace* t = *line;
            const char* name = index++ == 0 ? "line1" : "line2";
            if (t == nullptr) continue;
            t->setName(name);
            if (fps > 0.0 && std::isfinite(fps)) t->displayXScale = 1.0 / fps;
            t->setWrap(1);
            t->yGroup = kLineGroup;
            if (traces.scan2D != nullptr) t->setHead(traces.scan2D->head);
        }
        if (cbvON) EnsureCorrelogramTrace(linescan::TwoLineCorrellogramWidth(settings.noofpoints));
        lineDistance = distance;
        if (traces.correllogram != nullptr) {
            traces.correllogram->yUnits = "s/" + units;
            traces.correllogram->yScale = 1.0;
            traces.correllogram->displayYScale = distance != 0.0 ? dt / distance : 0.0;
            traces.correllogram->yGroup = kTwoLineCorrelogramGroup;
        }
        SetSampleInterval(dt);
        correlationState = LineScanCorrelationState{};
        correlationState.reserve(size_t(std::max(settings.noofpoints, 1)) * 2);
        correlationState.firstLine = true;
    }
    UpdateAllViews(nullptr);
}

// ---------------------------------------------------------------------------
// Fields as they come

Cubyte2Vect* ZlineScanDoc::SkipFields(int nFields) {
    if (!running) return nullptr;
    // AdvanceTraces counts fields against sampleperiod itself, so each skipped field is one
    // call: nFields / sampleperiod calls would leave the rows behind the markers' shift.
    // More than the ring holds only empties it once more.
    const int64_t ring = int64_t(std::max(NoPtsToSample, 1)) * std::max(sampleperiod, 1);
    const int64_t k = std::min<int64_t>(std::max(nFields, 0), ring);
    for (int64_t i = 0; i < k; ++i)
        AdvanceTraces(true);
    if (const ZZTrace* first = firstTrace()) {
        const double shift = first->sampleInterval * nFields / std::max(sampleperiod, 1);
        content.markers.ShiftPositions(-shift);
        // The run's start moves with the markers.
        runSeconds += shift;
    }
    return &sample1;
}

Cubyte2Vect* ZlineScanDoc::AddSampledLines(int nFields) {
    if (!running || content.traces.GetSize() == 0) return nullptr;
    newSetup = false;
    if (settings.cbvmethod != 2) {
        if (traces.scanTrace != nullptr) commitOneLine();
    } else if (traces.line1 != nullptr && traces.line2 != nullptr) {
        commitTwoLines();
    }
    AdvanceTraces(false);
    const ZZTrace* first = firstTrace();
    const double shift = first != nullptr ? first->sampleInterval * nFields / std::max(sampleperiod, 1) : 0.0;
    content.markers.ShiftPositions(-shift);
    runSeconds += shift;
    for (CView* view : views())
        if (auto* monitor = dynamic_cast<ILineScanMonitorView*>(view)) monitor->AdvanceLiveScroll(shift);
    return &sample1;
}

void ZlineScanDoc::commitOneLine() {
    C2DTrace* band = traces.scan2D != nullptr ? traces.scan2D : traces.scanTrace;
    if (band == nullptr || band->data == nullptr) return;
    const int32_t r = int32_t(band->head);
    const uint32_t w = band->data->width;
    band->rowValues->set(uint32_t(r), double(w / uint32_t(std::max(lineWidth, 1))));
    auto* row = static_cast<uint16_t*>(band->data->getAddress(uint32_t(r)));
    const Cubyte2Vect* source = &sample1;
    if (subtracting) {
        subtractStep(sample1, previous1, previous2nd1, difference1);
        source = &difference1;
    }
    std::copy_n(source->elements, std::min(w, source->count), row);
    if (cbvON) CorrelateLine(int(r));
}

void ZlineScanDoc::commitTwoLines() {
    const uint32_t r1 = traces.line1->head, r2 = traces.line2->head;
    if (subtracting) {
        subtractStep(sample1, previous1, previous2nd1, difference1);
        subtractStep(sample2, previous2, previous2nd2, difference2);
        traces.line1->data->set(r1, meanOf(difference1));
        traces.line2->data->set(r2, meanOf(difference2));
    } else {
        traces.line1->data->set(r1, meanOf(sample1));
        traces.line2->data->set(r2, meanOf(sample2));
    }
    if (cbvON) {
        TwoLineCorrelation(int(r1), int(r2));
        correlationState.firstLine = false;
    }
}

// ---------------------------------------------------------------------------
// What the video measurements ask

void ZlineScanDoc::ShowVelocityResult(CResultRecord* record) {
    if (record == nullptr) return;
    VelocityResolution r;
    if (settings.dohough) {
        SlopeSummary(record);
        // The segments' velocities are in the scan's units a second, as cbv's.
        if (traces.cbv != nullptr) record->m_text3 = traces.cbv->yUnits;
        // The segments' mean is in the scan's units: a point is yScale of them.
        const double yScale =
            traces.scanTrace != nullptr && traces.scanTrace->yScale != 0.0 ? traces.scanTrace->yScale : 1.0;
        const double dt = traces.scanTrace != nullptr ? traces.scanTrace->sampleInterval : 0.0;
        const int32_t points = traces.scanTrace != nullptr && traces.scanTrace->data != nullptr
                                   ? int32_t(traces.scanTrace->data->width)
                                   : 0;
        // In time order, by their centres: a flow that turned has its streaks one way, then the other.
        std::vector<std::pair<double, double>> streaks;
        for (int i = 0; i < segmentCount(); ++i) {
            const SlopeSegment& g = segments.at(i);
            streaks.emplace_back(g.x1 + g.x2, SlopeVelocity(g) / yScale);
        }
        std::sort(streaks.begin(), streaks.end());
        std::vector<double> velocities;
        HoughScanEvidence scan;
        for (const auto& streak : streaks) {
            velocities.push_back(streak.second);
            scan.centres.push_back(0.5 * streak.first);
        }
        // The time from the first filled row to the last, each row at its own time.
        if (const C2DTrace* source = HoughSource(traces, correlationParams())) {
            const std::vector<uint8_t> filled = HoughFilledRows(*source);
            const auto first = std::find(filled.begin(), filled.end(), uint8_t(1));
            const auto last = std::find(filled.rbegin(), filled.rend(), uint8_t(1));
            const double rows = source->data != nullptr ? double(source->data->count) : 0.0;
            scan.from = filled.empty() ? 0.0 : double(first - filled.begin()) * dt;
            scan.to = filled.empty() ? (rows - 1) * dt : double(filled.rend() - last - 1) * dt;
        }
        scan.trial = [&](double m) {
            std::vector<double> v = HoughTrialVelocities(m);
            for (double& x : v)
                x /= yScale;
            return v;
        };
        const double coverage = SegmentCoverage();
        if (!velocities.empty())
            r = houghSegmentsResolution(velocities, coverage, dt, thetaMin, points, yScale, scan);
        else
            r = slowHoughResolution(settings.houghmin, dt, points, scan.trial);
        // The scan's own rows, correlated before the streaks were voted, show where the cells stood.
        if (r.verdict == VelocityVerdict::velocity || r.verdict == VelocityVerdict::reverses) {
            const int32_t head = traces.cbv != nullptr ? int32_t(traces.cbv->head) : 0;
            const StillSpells still =
                oneLineStillSpells(traces.correllogram, head, head, correlationParams());
            r.pattern.stops = still.spells;
            r.pattern.stillSeconds = still.stillRows * dt;
        }
        const bool fewStreaks = !velocities.empty() && r.verdict != VelocityVerdict::reverses &&
                                !houghSegmentsEnough(velocities.size(), coverage);
        if (fewStreaks)
            LogPrintf("linescan %s: %zu Hough streaks over %.0f %% of the scan are too few for a velocity\n",
                      GetTitle().c_str(), velocities.size(), 100 * coverage);
        // Streaks both ways, a way of which Hough does not resolve: one line tells each way.
        FlowPattern ways;
        const bool turned = r.verdict == VelocityVerdict::belowResolution &&
                            r.setting == ResolvingSetting::oneLine &&
                            flowReverses(velocities, 1.0, 0.0, kHoughWaySegments, &ways);
        // No streak at any minimum: whether the scan's rows move at all. Too few streaks,
        // or a turn: the gap at which one line measures them.
        if ((r.verdict == VelocityVerdict::none || fewStreaks || turned) && traces.scanTrace != nullptr) {
            const LineScanCorrelationParams p = correlationParams();
            if (const C2DTrace* source = linescan::CorrelationSource(traces, p)) {
                const VelocityResolution moving = movingScanResolution(
                    settings.gap, [&](int32_t g) { return oneLineTrial(*source, p, g, dt); });
                if (!(fewStreaks || turned) || moving.verdict == VelocityVerdict::belowResolution) r = moving;
            }
        }
    } else {
        if (traces.cbv == nullptr || traces.cbv->data == nullptr) return;
        CWaitCursor wait;
        int32_t first = int32_t(traces.cbv->head), last = int32_t(traces.cbv->head);
        if (ILineScanMonitorView* view = firstMonitorView()) {
            int32_t from = 0, to = 0;
            if (view->VelocitySelection(traces.cbv, &from, &to)) first = from, last = to;
        }
        r = correlationVelocity(first, last, true, *record);
    }
    addResolution(r, *record);
    // Said where the user looks, not only in the velocity's place: a number not given, or
    // how the flow went besides it.
    const std::string text = velocityNote(r, record->m_text3);
    if (text.empty()) return;
    const bool below = r.verdict == VelocityVerdict::belowResolution;
    LogPrintf("linescan %s: %s%s\n", GetTitle().c_str(), below ? "the velocity is " : "", text.c_str());
    if (CMDIFrameWnd* frame = AfxGetMainWnd())
        frame->SetMessageText(GetTitle() + (below ? ": velocity " : ": ") + text);
}

VelocityResolution ZlineScanDoc::correlationVelocity(int32_t first, int32_t last, bool trials,
                                                     CResultRecord& record) const {
    if (settings.cbvmethod == 2) {
        // Rows far off the rest read a stop lined up in both lines, not a transit.
        fillVelocityRecord(*traces.cbv, traces.correlation, first, last, settings.coeflimit, record,
                           twoLineStrayRows(*traces.cbv, first, last));
        return twoLineResolution(correlationState.tally, settings.noofpoints, *traces.cbv, first, last,
                                 trials ? TwoLineLines{traces.line1, traces.line2, settings.coeflimit}
                                        : TwoLineLines{});
    }
    // The rows of a stop, and those straddling one, are no part of the velocity: found
    // once, for the record and the verdict.
    const LineScanCorrelationParams pass = correlationParams();
    const StillSpells still = oneLineStillSpells(traces.correllogram, first, last, pass);
    fillVelocityRecord(*traces.cbv, traces.correlation, first, last, pass.coeflimit, record, still.stood);
    return oneLineResolution(*traces.cbv, traces.correllogram, first, last, traces.cbv->sampleInterval, pass,
                             still);
}

std::string ZlineScanDoc::LiveVelocityText(double seconds) const {
    const ZZTrace* cbv = traces.cbv;
    if (!runBegun || cbv == nullptr || cbv->data == nullptr || cbv->data->count == 0) return std::string();
    const uint32_t size = cbv->data->count;
    const double dt = cbv->sampleInterval;
    if (!(dt > 0.0) || !std::isfinite(dt)) return std::string();
    // The rows the run committed, at most the ring, and of those the last `seconds`' worth.
    const double rows = std::min({std::round(runSeconds / dt), std::round(seconds / dt), double(size)});
    if (!(rows >= 1.0)) return std::string();
    const auto k = uint32_t(rows);
    // The head is the row the next field fills: the newest row is the one before it.
    const auto last = int32_t(cbv->head % size);
    const auto first = int32_t((cbv->head + size - k % size) % size);
    CResultRecord record;
    addResolution(correlationVelocity(first, last, false, record), record);
    return recordVelocityText(record);
}

bool ZlineScanDoc::StartMonitor(IChartView* view) {
    if (!ZlineScanBaseDoc::StartMonitor(view)) return false;
    runSeconds = 0.0;
    runBegun = true;
    return true;
}

double ZlineScanDoc::RunStartTime() const {
    const ZZTrace* first = firstTrace();
    if (!runBegun || first == nullptr || first->data == nullptr) return 0.0;
    // Every committed field moves the rows and the markers one interval towards the ring's
    // start, so the run began runSeconds before the ring's end.
    return first->startMs * 0.001 + double(first->data->count) * first->sampleInterval - runSeconds;
}

void ZlineScanDoc::ClearScan() {
    ClearTraces(false);
    // A new scan high-passes against a background of its own rows, counted afresh.
    correlationState.restart();
    // An empty row is one whose row value is 0: the correlation and the Hough pass skip it.
    for (CObject* obj : content.traces)
        if (auto* t = dynamic_cast<C2DTrace*>(obj); t != nullptr && t->rowValues != nullptr)
            t->rowValues->zero();
    for (ZZTrace* t : {traces.cbv, traces.cbvUncut})
        if (t != nullptr && t->data != nullptr) t->data->fill(linescan::kRejectedVelocity);
}

double ZlineScanDoc::fieldIntervalForRows(double rowSeconds) const {
    return rowSeconds / (double(std::max(sampleperiod, 1)) * (settings.useinterlace ? 1.0 : 2.0));
}

// ---------------------------------------------------------------------------
// Monitoring and the window

const ZZTrace* ZlineScanDoc::firstTrace() const {
    return content.traces.GetSize() > 0 ? static_cast<const ZZTrace*>(content.traces[0]) : nullptr;
}

ILineScanMonitorView* ZlineScanDoc::firstMonitorView() const {
    return views().empty() ? nullptr : dynamic_cast<ILineScanMonitorView*>(views().front());
}

void ZlineScanDoc::StartScan() {
    ILineScanMonitorView* view = firstMonitorView();
    if (view == nullptr) return;
    // A run's scan holds its own rows only: rows an earlier run left, perhaps along another
    // line, would be correlated and voted with them.
    if (!running) ClearScan();
    view->StartMonitor();
}

void ZlineScanDoc::StopScan() {
    if (ILineScanMonitorView* view = firstMonitorView()) view->StopMonitor();
    PostProcess();
}

void ZlineScanDoc::ShowScanWindow() {
    ShowFirstView(WindowPlacement::SW_SHOWNORMAL);
}

// ---------------------------------------------------------------------------
// Commands

void ZlineScanDoc::OnSetSampleRate() {
    CInputDlg dlg;
    dlg.m_prompt = LoadStringText(11103);
    char text[16];
    std::snprintf(text, sizeof text, "%i", sampleperiod);
    dlg.m_value = text;
    if (dlg.DoModal() != IDOK) return;
    const int p = std::atoi(dlg.m_value.c_str());
    if (p == sampleperiod) return;
    if (!newSetup) ui().MessageBox(11048, MB_OK);
    if (p <= 0) return;
    if (const ZZTrace* first = firstTrace()) SetSampleInterval(first->sampleInterval * p / sampleperiod);
    sampleperiod = p;
    saveLiveSettings();
    UpdateAllViews(nullptr);
}

void ZlineScanDoc::OnSubtractScans() {
    subtracting = !subtracting;
    saveLiveSettings();
}

void ZlineScanDoc::OnUpdateSubtractScans(CCmdUI* cmd) {
    cmd->SetCheck(subtracting ? 1 : 0);
}

void ZlineScanDoc::OnCalculateCbv() {
    cbvON = !cbvON;
    saveLiveSettings();
    EnsureVelocityTraces();
}

void ZlineScanDoc::OnUpdateCalculateCbv(CCmdUI* cmd) {
    cmd->SetCheck(cbvON ? 1 : 0);
}

void ZlineScanDoc::OnUpdateUseInterlace(CCmdUI* cmd) {
    cmd->SetCheck(settings.useinterlace ? 1 : 0);
    cmd->Enable(true);
}
