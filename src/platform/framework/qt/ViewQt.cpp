#include "platform/framework/qt/ViewQt.h"

#include <QPainter>
#include <QTimer>

#include "platform/framework/Frame.h"

CViewQt::CViewQt(QWidget* parent) : QWidget(parent) {}

CViewQt::~CViewQt() = default;

CFrameWnd* CViewQt::GetParentFrame() const {
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (auto* frame = dynamic_cast<CFrameWnd*>(w)) return frame;
    }
    return nullptr;
}

void CViewQt::OnUpdate(CView*, intptr_t, CObject*) { update(); }

void CViewQt::OnDraw(QPainter&, bool) {}

unsigned CViewQt::SetTimer(unsigned id, unsigned ms) {
    if (id == 0) return 0;
    QTimer*& timer = m_timers[id];
    if (timer == nullptr) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, id] { OnTimer(id); });
    }
    timer->start(int(ms));
    return id;
}

bool CViewQt::KillTimer(unsigned id) {
    auto it = m_timers.find(id);
    if (it == m_timers.end()) return false;
    // Deleted later: KillTimer is often called from OnTimer, inside the timer's own signal.
    it->second->stop();
    it->second->deleteLater();
    m_timers.erase(it);
    return true;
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
