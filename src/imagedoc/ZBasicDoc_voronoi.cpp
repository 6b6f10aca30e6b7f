// The Voronoi analysis of the capillary centres of the current list into the neighbour
// lines (list 4), the regions (list 5) and the Krogh circles (list 6), with one row of counts
// and means in the Voronoi results. The steps are VoronoiAnalysis's.

#include <optional>

#include "imagecore/ZZimage.h"
#include "imagedoc/VoronoiAnalysis.h"
#include "imagedoc/ZBasicDoc.h"
#include "platform/base/Log.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/ProgressWindow.h"
#include "platform/framework/Ui.h"
#include "shell/Settings.h"
#include "shell/VantrelApp.h"

namespace {

constexpr int32_t kNeighbourList = 4, kRegionList = 5, kKroghList = 6;

VoronoiParameters voronoiParameters(const ZBasicDoc& doc, const CZZimage& image) {
    VoronoiParameters p;
    p.image = CSize(image.width(), image.frameheight());
    p.shape = doc.m_roi.IsRectEmpty() ? CRect(0, 0, p.image.cx, p.image.cy) : doc.m_roi;
    p.circular = doc.m_circularRoi != CRect();
    doc.GetCalibration(&p.sx, &p.sy);
    p.folder = LoadWorkingDirectory();
    p.programFolder = theProgramFolder;
    return p;
}

} // namespace

void ZBasicDoc::OnUpdateVoronoi(CCmdUI* cmd) {
    cmd->Enable(CurrentList().GetCount() >= 4);
}

void ZBasicDoc::OnVoronoi() {
    const CZZimage* image = GetImage();
    if (image == nullptr) return;
    // The analysis replaces its own lists: the sites come from another.
    if (m_currentList >= kNeighbourList && m_currentList <= kKroghList) SetCurrentListIndex(0);
    const VoronoiAnalysis analysis(voronoiParameters(*this, *image), CurrentList());

    // qvoronoi runs while the windows repaint; Stop ends it. Until its output has been
    // read, the lists stay as they were.
    CProgressWindow progress;
    progress.Open("Voronoi");
    progress.Message("qvoronoi on %d capillaries", int(CurrentList().GetCount()));
    const VoronoiRun run = analysis.runProgram([&progress] { return progress.IsStopped(); });
    progress.Close();
    if (run.stopped) {
        LogPrintf("voronoi: stopped by the user, the lists are as they were\n");
        return;
    }
    if (!run.ok) {
        ui().MessageBox(run.message, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CWaitCursor wait;
    std::string refusal;
    const std::optional<VoronoiOutput> output = analysis.readOutput(&refusal);
    if (!refusal.empty()) {
        ui().MessageBox(refusal, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const VoronoiLists lists{List(kNeighbourList), List(kRegionList), List(kKroghList)};
    for (CDimList* list : {&lists.neighbours, &lists.regions, &lists.circles})
        list->RemoveAll();
    if (output) analysis.buildRegions(*output, lists);
    analysis.fileResults(resultTablesOf(*this), *this, GetTitle(), GetUnits(), CurrentList(), lists);
    SetModifiedFlag();
    UpdateAllViews(nullptr);
}
