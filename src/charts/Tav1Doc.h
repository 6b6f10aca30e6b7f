#pragma once
// The live recording of the instrument: every captured block adds one velocity sample
// ("CBV"), one spectrum row ("Doppler spectrum"), optionally the raw samples ("raw") and the
// auxiliary input samples ("IP0".."IP6") to ring-buffer traces, and scrolls the monitor
// views. There is one such document (its context's tav1Doc), the subscriber of the capture's
// blocks, which the idle pass pumps while its monitor runs. Its settings commands (input buffers,
// auxiliary inputs, input channel, hardware, threshold buttons) are here; the monitor view's
// own commands are in Tav1ViewCommands.

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "charts/ZcommonTAVDoc.h"
#include "platform/profile/SettingsTable.h"
#include "platform/sound/BlockSink.h"
#include "shell/ContextParts.h"
#include "shell/Neighbours.h"
#include "shell/SlotClaim.h"

class C2DTrace;
class CCmdUI;
class CdoubleVect;
class IMarkerView;
class ZZTrace;
struct DopplerSettings;

namespace sound {
class Ctav1;
}

// Section "Ctav1Doc".
struct Tav1DocSettings {
    double SlowSampleRate = 20.0; // read as a whole number, written as a double
    int Bandwidthi = 0;
    int ipchannel = 0;
    bool rawenabled = false;
    bool tavenabled = true;
    bool dopenabled = true;
    int tavnpts = 12000;
    int dopnpts = 12000;
    int rawnpts = 12000;

    bool operator==(const Tav1DocSettings&) const = default;
};
SettingsTable<Tav1DocSettings> tav1DocSettingsTable();

// What the document asks of a monitor view (Ctav1View).
class ITav1MonitorView {
public:
    virtual ~ITav1MonitorView() = default;
    // The chart view's run and stop, which call the document's StartMonitor / StopMonitor.
    virtual void StartMonitor() = 0;
    virtual void StopMonitor() = 0;
    // Scrolls by the time the last blocks added.
    virtual void AdvanceLiveScroll(double seconds) = 0;
};

class Ctav1Doc : public ZcommonTAVDoc, public ITav1Doc, public sound::IBlockSink {
    DECLARE_DYNCREATE(Ctav1Doc)
public:
    // The parts of the application context it, its views and its commands use, with
    // its base's.
    static constexpr ContextParts kContextParts =
        ZcommonTAVDoc::kContextParts | ContextParts{ContextPart::Devices, ContextPart::Registrations,
                                                    ContextPart::UserSettings, ContextPart::CaptureControl};
    unsigned contextParts() const override { return kContextParts.bits(); }

    static constexpr int kAuxCount = 7;
    // Buffer modes (the chart's "circular" field of the instrument document).
    enum BufferMode : int { kCircular = 0, kStopOnCbv = 1, kStopOnSpectrum = 2, kStopOnRaw = 3 };

    Ctav1Doc();
    // Laser off (SwitchLaser); clears the context's tav1Doc and the subscription when they are
    // this document's.
    ~Ctav1Doc() override;

    // ---- framework overrides
    // The first one opened becomes its context's tav1Doc and the subscriber of the captured
    // blocks; any other refuses to open. The input traces are made.
    bool OnNewDocument() override;
    // Nothing is read: the monitor only records; its traces are saved like any chart.
    bool OnOpenDocument(const std::string& path) override;
    void OnCloseDocument() override;
    // The switched-off auxiliary traces (owned here, not in the chart) too.
    void DeleteContents() override;
    bool LoadSettings() override;
    bool SaveSettings() override;

    // ---- monitoring
    // The capture's rate and the intervals from it, so that the views scroll and mark by
    // the time the samples will really have; the views recompute when an interval changed.
    void PrepareMonitor() override;
    bool StartMonitor(IChartView* view) override;
    bool StopMonitor() override;

    // ---- the shell's seam
    bool IsMonitorRunning() const override { return running; }
    // ---- the capture's blocks
    // While the monitor runs, one block (counted in blocksTaken); else nothing.
    void OnBlock(const int16_t* samples, int count, const double* aux, int auxCount) override;
    // block: at least 2N samples, turned into a velocity by the given settings; a blockCount
    // above one repeats it (at most 100 times); aux: auxCount values.
    void ProcessInputBlock(const DopplerSettings& settings, const int16_t* block, int count, int blockCount,
                           const double* aux, int auxCount);
    void RunMonitorView() override;
    void StopMonitorView() override;
    bool ActivateFirstView() override;
    // Runs the command on the first view at once (the shell posts it to get here).
    void PostCommandToFirstView(unsigned id) override;

    // ---- the laser, one for the program: its context's devices keep it (tav1Laser)
    bool LaserOn() const;
    // The laser as the program knows it, and the instrument's when its capture is open.
    void SwitchLaser(bool on);

    // ---- rates
    // effectiveRate := the capture's rate for the request; binWidth follows. Returns N.
    virtual int SetSampleRate(double requested);
    // Index held within 0..3; true when it changed.
    bool SetBandwidth(int index);
    bool ChangeBandwidth(int delta) { return SetBandwidth(bandwidthIndex + delta); }
    // Hz of the current bandwidth.
    int bandwidth() const;

    // ---- time
    // Where the current (or last) run began on the chart's time axis, in seconds: the ring's
    // end less what the run has recorded since; 0 before the first run, when the ruler reads
    // the empty ring's own times. The monitor's time ruler counts from here.
    double RunStartTime() const;

    // ---- markers
    // An image marker (the live image is frozen and saved under name); null when the main
    // window did not take it (the marker is not kept).
    CMarker* InsertImageMarker(IMarkerView* view, double x, const char* label, const char* text,
                               const std::string& name);
    // The time in hexadecimal, with "_2", "_3", ... when an image marker already has that name.
    std::string ImageMarkerName(std::time_t now) const;

    // ---- commands
    void OnInputSettings();
    void OnUpdateInputSettings(CCmdUI* cmd);
    void OnAuxInputs();
    void OnUpdateAuxInputs(CCmdUI* cmd);
    void OnInputChannel();
    void OnHardwareSettings();
    void OnThresholdDown();
    void OnThresholdUp();

    // The traces the captured blocks fill, made at new document with their ends aligned; false
    // after a memory failure.
    bool CreateInputTraces();
    // Every trace's interval from slowRate (raw: per sample of the block), the ends aligned
    // again; true when one changed.
    bool SetTraceIntervals();
    // The stop of the buffer mode: the block limit, or circular when its trace is missing.
    void ApplyBufferMode(int mode);
    // The traces that need making: each only for a positive length, replacing the old one.
    bool makeCbvTrace(int length);
    bool makeSpectrumTrace(int rows, double intensityFullScale);
    bool makeRawTrace(int blocks);
    bool makeWorkVector();
    // Title "TAV1 Input Data", with what stands in for the instrument when it is not there.
    std::string MonitorTitle() const;

    // ---- fields, in order
    double effectiveRate = 0.0;
    double slowRate = 20.0;
    ZZTrace* cbvTrace = nullptr;
    int tavnpts = 12000;
    C2DTrace* spectrumTrace = nullptr;
    int dopnpts = 12000;
    ZZTrace* rawTrace = nullptr;
    int rawnpts = 12000;
    std::array<ZZTrace*, kAuxCount> auxTraces{};
    int bandwidthIndex = 0;
    std::unique_ptr<CdoubleVect> work;
    double binWidth = 0.0;
    uint16_t inputChannel = 0;
    double secondsAdvanced = 0.0;
    // Seconds the current (or last) run has recorded; false before the first run.
    double runSeconds = 0.0;
    bool runBegun = false;
    // Blocks the capture handed over since the monitor started.
    long blocksTaken = 0;
    double alpha = 0.0;
    bool rawenabled = false;
    bool dopenabled = true;
    bool tavenabled = true;
    int bufferMode = kStopOnCbv;

    DECLARE_MESSAGE_MAP()

protected:
    // The capture behind its context's instrument input; null before the input was opened.
    sound::Ctav1* capture() const;
    // The first view when it is a monitor view.
    ITav1MonitorView* firstMonitorView() const;
    // An auxiliary trace is switched on while it is in the chart.
    bool auxOn(int k) const;
    void deleteOwnTrace(ZZTrace*& trace);
    // Closes and opens the capture again: after a hardware or channel-count change. A running
    // monitor is started again on the new capture (or stopped, with a message, without one).
    void reopenCapture(int channels);
    // The monitor's bandwidth, slow rate and channel onto the capture.
    void applyCaptureSettings();

private:
    void setupTrace(ZZTrace& trace, double interval, const char* name, const char* units, double scale,
                    double displayScale);
    double spectrumDisplayScale() const;
    double cbvDisplayScale() const;

    SlotClaim<ITav1Doc> m_tav1Claim;
};
