#pragma once
// Frame windows as command targets. The Qt frames derive from these; routing
// and the posted-command queue live here so they run in tests without a screen.

#include <deque>
#include <string>

#include "platform/framework/CmdTarget.h"

class CDocument;
class CView;

class CFrameWnd : public CCmdTarget {
public:
    virtual CView* GetActiveView() const { return nullptr; }
    virtual CDocument* GetActiveDocument() const;
    // The frame's own tables only (routing is done by OnCmdMsg).
    bool OnCmdMsgOwn(unsigned id, CCmdUI* update) { return DispatchOwn(id, update); }
    // Active view (with its document), then this frame, then the application.
    bool OnCmdMsg(unsigned id, CCmdUI* update) override;

    virtual void ActivateFrame(int showCmd = -1) { (void)showCmd; }
    // Destroys the frame with its views (each view leaves its document). The
    // Qt frame should delete its views before returning; a view left behind
    // is detached from its document by the caller.
    virtual void DestroyWindow() {}
    virtual void SetWindowText(const std::string& title) { m_title = title; }
    const std::string& GetWindowText() const { return m_title; }
    // The status bar's message line; the frame keeps the text.
    virtual void SetMessageText(const std::string& text) { m_message = text; }
    const std::string& GetMessageText() const { return m_message; }

    static const CRuntimeClass classCFrameWnd;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCFrameWnd; }

protected:
    std::string m_title;
    std::string m_message;
};

class CMDIChildWnd : public CFrameWnd {
public:
    // The child's route stops before the application: the main frame continues it.
    bool OnCmdMsg(unsigned id, CCmdUI* update) override;
};

class CMDIFrameWnd : public CFrameWnd {
public:
    virtual CMDIChildWnd* MDIGetActive() const { return nullptr; }
    CView* GetActiveView() const override;
    // Active child (view, document, child frame), then this frame, then the application.
    bool OnCmdMsg(unsigned id, CCmdUI* update) override;

    // Runs a command now through the route; false when nobody handles it or it is disabled.
    bool SendCommand(unsigned id);
    // Queues a command; the queue runs in order on the next pass of the event loop.
    void PostCommand(unsigned id);
    // Runs every queued command (commands posted while running wait for the next call).
    void RunPostedCommands();
    bool HasPostedCommands() const { return !m_posted.empty(); }
    // The Qt frame schedules RunPostedCommands when the queue becomes non-empty
    // (and again after a run that left commands for the next pass).
    virtual void OnCommandPosted() {}

    // Arranges the MDI children in a cascade; a frame without windows has none.
    virtual void MDICascade() {}
    // A close request that waits its turn behind the posted commands; nothing
    // to close without a window.
    virtual void PostClose() {}

    // Asks the route for a command's state (update handlers first; without an
    // enable state from them, enabled exactly when some target has a command handler).
    CCmdUI QueryCommand(unsigned id);

private:
    std::deque<unsigned> m_posted;
    bool m_runningPosted = false;
};
