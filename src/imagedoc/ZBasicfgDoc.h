#pragma once
// The live-video document: an image document that owns the camera driver and, while the
// camera runs, shows the newest frame the driver handed it. Freezing keeps that frame as a
// still image. Every save while live becomes a new file with its own results row; single
// frames and timed series are named after the base name and the time and saved into the
// recording folder, and a cooperating program is told of every file saved by Save or Save As.
// From its opening on, while it exists, its driver is its context's camera driver, the one the
// shell pumps, and its movie camera, the one the video documents record from.

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "imagedoc/FocusMeasureDlg.h"
#include "imagedoc/FrameGrabber.h"
#include "imagedoc/FrameGrabberSeams.h"
#include "imagedoc/FrameSink.h"
#include "imagedoc/ZBasicDoc.h"
#include "platform/base/NameClaim.h"
#include "platform/ipc/AtomMessagePoster.h"
#include "platform/profile/SettingsTable.h"
#include "shell/ContextParts.h"

// Section "fgdoc": the ROI kept between sessions and the timed series.
struct LiveDocSettings {
    int srcleft = 0;
    int srctop = 0;
    int srcright = 0;
    int srcbottom = 0;
    int timerint = 2; // seconds between the images of a timed series
    int timerN = 0;   // images in a timed series; 0: none

    bool operator==(const LiveDocSettings&) const = default;
};
// The ROI rows (written on close) and the timer rows (written by Settings/Timer).
SettingsTable<LiveDocSettings> liveDocRoiTable();
SettingsTable<LiveDocSettings> liveDocTimerTable();

class ZBasicfgDoc : public ZBasicDoc, public IFrameSink {
    DECLARE_DYNCREATE(ZBasicfgDoc)
public:
    // The parts of the application context it, its views and its commands use, with
    // its base's.
    static constexpr ContextParts kContextParts =
        ZBasicDoc::kContextParts | ContextParts{ContextPart::Openers,       ContextPart::Devices,
                                                ContextPart::Registrations, ContextPart::UserSettings,
                                                ContextPart::UiMode,        ContextPart::CurrentExamination};
    unsigned contextParts() const override { return kContextParts.bits(); }

    using Clock = std::function<std::time_t()>;
    // Update hint: the grab size or the calibration may have changed, so the live view
    // shows its dimension and magnification readouts again.
    static constexpr intptr_t kHintCalibrationReadouts = 0x1000;

    ZBasicfgDoc();
    ~ZBasicfgDoc() override;

    // The camera driver: the live view opens and closes the camera through it, the camera
    // dialogs and the recording reach the camera through it.
    CFrameGrabber& grabber() { return m_grabber; }

    // ---- IFrameSink
    // The frame the document shows while the camera grabs.
    void OnFrame(CZZimage& frame) override { m_liveFrame = &frame; }
    void OnCameraClosed() override { m_liveFrame = nullptr; }

    // Its driver becomes its context's camera driver and movie camera (until the document goes).
    bool OnNewDocument() override;
    // Shows or hides the record bar, as a new document does.
    void DeleteContents() override;
    // While live: stamps the capture first; afterwards the next save starts over
    // (no save counter, no stamp, empty notes), whether or not this one succeeded.
    // Each save is filed under the examination current at that save.
    bool OnSaveDocument(const std::string& path) override;
    // Never takes the name: the next save asks again.
    bool DoSave(const std::string& path, bool replace = true) override;
    void OnCloseDocument() override;
    // While the camera grabs, the frame the driver handed it last (the document's image
    // until the first one comes); else the document's image.
    CZZimage* GetImage() override;
    // Both ask for a name, write a new image file, then NotifySaved.
    void OnFileSave() override;
    void OnFileSaveAs() override;
    // The save a close asks for: the same, under the name Save proposes, without offering
    // to open the file.
    bool DoFileSave() override;

    // ---- what the live view calls
    // False, told and logged, when the camera would not stream: nothing of the picture
    // shown changes but its title.
    bool StartLive();
    void Freeze();
    // The document's image at the grab size (made when there is none).
    CZZimage* MakeCaptureImage();
    // The capture time and "Captured ..." once per capture, then the camera values.
    void AppendCaptureInfo(std::string& note);
    // The same for another document's notes (a recording's): the stamp goes into its
    // capture time, and this document's own capture is left for its next save.
    void AppendCaptureInfo(std::string& note, int32_t& captureTime);
    // basename + "-%y%m%d%H%M%S".
    void MakeTimedBaseName();
    // Saves the frame quietly into the recording folder under name (a bare name only), or
    // under a new stem + "_000" for null (stem-1, stem-2 ... when a series of that stem
    // exists already). A name that is taken gets the next free one: name-1, name-2 ...
    // Beeps on success; a failure is logged and shown (while one is shown, only logged).
    bool DoTimedSave(const char* name);
    bool SaveMarkerImage(const char* name);
    // Image number of the running timed series: timed base name + "_%03i".
    bool saveSeriesImage(int32_t number);
    // save() as one image of a timed series (series) or not.
    bool seriesSave(bool series, const std::function<bool()>& save);
    // After a save: offers to open the file (when asked to), and posts "WM_SAVING" with its
    // path.
    void NotifySaved(bool offerToOpen);

    // ---- commands
    void OnSettingsTimer();
    void OnFrameSkip();
    void OnSelectCamera();
    void OnGrabSize();
    void OnVideoInput();
    void OnShowAllErrors();
    void OnUpdateShowAllErrors(CCmdUI* cmdUI);
    void OnHalfResolution();
    void OnUpdateHalfResolution(CCmdUI* cmdUI);
    void OnUpdateDisabled(CCmdUI* cmdUI);
    void OnUpdateFindCapillaries(CCmdUI* cmdUI);
    void OnExposureTracksFlash() { toggleExposureTracksFlash(m_grabber); }
    void OnUpdateExposureTracksFlash(CCmdUI* cmdUI) { updateExposureTracksFlash(m_grabber, cmdUI); }

    // Tests drive the time the document stamps and names with.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    std::time_t now() const { return m_clock(); }

    int32_t m_timedCount = 0;    // images in a timed series
    int32_t m_timedInterval = 1; // seconds between them
    std::string m_timedBaseName = "timed";
    int32_t m_frameSkip = 0;     // passed to the driver at each start
    std::string m_savedPath;     // the last successful save; empty when none
    CAtomMessagePoster m_poster; // keeps every path posted until the document goes
    std::time_t m_liveStartTime = 0;

    DECLARE_MESSAGE_MAP()

private:
    // The main window's record bar filled from the settings, shown with fgmode and expertmode on.
    void showRecordBar();
    // Save and Save As: always under a name the user gives.
    bool saveUnderNewName(bool offerToOpen);
    // Claims the document (ext) and image file names of stem + suffix in the recording
    // folder, else of the first free of stem-1 + suffix, stem-2 + suffix, ...
    NameClaim claimName(const std::string& stem, const std::string& suffix, const std::string& ext);

    Clock m_clock;
    CFrameGrabber m_grabber;
    FrameGrabberSeams m_seams{m_grabber};
    CZZimage* m_liveFrame = nullptr;   // valid until the next frame or the camera closes
    bool m_showingSaveFailure = false; // a failed save's message is on screen
};
