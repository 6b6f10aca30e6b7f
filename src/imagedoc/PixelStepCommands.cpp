// The pixel steps on the one picture a document shows: each asks for its parameters, keeps a
// one-step undo copy, lets ImageProcessing change the ROI (the whole image without one), logs
// itself in the notes and marks the image for writing.

#include "imagedoc/PixelStepCommands.h"

#include <memory>
#include <optional>
#include <string>

#include "imagedoc/Formatted.h"
#include "imagedoc/ImageProcessing.h"
#include "imagedoc/ImageReadouts.h"
#include "imagedoc/ProcessDlgs.h"
#include "imagedoc/ProcessingSteps.h"
#include "imagedoc/ZBasicDoc.h"
#include "platform/base/Log.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/Ui.h"
#include "shell/DisplaySettings.h"
#include "shell/Registrations.h"
#include "shell/res/commands.h"

using namespace pixelsteps;

namespace {

// String-table entries for the steps' notes, the threshold note and the image file filter of
// Subtract image.
constexpr unsigned IDS_BRIGHT_CONTRAST_NOTE = 11010;
constexpr unsigned IDS_EQUALISE = 11026;
constexpr unsigned IDS_IMAGE_FILTER = 11037;
constexpr unsigned IDS_INVERT = 11045;
constexpr unsigned IDS_SIMPLE_THRESHOLD = 11106;

} // namespace

// Routes each menu command to its handler. Remove single dust mark and Duplicate image are routed
// here but carried out by the document.
BEGIN_MESSAGE_MAP(PixelStepCommands, CCmdTarget)
ON_COMMAND(ID_EDIT_EQUALISE, OnEditEqualise)
ON_COMMAND(ID_FILTER_LOW_PASS, OnFilterLowPass)
ON_COMMAND(ID_FILTER_HIGH_PASS, OnFilterHighPass)
ON_COMMAND(ID_EDIT_NEGATIVE, OnEditNegative)
ON_COMMAND(ID_FILTER_MODIFIED_LAPLACIAN, OnFilterModifiedLaplacian)
ON_COMMAND(ID_FILTER_L3, OnFilterL3)
ON_COMMAND(ID_FILTER_U3, OnFilterU3)
ON_COMMAND(ID_FILTER_MLULU, OnFilterMlulu)
ON_COMMAND(ID_FILTER_MIN3X3, OnFilterMin3x3)
ON_COMMAND(ID_EDIT_SIMPLE_THRESHOLD, OnEditSimpleThreshold)
ON_COMMAND(ID_EDIT_ADJUST_BRIGHTNESS, OnEditAdjustBrightness)
ON_COMMAND(ID_EDIT_CONVERT_TO_GREY, OnEditConvertToGrey)
ON_COMMAND(ID_EDIT_SUBTRACT_IMAGE, OnEditSubtractImage)
ON_COMMAND(ID_EDIT_REMOVE_DUST, OnRemoveSingleDust)
ON_COMMAND(ID_EDIT_DUPLICATE_IMAGE, OnEditDuplicateImage)
END_MESSAGE_MAP()

void PixelStepCommands::OnEditEqualise() {
    // The note's text comes from the string table. The lambda changes only the pixels it is given.
    processingStep(m_doc, LoadStringText(IDS_EQUALISE), [](ImageProcessing& pixels) { pixels.equalise(); });
}

void PixelStepCommands::OnFilterLowPass() {
    // The flag tells low pass (false) from high pass (true). The member pointer names the stored
    // window setting the step uses.
    windowFilterStep(m_doc, false, &P::wlpf);
}

void PixelStepCommands::OnFilterHighPass() {
    windowFilterStep(m_doc, true, &P::whpf);
}

void PixelStepCommands::OnEditNegative() {
    processingStep(m_doc, LoadStringText(IDS_INVERT), [](ImageProcessing& pixels) { pixels.negative(); });
}

void PixelStepCommands::OnFilterModifiedLaplacian() {
    // Each neighbourhood filter passes its short name along with its kind.
    neighbourhoodStep(m_doc, "ML", Neighbourhood::modifiedLaplacian);
}

void PixelStepCommands::OnFilterL3() {
    neighbourhoodStep(m_doc, "L3", Neighbourhood::l3);
}

void PixelStepCommands::OnFilterU3() {
    neighbourhoodStep(m_doc, "U3", Neighbourhood::u3);
}

void PixelStepCommands::OnFilterMlulu() {
    neighbourhoodStep(m_doc, "MLULU", Neighbourhood::mlulu);
}

void PixelStepCommands::OnFilterMin3x3() {
    neighbourhoodStep(m_doc, "min3x3", Neighbourhood::min3x3);
}

void PixelStepCommands::OnEditSimpleThreshold() {
    CZZimage* image = pixelsOf(m_doc);
    // Without a view there is nothing to preview on, so the command does nothing.
    if (image == nullptr || m_doc.views().empty()) return;
    ProcessingSettings s = storedSettings();
    // The stored level seeds the document's threshold parameters before the dialog opens.
    m_doc.m_simpleThreshold.level = s.simpleimagethreshold;
    std::optional<SimpleThresholdParameters> chosen;
    {
        // The wait cursor lives only while the dialog runs, not while the step applies.
        CWaitCursor wait;
        chosen = askSimpleThreshold(*image, displayOf(m_doc).displayContrast, m_doc.m_simpleThreshold,
                                    m_doc.m_paletteIndex, [this] { m_doc.UpdateAllViews(nullptr); });
    }
    // Only an accepted level is kept. Just its row is written back to the settings.
    if (chosen) {
        m_doc.m_simpleThreshold = *chosen;
        s.simpleimagethreshold = chosen->level;
        saveSettingRows(processingSettingsTable(), s, {&P::simpleimagethreshold});
        processingStep(m_doc, LoadStringText(IDS_SIMPLE_THRESHOLD), [&](ImageProcessing& pixels) {
            applySimpleThreshold(pixels, m_doc.m_simpleThreshold);
        });
    }
    // The views redraw whether the dialog was accepted or cancelled.
    m_doc.UpdateAllViews(nullptr);
}

void PixelStepCommands::OnEditAdjustBrightness() {
    CZZimage* image = pixelsOf(m_doc);
    if (image == nullptr) return;
    // The backup is what the sliders refill from on every move and what a cancel restores. Without
    // memory for it, the command stops before anything changes.
    CZZimage backup;
    if (!backup.copy(image)) {
        LogPrintf("brightness/contrast: no memory for the backup\n");
        return;
    }
    if (m_doc.views().empty()) return;
    CBrightContrastDlg dlg;
    dlg.m_source = &backup;
    dlg.m_target = image;
    dlg.m_roi = m_doc.m_roi;
    // The dialog calls this after every slider move, so the image and histogram change live.
    dlg.m_redraw = [this, image] {
        m_doc.UpdateAllViews(nullptr);
        // The histogram window follows the sliders whichever view filled it last.
        if (ILiveChart* histogram = registrationsOf(m_doc).histogramChart)
            fillHistogram(*histogram, *image, m_doc.m_roi);
    };
    dlg.Init();
    if (ui().DoModal(dlg) == IDOK) {
        // The undo image is filled from the backup, not from KeepUndoCopy, because by now the
        // image already holds the changed pixels. The overlay undo is cleared, so undo restores
        // only pixels.
        m_doc.m_undoOverlays = ZBasicDoc::UndoOverlays{};
        if (!m_doc.m_undoImage) m_doc.m_undoImage = std::make_unique<CZZimage>();
        m_doc.m_undoImage->copy(&backup);
        // The note records the gain and offset the dialog ended with.
        finishStep(m_doc,
                   formatted(LoadStringText(IDS_BRIGHT_CONTRAST_NOTE).c_str(), dlg.m_gain, dlg.m_offset));
        return;
    }
    // On cancel the pixels before the dialog come back.
    image->copy(&backup);
    m_doc.UpdateAllViews(nullptr);
}

void PixelStepCommands::OnEditConvertToGrey() {
    CZZimage* image = pixelsOf(m_doc);
    // Only a Bayer-mode image is converted; any other mode leaves the command doing nothing.
    if (image == nullptr || image->colourMode() != ZZ_BAYER) return;
    m_doc.KeepUndoCopy();
    image->bayertogrey();
    m_doc.m_notes += "convert to grey\r\n";
    // The grey pixels differ from the Bayer file.
    m_doc.m_imageNeedsWriting = 1;
    m_doc.SetModifiedFlag();
    // Two changes of palette rebuild the display for the new colour mode.
    m_doc.SetPalette(1);
    m_doc.SetPalette(0);
}

void PixelStepCommands::OnEditSubtractImage() {
    CZZimage* image = pixelsOf(m_doc);
    if (image == nullptr) return;
    std::string path;
    if (!m_doc.PromptForFile(m_doc.GetPathName().c_str(), &path, false, IDS_IMAGE_FILTER)) return;
    CZZimage other;
    // The other image is loaded with the display's colour weights.
    if (!other.load(path, 0, 0, 0, 0, displayOf(m_doc).colourWeights)) {
        LogPrintf("subtract: %s not loaded\n", path.c_str());
        ui().MessageBox(ZBasicDoc::LoadFailureText(path, other.fileError()), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // A problem found by subtractProblem ends the command before the undo copy, so the document
    // stays unchanged.
    if (refused(ImageProcessing::subtractProblem(*image, other, path))) return;
    CWaitCursor wait;
    // The undo copy is taken only after every check has passed.
    m_doc.KeepUndoCopy();
    image->subtract(&other, 0);
    m_doc.m_notes += path + " subracted \r\n";
    m_doc.SetModifiedFlag();
    m_doc.m_imageNeedsWriting = 1;
    m_doc.UpdateAllViews(nullptr);
}

void PixelStepCommands::OnRemoveSingleDust() {
    m_doc.OnRemoveSingleDust();
}

void PixelStepCommands::OnEditDuplicateImage() {
    m_doc.OnEditDuplicateImage();
}
