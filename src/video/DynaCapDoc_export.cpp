// AVI export of a video document's selected range: "Export as AVI" with the user's rate,
// step and compressor, and the uncompressed export beside the movie that batch runs use.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "imagecore/AviRate.h"
#include "platform/base/Log.h"
#include "platform/framework/Ui.h"
#include "shell/Neighbours.h"
#include "shell/VantrelApp.h"
#include "shell/dbDocument.h"
#include "video/DynaCapDlgs.h"
#include "video/DynaCapDoc.h"

int32_t CAviExportDlg::baseRate = 25;

std::optional<std::string> CAviExportDlg::validate() const {
    if (m_rate < kLowest || m_rate > kHighest || m_step < kLowest || m_step > kHighest)
        return "Please enter an integer between 1 and 60.";
    return std::nullopt;
}

int32_t CAviExportDlg::offeredRate(double fps, int32_t step) {
    // Rounded: a 30 frames a second camera measured at 29.999945 is offered 30, not 29.
    const double perFrame = fps / std::max(step, kLowest);
    if (!std::isfinite(perFrame) || perFrame <= 0.0) return kLowest;
    return int32_t(std::clamp(std::round(perFrame), double(kLowest), double(kHighest)));
}

AviRate CAviExportDlg::streamRate(double fps) const {
    // The rate offered for the step, kept, means "as recorded": the file then states the
    // recording's own rate, exactly; any other is the user's choice of whole frames.
    const double perFrame = fps / std::max(m_step, kLowest);
    if (std::isfinite(perFrame) && perFrame > 0.0 && m_rate == int32_t(std::round(perFrame)))
        return aviRateOf(perFrame);
    return {m_rate, 1};
}

bool CAviExportDlg::recalculateRate(int32_t typedRate, int32_t typedStep) {
    if (m_step == 1) baseRate = m_rate;
    CAviExportDlg typed;
    typed.m_rate = typedRate;
    typed.m_step = typedStep;
    if (typed.validate()) return false;
    m_step = typedStep;
    // A step above the base rate would give a rate of 0, which no file can play.
    m_rate = std::max(baseRate / m_step, kLowest);
    return true;
}

std::string aviRateText(const AviRate& rate) {
    char text[32];
    if (rate.scale == 1) {
        std::snprintf(text, sizeof text, "%d", int(rate.rate));
        return text;
    }
    std::snprintf(text, sizeof text, "%.3f", rate.fps());
    std::string out = text;
    while (out.back() == '0')
        out.pop_back();
    if (out.back() == '.') out.pop_back();
    return out;
}

namespace {

std::string aviExportSentence(bool written, const std::string& report, const std::string& path,
                              const AviRate& rate, int32_t step, int64_t frames) {
    auto has = [&report](const char* text) { return report.find(text) != std::string::npos; };
    if (written)
        return (frames == 1 ? std::string("1 frame was") : std::to_string(frames) + " frames were") +
               " exported to\n" + path + "\nplaying at " + aviRateText(rate) + " frames a second" +
               (has("not compressing.") ? ", uncompressed." : ".");
    std::string why;
    if (has("failed:n<1"))
        why = "The selection holds fewer frames than one step of " + std::to_string(step) + ".";
    else if (has("failed:canvas too large"))
        why = "The frames, placed at their movement corrections, would need a picture larger than an AVI "
              "file can hold. Reset the corrections of the selection and export again.";
    else if (has("failed AVI file open"))
        why =
            "The file could not be created there. Check that the folder exists and that you may write in it.";
    else if (has("compress start failed."))
        why = "The compressor chosen could not be started. Export again with another one, or uncompressed.";
    else if (has("failed AVI create stream") || has("failed AVI set format"))
        why = "The file could not be set up for these frames.";
    else if (has("failed AVI file close"))
        why = "The file could not be finished; the disc may be full.";
    else if (has("bad frame"))
        return "Not every frame could be written to\n" + path +
               "\nThe file holds the frames that were. The program log tells which failed.";
    else
        why = "The program log tells why.";
    return "The video was not exported to\n" + path + "\n" + why;
}

// A disc that fills up refuses every frame after it, and the report says "bad frame" for
// each: the message gives a run of them once, with its length.
std::string shownReport(const std::string& report) {
    static const std::string bad = "bad frame";
    std::string out;
    size_t i = 0;
    while (i < report.size()) {
        int run = 0;
        while (report.compare(i, bad.size(), bad) == 0) {
            ++run;
            i += bad.size();
        }
        if (run > 1)
            out += bad + " (" + std::to_string(run) + " times)";
        else if (run == 1)
            out += bad;
        else
            out += report[i++];
    }
    return out;
}

} // namespace

std::string aviExportMessage(bool written, const std::string& report, const std::string& path,
                             const AviRate& rate, int32_t step, int64_t frames) {
    const std::string sentence = aviExportSentence(written, report, path, rate, step, frames);
    // A failure keeps the export's own report under the sentence, for support; a success
    // has nothing to add, and its report stays in the log.
    return written || report.empty() ? sentence : sentence + "\n\n" + shownReport(report);
}

int64_t aviExportFrames(int32_t first, int32_t last, int32_t frameCount, int32_t step) {
    // The range saveAVI writes: clamped to the movie, every step-th frame from the first.
    const int64_t from = std::max(first, 0);
    const int64_t to = last < 0 || last > frameCount ? frameCount : last;
    const int64_t by = std::max(step, 1);
    return to > from ? (to - from + by - 1) / by : 0;
}

void CDynaCapDoc::OnExportAvi() {
    FileDialogSpec spec;
    spec.filter = "Movies (*.avi)|*.avi|All files (*.*)|*.*||";
    spec.defaultExt = "avi"; // a name typed without it is still an AVI file
    spec.overwritePrompt = true;
    if (!HasFrames()) return;
    if (const ICurrentExamination* exam = currentExaminationOf(*this))
        spec.initialPath = exam->examinationFolder();
    CAviExportDlg dlg;
    dlg.m_rate = CAviExportDlg::offeredRate(m_fps, 1);
    dlg.m_step = 1;
    if (ui().DoModal(dlg) == IDOK) {
        if (const std::optional<std::string> path = ui().SaveFile(spec)) {
            const AviRate rate = dlg.streamRate(m_fps);
            std::string report;
            const bool written = m_movie->saveAVI(path->c_str(), &report, rate.rate, dlg.m_step,
                                                  m_firstSelected, m_lastSelected, true, rate.scale);
            LogPrintf("export %s: %s\n", path->c_str(), report.c_str());
            const int64_t frames =
                aviExportFrames(m_firstSelected, m_lastSelected, m_movie->frameCount(), dlg.m_step);
            ui().MessageBox(aviExportMessage(written, report, *path, rate, dlg.m_step, frames),
                            written ? MB_OK : MB_OK | MB_ICONEXCLAMATION);
        }
    }
    // Reading the range may have moved the movie's current frame.
    UpdateCurrentImage();
}

void CDynaCapDoc::OnExportUncompressedAvi() {
    if (!HasFrames()) {
        BatchStepFailed("export uncompressed avi: no movie");
        return;
    }
    // A movie held only in memory has no path of its own: its document's stands in.
    std::string source = m_movie->path();
    if (source.empty()) source = GetPathName();
    if (source.empty()) {
        BatchStepFailed("export uncompressed avi: the movie has no file to export beside");
        return;
    }
    const std::string path = source + "-export.avi";
    LogPrintf("converting %s\n", source.c_str());
    std::string report;
    const AviRate rate = aviRateOf(m_fps);
    const bool written = m_movie->saveAVI(path.c_str(), &report, rate.rate, 1, m_firstSelected,
                                          m_lastSelected, false, rate.scale);
    LogPrintf("%s: %s\n", path.c_str(), report.c_str());
    if (!written) BatchStepFailed("export uncompressed avi: " + path + " not written: " + report);
}
