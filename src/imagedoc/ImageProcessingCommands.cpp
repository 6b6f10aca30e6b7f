// The pixel commands every image document shares, the video document's too (they work on the
// frame on screen there): the filters a sequence does not run over its frames, Undo/Redo, the
// commands that open a derived picture in a new window, and the minima.

#include "imagedoc/ImageProcessingCommands.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "imagedoc/Formatted.h"
#include "imagedoc/ImageProcessing.h"
#include "imagedoc/ImageReadouts.h"
#include "imagedoc/ProcessDlgs.h"
#include "imagedoc/ProcessingSteps.h"
#include "imagedoc/ZBasicDoc.h"
#include "imagedoc/ZBasicDocSettings.h"
#include "platform/base/Log.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/Ui.h"
#include "shell/DisplaySettings.h"
#include "shell/DocumentOpeners.h"
#include "shell/InputDlg.h"
#include "shell/res/commands.h"

using namespace pixelsteps;

namespace {} // namespace

// Redo shares Undo's handler and update: the same swap with the undo copy returns the earlier
// state, so each press toggles between the two.
BEGIN_MESSAGE_MAP(ImageProcessingCommands, CCmdTarget)
ON_COMMAND(ID_FILTER_LAPLACIAN, OnFilterLaplacian)
ON_COMMAND(ID_FILTER_CUSTOM, OnFilterCustom)
ON_COMMAND(ID_FILTER_BLUR, OnFilterBlur)
ON_COMMAND(ID_FILTER_SUM_MODIFIED_LAPLACIAN, OnFilterSumModifiedLaplacian)
ON_UPDATE_COMMAND_UI(ID_EDIT_CONVERT_TO_GREY, OnUpdateEditConvertToGrey)
ON_COMMAND(ID_EDIT_UNDO, OnEditUndo)
ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateEditUndo)
ON_COMMAND(ID_EDIT_REDO, OnEditUndo)
ON_UPDATE_COMMAND_UI(ID_EDIT_REDO, OnUpdateEditUndo)
ON_COMMAND(ID_FIND_8_REGIONS, OnFind8Regions)
ON_COMMAND(ID_WALK_TO_MINIMA, OnWalkToMinima)
ON_COMMAND(ID_FIND_MINIMA_WINDOW, OnFindMinimaWindow)
ON_COMMAND(ID_FIND_MINIMA_TOLERANCE, OnFindMinimaTolerance)
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------
// Undo

void ImageProcessingCommands::OnEditUndo() {
    CZZimage* image = pixelsOf(m_doc);
    // The update handler makes the same test, so the menu is greyed exactly when this would do
    // nothing.
    if (image == nullptr || !m_doc.m_undoImage || !m_doc.m_undoImage->hasPixels()) return;
    CZZimage held;
    // The image and the undo copy swap through held: the image into held, the undo copy into the
    // image, then held into the undo copy. Each copy runs only if the one before succeeded.
    if (!held.copy(image) || !image->copy(m_doc.m_undoImage.get()) || !m_doc.m_undoImage->copy(&held)) {
        LogPrintf("undo failed: no memory for the swap\n");
        return;
    }
    // The swap may change the size or the colour mode: the display colours are rebuilt.
    image->setpalette(-1, displayOf(m_doc).displayContrast);
    // Magnification and overlay lists swap only when the step recorded them. The current lists are
    // stored before the held ones are loaded, so they become the new undo state.
    if (m_doc.m_undoOverlays.held) {
        std::swap(m_doc.magx, m_doc.m_undoOverlays.magx);
        std::swap(m_doc.magy, m_doc.m_undoOverlays.magy);
        std::vector<uint8_t> now = storeLists(m_doc);
        loadLists(m_doc, std::move(m_doc.m_undoOverlays.lists));
        m_doc.m_undoOverlays.lists = std::move(now);
    }
    m_doc.m_notes += "undo\r\n";
    // The pixels changed, so the image is flagged for writing as well as the document being marked
    // modified.
    m_doc.m_imageNeedsWriting = 1;
    m_doc.SetModifiedFlag();
    m_doc.UpdateAllViews(nullptr);
}

void ImageProcessingCommands::OnUpdateEditUndo(CCmdUI* cmd) {
    cmd->Enable(pixelsOf(m_doc) != nullptr && m_doc.m_undoImage && m_doc.m_undoImage->hasPixels());
}

// ---------------------------------------------------------------------------
// Convert to grey's state, for the pixel steps and a sequence's pass alike

void ImageProcessingCommands::OnUpdateEditConvertToGrey(CCmdUI* cmd) {
    const CZZimage* image = pixelsOf(m_doc);
    // Enabled only for Bayer images; the command itself is not handled in this table.
    cmd->Enable(image != nullptr && image->colourMode() == ZZ_BAYER);
}

// ---------------------------------------------------------------------------
// Filters

void ImageProcessingCommands::OnFilterLaplacian() {
    neighbourhoodStep(m_doc, "Laplacian", Neighbourhood::laplacian);
}

void ImageProcessingCommands::OnFilterCustom() {
    // Without pixels no dialog opens.
    if (pixelsOf(m_doc) == nullptr) return;
    ProcessingSettings s = storedSettings();
    CCustomFilterDlg dlg;
    dlg.m_filter = s;
    if (ui().DoModal(dlg) != IDOK) return;
    processingStep(m_doc, "custom filter",
                   [&](ImageProcessing& pixels) { pixels.customFilter(dlg.m_filter); });
    // Only the custom-filter part of the settings is replaced, and only its rows are saved, so the
    // other stored processing settings stay as they were.
    static_cast<CustomFilterSettings&>(s) = dlg.m_filter;
    saveSettingRows(processingSettingsTable(), s,
                    {&P::custom0, &P::custom1, &P::custom2, &P::custom3, &P::custom4, &P::custom5,
                     &P::custom6, &P::custom7, &P::custom8, &P::customfactor, &P::customoffset});
}

void ImageProcessingCommands::OnFilterBlur() {
    if (pixelsOf(m_doc) == nullptr) return;
    const std::string text = promptStored("sigma ", &P::blurSigma);
    // The note keeps the text as typed while the blur uses the parsed sigma, so a refused text is
    // noted as typed and blurs with 0.
    const float sigma = ImageProcessing::blurSigma(text);
    processingStep(m_doc, "blur sigma " + text, [sigma](ImageProcessing& pixels) { pixels.blur(sigma); });
}

void ImageProcessingCommands::OnFilterSumModifiedLaplacian() {
    if (pixelsOf(m_doc) == nullptr) return;
    const std::optional<int32_t> size = askWindowSize(&P::wsml);
    // A cancelled or refused size runs nothing and leaves no note.
    if (!size) return;
    processingStep(m_doc, formatted("SML w=%i\r\n", *size),
                   [&](ImageProcessing& pixels) { pixels.sumModifiedLaplacian(*size); });
}

// ---------------------------------------------------------------------------
// Pictures in new windows

void ImageProcessingCommands::OnFind8Regions() {
    // The labels go into a new document named with the suffix; nullptr means none was opened. The
    // copy is flagged and redrawn even when no labels could be computed.
    ZBasicDoc* copy = openImageCopy(m_doc, "-8region");
    if (copy == nullptr) return;
    CWaitCursor wait;
    const CZZimage* image = pixelsOf(m_doc);
    CZZimage* labels = copy->GetImage();
    if (image != nullptr && labels != nullptr) {
        labels->find8regions(image);
        copy->m_notes += "find 8 regions\r\n";
    }
    copy->m_imageNeedsWriting = 1;
    copy->SetModifiedFlag();
    copy->UpdateAllViews(nullptr);
}

void ImageProcessingCommands::OnWalkToMinima() {
    ZBasicDoc* copy = openImageCopy(m_doc, "-walk2min");
    if (copy == nullptr) return;
    // The copy's origin is reset on both the document and its image, so the path is placed as a
    // whole image rather than at the source's offset.
    copy->m_imageOrigin = CPoint(0, 0);
    CZZimage* path = copy->GetImage();
    if (path != nullptr) {
        path->setOrigin(0, 0);
        path->setframeoriginy(0);
    }
    const CZZimage* image = pixelsOf(m_doc);
    // From here on a cancel or a refusal leaves the copy open with no note.
    if (image == nullptr || path == nullptr) return;
    CInputDlg askX;
    askX.m_prompt = "start at x=";
    if (askX.DoModal() != IDOK) return;
    CInputDlg askY;
    askY.m_prompt = "start at y=";
    if (askY.DoModal() != IDOK) return;
    // Text without a number gives 0, so "abc" asks for column 0.
    const int32_t x = ImageProcessing::leadingInt(askX.m_value);
    const int32_t y = ImageProcessing::leadingInt(askY.m_value);
    if (refused(ImageProcessing::walkStartProblem(*image, x, y))) return;
    // The returned step count goes only into the copy's note.
    const int32_t steps = image->walk2minima8(x, y, path);
    copy->m_notes += formatted("walk2minima8 from (%i,%i) took %i steps\r\n", x, y, steps);
    copy->SetModifiedFlag();
    copy->UpdateAllViews(nullptr);
}

namespace {

// Both minima searches refill the current list; search asks for its values, runs and
// returns the note, or nullopt when the user's values are refused.
template <class Search> void findMinima(ZBasicDoc& doc, Search search) {
    CZZimage* image = pixelsOf(doc);
    // Both conditions are tested before any prompt, so without an image or an image template the
    // user is never asked.
    if (image == nullptr || openersOf(doc).imageTemplate == nullptr) return;
    ImageProcessing pixels(*image, doc.m_roi);
    // The lambda prompts and runs the search; nullopt means the values were refused and the
    // current list keeps its old contents.
    const std::optional<std::string> note = search(pixels);
    if (!note) return;
    doc.m_notes += *note;
    doc.EndNoteLine();
    doc.SetModifiedFlag();
    doc.UpdateAllViews(nullptr);
}

} // namespace

void ImageProcessingCommands::OnFindMinimaWindow() {
    findMinima(m_doc, [&](ImageProcessing& pixels) -> std::optional<std::string> {
        MinimaWindow window;
        window.threshold = promptStoredInt("threshold", &P::minimaThreshold);
        window.width = promptStoredInt("window width", &P::minimaWidth);
        window.height = promptStoredInt("window height", &P::minimaHeight);
        // The window is checked before the wait cursor and the search, so a refused window leaves
        // the current list untouched.
        if (refused(ImageProcessing::minimaWindowProblem(window))) return std::nullopt;
        CWaitCursor wait;
        pixels.findMinima(m_doc.CurrentList(), window);
        // The count is read after the search has refilled the current list.
        return formatted(" found %li minima. w=%i h=%i, t=%i", long(m_doc.CurrentList().GetCount()),
                         window.width, window.height, window.threshold);
    });
}

void ImageProcessingCommands::OnFindMinimaTolerance() {
    findMinima(m_doc, [&](ImageProcessing& pixels) -> std::optional<std::string> {
        // Unlike the window form, these values go to the search without a check.
        const int32_t threshold = promptStoredInt("threshold", &P::minimaThreshold);
        const int32_t tolerance = promptStoredInt("tolerance", &P::minimaTolerance);
        CWaitCursor wait;
        pixels.findMinimaTolerance(m_doc.CurrentList(), threshold, tolerance);
        return formatted(" found %li minima. t=%i, tol=%i", long(m_doc.CurrentList().GetCount()), threshold,
                         tolerance);
    });
}
