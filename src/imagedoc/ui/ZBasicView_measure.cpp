// Capillary widths and nailfold loops: the view gathers the document's image,
// calibration and lists, the measuring is CapillaryWidth's and LoopMeasure's.

#include <functional>
#include <vector>

#include "imagecore/ZZimage.h"
#include "imagedoc/CapillaryWidth.h"
#include "imagedoc/ImageReadouts.h"
#include "imagedoc/LoopMeasure.h"
#include "imagedoc/ZBasicDoc.h"
#include "imagedoc/ui/ZBasicView.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/Ui.h"
#include "platform/framework/WindowPlacement.h"
#include "shell/Neighbours.h"
#include "shell/ResultDoc.h"
#include "shell/ResultTables.h"

namespace {

// The list the loop outlines go to.
constexpr int32_t kNailfoldList = 3;

void openTable(CResultDoc*& table, const std::function<void()>& open,
               std::span<const ResultColumnDesc> columns) {
    if (table == nullptr) open();
    if (table != nullptr && table->ColumnCount() == 0) table->AddColumns(int(columns.size()), columns.data());
}

} // namespace

int32_t ZBasicView::MeasureCapillaryWidth(const CDim* line, std::string* text, double* width, bool quiet,
                                          int32_t* left, int32_t* right) {
    if (line == nullptr || line->pointCount() < 2) return 0;
    ZBasicDoc& doc = GetDocument();
    // The profile the width is read from is shown, from its start, with the band selected.
    OnWindowGreyLevel();
    ILiveChart* chart = greyLevelChart();
    CZZimage* image = doc.GetImage();
    if (chart == nullptr || image == nullptr || !image->hasPixels()) return 0;
    SampleProfile(line);
    if (greyLevelChart() != chart || chart->GetTraceData() == nullptr) return 0;
    fillProfile(*chart, *image, m_profile.offsets);
    chart->ScrollToStart();
    chart->AutoScaleActiveTrace();
    chart->ShowChartWindow();

    CapillaryWidthInput input;
    input.image = image;
    doc.GetCalibration(&input.sx, &input.sy);
    input.units = doc.GetUnits();
    input.settings = loadCapWidthSettings();
    input.onBand = [chart](const ProfileBand& band) { chart->SetSelection(band.left, band.right); };
    const int32_t result = measureCapillaryWidth(input, line, text, width, quiet, left, right);
    doc.ActivateFirstView();
    return result;
}

void ZBasicView::OnFindCapillaryWidth() {
    ZBasicDoc& doc = GetDocument();
    ResultTables& tables = resultTablesOf(doc);
    openTable(
        tables.diameterResults, [&tables] { tables.OpenDiameterResults(); }, diameterResultColumns());
    bool filed = false;
    // The line the view highlights, not the list's own last-made item.
    const bool relabelled = findCapillaryWidths(
        doc.CurrentList(), m_tools.currentDim, doc.GetTitle(), doc.GetUnits(),
        [this](const CDim& line, std::string* text, double* width, bool quiet) {
            return MeasureCapillaryWidth(&line, text, width, quiet);
        },
        [&tables, &doc, &filed](const CResultRecord& row) {
            if (tables.diameterResults == nullptr) return;
            tables.diameterResults->AddRow(row, doc);
            filed = true;
        });
    RefreshDimListDoc(0);
    // Rows in the table alone leave the image as it was.
    if (relabelled) doc.SetModifiedFlag();
    update();
    // Each line measured brought its image forward again: the table with the rows written
    // comes over it at the end.
    if (filed && tables.diameterResults != nullptr) bringForward(*tables.diameterResults);
}

void ZBasicView::OnCapWidthMethod() {
    CapWidthSettings settings = loadCapWidthSettings();
    CCapWidthMethodDlg dlg;
    dlg.m_method = capWidthMethodIndex(settings.method);
    dlg.m_level = settings.pointonrise;
    if (ui().DoModal(dlg) != IDOK) return;
    settings.method = capWidthMethodOf(dlg.m_method);
    settings.pointonrise = dlg.m_level;
    saveSettings(capWidthSettingsTable(), settings);
}

void ZBasicView::OnMeasureLoops() {
    ZBasicDoc& doc = GetDocument();
    // The outlines replace what the Nailfold list holds: the lines cannot be in it.
    if (doc.GetCurrentListIndex() == kNailfoldList) {
        ui().MessageBox(std::string("The loops are drawn into the ") + ZBasicDoc::ListName(kNailfoldList) +
                            " list: draw the loop lines in another list.",
                        MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    ResultTables& tables = resultTablesOf(doc);
    openTable(
        tables.loopResults, [&tables] { tables.OpenLoopResults(); }, LoopMeasure::resultColumns());
    CDimList& lines = doc.CurrentList();
    const int32_t previous = lines.current;
    // The line the view highlights alone, else every line.
    const int32_t highlighted = m_tools.currentDim;
    const bool one = highlighted >= 0 && highlighted < lines.GetCount();
    std::vector<int32_t> indices;
    for (int32_t i = one ? highlighted : 0; i < (one ? highlighted + 1 : lines.GetCount()); ++i)
        indices.push_back(i);

    LoopMeasureInput input;
    input.title = doc.GetTitle();
    input.units = doc.GetUnits();
    doc.GetCalibration(&input.sx, &input.sy);
    input.imageWidth = doc.GetImage() != nullptr ? doc.ImageSize().cx : 0;
    const LoopMeasure measure(input, [this, quiet = !one](const CDim& line, std::string* text, double* width,
                                                          int32_t* left, int32_t* right) {
        return MeasureCapillaryWidth(&line, text, width, quiet, left, right);
    });
    bool filed = false;
    const auto addRow = [&tables, &doc, &filed](const CResultRecord& row) {
        if (tables.loopResults == nullptr) return;
        tables.loopResults->AddRow(row, doc);
        filed = true;
    };
    // Every line measured relabels and outlines; with none, only outlines there before go.
    const bool changes = !indices.empty() || !doc.List(kNailfoldList).IsEmpty();
    const std::vector<CResultRecord> rows = measure.run(lines, indices, doc.List(kNailfoldList), addRow);
    if (!rows.empty()) addRow(rows.back());
    lines.current = previous;
    RefreshDimListDoc(0);
    if (changes) doc.SetModifiedFlag();
    update();
    // As for the widths: the rows in sight over the image measured.
    if (filed && tables.loopResults != nullptr) bringForward(*tables.loopResults);
}

void ZBasicView::OnUpdateMeasureCommand(CCmdUI* cmd) {
    cmd->Enable(true);
}
