// Movement correction of the video document: the parameters dialog, a run started,
// stepped and finished, the run without display, the base document, resetting and
// exporting the offsets, and the two diagnostic correlations.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <tuple>

#include "platform/base/Log.h"
#include "platform/base/PathHelpers.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Frame.h"
#include "platform/framework/ProgressWindow.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/WinApp.h"
#include "shell/DocumentOpeners.h"
#include "shell/InputDlg.h"
#include "shell/MouseTool.h"
#include "shell/Neighbours.h"
#include "shell/Settings.h"
#include "shell/UserSettings.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"
#include "video/AmcCommands.h"
#include "video/DynaCapDoc.h"

namespace {

// Index of the dimension list that holds the drawn reference regions. InitAmc reads it in region
// mode 1 and shows or hides it, and the base document shows it.
constexpr int32_t kRegionList = 7;

// Both module switches must be on. OnAmcSettings and InitAmc refuse without them.
bool modulesOn(const CDocument& doc) {
    const ModuleSettings& modules = userSettingsOf(doc).modules;
    return modules.vantrelEN && modules.dynacapEN;
}

// The text goes to the log first and then into an exclamation box, so the log keeps it even after
// the box is dismissed.
void tell(const std::string& text) {
    LogPrintf("%s\n", text.c_str());
    ui().MessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

// One answer of the "Input" dialog; nullopt on Cancel. The field keeps the answer before.
std::optional<int32_t> askInt(const char* prompt, std::string* kept) {
    CInputDlg dlg;
    dlg.m_prompt = prompt;
    dlg.m_value = *kept;
    // Cancel leaves the kept answer untouched; only OK stores the new text.
    if (dlg.DoModal() != IDOK) return std::nullopt;
    *kept = dlg.m_value;
    // atoi turns text that is not a number into 0, so an answer like "abc" asks for image 0.
    return int32_t(std::atoi(dlg.m_value.c_str()));
}

} // namespace

void CDynaCapDoc::SetDefaultAmcRegion(CRect* out) {
    const CZZimage* image = GetImage();
    // Without an image with pixels, neither the stored default region nor *out changes, so callers
    // keep what they had.
    if (image == nullptr || !image->hasPixels()) return;
    // The percentage stays as stored, so the dialog shows it again as the user left it.
    m_amc.defaultRegion = defaultAmcRegion(image->width(), image->frameheight(), m_amc.ref);
    if (out != nullptr) *out = m_amc.defaultRegion;
}

// The stored settings are loaded before the dialog so it opens with them. An invalid answer is
// only told: m_amc keeps its old values and nothing is saved.
void CDynaCapDoc::OnAmcSettings() {
    if (!modulesOn(*this) || !HasFrames()) return;
    m_amc.loadSettings();
    CAmcParametersDlg dlg;
    dlg.takeFrom(m_amc);
    if (ui().DoModal(dlg) != IDOK) return;
    if (const std::optional<std::string> problem = dlg.validate()) {
        tell(*problem);
        return;
    }
    dlg.giveTo(m_amc);
    m_amc.saveSettings();
    // The default region depends on the reference setting just saved, so it is worked out again.
    SetDefaultAmcRegion(nullptr);
}

bool CDynaCapDoc::InitAmc(bool withProgress) {
    // ready guards against a second start while a run is set up. It is set before the checks, and
    // refuse clears it again on every early exit.
    if (m_amc.ready) return false;
    LogPrintf("initAMC...");
    m_amc.ready = 1;
    auto refuse = [&] {
        LogPrintf(" initAMC done\n");
        m_amc.ready = 0;
        return false;
    };
    if (!modulesOn(*this) || !HasFrames()) return refuse();
    m_amc.loadSettings();
    if (const std::optional<std::string> problem = amcSettingsProblem(m_amc)) {
        tell(*problem + "\nPlease correct the movement correction settings.");
        return refuse();
    }
    // Region mode 1 uses the drawn regions. With none drawn it falls back to mode 0, the single
    // default region.
    if (List(kRegionList).GetCount() == 0 && m_amc.regionMode == 1) m_amc.regionMode = 0;
    std::tie(m_amc.startFrame, m_amc.endFrame) = AmcFrameRange();
    if (withProgress) {
        m_progress = std::make_unique<CProgressWindow>();
        m_progress->Open("Calculating Movement Correction");
    }
    m_amc.regions.clear();
    m_amc.regionFrames.clear();
    // With autothreshold the limit is -1; otherwise it is the threshold squared, so a threshold of
    // 3 gives 9.
    m_amc.rmsLimit = m_amc.autothreshold ? -1.0 : m_amc.threshold * m_amc.threshold;
    // Recomputed before mode 0 copies it into regions. In mode 2 neither limit nor regions are set
    // here, so regions stay empty.
    SetDefaultAmcRegion(nullptr);
    if (m_amc.regionMode != 2) {
        m_amc.limit = m_amc.amclimit2;
        if (m_amc.regionMode == 1) {
            List(kRegionList).hidden = false;
            AmcRegions regions = amcRegionsFromList(List(kRegionList));
            m_amc.regions = std::move(regions.rects);
            m_amc.regionFrames = std::move(regions.frames);
        } else {
            List(kRegionList).hidden = true;
            m_amc.regions = {m_amc.defaultRegion};
        }
    }
    // Every field of m_amc the run reads is set before the movie starts it.
    m_movie->startAMC(&m_amc);
    LogPrintf(" initAMC done\n");
    return true;
}

bool CDynaCapDoc::StepAmc() {
    if (!m_movie) return false;
    // Without a progress window the run never counts as stopped. With one, its stop button sends
    // the step down the finishing path at once.
    const bool running = !m_progress || !m_progress->IsStopped();
    if (running && m_movie->stepAMC(&m_amc)) {
        if (m_progress)
            m_progress->Message("aligning image %i of range %i to %i to image %i", m_movie->currentFrame(),
                                m_amc.startFrame, m_amc.endFrame, m_amc.baseFrame);
        return true;
    }
    // Only a run on drawn regions leaves a saved base document, and only when an image template
    // exists.
    if (m_amc.regionMode == 1 && openersOf(*this).imageTemplate != nullptr) MakeAmcBaseDocument(true);
    FinishAmc();
    UpdateCurrentImage();
    SetModifiedFlag();
    // regionEditing brings back the region list, makes it current and selects the rectangle tool.
    if (m_amc.regionEditing) {
        // Back to drawing regions where the user left off.
        List(kRegionList).hidden = false;
        SetCurrentListIndex(kRegionList);
        userSettingsOf(*this).imageTool = MouseTool::rectangles;
    }
    // A one-shot request: it is cleared before the two statistics commands run, and theBatchMode
    // is restored from m_savedVideoFlag after them.
    if (m_averageAfterCorrection) {
        m_averageAfterCorrection = 0;
        // The statistics commands, as their menu items run them; batch mode keeps them quiet.
        OnCmdMsg(ID_AVERAGE_ALL_IN_FOCUS, nullptr);
        OnCmdMsg(ID_AVERAGE_WHOLE_SEQUENCE, nullptr);
        theBatchMode = m_savedVideoFlag;
    }
    // With batch autosave the document is saved and the main window asked to close. A failed save
    // is reported, but the close is still posted.
    if (theBatchAutoSave) {
        if (!OnSaveDocument(GetPathName()))
            BatchStepFailed("movement correction: " + GetPathName() + " not saved");
        if (CMDIFrameWnd* main = AfxGetMainWnd()) main->PostClose();
    } else {
        UpdateAllViews(nullptr);
    }
    // False tells callers the run has ended; RunAmcWithoutDisplay stops its loop on it.
    return false;
}

void CDynaCapDoc::FinishAmc() {
    if (m_movie) m_movie->closeLog();
    if (m_progress) {
        m_progress->Close();
        m_progress.reset();
    }
    if (HasFrames()) {
        int mx = 0, my = 0;
        // mx and my receive the smallest offsets. For example, minima (-4, 2) shift overlays and
        // frames by (4, -2).
        m_movie->offsetBounds(nullptr, nullptr, &mx, &my, 0, -1);
        // The smallest offset becomes (0, 0); what is drawn on the tissue moves with it.
        OffsetOverlays(-mx, -my);
        m_movie->offsetAll(-mx, -my);
        // startFrame is -1 when no run set it, so the clamp sends the movie to frame 0 then.
        m_movie->goToFrame(std::max(m_amc.startFrame, 0));
        UpdateCurrentImage();
        UpdateAllViews(nullptr);
    }
    // -1 marks that no run is under way.
    m_amc.startFrame = -1;
    m_amc.release();
}

void CDynaCapDoc::OnAmcWithoutDisplay() {
    RunAmcWithoutDisplay();
}

std::pair<int32_t, int32_t> CDynaCapDoc::AmcFrameRange() const {
    // Without frames the count is 0, so the range end is 0 whatever the selection says.
    const int32_t count = HasFrames() ? m_movie->frameCount() : 0;
    // Example: current frame 10 with selection [5, 50) gives (10, 50). With selection [-1, -1) in
    // a 100-frame movie it gives (10, 100).
    const int32_t first = std::max({m_movie ? m_movie->currentFrame() : 0, m_firstSelected, int32_t(0)});
    const int32_t end = m_lastSelected < 0 || m_lastSelected > count ? count : m_lastSelected;
    return {first, end};
}

bool CDynaCapDoc::ConfirmAmcRange() {
    // Batch mode and a document without frames go on without asking.
    if (theBatchMode || !HasFrames()) return true;
    const auto [first, end] = AmcFrameRange();
    const int32_t selected = std::max(m_firstSelected, int32_t(0));
    // A run from the first selected frame holds no surprise.
    if (first <= selected || first >= end) return true;
    char text[512];
    // Example: selection from 5, current frame 10, end 50 says images 10 to 49 are aligned and
    // images 5 to 9 keep their offsets.
    std::snprintf(text, sizeof text,
                  "Movement correction starts at the current image: it aligns images %d to %d.\n"
                  "Images %d to %d keep their offsets (go to image %d first to correct them too).\n\n"
                  "Correct images %d to %d?",
                  first, end - 1, selected, first - 1, selected, first, end - 1);
    if (ui().MessageBox(text, MB_OKCANCEL | MB_ICONQUESTION) == IDOK) return true;
    // A declined run leaves only this log line; the caller sees false.
    LogPrintf("movement correction: not started (images %d to %d)\n", first, end - 1);
    return false;
}

bool CDynaCapDoc::RunAmcWithoutDisplay(bool withProgress) {
    // The wait cursor lasts for the whole run, since no window is redrawn between steps.
    CWaitCursor wait;
    LogPrintf("OnAMCin1\n");
    if (!InitAmc(withProgress)) {
        BatchStepFailed("movement correction did not start");
        // A batch run that cannot correct must still end, not wait for a person.
        if (theBatchAutoSave)
            if (CMDIFrameWnd* main = AfxGetMainWnd()) main->PostClose();
        return false;
    }
    // Each StepAmc corrects one frame. The last call already finishes the run and saves or closes
    // in batch autosave.
    while (StepAmc()) {
    }
    FinishAmc();
    return true;
}

void CDynaCapDoc::MakeAmcBaseDocument(bool save) {
    // Needs an image template and a base image with pixels; otherwise nothing is opened.
    if (openersOf(*this).imageTemplate == nullptr || !m_amc.base || !m_amc.base->hasPixels()) return;
    ZBasicDoc* doc = openImageCopy(*this, "-AMCbase.vt1");
    if (doc == nullptr) return;
    // The new document may come without an image, so one is made before the base is copied in.
    if (!doc->m_image) doc->m_image = std::make_unique<CZZimage>();
    // A failed copy is only logged; the document is still shown and, when asked, saved.
    if (!doc->m_image->copy(m_amc.base.get())) LogPrintf("amc base document: no memory for the base\n");
    doc->List(kRegionList).hidden = false;
    doc->UpdateAllViews(nullptr);
    if (!save) return;
    // Beside the sequence it was made from, whose examination it is filed under.
    std::string target = doc->GetTitle();
    std::string folder;
    GetDirectoryPart(GetPathName(), folder);
    // A title without a folder part is put in the sequence's folder.
    if (target.find_first_of("/\\") == std::string::npos) target = folder + target;
    if (!doc->OnSaveDocument(target)) LogPrintf("amc base %s not saved\n", target.c_str());
    // The document is closed whether or not its save succeeded.
    doc->OnCloseDocument();
}

void CDynaCapDoc::OnResetOffsets() {
    if (!HasFrames()) return;
    // Only the selected frames lose their offsets, -1 standing for the start or the end.
    m_movie->setOffsets(0, 0, m_firstSelected, m_lastSelected);
    // The shown frame may be one whose offset changed, so it is rebuilt from the movie.
    UpdateCurrentImage();
    SetModifiedFlag();
    UpdateAllViews(nullptr);
}

void CDynaCapDoc::OnExportOffsets() {
    if (!HasFrames()) return;
    FileDialogSpec spec;
    spec.defaultExt = "txt";
    spec.initialPath = m_movie->path() + "-offsets";
    spec.filter = "Text (*.txt)|*.txt|csv (*.csv)|*.csv|All files (*.*)|*.*||";
    spec.overwritePrompt = true;
    const std::optional<std::string> path = ui().SaveFile(spec);
    if (!path) return;
    std::string why;
    // The file is suggested as the movie's path with "-offsets" and an overwrite prompt; magx and
    // magy go into the export with the selected range.
    if (!appendOffsetsExport(*m_movie, *path, m_firstSelected, m_lastSelected, magx, magy, &why))
        tell("Could not write the movement correction results to " + *path + ": " + why + ".");
    // Whether or not the write succeeded, the movie is left at its first frame and the shown image
    // follows it.
    m_movie->firstFrame();
    UpdateCurrentImage();
}

void CDynaCapDoc::OnCorrelate() {
    if (!HasFrames()) return;
    // Cancel at any of the three questions ends the command. The answers are kept for next time
    // even if the numbers later prove out of range.
    const std::optional<int32_t> first = askInt("First image number", &m_correlateAnswers[0]);
    if (!first) return;
    const std::optional<int32_t> second = askInt("Second image number", &m_correlateAnswers[1]);
    if (!second) return;
    const std::optional<int32_t> steps = askInt("Number of bin steps to use", &m_correlateAnswers[2]);
    if (!steps) return;
    const int32_t count = m_movie->frameCount();
    // The numbers are checked only once all three answers are in; for a 100-frame movie they must
    // lie in 0..99.
    if (*first < 0 || *first >= count || *second < 0 || *second >= count) {
        tell("The image numbers must lie between 0 and " + std::to_string(count - 1) + ".");
        return;
    }
    if (openersOf(*this).imageTemplate == nullptr) return;
    CZZimage a, b;
    m_movie->getFrame(*first, &a);
    m_movie->getFrame(*second, &b);
    if (!a.hasPixels() || !b.hasPixels()) {
        tell("Could not read images " + std::to_string(*first) + " and " + std::to_string(*second) + ".");
        return;
    }
    // The bin steps asked for are bounded by the smaller width and height of the two frames, and a
    // reduction is logged.
    const int32_t bins =
        boundedBinSteps(*steps, std::min(a.width(), b.width()), std::min(a.height(), b.height()));
    if (bins != *steps) LogPrintf("correlate: %i bin steps asked, %i taken\n", *steps, bins);
    const std::string suffix = "correlate" + std::to_string(*first) + "-" + std::to_string(*second);
    ZBasicDoc* doc = openImageCopy(*this, suffix.c_str());
    if (doc == nullptr) return;
    CWaitCursor wait;
    // Both frames are binned the same number of times so the correlation compares like sizes.
    for (int32_t k = 0; k < bins; ++k) {
        a.bin();
        b.bin();
    }
    if (!doc->m_image) doc->m_image = std::make_unique<CZZimage>();
    doc->m_image->correlationmap(&a, &b);
    // The map gets a zero origin and frame origin, and its dimension lists are emptied.
    doc->m_image->setOrigin(0, 0);
    doc->m_image->setframeoriginy(0);
    doc->m_imageOrigin = CPoint(0, 0);
    doc->ClearDimensionLists();
    doc->SetModifiedFlag();
    doc->UpdateAllViews(nullptr);
}

void CDynaCapDoc::OnAmcRegionsCorrelation() {
    if (!HasFrames()) return;
    const int32_t keptFirst = m_firstSelected;
    // The first selected frame is moved to the current one so that InitAmc's range begins there.
    // It is put back at the end even when InitAmc refuses.
    m_firstSelected = m_movie->currentFrame();
    if (InitAmc(false)) {
        const int32_t frame = m_movie->currentFrame();
        const std::string suffix = "rms" + std::to_string(frame) + "toBase";
        if (ZBasicDoc* doc =
                openersOf(*this).imageTemplate != nullptr ? openImageCopy(*this, suffix.c_str()) : nullptr) {
            doc->ClearDimensionLists();
            CWaitCursor wait;
            if (!doc->m_image) doc->m_image = std::make_unique<CZZimage>();
            int32_t x = 0, y = 0;
            // matchtobase fills x and y, which are then marked as a point in list 0 of the new
            // document.
            doc->m_image->matchtobase(&m_amc, m_movie->currentImage(), &x, &y);
            doc->List(0).AddNew(CPoint(x, y), 0);
            doc->SetPalette(5);
            doc->SetModifiedFlag();
            doc->UpdateAllViews(nullptr);
        }
        // The base is shown without saving, and FinishAmc closes the run InitAmc opened without
        // stepping it.
        MakeAmcBaseDocument(false);
        FinishAmc();
    }
    m_firstSelected = keptFirst;
}
