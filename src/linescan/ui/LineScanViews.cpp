#include "linescan/ui/LineScanViews.h"

#include "linescan/ZlineScanBaseDoc.h"
#include "linescan/ui/ZlineScanBaseView.h"
#include "platform/base/Log.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/qt/MDIFrameWndQt.h"
#include "platform/framework/qt/ViewFactory.h"
#include "shell/TemplateTable.h"

void registerLineScanViews() {
    // Naming the runtime class links the document into the program.
    registerViewFactory(RUNTIME_CLASS(ZlineScanBaseDoc)->m_lpszClassName,
                        [](CDocTemplate& tmpl, const DocTemplateRow&, CMDIFrameWnd& mainFrame) {
                            auto* main = dynamic_cast<CMDIFrameWndQt*>(&mainFrame);
                            if (main == nullptr) {
                                LogPrintf("line-scan views: the main frame is not a Qt frame\n");
                                return;
                            }
                            setViewFactory(tmpl, *main, [](CDocument& doc) -> CViewQt* {
                                auto* scan = dynamic_cast<ZlineScanBaseDoc*>(&doc);
                                return scan != nullptr ? new ZlineScanBaseView(*scan) : nullptr;
                            });
                        });
    registerLineScanCbvParamsDialog();
}
