// The chart view's File > Export and File > Import: each runs its logic unit on the view's logic.

#include "charts/ChartDataExport.h"
#include "charts/ui/ZchartView.h"
#include "platform/framework/CmdTarget.h"

void ZchartView::OnFileExport() {
    exportChartTraces(m_logic);
}

void ZchartView::OnFileImport() {
    importChartTraces(m_logic);
}

void ZchartView::OnUpdateFileExport(CCmdUI* cmd) {
    cmd->Enable(canExportTraces(m_logic));
}
