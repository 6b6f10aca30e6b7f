/*
 * Hosts one framework view in a Qt MDI subwindow and keeps the framework's placement, close and
 * activation rules on top of Qt's. The first ActivateFrame loads the view's saved placement (or
 * its default), fits it into the area, grows the window to its content and cascades it off the
 * shown windows; later calls only show and activate. Move and resize events keep the normal
 * rectangle and minimised position that GetWindowPlacement reports. Closing, DestroyWindow and the
 * destructor all call releaseView, which does its work once: it saves the placement, tells the
 * view, and takes it out of its document.
 */
#include "platform/framework/qt/ChildFrameQt.h"

#include <vector>

#include <QCloseEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMenu>
#include <QShortcut>
#include <QStyle>

#include "platform/framework/Document.h"
#include "platform/framework/qt/MDIFrameWndQt.h"
#include "platform/framework/qt/ViewQt.h"

CChildFrameQt::CChildFrameQt(QWidget* parent) : QMdiSubWindow(parent) {
    // Qt deletes the window once it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    // Windows closes an MDI child with Ctrl+F4. Qt's system menu would also claim
    // Ctrl+W, which the program uses for a command of its own.
    if (QMenu* menu = systemMenu()) {
        for (QAction* a : menu->actions())
            a->setShortcuts({});
    }
    // Active only while focus is in this window or its children, so Ctrl+F4 closes the active
    // child alone.
    auto* closeKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), this);
    closeKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(closeKey, &QShortcut::activated, this, &QMdiSubWindow::close);
}

CChildFrameQt::~CChildFrameQt() {
    // Covers a window destroyed without a close event; does nothing when the view was already
    // released.
    releaseView();
}

void CChildFrameQt::SetView(CViewQt* view) {
    m_view = view;
    // setWidget reparents the view into the subwindow.
    setWidget(view);
}

CView* CChildFrameQt::GetActiveView() const {
    return m_view;
}

void CChildFrameQt::ActivateFrame(int showCmd) {
    // Placement, growth and cascading happen only on the first activation; later calls just show
    // and activate.
    if (!m_placed) {
        m_placed = true;
        std::optional<WindowPlacement> wp;
        std::string section = m_view != nullptr ? m_view->placementSection() : std::string();
        std::optional<WindowPlacement> defaults =
            m_view != nullptr ? m_view->defaultPlacement() : std::nullopt;
        // Keys missing from the saved section fall back to the view's defaults; a view without a
        // section uses its defaults alone.
        if (!section.empty()) wp = WindowPlacement::load(section, defaults.value_or(WindowPlacement()));
        if (!wp) wp = defaults;
        if (wp) {
            // A show command passed by the caller wins over the saved one.
            if (showCmd >= 0) wp->showcmd = showCmd;
            // A place kept on a larger screen, or in an area scrolled away, opens inside; also
            // the rectangle a maximised window is restored to.
            const QSize room = areaRoom();
            // There is no room before the area is laid out, and an empty rectangle means no
            // position was given; neither case is fitted.
            if (!room.isEmpty() && !wp->normalRect().IsRectEmpty())
                wp->setNormalRect(fitInside(wp->normalRect(), CSize(room.width(), room.height())));
            SetWindowPlacement(*wp);
            // SetWindowPlacement already set the show state, so -1 makes the switch below only
            // show a window that is still hidden.
            showCmd = -1;
        }
        growToContent();
        placeInArea();
    }
    switch (showCmd) {
    case -1:
        if (isHidden()) show();
        break;
    case WindowPlacement::SW_SHOWMINIMIZED:
        showMinimized();
        break;
    case WindowPlacement::SW_SHOWMAXIMIZED:
        showMaximized();
        break;
    default:
        showNormal();
        break;
    }
    // Made active too, so that its menus and keys take over.
    if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
}

void CChildFrameQt::growToContent() {
    // A view without a placement of its own sizes its window itself (an image to its pixels).
    if (m_view == nullptr || m_view->placementSection().empty() || isMinimized() || isMaximized()) return;
    const QSize need = m_view->sizeHint().expandedTo(m_view->minimumSizeHint());
    if (!need.isValid()) return;
    const QMargins frame = contentsMargins();
    const QMargins inner = layout() != nullptr ? layout()->contentsMargins() : QMargins();
    // Adds the frame and layout margins to the view's need and never shrinks below the present
    // size: a view needing 400x300 with frame margins of 4 on each side and no layout margins
    // gives at least 408x308.
    QSize want = need.grownBy(frame).grownBy(inner).expandedTo(size());
    // Never beyond the area, also when a larger size was kept.
    const QSize room = areaRoom();
    if (!room.isEmpty()) want = want.boundedTo(room);
    if (want != size()) resize(want);
}

QSize CChildFrameQt::areaRoom() const {
    const QMdiArea* area = mdiArea();
    // The viewport is the visible part, so space scrolled out of view is not counted.
    return area != nullptr ? area->viewport()->size() : QSize();
}

void CChildFrameQt::placeInArea() {
    QMdiArea* area = mdiArea();
    const QSize room = areaRoom();
    // Before the area is laid out there is nothing to fit into.
    if (area == nullptr || room.isEmpty() || isMinimized() || isMaximized()) return;
    std::vector<CPoint> taken;
    for (const QMdiSubWindow* w : area->subWindowList()) {
        // Hidden, minimised and maximised windows are not shown at their normal corners, so they
        // take no place.
        if (w != this && w->isVisible() && !w->isMinimized() && !w->isMaximized())
            taken.emplace_back(w->x(), w->y());
    }
    // One title bar down and across, as the window menu's Cascade steps.
    const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const CRect r = ::placeInArea(CRect(CPoint(x(), y()), CSize(width(), height())), taken,
                                  CSize(room.width(), room.height()), step);
    const QRect to(r.left, r.top, r.Width(), r.Height());
    if (to != geometry()) setGeometry(to);
    // The main frame is told after every placement.
    if (auto* frame = qobject_cast<CMDIFrameWndQt*>(area->window())) frame->childPlaced(*this);
}

void CChildFrameQt::keepInside(QSize room) {
    if (isHidden() || isMinimized() || isMaximized() || room.isEmpty()) return;
    const CRect r =
        fitInside(CRect(CPoint(x(), y()), CSize(width(), height())), CSize(room.width(), room.height()));
    const QRect to(r.left, r.top, r.Width(), r.Height());
    if (to != geometry()) setGeometry(to);
}

void CChildFrameQt::DestroyWindow() {
    releaseView();
    // Inside our own closeEvent the close is already under way.
    if (!m_inClose) close();
}

void CChildFrameQt::SetWindowText(const std::string& title) {
    CMDIChildWnd::SetWindowText(title);
    setWindowTitle(QString::fromStdString(title));
}

WindowPlacement CChildFrameQt::GetWindowPlacement() const {
    WindowPlacement wp = m_placement;
    // The show state is read from the window itself, not from the last placement set.
    wp.showcmd = isMinimized()   ? WindowPlacement::SW_SHOWMINIMIZED
                 : isMaximized() ? WindowPlacement::SW_SHOWMAXIMIZED
                                 : WindowPlacement::SW_SHOWNORMAL;
    // Invalid until the window was once in its normal state; then the present geometry is used.
    QRect r = m_normalGeometry.isValid() ? m_normalGeometry : geometry();
    // Right and bottom are exclusive: left plus width, top plus height.
    wp.setNormalRect(CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()));
    return wp;
}

void CChildFrameQt::SetWindowPlacement(const WindowPlacement& wp) {
    m_placement = wp;
    CRect r = wp.normalRect();
    if (!r.IsRectEmpty()) {
        // Restored first so that the geometry set is the normal one, not that of the minimised or
        // maximised state.
        if (isMinimized() || isMaximized()) showNormal();
        setGeometry(r.left, r.top, r.Width(), r.Height());
        // Stored as Qt took it, for GetWindowPlacement.
        m_normalGeometry = geometry();
    }
    switch (wp.showcmd) {
    case 0: // SW_HIDE
        hide();
        break;
    case WindowPlacement::SW_SHOWMINIMIZED:
    case 6: // SW_MINIMIZE
    case 7: // SW_SHOWMINNOACTIVE
        showMinimized();
        break;
    case WindowPlacement::SW_SHOWMAXIMIZED:
        showMaximized();
        break;
    default:
        showNormal();
        break;
    }
}

void CChildFrameQt::closeEvent(QCloseEvent* event) {
    // Already released by DestroyWindow or an earlier close: closes without asking the document.
    if (m_released) {
        QMdiSubWindow::closeEvent(event);
        return;
    }
    CDocument* doc = GetActiveDocument();
    // A refusal keeps the window open and the view in its document.
    if (doc != nullptr && !doc->CanCloseFrame(this)) {
        event->ignore();
        return;
    }
    // While set, a DestroyWindow on this window releases the view but does not call close again.
    m_inClose = true;
    if (doc != nullptr && doc->m_bAutoDelete && isLastFrameOf(doc)) {
        // Closes every window of the document, this one included, and deletes it.
        doc->OnCloseDocument();
    }
    // Does nothing when the view was already released above.
    releaseView();
    m_inClose = false;
    QMdiSubWindow::closeEvent(event);
}

void CChildFrameQt::moveEvent(QMoveEvent* event) {
    QMdiSubWindow::moveEvent(event);
    rememberGeometry();
}

void CChildFrameQt::resizeEvent(QResizeEvent* event) {
    QMdiSubWindow::resizeEvent(event);
    rememberGeometry();
}

void CChildFrameQt::rememberGeometry() {
    // A minimised window records only its corner and a maximised one records nothing, so the
    // normal rectangle survives both.
    if (isMinimized()) {
        m_placement.minx = x();
        m_placement.miny = y();
    } else if (!isMaximized()) {
        m_normalGeometry = geometry();
    }
}

void CChildFrameQt::releaseView() {
    if (m_released) return;
    m_released = true;
    if (m_view == nullptr) return;
    std::string section = m_view->placementSection();
    // Only a window that was placed saves, so one never shown leaves the stored placement
    // untouched.
    if (!section.empty() && m_placed) GetWindowPlacement().save(section);
    m_view->OnDestroy();
    if (CDocument* doc = m_view->GetDocument()) doc->RemoveView(m_view);
}

bool CChildFrameQt::isLastFrameOf(CDocument* doc) const {
    for (CView* v : doc->views()) {
        // Any view in another window keeps the document open; a document with no views counts as
        // this window's own.
        if (v->GetParentFrame() != this) return false;
    }
    return true;
}
