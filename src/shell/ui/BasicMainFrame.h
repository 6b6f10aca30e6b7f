#pragma once
// The program's one MDI main window: toolbars, record bar, status box and
// status bar; its placement in the settings; the commands that drive
// acquisition (start chain, start/pause, stop, record, save image, trigger),
// the view options and the window commands; and the two window messages that
// other programs (and the chart markers) send to "VANTREL".
//
// The window has no caption bar, as the program has always had: it covers the
// screen by default. It is a frameless window; the user moves it by dragging an
// empty part of the menu bar (a double click there maximises or restores it)
// and resizes it by its thin border, both through the window manager. The
// status box is a tool window the window manager keeps above the frame; it
// shows only once the frame does and goes down and up with it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QPoint>
#include <QRect>

#include "platform/framework/qt/MDIFrameWndQt.h"
#include "platform/framework/qt/NumberedTimers.h"
#include "platform/ipc/PeerMessageUi.h"
#include "shell/ShellFrame.h"
#include "shell/res/commands.h"

class CStatusDlg;
class QStatusBar;
class QToolBar;
class zzDialogBar;
namespace ipc {
class MessageServer;
}

class CBasicMainFrame : public CMDIFrameWndQt, public IShellFrame {
    Q_OBJECT
    DECLARE_DYNCREATE(CBasicMainFrame)
    DECLARE_MESSAGE_MAP()
public:
    CBasicMainFrame();
    ~CBasicMainFrame() override;

    // The window class whose messages the frame receives; "VANTREL" unless set
    // before LoadFrame. Empty: the frame listens for none (tests).
    void setMessageWindowClass(std::string windowClass) { m_messageClass = std::move(windowClass); }

    // Builds the whole window from its resource: placement, menu, keys, then
    // OnCreate. False when creation failed (the caller deletes the frame).
    bool LoadFrame(unsigned resourceId = IDR_MAINFRAME);
    // Placement from "MainWindow" (the screen by default) fitted inside the free part of
    // the screen it opens on (`insideScreen`), no caption bar, the window class's name and icon.
    virtual bool PreCreateWindow();
    // A window's rectangle moved and cut to lie within the available geometry of the screen
    // under its top-left corner (else under its centre, else the primary screen).
    static QRect insideScreen(const QRect& wanted);
    // Toolbars by the module switches, record bar, status box, status bar,
    // details window and the window messages; false fails the creation.
    virtual bool OnCreate();

    // --- What other parts of the program use (IShellFrame)
    // Toolbars and record bar shown or hidden by the expert-mode setting.
    void ApplyExpertMode() override;
    // Closes the active MDI child again and again until none is left or one refuses.
    void OnCloseAll() override;
    // The live window and, with the instrument module, the TAV1 monitor.
    void OpenAcquisitionWindows() override;
    // true: the recording settings into the record bar; false: the bar into the
    // settings and the settings file. Nothing without a record bar.
    void SyncRecordBar(bool toBar) override;
    void PostCommand(unsigned id) override { CMDIFrameWnd::PostCommand(id); }
    void ShowRecordBar(bool show) override;

    // --- The window messages ("WM_FREEZE_SAVE", "WM_AUTO_LOAD"). path is the
    // message's file path, absent when the sender gave none; both return 1.
    intptr_t OnFreezeSave(const std::optional<std::string>& path, intptr_t lParam);
    intptr_t OnAutoLoad(const std::optional<std::string>& path, intptr_t lParam);
    // Listens for the window messages of a window class; false when it cannot
    // (logged; the program runs on without them).
    bool ListenForMessages(const std::string& windowClass);
    bool IsListeningForMessages() const;

    // --- Numbered window timers. The start chain's 500 ms step is timer 32973.
    // Id 0 starts nothing; KillTimer is false when no timer of that id runs.
    void SetTimer(unsigned id, unsigned ms);
    bool KillTimer(unsigned id);
    // The interval of a running timer; nothing when it does not run.
    std::optional<int> timerInterval(unsigned id) const;
    virtual void OnTimer(unsigned id);

    // Writes the placement (unless minimised), then the framework's close.
    bool OnClose() override;

    // Dropped files open as if chosen in File Open.
    void DragAcceptFiles(bool accept);

    // --- The frame's parts
    QToolBar* mainToolBar() const { return m_mainToolBar; }
    QToolBar* secondToolBar() const { return m_secondToolBar; }
    zzDialogBar* recordBar() const { return m_recordBar; }
    QStatusBar* statusBarWidget() const { return m_statusBar; }
    QWidget* detailsWindow() const { return m_details; }
    // The status box the frame made, as the application object's context keeps it; null
    // before OnCreate, and without an application object.
    CStatusDlg* statusBox() const;
    bool alwaysOnTop() const { return m_alwaysOnTop != 0; }

    // --- Command handlers (the message map's; public so other windows and
    // tests can run them directly)
    void OnViewAlwaysOnTop();
    void OnUpdateViewAlwaysOnTop(CCmdUI* cmdUI);
    // A live window opened just now starts: it shows the camera, not an empty frame.
    void OnWindowLiveVideo();
    void OnUpdateWindowLiveVideo(CCmdUI* cmdUI);
    void OnWindowTav1Monitor() { Tav1MonitorStep(); }
    void OnUpdateWindowTav1Monitor(CCmdUI* cmdUI);
    // The windows open and, unless they run already, start.
    void OnOpenAcquisitionWindows();
    void OnViewToolbar();
    void OnUpdateViewToolbar(CCmdUI* cmdUI);
    void OnToggleChartButtons();
    void OnToolbarMeasurement();
    void OnToolbarTools();
    void OnViewStatus();
    void OnUpdateViewStatus(CCmdUI* cmdUI);
    void OnViewRecordBar();
    void OnUpdateViewRecordBar(CCmdUI* cmdUI);
    void OnViewExpertMode();
    void OnUpdateViewExpertMode(CCmdUI* cmdUI);
    void OnViewExams();
    void OnUpdateViewExams(CCmdUI* cmdUI);
    void OnSelectSubject();
    void OnProcessResults();
    void OnUpdateViewOpsToolbar(CCmdUI* cmdUI);
    void OnFileOpenCytoscan();
    void OnStart();
    void OnStartTav1();
    void OnStartLiveDisplay();
    void OnStartPause();
    void OnUpdateStartPause(CCmdUI* cmdUI);
    void OnStop();
    void OnControlsLaser();
    void OnRecordSequence();
    void OnUpdateRecordSequence(CCmdUI* cmdUI);
    void OnSaveImage();
    void OnTrigger();
    void OnImageSequenceSettings();
    void OnBrowseRecordFolder();
    void OnPopupCalculations();
    void OnPopupTest();
    void OnRestoreMenu();

    // The status box shows with the frame: at once when the frame is on screen and
    // not minimised, else as soon as it is.
    void setVisible(bool visible) override;
    // A window placed under the status box keeps its title bar in sight: the box moves just
    // below the bar (above it when the screen has no room below).
    void childPlaced(CChildFrameQt& child) override;

protected:
    // Hands the move of the window to the window manager; false when it cannot.
    virtual bool startWindowMove();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Adds a registered group to a bar and gives its buttons their images;
    // false (nothing added) when the group is not registered.
    bool addGroup(QToolBar* bar, unsigned groupId);
    // The ids of buttons first..last (1-based) of a registered group.
    std::vector<unsigned> groupButtons(unsigned groupId, size_t first, size_t last) const;
    void showGroupButtons(unsigned groupId, size_t first, size_t last, bool show, QToolBar* bar);

    // The steps that several commands share.
    void LiveWindowStep();
    void Tav1MonitorStep();
    void CameraStep();
    void ChartButtonToggle();
    bool StatusBoxShown() const;
    void showStatusBoxWithFrame();
    // The handlers of the window messages: why the message was not done, if it was not.
    std::optional<std::string> freezeSave(const std::optional<std::string>& path, intptr_t lParam);
    std::optional<std::string> autoLoad(const std::optional<std::string>& path, intptr_t lParam);

    // The frameless window's border grips along its edges and corners.
    void placeGrips();

    QToolBar* m_mainToolBar = nullptr;
    QToolBar* m_secondToolBar = nullptr;
    QStatusBar* m_statusBar = nullptr;
    zzDialogBar* m_recordBar = nullptr;
    int m_alwaysOnTop = 0;

    QWidget* m_details = nullptr;
    // The status box is to show as soon as the frame is on screen and not minimised.
    bool m_statusBoxPending = false;
    // Where a press on the empty part of the menu bar began a possible move.
    std::optional<QPoint> m_dragFrom;
    std::string m_messageClass = "VANTREL";
    ipc::MessageServer* m_messages = nullptr;
    // What the user sees of the messages' refusals.
    ipc::PeerMessageUi m_peerUi;
    NumberedTimers m_timers{this, [this](unsigned id) { OnTimer(id); }};
    std::vector<QWidget*> m_grips;
};
