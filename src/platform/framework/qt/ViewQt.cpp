/*
 * Gives the widget-backed view its framework behaviour. Paint events reach OnDraw with printing
 * false, and a document update only schedules a repaint. Timers go through the numbered-timer
 * helper, which calls back into OnTimer. The window placement is kept under the view's runtime
 * class name, and by default covers the lower half of the MDI area's viewport.
 */
#include "platform/framework/qt/ViewQt.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>

#include "platform/framework/Frame.h"

CViewQt::CViewQt(QWidget* parent) : QWidget(parent) {}

CViewQt::~CViewQt() = default;

CFrameWnd* CViewQt::GetParentFrame() const {
    // Walks up through every ancestor, not just the direct parent, because the frame may hold the
    // view inside other widgets. The dynamic_cast is needed because CFrameWnd is a framework base
    // mixed into a widget class. A view outside any frame gets nullptr.
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (auto* frame = dynamic_cast<CFrameWnd*>(w)) return frame;
    }
    return nullptr;
}

void CViewQt::OnUpdate(CView*, intptr_t, CObject*) {
    update();
}

void CViewQt::OnDraw(QPainter&, bool) {}

unsigned CViewQt::SetTimer(unsigned id, unsigned ms) {
    // When m_timers refuses the id (0, for one), the caller gets 0 rather than the id.
    return m_timers.set(id, ms) ? id : 0;
}

bool CViewQt::KillTimer(unsigned id) {
    return m_timers.kill(id);
}

void CViewQt::OnActivateView(bool activate, CView*, CView*) {
    if (activate) setFocus(Qt::OtherFocusReason);
}

std::string CViewQt::placementSection() const {
    const CRuntimeClass* cls = GetRuntimeClass();
    // The base class's own runtime class counts as none, so only a subclass that declares its own
    // keeps a placement.
    if (cls == nullptr || cls == &CView::classCView) return {};
    return cls->m_lpszClassName;
}

std::optional<WindowPlacement> CViewQt::defaultPlacement() const {
    if (placementSection().empty()) return std::nullopt;
    return lowerHalfPlacement();
}

QSize CViewQt::sizeHint() const {
    if (layout() != nullptr) return QWidget::sizeHint();
    QSize hint;
    // Only visible direct children that are not separate windows count: children wanting 300x200
    // and 100x400 give a hint of 300x400.
    for (const QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow() && child->isVisibleTo(this)) hint = hint.expandedTo(child->sizeHint());
    }
    // The hint stays invalid when no child counted, and the widget default is used instead.
    return hint.isValid() ? hint : QWidget::sizeHint();
}

void CViewQt::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    OnDraw(painter, false);
}

std::optional<WindowPlacement> CViewQt::lowerHalfPlacement() const {
    // Only a view whose direct parent is an MDI sub-window gets this placement.
    const auto* frame = qobject_cast<const QMdiSubWindow*>(parentWidget());
    const QMdiArea* area = frame != nullptr ? frame->mdiArea() : nullptr;
    if (area == nullptr) return std::nullopt;
    const QSize free = area->viewport()->size();
    WindowPlacement wp;
    // A viewport of 800x600 gives left 0, top 300, right 800, bottom 600.
    wp.setNormalRect(CRect(0, free.height() / 2, free.width(), free.height()));
    return wp;
}
