#include "video/VideoTools.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "imagedoc/Dim.h"
#include "imagedoc/ZBasicDoc.h"
#include "linescan/LineScanResults.h"
#include "platform/base/Log.h"
#include "platform/framework/Ui.h"
#include "platform/profile/SettingsRegistry.h"
#include "shell/ResultDoc.h"
#include "shell/ResultPromptDlg.h"
#include "video/VideoMeasure.h"

namespace {

constexpr SettingEntry<VideoToolSettings> kVideoToolSettings[] = {
    {"auto", "linetype", &VideoToolSettings::linetype},
    {"auto", "FCDtype", &VideoToolSettings::FCDtype},
};
const SettingsRegistrar kRegistered("videoToolSettingsTable", videoToolSettingsTable);

constexpr unsigned IDS_VELOCITY_REJECTED = 11015;
// Lines this thin are drawn with the default pen: their width says nothing of the vessel.
constexpr int32_t kDefaultVesselWidth = 20;

} // namespace

SettingsTable<VideoToolSettings> videoToolSettingsTable() {
    return kVideoToolSettings;
}

namespace {

// The tools draw lines to measure along: dimension lines, polylines or freehand lines. Any
// other number would reach the view as a tool it has no cursor or handling for.
int32_t lineToolOr(int32_t tool, int32_t fallback, const char* key) {
    if (tool >= int32_t(MouseTool::lines) && tool <= int32_t(MouseTool::freehandLines)) return tool;
    LogPrintf("[auto] %s=%i is no line tool, %i used\n", key, tool, fallback);
    return fallback;
}

} // namespace

VideoToolSettings loadVideoToolSettings() {
    VideoToolSettings s;
    const VideoToolSettings defaults;
    loadSettings(videoToolSettingsTable(), s, defaults);
    s.linetype = lineToolOr(s.linetype, defaults.linetype, "linetype");
    s.FCDtype = lineToolOr(s.FCDtype, defaults.FCDtype, "FCDtype");
    return s;
}

bool reportCapillaryDensity(ZBasicDoc& doc) {
    if (doc.GetImage() == nullptr) return false;
    double sx = 1.0, sy = 1.0;
    doc.GetCalibration(&sx, &sy);
    const CRect region = densityRegion(doc.m_roi, doc.ImageSize());
    const std::string text = densityText(functionalCapillaryDensity(doc.CurrentList(), region, sx, sy));
    CResultPromptDlg prompt;
    prompt.m_result = text;
    if (prompt.DoModal() == IDOK) {
        doc.m_notes += text;
        doc.EndNoteLine();
        doc.SetModifiedFlag();
    }
    return true;
}

CDimLine* diameterPerpendicular(const CDim& line) {
    const int32_t w = line.width > 1 ? line.width : kDefaultVesselWidth;
    // A width read from a file may be any int: three of them must not wrap to a negative length.
    const auto length = int32_t(std::min<int64_t>(3 * int64_t(w), INT32_MAX));
    CDimLine* perpendicular = line.CreatePerpendicular(length);
    if (perpendicular == nullptr) return nullptr;
    perpendicular->width = w;
    perpendicular->Recalc();
    return perpendicular;
}

std::string velocityText(const VelocityReading& r) {
    return velocityResultText(r.velocity != kNotMeasured ? std::optional<double>(r.velocity) : std::nullopt,
                              r.units, r.note);
}

std::string velocityMessage(int32_t lineIndex, const VelocityReading& r) {
    char head[64], range[96], tail[128];
    std::snprintf(head, sizeof head, "line %i ", lineIndex + 1);
    std::snprintf(range, sizeof range, "%.3f to %.3f ", r.to, r.from);
    std::snprintf(tail, sizeof tail, "percent good = %.1f %%\nwith average correlation = %0.2f",
                  r.percentGood, r.correlation);
    if (r.houghStreaks >= 0) {
        // Hough counts streaks, not rows, and correlates nothing: its count is no share of
        // rows. No streak, no range.
        std::snprintf(tail, sizeof tail, "Hough streaks = %d", int(r.houghStreaks));
        if (r.houghStreaks == 0) range[0] = '\0';
    }
    return std::string(head) + "velocity = " + velocityText(r) + "\n" + range + "\n" + tail;
}

VelocityAnswer askVelocity(int32_t lineIndex, const VelocityReading& r, CResultRecord& row,
                           std::string& label) {
    CResultPromptDlg prompt;
    prompt.m_result = velocityMessage(lineIndex, r);
    switch (prompt.DoModal()) {
    case IDOK:
        label += velocityText(r);
        acceptVelocity(row, r.velocity, r.correlation, r.percentGood);
        return VelocityAnswer::accepted;
    case CResultPromptDlg::IDREJECT:
        if (ui().MessageBox(IDS_VELOCITY_REJECTED, MB_YESNO | MB_ICONQUESTION) == IDYES) {
            ui().MessageBox("Mark good part in linescan, then click on Calculate");
            return VelocityAnswer::markAgain;
        }
        return VelocityAnswer::skipped;
    default:
        // Skipped: the row keeps its velocity and flow missing, not 0.
        return VelocityAnswer::skipped;
    }
}
