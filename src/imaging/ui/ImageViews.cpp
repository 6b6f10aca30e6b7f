/*
 * Registers, under "ZBasicDoc", a callback that gives the image template a view maker building a
 * ZBasicView over each ZBasicDoc; when the main frame is not a Qt frame it only logs the fact.
 */
#include "imaging/ui/ImageViews.h"

#include "app/TemplateTable.h"
#include "imaging/ZBasicDoc.h"
#include "imaging/ui/ZBasicView.h"
#include "platform/base/Log.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/qt/MDIFrameWndQt.h"
#include "platform/framework/qt/ViewFactory.h"

void registerImageViews() {
    // Image documents are only ever made by their template: reference the class so it is linked.
    (void)RUNTIME_CLASS(ZBasicDoc)->m_lpszClassName;
    registerViewFactory("ZBasicDoc", [](CDocTemplate& tmpl, const DocTemplateRow&, CMDIFrameWnd& mainFrame) {
        auto* main = dynamic_cast<CMDIFrameWndQt*>(&mainFrame);
        if (main == nullptr) {
            LogPrintf("image views: the main frame is not a Qt frame\n");
            return;
        }
        setViewFactory(tmpl, *main, [](CDocument& doc) -> CViewQt* {
            // A document of any other class gets no view: the maker returns null.
            auto* image = dynamic_cast<ZBasicDoc*>(&doc);
            return image != nullptr ? new ZBasicView(*image) : nullptr;
        });
    });
}
