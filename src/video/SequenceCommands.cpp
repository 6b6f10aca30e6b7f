/*
 * Holds the sequence commands of a video document, routed here by the message map. Per-frame
 * filters build a FrameStep and pass it to the document's ProcessFrames. Commands that rewrite the
 * frame set first call LoadTempFolder, let the movie write into theTempFolder, and finish through
 * AfterNewFrames or an equivalent sequence. Reductions (averages, RMS, speed and flux maps) fill a
 * new image document from the image template and name it after the video's file. Values the user
 * enters are stored in the settings so the next run offers them again.
 */
#include "video/SequenceCommands.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "charts/ZchartDoc.h"
#include "imagedoc/AutoFocusControl.h"
#include "imagedoc/ImageProcessing.h"
#include "imagedoc/ProcessDlgs.h"
#include "platform/base/Log.h"
#include "platform/base/PathHelpers.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Ui.h"
#include "shell/DisplaySettings.h"
#include "shell/DocumentOpeners.h"
#include "shell/InputDlg.h"
#include "shell/Settings.h"
#include "shell/UserSettings.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"
#include "signal/Fft.h"
#include "signal/ZZTrace.h"
#include "video/DynaCapDoc.h"
#include "video/FcfDlgs.h"
#include "video/SequenceProcessing.h"
#include "video/SequenceStatisticsDlgs.h"

// All four field commands share OnFieldCommand. The Dynacap update handler gates square of
// differences, FFT per pixel, RMS and speed by RMS. The delete commands are enabled only while a
// selection exists.
BEGIN_MESSAGE_MAP(SequenceCommands, CCmdTarget)
ON_COMMAND(ID_EDIT_ADJUST_BRIGHTNESS, OnSequenceAdjustBrightness)
ON_COMMAND(ID_EDIT_EQUALISE, OnSequenceEqualise)
ON_COMMAND(ID_EDIT_REMOVE_DUST, OnSequenceRemoveDust)
ON_COMMAND(ID_FILTER_HIGH_PASS, OnSequenceHighPass)
ON_COMMAND(ID_FILTER_LOW_PASS, OnSequenceLowPass)
ON_COMMAND(ID_EDIT_NEGATIVE, OnSequenceNegative)
ON_COMMAND(ID_EDIT_SIMPLE_THRESHOLD, OnSequenceSimpleThreshold)
ON_COMMAND(ID_FILTER_MODIFIED_LAPLACIAN, OnSequenceModifiedLaplacian)
ON_COMMAND(ID_FILTER_L3, OnSequenceL3)
ON_COMMAND(ID_FILTER_U3, OnSequenceU3)
ON_COMMAND(ID_FILTER_MLULU, OnSequenceMlulu)
ON_COMMAND(ID_FILTER_MIN3X3, OnSequenceMin3x3)
ON_COMMAND(ID_SUBTRACT_TRACE, OnSubtractImages)
ON_COMMAND(ID_EDIT_SUBTRACT_IMAGE, OnSequenceSubtractImage)
ON_COMMAND(ID_SQUARE_OF_DIFFERENCES, OnSquareOfDifferences)
ON_UPDATE_COMMAND_UI(ID_SQUARE_OF_DIFFERENCES, OnUpdateDynacapCommand)
ON_COMMAND(ID_SQUARE_OF_DIFFERENCES_CURRENT, OnSquareOfDifferencesCurrent)
ON_COMMAND(ID_EDIT_DELETE_SELECTED_IMAGES, OnDeleteSelected)
ON_UPDATE_COMMAND_UI(ID_EDIT_DELETE_SELECTED_IMAGES, OnUpdateDeleteFrames)
ON_COMMAND(ID_EDIT_DELETE_NONSELECTED_IMAGES, OnDeleteNonselected)
ON_UPDATE_COMMAND_UI(ID_EDIT_DELETE_NONSELECTED_IMAGES, OnUpdateDeleteFrames)
ON_COMMAND(ID_FFT_PER_PIXEL, OnFftPerPixel)
ON_UPDATE_COMMAND_UI(ID_FFT_PER_PIXEL, OnUpdateDynacapCommand)
ON_COMMAND(ID_COLOUR_PLANES_TO_RGB, OnColourPlanesToRgb)
ON_COMMAND(ID_EDIT_CONVERT_TO_GREY, OnSequenceConvertToGrey)
ON_COMMAND(ID_MERGE_INTO_FRAMES, OnFieldCommand)
ON_COMMAND(ID_SPLIT_INTO_FIELDS, OnFieldCommand)
ON_COMMAND(ID_SWITCH_FIELD_ORDER, OnFieldCommand)
ON_COMMAND(ID_SWITCH_LINES, OnFieldCommand)
ON_COMMAND(ID_EDIT_DUPLICATE_IMAGE, OnSequenceDuplicateImage)
ON_COMMAND(ID_AVERAGE_WHOLE_SEQUENCE, OnAverageWholeSequence)
ON_COMMAND(ID_AVERAGE_ALL_IN_FOCUS, OnAverageAllInFocus)
ON_COMMAND(ID_RMS_OF_SEQUENCE, OnRmsOfSequence)
ON_UPDATE_COMMAND_UI(ID_RMS_OF_SEQUENCE, OnUpdateDynacapCommand)
ON_COMMAND(ID_SPEED_BY_RMS, OnSpeedByRms)
ON_UPDATE_COMMAND_UI(ID_SPEED_BY_RMS, OnUpdateDynacapCommand)
ON_COMMAND(ID_CALCULATE_FLUX_CONC_SPEED, OnCalculateFluxConcSpeed)
ON_COMMAND(ID_FOCUS_CHECK, OnFocusCheck)
END_MESSAGE_MAP()

namespace {

// Passed to PromptForFile as the file filter when a single image to subtract is chosen.
constexpr unsigned IDS_IMAGE_FILTER = 11037;
constexpr const char* kNoFftSize = "The number of FFT points must be a power of 4 from 4 to 4096.";
constexpr const char* kNoPlanes =
    "Colour planes to RGB needs grey frames of three planes stacked, at least 3 rows high.";
using Kind = FrameStep::Kind;

// Reads the stored section afresh on every call, so a value saved by one command is what the next
// command starts from.
SequenceStatisticsSettings storedStatistics() {
    SequenceStatisticsSettings s;
    loadSettings(sequenceStatisticsSettingsTable(), s);
    return s;
}

// A new visible image document holding a copy of the video's image part; null without the
// image template.
ZBasicDoc* newImageDocument(CDynaCapDoc& video) {
    // Returns null when the video's openers have no image template, and also when the template
    // opens something that is not a ZBasicDoc.
    CDocTemplate* images = openersOf(video).imageTemplate;
    if (images == nullptr) return nullptr;
    auto* doc = dynamic_cast<ZBasicDoc*>(images->OpenDocumentFile(std::string()));
    if (doc == nullptr) return nullptr;
    doc->CopyFrom(&video);
    doc->DeriveFrom(video);
    return doc;
}

// The stem of the video's file: a recording is titled with its whole path.
std::string videoStem(const CDynaCapDoc& video) {
    std::string fileName;
    // A recording's title is its whole path. GetNameAfterLast keeps only the file name, so a title
    // "C:\rec\run1.mve" gives the stem "run1".
    GetNameAfterLast(video.GetTitle(), fileName);
    return PathWithoutExtension(fileName);
}

// An image document's file named stem beside the video, with the image documents' extension,
// so that its picture is named after it and after no other document made from the video.
std::string besideVideo(CDynaCapDoc& video, const std::string& stem) {
    std::string folder;
    GetDirectoryPart(video.GetPathName(), folder);
    // This dereferences imageTemplate without a check, so callers must first make sure it is not
    // null, as MakeAverage, OnRmsOfSequence, OnSpeedByRms and OnCalculateFluxConcSpeed do. With no
    // extensions the name gets none.
    const std::vector<std::string> extensions = openersOf(video).imageTemplate->extensions();
    return folder + stem + (extensions.empty() ? std::string() : extensions.front());
}

// The reduction's document titled after the video's file, and offered as a file of its own
// beside it; saved at once in a batch run.
void nameResult(ZBasicDoc& result, CDynaCapDoc& video, const std::string& suffix) {
    std::string fileName;
    GetNameAfterLast(video.GetTitle(), fileName);
    // SetTitle runs after SetPathName so that the title keeps the video's full file name plus the
    // suffix rather than whatever the path change sets.
    result.SetPathName(besideVideo(video, videoStem(video) + suffix), true);
    result.SetTitle(fileName + suffix);
}

} // namespace

// The dialog adjusts preview from source, while ShownInstead puts preview in the views in place of
// the document's frame. Both copies must succeed, or nothing is shown.
void SequenceCommands::OnSequenceAdjustBrightness() {
    CZZimage* frame = m_doc.GetImage();
    if (!m_doc.HasFrames() || frame == nullptr || m_doc.views().empty()) return;
    // The dialog works from one copy while the views show the other.
    CZZimage source, preview;
    if (!source.copy(frame) || !preview.copy(frame)) return;
    // Held in an optional so that it ends at a chosen point, right after the dialog. The views
    // return to the document's own frame before the cancel repaint or before ProcessFrames changes
    // the frames.
    std::optional<CDynaCapDoc::ShownInstead> shown(std::in_place, m_doc, preview);
    CBrightContrastDlg dlg;
    dlg.m_source = &source;
    dlg.m_target = &preview;
    dlg.m_roi = m_doc.m_roi;
    dlg.m_redraw = [this] { m_doc.UpdateAllViews(nullptr); };
    dlg.Init();
    const int answer = ui().DoModal(dlg);
    shown.reset();
    // On cancel the views are repainted so that the last preview disappears. The frames themselves
    // were never touched.
    if (answer != IDOK) {
        m_doc.UpdateAllViews(nullptr);
        return;
    }
    // The dialog's gain and offset go to ProcessFrames as a single gainOffset step.
    FrameStep step{Kind::gainOffset};
    step.gain = dlg.m_gain;
    step.offset = dlg.m_offset;
    m_doc.ProcessFrames(step);
}

void SequenceCommands::OnSequenceEqualise() {
    m_doc.ProcessFrames(FrameStep{Kind::equalise});
}

void SequenceCommands::OnSequenceRemoveDust() {
    m_doc.ProcessFrames(FrameStep{Kind::removeDust});
}

void SequenceCommands::SequenceWindowFilter(bool highPass) {
    // Shared by high and low pass, which differ only in the step kind. Without a movie, or when
    // the dialog is cancelled, nothing runs.
    if (!m_doc.m_movie) return;
    CFilterWindowDlg dlg;
    dlg.m_size = 0;
    if (ui().DoModal(dlg) != IDOK) return;
    FrameStep step{highPass ? Kind::highPass : Kind::lowPass};
    step.size = dlg.m_size;
    m_doc.ProcessFrames(step);
}

void SequenceCommands::OnSequenceHighPass() {
    SequenceWindowFilter(true);
}

void SequenceCommands::OnSequenceLowPass() {
    SequenceWindowFilter(false);
}

void SequenceCommands::OnSequenceNegative() {
    m_doc.ProcessFrames(FrameStep{Kind::negative});
}

void SequenceCommands::OnSequenceSimpleThreshold() {
    CZZimage* frame = m_doc.GetImage();
    if (!m_doc.HasFrames() || frame == nullptr || m_doc.views().empty()) return;
    // The document's threshold level is replaced by the stored one, so the dialog opens at the
    // last level that was saved, not the last one used in this document.
    SequenceStatisticsSettings s = storedStatistics();
    m_doc.m_simpleThreshold.level = s.simpleImageThreshold;
    const std::optional<SimpleThresholdParameters> chosen =
        askSimpleThreshold(*frame, displayOf(m_doc).displayContrast, m_doc.m_simpleThreshold,
                           m_doc.m_paletteIndex, [this] { m_doc.UpdateAllViews(nullptr); });
    // Cancel only repaints the views and stores and processes nothing.
    if (!chosen) {
        m_doc.UpdateAllViews(nullptr);
        return;
    }
    m_doc.m_simpleThreshold = *chosen;
    s.simpleImageThreshold = chosen->level;
    // Only the simpleImageThreshold row is written back; the section's other rows keep their
    // stored values.
    saveSettingRows(sequenceStatisticsSettingsTable(), s,
                    {&SequenceStatisticsSettings::simpleImageThreshold});
    FrameStep step{Kind::threshold};
    step.threshold = m_doc.m_simpleThreshold;
    m_doc.ProcessFrames(step);
}

void SequenceCommands::OnSequenceModifiedLaplacian() {
    m_doc.ProcessFrames(FrameStep{Kind::modifiedLaplacian});
}
void SequenceCommands::OnSequenceL3() {
    m_doc.ProcessFrames(FrameStep{Kind::l3});
}
void SequenceCommands::OnSequenceU3() {
    m_doc.ProcessFrames(FrameStep{Kind::u3});
}
void SequenceCommands::OnSequenceMlulu() {
    m_doc.ProcessFrames(FrameStep{Kind::mlulu});
}
void SequenceCommands::OnSequenceMin3x3() {
    m_doc.ProcessFrames(FrameStep{Kind::min3x3});
}

// ---------------------------------------------------------------------------
// Commands that change the frame set

void SequenceCommands::AfterNewFrames() {
    // The shared ending for commands that rewrite the movie's frames. The document switches to the
    // movie file, goes to the first frame, reloads the current image and marks itself modified
    // before any view repaints.
    m_doc.UseMovieFile();
    m_doc.m_movie->firstFrame();
    m_doc.UpdateCurrentImage();
    m_doc.SetModifiedFlag();
    m_doc.UpdateAllViews(nullptr);
}

void SequenceCommands::OnSubtractImages() {
    if (!m_doc.m_movie) return;
    // theTempFolder is read on the next lines, so LoadTempFolder must run before it in every
    // command that hands it to the movie.
    m_doc.LoadTempFolder();
    CWaitCursor wait;
    m_doc.m_movie->subtractNext(theTempFolder.c_str());
    AfterNewFrames();
}

void SequenceCommands::OnSequenceSubtractImage() {
    if (!m_doc.m_movie) return;
    m_doc.LoadTempFolder();
    std::string path;
    // The browser starts at the video's path. Cancelling returns false and leaves the movie
    // untouched.
    if (!m_doc.PromptForFile(m_doc.GetPathName().c_str(), &path, true, IDS_IMAGE_FILTER)) return;
    CZZimage image;
    if (!image.load(path, 0, 0, 0, 0, displayOf(m_doc).colourWeights)) {
        // A failed load is logged and explained to the user, and the frames stay as they were.
        LogPrintf("subtract: %s not loaded\n", path.c_str());
        ui().MessageBox(ZBasicDoc::LoadFailureText(path, image.fileError()), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CWaitCursor wait;
    m_doc.m_movie->subtractImage(theTempFolder.c_str(), &image, 0);
    AfterNewFrames();
}

void SequenceCommands::SquareDifferences(bool toCurrent) {
    if (!m_doc.m_movie) return;
    m_doc.LoadTempFolder();
    CWaitCursor wait;
    // With toCurrent the current frame index is passed, otherwise -1. The selection bounds are
    // passed as they stand, and -1 marks an end with no selection.
    m_doc.m_movie->squareDifferences(theTempFolder.c_str(), toCurrent ? m_doc.m_movie->currentFrame() : -1,
                                     m_doc.m_firstSelected, m_doc.m_lastSelected);
    AfterNewFrames();
}

void SequenceCommands::OnSquareOfDifferences() {
    SquareDifferences(false);
}

void SequenceCommands::OnSquareOfDifferencesCurrent() {
    SquareDifferences(true);
}

void SequenceCommands::DeleteFrames(bool keepRange) {
    if (!m_doc.m_movie) return;
    // The range is taken before the question so that the message names exactly the frames the
    // movie then deletes or keeps.
    const FrameRange range = m_doc.SelectedRange();
    // MB_DEFBUTTON2 makes No the default, so pressing Enter keeps the frames.
    if (ui().MessageBox(deleteQuestion(keepRange, range), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return;
    m_doc.LoadTempFolder();
    {
        // The inner scope ends the wait cursor once the movie has finished, before the document is
        // refreshed.
        CWaitCursor wait;
        if (keepRange)
            m_doc.m_movie->keepFrames(theTempFolder.c_str(), range.first, range.last);
        else
            m_doc.m_movie->deleteFrames(theTempFolder.c_str(), range.first, range.last);
    }
    m_doc.m_movie->firstFrame();
    m_doc.UpdateCurrentImage();
    m_doc.SetModifiedFlag();
    m_doc.UseMovieFile();
    // RecountFrames comes after UseMovieFile so that the count is taken from the shortened movie.
    m_doc.RecountFrames();
    m_doc.UpdateAllViews(nullptr);
    // Clearing to -1, -1 comes last. The old indices no longer match the frames, and -1 disables
    // both delete commands through OnUpdateDeleteFrames.
    m_doc.SelectFrames(-1, -1);
}

void SequenceCommands::OnDeleteSelected() {
    DeleteFrames(false);
}

void SequenceCommands::OnDeleteNonselected() {
    DeleteFrames(true);
}

void SequenceCommands::OnUpdateDeleteFrames(CCmdUI* cmd) {
    // Either end at -1 means no selection, so the delete commands stay greyed.
    cmd->Enable(m_doc.m_firstSelected != -1 && m_doc.m_lastSelected != -1);
}

void SequenceCommands::OnFftPerPixel() {
    if (!m_doc.m_movie) return;
    m_doc.LoadTempFolder();
    CInputDlg dlg;
    dlg.m_prompt = "number of FFT points (must be a power of 4)";
    dlg.m_value = "64";
    if (dlg.DoModal() != IDOK) return;
    const int points = ImageProcessing::leadingInt(dlg.m_value);
    // A size of 0 or below from SizeToLog4 refuses the entry. For example, 64 = 4^3 is accepted,
    // while 32 or 100 is refused with kNoFftSize.
    if (CFft::SizeToLog4(points) <= 0) {
        LogPrintf("fft per pixel: %i points refused\n", points);
        ui().MessageBox(kNoFftSize, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The spectra take twice the points in frames from the current one; the movie does
    // nothing with fewer, so the user hears why here.
    const int32_t start = m_doc.m_movie->currentFrame();
    // For example, 64 points from current frame 100 of 200 frames need 128 frames but find 100, so
    // the user is told instead of the movie silently doing nothing. The int64 keeps 2 x points
    // from overflowing.
    const int64_t needed = 2 * int64_t(points);
    const int64_t there = int64_t(m_doc.m_movie->frameCount()) - start;
    if (start < 0 || there < needed) {
        char text[320];
        std::snprintf(
            text, sizeof text,
            "FFT per pixel with %i points needs %lli frames from the current frame %i; the sequence "
            "has %i frames, %lli of them from there.\nGo to an earlier frame or enter fewer points.",
            points, static_cast<long long>(needed), start, m_doc.m_movie->frameCount(),
            static_cast<long long>(std::max<int64_t>(there, 0)));
        LogPrintf("fft per pixel: %i points need %lli frames from frame %i, %i frames in the movie\n", points,
                  static_cast<long long>(needed), start, m_doc.m_movie->frameCount());
        ui().MessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CWaitCursor wait;
    m_doc.m_movie->fftPerPixel(theTempFolder.c_str(), points, start);
    AfterNewFrames();
}

void SequenceCommands::OnColourPlanesToRgb() {
    if (!m_doc.m_movie) return;
    // Colour frames, or frames too low for three rows, hold no planes: nothing is written.
    const CZZimage* frame = m_doc.m_movie->currentImage();
    // The planes are stacked rows of a grey frame, so a colour frame, or one only 1 or 2 rows
    // high, is refused before anything is written.
    if (frame->colourMode() != ZZ_GREY || frame->height() < 3) {
        LogPrintf("planes to RGB: %s has frames of %ix%i in colour mode %i\n", m_doc.m_moviePath.c_str(),
                  frame->width(), frame->height(), frame->colourMode());
        ui().MessageBox(kNoPlanes, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_doc.LoadTempFolder();
    {
        CWaitCursor wait;
        const FrameRange range = m_doc.SelectedRange();
        // Only the selected range is converted.
        m_doc.m_movie->planesToRgb(range.first, range.last);
    }
    AfterNewFrames();
}

void SequenceCommands::OnSequenceConvertToGrey() {
    if (!m_doc.m_movie) return;
    m_doc.LoadTempFolder();
    {
        CWaitCursor wait;
        // The conversion gets the wait cursor, and the inner scope ends it before the document
        // reloads its image and repaints.
        m_doc.m_movie->convertToGrey();
    }
    m_doc.UpdateCurrentImage();
    m_doc.SetPalette(1);
    m_doc.SetPalette(0);
    m_doc.UseMovieFile();
    m_doc.SetModifiedFlag();
    m_doc.UpdateAllViews(nullptr);
}

void SequenceCommands::OnFieldCommand() {
    // All four field commands arrive here. Each shares the same ending: first frame, reloaded
    // image, modified flag, repaint.
    if (!m_doc.m_movie) return;
    CWaitCursor wait;
    m_doc.m_movie->firstFrame();
    m_doc.UpdateCurrentImage();
    m_doc.SetModifiedFlag();
    m_doc.UpdateAllViews(nullptr);
}

void SequenceCommands::OnSequenceDuplicateImage() {
    if (!m_doc.m_movie) return;
    const std::string title = m_doc.GetTitle();
    // OnEditDuplicateImage runs while the document carries a title naming the current frame. The
    // video's own title is put back afterwards.
    m_doc.SetTitle(StatisticsNames::duplicate(title, m_doc.m_movie->currentFrame()));
    m_doc.OnEditDuplicateImage();
    m_doc.SetTitle(title);
}

void SequenceCommands::OnUpdateDynacapCommand(CCmdUI* cmd) {
    // Only a nonzero dynacapEN in the user settings enables the commands mapped to this handler.
    cmd->Enable(userSettingsOf(m_doc).modules.dynacapEN != 0);
}

// ---------------------------------------------------------------------------
// Reductions into new documents

void SequenceCommands::MakeAverage(int32_t divisions) {
    // divisions 0 gives the plain average of the selection. Any other value averages in focus
    // through an autofocus control, loaded from the settings and switched on.
    if (openersOf(m_doc).imageTemplate == nullptr || !m_doc.m_movie) return;
    ZBasicDoc* result = newImageDocument(m_doc);
    if (result == nullptr) return;
    CWaitCursor wait;
    // When the new document has no image, nothing is computed, but the document is still named and
    // shown or saved.
    if (CZZimage* image = result->GetImage()) {
        if (divisions == 0) {
            m_doc.m_movie->average(image, m_doc.m_firstSelected, m_doc.m_lastSelected);
        } else {
            CAutoFocusControl focus;
            focus.LoadSettings();
            focus.on = 1;
            focus.Init();
            m_doc.m_movie->averageInFocus(image, &focus, divisions != 0, m_doc.m_firstSelected,
                                          m_doc.m_lastSelected);
        }
    }
    m_doc.UpdateCurrentImage();
    nameResult(*result, m_doc,
               StatisticsNames::average(divisions, m_doc.SelectedRange(), m_doc.m_movie->frameCount()));
    // In a batch run the result is saved at once under the name beside the video; otherwise it is
    // only shown.
    if (theBatchAutoSave)
        result->OnSaveDocument(result->GetPathName());
    else
        result->UpdateAllViews(nullptr);
}

void SequenceCommands::OnAverageWholeSequence() {
    MakeAverage(0);
}

void SequenceCommands::OnAverageAllInFocus() {
    SequenceStatisticsSettings s = storedStatistics();
    // A batch run asks nothing and uses the stored focusDivs text as it stands. Only an
    // interactive OK stores a new value.
    if (!theBatchMode) {
        CInputDlg dlg;
        dlg.m_prompt = "Number of areas per image area in which to find best focus. Minimum is 2.";
        dlg.m_value = s.focusDivs;
        if (dlg.DoModal() != IDOK) return;
        s.focusDivs = dlg.m_value;
        saveSettingRows(sequenceStatisticsSettingsTable(), s, {&SequenceStatisticsSettings::focusDivs});
    }
    MakeAverage(focusDivisions(s.focusDivs));
}

void SequenceCommands::OnRmsOfSequence() {
    if (openersOf(m_doc).imageTemplate == nullptr || !m_doc.m_movie) return;
    ZBasicDoc* result = newImageDocument(m_doc);
    if (result == nullptr) return;
    CWaitCursor wait;
    // When the new document has no image, the RMS is skipped and the empty document is still named
    // and shown.
    if (CZZimage* image = result->GetImage())
        m_doc.m_movie->rms(image, m_doc.m_firstSelected, m_doc.m_lastSelected);
    m_doc.UpdateCurrentImage();
    nameResult(*result, m_doc, StatisticsNames::rms(m_doc.SelectedRange()));
    result->UpdateAllViews(nullptr);
}

void SequenceCommands::OnSpeedByRms() {
    if (openersOf(m_doc).imageTemplate == nullptr || !m_doc.m_movie) return;
    CFcfParametersDlg dlg;
    const SpeedByRmsSettings stored = loadSpeedByRms();
    dlg.m_threshold = stored.threshold;
    dlg.m_gain = stored.gain;
    // Both auto flags start off on every run; only the threshold and the gain are stored.
    dlg.m_autoThreshold = dlg.m_autoGain = false;
    if (ui().DoModal(dlg) != IDOK) return;
    // The values are saved on OK, before the result document exists, so they are kept even when no
    // document can be made.
    saveSpeedByRms({dlg.m_threshold, dlg.m_gain});
    ZBasicDoc* result = newImageDocument(m_doc);
    if (result == nullptr) return;
    CWaitCursor wait;
    if (CZZimage* image = result->GetImage())
        m_doc.m_movie->speedByRms(image, dlg.m_threshold, dlg.m_gain, nullptr, m_doc.m_firstSelected,
                                  m_doc.m_lastSelected);
    m_doc.UpdateCurrentImage();
    nameResult(*result, m_doc, StatisticsNames::speedByRms(m_doc.SelectedRange()));
    result->SetPalette(1);
    result->UpdateAllViews(nullptr);
}

void SequenceCommands::OnCalculateFluxConcSpeed() {
    if (openersOf(m_doc).imageTemplate == nullptr || !m_doc.m_movie) return;
    CFcfSpectrumDlg dlg;
    const FluxParameters stored = loadFluxParameters();
    dlg.m_points = stored.nfftpts;
    dlg.m_threshold = stored.threshold;
    dlg.m_lowCutoff = stored.lowCutoff;
    dlg.m_highCutoff = stored.highCutoff;
    if (ui().DoModal(dlg) != IDOK) return;
    // The flux parameters are saved later, and only once the new document has an image. A cancel,
    // or a failure to make the document, stores nothing.
    ZBasicDoc* result = newImageDocument(m_doc);
    if (result == nullptr) return;
    // A recording is titled with its whole path: the maps take its file name, and lie beside it
    // as an image document, so the window is told apart and its recent entry opens again.
    std::string fileName;
    GetNameAfterLast(m_doc.GetTitle(), fileName);
    // Here the name is "FCF_of_" placed before the stem, rather than a suffix through nameResult,
    // but it lands beside the video the same way.
    result->SetPathName(besideVideo(m_doc, "FCF_of_" + videoStem(m_doc)), true);
    result->SetTitle("FCF_of_" + fileName);
    CWaitCursor wait;
    if (CZZimage* image = result->GetImage()) {
        const FluxParameters p{dlg.m_points, dlg.m_threshold, dlg.m_lowCutoff, dlg.m_highCutoff};
        saveFluxParameters(p);
        // Only the image map is asked for; the other two outputs are passed as null.
        m_doc.m_movie->fluxMaps(p.nfftpts, nullptr, nullptr, image, p.threshold, p.lowCutoff, p.highCutoff);
        m_doc.UpdateCurrentImage();
    }
    result->SetPalette(1);
    result->UpdateAllViews(nullptr);
}

void SequenceCommands::OnFocusCheck() {
    DocumentOpeners& openers = openersOf(m_doc);
    if (!m_doc.m_movie || openers.chartTemplate == nullptr) return;
    auto* chart = dynamic_cast<ZchartDoc*>(openers.chartTemplate->OpenDocumentFile(std::string()));
    if (chart == nullptr) return;
    CAutoFocusControl focus;
    focus.LoadSettings();
    focus.on = 1;
    focus.Init();
    // An empty ROI leaves the rectangle that the focus control's Init set.
    if (!m_doc.m_roi.IsRectEmpty()) focus.rect = m_doc.m_roi;
    chart->DeriveFrom(m_doc);
    chart->SetTitle(m_doc.GetTitle());
    chart->SetTitleSuffix("_Focus_check");
    // focusCheck walks the movie's frames, so the document is rewound to the first frame before it
    // runs and again after.
    m_doc.m_movie->firstFrame();
    m_doc.UpdateCurrentImage();
    const FocusTraces traces =
        focusCheck(*m_doc.m_movie, m_doc.SelectedRange(), [&](const CZZimage& frame, int32_t method) {
            focus.method = method;
            focus.Measure(&frame);
            return focus.focus;
        });
    // The sample spacing is 1 / fps seconds, so 25 fps gives 0.04 s. An fps of 0 or less gives 1
    // s, so the X axis then counts frames.
    const double interval = m_doc.m_fps > 0.0 ? 1.0 / m_doc.m_fps : 1.0;
    const bool calibrated = m_doc.calibrated != 0;
    auto add = [&](const char* name, const std::vector<double>& values, const std::string& units,
                   double scale, int32_t group) {
        // When the chart cannot make the trace, that trace is skipped and the others are still
        // added.
        ZZTrace* trace = chart->NewTrace(SAMPLE_DOUBLE, uint32_t(values.size()), false);
        if (trace == nullptr) return;
        for (size_t i = 0; i < values.size(); ++i)
            trace->data->set(uint32_t(i), values[i]);
        trace->setName(name);
        trace->setUnits(units);
        trace->setXUnits("secs");
        trace->setSampleInterval(interval);
        trace->displayXScale = interval;
        trace->setScale(scale);
        // The three focus traces share Y group 1 and the x and y positions share group 2, so each
        // group shares its own Y axis.
        trace->yGroup = group;
        chart->UpdateAllViews(nullptr);
    };
    add("focus1", traces.focus[0], "focus", 1.0, 1);
    add("focus2", traces.focus[1], "focus", 1.0, 1);
    add("focus3", traces.focus[2], "focus", 1.0, 1);
    // Positions are scaled by the document's magnification only when it is calibrated; otherwise
    // they stay at a scale of 1.
    add("x", traces.x, m_doc.GetUnits(), calibrated ? m_doc.magx : 1.0, 2);
    add("y", traces.y, m_doc.GetUnits(), calibrated ? m_doc.magy : 1.0, 2);
    m_doc.m_movie->firstFrame();
    m_doc.UpdateCurrentImage();
    // Auto-scaling runs once, after the last trace is added.
    chart->AutoScaleActiveTrace();
}
