/*
 * Ties view makers to the image templates by document class name: for each template the registered
 * callback, once it confirms the main frame is a Qt frame, installs a maker that builds the view
 * for an opened document. Image documents get a ZBasicView; live documents get a ZBasicfgView only
 * while the document has no live view registered; the dimension-list view is registered last.
 */
#include "imagedoc/ui/ImageViews.h"

#include "imagedoc/ZBasicDoc.h"
#include "imagedoc/ZBasicfgDoc.h"
#include "imagedoc/ui/ZBasicView.h"
#include "imagedoc/ui/ZBasicfgView.h"
#include "imagedoc/ui/ZDimView.h"
#include "platform/base/Log.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/qt/MDIFrameWndQt.h"
#include "platform/framework/qt/ViewFactory.h"
#include "shell/Registrations.h"
#include "shell/TemplateTable.h"

namespace {

// Null, with a log line, when the frame is not Qt; the callers then leave the template without a
// view maker.
CMDIFrameWndQt* qtMainFrame(CMDIFrameWnd& mainFrame) {
    auto* main = dynamic_cast<CMDIFrameWndQt*>(&mainFrame);
    if (main == nullptr) LogPrintf("image views: the main frame is not a Qt frame\n");
    return main;
}

} // namespace

void registerImageViews() {
    // Image documents are only ever made by their template: reference the classes so they are linked.
    (void)RUNTIME_CLASS(ZBasicDoc)->m_lpszClassName;
    (void)RUNTIME_CLASS(ZBasicfgDoc)->m_lpszClassName;
    registerViewFactory("ZBasicDoc", [](CDocTemplate& tmpl, const DocTemplateRow&, CMDIFrameWnd& mainFrame) {
        if (CMDIFrameWndQt* main = qtMainFrame(mainFrame))
            setViewFactory(tmpl, *main, [](CDocument& doc) -> CViewQt* {
                auto* image = dynamic_cast<ZBasicDoc*>(&doc);
                // A document of another class gets null, and no view.
                return image != nullptr ? new ZBasicView(*image) : nullptr;
            });
    });
    registerViewFactory("ZBasicfgDoc",
                        [](CDocTemplate& tmpl, const DocTemplateRow&, CMDIFrameWnd& mainFrame) {
                            if (CMDIFrameWndQt* main = qtMainFrame(mainFrame))
                                setViewFactory(tmpl, *main, [](CDocument& doc) -> CViewQt* {
                                    auto* live = dynamic_cast<ZBasicfgDoc*>(&doc);
                                    // One live window: it keeps the camera open.
                                    if (live == nullptr || registrationsOf(*live).liveView != nullptr)
                                        return nullptr;
                                    // Reached only when the document is a ZBasicfgDoc with no live
                                    // view yet.
                                    return ZBasicfgView::create(*live);
                                });
                        });
    // The table the image views list their dimensions in.
    registerDimListView();
}
