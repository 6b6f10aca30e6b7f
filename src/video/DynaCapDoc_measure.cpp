// The sequence's measurements along the lines of the current list: the width across each
// line in every frame into a new chart, and the velocity along each line into the
// capillary measurement table. VideoMeasure computes; this file opens what they fill.

#include <memory>
#include <string>
#include <vector>

#include "charts/ZchartDoc.h"
#include "imagedoc/Dim.h"
#include "imagedoc/DimList.h"
#include "linescan/ZlineScanDoc.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Ui.h"
#include "shell/DocumentOpeners.h"
#include "shell/Registrations.h"
#include "shell/ResultDoc.h"
#include "shell/ResultTables.h"
#include "shell/Settings.h"
#include "shell/UserSettings.h"
#include "signal/ZZTrace.h"
#include "video/DynaCapDoc.h"
#include "video/VelocityLines.h"
#include "video/VideoMeasure.h"

namespace {

// The pointers are in list order and stay valid only while the list is unchanged. Result index i
// then belongs to line i+1.
std::vector<const CDim*> linesOf(const CDimList& list) {
    std::vector<const CDim*> lines;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        lines.push_back(list.GetAt(i));
    return lines;
}

} // namespace

// Returns silently when there are no frames, no lines or no chart template. The chart is opened
// before the widths are computed, and each series in widths becomes a trace named by its 1-based
// position.
void CDynaCapDoc::OnWidthVsTime() {
    DocumentOpeners& openers = openersOf(*this);
    if (!HasFrames() || CurrentList().IsEmpty() || openers.chartTemplate == nullptr) return;
    auto* chart = dynamic_cast<ZchartDoc*>(openers.chartTemplate->OpenDocumentFile(std::string(), true));
    if (chart == nullptr) return;
    CWaitCursor wait;
    chart->DeriveFrom(*this);
    chart->SetTitle(GetTitle());
    chart->SetTitleSuffix("_Capillary_Widths_vs_time");

    WidthVsTimeParams params;
    params.settings = loadCapWidthSettings();
    GetCalibration(&params.sx, &params.sy);
    params.first = m_firstSelected;
    params.last = m_lastSelected;
    const std::vector<const CDim*> lines = linesOf(CurrentList());
    const std::vector<std::vector<double>> widths = widthsVsTime(*this, lines, params);
    // Seconds between samples: a 25 fps recording gives 0.04.
    const double interval = 1.0 / m_fps;
    for (size_t i = 0; i < widths.size(); ++i) {
        std::unique_ptr<ZZTrace> trace = secondsTrace(widths[i], interval, GetUnits(), std::to_string(i + 1));
        // The chart takes the trace only when AddTrace accepts it. A refused trace stays with the
        // unique_ptr and is freed.
        if (trace != nullptr && chart->AddTrace(trace.get(), true)) trace.release();
    }
    chart->AutoScaleActiveTrace();
}

void CDynaCapDoc::OnUpdateWidthVsTime(CCmdUI* cmd) {
    // Enabled by the module flag alone; OnWidthVsTime makes its own checks for frames and lines.
    cmd->Enable(userSettingsOf(*this).modules.dynacapEN != 0);
}

void CDynaCapDoc::OnCalculateCbv() {
    if (!HasFrames()) return;
    const std::string title = GetTitle(), units = GetUnits();
    ResultTables& tables = resultTablesOf(*this);
    // Columns are added only to a freshly opened table that has none, so an existing layout is not
    // doubled.
    if (tables.measurementResults == nullptr) {
        tables.OpenMeasurementResults(nullptr);
        if (tables.measurementResults != nullptr && tables.measurementResults->ColumnCount() == 0)
            tables.measurementResults->AddColumns(int(velocityResultColumns().size()),
                                                  velocityResultColumns().data());
    }
    const Registrations& registered = registrationsOf(*this);
    CDocTemplate* scans = openersOf(*this).linescanTemplate;
    // The return of OpenDocumentFile is not used: the live scan is looked up again below, after
    // any opening.
    if (liveLineScanDoc(registered) == nullptr && scans != nullptr) scans->OpenDocumentFile(std::string());
    ZlineScanDoc* scan = liveLineScanDoc(registered);
    CDimList& list = CurrentList();
    if (scan == nullptr || list.IsEmpty()) return;

    // The span's count sets how many points the scan samples for each band.
    const FrameSpan span =
        velocityFrames(m_firstSelected, m_lastSelected, m_movie->frameCount(), m_frameCount);
    scan->SetNoPtsToSample(span.count);
    double magx = 1.0, magy = 1.0;
    GetCalibration(&magx, &magy);
    // Example: magx 0.5 and magy 0.25 give an aspect of 2. A magy of zero or below falls back to
    // 1.
    const double aspect = magy > 0.0 ? magx / magy : 1.0;
    const std::vector<const CDim*> lines = linesOf(list);
    std::vector<LineScanBand> bands;
    {
        CWaitCursor wait;
        bands = lineScanBands(*this, lines, span, aspect);
    }

    RecordedScan recorded;
    recorded.view = views().empty() ? nullptr : views().front();
    recorded.frameSeconds = 1.0 / m_fps;
    recorded.unitsPerPoint = magx;
    recorded.units = units;
    std::vector<CResultRecord> rows;
    // bands is indexed by list position, so each band is taken to belong to the line at the same
    // index.
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        CDim& line = *list.GetAt(i);
        recorded.name = title + " line" + std::to_string(i + 1);
        CResultRecord reading;
        // A band the scan refuses (another view owns it, two lines) has no velocity.
        const LineVelocity v = scanRecordedBand(*scan, bands[size_t(i)], recorded, reading)
                                   ? lineVelocityOf(reading)
                                   : LineVelocity{};
        CResultRecord row = velocityLineRecord(title, units);
        row.m_values[vvLine] = i + 1;
        // Length uses both calibrations. Diameter uses magx alone; the centre scales x by magx and
        // y by magy.
        row.m_values[vvLength] = line.GetLength(magx, magy);
        row.m_values[vvDiameter] = line.width * magx;
        double cx = 0.0, cy = 0.0;
        line.GetCentre(&cx, &cy);
        row.m_values[vvX] = cx * magx;
        row.m_values[vvY] = cy * magy;
        acceptVelocity(row, v.velocity, v.correlation, v.percentGood);
        // Labelled as the view labels a reading, so a line without velocity reads as none.
        VelocityReading shown;
        shown.velocity = v.velocity;
        shown.note = v.note;
        // Without units from the scan, the document's own per second are shown, e.g. "mm" becomes
        // "mm/s".
        shown.units = reading.m_text3.empty() ? units + "/s" : reading.m_text3;
        line.label = velocityText(shown);
        // The line's label has changed, so the document is marked as modified.
        SetModifiedFlag();
        if (tables.measurementResults != nullptr)
            tables.measurementResults->AddRow(velocityTableRow(row), *this);
        rows.push_back(row);
    }
    // The summary row follows the per-line rows and is added only when at least one line was
    // measured.
    if (tables.measurementResults != nullptr && !rows.empty())
        tables.measurementResults->AddRow(velocityTableRow(velocitySummaryRecord(title, units, rows)), *this);
    // Velocities of a recording whose frames are not evenly spaced in time.
    TellLostFrames(title, "velocity measured on a recording with ", true);
    UpdateAllViews(nullptr);
}

// Enabled whenever the list has lines, even without frames; OnCalculateCbv checks for frames
// itself.
void CDynaCapDoc::OnUpdateCalculateCbv(CCmdUI* cmd) {
    cmd->Enable(!CurrentList().IsEmpty());
}
