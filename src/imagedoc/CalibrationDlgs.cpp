/*
 * Checks the calibration, units and grid dialogs' fields before OK is accepted. Each validate
 * returns the message for the first rule that fails, or nullopt when every rule passes. The grid
 * dialog's browse button opens a file dialog at the current user file and keeps the chosen path.
 */
#include "imagedoc/CalibrationDlgs.h"

#include <cmath>

std::optional<std::string> CCalibrateDlg::validate() const {
    // size() counts bytes, so a character stored in several bytes counts more than once toward the
    // 50.
    if (m_name.size() > kMaxName) return "The name may have at most 50 characters.";
    // isfinite refuses NaN and infinities only; zero and negative lengths pass.
    if (!std::isfinite(m_lengthX) || !std::isfinite(m_lengthY)) return "Please enter a number.";
    return std::nullopt;
}

std::optional<std::string> CUnitsDlg::validate() const {
    if (m_choice != pixels && m_choice != userDefined) return "Please choose pixels or user defined units.";
    return std::nullopt;
}

void CGridSettingsDlg::OnBrowse() {
    FileDialogSpec spec;
    spec.filter = "Windows Meta files (*.wmf)|*.wmf||";
    spec.initialPath = m_grid.userfile;
    spec.overwritePrompt = false;
    if (const std::optional<std::string> chosen = ui().OpenFile(spec)) m_grid.userfile = *chosen;
}

std::optional<std::string> CGridSettingsDlg::validate() const {
    if (m_grid.gridstyle < 0 || m_grid.gridstyle > 3) return "Please choose a grid style.";
    if (m_grid.gridunits != 0 && m_grid.gridunits != 1) return "Please choose the units of the spacing.";
    // The view steps through the image by the spacing.
    if (!std::isfinite(m_grid.gridspacing) || m_grid.gridspacing <= 0.0)
        return "The spacing must be a number greater than 0.";
    return std::nullopt;
}
