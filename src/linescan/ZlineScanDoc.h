#pragma once
// The one live line scan of the program. An image view (the live camera view, the video
// playback view, any image view through Window > Linescan) owns it, samples its measuring
// line(s) or its ROI into the sample buffers for every new video field and commits them;
// each commit appends a scan row, advances the traces, computes the row's velocity, shifts
// the markers and scrolls the chart views. The video's start and stop run and stop it.

#include <cstdint>
#include <string>

#include "linescan/LineScanResults.h"
#include "linescan/ZlineScanBaseDoc.h"
#include "shell/ContextParts.h"
#include "shell/Neighbours.h"
#include "shell/SlotClaim.h"
#include "signal/Cubyte2Vect.h"
#include "signal/LineScanCorrelation.h"

struct Registrations;
class CResultRecord;
class CView;
class ZZTrace;

// What the document asks of the chart view that shows the live scan.
class ILineScanMonitorView {
public:
    virtual ~ILineScanMonitorView() = default;
    // The view's Run and Stop commands.
    virtual void StartMonitor() = 0;
    virtual void StopMonitor() = 0;
    // Scrolls by the time one commit added.
    virtual void AdvanceLiveScroll(double seconds) = 0;
    // The part of trace the user marked, [first, last) in ring order; false when the view
    // shows no such part (the velocity result then takes the whole ring).
    virtual bool VelocitySelection(ZZTrace*, int32_t*, int32_t*) { return false; }
};

// Section "linescan": what the live scan keeps between runs.
struct LiveLineScanSettings {
    int sampleperiod = 1; // fields per scan row
    bool subtracting = false;
    int NoPtsToSample = 500; // rows the ring holds, 1..kMaxLiveScanRows from the file
    bool cbvON = true;

    bool operator==(const LiveLineScanSettings&) const = default;
};
SettingsTable<LiveLineScanSettings> liveLineScanSettingsTable();
// The most rows a live scan takes from the settings: hours of fields at camera rate. Its
// traces are made at that length as its window opens, so a slip in the file must not ask
// for gigabytes.
constexpr int32_t kMaxLiveScanRows = 1 << 20;

class ZlineScanDoc : public ZlineScanBaseDoc, public ILiveLineScan {
    DECLARE_DYNCREATE(ZlineScanDoc)
public:
    // The parts of the application context it, its views and its commands use, with
    // its base's.
    static constexpr ContextParts kContextParts =
        ZlineScanBaseDoc::kContextParts | ContextParts{ContextPart::Registrations};
    unsigned contextParts() const override { return kContextParts.bits(); }

    ZlineScanDoc();
    ~ZlineScanDoc() override;

    // The first one opened becomes its context's live line scan; any other refuses to open.
    bool OnNewDocument() override;

    // ---- ILiveLineScan
    CView* lineScanOwner() const override { return ownerView; }
    void setLineScanOwner(CView* view) override { ownerView = view; }
    int lineScanMethod() const override { return settings.cbvmethod; }
    bool lineScanInterlaced() const override { return settings.useinterlace; }
    Cubyte2Vect* SetupLineScan(CView* view, int n, int lineWidth, double fieldInterval, double scale,
                               const std::string& units, const std::string& title) override;
    void SetupTwoLineScan(CView* view, int nFirst, int nSecond, double fieldInterval, double lineDistance,
                          const std::string& units, const std::string& title) override;
    Cubyte2Vect* SkipFields(int nFields) override;
    Cubyte2Vect* AddSampledLines(int nFields) override;
    Cubyte2Vect* sampleBuffer() override { return &sample1; }
    Cubyte2Vect* secondSampleBuffer() override { return &sample2; }
    void StartScan() override;
    void StopScan() override;
    void ShowScanWindow() override;
    void markUnmodified() override { SetModifiedFlag(false); }
    std::string unsavedScan() const override { return IsModified() ? GetTitle() : std::string(); }
    void setScanRows(int rows) override { SetNoPtsToSample(rows); }

    // ---- what the video measurements ask of the scan
    // The velocity of the scan as a video line's row takes it: with the Hough method the
    // slope segments' summary, else the velocity record of the part the first view marks
    // (the whole ring without one), see fillVelocityRecord.
    void ShowVelocityResult(CResultRecord* record);
    // Every trace emptied before a new line is scanned; a row no field reaches is no
    // velocity of 0 but a rejected one.
    void ClearScan();
    // The field interval that makes each row of a scan last rowSeconds, whatever the
    // sample period and the interlace switch (a recorded frame is one row).
    double fieldIntervalForRows(double rowSeconds) const;

    // ---- while the scan runs
    // A run's clock starts with it.
    bool StartMonitor(IChartView* view) override;
    // Where the current (or last) run began on the chart's time axis, in seconds: the ring's
    // end less what the run has recorded since; 0 before the first run, when the ruler reads
    // the empty ring's own times. The live window's time ruler counts from here.
    double RunStartTime() const;
    // The velocity of the run's rows of the last `seconds` (the run's all when it is
    // shorter) as the results line gives it: "%.1f " and the units, or why there is none,
    // judged as the correlation method's record is (without the two-line trials, which
    // replay the lines). Empty without velocity traces or before a row.
    std::string LiveVelocityText(double seconds) const;

    // ---- commands
    void OnSetSampleRate();
    void OnSubtractScans();
    void OnUpdateSubtractScans(CCmdUI* cmd);
    void OnCalculateCbv();
    void OnUpdateCalculateCbv(CCmdUI* cmd);
    void OnUpdateUseInterlace(CCmdUI* cmd) override;

    // ---- fields, in order
    CView* ownerView = nullptr;
    Cubyte2Vect sample1, previous1, previous2nd1, difference1;
    Cubyte2Vect sample2, previous2, previous2nd2, difference2;
    // Seconds the current (or last) run has recorded; false before the first run.
    double runSeconds = 0.0;
    bool runBegun = false;

    DECLARE_MESSAGE_MAP()

private:
    ILineScanMonitorView* firstMonitorView() const;
    // The chart's first trace, whose sample interval times the scan; null when none.
    const ZZTrace* firstTrace() const;
    bool mayOwn(const CView* view) const { return ownerView == nullptr || ownerView == view; }
    // The view that samples the scan from now on, and the document it is made from.
    void takeOwner(CView* view);
    // Seconds per scan row for a field interval: sampleperiod fields, one per frame unless
    // the fields are taken apart.
    double rowInterval(double fieldInterval) const;
    // The correlation method's velocity record of [first, last) of cbv in ring order (first =
    // last: the whole ring) and its verdict; trials: two lines replay the stored lines.
    VelocityResolution correlationVelocity(int32_t first, int32_t last, bool trials,
                                           CResultRecord& record) const;
    void commitOneLine();
    void commitTwoLines();
    void saveLiveSettings() const;

    // Last, so the context lets go of it before anything else of it goes.
    SlotClaim<ILiveLineScan> m_liveClaim;
};

// The program's live line scan as the document it is; null while there is none.
ZlineScanDoc* liveLineScanDoc(const Registrations& registered);
