// The video view's measuring tools: the commands pick the lines' list and tool and
// remember what Calculate does with them; VideoTools and VideoMeasure compute.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "charts/ZchartDoc.h"
#include "imagedoc/ZBasicDoc.h"
#include "platform/base/Log.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Ui.h"
#include "shell/DocumentOpeners.h"
#include "shell/ResultTables.h"
#include "signal/ZZTrace.h"
#include "video/DynaCapDoc.h"
#include "video/VideoMeasure.h"
#include "video/ui/DynaCapView.h"

void CDynaCapView::startMeasuringTool(int32_t list, VideoCalcMode mode, int32_t tool) {
    OnCancelTool();
    GoToFrame(0);
    tools().currentDim = tools().measuringLine = tools().secondMeasuringLine = -1;
    m_doc.SetCurrentListIndex(list);
    m_calcMode = mode;
    apply(tools().SelectTool(MouseTool(tool)));
}

void CDynaCapView::OnVelocityLineTool() {
    startMeasuringTool(kVelocityLineList, VideoCalcMode::velocityLines, loadVideoToolSettings().linetype);
}

void CDynaCapView::OnFcdTool() {
    startMeasuringTool(kFcdList, VideoCalcMode::fcd, loadVideoToolSettings().FCDtype);
}

void CDynaCapView::resumeMeasuringTool() {
    // The chosen tool is the view's, not the document's: a recording opened again (or
    // measured once already) still holds its lines, and they are measured as when drawn.
    if (m_calcRunning || (m_calcMode != VideoCalcMode::none && m_calcMode != VideoCalcMode::running)) return;
    if (!m_doc.List(kVelocityLineList).IsEmpty()) {
        OnVelocityLineTool();
    } else if (!m_doc.List(kFcdList).IsEmpty()) {
        OnFcdTool();
    } else {
        m_calcMode = VideoCalcMode::none;
        LogPrintf("%s: no velocity or FCD lines to calculate\n", m_doc.GetTitle().c_str());
        AfxMessageBox("There are no lines to measure. Draw them with Tools > velocity line tool (or "
                      "FCD tool), then click on Calculate.");
    }
}

void CDynaCapView::OnCalcWidthsVelocities() {
    ResultTables& tables = resultTablesOf(m_doc);
    resumeMeasuringTool();
    switch (m_calcMode) {
    case VideoCalcMode::velocityLines:
        m_calcMode = VideoCalcMode::running;
        m_lineResult = velocityLineRecord(m_doc.GetTitle(), m_doc.GetUnits());
        if (tables.measurementResults == nullptr) {
            tables.OpenMeasurementResults(nullptr);
            if (tables.measurementResults != nullptr && tables.measurementResults->ColumnCount() == 0)
                tables.measurementResults->AddColumns(int(velocityResultColumns().size()),
                                                      velocityResultColumns().data());
        }
        startVelocityLines();
        break;
    case VideoCalcMode::marked:
        // The user marked the good part of the line's scan: its velocity, for the same line.
        m_calcMode = VideoCalcMode::running;
        ShowVelocityResult();
        break;
    case VideoCalcMode::fcd:
        m_calcMode = VideoCalcMode::none;
        reportCapillaryDensity(m_doc);
        m_doc.ActivateFirstView();
        break;
    default:
        break;
    }
    OnCancelTool();
}

void CDynaCapView::OnChartFlyingSpot() {
    DocumentOpeners& openers = openersOf(m_doc);
    if (openers.chartTemplate == nullptr || m_doc.Movie() == nullptr) return;
    // A chart of zeros reads as an empty chart: say that no frame was given a speed.
    const std::vector<double>& values = m_doc.m_flyingSpot;
    if (std::all_of(values.begin(), values.end(), [](double v) { return v == 0.0; })) {
        LogPrintf("flying spot: %s has no velocities set on %zu frames; no chart\n", m_doc.GetTitle().c_str(),
                  values.size());
        ui().MessageBox("No flying-spot velocity was set on any frame of " + m_doc.GetTitle() +
                            ", so there is nothing to chart. Switch Flying Spot on, then hold the slider's "
                            "thumb while the frames go by: each frame shown takes the speed it shows.",
                        MB_OK | MB_ICONINFORMATION);
        return;
    }
    auto* chart = dynamic_cast<ZchartDoc*>(openers.chartTemplate->OpenDocumentFile(std::string(), true));
    if (chart == nullptr) return;
    const std::string name = flyingSpotChartName(m_doc.GetPathName());
    chart->SetTitle(name);
    chart->SetPathName(name, false);
    chart->DeriveFrom(m_doc);
    std::unique_ptr<ZZTrace> trace =
        secondsTrace(m_doc.m_flyingSpot, 1.0 / m_doc.m_fps, m_doc.GetUnits() + "/s", "velocity");
    if (trace != nullptr && chart->AddTrace(trace.get(), true)) trace.release();
    chart->AutoScaleActiveTrace();
    // A few seconds of values would be a few pixels at the chart's own scale.
    chart->FitTimeAxis();
}
