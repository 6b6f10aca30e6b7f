// The image document's scale (calibration, magnification, units), its crosshair and grid,
// the Properties dialog with the notes, and the commands on the current list as a whole.

#include "imagedoc/ZBasicDoc.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <locale>
#include <sstream>
#include <variant>

#include "imagedoc/CalibrationDlgs.h"
#include "imagedoc/MagTable.h"
#include "imagedoc/MagnificationDlg.h"
#include "imagedoc/ZBasicDocSettings.h"
#include "platform/base/Log.h"
#include "platform/base/PathHelpers.h"
#include "platform/base/RegularFile.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/Ui.h"
#include "shell/Settings.h"

namespace {

// A list of points as text: more than this is not one.
constexpr size_t kMaxImportBytes = size_t(16) << 20;

// Units per pixel on each axis; 1.0 means one unit per pixel.
struct Scale {
    double x = 1.0, y = 1.0;
};

// The scale the dialog's lines give, or why they give none.
std::variant<Scale, std::string> calibrationFrom(const CDimList& list, const CCalibrateDlg& dlg) {
    const int64_t n = list.GetCount();
    // The dialog numbers lines from 1. A line number of 0 becomes -1 and is refused by the range
    // check below.
    const int64_t ix = int64_t(dlg.m_lineX) - 1, iy = int64_t(dlg.m_lineY) - 1;
    for (auto [index, axis] : {std::pair{ix, "x"}, std::pair{iy, "y"}})
        if (index < 0 || index >= n)
            return "There is no line " + std::to_string(index + 1) + " for " + axis +
                   ": the current list holds " + std::to_string(n) + " dimensions.";
    double px = 0.0, py = 0.0;
    // With one line for both axes, its x and y extents are measured separately. With two lines,
    // each line's full length is used.
    if (ix == iy) {
        px = list.GetLengthX(int32_t(ix), 1.0);
        py = list.GetLengthY(int32_t(ix), 1.0);
    } else {
        px = list.GetLength(int32_t(ix), 1.0, 1.0);
        py = list.GetLength(int32_t(iy), 1.0, 1.0);
    }
    if (!(px > 0.0)) return "The line for x has no length in pixels.";
    if (!(dlg.m_lengthX > 0.0)) return "The true length for x must be greater than 0.";
    Scale s;
    // Worked example: a line of 200 pixels with a true length of 50 gives 0.25 units per pixel.
    s.x = dlg.m_lengthX / px;
    if (py > 0.0) {
        if (!(dlg.m_lengthY > 0.0)) return "The true length for y must be greater than 0.";
        s.y = dlg.m_lengthY / py;
    } else if (ix == iy) {
        s.y = s.x; // one line along x scales both axes
    } else {
        return "The line for y has no length in pixels.";
    }
    // This catches a ratio that overflows or underflows, such as a huge true length over a tiny
    // pixel length.
    if (!std::isfinite(s.x) || !std::isfinite(s.y) || s.x <= 0.0 || s.y <= 0.0)
        return "These lengths give no usable scale.";
    return s;
}

// A capture time of 0 shows as empty text rather than as a date.
std::string dateText(int32_t seconds) {
    return seconds == 0 ? std::string() : CMagnificationDlg::DateText(unsigned(seconds));
}

} // namespace

// ---------------------------------------------------------------------------
// Scale and units

void ZBasicDoc::GetCalibration(double* sx, double* sy) const {
    // Uncalibrated documents measure one unit per pixel, whatever magx and magy hold.
    const bool on = calibrated != 0;
    if (sx != nullptr) *sx = on ? magx : 1.0;
    if (sy != nullptr) *sy = on ? magy : 1.0;
}

std::string ZBasicDoc::GetUnits() const {
    return calibrated != 0 ? userunits : "pixel";
}

void ZBasicDoc::SetMagnification(double x, double y, const std::string& name, int32_t date,
                                 bool storeAsDefault, bool addToTable) {
    // The default is saved before the members change, from the arguments rather than the document.
    if (storeAsDefault) SaveDefaultMag(x, y, name, unsigned(date));
    magx = x;
    magy = y;
    magname = name;
    magdate = date;
    if (addToTable) AddMag(x, y, name, unsigned(date));
    // Setting a scale always turns calibration on, both in the document and in the saved settings.
    // The saved flag is what new documents read.
    calibrated = 1;
    ImageDocSettings values;
    values.calibrated = 1;
    // Only the listed members are written, so the target, the units and the other keys in the
    // section are left as saved.
    saveSettingRows(imageDocSettingsTable(), values, {&ImageDocSettings::calibrated});
    SetModifiedFlag();
}

void ZBasicDoc::SetUnits(int32_t useUserUnits, const std::string& units) {
    ImageDocSettings values;
    values.userunits = units;
    // The settings are written before the document members, and both get the same two values.
    values.calibrated = useUserUnits;
    saveSettingRows(imageDocSettingsTable(), values,
                    {&ImageDocSettings::userunits, &ImageDocSettings::calibrated});
    userunits = units;
    calibrated = useUserUnits;
    SetModifiedFlag();
}

void ZBasicDoc::OnCalibrate() {
    const CDimList& list = CurrentList();
    // The dialog can only pick lines already drawn: with none, say what to draw instead.
    if (list.GetCount() == 0) {
        LogPrintf("calibration: no lines in the current list\n");
        ui().MessageBox("Draw line 1 along a length you know in x, and line 2 along one in y, with "
                        "Tools/Dimension Lines (one line alone serves both axes), then calibrate again.",
                        MB_OK | MB_ICONINFORMATION);
        return;
    }
    CCalibrateDlg dlg;
    dlg.m_units = userunits;
    // The dialog is prefilled with lengths under the stored magx and magy, whether or not
    // calibration is currently on.
    if (list.GetCount() >= 2) {
        dlg.m_lineX = 1;
        dlg.m_lengthX = list.GetLength(0, magx, magy);
        dlg.m_lineY = 2;
        dlg.m_lengthY = list.GetLength(1, magx, magy);
    } else if (list.GetCount() == 1) {
        // A single line serves both axes, so its x and y extents are offered as the two lengths.
        dlg.m_lineX = dlg.m_lineY = 1;
        dlg.m_lengthX = list.GetLengthX(0, magx);
        dlg.m_lengthY = list.GetLengthY(0, magy);
    }
    if (ui().DoModal(dlg) != IDOK) return;
    // The choices are checked against the current list after the dialog closes, since the dialog's
    // line numbers index into it.
    const std::variant<Scale, std::string> result = calibrationFrom(CurrentList(), dlg);
    if (const std::string* problem = std::get_if<std::string>(&result)) {
        // A scale from nothing would silently make every measurement wrong.
        LogPrintf("calibration refused: %s\n", problem->c_str());
        ui().MessageBox(*problem + "\nThe calibration is unchanged.", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const Scale s = std::get<Scale>(result);
    // A new calibration is stamped with the current time and always added to the magnification
    // table. It is saved as the default only when the user asks.
    SetMagnification(s.x, s.y, dlg.m_name, int32_t(std::time(nullptr)), dlg.m_storeDefault != 0, true);
    UpdateAllViews(nullptr);
}

void ZBasicDoc::OnMagnification() {
    CMagnificationDlg dlg;
    dlg.m_xscale = magx;
    dlg.m_yscale = magy;
    dlg.m_name = magname;
    dlg.m_date = unsigned(magdate);
    dlg.m_xunits = dlg.m_yunits = userunits;
    if (ui().DoModal(dlg) != IDOK) return;
    // A magnification typed in directly keeps the dialog's date and is neither saved as the
    // default nor added to the table.
    SetMagnification(dlg.m_xscale, dlg.m_yscale, dlg.m_name, int32_t(dlg.m_date), false, false);
    UpdateAllViews(nullptr);
}

void ZBasicDoc::OnUnits() {
    CUnitsDlg dlg;
    // The dialog's choice is passed on as the calibrated flag, so the order of pixels and
    // user-defined in CUnitsDlg must match 0 and 1.
    dlg.m_choice = calibrated != 0 ? CUnitsDlg::userDefined : CUnitsDlg::pixels;
    dlg.m_units = userunits;
    if (ui().DoModal(dlg) != IDOK) return;
    SetUnits(dlg.m_choice, dlg.m_units);
    UpdateAllViews(nullptr);
}

// ---------------------------------------------------------------------------
// Crosshair and grid

void ZBasicDoc::OnShowCrosshair() {
    // The crosshair toggles through SetShowTarget rather than by flipping the member here.
    SetShowTarget(m_showTarget == 0);
}

void ZBasicDoc::OnUpdateShowCrosshair(CCmdUI* cmd) {
    cmd->SetCheck(m_showTarget != 0 ? 1 : 0);
}

void ZBasicDoc::OnViewGrid() {
    // The grid toggles between 0 and 1, and only the shown flag is saved to the settings.
    gridshow = gridshow != 0 ? 0 : 1;
    GridSettings values;
    values.gridshow = gridshow;
    saveSettingRows(gridSettingsTable(), values, {&GridSettings::gridshow});
    UpdateAllViews(nullptr);
    SetModifiedFlag();
}

void ZBasicDoc::OnUpdateViewGrid(CCmdUI* cmd) {
    cmd->SetCheck(gridshow != 0 ? 1 : 0);
}

void ZBasicDoc::OnGridSettings() {
    CGridSettingsDlg dlg;
    dlg.m_grid = gridSettings();
    dlg.m_userUnits = userunits;
    if (ui().DoModal(dlg) != IDOK) return;
    GridSettings grid = dlg.m_grid;
    // Accepting the grid dialog always turns the grid on.
    grid.gridshow = 1;
    setGridSettings(grid);
    // The shown flag is left out here, so the saved value changes only through the View Grid
    // toggle.
    saveSettingRows(gridSettingsTable(), grid,
                    {&GridSettings::gridstyle, &GridSettings::gridunits, &GridSettings::gridcolour,
                     &GridSettings::gridspacing, &GridSettings::userfile});
    LoadChalkleyGrid();
    UpdateAllViews(nullptr);
    SetModifiedFlag();
}

GridSettings ZBasicDoc::gridSettings() const {
    // The aggregate order is style, units, shown, colour, spacing, file, and it must follow the
    // member order of GridSettings.
    return GridSettings{gridstyle, gridunits, gridshow, m_gridColour, m_gridSpacing, m_gridUserFile};
}

void ZBasicDoc::setGridSettings(const GridSettings& grid) {
    gridstyle = grid.gridstyle;
    gridunits = grid.gridunits;
    gridshow = grid.gridshow;
    m_gridColour = grid.gridcolour;
    m_gridSpacing = grid.gridspacing;
    m_gridUserFile = grid.userfile;
}

void ZBasicDoc::LoadChalkleyGrid() {
    // The old picture is freed first, so an empty name or a failed load leaves no picture behind.
    FreeGridMetafile();
    // Style 2 always uses the program's own metafile. Every other style uses the user's file, and
    // an empty name loads nothing.
    const std::string name = gridstyle == 2 ? theProgramFolder + "chalkley.wmf" : m_gridUserFile;
    if (name.empty()) return;
    std::string why;
    m_gridMetafile = MetafileGrid::Load(LocalPathFrom(name), &why);
    // No message: a missing grid picture shows as no grid.
    if (!m_gridMetafile) LogPrintf("grid metafile %s not read: %s\n", name.c_str(), why.c_str());
}

void ZBasicDoc::FreeGridMetafile() {
    m_gridMetafile.reset();
}

// ---------------------------------------------------------------------------
// Properties and notes

void ZBasicDoc::OnEditNotes() {
    CImagePropertiesDlg dlg;
    dlg.m_imagePath = m_imagePath;
    dlg.m_captured = dateText(m_captureTime);
    dlg.m_subject = "Subject: " + m_subjectId;
    dlg.m_exam = "Exam:" + std::to_string(m_examId);
    dlg.m_reserved1 = m_reserved1;
    dlg.m_reserved2 = m_reserved2;
    dlg.m_result = m_result;
    dlg.m_source = m_captureSource;
    dlg.m_notes = m_notes;
    if (ui().DoModal(dlg) != IDOK) return;
    // Looking at the properties is no change: OK alone leaves nothing to save.
    if (dlg.m_imagePath == m_imagePath && dlg.m_notes == m_notes) return;
    if (dlg.m_imagePath != m_imagePath) {
        // The next save writes the pixels under the new name.
        SetImagePath(dlg.m_imagePath);
        // The flag makes the next save write the pixels under the new name.
        m_imageNeedsWriting = 1;
    }
    m_notes = dlg.m_notes;
    SetModifiedFlag();
}

// ---------------------------------------------------------------------------
// The current list as a whole

void ZBasicDoc::OnClearDimensions() {
    CurrentList().RemoveAll();
    SetModifiedFlag();
    UpdateAllViews(nullptr);
}

void ZBasicDoc::OnUpdateClearDimensions(CCmdUI* cmd) {
    // Clear is offered only when the current list holds something.
    cmd->Enable(!CurrentList().IsEmpty());
}

void ZBasicDoc::OnUpdateIndicatorDimensions(CCmdUI* cmd) {
    cmd->Enable(true);
    cmd->SetText(std::to_string(CurrentList().GetCount()));
}

int32_t ZBasicDoc::ImportDimensions(const std::string& text, int64_t* announcedCount) {
    std::istringstream in(text);
    // The classic locale makes "1.5" parse the same whatever the user's locale is.
    in.imbue(std::locale::classic());
    long long announced = 0;
    in >> announced;
    if (announcedCount != nullptr) *announcedCount = announced;
    int32_t added = 0;
    // The count is the file's word; the points it holds are what is read.
    for (long long i = 0; i < announced; ++i) {
        double x = 0.0, y = 0.0;
        // Reading stops at the first pair that is missing, malformed, infinite or NaN; the points
        // already added stay.
        if (!(in >> x >> y) || !std::isfinite(x) || !std::isfinite(y)) break;
        // Values beyond the int32 range would overflow the conversion below, so reading stops
        // there.
        if (std::fabs(x) > INT32_MAX || std::fabs(y) > INT32_MAX) break;
        // Coordinates are truncated toward zero: 12.9 becomes 12 and -3.7 becomes -3.
        const int32_t index = CurrentList().AddNew(CPoint(int32_t(std::trunc(x)), int32_t(std::trunc(y))),
                                                   CDimList::countingPoint);
        // A negative index means the list took no new item, so reading stops.
        if (index < 0) break;
        // Labels number the points as added, from 1, so the third point read is labelled "3".
        CurrentList().SetLabel(index, std::to_string(added + 1));
        ++added;
    }
    if (added < announced) LogPrintf("import dimensions: %lld points announced, %i read\n", announced, added);
    return added;
}

void ZBasicDoc::OnImportDimensions() {
    FileDialogSpec spec;
    spec.overwritePrompt = false;
    const std::optional<std::string> chosen = ui().OpenFile(spec);
    if (!chosen) return;
    std::string text;
    // Files over kMaxImportBytes (16 MiB) are refused by the read rather than imported.
    const FileReadResult read = readRegularFile(*chosen, text, kMaxImportBytes);
    if (!read.ok()) {
        LogPrintf("import dimensions %s: %s\n", chosen->c_str(), read.reason().c_str());
        ui().MessageBox("The points could not be read from " + *chosen + ":\n" + read.reason() + ".",
                        MB_OK | MB_ICONEXCLAMATION);
    } else {
        int64_t announced = 0;
        const int32_t added = ImportDimensions(text, &announced);
        // A shortfall is reported, but the points that were read are kept.
        if (added < announced)
            ui().MessageBox("The file announces " + std::to_string(announced) + " points but holds only " +
                                std::to_string(added) + "; those were added.",
                            MB_OK | MB_ICONEXCLAMATION);
    }
    SetModifiedFlag();
    UpdateAllViews(nullptr);
}

void ZBasicDoc::OnHideDimensions() {
    // Hiding toggles the current list only and does not mark the document modified.
    CurrentList().hidden = !CurrentList().hidden;
    UpdateAllViews(nullptr);
}

void ZBasicDoc::OnUpdateHideDimensions(CCmdUI* cmd) {
    cmd->SetCheck(CurrentList().hidden ? 1 : 0);
}

void ZBasicDoc::OnTrimToRoi() {
    // Trimming does nothing when the region of interest is empty or the list holds nothing.
    if (m_roi.IsRectEmpty() || CurrentList().IsEmpty()) return;
    // The region is treated as circular when the marker rectangle is not all zero, the same test
    // the tool target uses.
    CurrentList().ClipAll(m_roi, !m_circularRoi.IsRectNull());
    SetModifiedFlag();
    UpdateAllViews(nullptr);
}

void ZBasicDoc::OnUpdateTrimToRoi(CCmdUI* cmd) {
    // The enabling test is the same condition under which OnTrimToRoi acts.
    cmd->Enable(!m_roi.IsRectEmpty() && !CurrentList().IsEmpty());
}
