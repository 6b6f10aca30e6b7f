#pragma once
// The chart view's display commands, a command family of the view: Hide Trace, the
// spectrum's intensity steps and palette toggles, and matching or linking the value scales
// (the steps themselves are ChartViewCommands.h's). The view repaints through its host.

#include "charts/ChartViewCommands.h"
#include "platform/framework/CmdTarget.h"

class ChartViewHost;
class ChartViewLogic;

class ChartDisplayCommands : public CCmdTarget {
public:
    ChartDisplayCommands(ChartViewLogic& logic, ChartViewHost& host) : m_logic(logic), m_host(host) {}
    ChartDisplayCommands(const ChartDisplayCommands&) = delete;
    ChartDisplayCommands& operator=(const ChartDisplayCommands&) = delete;

    void OnHideTrace();
    void OnUpdateHideTrace(CCmdUI* cmd);
    void OnZoomIntensityIn();
    void OnZoomIntensityOut();
    void OnRaiseBaseline();
    void OnLowerBaseline();
    void OnUpdateSpectrumOnly(CCmdUI* cmd);
    void OnUpdateLinearIntensity(CCmdUI* cmd);
    void OnPaletteColour();
    void OnPaletteInverse();
    void OnPaletteMinimumToBackground();
    void OnUpdatePaletteColour(CCmdUI* cmd);
    void OnUpdatePaletteInverse(CCmdUI* cmd);
    void OnUpdatePaletteMinimumToBackground(CCmdUI* cmd);
    void OnMatchScales();
    void OnUpdateMatchScales(CCmdUI* cmd);
    void OnLinkYAxes();
    void OnUpdateLinkYAxes(CCmdUI* cmd);
    DECLARE_MESSAGE_MAP()

private:
    // An intensity step on the active spectrum, repainted unless the chart runs.
    void spectrumStep(SpectrumStep step);
    void flipPalette(PaletteToggle toggle);

    ChartViewLogic& m_logic;
    ChartViewHost& m_host;
};
