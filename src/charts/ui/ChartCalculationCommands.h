#pragma once
// The chart view's calculation commands, a command family of the view: smoothing and
// filters, statistics into "Chart Results", derived traces, the power spectrum, the
// spectrum clean-ups, a picture of a spectrum and its row profile. Each gathers what
// the command needs of the view (the active trace, its selection, the time scale) and
// hands it to TraceCalculations.h, then marks and redraws.

#include <cstdint>

#include "platform/framework/CmdTarget.h"

class ChartViewHost;
class ChartViewLogic;
class ModelessWindows;
class QWidget;
class ZchartDoc;
namespace tracecalc {
enum class Cleanup;
}

// What the calculation commands ask of their view beyond its logic: the windows that
// follow the active trace.
class ChartCalculationView {
public:
    virtual ~ChartCalculationView() = default;
    // The window the modeless Artifact Filter dialog opens over.
    virtual QWidget* artifactFilterParent() = 0;
    // The program's modeless windows, which hold that dialog; null for a view of no program.
    virtual ModelessWindows* modelessWindows() const = 0;
    // The open Artifact Filter dialog shows the filter's limits in the active trace's units.
    virtual void fillArtifactFilterDlg() = 0;
    // The row profile window takes the active spectrum, then its row at the crosshair.
    virtual void AttachTraceProfile() = 0;
    virtual void RefreshTraceProfile() = 0;
};

class ChartCalculationCommands : public CCmdTarget {
public:
    // logic: the view's, whose document the commands change; host: for redrawing the chart.
    ChartCalculationCommands(ChartViewLogic& logic, ChartViewHost& host, ChartCalculationView& view)
        : m_logic(logic), m_host(host), m_view(view) {}
    ChartCalculationCommands(const ChartCalculationCommands&) = delete;
    ChartCalculationCommands& operator=(const ChartCalculationCommands&) = delete;

    void OnSmoothSimple();
    void OnUpdateSmoothSimple(CCmdUI* cmd);
    void OnFirFilter();
    void OnUpdateFirFilter(CCmdUI* cmd);
    void OnAverageOfSelection();
    void OnUpdateAverageOfSelection(CCmdUI* cmd);
    void OnWindowChartResults();
    void OnArtifactFilter();
    void OnUpdateArtifactFilter(CCmdUI* cmd);
    void OnDifferentiate();
    void OnSubtractTrace();
    void OnAddTrace();
    void OnSquareTrace();
    void OnNormaliseToSelection();
    void OnPowerSpectrum();
    void OnUpdatePowerSpectrum(CCmdUI* cmd);
    void OnCutToAverage();
    void OnCutPedestal();
    void OnCutPsdArtifacts();
    void OnDpsHistogram();
    void OnHalvePoints();
    void OnCreateImageFromTrace();
    void OnUpdateCreateImageFromTrace(CCmdUI* cmd);
    void OnTraceProfile();
    DECLARE_MESSAGE_MAP()

private:
    // The active trace and its selection for an in-place command; false when either is missing.
    bool activeSelection(int32_t* first, int32_t* last);
    // After a change in place: modified, and the chart drawn anew.
    void changedInPlace();
    // Another trace of the document with the active one, added (false) or subtracted.
    void combineWithAnother(bool subtract);
    void cleanup(tracecalc::Cleanup what);

    ZchartDoc& document() const;

    ChartViewLogic& m_logic;
    ChartViewHost& m_host;
    ChartCalculationView& m_view;
};
