// The velocity lines of the video view, one at a time: the line's diameter across it, the
// live line scan along it filled by playing the sequence (or nothing to play when the
// document calculates no velocities), the velocity the scan gives offered to the user, the
// line's row into the measurement table, and on to the next line.

#include <memory>
#include <string>

#include "imagedoc/Dim.h"
#include "imagedoc/DimList.h"
#include "linescan/ZlineScanDoc.h"
#include "platform/base/Log.h"
#include "platform/framework/Frame.h"
#include "platform/framework/WinApp.h"
#include "shell/Registrations.h"
#include "shell/ResultDoc.h"
#include "shell/ResultTables.h"
#include "video/DynaCapDoc.h"
#include "video/VelocityLines.h"
#include "video/VideoMeasure.h"
#include "video/VideoTools.h"
#include "video/ui/DynaCapView.h"

void CDynaCapView::startVelocityLines() {
    OnWindowLinescan();
    OnWindowGreyLevel();
    apply(tools().SelectTool(MouseTool::lines));
    ZlineScanDoc* scan = liveLineScanDoc(registrationsOf(m_doc));
    if (scan == nullptr || m_doc.CurrentList().IsEmpty()) return;
    scan->setScanRows(playbackScanRows());
    m_lineIndex = 0;
    m_calcRunning = true;
    MeasureNextLine();
}

void CDynaCapView::MeasureNextLine() {
    ZlineScanDoc* scan = liveLineScanDoc(registrationsOf(m_doc));
    if (scan == nullptr) return;
    CDimList& list = m_doc.CurrentList();
    if (m_lineIndex < 0 || m_lineIndex >= list.GetCount()) {
        m_calcRunning = false;
        return;
    }
    GoToFrame(0);
    tools().currentDim = m_lineIndex;
    // The scan's rows as the playback will keep them, emptied: a row no frame reaches is no
    // velocity.
    scan->setScanRows(playbackScanRows());
    scan->ClearScan();
    // A value this line does not get stays missing, never a measured 0.
    m_lineResult = velocityLineRecord(m_doc.GetTitle(), m_doc.GetUnits());
    m_lineResult.m_values[vvLine] = m_lineIndex + 1;

    CDim& line = *list.GetAt(m_lineIndex);
    const int32_t drawnWidth = line.width;
    double sx = 1.0, sy = 1.0;
    m_doc.GetCalibration(&sx, &sy);
    m_lineResult.m_values[vvLength] = line.GetLength(sx, sy);
    double cx = 0.0, cy = 0.0;
    line.GetCentre(&cx, &cy);
    m_lineResult.m_values[vvX] = cx * sx;
    m_lineResult.m_values[vvY] = cy * sy;

    std::unique_ptr<CDimLine> across(diameterPerpendicular(line));
    std::string text;
    double diameter = 0.0;
    int32_t n = across != nullptr ? MeasureCapillaryWidth(across.get(), &text, &diameter, true) : 0;
    if (n <= 0 && drawnWidth > 1) {
        // The width an earlier run left on the line (a saved recording's lines keep it) makes a
        // perpendicular of three diameters, too short to hold the vessel's edges: measured
        // again as when the line was drawn.
        line.width = 1;
        across.reset(diameterPerpendicular(line));
        line.width = drawnWidth;
        n = across != nullptr ? MeasureCapillaryWidth(across.get(), &text, &diameter, true) : 0;
    }
    if (n > 0) {
        line.label = text;
        m_doc.SetModifiedFlag();
        m_lineResult.m_values[vvDiameter] = diameter;
        line.width = n;
    } else {
        line.width = across != nullptr ? across->width : drawnWidth;
    }
    line.Recalc();
    OnMeasuringLine();

    if (n > 0 && m_doc.m_calculateVelocities != 0) {
        m_noVelocity = false;
        OnPlay();
        scan->ShowScanWindow();
    } else {
        m_noVelocity = true;
        ShowVelocityResult();
    }
}

void CDynaCapView::ShowVelocityResult() {
    ZlineScanDoc* scan = liveLineScanDoc(registrationsOf(m_doc));
    if (scan == nullptr) return;
    CDimList& list = m_doc.CurrentList();
    if (!m_noVelocity) {
        CResultRecord reading;
        scan->ShowVelocityResult(&reading);
        std::string label;
        CDim* line = m_lineIndex >= 0 && m_lineIndex < list.GetCount() ? list.GetAt(m_lineIndex) : nullptr;
        if (line != nullptr) label = line->label;
        switch (askVelocity(m_lineIndex, velocityReadingOf(reading), m_lineResult, label)) {
        case VelocityAnswer::accepted:
            if (line != nullptr) line->label = label;
            m_doc.SetModifiedFlag();
            break;
        case VelocityAnswer::markAgain:
            // The line stays current until Calculate comes with the part marked.
            m_calcMode = VideoCalcMode::marked;
            return;
        case VelocityAnswer::skipped:
            break;
        }
    }
    if (m_noVelocity && m_lineResult.m_values[vvDiameter] == kNotMeasured) {
        // A row of values that are not there would read as a measurement.
        const std::string why = "line " + std::to_string(m_lineIndex + 1) +
                                ": no vessel found across it, so nothing was measured and no row was written";
        LogPrintf("%s: %s\n", m_doc.GetTitle().c_str(), why.c_str());
        if (CMDIFrameWnd* frame = AfxGetMainWnd()) frame->SetMessageText(m_doc.GetTitle() + ": " + why);
    } else if (CResultDoc* table = resultTablesOf(m_doc).measurementResults) {
        table->AddRow(velocityTableRow(m_lineResult), m_doc);
    }
    AdvanceLine();
}

void CDynaCapView::AdvanceLine() {
    ++m_lineIndex;
    if (m_lineIndex >= m_doc.CurrentList().GetCount()) {
        m_calcRunning = false;
        update();
        m_doc.ActivateFirstView();
        return;
    }
    MeasureNextLine();
}
