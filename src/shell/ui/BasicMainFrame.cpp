// The main frame's window: creation, placement, bars, status box, window
// messages, timers, dropped files and closing. Its commands are in
// BasicMainFrame_commands.cpp.

#include "shell/ui/BasicMainFrame.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QUrl>
#include <QWindow>

#include "platform/base/Log.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/Resources.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/WindowPlacement.h"
#include "platform/framework/qt/ChildFrameQt.h"
#include "platform/ipc/qt/MessageServer.h"
#include "shell/AppContext.h"
#include "shell/Neighbours.h"
#include "shell/Settings.h"
#include "shell/VantrelApp.h"
#include "shell/ui/StatusDlg.h"
#include "shell/ui/ToolbarIcons.h"
#include "shell/ui/zzDialogBar.h"

IMPLEMENT_DYNCREATE(CBasicMainFrame, CFrameWnd)

namespace {

// The frameless window's border, wide enough to grab.
constexpr int kBorder = 4;
constexpr int kToolbarIconSize = 24;
// The dimension count's pane holds up to four digits.
constexpr const char* kDimensionsPaneWidth = "0000.0";

// One edge of the frameless window's border, the full length of the edge: a
// press hands the resize to the window manager, near an end as a corner. Only
// the strip itself changes the cursor, so the window's content keeps its own.
class BorderGrip : public QWidget {
public:
    BorderGrip(QWidget* parent, Qt::Edge edge) : QWidget(parent), m_edge(edge) {
        setMouseTracking(true);
        setCursor(cursorFor(edge));
    }
    Qt::Edge edge() const { return m_edge; }

protected:
    void mouseMoveEvent(QMouseEvent* event) override {
        setCursor(cursorFor(edgesAt(event->position().toPoint())));
        QWidget::mouseMoveEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        QWindow* w = window()->windowHandle();
        if (event->button() == Qt::LeftButton && w != nullptr &&
            w->startSystemResize(edgesAt(event->position().toPoint())))
            return;
        QWidget::mousePressEvent(event);
    }

private:
    static constexpr int kCorner = 16;

    Qt::Edges edgesAt(QPoint pos) const {
        Qt::Edges edges(m_edge);
        const bool vertical = m_edge == Qt::LeftEdge || m_edge == Qt::RightEdge;
        const int along = vertical ? pos.y() : pos.x();
        const int length = vertical ? height() : width();
        if (along < kCorner)
            edges |= vertical ? Qt::TopEdge : Qt::LeftEdge;
        else if (along >= length - kCorner)
            edges |= vertical ? Qt::BottomEdge : Qt::RightEdge;
        return edges;
    }

    static Qt::CursorShape cursorFor(Qt::Edges edges) {
        const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
        const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
        if (horizontal && vertical) {
            const bool falling =
                edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge);
            return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
        }
        return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
    }

    Qt::Edge m_edge;
};

} // namespace

CBasicMainFrame::CBasicMainFrame() = default;

// The bars and the status box are child widgets and go with the window; the
// status box clears its slot of the context as it goes. The socket goes first, while the
// window that answers it is still whole.
CBasicMainFrame::~CBasicMainFrame() {
    delete m_messages;
}

// ---------------------------------------------------------------------------
// Creation

bool CBasicMainFrame::LoadFrame(unsigned resourceId) {
    if (!PreCreateWindow()) return false;
    if (!LoadFrameMenu(resourceId)) LogPrintf("main frame: no menu %u\n", resourceId);
    if (!LoadAccelTable(resourceId)) LogPrintf("main frame: no accelerator table %u\n", resourceId);
    SetWindowText(LoadStringText(IDS_FW_APP_TITLE));
    if (!OnCreate()) {
        LogPrintf("main frame: creation failed\n");
        return false;
    }
    return true;
}

bool CBasicMainFrame::PreCreateWindow() {
    QRect screen(0, 0, 1024, 768);
    if (QScreen* s = QGuiApplication::primaryScreen()) screen = s->geometry();
    MainWindowSettings missing;
    missing.w = screen.width();
    missing.h = screen.height();
    MainWindowSettings place;
    loadSettings(mainWindowSettingsTable(), place, missing);
    if (place.w <= 0 || place.h <= 0)
        LogPrintf("MainWindow size %i x %i unusable; the screen's size is used\n", place.w, place.h);
    const QRect wanted(place.left, place.top, place.w > 0 ? place.w : screen.width(),
                       place.h > 0 ? place.h : screen.height());

    // No caption bar: the window manager draws no frame at all, so the window
    // moves and resizes through startSystemMove/startSystemResize below.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setObjectName(QStringLiteral("VANTREL"));
    const QIcon icon = programIcon();
    if (!icon.isNull()) setWindowIcon(icon);
    setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    for (Qt::Edge edge : {Qt::LeftEdge, Qt::RightEdge, Qt::TopEdge, Qt::BottomEdge})
        m_grips.push_back(new BorderGrip(this, edge));
    setGeometry(insideScreen(wanted));
    return true;
}

// A placement kept on a larger screen (or another monitor) would leave the toolbars, the end
// of the record bar and the children's buttons out of reach: the window comes back within
// the free part of the screen it opens on, below and beside the desktop's panels.
QRect CBasicMainFrame::insideScreen(const QRect& wanted) {
    QScreen* screen = QGuiApplication::screenAt(wanted.topLeft());
    if (screen == nullptr) screen = QGuiApplication::screenAt(wanted.center());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return wanted;
    const QRect free = screen->availableGeometry();
    const CRect in = fitInside(
        CRect(CPoint(wanted.x() - free.x(), wanted.y() - free.y()), CSize(wanted.width(), wanted.height())),
        CSize(free.width(), free.height()));
    const QRect fitted(in.left + free.x(), in.top + free.y(), in.Width(), in.Height());
    if (fitted != wanted)
        LogPrintf(
            "MainWindow %i,%i %i x %i does not fit the screen's %i,%i %i x %i; opened at %i,%i %i x %i\n",
            wanted.x(), wanted.y(), wanted.width(), wanted.height(), free.x(), free.y(), free.width(),
            free.height(), fitted.x(), fitted.y(), fitted.width(), fitted.height());
    return fitted;
}

bool CBasicMainFrame::OnCreate() {
    CVantrelApp& app = theApp();

    m_mainToolBar = CreateToolBar(IDR_MAINFRAME, Qt::LeftToolBarArea, QStringLiteral("Toolbar"));
    m_mainToolBar->setIconSize(QSize(kToolbarIconSize, kToolbarIconSize));
    addGroup(m_mainToolBar, IDR_MAINFRAME);
    if (app.context().modules.tavEN) addGroup(m_mainToolBar, IDB_TOOLBAR_TAV1);

    if (app.context().modules.vantrelEN) {
        m_secondToolBar =
            CreateToolBar(IDR_SECOND_TOOLBAR, Qt::RightToolBarArea, QStringLiteral("Image tools"));
        m_secondToolBar->setIconSize(QSize(kToolbarIconSize, kToolbarIconSize));
        addGroup(m_secondToolBar, IDR_SECOND_TOOLBAR);
        addGroup(m_secondToolBar, IDB_TOOLBAR_MEASURE);
        addGroup(m_secondToolBar, IDB_TOOLBAR_PROCESS);
        if (app.fgmode) addGroup(m_mainToolBar, IDB_TOOLBAR_CAMERA);
        addGroup(m_mainToolBar, IDB_TOOLBAR_PLAY);
    }
    if (app.context().modules.tavEN) {
        // With the instrument switched on, Start/Pause runs the Doppler monitor too.
        QAction* startPause = commandAction(ID_START_PAUSE);
        const QString tip = QStringLiteral("Start/Pause camera and Doppler monitor");
        startPause->setToolTip(tip);
        startPause->setIconText(tip);
        startPause->setStatusTip(
            QStringLiteral("Start the Doppler monitor and the camera, or pause both when either runs"));
    }

    if (app.fgmode) {
        m_recordBar = new zzDialogBar(this, [this](unsigned id) { SendCommand(id); });
        addToolBar(Qt::TopToolBarArea, m_recordBar);
        // Filled from the start, so a save or trigger before any subject is chosen
        // reads back the stored folder and name rather than empty fields.
        SyncRecordBar(true);
    }

    if (app.context().modules.dynacapEN) addGroup(m_mainToolBar, IDB_TOOLBAR_DYNAMIC);

    // The status box: a tool window of the frame, placed in screen coordinates;
    // a stored position beyond the frame's size (another screen, gone) falls back to 0.
    auto* box = new CStatusDlg;
    if (!box->Create(this, app.context().modeless)) {
        delete box;
        return false;
    }
    MainWindowSettings place;
    loadSettings(mainWindowSettingsTable(), place);
    int statLeft = place.statleft;
    int statTop = place.stattop;
    if (statLeft > width()) statLeft = 0;
    if (statTop > height()) statTop = 0;
    box->move(statLeft, statTop);
    showStatusBoxWithFrame();

    m_statusBar = CreateStatusBar({{0, LoadStringText(11039)},
                                   {0, LoadStringText(11041)},
                                   {ID_INDICATOR_DIMENSIONS, kDimensionsPaneWidth}});
    m_statusBar->hide();

    // A dormant window that the subject commands own; nothing shows it.
    auto* details = new QLabel(QStringLiteral("details"), this);
    details->setObjectName(QString::number(IDC_DETAILS));
    details->setGeometry(0, 0, 20, 20);
    details->hide();
    m_details = details;

    // Moving the frameless window by its menu bar.
    menuBar()->installEventFilter(this);

    if (!m_messageClass.empty()) ListenForMessages(m_messageClass);
    return true;
}

bool CBasicMainFrame::addGroup(QToolBar* bar, unsigned groupId) {
    if (!AddToolbarGroup(bar, groupId)) return false;
    auto group = toolbarGroup(groupId);
    for (const ToolbarButton& b : group->buttons) {
        QAction* a = commandAction(b.id);
        if (a->icon().isNull() && hasToolbarIcon(b.id)) a->setIcon(toolbarIcon(b.id));
    }
    return true;
}

std::vector<unsigned> CBasicMainFrame::groupButtons(unsigned groupId, size_t first, size_t last) const {
    std::vector<unsigned> ids;
    auto group = toolbarGroup(groupId);
    if (!group) return ids;
    for (size_t i = first; i <= last && i <= group->buttons.size(); ++i)
        ids.push_back(group->buttons[i - 1].id);
    return ids;
}

void CBasicMainFrame::showGroupButtons(unsigned groupId, size_t first, size_t last, bool show,
                                       QToolBar* bar) {
    for (unsigned id : groupButtons(groupId, first, last))
        ShowButton(id, show);
    if (bar != nullptr) bar->adjustSize();
}

void CBasicMainFrame::setVisible(bool visible) {
    CMDIFrameWndQt::setVisible(visible);
    if (visible && m_statusBoxPending) showStatusBoxWithFrame();
}

CStatusDlg* CBasicMainFrame::statusBox() const {
    auto* app = dynamic_cast<CVantrelApp*>(AfxGetApp());
    return app != nullptr ? statusBoxIn(&app->context().modeless) : nullptr;
}

// The window manager keeps a tool window above the window it is transient for only
// when that window is already its own: a box mapped before its frame is taken for a
// window of its own, sinks under the frame at every click and stays on the desktop
// when the frame is minimised.
void CBasicMainFrame::showStatusBoxWithFrame() {
    CStatusDlg* statusBox = this->statusBox();
    if (statusBox == nullptr) return;
    if (!isVisible() || isMinimized()) {
        m_statusBoxPending = true;
        return;
    }
    m_statusBoxPending = false;
    // The window manager may have minimised the box with its frame: shown minimised, it
    // would take the frame down with it again.
    statusBox->setWindowState(statusBox->windowState() & ~Qt::WindowMinimized);
    statusBox->show();
    statusBox->raise();
}

void CBasicMainFrame::childPlaced(CChildFrameQt& child) {
    CStatusDlg* statusBox = this->statusBox();
    if (statusBox == nullptr || !statusBox->isVisible()) return;
    // The title, the buttons and the grip the window is moved by.
    const int titleHeight = child.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &child);
    const QRect bar(child.mapToGlobal(QPoint(0, 0)), QSize(child.width(), titleHeight));
    const QRect box = statusBox->frameGeometry();
    if (!box.intersects(bar)) return;
    QRect free = box.united(bar);
    if (const QScreen* s = statusBox->screen()) free = s->availableGeometry();
    const QPoint below(box.x(), bar.bottom() + 1);
    const QPoint above(box.x(), bar.top() - box.height());
    if (free.contains(QRect(below, box.size())))
        statusBox->move(below);
    else if (free.contains(QRect(above, box.size())))
        statusBox->move(above);
}

// ---------------------------------------------------------------------------
// Closing

bool CBasicMainFrame::OnClose() {
    if (!isMinimized()) {
        const QRect g = geometry();
        using M = MainWindowSettings;
        M s;
        s.left = g.x();
        s.top = g.y();
        s.w = g.width();
        s.h = g.height();
        s.TAV1 = theApp().context().tav1Doc != nullptr ? 1 : 0;
        s.fg = theApp().context().liveView != nullptr ? 1 : 0;
        if (const CStatusDlg* box = statusBox()) {
            s.statleft = box->x();
            s.stattop = box->y();
            saveSettings(mainWindowSettingsTable(), s);
        } else {
            saveSettingRows(mainWindowSettingsTable(), s,
                            {&M::left, &M::top, &M::w, &M::h, &M::TAV1, &M::fg});
        }
    }
    return CMDIFrameWndQt::OnClose();
}

// ---------------------------------------------------------------------------
// Record bar

void CBasicMainFrame::ShowRecordBar(bool show) {
    if (m_recordBar != nullptr) m_recordBar->setVisible(show);
}

// ---------------------------------------------------------------------------
// Window messages

bool CBasicMainFrame::ListenForMessages(const std::string& windowClass) {
    if (m_messages == nullptr) {
        m_messages = new ipc::MessageServer(
            [this](const std::string& message, const std::optional<std::string>& path, intptr_t lParam) {
                // A box that tells the user of a refusal tells the waiting sender first.
                ipc::PeerMessageUi::Handling handling(
                    m_peerUi, message, [this](const std::string& text) { m_messages->refuseCurrent(text); });
                std::optional<std::string> refusal;
                if (message == "WM_FREEZE_SAVE") {
                    refusal = freezeSave(path, lParam);
                } else if (message == "WM_AUTO_LOAD") {
                    refusal = autoLoad(path, lParam);
                } else {
                    LogPrintf("main window: message %s ignored\n", message.c_str());
                    refusal = message + " is not a message this program takes";
                }
                // Unless a box has told it already, the sender hears the handler's own words.
                if (refusal) handling.refuse(*refusal);
            },
            this);
        connect(m_messages, &ipc::MessageServer::drained, this, [this] { m_peerUi.endBurst(); });
    }
    return m_messages->listen(windowClass);
}

bool CBasicMainFrame::IsListeningForMessages() const {
    return m_messages != nullptr && m_messages->isListening();
}

intptr_t CBasicMainFrame::OnFreezeSave(const std::optional<std::string>& path, intptr_t lParam) {
    freezeSave(path, lParam);
    return 1;
}

intptr_t CBasicMainFrame::OnAutoLoad(const std::optional<std::string>& path, intptr_t lParam) {
    autoLoad(path, lParam);
    return 1;
}

std::optional<std::string> CBasicMainFrame::freezeSave(const std::optional<std::string>& path,
                                                       intptr_t lParam) {
    ILiveView* live = theApp().context().liveView;
    if (live == nullptr) return "there is no live image to save: no live window is open";
    if (live->OnFreezeSaveMessage(path ? &*path : nullptr, lParam) == 0)
        return "the live image was not saved; the program's log tells why";
    return std::nullopt;
}

std::optional<std::string> CBasicMainFrame::autoLoad(const std::optional<std::string>& path,
                                                     intptr_t lParam) {
    AppContext& ctx = theApp().context();
    if (ctx.imageTemplate != nullptr && ctx.autoLoadView == nullptr) {
        CDocument* doc = ctx.imageTemplate->OpenDocumentFile(std::string());
        if (doc != nullptr && !doc->views().empty())
            if (auto* view = dynamic_cast<IAutoLoadView*>(doc->views().front()))
                view->ClaimSlot(ctx.autoLoadView);
    }
    if (ctx.autoLoadView == nullptr) return "no image window could be opened";
    // Without a path the view has no file to read and does nothing.
    const bool loaded = ctx.autoLoadView->OnLoadImageMessage(path.value_or(std::string()), lParam) != 0;
    ctx.autoLoadView->ActivateFrame();
    if (!path) return "no image was named";
    if (!loaded) return *path + " was not loaded; the program's log tells why";
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Timers

void CBasicMainFrame::SetTimer(unsigned id, unsigned ms) {
    m_timers.set(id, ms);
}

bool CBasicMainFrame::KillTimer(unsigned id) {
    return m_timers.kill(id);
}

std::optional<int> CBasicMainFrame::timerInterval(unsigned id) const {
    return m_timers.interval(id);
}

void CBasicMainFrame::OnTimer(unsigned id) {
    if (id != TIMER_START_CHAIN) return;
    // One tick only: the camera starts half a second after the TAV1 monitor.
    KillTimer(TIMER_START_CHAIN);
    CameraStep();
}

// ---------------------------------------------------------------------------
// Dropped files

void CBasicMainFrame::DragAcceptFiles(bool accept) {
    setAcceptDrops(accept);
}

void CBasicMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    if (data != nullptr && data->hasUrls()) {
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile()) {
                event->acceptProposedAction();
                return;
            }
        }
    }
    event->ignore();
}

void CBasicMainFrame::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths;
    if (const QMimeData* data = event->mimeData()) {
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
        }
    }
    if (paths.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    theApp().OnDropFiles(paths);
}

// ---------------------------------------------------------------------------
// Moving and resizing the frameless window

bool CBasicMainFrame::startWindowMove() {
    QWindow* w = windowHandle();
    return w != nullptr && w->startSystemMove();
}

// A press on the empty part of the menu bar only notes where it was: the move goes to
// the window manager once the pointer has gone the drag distance with the button
// held. Handing it over at the press would let the window manager take the pointer
// before a second click could make a double click.
bool CBasicMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched != menuBar()) return CMDIFrameWndQt::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        m_dragFrom.reset();
        // Only the empty part of the bar: the pop-ups keep their clicks.
        if (mouse->button() != Qt::LeftButton || menuBar()->actionAt(mouse->position().toPoint()) != nullptr)
            break;
        if (event->type() == QEvent::MouseButtonPress) {
            m_dragFrom = mouse->globalPosition().toPoint();
        } else if (isMaximized()) {
            showNormal();
        } else {
            showMaximized();
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_dragFrom) break;
        if (!(mouse->buttons() & Qt::LeftButton)) {
            m_dragFrom.reset();
            break;
        }
        if ((mouse->globalPosition().toPoint() - *m_dragFrom).manhattanLength() <
            QApplication::startDragDistance())
            break;
        m_dragFrom.reset();
        if (startWindowMove()) return true;
        break;
    }
    case QEvent::MouseButtonRelease:
        m_dragFrom.reset();
        break;
    default:
        break;
    }
    return CMDIFrameWndQt::eventFilter(watched, event);
}

void CBasicMainFrame::resizeEvent(QResizeEvent* event) {
    CMDIFrameWndQt::resizeEvent(event);
    placeGrips();
}

void CBasicMainFrame::changeEvent(QEvent* event) {
    CMDIFrameWndQt::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    placeGrips();
    // The status box goes down with the frame and comes up again with it.
    if (!isMinimized()) {
        if (m_statusBoxPending) showStatusBoxWithFrame();
    } else if (CStatusDlg* box = statusBox(); box != nullptr && !box->isHidden()) {
        box->hide();
        m_statusBoxPending = true;
    }
}

void CBasicMainFrame::placeGrips() {
    const int w = width(), h = height(), b = kBorder;
    // A maximised window has nothing to resize.
    const bool shown = !isMaximized() && !isFullScreen();
    for (QWidget* grip : m_grips) {
        switch (static_cast<BorderGrip*>(grip)->edge()) {
        case Qt::LeftEdge:
            grip->setGeometry(0, 0, b, h);
            break;
        case Qt::RightEdge:
            grip->setGeometry(w - b, 0, b, h);
            break;
        case Qt::TopEdge:
            grip->setGeometry(0, 0, w, b);
            break;
        case Qt::BottomEdge:
            grip->setGeometry(0, h - b, w, b);
            break;
        }
        grip->setVisible(shown);
        grip->raise();
    }
}
