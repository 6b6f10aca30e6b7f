#include "platform/framework/Frame.h"

#include "platform/framework/Document.h"
#include "platform/framework/WinApp.h"

const CRuntimeClass CFrameWnd::classCFrameWnd("CFrameWnd", 0xFFFF, nullptr, &CCmdTarget::classCCmdTarget);

CDocument* CFrameWnd::GetActiveDocument() const {
    CView* view = GetActiveView();
    return view != nullptr ? view->GetDocument() : nullptr;
}

// Each step returns at once when a handler ran: it may have closed the
// document, the view or this frame.
bool CFrameWnd::OnCmdMsg(unsigned id, CCmdUI* update) {
    if (CView* view = GetActiveView(); view != nullptr && view->OnCmdMsg(id, update)) return true;
    if (DispatchOwn(id, update)) return true;
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(id, update);
}

bool CMDIChildWnd::OnCmdMsg(unsigned id, CCmdUI* update) {
    if (CView* view = GetActiveView(); view != nullptr && view->OnCmdMsg(id, update)) return true;
    return DispatchOwn(id, update);
}

CView* CMDIFrameWnd::GetActiveView() const {
    CMDIChildWnd* child = MDIGetActive();
    return child != nullptr ? child->GetActiveView() : nullptr;
}

bool CMDIFrameWnd::OnCmdMsg(unsigned id, CCmdUI* update) {
    if (CMDIChildWnd* child = MDIGetActive(); child != nullptr && child->OnCmdMsg(id, update)) return true;
    if (DispatchOwn(id, update)) return true;
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(id, update);
}

CCmdUI CMDIFrameWnd::QueryCommand(unsigned id) {
    CCmdUI state(id);
    OnCmdMsg(id, &state);
    if (!state.m_bEnableChanged) {
        // Nobody said: enabled when something would run it.
        CCmdUI probe(id);
        probe.m_bProbe = true;
        state.m_bEnabled = OnCmdMsg(id, &probe);
    }
    return state;
}

bool CMDIFrameWnd::SendCommand(unsigned id) {
    // A menu or key may fire for a command that has become disabled since it was drawn.
    if (!QueryCommand(id).m_bEnabled) return false;
    return OnCmdMsg(id, nullptr);
}

void CMDIFrameWnd::PostCommand(unsigned id) {
    const bool wasEmpty = m_posted.empty();
    m_posted.push_back(id);
    if (wasEmpty && !m_runningPosted) OnCommandPosted();
}

void CMDIFrameWnd::RunPostedCommands() {
    // A command that runs a nested event loop must not start the queue again.
    if (m_runningPosted) return;
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    };
    {
        Running running(m_runningPosted);
        for (size_t n = m_posted.size(); n > 0 && !m_posted.empty(); --n) {
            const unsigned id = m_posted.front();
            m_posted.pop_front();
            SendCommand(id);
        }
    }
    if (!m_posted.empty()) OnCommandPosted();
}
