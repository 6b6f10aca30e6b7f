#pragma once
// What the shell calls in the image, chart and video subsystems, which implement these
// interfaces on their own classes: the image and live views, the live document's camera
// driver and the camera controllers (imagedoc), the sound input, the instrument monitor
// and the live charts (charts), the live line scan (linescan), the recording and video
// documents (video). The application context holds the one object of each kind: null
// until its owner sets it (a live view when its window is created, the live document as
// it opens, the sound input once installed, ...) and cleared when the object goes; every
// caller in the shell does nothing while it is null.

#include <cstdint>
#include <optional>
#include <string>

class IMovieCamera;
struct ColourWeights;

class C2DTrace;
class CDocument;
class CView;
class CdataVect;
class Cubyte2Vect;
class ZZTrace;

// The live camera view (ZBasicfgView), held by the application context. It takes its
// frames from the camera driver itself.
class ILiveView {
public:
    virtual ~ILiveView() = default;
    virtual void StartLive() = 0;
    virtual void OnStop() = 0;
    // Freeze and save: under path, or under the default name when path is null.
    virtual intptr_t OnFreezeSaveMessage(const std::string* path, intptr_t lParam) = 0;
    // Brings the view's MDI child window to the front.
    virtual void ActivateFrame() = 0;
    // A recording shows the frame from its top: flickerless display goes off while it
    // runs and comes back after it. A view without that display does nothing.
    virtual void FlickerlessOn() {}
    virtual void FlickerlessOff() {}
};

// The image view that shows images sent by other programs (ZBasicView), held by the
// application context.
class IAutoLoadView {
public:
    virtual ~IAutoLoadView() = default;
    // Loads the image file into the view's document; 0 on failure.
    virtual intptr_t OnLoadImageMessage(const std::string& path, intptr_t lParam) = 0;
    virtual void ActivateFrame() = 0;
    // Takes slot when it is free and clears it as the view goes; true when it holds it.
    virtual bool ClaimSlot(IAutoLoadView*& slot) = 0;
};

// The instrument's sound-card input (Ctav1), held by the application context.
class ITav1Input {
public:
    virtual ~ITav1Input() = default;
    virtual void setaddress(int address) = 0;
    virtual bool init(int channels) = 0;
    virtual bool isOpen() const = 0;
    // Why an input that did not open failed, when the input knows better than "no board"
    // (a WAV file to replay that cannot be read); empty otherwise.
    virtual std::string openProblem() const { return {}; }
    // The idle pass's pump: a finished block goes to the monitor document, which subscribed
    // to the capture, within the call; true when one went.
    virtual bool deliverBlock() = 0;
    virtual void reset() = 0;
    virtual void Start() = 0;
    virtual void stop() = 0;
    virtual bool exit() = 0;
    // A command to the instrument ("B%03i\r" of n); an input that has no command line
    // only logs it.
    virtual void sendcommand(int /*n*/) {}
};

// The one instrument input document (Ctav1Doc), held by the application context.
class ITav1Doc {
public:
    virtual ~ITav1Doc() = default;
    // Takes the capture's blocks itself; the idle pass pumps the capture while this is true.
    virtual bool IsMonitorRunning() const = 0;
    virtual void RunMonitorView() = 0;
    virtual void StopMonitorView() = 0;
    // The MDI child of its first view to the front; false without a view.
    virtual bool ActivateFirstView() = 0;
    // Posts a command to its first view (the laser command).
    virtual void PostCommandToFirstView(unsigned id) = 0;
};

// The current recording document (ZZcytoDoc), held by the application context.
class IRecordingDoc {
public:
    virtual ~IRecordingDoc() = default;
    virtual void StartRecording() = 0;
    virtual void StopRecording() = 0;
    virtual void OnImageSequenceSettings() = 0;
};

// A new video document asked to import a Cytoscan recording (CDynaCapDoc);
// the shell finds it by dynamic_cast on the document it opened.
class ICytoscanImport {
public:
    virtual ~ICytoscanImport() = default;
    virtual void OpenCytoscanFile() = 0;
};

// A new image document asked for a picture made from 16-bit data (ZBasicDoc): width x
// height values, each times factor and held within 0..255; the shell and the charts find
// it by dynamic_cast on the document they opened.
class IImageFrom16Bit {
public:
    virtual ~IImageFrom16Bit() = default;
    virtual void SetImageFrom16Bit(const uint16_t* data, int32_t width, int32_t height, double factor) = 0;
};

// What fgWaitFrame answers, a set of bits: kFrameWaitNewFrame when a frame arrived in the
// call, kFrameWaitNothing otherwise. A caller tests the bit kFrameArrivedBit.
inline constexpr int kFrameWaitNothing = 0;
inline constexpr int kFrameArrivedBit = 2;
inline constexpr int kFrameWaitNewFrame = 6;
inline constexpr bool frameArrived(int waitAnswer) {
    return (waitAnswer & kFrameArrivedBit) != 0;
}

// The camera driver of the live document, held by the application context while that
// document exists: the seam the shell pumps, not the camera layer below the driver.
class ICameraDriver {
public:
    virtual ~ICameraDriver() = default;
    // The same driver as the movie store reaches it.
    virtual IMovieCamera* movieCamera() = 0;
    virtual bool fgIsGrabbing() = 0;
    // The idle pass's pump: a frame that arrived goes to the driver's subscribers (recorder,
    // live document, live view, line-scan sampler) within the call. kFrameWaitNewFrame for a
    // new frame, kFrameWaitNothing otherwise; waits at most 1 ms.
    virtual int fgWaitFrame() = 0;
    // Non-zero when a hardware trigger waits to be handled.
    virtual int fgTriggerPending() = 0;
    virtual bool fgIsRecording() = 0;
    // 0 when a recording failed to write and was stopped; otherwise 1.
    virtual int fgCheckRecordError() = 0;
};

// What the documents ask of the program itself comes in narrow parts, each held by the
// application context and reached with its own accessor; the application object implements
// them all. Documents of a context no program stands behind get null and go without.

// The program's own settings file.
class ISettingsStore {
public:
    virtual ~ISettingsStore() = default;
    // Writes back the settings kept at exit.
    virtual void SaveSettings() = 0;
    // The colour weights from the settings into weights, a missing one keeping its value,
    // and back.
    virtual void LoadColourWeights(ColourWeights& weights) = 0;
    virtual void SaveColourWeights(const ColourWeights& weights) = 0;
};
ISettingsStore* settingsStoreOf(const CDocument& doc);

// The instrument's sound capture, as the instrument monitor runs it.
class ICaptureControl {
public:
    virtual ~ICaptureControl() = default;
    // The instrument monitor starts (1) or stops (0) the sound capture.
    virtual void OnTav1Acquire(int start) = 0;
};
ICaptureControl* captureControlOf(const CDocument& doc);

// How much of itself the program shows.
class IUiMode {
public:
    virtual ~IUiMode() = default;
    // Expert mode: the toolbars, and the camera dialogs beside the live window.
    virtual bool expertMode() const = 0;
    // The record bar shows: a program with the camera, in expert mode.
    virtual bool recordBarShown() const = 0;
};
IUiMode* uiModeOf(const CDocument& doc);

// The subject and examination the program files under now, and their folders.
class ICurrentExamination {
public:
    virtual ~ICurrentExamination() = default;
    // The current subject's id; empty without one.
    virtual std::string currentSubjectId() const = 0;
    // The data folder with its "/"; empty when none is set.
    virtual std::string dataFolderPath() const = 0;
    // Where file dialogs without a place of their own start: the current examination's
    // folder, else the data folder, else nothing.
    virtual std::string examinationFolder() const = 0;
};
ICurrentExamination* currentExaminationOf(const CDocument& doc);

// A subject's row of the database: the name, surname and comments.
struct SubjectRecord {
    std::string name;
    std::string surname;
    std::string comments;
};
// An examination's row of the database: the site and comments.
struct ExaminationRecord {
    std::string site;
    std::string comments;
};

// The subject database, read by id. Nothing without a connection, without a row, or when
// the statement fails (which is not reported).
class ISubjectDatabase {
public:
    virtual ~ISubjectDatabase() = default;
    virtual std::optional<SubjectRecord> subjectRecord(const std::string& subjectId) const = 0;
    virtual std::optional<ExaminationRecord> examinationRecord(int32_t examId) const = 0;
};
ISubjectDatabase* subjectDatabaseOf(const CDocument& doc);

// The program's File Open, for a file of any type (held by the openers, DocumentOpeners.h).
class IFileOpener {
public:
    virtual ~IFileOpener() = default;
    // Opens the file as File Open does; null when it did not open.
    virtual CDocument* openDocument(const std::string& path) = 0;
};

// The camera controllers (automatic brightness and focus), program-wide, held by the
// application context: start-up loads them before any camera opens.
class ICameraControllers {
public:
    virtual ~ICameraControllers() = default;
    virtual void LoadCameraControllers() = 0;
};

// A live one-trace chart another window fills (ZliveChartDoc): the grey-level profile
// and the histogram of an image view. The image side opens it from the profile template
// and finds this by dynamic_cast on the document it opened.
class ILiveChart {
public:
    virtual ~ILiveChart() = default;
    // The trace's vector for *count samples of element code type (kept when it is one
    // already); *count := the trace's length. Null when no vector could be made.
    virtual CdataVect* PrepareTrace(CView* source, int32_t* count, double interval, const std::string& xUnits,
                                    const std::string& name, int32_t type, const std::string& yUnits) = 0;
    virtual CdataVect* GetTraceData() const = 0;
    // The view that prepared the trace last; null once that view has gone.
    virtual CView* sourceView() const = 0;
    // That view is closing: the chart keeps what it shows and waits for the next filler.
    virtual void ForgetSourceView() = 0;
    virtual void ScrollToStart() = 0;
    virtual void AutoScaleActiveTrace() = 0;
    // Samples first .. last selected.
    virtual void SetSelection(int32_t first, int32_t last) = 0;
    // The window shown and brought to the front.
    virtual void ShowChartWindow() = 0;
    virtual CDocument& chartDocument() = 0;
    // Takes slot when it is free and clears it as the document goes; true when it holds it.
    virtual bool ClaimSlot(ILiveChart*& slot) = 0;
};

// The dimension list the image views fill (ZDimDoc), held by the application context.
class IDimensionList {
public:
    virtual ~IDimensionList() = default;
    // Its tables refilled from an image document's current list, calibration and origin;
    // hint says what changed. Nothing for a document that is not an image document.
    virtual void FillFromImage(CDocument& image, int32_t hint) = 0;
    virtual CDocument& listDocument() = 0;
};

// The XY chart of velocity against correlation the line scans keep up to date
// (xychartdoc), held by the application context.
class IXYChart {
public:
    virtual ~IXYChart() = default;
    // A copy of the trace drawn against the first trace; null for none or no data.
    virtual ZZTrace* AddXYTrace(const ZZTrace* trace) = 0;
    // A copy of the trace drawn against time; null when none was made.
    virtual ZZTrace* AddPlainTrace(const ZZTrace* trace) = 0;
    // The trace in that slot; null past the end.
    virtual ZZTrace* TraceAt(intptr_t slot) const = 0;
    // Shows or hides the window of its first view (a show command).
    virtual void ShowChartWindow(int nCmdShow) = 0;
    virtual CDocument& chartDocument() = 0;
};

// What an image view asks of the one live line-scan document (ZlineScanDoc), held by the
// application context: the view lays its measuring line(s) or its ROI over the image, and
// for every new video field samples them into the document's buffers and commits them.
class ILiveLineScan {
public:
    virtual ~ILiveLineScan() = default;

    // The image view that feeds the scan; null when free.
    virtual CView* lineScanOwner() const = 0;
    virtual void setLineScanOwner(CView* view) = 0;
    // 2: two lines a known distance apart; otherwise one line (or the ROI).
    virtual int lineScanMethod() const = 0;
    // Each field of a whole frame is a scan row of its own.
    virtual bool lineScanInterlaced() const = 0;

    // Points per line, samples across it, seconds per field, units per point. The buffer to
    // sample into, or null when refused (another owner, no points, the two-line method).
    virtual Cubyte2Vect* SetupLineScan(CView* view, int n, int lineWidth, double fieldInterval, double scale,
                                       const std::string& units, const std::string& title) = 0;
    // Nothing unless the two-line method is chosen and the view may own the scan.
    virtual void SetupTwoLineScan(CView* view, int nFirst, int nSecond, double fieldInterval,
                                  double lineDistance, const std::string& units,
                                  const std::string& title) = 0;
    // Empty rows for fields that went by unsampled; the buffer, or null while not running.
    virtual Cubyte2Vect* SkipFields(int nFields) = 0;
    // Commits the sampled buffer(s) as a row; the buffer for the next, or null while not running.
    virtual Cubyte2Vect* AddSampledLines(int nFields) = 0;
    // Line 1's buffer (one line, ROI), and the two lines' buffers.
    virtual Cubyte2Vect* sampleBuffer() = 0;
    virtual Cubyte2Vect* secondSampleBuffer() = 0;

    virtual void StartScan() = 0;
    virtual void StopScan() = 0;
    virtual void ShowScanWindow() = 0;
    virtual void markUnmodified() = 0;
    // The title of a scan that holds rows not saved yet; empty when nothing would be lost.
    virtual std::string unsavedScan() const { return {}; }
    // Rows the scan keeps (a played sequence sets it to what the sequence holds).
    virtual void setScanRows(int rows) = 0;
};

// The chart that shows a spectrum's row under a chart view's cursor (ZliveChartDoc opened
// through the profile template), held by the application context. Its one trace is
// prepared from the spectrum and then refilled on every cursor move.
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
    // The document to bring forward, retitle and redraw.
    virtual CDocument& ProfileDocument() = 0;
    // Takes slot when it is free and clears it as the document goes; true when it holds it.
    virtual bool ClaimSlot(ITraceProfile*& slot) = 0;
};
