/*
 * Routes the chart view's display commands from the message map to free functions on the view
 * logic, and asks the host to repaint when a function reports a change. The update handlers that
 * read an optional state share one rule: an empty result disables the item and leaves its check
 * mark as it was. Intensity steps and Match Scales skip the repaint while the document's running
 * flag is set; palette flips repaint on any change. Link Y Axes only flips a setting on the
 * document and repaints nothing.
 */
#include "charts/ChartDisplayCommands.h"

#include <optional>

#include "charts/ChartViewLogic.h"
#include "charts/ZchartDoc.h"
#include "shell/UserSettings.h"
#include "shell/res/commands.h"

// The four intensity steps share one update handler, so they are enabled together, only when the
// active trace is a spectrum; ID_VIEW_LINEAR_INTENSITY has an update handler here but no command.
BEGIN_MESSAGE_MAP(ChartDisplayCommands, CCmdTarget)
ON_COMMAND(ID_VIEW_HIDE_TRACE, OnHideTrace)
ON_UPDATE_COMMAND_UI(ID_VIEW_HIDE_TRACE, OnUpdateHideTrace)
ON_COMMAND(ID_REDUCE_FULL_SCALE, OnZoomIntensityIn)
ON_UPDATE_COMMAND_UI(ID_REDUCE_FULL_SCALE, OnUpdateSpectrumOnly)
ON_COMMAND(ID_INCREASE_FULL_SCALE, OnZoomIntensityOut)
ON_UPDATE_COMMAND_UI(ID_INCREASE_FULL_SCALE, OnUpdateSpectrumOnly)
ON_COMMAND(ID_TRACE_BRIGHTER, OnRaiseBaseline)
ON_UPDATE_COMMAND_UI(ID_TRACE_BRIGHTER, OnUpdateSpectrumOnly)
ON_COMMAND(ID_TRACE_DIMMER, OnLowerBaseline)
ON_UPDATE_COMMAND_UI(ID_TRACE_DIMMER, OnUpdateSpectrumOnly)
ON_UPDATE_COMMAND_UI(ID_VIEW_LINEAR_INTENSITY, OnUpdateLinearIntensity)
ON_COMMAND(ID_VIEW_COLOUR, OnPaletteColour)
ON_UPDATE_COMMAND_UI(ID_VIEW_COLOUR, OnUpdatePaletteColour)
ON_COMMAND(ID_VIEW_INVERSE_COLOURS, OnPaletteInverse)
ON_UPDATE_COMMAND_UI(ID_VIEW_INVERSE_COLOURS, OnUpdatePaletteInverse)
ON_COMMAND(ID_VIEW_MINIMUM_TO_BACKGROUND, OnPaletteMinimumToBackground)
ON_UPDATE_COMMAND_UI(ID_VIEW_MINIMUM_TO_BACKGROUND, OnUpdatePaletteMinimumToBackground)
ON_COMMAND(ID_MATCH_SCALES, OnMatchScales)
ON_UPDATE_COMMAND_UI(ID_MATCH_SCALES, OnUpdateMatchScales)
ON_COMMAND(ID_LINK_Y_AXES, OnLinkYAxes)
ON_UPDATE_COMMAND_UI(ID_LINK_Y_AXES, OnUpdateLinkYAxes)
END_MESSAGE_MAP()

void ChartDisplayCommands::OnHideTrace() {
    toggleActiveTraceHidden(m_logic);
}

void ChartDisplayCommands::OnUpdateHideTrace(CCmdUI* cmd) {
    // With a value, the check mark shows whether the active trace is hidden.
    const std::optional<bool> hidden = activeTraceHidden(m_logic);
    cmd->Enable(hidden.has_value());
    if (hidden) cmd->SetCheck(*hidden ? 1 : 0);
}

void ChartDisplayCommands::spectrumStep(SpectrumStep step) {
    // The repaint happens only when the step reports a change and the document is not running.
    if (stepSpectrum(m_logic, step) && !m_logic.document().running) m_host.invalidateChart();
}

void ChartDisplayCommands::OnZoomIntensityIn() {
    spectrumStep(SpectrumStep::reduceFullScale);
}

void ChartDisplayCommands::OnZoomIntensityOut() {
    spectrumStep(SpectrumStep::increaseFullScale);
}

void ChartDisplayCommands::OnRaiseBaseline() {
    spectrumStep(SpectrumStep::raiseBaseline);
}

void ChartDisplayCommands::OnLowerBaseline() {
    spectrumStep(SpectrumStep::lowerBaseline);
}

void ChartDisplayCommands::OnUpdateSpectrumOnly(CCmdUI* cmd) {
    cmd->Enable(activeIsSpectrum(m_logic));
}

void ChartDisplayCommands::OnUpdateLinearIntensity(CCmdUI* cmd) {
    // Disabled in every state, and no command is bound to this id.
    cmd->Enable(false);
}

namespace {

// Used by the three palette update handlers, with the same empty-means-disabled rule as Hide
// Trace.
void updatePaletteToggle(const ChartViewLogic& logic, PaletteToggle toggle, CCmdUI* cmd) {
    const std::optional<bool> on = paletteToggleState(logic, toggle);
    cmd->Enable(on.has_value());
    if (on) cmd->SetCheck(*on ? 1 : 0);
}

} // namespace

void ChartDisplayCommands::flipPalette(PaletteToggle toggle) {
    // Unlike the intensity steps, this repaints on a change even while the document runs.
    if (flipPaletteToggle(m_logic, toggle)) m_host.invalidateChart();
}

void ChartDisplayCommands::OnPaletteColour() {
    flipPalette(PaletteToggle::colour);
}

void ChartDisplayCommands::OnPaletteInverse() {
    flipPalette(PaletteToggle::inverse);
}

void ChartDisplayCommands::OnPaletteMinimumToBackground() {
    flipPalette(PaletteToggle::minimumToBackground);
}

void ChartDisplayCommands::OnUpdatePaletteColour(CCmdUI* cmd) {
    updatePaletteToggle(m_logic, PaletteToggle::colour, cmd);
}

void ChartDisplayCommands::OnUpdatePaletteInverse(CCmdUI* cmd) {
    updatePaletteToggle(m_logic, PaletteToggle::inverse, cmd);
}

void ChartDisplayCommands::OnUpdatePaletteMinimumToBackground(CCmdUI* cmd) {
    updatePaletteToggle(m_logic, PaletteToggle::minimumToBackground, cmd);
}

void ChartDisplayCommands::OnMatchScales() {
    // The value ruler follows the active screen trace whether or not the scales changed, and also
    // while running; with no active screen trace the ruler is left alone.
    if (matchValueScales(m_logic) && !m_logic.document().running) m_host.invalidateChart();
    if (CScreenTrace* st = m_logic.activeScreenTrace()) m_host.setValueRuler(*st);
}

void ChartDisplayCommands::OnUpdateMatchScales(CCmdUI* cmd) {
    cmd->Enable(hasActiveTrace(m_logic));
}

void ChartDisplayCommands::OnLinkYAxes() {
    int& linkYAxes = m_logic.document().chartUserSettings().linkYAxes;
    // Flips between 0 and 1, so any nonzero value counts as on and becomes 0.
    linkYAxes = linkYAxes ? 0 : 1;
}

void ChartDisplayCommands::OnUpdateLinkYAxes(CCmdUI* cmd) {
    // The item needs two or more screen traces, but the check mark shows the setting even when the
    // item is disabled.
    cmd->Enable(m_logic.screenTraces.size() >= 2);
    cmd->SetCheck(m_logic.document().chartUserSettings().linkYAxes ? 1 : 0);
}
