/*
 * Registers a view factory for each of the two line-scan document classes, keyed by the class
 * name. When a document template is set up, the factory gives it a constructor that wraps each
 * document in its view: ZlineScanBaseView for the stored scan, LiveLineScanView for the live one.
 * It also registers the CBV parameters dialog.
 */
#include "linescan/ui/LineScanViews.h"

#include "linescan/ZlineScanBaseDoc.h"
#include "linescan/ZlineScanDoc.h"
#include "linescan/ui/LiveLineScanView.h"
#include "linescan/ui/ZlineScanBaseView.h"
#include "platform/base/Log.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/qt/MDIFrameWndQt.h"
#include "platform/framework/qt/ViewFactory.h"
#include "shell/TemplateTable.h"

namespace {

// The template of Doc makes a View over each document of it. Naming the runtime class links
// the document into the program.
template <class Doc, class View> void registerScanView(const CRuntimeClass* docClass) {
    // The outer lambda runs once per template; the inner one runs for each document the template
    // opens.
    registerViewFactory(docClass->m_lpszClassName,
                        [](CDocTemplate& tmpl, const DocTemplateRow&, CMDIFrameWnd& mainFrame) {
                            auto* main = dynamic_cast<CMDIFrameWndQt*>(&mainFrame);
                            // Without a Qt main frame no factory is set for the template; the case
                            // is only logged.
                            if (main == nullptr) {
                                LogPrintf("line-scan views: the main frame is not a Qt frame\n");
                                return;
                            }
                            setViewFactory(tmpl, *main, [](CDocument& doc) -> CViewQt* {
                                auto* scan = dynamic_cast<Doc*>(&doc);
                                // A document of another class yields null rather than a view over
                                // a wrong cast.
                                return scan != nullptr ? new View(*scan) : nullptr;
                            });
                        });
}

} // namespace

void registerLineScanViews() {
    registerScanView<ZlineScanBaseDoc, ZlineScanBaseView>(RUNTIME_CLASS(ZlineScanBaseDoc));
    registerScanView<ZlineScanDoc, LiveLineScanView>(RUNTIME_CLASS(ZlineScanDoc));
    registerLineScanCbvParamsDialog();
}
