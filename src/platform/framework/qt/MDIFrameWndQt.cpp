/*
 * Runs the MDI main window: it owns the QMdiArea as its central widget, keeps the framework's view
 * of which child is current, and keeps the children inside the area when the area shrinks. A close
 * goes through closeEvent, which asks OnClose to save and close the documents unless DestroyWindow
 * set m_forceClose, and which quits the application when this is its main window. Posted commands
 * and PostClose wait behind zero-delay timers. The idle pass follows the active child and its
 * menu, refreshes the toolbars and status panes, and rebuilds the title. Status panes are labels
 * whose text comes from the route's update handlers.
 */
#include "platform/framework/qt/MDIFrameWndQt.h"

// The frame itself: MDI children, closing, posted commands, the idle pass and
// the status bar. Menus, keys and toolbars are in MDIFrameWndQt_actions.cpp.

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTimer>

#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/StandardIds.h"
#include "platform/framework/WinApp.h"
#include "platform/framework/qt/ChildFrameQt.h"
#include "platform/framework/qt/ViewFactory.h"
#include "platform/framework/qt/ViewQt.h"

BEGIN_MESSAGE_MAP(CMDIFrameWndQt, CMDIFrameWnd)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
ON_COMMAND(ID_WINDOW_CASCADE, OnWindowCascade)
ON_COMMAND(ID_WINDOW_TILE_HORZ, OnWindowTileHorz)
ON_COMMAND(ID_WINDOW_TILE_VERT, OnWindowTileVert)
ON_COMMAND(ID_WINDOW_NEW, OnWindowNew)
ON_UPDATE_COMMAND_UI(ID_WINDOW_NEW, OnUpdateWindowNew)
ON_COMMAND(ID_VIEW_STATUS_BAR, OnViewStatusBar)
ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateViewStatusBar)
END_MESSAGE_MAP()

CMDIFrameWndQt::CMDIFrameWndQt(QWidget* parent) : QMainWindow(parent), m_mdiArea(new QMdiArea(this)) {
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdiArea);
    // The filter lets eventFilter see the area's Resize events.
    m_mdiArea->installEventFilter(this);
    // The idle pass calls syncActiveChild too. Its early return on an unchanged window keeps the
    // views from being told about the same activation twice.
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) { syncActiveChild(); });
    // The connection is kept so the destructor can break it before the children go. qApp outlives
    // this window, so the connection would otherwise stay live for the rest of teardown.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this,
                           [this](QWidget*, QWidget* now) { keyFocusChanged(now); });
}

CMDIFrameWndQt::~CMDIFrameWndQt() {
    // The children go while this object is still whole: closing their views
    // can reach back here (titles, activation, focus).
    disconnect(m_focusWatch);
    // Drops the subWindowActivated connection, so deleting the area does not run syncActiveChild
    // as its subwindows go.
    disconnect(m_mdiArea, nullptr, this, nullptr);
    m_mdiArea->removeEventFilter(this);
    delete m_mdiArea;
    // MDIGetActive, syncActiveChild and menuIdForActiveChild test for null, so later calls see no
    // active child.
    m_mdiArea = nullptr;
}

// ---------------------------------------------------------------------------
// MDI children

CMDIChildWnd* CMDIFrameWndQt::MDIGetActive() const {
    if (m_mdiArea == nullptr) return nullptr;
    // Null when the current subwindow is not a CChildFrameQt.
    return dynamic_cast<CChildFrameQt*>(m_mdiArea->currentSubWindow());
}

void CMDIFrameWndQt::MDIActivate(CMDIChildWnd* child) {
    // A child that is not a QMdiSubWindow is ignored.
    if (auto* window = dynamic_cast<QMdiSubWindow*>(child)) m_mdiArea->setActiveSubWindow(window);
}

std::vector<CChildFrameQt*> CMDIFrameWndQt::childFrames() const {
    std::vector<CChildFrameQt*> out;
    for (QMdiSubWindow* w : m_mdiArea->subWindowList()) {
        if (auto* child = dynamic_cast<CChildFrameQt*>(w)) out.push_back(child);
    }
    return out;
}

void CMDIFrameWndQt::MDICascade() {
    m_mdiArea->cascadeSubWindows();
}

void CMDIFrameWndQt::MDITile(bool vertical) {
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : m_mdiArea->subWindowList()) {
        if (!w->isHidden() && !w->isMinimized()) windows.append(w);
    }
    if (windows.isEmpty()) return;
    const QRect area = m_mdiArea->viewport()->rect();
    const int n = int(windows.size());
    // Each edge is extent*i/n, so the integer remainders are spread out and the slices cover the
    // area exactly. For a width of 100 and n=3 the edges are 0, 33, 66 and 100, giving widths 33,
    // 33 and 34.
    for (int i = 0; i < n; ++i) {
        QRect r;
        if (vertical) {
            int x0 = area.width() * i / n, x1 = area.width() * (i + 1) / n;
            r = QRect(x0, 0, x1 - x0, area.height());
        } else {
            int y0 = area.height() * i / n, y1 = area.height() * (i + 1) / n;
            r = QRect(0, y0, area.width(), y1 - y0);
        }
        // A maximised window is restored first so that it leaves that state and takes its slice.
        if (windows[i]->isMaximized()) windows[i]->showNormal();
        windows[i]->setGeometry(r);
    }
}

bool CMDIFrameWndQt::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_mdiArea && m_mdiArea != nullptr && event->type() == QEvent::Resize) keepChildrenInArea();
    return QMainWindow::eventFilter(watched, event);
}

void CMDIFrameWndQt::keepChildrenInArea() {
    // Seen before the area lays out its scroll bars: the room without them, which children
    // that all lie inside leave unneeded.
    const QSize room = m_mdiArea->contentsRect().size();
    // An area that has not been laid out yet has no room, and the children are left as they are
    // rather than squeezed.
    if (room.isEmpty()) return;
    for (CChildFrameQt* child : childFrames())
        child->keepInside(room);
}

void CMDIFrameWndQt::syncActiveChild() {
    QMdiSubWindow* current = m_mdiArea != nullptr ? m_mdiArea->currentSubWindow() : nullptr;
    // m_lastActive is a QPointer, so it reads null once its window is destroyed, and the old side
    // is then skipped.
    if (current == m_lastActive.data()) return;
    auto* oldChild = dynamic_cast<CChildFrameQt*>(m_lastActive.data());
    auto* newChild = dynamic_cast<CChildFrameQt*>(current);
    CViewQt* oldView = oldChild != nullptr ? oldChild->view() : nullptr;
    CViewQt* newView = newChild != nullptr ? newChild->view() : nullptr;
    // It is updated before the views are told, so a call that reaches here again from
    // OnActivateView returns early. The old view is deactivated before the new one is activated,
    // and each is given both views.
    m_lastActive = current;
    if (oldView != nullptr) oldView->OnActivateView(false, newView, oldView);
    if (newView != nullptr) newView->OnActivateView(true, newView, oldView);
    showMenu(menuIdForActiveChild());
}

// ---------------------------------------------------------------------------
// The window itself

void CMDIFrameWndQt::ActivateFrame(int showCmd) {
    // 2 minimises and 3 maximises. Any other value restores a minimised window or otherwise just
    // shows it.
    switch (showCmd) {
    case 2:
        showMinimized();
        break;
    case 3:
        showMaximized();
        break;
    default:
        if (isMinimized())
            showNormal();
        else
            show();
        break;
    }
    raise();
    activateWindow();
}

void CMDIFrameWndQt::DestroyWindow() {
    // closeEvent then skips OnClose, so no save is offered.
    m_forceClose = true;
    close();
}

void CMDIFrameWndQt::SetWindowText(const std::string& title) {
    CMDIFrameWnd::SetWindowText(title);
    setWindowTitle(QString::fromStdString(title));
}

bool CMDIFrameWndQt::OnClose() {
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == this) {
        // If the user cancels a save, nothing has been closed yet and the window stays open.
        // Frames that are not the main window close without touching the documents.
        if (!app->docManager().SaveAllModified()) return false;
        app->docManager().CloseAllDocuments(false);
    }
    return true;
}

void CMDIFrameWndQt::PostClose() {
    // With this as context, the close runs after the events already queued (such as posted
    // commands), and it does not run at all if the window is destroyed first.
    QTimer::singleShot(0, this, [this] { close(); });
}

void CMDIFrameWndQt::closeEvent(QCloseEvent* event) {
    if (!m_forceClose && !OnClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // Ownerless tool windows would otherwise keep the program running.
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == this) QCoreApplication::quit();
}

void CMDIFrameWndQt::OnCommandPosted() {
    schedulePosted();
}

void CMDIFrameWndQt::schedulePosted() {
    // Several posts made before the loop runs collapse into one RunPostedCommands. The flag is
    // cleared before the run, so commands posted during the run schedule a new pass.
    if (m_postScheduled) return;
    m_postScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_postScheduled = false;
        RunPostedCommands();
    });
}

void CMDIFrameWndQt::OnIdleUpdateCmdUI() {
    syncActiveChild();
    updateToolbars();
    updateStatusPanes();
    // The active document's name after the program's; a title set only through
    // setWindowTitle is left alone.
    if (GetWindowText().empty()) return;
    // For a program title "App" and a child titled "a.txt" this builds "App - a.txt". With no
    // child, or a child with an empty title, it stays "App".
    QString title = QString::fromStdString(GetWindowText());
    if (auto* child = dynamic_cast<CChildFrameQt*>(m_mdiArea->currentSubWindow())) {
        const QString doc = child->windowTitle();
        if (!doc.isEmpty()) title += QStringLiteral(" - ") + doc;
    }
    // Compared first so that the idle pass does not set the same title again.
    if (windowTitle() != title) setWindowTitle(title);
}

// ---------------------------------------------------------------------------
// Status bar

QStatusBar* CMDIFrameWndQt::CreateStatusBar(const std::vector<StatusPane>& panes) {
    auto* bar = new QStatusBar(this);
    setStatusBar(bar); // deletes a previous one with its panes
    m_statusBar = bar;
    // m_panes[i] and m_paneIds[i] describe the same pane and are rebuilt together.
    m_panes.clear();
    m_paneIds.clear();
    for (const StatusPane& p : panes) {
        auto* pane = new QLabel(bar);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // The size text plus 8 pixels. The label never shows the size text.
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(QString::fromStdString(p.sizeText)) + 8);
        bar->addPermanentWidget(pane);
        m_panes.push_back(pane);
        m_paneIds.push_back(p.id);
    }
    updateStatusPanes();
    return bar;
}

std::string CMDIFrameWndQt::PaneText(int pane) const {
    // Pane numbers start at 1 for callers, so pane n is m_panes[n-1]. 0, negative and too-high
    // numbers give an empty string.
    if (pane < 1 || size_t(pane) > m_panes.size()) return {};
    return m_panes[size_t(pane) - 1]->text().toStdString();
}

void CMDIFrameWndQt::updateStatusPanes() {
    if (m_statusBar.isNull()) return;
    for (size_t i = 0; i < m_panes.size(); ++i) {
        // Panes without a command keep whatever SetPaneText gave them.
        if (m_paneIds[i] == 0) continue;
        const CCmdUI state = QueryCommand(m_paneIds[i]);
        const QString text =
            state.m_bEnabled && state.m_bTextChanged ? QString::fromStdString(state.m_strText) : QString();
        if (m_panes[i]->text() != text) m_panes[i]->setText(text);
    }
}

void CMDIFrameWndQt::SetPaneText(int pane, const std::string& text) {
    if (pane >= 1 && size_t(pane) <= m_panes.size())
        m_panes[size_t(pane) - 1]->setText(QString::fromStdString(text));
    else if (pane == 0)
        SetMessageText(text);
}

void CMDIFrameWndQt::SetMessageText(const std::string& text) {
    CMDIFrameWnd::SetMessageText(text);
    if (!m_statusBar.isNull()) m_statusBar->showMessage(QString::fromStdString(text));
}

// ---------------------------------------------------------------------------
// Framework commands

void CMDIFrameWndQt::OnWindowNew() {
    CDocument* doc = GetActiveDocument();
    if (doc == nullptr) return;
    // Opens a further child on the active document. If no frame is made, nothing happens.
    CChildFrameQt* frame = createChildFrame(*this, *doc);
    if (frame == nullptr) return;
    // The view gets its initial update before the frame is activated.
    if (CViewQt* view = frame->view()) view->OnInitialUpdate();
    frame->ActivateFrame();
}

void CMDIFrameWndQt::OnUpdateWindowNew(CCmdUI* cmdUI) {
    cmdUI->Enable(GetActiveDocument() != nullptr);
}

void CMDIFrameWndQt::OnViewStatusBar() {
    if (!m_statusBar.isNull()) m_statusBar->setVisible(m_statusBar->isHidden());
}

void CMDIFrameWndQt::OnUpdateViewStatusBar(CCmdUI* cmdUI) {
    cmdUI->Enable(!m_statusBar.isNull());
    // The item is checked only while a bar exists and is visible.
    cmdUI->SetCheck(!m_statusBar.isNull() && !m_statusBar->isHidden());
}
