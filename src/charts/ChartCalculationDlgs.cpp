/*
 * Validates the smoothing dialog and moves the artifact filter's limits between raw and shown
 * units. Fill copies the settings in and fixes one scale per limit, ShowFields multiplies the raw
 * limits by it, ReadBack divides the shown ones back, and Apply reads back before telling the
 * view; Settings copies the raw fields out.
 */
#include "charts/ChartCalculationDlgs.h"

#include <cmath>

std::optional<std::string> CSmoothingDlg::validate() const {
    if (choice < 0 || choice > 4) return std::string("Choose a time constant.");
    // Only a typed time constant (choice 4) is range-checked; the negated test also rejects a
    // value that is not a number.
    if (choice == 4 && !(other >= 0.0f && other <= kMaxTimeConstant))
        return std::string("Please enter a number between 0 and 1000.");
    return std::nullopt;
}

namespace {

// A scale of 0 (or one that is not a number) would turn every limit into 0 on
// the way in and divide by 0 on the way back: such limits are edited raw.
float usableScale(double s) {
    // A double can be finite and nonzero yet become infinite or 0 as a float (1e-50 becomes 0.0f),
    // so both forms are tested before it is used.
    return std::isfinite(s) && s != 0.0 && std::isfinite(float(s)) && float(s) != 0.0f ? float(s) : 1.0f;
}

} // namespace

CArtifactFilterDlg::CArtifactFilterDlg() = default;

void CArtifactFilterDlg::Fill(IArtifactFilterTarget* target, const ArtifactFilterSettings& s,
                              const std::string& yUnits, double yScale) {
    view = target;
    lowAction = s.lowAction;
    lowMode = s.lowPercent;
    lowLimitRaw = s.lowLimit;
    highAction = s.highAction;
    highMode = s.highPercent;
    highLimitRaw = s.highLimit;
    invalidAction = s.invalidAction;
    invalidValue = s.invalidValue;
    units = yUnits;
    // A limit in percent mode (1) is edited as it is; otherwise shown = raw x yScale, so raw 2000
    // at scale 0.01 shows as 20.
    lowScale = s.lowPercent == 1 ? 1.0f : usableScale(yScale);
    highScale = s.highPercent == 1 ? 1.0f : usableScale(yScale);
    ShowFields();
    UpdateControls();
}

ArtifactFilterSettings CArtifactFilterDlg::Settings() const {
    ArtifactFilterSettings s;
    s.lowAction = lowAction;
    s.lowPercent = lowMode;
    s.lowLimit = lowLimitRaw;
    s.highAction = highAction;
    s.highPercent = highMode;
    s.highLimit = highLimitRaw;
    s.invalidAction = invalidAction;
    s.invalidValue = invalidValue;
    return s;
}

void CArtifactFilterDlg::ShowFields() {
    lowLimitShown = lowLimitRaw * lowScale;
    highLimitShown = highLimitRaw * highScale;
}

void CArtifactFilterDlg::ReadBack() {
    // Divides by the scale ShowFields multiplied by, so 20 shown at 0.01 reads back as 2000.
    lowLimitRaw = lowLimitShown / usableScale(lowScale);
    highLimitRaw = highLimitShown / usableScale(highScale);
}

void CArtifactFilterDlg::Apply() {
    // The raw limits take the edits before the view is told.
    ReadBack();
    if (view != nullptr) view->OnArtifactFilterApply();
}
