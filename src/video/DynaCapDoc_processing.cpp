// The video document's sequence commands: the pixel commands of the image document run on
// every frame of the selected range, the commands that change the frame set, and the
// reductions of a range into a new image document or a chart. Each gathers its parameters
// here; the frames are the movie's and the logic SequenceProcessing's.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "charts/ZchartDoc.h"
#include "imagedoc/AutoFocusControl.h"
#include "imagedoc/Formatted.h"
#include "imagedoc/ImageProcessing.h"
#include "imagedoc/ProcessDlgs.h"
#include "platform/base/Log.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Ui.h"
#include "shell/InputDlg.h"
#include "shell/Settings.h"
#include "shell/TemplateTable.h"
#include "shell/VantrelApp.h"
#include "signal/Fft.h"
#include "signal/ZZTrace.h"
#include "video/DynaCapDoc.h"
#include "video/FcfDlgs.h"
#include "video/SequenceProcessing.h"
#include "video/SequenceStatisticsDlgs.h"

namespace {

constexpr unsigned IDS_IMAGE_FILTER = 11037;
constexpr const char* kNoFftSize = "The number of FFT points must be a power of 4 from 4 to 4096.";
constexpr const char* kNoPlanes =
    "Colour planes to RGB needs grey frames of three planes stacked, at least 3 rows high.";
using Kind = FrameStep::Kind;

SequenceStatisticsSettings storedStatistics() {
    SequenceStatisticsSettings s;
    loadSettings(sequenceStatisticsSettingsTable(), s);
    return s;
}

// A new visible image document holding a copy of this one's image part; null without the
// image template.
ZBasicDoc* newImageDocument(CDynaCapDoc& video) {
    if (theImageTemplate == nullptr) return nullptr;
    auto* doc = dynamic_cast<ZBasicDoc*>(theImageTemplate->OpenDocumentFile(std::string()));
    if (doc != nullptr) doc->CopyFrom(&video);
    return doc;
}

// The document's first view, when it shows passes as they go.
IPassRedraw* passView(CDocument& doc) {
    return doc.views().empty() ? nullptr : dynamic_cast<IPassRedraw*>(doc.views().front());
}

// The reduction's document named after the video, and saved at once in a batch run.
void nameResult(ZBasicDoc& result, const std::string& title) {
    result.SetTitle(title);
    result.SetPathName(title, true);
}

} // namespace

FrameRange CDynaCapDoc::SelectedRange() const {
    return {m_firstSelected, m_lastSelected};
}

// ---------------------------------------------------------------------------
// The frame pass

bool CDynaCapDoc::ProcessFrames(const std::string& note, bool applyDustMask,
                                const std::function<void(CZZimage&)>& edit) {
    if (!m_movie) return false;
    CWaitCursor wait;
    IPassRedraw* view = passView(*this);
    const bool ok = runFramePass(*m_movie, SelectedRange(), true, [&](CZZimage& frame) {
        if (applyDustMask) UpdateCurrentImage();
        edit(frame);
        if (view != nullptr) view->RedrawNow();
    });
    m_moviePath = m_movie->path();
    m_movie->firstFrame();
    UpdateCurrentImage();
    // Only a pass whose frames became the movie goes into the notes.
    if (ok) {
        m_notes += note;
        EndNoteLine();
        SetModifiedFlag();
    }
    UpdateAllViews(nullptr);
    return ok;
}

bool CDynaCapDoc::ProcessFrames(const FrameStep& step) {
    const CRect roi = m_roi;
    return ProcessFrames(step.note(), step.kind != Kind::removeDust,
                         [&](CZZimage& frame) { step.apply(frame, roi); });
}

void CDynaCapDoc::OnSequenceAdjustBrightness() {
    if (!HasFrames() || m_currentImage == nullptr || views().empty()) return;
    // The dialog works from one copy while the views show the other.
    CZZimage source, preview;
    if (!source.copy(m_currentImage) || !preview.copy(m_currentImage)) return;
    CZZimage* frame = m_currentImage;
    m_currentImage = &preview;
    CBrightContrastDlg dlg;
    dlg.m_source = &source;
    dlg.m_target = &preview;
    dlg.m_roi = m_roi;
    dlg.m_redraw = [this] { UpdateAllViews(nullptr); };
    dlg.Init();
    const int answer = ui().DoModal(dlg);
    m_currentImage = frame;
    if (answer != IDOK) {
        UpdateAllViews(nullptr);
        return;
    }
    FrameStep step{Kind::gainOffset};
    step.gain = dlg.m_gain;
    step.offset = dlg.m_offset;
    ProcessFrames(step);
}

void CDynaCapDoc::OnSequenceEqualise() {
    ProcessFrames(FrameStep{Kind::equalise});
}

void CDynaCapDoc::OnSequenceRemoveDust() {
    ProcessFrames(FrameStep{Kind::removeDust});
}

void CDynaCapDoc::SequenceWindowFilter(bool highPass) {
    if (!m_movie) return;
    CFilterWindowDlg dlg;
    dlg.m_size = 0;
    if (ui().DoModal(dlg) != IDOK) return;
    FrameStep step{highPass ? Kind::highPass : Kind::lowPass};
    step.size = dlg.m_size;
    ProcessFrames(step);
}

void CDynaCapDoc::OnSequenceHighPass() {
    SequenceWindowFilter(true);
}

void CDynaCapDoc::OnSequenceLowPass() {
    SequenceWindowFilter(false);
}

void CDynaCapDoc::OnSequenceNegative() {
    ProcessFrames(FrameStep{Kind::negative});
}

void CDynaCapDoc::OnSequenceSimpleThreshold() {
    if (!HasFrames() || m_currentImage == nullptr || views().empty()) return;
    SequenceStatisticsSettings s = storedStatistics();
    CLevelDlg dlg;
    dlg.m_level = s.simpleImageThreshold;
    dlg.m_maximum = 255;
    dlg.m_image = m_currentImage;
    dlg.m_redraw = [this] { UpdateAllViews(nullptr); };
    dlg.Init();
    if (ui().DoModal(dlg) != IDOK) {
        m_currentImage->setpalette(m_paletteIndex);
        UpdateAllViews(nullptr);
        return;
    }
    s.simpleImageThreshold = dlg.m_level;
    saveSettingRows(sequenceStatisticsSettingsTable(), s,
                    {&SequenceStatisticsSettings::simpleImageThreshold});
    // The preview's red goes with the palette rebuilt.
    m_currentImage->setpalette(m_paletteIndex);
    FrameStep step{Kind::threshold};
    step.level = dlg.m_level;
    ProcessFrames(step);
}

void CDynaCapDoc::OnSequenceModifiedLaplacian() {
    ProcessFrames(FrameStep{Kind::modifiedLaplacian});
}
void CDynaCapDoc::OnSequenceL3() {
    ProcessFrames(FrameStep{Kind::l3});
}
void CDynaCapDoc::OnSequenceU3() {
    ProcessFrames(FrameStep{Kind::u3});
}
void CDynaCapDoc::OnSequenceMlulu() {
    ProcessFrames(FrameStep{Kind::mlulu});
}
void CDynaCapDoc::OnSequenceMin3x3() {
    ProcessFrames(FrameStep{Kind::min3x3});
}

void CDynaCapDoc::RemoveDustMarks() {
    // The mask shows while its marks are repaired on every frame.
    List(kDustMaskList).hidden = false;
    if (m_movie) {
        CWaitCursor wait;
        IPassRedraw* view = passView(*this);
        if (runFramePass(*m_movie, SelectedRange(), true, [&](CZZimage&) {
                m_currentImage = m_movie->currentImage();
                ApplyDustMask();
                if (view != nullptr) view->RedrawNow();
            })) {
            NoteRemoveDust();
        }
        m_moviePath = m_movie->path();
        m_movie->firstFrame();
        UpdateCurrentImage();
    }
    List(kDustMaskList).hidden = true;
    UpdateAllViews(nullptr);
}

// ---------------------------------------------------------------------------
// Commands that change the frame set

void CDynaCapDoc::AfterNewFrames() {
    m_moviePath = m_movie->path();
    m_movie->firstFrame();
    UpdateCurrentImage();
    SetModifiedFlag();
    UpdateAllViews(nullptr);
}

void CDynaCapDoc::OnSubtractImages() {
    if (!m_movie) return;
    LoadTempFolder();
    CWaitCursor wait;
    m_movie->subtractNext(theTempFolder.c_str());
    AfterNewFrames();
}

void CDynaCapDoc::OnSequenceSubtractImage() {
    if (!m_movie) return;
    LoadTempFolder();
    std::string path;
    if (!PromptForFile(GetPathName().c_str(), &path, true, IDS_IMAGE_FILTER)) return;
    CZZimage image;
    if (!image.load(path, 0, 0, 0, 0)) {
        LogPrintf("subtract: %s not loaded\n", path.c_str());
        return;
    }
    CWaitCursor wait;
    m_movie->subtractImage(theTempFolder.c_str(), &image, 0);
    AfterNewFrames();
}

void CDynaCapDoc::SquareDifferences(bool toCurrent) {
    if (!m_movie) return;
    LoadTempFolder();
    CWaitCursor wait;
    m_movie->squareDifferences(theTempFolder.c_str(), toCurrent ? m_movie->currentFrame() : -1,
                               m_firstSelected, m_lastSelected);
    AfterNewFrames();
}

void CDynaCapDoc::OnSquareOfDifferences() {
    SquareDifferences(false);
}

void CDynaCapDoc::OnSquareOfDifferencesCurrent() {
    SquareDifferences(true);
}

void CDynaCapDoc::DeleteFrames(bool keepRange) {
    if (!m_movie) return;
    const FrameRange range = SelectedRange();
    if (ui().MessageBox(deleteQuestion(keepRange, range), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return;
    LoadTempFolder();
    {
        CWaitCursor wait;
        if (keepRange)
            m_movie->keepFrames(theTempFolder.c_str(), range.first, range.last);
        else
            m_movie->deleteFrames(theTempFolder.c_str(), range.first, range.last);
    }
    m_movie->firstFrame();
    UpdateCurrentImage();
    SetModifiedFlag();
    m_moviePath = m_movie->path();
    const int interlace = m_currentImage != nullptr ? m_currentImage->interlace() : 0;
    m_frameCount = interlace == 1 || interlace == 2 ? m_movie->frameCount() / 2 : m_movie->frameCount();
    UpdateAllViews(nullptr);
    m_firstSelected = m_lastSelected = -1;
}

void CDynaCapDoc::OnDeleteSelected() {
    DeleteFrames(false);
}

void CDynaCapDoc::OnDeleteNonselected() {
    DeleteFrames(true);
}

void CDynaCapDoc::OnUpdateDeleteFrames(CCmdUI* cmd) {
    cmd->Enable(m_firstSelected != -1 && m_lastSelected != -1);
}

void CDynaCapDoc::OnFftPerPixel() {
    if (!m_movie) return;
    LoadTempFolder();
    CInputDlg dlg;
    dlg.m_prompt = "number of FFT points (must be a power of 4)";
    dlg.m_value = "64";
    if (dlg.DoModal() != IDOK) return;
    const int points = ImageProcessing::leadingInt(dlg.m_value);
    if (CFft::SizeToLog4(points) <= 0) {
        LogPrintf("fft per pixel: %i points refused\n", points);
        ui().MessageBox(kNoFftSize, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The spectra take twice the points in frames from the current one; the movie does
    // nothing with fewer, so the user hears why here.
    const int32_t start = m_movie->currentFrame();
    const int64_t needed = 2 * int64_t(points);
    const int64_t there = int64_t(m_movie->frameCount()) - start;
    if (start < 0 || there < needed) {
        char text[320];
        std::snprintf(
            text, sizeof text,
            "FFT per pixel with %i points needs %lli frames from the current frame %i; the sequence "
            "has %i frames, %lli of them from there.\nGo to an earlier frame or enter fewer points.",
            points, static_cast<long long>(needed), start, m_movie->frameCount(),
            static_cast<long long>(std::max<int64_t>(there, 0)));
        LogPrintf("fft per pixel: %i points need %lli frames from frame %i, %i frames in the movie\n", points,
                  static_cast<long long>(needed), start, m_movie->frameCount());
        ui().MessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CWaitCursor wait;
    m_movie->fftPerPixel(theTempFolder.c_str(), points, start);
    AfterNewFrames();
}

void CDynaCapDoc::OnColourPlanesToRgb() {
    if (!m_movie) return;
    // Colour frames, or frames too low for three rows, hold no planes: nothing is written.
    const CZZimage* frame = m_movie->currentImage();
    if (frame->colourMode() != ZZ_GREY || frame->height() < 3) {
        LogPrintf("planes to RGB: %s has frames of %ix%i in colour mode %i\n", m_moviePath.c_str(),
                  frame->width(), frame->height(), frame->colourMode());
        ui().MessageBox(kNoPlanes, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    LoadTempFolder();
    {
        CWaitCursor wait;
        const FrameRange range = SelectedRange();
        m_movie->planesToRgb(range.first, range.last);
    }
    AfterNewFrames();
}

void CDynaCapDoc::OnSequenceConvertToGrey() {
    if (!m_movie) return;
    LoadTempFolder();
    {
        CWaitCursor wait;
        m_movie->convertToGrey();
    }
    UpdateCurrentImage();
    SetPalette(1);
    SetPalette(0);
    m_moviePath = m_movie->path();
    SetModifiedFlag();
    UpdateAllViews(nullptr);
}

void CDynaCapDoc::OnFieldCommand() {
    if (!m_movie) return;
    CWaitCursor wait;
    m_movie->firstFrame();
    UpdateCurrentImage();
    SetModifiedFlag();
    UpdateAllViews(nullptr);
}

void CDynaCapDoc::OnSequenceDuplicateImage() {
    if (!m_movie) return;
    const std::string title = GetTitle();
    SetTitle(StatisticsNames::duplicate(title, m_movie->currentFrame()));
    OnEditDuplicateImage();
    SetTitle(title);
}

void CDynaCapDoc::OnUpdateDynacapCommand(CCmdUI* cmd) {
    cmd->Enable(dynacapEN != 0);
}

// ---------------------------------------------------------------------------
// Reductions into new documents

void CDynaCapDoc::MakeAverage(int32_t divisions) {
    if (theImageTemplate == nullptr || !m_movie) return;
    ZBasicDoc* result = newImageDocument(*this);
    if (result == nullptr) return;
    CWaitCursor wait;
    if (CZZimage* image = result->GetImage()) {
        if (divisions == 0) {
            m_movie->average(image, m_firstSelected, m_lastSelected);
        } else {
            CAutoFocusControl focus;
            focus.LoadSettings();
            focus.on = 1;
            focus.Init();
            m_movie->averageInFocus(image, &focus, divisions != 0, m_firstSelected, m_lastSelected);
        }
    }
    UpdateCurrentImage();
    nameResult(*result,
               GetTitle() + StatisticsNames::average(divisions, SelectedRange(), m_movie->frameCount()));
    if (theBatchAutoSave)
        result->OnSaveDocument(result->GetPathName());
    else
        result->UpdateAllViews(nullptr);
}

void CDynaCapDoc::OnAverageWholeSequence() {
    MakeAverage(0);
}

void CDynaCapDoc::OnAverageAllInFocus() {
    SequenceStatisticsSettings s = storedStatistics();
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

void CDynaCapDoc::OnRmsOfSequence() {
    if (theImageTemplate == nullptr || !m_movie) return;
    ZBasicDoc* result = newImageDocument(*this);
    if (result == nullptr) return;
    CWaitCursor wait;
    if (CZZimage* image = result->GetImage()) m_movie->rms(image, m_firstSelected, m_lastSelected);
    UpdateCurrentImage();
    nameResult(*result, GetTitle() + StatisticsNames::rms(SelectedRange()));
    result->UpdateAllViews(nullptr);
}

void CDynaCapDoc::OnSpeedByRms() {
    if (theImageTemplate == nullptr || !m_movie) return;
    CFcfParametersDlg dlg;
    const SpeedByRmsSettings stored = loadSpeedByRms();
    dlg.m_threshold = stored.threshold;
    dlg.m_gain = stored.gain;
    dlg.m_autoThreshold = dlg.m_autoGain = false;
    if (ui().DoModal(dlg) != IDOK) return;
    saveSpeedByRms({dlg.m_threshold, dlg.m_gain});
    ZBasicDoc* result = newImageDocument(*this);
    if (result == nullptr) return;
    CWaitCursor wait;
    if (CZZimage* image = result->GetImage())
        m_movie->speedByRms(image, dlg.m_threshold, dlg.m_gain, nullptr, m_firstSelected, m_lastSelected);
    UpdateCurrentImage();
    nameResult(*result, GetTitle() + StatisticsNames::speedByRms(SelectedRange()));
    result->SetPalette(1);
    result->UpdateAllViews(nullptr);
}

void CDynaCapDoc::OnCalculateFluxConcSpeed() {
    if (theImageTemplate == nullptr || !m_movie) return;
    CFcfSpectrumDlg dlg;
    const FluxParameters stored = loadFluxParameters();
    dlg.m_points = stored.nfftpts;
    dlg.m_threshold = stored.threshold;
    dlg.m_lowCutoff = stored.lowCutoff;
    dlg.m_highCutoff = stored.highCutoff;
    if (ui().DoModal(dlg) != IDOK) return;
    ZBasicDoc* result = newImageDocument(*this);
    if (result == nullptr) return;
    nameResult(*result, "FCF_of_" + GetTitle());
    CWaitCursor wait;
    if (CZZimage* image = result->GetImage()) {
        const FluxParameters p{dlg.m_points, dlg.m_threshold, dlg.m_lowCutoff, dlg.m_highCutoff};
        saveFluxParameters(p);
        m_movie->fluxMaps(p.nfftpts, nullptr, nullptr, image, p.threshold, p.lowCutoff, p.highCutoff);
        UpdateCurrentImage();
    }
    result->SetPalette(1);
    result->UpdateAllViews(nullptr);
}

void CDynaCapDoc::OnFocusCheck() {
    if (!m_movie || theChartTemplate == nullptr) return;
    auto* chart = dynamic_cast<ZchartDoc*>(theChartTemplate->OpenDocumentFile(std::string()));
    if (chart == nullptr) return;
    CAutoFocusControl focus;
    focus.LoadSettings();
    focus.on = 1;
    focus.Init();
    if (!m_roi.IsRectEmpty()) focus.rect = m_roi;
    chart->SetTitle(GetTitle());
    chart->SetTitleSuffix("_Focus_check");
    m_movie->firstFrame();
    UpdateCurrentImage();
    const FocusTraces traces =
        focusCheck(*m_movie, SelectedRange(), [&](const CZZimage& frame, int32_t method) {
            focus.method = method;
            focus.Measure(&frame);
            return focus.focus;
        });
    const double interval = m_fps > 0.0 ? 1.0 / m_fps : 1.0;
    const bool calibrated = this->calibrated != 0;
    auto add = [&](const char* name, const std::vector<double>& values, const std::string& units,
                   double scale, int32_t group) {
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
        trace->yGroup = group;
        chart->UpdateAllViews(nullptr);
    };
    add("focus1", traces.focus[0], "focus", 1.0, 1);
    add("focus2", traces.focus[1], "focus", 1.0, 1);
    add("focus3", traces.focus[2], "focus", 1.0, 1);
    add("x", traces.x, GetUnits(), calibrated ? magx : 1.0, 2);
    add("y", traces.y, GetUnits(), calibrated ? magy : 1.0, 2);
    m_movie->firstFrame();
    UpdateCurrentImage();
    chart->AutoScaleActiveTrace();
}
