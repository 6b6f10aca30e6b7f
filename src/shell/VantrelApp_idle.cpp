// The idle pass: the devices are pumped here, on the one user-interface thread. What they
// deliver goes to their subscribers within the pump; the shell holds none of it.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/base/Log.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/Frame.h"
#include "platform/framework/Ui.h"
#include "shell/AppContext.h"
#include "shell/Neighbours.h"
#include "shell/Settings.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"

namespace {

// Every open document, the line-scan documents of the template kept outside the list too.
std::vector<CDocument*> openDocuments(CVantrelApp& app) {
    AppContext& ctx = app.context();
    std::vector<CDocument*> docs = app.docManager().allDocuments();
    if (ctx.linescanTemplate != nullptr) {
        for (CDocument* doc : ctx.linescanTemplate->documents())
            if (std::find(docs.begin(), docs.end(), doc) == docs.end()) docs.push_back(doc);
    }
    return docs;
}

bool viewStillOpen(CVantrelApp& app, CView* view) {
    for (CDocument* doc : openDocuments(app)) {
        const std::vector<CView*>& views = doc->views();
        if (std::find(views.begin(), views.end(), view) != views.end()) return true;
    }
    return false;
}

// As a window's WM_COMMAND: a command its target disables does not run.
template <class Target, class Send> void sendIfEnabled(Target* target, unsigned id, Send send) {
    CCmdUI state(id);
    send(target, &state);
    if (state.m_bEnableChanged && !state.m_bEnabled) return;
    send(target, nullptr);
}

} // namespace

void SendCommandToAllWindows(unsigned id) {
    auto* app = dynamic_cast<CVantrelApp*>(AfxGetApp());
    CMDIFrameWnd* main = AfxGetMainWnd();
    if (app == nullptr || main == nullptr) return;

    // The windows below the main window are the child frames and their views. A view
    // hands the command on to its document; the main frame's own table stands for the
    // toolbars and bars, which pass commands to it. A handler may close windows, so each
    // is looked for again before it gets the command.
    std::vector<CView*> views;
    std::vector<CFrameWnd*> frames;
    for (CDocument* doc : openDocuments(*app)) {
        for (CView* view : doc->views()) {
            views.push_back(view);
            CFrameWnd* frame = view->GetParentFrame();
            if (frame != nullptr && frame != main &&
                std::find(frames.begin(), frames.end(), frame) == frames.end())
                frames.push_back(frame);
        }
    }
    for (CView* view : views) {
        if (!viewStillOpen(*app, view)) continue;
        sendIfEnabled(view, id, [id](CView* v, CCmdUI* u) { return v->OnCmdMsg(id, u); });
    }
    for (CFrameWnd* frame : frames) {
        bool open = false;
        for (CDocument* doc : openDocuments(*app))
            for (CView* view : doc->views())
                open = open || view->GetParentFrame() == frame;
        if (!open) continue;
        sendIfEnabled(frame, id, [id](CFrameWnd* f, CCmdUI* u) { return f->OnCmdMsgOwn(id, u); });
    }
    if (CMDIFrameWnd* stillMain = AfxGetMainWnd())
        sendIfEnabled(stillMain, id, [id](CMDIFrameWnd* f, CCmdUI* u) { return f->OnCmdMsgOwn(id, u); });
}

bool CVantrelApp::OnIdle(long count) {
    bool more = CWinApp::OnIdle(count);

    if (ITav1Doc* tav = context().tav1Doc;
        context().modules.tavEN && tav != nullptr && tav->IsMonitorRunning()) {
        // A finished block goes to the monitor document within the pump.
        if (ITav1Input* input = context().tav1) input->deliverBlock();
        more = true;
    }

    const AppContext& ctx = context();
    if (ctx.modules.vantrelEN && ctx.liveView != nullptr && ctx.cameraDriver != nullptr) {
        // A new frame is recorded, drawn and sampled for the line scan within the pump.
        ctx.cameraDriver->fgWaitFrame();
        // A hardware trigger saves or records as the Trigger key would.
        if (ctx.cameraDriver->fgTriggerPending() != 0 && m_pMainWnd != nullptr)
            m_pMainWnd->PostCommand(ID_CONTROLS_TRIGGER);
        if (ctx.cameraDriver->fgIsGrabbing()) more = true;
    }

    if (ctx.modules.vantrelEN && ctx.cameraDriver != nullptr && ctx.cameraDriver->fgCheckRecordError() == 0)
        SendCommandToAllWindows(ID_STOP);

    return more;
}

void CVantrelApp::OnTav1Acquire(int start) {
    ITav1Input* input = context().tav1;
    if (start < 1) {
        if (input != nullptr) input->stop();
        return;
    }
    if (input != nullptr && input->isOpen()) {
        input->reset();
        input->Start();
        return;
    }
    LogPrintf("TAV1 input not open\n");
    TellTav1NotOpen(input);
}

void TellTav1NotOpen(const ITav1Input* input) {
    const std::string why = input != nullptr ? input->openProblem() : std::string();
    if (why.empty()) {
        ui().MessageBox(11069, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    LogPrintf("instrument input: %s\n", why.c_str());
    ui().MessageBox("The instrument input cannot start: " + why + ".", MB_OK | MB_ICONEXCLAMATION);
}
