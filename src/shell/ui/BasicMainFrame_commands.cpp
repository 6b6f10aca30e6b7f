// The main frame's commands: acquisition (start chain, start/pause, stop,
// record, save image, trigger), the view options, the window commands and the
// command pop-up menus.

#include <vector>

#include <QCheckBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolBar>
#include <QWindow>

#include "platform/base/Log.h"
#include "platform/base/PathHelpers.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/Ui.h"
#include "shell/AppContext.h"
#include "shell/Neighbours.h"
#include "shell/ProcessResults.h"
#include "shell/Settings.h"
#include "shell/SubjectExam.h"
#include "shell/VantrelApp.h"
#include "shell/ui/BasicMainFrame.h"
#include "shell/ui/StatusDlg.h"
#include "shell/ui/zzDialogBar.h"

namespace {

constexpr const char* kNoLiveVideoToSave = "There is no live video to save an image from.";

bool cameraGrabbing() {
    ICameraDriver* camera = theApp().context().cameraDriver;
    return camera != nullptr && camera->fgIsGrabbing();
}
bool cameraRecording() {
    ICameraDriver* camera = theApp().context().cameraDriver;
    return camera != nullptr && camera->fgIsRecording();
}
ILiveView* liveView() {
    return theApp().context().liveView;
}
ITav1Doc* tav1Doc() {
    return theApp().context().tav1Doc;
}
bool tav1MonitorRunning() {
    return tav1Doc() != nullptr && tav1Doc()->IsMonitorRunning();
}

// The popped-up menus appear where the program always put them.
const QPoint kPopupPosition(100, 100);

} // namespace

BEGIN_MESSAGE_MAP(CBasicMainFrame, CMDIFrameWndQt)
ON_COMMAND(ID_VIEW_ALWAYS_ON_TOP, OnViewAlwaysOnTop)
ON_UPDATE_COMMAND_UI(ID_VIEW_ALWAYS_ON_TOP, OnUpdateViewAlwaysOnTop)
ON_COMMAND(ID_WINDOW_LIVE_VIDEO, OnWindowLiveVideo)
ON_UPDATE_COMMAND_UI(ID_WINDOW_LIVE_VIDEO, OnUpdateWindowLiveVideo)
ON_COMMAND(ID_WINDOW_TAV1_MONITOR, OnWindowTav1Monitor)
ON_UPDATE_COMMAND_UI(ID_WINDOW_TAV1_MONITOR, OnUpdateWindowTav1Monitor)
ON_COMMAND(ID_OPEN_ACQUISITION_WINDOWS, OnOpenAcquisitionWindows)
ON_COMMAND(ID_VIEW_TOOLBAR, OnViewToolbar)
ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateViewToolbar)
ON_COMMAND(ID_TOGGLE_CHART_BUTTONS, OnToggleChartButtons)
ON_COMMAND(ID_TOOLBAR_MEASUREMENT, OnToolbarMeasurement)
ON_COMMAND(ID_TOOLBAR_TOOLS, OnToolbarTools)
ON_COMMAND(ID_VIEW_STATUS, OnViewStatus)
ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS, OnUpdateViewStatus)
ON_COMMAND(ID_VIEW_RECORD_BAR, OnViewRecordBar)
ON_UPDATE_COMMAND_UI(ID_VIEW_RECORD_BAR, OnUpdateViewRecordBar)
ON_COMMAND(ID_VIEW_EXPERT_MODE, OnViewExpertMode)
ON_UPDATE_COMMAND_UI(ID_VIEW_EXPERT_MODE, OnUpdateViewExpertMode)
ON_COMMAND(ID_VIEW_EXAMS, OnViewExams)
ON_UPDATE_COMMAND_UI(ID_VIEW_EXAMS, OnUpdateViewExams)
ON_COMMAND(ID_SELECT_SUBJECT, OnSelectSubject)
ON_COMMAND(ID_PROCESS_RESULTS, OnProcessResults)
ON_UPDATE_COMMAND_UI(ID_VIEW_OPS_TOOLBAR, OnUpdateViewOpsToolbar)
ON_COMMAND(ID_CLOSE_ALL, OnCloseAll)
ON_COMMAND(ID_FILE_OPEN_CYTOSCAN, OnFileOpenCytoscan)
ON_COMMAND(ID_START, OnStart)
ON_COMMAND(ID_START_TAV1, OnStartTav1)
ON_COMMAND(ID_START_LIVE_DISPLAY, OnStartLiveDisplay)
ON_COMMAND(ID_START_PAUSE, OnStartPause)
ON_UPDATE_COMMAND_UI(ID_START_PAUSE, OnUpdateStartPause)
ON_COMMAND(ID_STOP, OnStop)
ON_COMMAND(ID_CONTROLS_LASER, OnControlsLaser)
ON_COMMAND(ID_CONTROLS_RECORD_SEQUENCE, OnRecordSequence)
ON_UPDATE_COMMAND_UI(ID_CONTROLS_RECORD_SEQUENCE, OnUpdateRecordSequence)
ON_COMMAND(ID_CONTROLS_SAVE_IMAGE, OnSaveImage)
ON_COMMAND(ID_CONTROLS_TRIGGER, OnTrigger)
ON_COMMAND(ID_SPACE_BAR, OnTrigger)
ON_COMMAND(ID_IMAGE_SEQUENCE_SETTINGS, OnImageSequenceSettings)
ON_COMMAND(IDC_RECORD_BROWSE, OnBrowseRecordFolder)
ON_COMMAND(ID_POPUP_CALCULATIONS, OnPopupCalculations)
ON_COMMAND(ID_POPUP_TEST, OnPopupTest)
ON_COMMAND(ID_RESTORE_MENU, OnRestoreMenu)
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------
// View options

void CBasicMainFrame::OnViewAlwaysOnTop() {
    m_alwaysOnTop = !m_alwaysOnTop;
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, m_alwaysOnTop != 0);
    if (QWindow* w = windowHandle()) {
        // Told to the window itself: setting the widget's flag would make a new window,
        // which the status box and the camera dialogs were not made transient for, and
        // the window manager would let them sink under it.
        overrideWindowFlags(flags);
        w->setFlags(flags);
    } else {
        setWindowFlags(flags);
    }
    // Off: to the bottom of the window order, as the program always did.
    if (!m_alwaysOnTop) lower();
}

void CBasicMainFrame::OnUpdateViewAlwaysOnTop(CCmdUI* cmdUI) {
    cmdUI->SetCheck(m_alwaysOnTop != 0);
}

void CBasicMainFrame::OnViewToolbar() {
    if (m_mainToolBar != nullptr) m_mainToolBar->setVisible(m_mainToolBar->isHidden());
    if (m_secondToolBar != nullptr) m_secondToolBar->setVisible(m_secondToolBar->isHidden());
}

void CBasicMainFrame::OnUpdateViewToolbar(CCmdUI* cmdUI) {
    cmdUI->SetCheck(m_mainToolBar != nullptr && !m_mainToolBar->isHidden());
}

void CBasicMainFrame::ChartButtonToggle() {
    // Buttons 3 to 13 of the first group: Cut to hide trace, which only charts use.
    const bool show = !IsButtonShown(ID_EDIT_CUT);
    showGroupButtons(IDR_MAINFRAME, 3, 13, show, m_mainToolBar);
}

void CBasicMainFrame::OnToggleChartButtons() {
    ChartButtonToggle();
    if (m_secondToolBar != nullptr) m_secondToolBar->setVisible(m_secondToolBar->isHidden());
}

void CBasicMainFrame::OnToolbarMeasurement() {
    if (m_secondToolBar == nullptr) return;
    showGroupButtons(IDB_TOOLBAR_MEASURE, 2, 15, IsButtonChecked(ID_TOOLBAR_MEASUREMENT), m_secondToolBar);
}

void CBasicMainFrame::OnToolbarTools() {
    if (m_secondToolBar == nullptr) return;
    showGroupButtons(IDB_TOOLBAR_PROCESS, 2, 6, IsButtonChecked(ID_TOOLBAR_TOOLS), m_secondToolBar);
}

bool CBasicMainFrame::StatusBoxShown() const {
    const CStatusDlg* box = statusBox();
    return box != nullptr && (m_statusBoxPending || !box->isHidden());
}

void CBasicMainFrame::OnViewStatus() {
    CStatusDlg* box = statusBox();
    if (box == nullptr) return;
    if (StatusBoxShown()) {
        m_statusBoxPending = false;
        box->hide();
    } else {
        // The box was made not to take the focus when it shows.
        showStatusBoxWithFrame();
    }
}

void CBasicMainFrame::OnUpdateViewStatus(CCmdUI* cmdUI) {
    cmdUI->SetCheck(StatusBoxShown());
}

void CBasicMainFrame::OnViewRecordBar() {
    if (m_recordBar != nullptr) m_recordBar->setVisible(m_recordBar->isHidden());
}

void CBasicMainFrame::OnUpdateViewRecordBar(CCmdUI* cmdUI) {
    if (m_recordBar == nullptr)
        cmdUI->Enable(false);
    else
        cmdUI->SetCheck(!m_recordBar->isHidden());
}

void CBasicMainFrame::ApplyExpertMode() {
    const CVantrelApp& app = theApp();
    if (m_mainToolBar != nullptr) m_mainToolBar->setVisible(app.expertmode != 0);
    if (m_secondToolBar != nullptr) m_secondToolBar->setVisible(app.expertmode != 0);
    ShowRecordBar(app.fgmode != 0 && app.expertmode != 0);
}

void CBasicMainFrame::OnViewExpertMode() {
    CVantrelApp& app = theApp();
    app.expertmode = !app.expertmode;
    ApplyExpertMode();
    // Without expert mode the program works subject by subject.
    if (!app.expertmode) SendCommand(ID_SELECT_SUBJECT);
}

void CBasicMainFrame::OnUpdateViewExpertMode(CCmdUI* cmdUI) {
    cmdUI->SetCheck(theApp().expertmode != 0);
}

void CBasicMainFrame::OnViewExams() {
    ViewExams(theApp(), *this);
}

void CBasicMainFrame::OnUpdateViewExams(CCmdUI* cmdUI) {
    cmdUI->Enable(!theApp().subjectId.empty());
}

// The subject and examination commands live with their dialogs; the frame only routes them.
void CBasicMainFrame::OnSelectSubject() {
    ::OnSelectSubject(theApp(), *this);
}

void CBasicMainFrame::OnProcessResults() {
    ::OnProcessResults(theApp(), *this);
}

void CBasicMainFrame::OnUpdateViewOpsToolbar(CCmdUI* cmdUI) {
    cmdUI->Enable(false);
}

void CBasicMainFrame::OnRestoreMenu() {
    QMenuBar* bar = menuBar();
    if (bar->actions().isEmpty()) {
        if (QMenu* root = menuFor(IDR_MAINFRAME)) bar->addActions(root->actions());
    }
    if (bar->isHidden()) bar->show();
}

void CBasicMainFrame::OnPopupCalculations() {
    TrackPopupMenu(IDR_POPUP_CALCULATIONS, 0, kPopupPosition);
}

void CBasicMainFrame::OnPopupTest() {
    TrackPopupMenu(IDR_POPUP_TEST, 0, kPopupPosition);
}

// ---------------------------------------------------------------------------
// Windows

void CBasicMainFrame::LiveWindowStep() {
    AppContext& ctx = theApp().context();
    if (ctx.frozenVideoTemplate == nullptr) return;
    if (ctx.liveView != nullptr)
        ctx.liveView->ActivateFrame();
    else
        ctx.frozenVideoTemplate->OpenDocumentFile(std::string());
}

void CBasicMainFrame::OnWindowLiveVideo() {
    const bool opening = liveView() == nullptr;
    LiveWindowStep();
    // Without a camera the window did not open and the user was told why.
    if (opening && liveView() != nullptr) PostCommand(ID_START_LIVE_DISPLAY);
}

void CBasicMainFrame::OnUpdateWindowLiveVideo(CCmdUI* cmdUI) {
    cmdUI->Enable(theApp().context().frozenVideoTemplate != nullptr);
}

void CBasicMainFrame::Tav1MonitorStep() {
    AppContext& ctx = theApp().context();
    if (ctx.tav1Template == nullptr) return;
    if (ctx.tav1Doc == nullptr)
        ctx.tav1Template->OpenDocumentFile(std::string());
    else
        ctx.tav1Doc->ActivateFirstView();
}

void CBasicMainFrame::OnUpdateWindowTav1Monitor(CCmdUI* cmdUI) {
    cmdUI->Enable(theApp().context().tav1Template != nullptr);
}

void CBasicMainFrame::OpenAcquisitionWindows() {
    LiveWindowStep();
    MainWindowSettings closed;
    loadSettings(mainWindowSettingsTable(), closed);
    if (theApp().context().modules.tavEN && closed.TAV1 != 0) {
        if (const ITav1Input* input = theApp().context().tav1; input != nullptr && input->isOpen())
            Tav1MonitorStep();
        else
            TellTav1NotOpen(input);
    }
    if (m_statusBar != nullptr) m_statusBar->hide();
}

void CBasicMainFrame::OnOpenAcquisitionWindows() {
    OpenAcquisitionWindows();
    StartAcquisitionWindows(theApp(), *this);
}

void CBasicMainFrame::OnCloseAll() {
    // Every child, not only those that become active in turn: a closed window need not
    // leave another one active, and closing one may open another (stopping a line scan
    // opens its velocity chart), so passes go on while they close something. One that
    // refuses (a cancelled save) stops the rest.
    for (bool closed = true; closed;) {
        closed = false;
        std::vector<QPointer<QMdiSubWindow>> children;
        for (QMdiSubWindow* child : mdiArea()->subWindowList(QMdiArea::ActivationHistoryOrder))
            children.insert(children.begin(), child);
        for (const QPointer<QMdiSubWindow>& child : children) {
            if (child.isNull() || !child->isVisible()) continue;
            if (!child->close()) return;
            closed = true;
        }
    }
}

void CBasicMainFrame::OnFileOpenCytoscan() {
    AppContext& ctx = theApp().context();
    if (ctx.videoTemplate == nullptr) return;
    CDocument* doc = ctx.videoTemplate->OpenDocumentFile(std::string());
    if (auto* import = dynamic_cast<ICytoscanImport*>(doc)) import->OpenCytoscanFile();
}

// ---------------------------------------------------------------------------
// Acquisition

void CBasicMainFrame::CameraStep() {
    LiveWindowStep();
    if (ILiveView* live = liveView()) live->ActivateFrame();
    // Posted, so the live window opened just now exists before it starts.
    PostCommand(ID_START_LIVE_DISPLAY);
}

void CBasicMainFrame::OnStart() {
    if (ITav1Doc* tav = tav1Doc()) {
        tav->ActivateFirstView();
        PostCommand(ID_START_TAV1);
    } else {
        CameraStep();
    }
}

void CBasicMainFrame::OnStartTav1() {
    if (ITav1Doc* tav = tav1Doc()) tav->RunMonitorView();
    // The camera follows half a second later, once the monitor runs.
    SetTimer(TIMER_START_CHAIN, 500);
}

void CBasicMainFrame::OnStartLiveDisplay() {
    if (ILiveView* live = liveView()) live->StartLive();
}

void CBasicMainFrame::OnStartPause() {
    const bool grabbing = liveView() != nullptr && cameraGrabbing();
    // Start and Stop run the monitor and the camera together, so the rule's "either runs"
    // means the acquisition runs. A monitor opened from the Window menu while the camera
    // grabs has not been started with it: F10 starts it, as its menu's "Run monitor F10"
    // says, and leaves the camera grabbing; the next F10 pauses both.
    if (ITav1Doc* tav = tav1Doc(); grabbing && tav != nullptr && !tav1MonitorRunning()) {
        tav->ActivateFirstView();
        tav->RunMonitorView();
    } else if (grabbing || tav1MonitorRunning()) {
        OnStop();
    } else {
        OnStart();
    }
}

void CBasicMainFrame::OnUpdateStartPause(CCmdUI* cmdUI) {
    cmdUI->SetCheck(cameraGrabbing() || tav1MonitorRunning());
}

void CBasicMainFrame::OnStop() {
    if (ILiveView* live = liveView()) live->OnStop();
    if (ITav1Doc* tav = tav1Doc()) tav->StopMonitorView();
}

void CBasicMainFrame::OnControlsLaser() {
    if (ITav1Doc* tav = tav1Doc()) tav->PostCommandToFirstView(ID_CONTROLS_LASER);
}

void CBasicMainFrame::OnRecordSequence() {
    AppContext& ctx = theApp().context();
    if (cameraRecording()) {
        if (ctx.recordingDoc != nullptr) ctx.recordingDoc->StopRecording();
        return;
    }
    CameraStep();
    SyncRecordBar(false);
    // The live window could not open (no camera; the user has been told): a recording
    // document would only be an empty window.
    if (ctx.frozenVideoTemplate != nullptr && ctx.liveView == nullptr) {
        LogPrintf("Record sequence: no live video, nothing to record\n");
        return;
    }
    // A new recording document claims the context's recordingDoc as it opens.
    if (ctx.cytoTemplate != nullptr && ctx.recordingDoc == nullptr)
        ctx.cytoTemplate->OpenDocumentFile(std::string());
    if (ctx.recordingDoc != nullptr) ctx.recordingDoc->StartRecording();
}

void CBasicMainFrame::OnUpdateRecordSequence(CCmdUI* cmdUI) {
    cmdUI->SetCheck(cameraRecording());
}

void CBasicMainFrame::OnSaveImage() {
    SyncRecordBar(false);
    if (ILiveView* live = liveView()) {
        live->OnFreezeSaveMessage(nullptr, 0);
        return;
    }
    LogPrintf("Save Image: no live video window\n");
    ui().MessageBox(kNoLiveVideoToSave, MB_OK | MB_ICONEXCLAMATION);
}

void CBasicMainFrame::OnTrigger() {
    SyncRecordBar(false);
    if (theApp().context().record.triggermovie == 0)
        OnSaveImage();
    else
        OnRecordSequence();
}

void CBasicMainFrame::OnImageSequenceSettings() {
    AppContext& ctx = theApp().context();
    LiveWindowStep();
    // A new recording document claims the context's recordingDoc as it opens.
    if (ctx.cytoTemplate != nullptr && ctx.recordingDoc == nullptr)
        ctx.cytoTemplate->OpenDocumentFile(std::string());
    if (ctx.recordingDoc != nullptr) ctx.recordingDoc->OnImageSequenceSettings();
}

// ---------------------------------------------------------------------------
// Record bar

void CBasicMainFrame::SyncRecordBar(bool toBar) {
    if (m_recordBar == nullptr) return;
    RecordSettings& rec = theApp().context().record;
    if (toBar) {
        m_recordBar->dirEdit()->setText(QString::fromStdString(rec.recorddir));
        m_recordBar->nameEdit()->setText(QString::fromStdString(rec.basename));
        m_recordBar->recordCheck()->setChecked(rec.direct2disc != 0);
        // The two are exclusive: ticking one unticks the other.
        if (rec.triggermovie != 0)
            m_recordBar->videoRadio()->setChecked(true);
        else
            m_recordBar->imageRadio()->setChecked(true);
        return;
    }
    rec.recorddir = m_recordBar->dirEdit()->text().toStdString();
    rec.basename = m_recordBar->nameEdit()->text().toStdString();
    rec.direct2disc = m_recordBar->recordCheck()->isChecked() ? 1 : 0;
    rec.triggermovie = m_recordBar->videoRadio()->isChecked() ? 1 : 0;
    saveSettings(recordSettingsTable(), rec);
}

void CBasicMainFrame::OnBrowseRecordFolder() {
    if (m_recordBar == nullptr) return;
    RecordSettings& rec = theApp().context().record;
    BrowseForFolder("Select Recording folder", &rec.recorddir);
    // Written whether or not a folder was chosen.
    saveSettingRows(recordSettingsTable(), rec, {&RecordSettings::recorddir});
    m_recordBar->dirEdit()->setText(QString::fromStdString(rec.recorddir));
}
