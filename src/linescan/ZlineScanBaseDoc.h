#pragma once
// A line scan: one sampling line across a capillary over time, one row per sampled video
// field, held as two-dimensional chart traces. Moving red cells leave slanted streaks
// whose slopes are velocities; the document keeps the velocity traces derived from the
// scan, the slope segments drawn over it, and stores all of it as a ".zzl" file (the chart
// file followed by a line-scan block).
//
// The fields below only point at traces the chart content owns; the document watches its
// own traces, so a trace deleted from a view leaves no pointer behind.

#include <cstdint>
#include <string>
#include <vector>

#include "charts/ZchartDoc.h"
#include "imagecore/LineScanHough.h"
#include "linescan/LineScanSettings.h"
#include "linescan/SlopeSegments.h"
#include "shell/ContextParts.h"
#include "signal/LineScanCorrelation.h"

class C2DTrace;
class CResultRecord;

class ZlineScanBaseDoc : public ZchartDoc, private IChartTraceWatcher {
    DECLARE_DYNCREATE(ZlineScanBaseDoc)
public:
    // The parts of the application context it, its views and its commands use, with
    // its base's.
    static constexpr ContextParts kContextParts =
        ZchartDoc::kContextParts |
        ContextParts{ContextPart::Openers, ContextPart::ResultTables, ContextPart::Registrations};
    unsigned contextParts() const override { return kContextParts.bits(); }

    // Y groups that mark the traces' roles.
    enum : int32_t {
        kScanGroup = 111,
        kScan2DGroup = 112,
        kDifferenceGroup = 113,
        kHoughGroup = 114,
        kCorrelationGroup = 123,
        kLineGroup = 124,
        kTwoLineCorrelogramGroup = 125,
        kCountGroup = 126,
    };

    ZlineScanBaseDoc();
    ~ZlineScanBaseDoc() override;

    // ---- framework
    bool OnNewDocument() override;
    bool OnOpenDocument(const std::string& path) override;
    // The chart file, then the line-scan block; the scan stored and read as the rows it was
    // given (FilledScanRows.h).
    void Serialize(CArchive& ar) override;

    void ReadSettings();
    // The rows of kCbvParameterRows (LineScanSettings.h), the values the CBV calculation
    // parameters dialog sets and the method, lags and Hough blur beside them, written to the
    // settings.
    void WriteCbvParameterSettings() const;
    // The camera's frame rate, which scales the velocity traces' display.
    virtual double CameraFrameRate() const;

    // ---- traces
    void EnsureScanTraces(int n);
    void NameScan2D();
    void EnsureCorrelogramTrace(int w);
    void EnsureVelocityTraces();
    void EnsureDifferenceTrace(int w);
    C2DTrace* FindScanTrace() const;
    // Every window shows the scan's rows across its width (a scan made whole, not one that
    // scrolls in live).
    void ShowScanWhole();
    void AdvanceTraces(bool clear);
    // Makes a two-dimensional trace the source of the scan, width samples across the line.
    // A row that does not hold whole lines is cut to the whole lines it holds.
    void SetTraceAsLinescan(C2DTrace* trace, int width);
    void RebuildTraces();
    void UpdateDerivedUnits();
    void SetSampleInterval(double dt);

    // ---- slope segments
    bool EnsureSegmentTable() { return segments.Ensure(); }
    int segmentCount() const { return segments.count(); }
    int FindSegmentEnd(double x0, double y0, double x1, double y1) {
        return segments.FindSegmentEnd(x0, y0, x1, y1);
    }
    void DeleteSelectedSegment();
    void SortSegments() { segments.Sort(); }
    void DeleteAllSegments();

    // ---- velocities (the correlation and Hough units over the document's traces)
    void CorrelateLine(int row);
    void PerLineCorrelation(int row);
    void TwoLineCorrelation(int row1, int row2);
    void RecalculateAll();
    void PrepareHoughTrace(int w);
    void HoughAccumulate(C2DTrace* source);
    void HoughToSlopes();
    // The settings as the velocity units take them, with the traces.
    LineScanCorrelationParams correlationParams() const;
    HoughParams houghParams() const;
    // A review chart holding a copy of the scan (*copy), for the spectral velocity; null
    // without a scan or a chart.
    ZchartDoc* OpenScanInReview(ZZTrace** copy);

    // ---- results and post-processing
    void PostProcess();
    void CbvVsCorrelationLimit();
    void ShowCbvCorrelationChart();
    void FillCbvCorrelationChart();
    void UpdateCbvCorrelationChart();
    void CorrelationToSlopes();
    void SendSlopeResults();
    void FillSlopeRecord(int i, CResultRecord* record) const;
    void SlopeSummary(CResultRecord* record) const;
    // The velocities (calibrated units per second) of the slope segments a Hough pass
    // with this minimum velocity (points per second) finds, voted into an accumulator of
    // its own: the document's Hough trace and segments stay as they are.
    std::vector<double> HoughTrialVelocities(double trialHoughmin) const;
    // The share of the scan's filled time the slope segments span together.
    double SegmentCoverage() const;

    // ---- commands
    void OnCalculateVelocity();
    void OnUpdateCalculateVelocity(CCmdUI* cmd);
    void OnCorrelateTraces();
    void OnCalculateHough();
    void OnDeleteAllSlopes();
    void OnUseInterlace();
    virtual void OnUpdateUseInterlace(CCmdUI* cmd);
    void OnCbvCorrelationWindow();
    void OnUpdateCbvCorrelationWindow(CCmdUI* cmd);
    void OnCbvLimitWindow();
    void OnUpdateCbvLimitWindow(CCmdUI* cmd);
    void OnSlopeVelocities();
    void OnUpdateSlopeVelocities(CCmdUI* cmd);

    // ---- fields, in order
    // The calculation settings, whole: the dialog edits a copy, the file and the settings
    // file store it.
    LineScanSettings settings;
    int32_t sampleperiod = 1;
    // The document's traces the velocity units work on, found by name when a file is read
    // and made as a scan is set up; the document owns them through its chart content.
    LineScanTraces traces;
    int32_t lineWidth = 1;
    C2DTrace* hough = nullptr;
    // The running background of the high-pass and the correlation's work rows; its firstLine
    // is the document's: the next correlated row is the first since a setup or recalculation.
    LineScanCorrelationState correlationState;
    double lineDistance = 1.0;
    bool subtracting = false;
    bool cbvON = true;
    bool newSetup = true;
    SlopeSegmentTable segments;
    int32_t selectedSegment = -1;
    double thetaMin = 0.0;

    DECLARE_MESSAGE_MAP()

protected:
    // The document's pointers to its traces, from their names and groups.
    void RebindTraces();

private:
    void OnTraceRemoved(ZZTrace* trace) override;
    // A 2-D trace of the document with this name, made or reshaped to width per row.
    C2DTrace* ensure2D(C2DTrace* existing, int32_t typeCode, int w);
    ZZTrace* ensure1D(ZZTrace* existing, const char* name);
    void followScanHead(ZZTrace* trace) const;
    // The scan's geometry as the Hough peak search weighs it, for an accumulator of
    // rhoMax rows over angles from angleMin.
    HoughGeometry houghGeometry(int32_t rhoMax, double angleMin) const;
};
