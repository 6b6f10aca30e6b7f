#include "imagedoc/ui/ZBasicfgView.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>

#include "imagedoc/ImageTools.h"
#include "imagedoc/ZBasicfgDoc.h"
#include "platform/base/Log.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/StandardIds.h"
#include "platform/framework/Ui.h"
#include "shell/InputDlg.h"
#include "shell/Neighbours.h"
#include "shell/Registrations.h"
#include "shell/Settings.h"
#include "shell/UserSettings.h"
#include "shell/res/commands.h"

IMPLEMENT_DYNAMIC(ZBasicfgView, ZBasicView)

BEGIN_MESSAGE_MAP(ZBasicfgView, ZBasicView)
ON_COMMAND(ID_VIEW_VIDEO_INPUT_CONTROL, OnVideoInputControl)
ON_UPDATE_COMMAND_UI(ID_VIEW_VIDEO_INPUT_CONTROL, OnUpdateVideoInputControl)
// In the live window this command toggles the video input controls.
ON_COMMAND(ID_EDIT_ADJUST_BRIGHTNESS, OnVideoInputControl)
ON_UPDATE_COMMAND_UI(ID_EDIT_ADJUST_BRIGHTNESS, OnUpdateVideoInputControl)
ON_COMMAND(ID_VIEW_BIG_BRIGHTNESS, OnBigBrightness)
ON_UPDATE_COMMAND_UI(ID_VIEW_BIG_BRIGHTNESS, OnUpdateBigBrightness)
ON_COMMAND(ID_START_LIVE, OnStartLive)
ON_COMMAND(ID_LIVE_VIDEO, OnLiveVideo)
ON_COMMAND(ID_LIVE_STOP, OnLiveStop)
ON_COMMAND(ID_SETTINGS_AUTO_BRIGHTNESS, OnAutoBrightness)
ON_UPDATE_COMMAND_UI(ID_SETTINGS_AUTO_BRIGHTNESS, OnUpdateAutoBrightness)
ON_COMMAND(ID_SETTINGS_PIXEL_CLOCK, OnSetPixelClock)
ON_UPDATE_COMMAND_UI(ID_SETTINGS_PIXEL_CLOCK, OnUpdateSetPixelClock)
ON_COMMAND(ID_SETTINGS_FLICKERLESS, OnFlickerless)
ON_UPDATE_COMMAND_UI(ID_SETTINGS_FLICKERLESS, OnUpdateFlickerless)
ON_COMMAND(ID_SHOW_INFORMATION, OnShowInformation)
ON_COMMAND(ID_ZOOM_IN, OnLiveZoomIn)
ON_COMMAND(ID_ZOOM_OUT, OnLiveZoomOut)
ON_UPDATE_COMMAND_UI(ID_WINDOW_NEW, OnUpdateDisabled)
// The program's Print Setup, of no use in a window that prints nothing.
ON_UPDATE_COMMAND_UI(ID_FILE_PRINT_SETUP, OnUpdateDisabled)
END_MESSAGE_MAP()

namespace {

constexpr unsigned IDS_NO_VIDEO_DEVICE = 11061;
constexpr unsigned kGrabCheckTimer = ID_START_LIVE;
constexpr unsigned kTimedSaveTimer = ID_TIMED_SAVE;
constexpr COLORREF kRecordingColour = 0x0000FF;   // red
constexpr COLORREF kInformationColour = 0x008800; // green
// Another program's name for a freeze-save is at most this long.
constexpr size_t kMaxFreezeSaveName = 260;
// A grab check more often than this would only load the camera.
constexpr int kMinGrabCheckMs = 100;

QColor toQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The display rate is program-wide: it compares with the readout before, or with the last start.
FrameRateReadout& frameRateReadout() {
    static FrameRateReadout readout;
    return readout;
}

double secondsNow() {
    using namespace std::chrono;
    return double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count()) / 1000.0;
}

bool grabCheckRunning = false;

} // namespace

ZBasicfgView* ZBasicfgView::create(ZBasicfgDoc& doc) {
    if (!doc.grabber().fginit()) {
        LogPrintf("nofg\n");
        ui().MessageBox(IDS_NO_VIDEO_DEVICE, MB_OK | MB_ICONEXCLAMATION);
        doc.creationRefusalShown = true;
        return nullptr;
    }
    return new ZBasicfgView(doc);
}

ZBasicfgView::ZBasicfgView(ZBasicfgDoc& doc)
    : ZBasicView(doc, Unprinted{}), m_doc(doc), m_dialogs(this, doc.grabber()) {
    m_liveClaim.take(registrationsOf(doc).liveView, this);
    // After the recorder and the document: a frame is drawn once it is recorded and shown,
    // and sampled for the line scan once drawn.
    doc.grabber().subscribe(this);
    doc.grabber().subscribe(&m_lineScanFeed);
    m_dialogs.Create();
    if (camera().fgGetDualMonitor() != 0) {
        // On a monitor of its own the picture is drawn and pointed at pixel for pixel.
        mapping().SetPlain(true);
    } else {
        // Around the frame on a single monitor: the grey the live window has always had.
        QPalette grey = palette();
        grey.setColor(QPalette::Window, QColor(0xA0, 0xA0, 0xA4));
        setPalette(grey);
    }
}

ZBasicfgView::~ZBasicfgView() {
    // A window that went through its frame's close left the driver then, while its document
    // lived; the document may be gone by now. One that never did (a test deleting it) still
    // leaves the driver and closes the camera.
    if (!m_destroyed) {
        m_liveClaim.release();
        unsubscribeFrames();
        camera().fgterm();
    }
}

ZBasicfgDoc& ZBasicfgView::GetDocument() const {
    return m_doc;
}

CFrameGrabber& ZBasicfgView::camera() const {
    return m_doc.grabber();
}

void ZBasicfgView::OnInitialUpdate() {
    if (m_doc.ZBasicDoc::GetImage() == nullptr) camera().fgClearImage(0);
    m_frameRate = camera().fgGetFps();
    ZBasicView::OnInitialUpdate();
}

void ZBasicfgView::OnUpdate(CView* sender, intptr_t hint, CObject* hintObject) {
    if (hint != ZBasicfgDoc::kHintCalibrationReadouts) {
        ZBasicView::OnUpdate(sender, hint, hintObject);
        return;
    }
    ZBasicView::OnUpdate(sender, 0, hintObject);
    RefreshCalibrationStatus();
}

void ZBasicfgView::OnDestroy() {
    if (m_destroyed) return;
    m_destroyed = true;
    OnStop();
    KillTimer(kTimedSaveTimer);
    m_series.stop();
    m_liveClaim.release();
    unsubscribeFrames();
    camera().fgterm();
}

void ZBasicfgView::unsubscribeFrames() {
    camera().unsubscribe(&m_lineScanFeed);
    camera().unsubscribe(this);
}

// ---------------------------------------------------------------------------
// Starting and stopping

bool ZBasicfgView::IsLive() const {
    return camera().fgIsGrabbing();
}

void ZBasicfgView::placeLiveFrame(int cx, int cy) {
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (sub == nullptr) return;
    // What the window's frame and title add to the view.
    const QSize extra = sub->size() - size();
    if (QMdiArea* area = sub->mdiArea()) {
        // A size kept on a larger screen still opens inside the window.
        const QSize free = area->viewport()->size() - extra;
        cx = std::min(cx, free.width());
        cy = std::min(cy, free.height());
    }
    sub->setGeometry(0, 0, std::max(cx, 1) + extra.width(), std::max(cy, 1) + extra.height());
}

void ZBasicfgView::readZoom() {
    // Without kept values the zoom that fits the window stays.
    LiveViewSettings present;
    present.zoomx = mapping().zoomNum();
    present.zoomy = mapping().zoomDen();
    LiveViewSettings s = present;
    loadSettings(liveViewZoomTable(), s, present);
    if (s != present) mapping().SetZoom(s.zoomx, s.zoomy);
}

void ZBasicfgView::writeZoom() {
    LiveViewSettings s;
    s.zoomx = mapping().zoomNum();
    s.zoomy = mapping().zoomDen();
    saveSettings(liveViewZoomTable(), s);
}

void ZBasicfgView::writeClientSize() {
    LiveViewSettings s;
    s.wright = width();
    s.wbottom = height();
    saveSettings(liveViewWindowTable(), s);
}

void ZBasicfgView::StartLive() {
    // A start while the camera grabs (a recording's) goes on counting: the display never stopped.
    const bool running = IsLive();
    // Without a kept size the picture's own: the grab size, as far as the work area has room.
    LiveViewSettings grab;
    camera().fgGetGrabSize(&grab.wright, &grab.wbottom);
    if (grab.wright <= 0 || grab.wbottom <= 0) {
        grab.wright = width();
        grab.wbottom = height();
    }
    LiveViewSettings s = grab;
    loadSettings(liveViewWindowTable(), s, grab);
    if (s.wright <= 0 || s.wbottom <= 0) s = grab;
    placeLiveFrame(s.wright, s.wbottom);

    // After the placement: a resize fits the zoom to the window.
    readZoom();
    if (!m_doc.StartLive()) {
        // The document said why; nothing here runs as if live.
        update();
        return;
    }
    if (const IUiMode* mode = uiModeOf(m_doc); mode != nullptr && mode->expertMode()) {
        m_dialogs.ShowDialogs();
        m_dialogs.ShowAutoBrightnessDialog();
    }
    if (!running) {
        m_framesDrawn = 0;
        frameRateReadout().restart(secondsNow());
    }
    m_frameRate = camera().fgGetFps();
    SetupLinescan();
    ILiveLineScan* scan = liveLineScan();
    if (scan != nullptr && scan->lineScanOwner() == this) scan->StartScan();

    SetTimer(TIMER_LIVE_STATUS, 500);
    LiveViewSettings check;
    loadSettings(liveViewGrabCheckTable(), check);
    if (check.dograbchk != 0)
        SetTimer(kGrabCheckTimer, unsigned(std::max(check.grabchkmsecs, kMinGrabCheckMs)));
    if (camera().fgGetFlickerless()) SetScrollOrigin(0, camera().fgGetFlickerlessRow());
    ShowZoomStatus();
    RefreshDialogs();
    update();
}

void ZBasicfgView::OnStop() {
    writeZoom();
    writeClientSize();
    m_doc.Freeze();
    KillTimer(TIMER_LIVE_STATUS);
    KillTimer(kGrabCheckTimer);
    m_dialogs.HideDialogs();
    if (IRecordingDoc* recording = registrationsOf(m_doc).recordingDoc) recording->StopRecording();
    ILiveLineScan* scan = liveLineScan();
    if (scan != nullptr && scan->lineScanOwner() == this) scan->StopScan();
}

void ZBasicfgView::OnLiveVideo() {
    if (IsLive())
        OnStop();
    else
        StartLive();
}

void ZBasicfgView::RunLineScanWithVideo() {
    ILiveLineScan* scan = liveLineScan();
    if (IsLive() && scan != nullptr && scan->lineScanOwner() == this) scan->StartScan();
}

void ZBasicfgView::OnFrame(CZZimage&) {
    // Drawn from the document, whose image is this frame while the camera grabs.
    repaint();
}

// ---------------------------------------------------------------------------
// Saving

intptr_t ZBasicfgView::OnFreezeSaveMessage(const std::string* name, intptr_t) {
    if (name == nullptr) {
        const bool ok = m_doc.SaveMarkerImage(nullptr);
        if (m_doc.m_timedCount > 0) ToggleTimedSaves();
        return ok ? 1 : 0;
    }
    if (name->empty() || name->size() > kMaxFreezeSaveName) {
        LogPrintf("live view: freeze-save name of %zu characters ignored\n", name->size());
        return 0;
    }
    return m_doc.SaveMarkerImage(name->c_str()) ? 1 : 0;
}

void ZBasicfgView::ToggleTimedSaves() {
    if (m_series.toggle())
        SetTimer(kTimedSaveTimer, unsigned(m_doc.m_timedInterval) * 1000u);
    else
        KillTimer(kTimedSaveTimer);
}

// ---------------------------------------------------------------------------
// Timers and readouts

void ZBasicfgView::OnTimer(unsigned id) {
    if (id == kTimedSaveTimer) {
        if (m_series.running()) {
            bool finished = false;
            const int32_t number = m_series.tick(m_doc.m_timedCount, &finished);
            m_doc.saveSeriesImage(number);
            if (finished) KillTimer(kTimedSaveTimer);
        } else {
            KillTimer(kTimedSaveTimer);
        }
    } else if (id == kGrabCheckTimer) {
        if (!grabCheckRunning) {
            grabCheckRunning = true;
            std::string message;
            camera().fgCheckGrab(&message);
            grabCheckRunning = false;
        }
    } else if (id == TIMER_LIVE_STATUS) {
        // The profile follows the live picture along this view's line.
        if (ILiveChart* chart = greyLevelChart(); chart != nullptr && chart->sourceView() == this)
            UpdateProfile();
    }
    ShowPixelStatus();
    ShowFocusStatus();
    ShowFrameStatus();
    ShowTimeStatus();
}

void ZBasicfgView::ShowFrameStatus() {
    if (!ownsStatusBox() || !IsLive()) return;
    if (std::optional<std::string> text = frameRateReadout().update(secondsNow(), m_framesDrawn))
        setStatusLine(4, *text);
}

void ZBasicfgView::ShowTimeStatus() {
    if (!ownsStatusBox() || !IsLive()) return;
    setStatusLine(8, liveTimeStatus(int64_t(m_doc.now() - m_doc.m_liveStartTime)));
}

void ZBasicfgView::RefreshCalibrationStatus() {
    ShowDimensionStatus();
    ShowMagnificationStatus();
}

// ---------------------------------------------------------------------------
// Drawing

void ZBasicfgView::DrawImage(QPainter& painter, const QRect& exposed) {
    if (userSettingsOf(m_doc).useDustMask) m_doc.ApplyDustMask();
    ZBasicView::DrawImage(painter, exposed);
    ++m_framesDrawn;
    if (camera().fgIsRecording()) {
        painter.setPen(toQColor(kRecordingColour));
        painter.drawText(QPoint(5, 5 + painter.fontMetrics().ascent()), QStringLiteral("RECORDING"));
    }
    if (m_showInformation) {
        int w = 0, h = 0;
        camera().fgGetGrabSize(&w, &h);
        CPoint at(5, h - 50);
        ImageToClient(&at);
        // One line: the break in the text was never drawn as one.
        const QString text = QString::asprintf("fps %f Flash=%i delay=%i exp=%i gaini=%i",
                                               camera().fgGetFps(), camera().fgGetFlashDuration(), 0,
                                               camera().fgGetExposure(), camera().fgGetGainBoost());
        painter.setPen(toQColor(kInformationColour));
        painter.drawText(QPoint(at.x, at.y + painter.fontMetrics().ascent()), text);
    }
}

bool ZBasicfgView::liveOverlaysOnly() const {
    return IsLive();
}

// ---------------------------------------------------------------------------
// Mouse

void ZBasicfgView::mouseMoveEvent(QMouseEvent* event) {
    ZBasicView::mouseMoveEvent(event);
    // A running recording follows the ROI while it is dragged.
    if (userSettingsOf(m_doc).imageTool == MouseTool::moveRoi)
        camera().fgSetRecordOffset(m_doc.m_roi.left, m_doc.m_roi.top);
}

// ---------------------------------------------------------------------------
// Commands

void ZBasicfgView::OnVideoInputControl() {
    m_dialogs.ToggleVideo();
}

void ZBasicfgView::OnUpdateVideoInputControl(CCmdUI* cmd) {
    cmd->SetCheck(m_dialogs.VideoVisible() ? 1 : 0);
}

void ZBasicfgView::OnBigBrightness() {
    m_dialogs.ToggleBrightness();
}

void ZBasicfgView::OnUpdateBigBrightness(CCmdUI* cmd) {
    cmd->SetCheck(m_dialogs.BrightnessVisible() ? 1 : 0);
}

void ZBasicfgView::OnAutoBrightness() {
    m_dialogs.ToggleAutoBrightness();
}

void ZBasicfgView::OnUpdateAutoBrightness(CCmdUI* cmd) {
    cmd->Enable(true);
    cmd->SetCheck(m_dialogs.AutoBrightnessExists() && m_dialogs.AutoBrightnessFlag() ? 1 : 0);
}

void ZBasicfgView::OnSetPixelClock() {
    int minimum = 0, maximum = 0, increment = 0;
    camera().fgGetPixelClockRange(&minimum, &maximum, &increment);
    CInputDlg dlg;
    dlg.m_prompt = pixelClockPrompt(minimum, maximum, increment);
    dlg.m_value = std::to_string(camera().fgGetPixelClock());
    if (dlg.DoModal() != IDOK) return;
    const bool wasLive = IsLive();
    if (wasLive) OnStop();
    camera().fgSetPixelClock(std::atoi(dlg.m_value.c_str()));
    LiveViewSettings s;
    s.dograbchk = 1;
    saveSettingRows(liveViewGrabCheckTable(), s, {&LiveViewSettings::dograbchk});
    if (wasLive) StartLive();
}

void ZBasicfgView::OnUpdateSetPixelClock(CCmdUI* cmd) {
    cmd->Enable(camera().fgGetPixelClock() != 0);
}

void ZBasicfgView::FlickerlessOn() {
    SetScrollOrigin(0, camera().fgGetFlickerlessRow());
    RefreshDialogs();
}

void ZBasicfgView::FlickerlessOff() {
    writeClientSize();
    SetScrollOrigin(0, 0);
    RefreshDialogs();
}

void ZBasicfgView::OnFlickerless() {
    if (camera().fgGetFlickerless()) {
        FlickerlessOff();
        camera().fgSetFlickerless(0);
    } else {
        camera().fgSetFlickerless(1);
        FlickerlessOn();
    }
    update();
}

void ZBasicfgView::OnUpdateFlickerless(CCmdUI* cmd) {
    cmd->SetCheck(camera().fgGetFlickerless() ? 1 : 0);
}

void ZBasicfgView::OnLiveZoomIn() {
    OnZoomIn();
    writeZoom();
}

void ZBasicfgView::OnLiveZoomOut() {
    OnZoomOut();
    writeZoom();
}

void ZBasicfgView::OnUpdateDisabled(CCmdUI* cmd) {
    cmd->Enable(false);
}
