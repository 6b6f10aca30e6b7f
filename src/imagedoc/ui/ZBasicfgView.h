#pragma once
// The live-video window's view: an image view that keeps its document's camera open while
// its window exists.
// It starts and stops live display, draws each new frame the driver hands it (a subscriber
// of the driver, as is its line-scan sampler, which samples the frame after it is drawn)
// with the recording and information overlays, keeps the camera dialogs, runs the status readouts and the
// timed series, and saves a frame when the main window asks (Save Image, or another program's freeze-save).

#include <memory>
#include <string>

#include "imagedoc/FrameSink.h"
#include "imagedoc/LineScanSampling.h"
#include "imagedoc/LiveViewLogic.h"
#include "imagedoc/ui/BrightnessDlgQt.h"
#include "imagedoc/ui/ZBasicView.h"
#include "shell/Neighbours.h"
#include "shell/SlotClaim.h"

class CFrameGrabber;
class ZBasicfgDoc;

class ZBasicfgView : public ZBasicView, public ILiveView, public IFrameSink {
    Q_OBJECT
    DECLARE_DYNAMIC(ZBasicfgView)
public:
    // Opens the camera and makes the view; null, with "nofg" in the log and a message, when
    // the camera cannot be opened (no live window then).
    static ZBasicfgView* create(ZBasicfgDoc& doc);
    ~ZBasicfgView() override;

    ZBasicfgDoc& GetDocument() const;
    CameraDialogs& dialogs() { return m_dialogs; }
    const TimedSeries& timedSeries() const { return m_series; }
    int32_t framesDrawn() const { return m_framesDrawn; }
    bool showInformation() const { return m_showInformation; }

    void OnInitialUpdate() override;
    // The document's calibration hint also shows the dimension and magnification readouts again.
    void OnUpdate(CView* sender, intptr_t hint, CObject* hintObject) override;
    // The window goes: live display stops and the camera closes.
    void OnDestroy() override;

    // ---- ILiveView
    void StartLive() override;
    void OnStop() override;
    void RunLineScanWithVideo() override;
    intptr_t OnFreezeSaveMessage(const std::string* name, intptr_t lParam) override;
    void ActivateFrame() override { ZBasicView::ActivateFrame(); }
    void FlickerlessOn() override;
    void FlickerlessOff() override;

    // ---- IFrameSink
    // A new frame: painted at once.
    void OnFrame(CZZimage& frame) override;

    bool IsLive() const;
    void RefreshDialogs() { m_dialogs.RefreshDialogs(); }
    void RefreshCalibrationStatus();
    // Starts a timed series, or stops the one running.
    void ToggleTimedSaves();

    void DrawImage(QPainter& painter, const QRect& exposed) override;
    void ShowFrameStatus() override;
    void ShowTimeStatus() override;
    void OnTimer(unsigned id) override;

    // ---- commands
    void OnVideoInputControl();
    void OnUpdateVideoInputControl(CCmdUI* cmd);
    void OnBigBrightness();
    void OnUpdateBigBrightness(CCmdUI* cmd);
    void OnStartLive() { StartLive(); }
    void OnLiveVideo();
    void OnLiveStop() { OnStop(); }
    void OnAutoBrightness();
    void OnUpdateAutoBrightness(CCmdUI* cmd);
    void OnSetPixelClock();
    void OnUpdateSetPixelClock(CCmdUI* cmd);
    void OnFlickerless();
    void OnUpdateFlickerless(CCmdUI* cmd);
    void OnShowInformation() { m_showInformation = !m_showInformation; }
    void OnLiveZoomIn();
    void OnLiveZoomOut();
    void OnUpdateDisabled(CCmdUI* cmd);

    DECLARE_MESSAGE_MAP()

protected:
    bool liveOverlaysOnly() const override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    explicit ZBasicfgView(ZBasicfgDoc& doc);
    // The document's camera driver.
    CFrameGrabber& camera() const;
    // Sizes the MDI child so that the view's client area is cx x cy, at (0, 0).
    void placeLiveFrame(int cx, int cy);
    void readZoom();
    void writeZoom();
    void writeClientSize();
    // Out of the driver's frames: they go on to the camera's next subscriber, if any.
    void unsubscribeFrames();

    ZBasicfgDoc& m_doc;
    CameraDialogs m_dialogs;
    TimedSeries m_series;
    int32_t m_framesDrawn = 0;
    bool m_showInformation = false;
    bool m_destroyed = false;
    // The context's live view; let go as the window closes, when the document still lives.
    SlotClaim<ILiveView> m_liveClaim;
    // The camera's frames are whole, never interlaced fields.
    LineScanFrameFeed m_lineScanFeed{
        [this](CZZimage& frame, int newFields) { SampleLineScanFrame(frame, newFields, kScanWholeFrame); }};
};
