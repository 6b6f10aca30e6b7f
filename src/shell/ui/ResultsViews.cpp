/*
 * For the results template, tells the Qt main frame how to make each results document's windows: a
 * CResultView inside a CMDIResultsChildWnd. The factory is registered under the name "CResultDoc".
 * A main frame that is not a Qt frame is logged and gets no makers. A document that is not a
 * CResultDoc gets no view.
 */
#include "shell/ui/ResultsViews.h"

#include "platform/base/Log.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/qt/MDIFrameWndQt.h"
#include "platform/framework/qt/ViewFactory.h"
#include "shell/ResultDoc.h"
#include "shell/TemplateTable.h"
#include "shell/ui/ResultView.h"
#include "shell/ui/ResultsChildWnd.h"

void registerResultsViews() {
    // The table is only ever made by its template: reference it so it is linked.
    (void)RUNTIME_CLASS(CResultDoc)->m_lpszClassName;
    registerViewFactory("CResultDoc", [](CDocTemplate& tmpl, const DocTemplateRow&, CMDIFrameWnd& mainFrame) {
        auto* main = dynamic_cast<CMDIFrameWndQt*>(&mainFrame);
        if (main == nullptr) {
            LogPrintf("results views: the main frame is not a Qt frame\n");
            return;
        }
        setViewFactory(
            tmpl, *main,
            [](CDocument& doc) -> CViewQt* {
                auto* table = dynamic_cast<CResultDoc*>(&doc);
                // A document of another type yields no view.
                return table != nullptr ? new CResultView(*table) : nullptr;
            },
            [] { return new CMDIResultsChildWnd; });
    });
}
