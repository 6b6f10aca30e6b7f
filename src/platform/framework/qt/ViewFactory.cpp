#include "platform/framework/qt/ViewFactory.h"

#include <map>

#include <QMdiArea>
#include <QPointer>

#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/qt/ChildFrameQt.h"
#include "platform/framework/qt/MDIFrameWndQt.h"
#include "platform/framework/qt/ViewQt.h"

namespace {

struct Factories {
    ViewFactory makeView;
    ChildFrameFactory makeFrame;
};

// Kept by template so that Window/Duplicate Window can make another window.
std::map<const CDocTemplate*, Factories>& factories() {
    static std::map<const CDocTemplate*, Factories> m;
    return m;
}

CChildFrameQt* makeChild(CMDIFrameWndQt& mainFrame, CDocument& doc, const Factories& f) {
    CChildFrameQt* frame = f.makeFrame ? f.makeFrame() : new CChildFrameQt;
    if (frame == nullptr) return nullptr;
    CViewQt* view = f.makeView ? f.makeView(doc) : nullptr;
    if (view == nullptr) {
        delete frame;
        return nullptr;
    }
    frame->SetView(view);
    mainFrame.mdiArea()->addSubWindow(frame);
    // The document type's own keys, while this window has the focus.
    if (CDocTemplate* tmpl = doc.GetDocTemplate())
        mainFrame.LoadChildAccelerators(frame, tmpl->GetResourceId());
    // Last: adding the view titles the document's frames, this one included.
    doc.AddView(view);
    return frame;
}

} // namespace

void setViewFactory(CDocTemplate& tmpl, CMDIFrameWndQt& mainFrame, ViewFactory makeView,
                    ChildFrameFactory makeFrame) {
    factories()[&tmpl] = Factories{makeView, makeFrame};
    QPointer<CMDIFrameWndQt> main(&mainFrame);
    tmpl.setFrameFactory([main, f = Factories{std::move(makeView), std::move(makeFrame)}](
                             CDocTemplate&, CDocument& doc, bool) -> CFrameWnd* {
        // After the main window has gone (shut-down), documents live without windows.
        if (main.isNull()) return nullptr;
        return makeChild(*main, doc, f);
    });
}

CChildFrameQt* createChildFrame(CMDIFrameWndQt& mainFrame, CDocument& doc) {
    CDocTemplate* tmpl = doc.GetDocTemplate();
    if (tmpl == nullptr) return nullptr;
    auto it = factories().find(tmpl);
    if (it == factories().end()) return nullptr;
    return makeChild(mainFrame, doc, it->second);
}
