// The chart view's marker, display and monitor commands: each routes to the view's
// logic (ChartViewCommands.h, ChartViewLogic) and repaints what changed.

#include "charts/ChartViewCommands.h"
#include "charts/ZchartDoc.h"
#include "charts/ui/ZchartView.h"
#include "platform/framework/CmdTarget.h"

void ZchartView::OnInsertMarkerMode() {
    markerMode = markerMode ? 0 : 1;
}

void ZchartView::OnUpdateInsertMarkerMode(CCmdUI* cmd) {
    cmd->SetCheck(markerMode ? 1 : 0);
}

void ZchartView::OnInsertMarkerAtCursor() {
    m_logic.InsertMarkerAtCursor();
}

void ZchartView::OnEditMarker() {
    m_logic.markerItems.EditSelected(this);
}

void ZchartView::OnHideTrace() {
    toggleActiveTraceHidden(m_logic);
}

void ZchartView::OnUpdateHideTrace(CCmdUI* cmd) {
    const std::optional<bool> hidden = activeTraceHidden(m_logic);
    cmd->Enable(hidden.has_value());
    if (hidden) cmd->SetCheck(*hidden ? 1 : 0);
}

void ZchartView::spectrumStep(int step) {
    if (stepSpectrum(m_logic, SpectrumStep(step)) && !m_doc.running) invalidateChart();
}

void ZchartView::OnZoomIntensityIn() {
    spectrumStep(int(SpectrumStep::reduceFullScale));
}

void ZchartView::OnZoomIntensityOut() {
    spectrumStep(int(SpectrumStep::increaseFullScale));
}

void ZchartView::OnRaiseBaseline() {
    spectrumStep(int(SpectrumStep::raiseBaseline));
}

void ZchartView::OnLowerBaseline() {
    spectrumStep(int(SpectrumStep::lowerBaseline));
}

void ZchartView::OnUpdateSpectrumOnly(CCmdUI* cmd) {
    cmd->Enable(activeIsSpectrum(m_logic));
}

void ZchartView::OnUpdateLinearIntensity(CCmdUI* cmd) {
    cmd->Enable(false);
}

namespace {

void updatePaletteToggle(const ChartViewLogic& logic, PaletteToggle toggle, CCmdUI* cmd) {
    const std::optional<bool> on = paletteToggleState(logic, toggle);
    cmd->Enable(on.has_value());
    if (on) cmd->SetCheck(*on ? 1 : 0);
}

} // namespace

void ZchartView::OnPaletteColour() {
    if (flipPaletteToggle(m_logic, PaletteToggle::colour)) invalidateChart();
}

void ZchartView::OnPaletteInverse() {
    if (flipPaletteToggle(m_logic, PaletteToggle::inverse)) invalidateChart();
}

void ZchartView::OnPaletteMinimumToBackground() {
    if (flipPaletteToggle(m_logic, PaletteToggle::minimumToBackground)) invalidateChart();
}

void ZchartView::OnUpdatePaletteColour(CCmdUI* cmd) {
    updatePaletteToggle(m_logic, PaletteToggle::colour, cmd);
}

void ZchartView::OnUpdatePaletteInverse(CCmdUI* cmd) {
    updatePaletteToggle(m_logic, PaletteToggle::inverse, cmd);
}

void ZchartView::OnUpdatePaletteMinimumToBackground(CCmdUI* cmd) {
    updatePaletteToggle(m_logic, PaletteToggle::minimumToBackground, cmd);
}

void ZchartView::OnMatchScales() {
    if (matchValueScales(m_logic) && !m_doc.running) invalidateChart();
    if (CScreenTrace* st = m_logic.activeScreenTrace()) setValueRuler(*st);
}

void ZchartView::OnUpdateMatchScales(CCmdUI* cmd) {
    cmd->Enable(hasActiveTrace(m_logic));
}

void ZchartView::OnLinkYAxes() {
    linkYAxes = linkYAxes ? 0 : 1;
}

void ZchartView::OnUpdateLinkYAxes(CCmdUI* cmd) {
    cmd->Enable(m_logic.screenTraces.size() >= 2);
    cmd->SetCheck(linkYAxes ? 1 : 0);
}

void ZchartView::OnNextTrace() {
    m_logic.NextTrace();
    RefreshTraceProfile();
}

void ZchartView::OnRunMonitor() {
    StartMonitor();
}

void ZchartView::OnStopMonitor() {
    StopMonitor();
}
