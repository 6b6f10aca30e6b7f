// The chart view's side of its calculations: the modeless Artifact Filter dialog
// follows the active view, and a spectrum's row profile follows the crosshair. The
// commands themselves are the ChartCalculationCommands family.

#include "charts/ChartResults.h"
#include "charts/ChartViewCommands.h"
#include "charts/ui/ZchartView.h"
#include "shell/Registrations.h"
#include "shell/UserSettings.h"
#include "signal/ZZTrace.h"

// ---------------------------------------------------------------------------
// The Artifact Filter dialog

void ZchartView::fillArtifactFilterDlg() {
    CArtifactFilterDlg* dlg = artifactFilterDlgIn(modelessWindows());
    if (dlg == nullptr) return;
    ZZTrace* t = m_logic.activeTrace;
    const std::string units = t != nullptr ? t->yUnits : std::string();
    const double yScale = t != nullptr ? t->yScale : 1.0;
    dlg->Fill(this, userSettingsOf(m_doc).artifactFilter, units, yScale);
}

intptr_t ZchartView::OnArtifactFilterApply() {
    CArtifactFilterDlg* dlg = artifactFilterDlgIn(modelessWindows());
    if (dlg == nullptr) return 1;
    userSettingsOf(m_doc).artifactFilter = dlg->Settings();
    fillArtifactFilterDlg();
    return 1;
}

void ZchartView::forgetArtifactFilterDlg() {
    CArtifactFilterDlg* dlg = artifactFilterDlgIn(modelessWindows());
    if (dlg != nullptr && dlg->view == this) dlg->view = nullptr;
}

// ---------------------------------------------------------------------------
// The row profile of a spectrum

void ZchartView::AttachTraceProfile() {
    ::AttachTraceProfile(registrationsOf(m_doc),
                         {static_cast<CView*>(this), m_doc.GetTitle(), m_logic.activeTrace, -1});
}

void ZchartView::RefreshTraceProfile() {
    Registrations& registered = registrationsOf(m_doc);
    if (registered.traceProfile == nullptr || !activeIsSpectrum(m_logic)) return;
    int32_t row = -1;
    if (CScreenTrace* st = m_logic.activeScreenTrace())
        row = int32_t(st->PixelToSample(m_logic.scrollOrigin + m_logic.cursorX));
    if (::RefreshTraceProfile(registered,
                              {static_cast<CView*>(this), m_doc.GetTitle(), m_logic.activeTrace, row}))
        registered.traceProfile->ProfileDocument().UpdateAllViews(nullptr);
}
