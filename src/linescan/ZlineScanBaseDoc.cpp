#include "linescan/ZlineScanBaseDoc.h"

#include <algorithm>
#include <optional>

#include "charts/ZliveChartDoc.h"
#include "charts/xychartdoc.h"
#include "imagedoc/FrameGrabber.h"
#include "linescan/FilledScanRows.h"
#include "linescan/LineScanBlock.h"
#include "platform/base/Log.h"
#include "platform/framework/Archive.h"
#include "platform/framework/CmdTarget.h"
#include "platform/profile/SettingsRegistry.h"
#include "shell/res/commands.h"
#include "signal/C2DTrace.h"
#include "signal/ZZTrace.h"

IMPLEMENT_DYNCREATE(ZlineScanBaseDoc, ZchartDoc)

BEGIN_MESSAGE_MAP(ZlineScanBaseDoc, ZchartDoc)
ON_COMMAND(ID_CALCULATE_VELOCITY, OnCalculateVelocity)
ON_UPDATE_COMMAND_UI(ID_CALCULATE_VELOCITY, OnUpdateCalculateVelocity)
ON_COMMAND(ID_LINESCAN_CORRELATE, OnCorrelateTraces)
ON_COMMAND(ID_CALCULATE_HOUGH, OnCalculateHough)
ON_COMMAND(ID_EDIT_DELETE_ALL_SLOPES, OnDeleteAllSlopes)
ON_COMMAND(ID_SETTINGS_USE_INTERLACE, OnUseInterlace)
ON_UPDATE_COMMAND_UI(ID_SETTINGS_USE_INTERLACE, OnUpdateUseInterlace)
ON_COMMAND(ID_WINDOW_CBV_CORRELATION, OnCbvCorrelationWindow)
ON_UPDATE_COMMAND_UI(ID_WINDOW_CBV_CORRELATION, OnUpdateCbvCorrelationWindow)
ON_COMMAND(ID_WINDOW_CBV_CORRELATION_LIMIT, OnCbvLimitWindow)
ON_UPDATE_COMMAND_UI(ID_WINDOW_CBV_CORRELATION_LIMIT, OnUpdateCbvLimitWindow)
ON_COMMAND(ID_LINESCAN_SLOPE_VELOCITIES, OnSlopeVelocities)
ON_UPDATE_COMMAND_UI(ID_LINESCAN_SLOPE_VELOCITIES, OnUpdateSlopeVelocities)
END_MESSAGE_MAP()

ZlineScanBaseDoc::ZlineScanBaseDoc() {
    addTraceWatcher(this);
}

ZlineScanBaseDoc::~ZlineScanBaseDoc() {
    // The chart's destructor deletes the traces; nothing here may still point at them.
    removeTraceWatcher(this);
}

void ZlineScanBaseDoc::OnTraceRemoved(ZZTrace* trace) {
    for (C2DTrace** p : {&traces.scan2D, &traces.scanTrace, &traces.correllogram, &hough, &traces.difference})
        if (*p == trace) *p = nullptr;
    for (ZZTrace** p : {&traces.correlation, &traces.cbv, &traces.cbvUncut, &traces.line1, &traces.line2})
        if (*p == trace) *p = nullptr;
}

// ---------------------------------------------------------------------------
// Settings

void ZlineScanBaseDoc::ReadSettings() {
    // A missing key keeps what the document holds, but the method starts at one line.
    LineScanSettings defaults = settings;
    defaults.cbvmethod = 0;
    LineScanSettings s;
    loadSettings(lineScanSettingsTable(), s, defaults);
    const int32_t points = usableTwoLinePoints(s.noofpoints);
    if (points != s.noofpoints)
        LogPrintf("linescan: noofpoints %i in the settings taken as %i\n", s.noofpoints, points);
    s.noofpoints = points;
    s.smoothing = usableSmoothing(s.smoothing);
    s.correlpeakwindow = usablePeakWindow(s.correlpeakwindow);
    settings = s;
}

void ZlineScanBaseDoc::WriteCbvParameterSettings() const {
    saveSettingGroup(lineScanSettingsTable(), settings, kCbvParameterRows);
}

double ZlineScanBaseDoc::CameraFrameRate() const {
    // The rate the camera driver starts from; the live document follows the running camera.
    UeyeSettings camera;
    loadSettings(ueyeSettingsTable(), camera);
    return camera.fps;
}

// ---------------------------------------------------------------------------
// Framework

bool ZlineScanBaseDoc::OnNewDocument() {
    ReadSettings();
    return ZchartDoc::OnNewDocument();
}

bool ZlineScanBaseDoc::OnOpenDocument(const std::string& path) {
    ReadSettings();
    return ZchartDoc::OnOpenDocument(path);
}

void ZlineScanBaseDoc::Serialize(CArchive& ar) {
    // A run the ring outlasted is written as the rows it gave, oldest first; the ring
    // itself stays as it is.
    std::optional<FilledScanRows> filled;
    if (ar.IsStoring()) filled.emplace(*this);
    // The chart file without its end check: the block follows it.
    content.Serialize(ar);
    LineScanBlock b;
    b.lineWidth = lineWidth;
    b.settings = settings;
    b.lineDistance = lineDistance;
    b.sampleperiod = sampleperiod;
    if (ar.IsStoring()) {
        // A segment still being drawn has no second end yet: it is not a segment to keep.
        for (int i = 0; i < segments.count(); ++i)
            if (i != segments.unfinished()) b.segments.push_back(segments.at(i));
        writeLineScanBlock(ar, b);
        return;
    }
    if (!content.partialReason.empty()) {
        // The traces stopped part-way, so the block's place is unknown: the settings stay.
        LogPrintf("linescan: block not read after a chart read in part\n");
        RebindTraces();
        return;
    }
    readLineScanBlock(ar, b);
    content.noteBytesLeft(ar);
    if (!b.segments.empty() && !segments.Ensure()) b.segments.clear();
    segments.Assign(b.segments.data(), int(b.segments.size()));
    selectedSegment = -1;
    lineWidth = b.lineWidth;
    settings = b.settings;
    lineDistance = b.lineDistance;
    sampleperiod = b.sampleperiod;
    RebindTraces();
    // A file saved with a run's unfilled rows opens as the run's rows.
    FilledScanRows cut(*this);
    if (cut.cut() > 0) LogPrintf("linescan: %u unfilled rows of the ring left out\n", cut.cut());
    cut.keep();
}

void ZlineScanBaseDoc::RebindTraces() {
    const CTraceArray& t = content.traces;
    traces.scan2D = dynamic_cast<C2DTrace*>(t.FindByName("scan2D"));
    // A band chosen with "Set trace as linescan" keeps its own name and is known by its group.
    for (intptr_t i = 0; traces.scan2D == nullptr && i < t.GetSize(); ++i)
        if (auto* c = dynamic_cast<C2DTrace*>(t[i]); c != nullptr && c->yGroup == kScan2DGroup)
            traces.scan2D = c;
    traces.scanTrace = FindScanTrace();
    if (traces.scan2D == nullptr) {
        traces.scan2D = traces.scanTrace;
        lineWidth = 1;
    } else if (traces.scanTrace != nullptr && traces.scanTrace->data != nullptr &&
               traces.scan2D->data != nullptr) {
        lineWidth = std::max(
            1, int32_t(traces.scan2D->data->width / std::max<uint16_t>(traces.scanTrace->data->width, 1)));
    }
    if (traces.scanTrace != nullptr && traces.scanTrace->data != nullptr &&
        NoPtsToSample < int32_t(traces.scanTrace->data->count)) {
        LogPrintf("NoPtsToSample %i < scantrace %i\n", NoPtsToSample, int32_t(traces.scanTrace->data->count));
        NoPtsToSample = int32_t(traces.scanTrace->data->count);
    }
    traces.correllogram = dynamic_cast<C2DTrace*>(t.FindByName("correllogram"));
    traces.correlation = t.FindByName("correlation");
    traces.cbv = t.FindByName("cbv");
    traces.cbvUncut = t.FindByName("cbv-uncut");
    traces.line1 = t.FindByName("line1");
    traces.line2 = t.FindByName("line2");
    traces.difference = dynamic_cast<C2DTrace*>(t.FindByName("difference"));
    hough = dynamic_cast<C2DTrace*>(t.FindByName("Hough"));
}

// ---------------------------------------------------------------------------
// Segments

void ZlineScanBaseDoc::DeleteSelectedSegment() {
    if (!segments.Remove(selectedSegment)) return;
    // The selection stays: a second deletion removes the segment that moved into its place.
    SetModifiedFlag(true);
}

void ZlineScanBaseDoc::DeleteAllSegments() {
    selectedSegment = -1;
    segments.Clear();
    UpdateAllViews(nullptr);
}

// ---------------------------------------------------------------------------
// Commands

void ZlineScanBaseDoc::OnDeleteAllSlopes() {
    DeleteAllSegments();
}

void ZlineScanBaseDoc::OnUseInterlace() {
    settings.useinterlace = !settings.useinterlace;
    saveSettingRows(lineScanSettingsTable(), settings, {&LineScanSettings::useinterlace});
}

void ZlineScanBaseDoc::OnUpdateUseInterlace(CCmdUI* cmd) {
    // Only a live scan samples fields; a stored one is what it is.
    cmd->SetCheck(settings.useinterlace ? 1 : 0);
    cmd->Enable(false);
}

void ZlineScanBaseDoc::OnUpdateCbvCorrelationWindow(CCmdUI* cmd) {
    cmd->SetCheck(settings.showcbvcorrel ? 1 : 0);
}

void ZlineScanBaseDoc::OnUpdateCbvLimitWindow(CCmdUI* cmd) {
    cmd->SetCheck(settings.showcbvvcoef ? 1 : 0);
}

void ZlineScanBaseDoc::OnSlopeVelocities() {
    SendSlopeResults();
}

void ZlineScanBaseDoc::OnUpdateSlopeVelocities(CCmdUI* cmd) {
    cmd->Enable(segments.count() > 0);
}
