/*
 * Registers at start-up a view factory for each chart document class, then the Qt forms of the
 * chart dialogs. Each factory is keyed by the runtime class name. When its template is set up, the
 * factory installs a maker that builds the matching view for a document of the right class.
 */
#include "charts/ui/ChartViews.h"

#include "charts/ReviewDoc.h"
#include "charts/Tav1Doc.h"
#include "charts/ZliveChartDoc.h"
#include "charts/ui/ArtifactFilterDlgQt.h"
#include "charts/ui/CbvParametersDlgQt.h"
#include "charts/ui/DataFormatDlgsQt.h"
#include "charts/ui/ReView.h"
#include "charts/ui/ReviewDlgsQt.h"
#include "charts/ui/Tav1DlgsQt.h"
#include "charts/ui/Tav1View.h"
#include "charts/ui/TracePropertiesDlgQt.h"
#include "charts/ui/ZliveChartView.h"
#include "charts/ui/xychartvw.h"
#include "charts/xychartdoc.h"
#include "platform/base/Log.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/qt/MDIFrameWndQt.h"
#include "platform/framework/qt/ViewFactory.h"
#include "shell/TemplateTable.h"

namespace {

// The template of documents of class Doc (docClass, its runtime class) makes View windows.
// Such documents are only ever made by their template: naming the runtime class here links it.
template <class Doc, class View> void registerChartView(const CRuntimeClass* docClass) {
    // The factory needs a Qt main frame. With any other frame it logs a line and installs nothing,
    // so that template gets no view maker.
    registerViewFactory(docClass->m_lpszClassName,
                        [](CDocTemplate& tmpl, const DocTemplateRow&, CMDIFrameWnd& mainFrame) {
                            auto* main = dynamic_cast<CMDIFrameWndQt*>(&mainFrame);
                            if (main == nullptr) {
                                LogPrintf("chart views: the main frame is not a Qt frame\n");
                                return;
                            }
                            setViewFactory(tmpl, *main, [](CDocument& doc) -> CViewQt* {
                                // A document of any other class yields null instead of a view.
                                auto* chart = dynamic_cast<Doc*>(&doc);
                                return chart != nullptr ? new View(*chart) : nullptr;
                            });
                        });
}

} // namespace

void registerChartViews() {
    // Four document-and-view pairs come first, then the dialog forms those views use.
    registerChartView<CReviewDoc, CReView>(RUNTIME_CLASS(CReviewDoc));
    registerChartView<Ctav1Doc, Ctav1View>(RUNTIME_CLASS(Ctav1Doc));
    registerChartView<ZliveChartDoc, ZliveChartView>(RUNTIME_CLASS(ZliveChartDoc));
    registerChartView<xychartdoc, xychartvw>(RUNTIME_CLASS(xychartdoc));
    registerTracePropertiesDialog();
    registerTav1Dialogs();
    registerCbvParametersDialog();
    registerChartCalculationDialogs();
    registerDataFormatDialogs();
    registerReviewDialogs();
}
