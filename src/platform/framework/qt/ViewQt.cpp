#include "platform/framework/qt/ViewQt.h"

#include <QPainter>

#include "platform/framework/Frame.h"

CViewQt::CViewQt(QWidget* parent) : QWidget(parent) {}

CViewQt::~CViewQt() = default;

CFrameWnd* CViewQt::GetParentFrame() const {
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
    if (cls == nullptr || cls == &CView::classCView) return {};
    return cls->m_lpszClassName;
}

void CViewQt::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    OnDraw(painter, false);
}
