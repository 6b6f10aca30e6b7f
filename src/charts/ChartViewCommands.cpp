#include "charts/ChartViewCommands.h"

#include <cmath>

#include "charts/ChartViewLogic.h"
#include "charts/ScreenTrace.h"
#include "charts/ZchartDoc.h"
#include "shell/res/commands.h"
#include "signal/C2DTrace.h"
#include "signal/ZZTrace.h"

namespace {

C2DTrace* activeSpectrum(const ChartViewLogic& logic) {
    return dynamic_cast<C2DTrace*>(logic.activeTrace);
}

} // namespace

bool hasActiveTrace(const ChartViewLogic& logic) {
    return logic.activeTrace != nullptr;
}

bool activeIsSpectrum(const ChartViewLogic& logic) {
    return activeSpectrum(logic) != nullptr;
}

bool activeIsLine(const ChartViewLogic& logic) {
    return logic.activeTrace != nullptr && activeSpectrum(logic) == nullptr;
}

std::optional<bool> activeTraceHidden(const ChartViewLogic& logic) {
    const CScreenTrace* st = logic.activeScreenTrace();
    if (st == nullptr) return std::nullopt;
    return st->IsHidden();
}

bool toggleActiveTraceHidden(ChartViewLogic& logic) {
    CScreenTrace* st = logic.activeScreenTrace();
    if (st == nullptr) return false;
    st->SetHidden(!st->IsHidden());
    // Each view rebuilds the trace's columns and repaints; the active traces stay.
    logic.document().UpdateAllViews(nullptr, 0, logic.activeTrace);
    return true;
}

std::optional<double> stepSpectrum(ChartViewLogic& logic, SpectrumStep step) {
    auto* st = dynamic_cast<C2DScreenTrace*>(logic.activeScreenTrace());
    if (st == nullptr) return std::nullopt;
    switch (step) {
    case SpectrumStep::reduceFullScale:
        return logic.lastIntensityFullScale = st->ZoomIntensityIn();
    case SpectrumStep::increaseFullScale:
        return logic.lastIntensityFullScale = st->ZoomIntensityOut();
    case SpectrumStep::raiseBaseline:
        return st->RaiseBaseline();
    case SpectrumStep::lowerBaseline:
        return st->LowerBaseline();
    }
    return std::nullopt;
}

std::optional<bool> paletteToggleState(const ChartViewLogic& logic, PaletteToggle toggle) {
    const C2DTrace* t = activeSpectrum(logic);
    if (t == nullptr) return std::nullopt;
    switch (toggle) {
    case PaletteToggle::colour:
        return t->palette.type != 0;
    case PaletteToggle::inverse:
        return t->palette.reversed != 0;
    case PaletteToggle::minimumToBackground:
        return t->palette.windowColourFirst != 0;
    }
    return std::nullopt;
}

bool flipPaletteToggle(ChartViewLogic& logic, PaletteToggle toggle) {
    C2DTrace* t = activeSpectrum(logic);
    if (t == nullptr) return false;
    CColourPalette& p = t->palette;
    switch (toggle) {
    case PaletteToggle::colour:
        p.SetType(p.type == 0 ? 1 : 0);
        break;
    case PaletteToggle::inverse:
        p.SetReversed(p.reversed == 0);
        break;
    case PaletteToggle::minimumToBackground:
        p.SetWindowColourFirst(p.windowColourFirst == 0);
        break;
    }
    return true;
}

bool matchValueScales(ChartViewLogic& logic) {
    const CScreenTrace* active = logic.activeScreenTrace();
    if (active == nullptr) return false;
    const double yScale = logic.activeTrace->yScale;
    // A y scale of 0 would spread an infinite factor over every trace.
    if (!(std::isfinite(yScale) && yScale != 0.0)) return false;
    const double f = active->unitsPerPixel / yScale;
    for (const auto& st : logic.screenTraces)
        if (st->trace != nullptr) st->SetUnitsPerPixel(st->trace->yScale * f);
    return true;
}

// ---------------------------------------------------------------------------
// The display family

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
    const std::optional<bool> hidden = activeTraceHidden(m_logic);
    cmd->Enable(hidden.has_value());
    if (hidden) cmd->SetCheck(*hidden ? 1 : 0);
}

void ChartDisplayCommands::spectrumStep(SpectrumStep step) {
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
    cmd->Enable(false);
}

namespace {

void updatePaletteToggle(const ChartViewLogic& logic, PaletteToggle toggle, CCmdUI* cmd) {
    const std::optional<bool> on = paletteToggleState(logic, toggle);
    cmd->Enable(on.has_value());
    if (on) cmd->SetCheck(*on ? 1 : 0);
}

} // namespace

void ChartDisplayCommands::flipPalette(PaletteToggle toggle) {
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
    if (matchValueScales(m_logic) && !m_logic.document().running) m_host.invalidateChart();
    if (CScreenTrace* st = m_logic.activeScreenTrace()) m_host.setValueRuler(*st);
}

void ChartDisplayCommands::OnUpdateMatchScales(CCmdUI* cmd) {
    cmd->Enable(hasActiveTrace(m_logic));
}

void ChartDisplayCommands::OnLinkYAxes() {
    linkYAxes = linkYAxes ? 0 : 1;
}

void ChartDisplayCommands::OnUpdateLinkYAxes(CCmdUI* cmd) {
    cmd->Enable(m_logic.screenTraces.size() >= 2);
    cmd->SetCheck(linkYAxes ? 1 : 0);
}

// ---------------------------------------------------------------------------
// The marker family

BEGIN_MESSAGE_MAP(ChartMarkerCommands, CCmdTarget)
ON_COMMAND(ID_EDIT_INSERT_MARKER, OnInsertMarkerMode)
ON_UPDATE_COMMAND_UI(ID_EDIT_INSERT_MARKER, OnUpdateInsertMarkerMode)
ON_COMMAND(ID_SPACE_BAR, OnInsertMarkerAtCursor)
ON_COMMAND(ID_EDIT_MARKER, OnEditMarker)
END_MESSAGE_MAP()

void ChartMarkerCommands::OnInsertMarkerMode() {
    markerMode = markerMode ? 0 : 1;
}

void ChartMarkerCommands::OnUpdateInsertMarkerMode(CCmdUI* cmd) {
    cmd->SetCheck(markerMode ? 1 : 0);
}

void ChartMarkerCommands::OnInsertMarkerAtCursor() {
    m_logic.InsertMarkerAtCursor();
}

void ChartMarkerCommands::OnEditMarker() {
    m_logic.markerItems.EditSelected(&m_view);
}
