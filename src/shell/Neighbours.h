#pragma once
// What the shell calls in the image, chart and video subsystems. Each pointer
// is null until the subsystem that owns the object sets it (a live view when
// its window is created, the sound input when it opens, ...) and is cleared
// when the object goes; every caller in the shell does nothing while it is null.
// The later subsystems implement these interfaces on their own classes.

#include <cstdint>
#include <optional>
#include <string>

// The live camera view (ZBasicfgView).
class ILiveView {
public:
    virtual ~ILiveView() = default;
    virtual void StartLive() = 0;
    virtual void OnStop() = 0;
    // New fields since the last call, the live image's field number, 0.
    virtual void SampleLineScan(int newFields, int fieldNumber, int zero) = 0;
    // Freeze and save: under path, or under the default name when path is null.
    virtual intptr_t OnFreezeSaveMessage(const std::string* path, intptr_t lParam) = 0;
    // Invalidate without erasing and repaint at once.
    virtual void RedrawNow() = 0;
    // Brings the view's MDI child window to the front.
    virtual void ActivateFrame() = 0;
    // A recording shows the frame from its top: flickerless display goes off while it
    // runs and comes back after it. A view without that display does nothing.
    virtual void FlickerlessOn() {}
    virtual void FlickerlessOff() {}
};
extern ILiveView* theLiveView;

// The image view that shows images sent by other programs (ZBasicView).
class IAutoLoadView {
public:
    virtual ~IAutoLoadView() = default;
    // Loads the image file into the view's document; 0 on failure.
    virtual intptr_t OnLoadImageMessage(const std::string& path, intptr_t lParam) = 0;
    virtual void ActivateFrame() = 0;
};
extern IAutoLoadView* theAutoLoadView;

// The instrument's sound-card input (Ctav1).
class ITav1Input {
public:
    virtual ~ITav1Input() = default;
    virtual void setaddress(int address) = 0;
    virtual bool init(int channels) = 0;
    virtual bool isOpen() const = 0;
    virtual int getblocksize() const = 0;
    virtual int IsDataReady(int unused) = 0;
    virtual void getalldata(int16_t* out, int unused) = 0;
    // Auxiliary values of the block (seven); 1.
    virtual int getauxdata(double* aux) = 0;
    virtual void reset() = 0;
    virtual void Start() = 0;
    virtual void stop() = 0;
    virtual bool exit() = 0;
};
extern ITav1Input* theTav1;

// The one instrument input document (Ctav1Doc).
class ITav1Doc {
public:
    virtual ~ITav1Doc() = default;
    virtual bool IsMonitorRunning() const = 0;
    // block: 512 samples; aux: seven values.
    virtual void ProcessInputBlock(const int16_t* block, int count, int blockCount, const double* aux,
                                   int auxCount) = 0;
    virtual void RunMonitorView() = 0;
    virtual void StopMonitorView() = 0;
    // The MDI child of its first view to the front; false without a view.
    virtual bool ActivateFirstView() = 0;
    // Posts a command to its first view (the laser command).
    virtual void PostCommandToFirstView(unsigned id) = 0;
};
extern ITav1Doc* theTav1Doc;

// The current recording document (ZZcytoDoc).
class IRecordingDoc {
public:
    virtual ~IRecordingDoc() = default;
    virtual void StartRecording() = 0;
    virtual void StopRecording() = 0;
    virtual void OnImageSequenceSettings() = 0;
};
extern IRecordingDoc* theRecordingDoc;

// A new video document asked to import a Cytoscan recording (CDynaCapDoc);
// the shell finds it by dynamic_cast on the document it opened.
class ICytoscanImport {
public:
    virtual ~ICytoscanImport() = default;
    virtual void OpenCytoscanFile() = 0;
};

// The camera layer and its controllers.
class ICameraLayer {
public:
    virtual ~ICameraLayer() = default;
    virtual void LoadCameraControllers() = 0;
    virtual bool fgIsGrabbing() = 0;
    // 6 for a new frame, 0 otherwise; waits at most 1 ms.
    virtual int fgWaitFrame() = 0;
    // Non-zero when a hardware trigger waits to be handled.
    virtual int fgTriggerPending() = 0;
    // The live image's field number; nothing before the camera is initialised.
    virtual std::optional<int> fgGetImageFieldNumber() = 0;
    virtual bool fgIsRecording() = 0;
    // 0 when a recording failed to write and was stopped; otherwise 1.
    virtual int fgCheckRecordError() = 0;
};
extern ICameraLayer* theCameraLayer;

// Set from "settings"/"dustmask" at start when the imaging module is on.
extern int useDustMask;
