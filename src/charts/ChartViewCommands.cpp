/*
 * Carries out the chart view's trace commands as free functions over ChartViewLogic. The enable
 * rules and check states read the active trace and whether it is a C2DTrace. The actions change
 * the active screen trace, the screen traces' value scales or the spectrum's palette, and report
 * whether anything was done. Repainting is left to the callers, except for the hide toggle, which
 * updates every view of the document.
 */
#include "charts/ChartViewCommands.h"

#include <cmath>

#include "charts/ChartViewLogic.h"
#include "charts/ScreenTrace.h"
#include "charts/ZchartDoc.h"
#include "signal/C2DTrace.h"
#include "signal/ZZTrace.h"

namespace {

C2DTrace* activeSpectrum(const ChartViewLogic& logic) {
    // A null active trace also casts to null, so every spectrum rule is false without an active
    // trace.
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
    // The cast fails for a line trace's screen trace, so lines get nothing here.
    auto* st = dynamic_cast<C2DScreenTrace*>(logic.activeScreenTrace());
    if (st == nullptr) return std::nullopt;
    switch (step) {
    case SpectrumStep::reduceFullScale:
        // The assignment stores the new full scale in the view and also returns it.
        return logic.lastIntensityFullScale = st->ZoomIntensityIn();
    case SpectrumStep::increaseFullScale:
        return logic.lastIntensityFullScale = st->ZoomIntensityOut();
    case SpectrumStep::raiseBaseline:
        return st->RaiseBaseline();
    case SpectrumStep::lowerBaseline:
        return st->LowerBaseline();
    }
    // This is reached only by an enum value outside the listed cases.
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
        // Type 0 becomes 1, and every other type becomes 0.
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
    // f is raw counts per pixel. With an active 0.02 units per pixel and a y scale of 0.5, f is
    // 0.04, so a trace with y scale 2 gets 0.08 units per pixel; the active trace keeps 0.02.
    const double f = active->unitsPerPixel / yScale;
    for (const auto& st : logic.screenTraces)
        if (st->trace != nullptr) st->SetUnitsPerPixel(st->trace->yScale * f);
    return true;
}
