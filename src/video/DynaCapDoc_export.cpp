// AVI export of a video document's selected range: "Export as AVI" with the user's rate,
// step and compressor, and the uncompressed export beside the movie that batch runs use.

#include <algorithm>
#include <optional>
#include <string>

#include "platform/base/Log.h"
#include "platform/framework/Ui.h"
#include "shell/VantrelApp.h"
#include "video/DynaCapDlgs.h"
#include "video/DynaCapDoc.h"

int32_t CAviExportDlg::baseRate = 25;

std::optional<std::string> CAviExportDlg::validate() const {
    if (m_rate < kLowest || m_rate > kHighest || m_step < kLowest || m_step > kHighest)
        return "Please enter an integer between 1 and 60.";
    return std::nullopt;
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

namespace {

// The document's frame rate as the whole frames per second an AVI stream is written at.
int32_t wholeRate(double fps) {
    return fps >= 1.0 && fps < 1e9 ? int32_t(fps) : 1;
}

} // namespace

void CDynaCapDoc::OnExportAvi() {
    FileDialogSpec spec;
    spec.filter = "Movies (*.avi)|*.avi|All files (*.*)|*.*||";
    spec.overwritePrompt = true;
    if (!HasFrames()) return;
    CAviExportDlg dlg;
    dlg.m_rate = std::clamp(wholeRate(m_fps), CAviExportDlg::kLowest, CAviExportDlg::kHighest);
    dlg.m_step = 1;
    if (ui().DoModal(dlg) == IDOK) {
        if (const std::optional<std::string> path = ui().SaveFile(spec)) {
            std::string report;
            m_movie->saveAVI(path->c_str(), &report, dlg.m_rate, dlg.m_step, m_firstSelected, m_lastSelected,
                             true);
            LogPrintf("export %s: %s\n", path->c_str(), report.c_str());
            ui().MessageBox(report);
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
    const bool written =
        m_movie->saveAVI(path.c_str(), &report, wholeRate(m_fps), 1, m_firstSelected, m_lastSelected, false);
    LogPrintf("%s: %s\n", path.c_str(), report.c_str());
    if (!written) BatchStepFailed("export uncompressed avi: " + path + " not written: " + report);
}
