/*
 * Routes the review chart's commands to the review:: routines, passing the view's logic and the
 * review document, and repaints after the commands that change the chart. The modeless Threshold
 * dialog is shared between views. RefreshThresholdDlg binds it to this view, with the current
 * maximum and threshold, on activation, on a change of velocity method and on a full-scale zoom.
 * forgetThresholdDlg unbinds it when the view goes. The dialog reports back through
 * OnThresholdMessage. Enabling depends on whether the active trace is a C2DTrace.
 */
#include "charts/ui/ReView.h"

#include "charts/ReviewCommands.h"
#include "imagedoc/ui/ThresholdDlgQt.h"
#include "platform/framework/CmdTarget.h"
#include "shell/UserSettings.h"
#include "shell/res/commands.h"
#include "signal/C2DTrace.h"
#include "signal/DopplerSettings.h"

IMPLEMENT_DYNAMIC(CReView, ZcommonTAVView)

BEGIN_MESSAGE_MAP(CReView, ZcommonTAVView)
ON_COMMAND(ID_CALCULATE_CBV, OnCalculateCbv)
ON_UPDATE_COMMAND_UI(ID_CALCULATE_CBV, OnUpdate2D)
ON_COMMAND(ID_SIGNAL_STRENGTH, OnSignalStrength)
ON_UPDATE_COMMAND_UI(ID_SIGNAL_STRENGTH, OnUpdate2D)
ON_COMMAND(ID_POWER_CONTOUR, OnPowerContour)
ON_UPDATE_COMMAND_UI(ID_POWER_CONTOUR, OnUpdate2D)
ON_COMMAND(ID_LEVEL_CONTOUR, OnLevelContour)
ON_UPDATE_COMMAND_UI(ID_LEVEL_CONTOUR, OnUpdate2D)
ON_COMMAND(ID_PULSATILITY_INDEX, OnPulsatilityIndex)
ON_UPDATE_COMMAND_UI(ID_PULSATILITY_INDEX, OnUpdate1D)
ON_COMMAND(ID_RESISTANCE_INDEX, OnResistanceIndex)
ON_UPDATE_COMMAND_UI(ID_RESISTANCE_INDEX, OnUpdate1D)
ON_COMMAND(ID_REMOVE_PULSE, OnRemovePulse)
ON_UPDATE_COMMAND_UI(ID_REMOVE_PULSE, OnUpdate1D)
ON_COMMAND(ID_RECALCULATE_DOPPLER_SHIFT, OnRecalculateDopplerShift)
END_MESSAGE_MAP()

CReView::CReView(CReviewDoc& doc, QWidget* parent) : ZcommonTAVView(doc, parent), m_reviewDoc(doc) {}

CReView::~CReView() {
    // Both the destructor and OnDestroy unbind, so the dialog never keeps a pointer to a destroyed
    // view.
    forgetThresholdDlg();
}

void CReView::OnActivateView(bool activate, CView* activateView, CView* deactiveView) {
    ZcommonTAVView::OnActivateView(activate, activateView, deactiveView);
    if (activate) RefreshThresholdDlg();
}

void CReView::OnDestroy() {
    ZcommonTAVView::OnDestroy();
    forgetThresholdDlg();
}

void CReView::forgetThresholdDlg() {
    CThresholdDlgQt* dlg = thresholdDlgIn(modelessWindows());
    // Only a binding to this view is cleared; a dialog bound to another view stays bound to it.
    if (dlg != nullptr && dlg->data().m_view == this) dlg->data().m_view = nullptr;
}

void CReView::RefreshThresholdDlg() {
    CThresholdDlgQt* dlg = thresholdDlgIn(modelessWindows());
    if (dlg == nullptr) return;
    const std::optional<double> maximum =
        review::ThresholdMaximum(logic(), userSettingsOf(m_reviewDoc).doppler);
    // With no maximum, the dialog is left unchanged, still showing and bound to whatever it had
    // before.
    if (!maximum) return;
    CThresholdDlg& d = dlg->data();
    d.m_maximum = *maximum;
    d.m_value = m_reviewDoc.threshold;
    d.m_view = this;
    dlg->showFields();
}

intptr_t CReView::OnThresholdMessage(uintptr_t wParam, intptr_t) {
    CThresholdDlgQt* dlg = thresholdDlgIn(modelessWindows());
    // The threshold is stored on every message. Recalculation, repaint and the modified flag
    // follow only when wParam is nonzero, so a message with wParam 0 just records the value.
    if (dlg == nullptr || logic().sourceTrace == nullptr) return 0;
    m_reviewDoc.threshold = dlg->data().m_value;
    if (wParam != 0) {
        CalculateCbv();
        m_reviewDoc.UpdateAllViews(nullptr);
        m_reviewDoc.SetModifiedFlag();
    }
    return 0;
}

void CReView::CalculateCbv() {
    review::CalculateCbv(logic(), m_reviewDoc);
}

void CReView::OnCalculateCbv() {
    ZZTrace* target = review::PrepareCbvTarget(logic(), m_reviewDoc);
    // A null target ends the command with nothing changed; otherwise views are first updated with
    // the target as the hint.
    if (target == nullptr) return;
    m_reviewDoc.UpdateAllViews(nullptr, 0, target);
    ModelessWindows* windows = modelessWindows();
    // The dialog opens only when automatic noise is off. It is refreshed before the calculation so
    // it shows the threshold that the calculation uses.
    if (!userSettingsOf(m_reviewDoc).doppler.autonoise && windows != nullptr) {
        OpenThresholdDlg(*windows, window());
        RefreshThresholdDlg();
    }
    CalculateCbv();
    m_reviewDoc.UpdateAllViews(nullptr);
    m_reviewDoc.SetModifiedFlag();
}

void CReView::OnSignalStrength() {
    review::SignalStrength(logic(), m_reviewDoc);
}

void CReView::OnPowerContour() {
    review::PowerContour(logic(), m_reviewDoc);
    // Contour commands invalidate this view's chart. RemovePulse invalidates only when it reports
    // a change, and the other commands repaint nothing here.
    invalidateChart();
}

void CReView::OnLevelContour() {
    review::LevelContour(logic(), m_reviewDoc);
    invalidateChart();
}

void CReView::OnPulsatilityIndex() {
    review::PulseIndex(logic(), m_reviewDoc, true);
}

void CReView::OnResistanceIndex() {
    review::PulseIndex(logic(), m_reviewDoc, false);
}

void CReView::OnRemovePulse() {
    if (review::RemovePulse(logic(), m_reviewDoc)) invalidateChart();
}

void CReView::OnRecalculateDopplerShift() {
    review::RecalculateDopplerShift(logic(), m_reviewDoc);
}

void CReView::CalculateCbvUsingFft() {
    review::CalculateCbvUsingFft(logic(), m_reviewDoc);
}

void CReView::OnUpdate2D(CCmdUI* cmd) {
    // A null active trace casts to null, so with no trace the 2D commands are disabled.
    cmd->Enable(dynamic_cast<const C2DTrace*>(logic().activeTrace) != nullptr);
}

void CReView::OnUpdate1D(CCmdUI* cmd) {
    const ZZTrace* t = logic().activeTrace;
    // Needs a trace that is not a C2DTrace, so with no active trace the 1D group is disabled too.
    cmd->Enable(t != nullptr && dynamic_cast<const C2DTrace*>(t) == nullptr);
}

void CReView::SetVelocityMethod(int method) {
    ZcommonTAVView::SetVelocityMethod(method);
    // The base class changes the method first, so the maximum is recomputed from the new state.
    RefreshThresholdDlg();
}

void CReView::ZoomFullScale(bool reduce) {
    ZcommonTAVView::ZoomFullScale(reduce);
    // Refreshed after the zoom for the same reason as after a change of velocity method.
    RefreshThresholdDlg();
}
