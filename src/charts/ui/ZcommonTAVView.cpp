/*
 * Adds Doppler velocity commands to the chart view of a ZcommonTAVDoc. Most commands only write a
 * field of the document's Doppler user settings, either the velocity method number or the top-trim
 * flag. Their update handlers read the same field back to set menu checks, so the settings hold
 * the state, not the view. Unit swapping and full-scale zooming run logic units on the inherited
 * ChartViewLogic and then refresh the document's views or the chart. A full-scale change also
 * links the threshold to the new full scale.
 */
#include "charts/ui/ZcommonTAVView.h"

#include "charts/CbvParametersDlg.h"
#include "charts/DopplerViewCommands.h"
#include "platform/framework/CmdTarget.h"
#include "shell/UserSettings.h"
#include "shell/res/commands.h"
#include "signal/C2DTrace.h"
#include "signal/DopplerSettings.h"

IMPLEMENT_DYNAMIC(ZcommonTAVView, ZchartView)

BEGIN_MESSAGE_MAP(ZcommonTAVView, ZchartView)
ON_COMMAND(ID_VELOCITY_FIND_MAXIMUM, OnVelocityFindMaximum)
ON_UPDATE_COMMAND_UI(ID_VELOCITY_FIND_MAXIMUM, OnUpdateVelocityFindMaximum)
ON_COMMAND(ID_VELOCITY_FIND_PEAK, OnVelocityFindPeak)
ON_UPDATE_COMMAND_UI(ID_VELOCITY_FIND_PEAK, OnUpdateVelocityFindPeak)
ON_COMMAND(ID_VELOCITY_FIND_TOTAL_POWER, OnVelocityFindTotalPower)
ON_UPDATE_COMMAND_UI(ID_VELOCITY_FIND_TOTAL_POWER, OnUpdateVelocityFindTotalPower)
ON_COMMAND(ID_VELOCITY_FIND_AVERAGE, OnVelocityFindAverage)
ON_UPDATE_COMMAND_UI(ID_VELOCITY_FIND_AVERAGE, OnUpdateVelocityFindAverage)
ON_COMMAND(ID_VELOCITY_AUTOMATIC, OnVelocityAutomatic)
ON_UPDATE_COMMAND_UI(ID_VELOCITY_AUTOMATIC, OnUpdateVelocityAutomatic)
ON_COMMAND(ID_SETTINGS_CBV_PARAMETERS, OnCbvParameters)
ON_COMMAND(ID_VIEW_TRIM_DOPPLER, OnTrimDoppler)
ON_UPDATE_COMMAND_UI(ID_VIEW_TRIM_DOPPLER, OnUpdateTrimDoppler)
ON_COMMAND(ID_SETTINGS_SWAP_UNITS, OnSwapUnits)
ON_COMMAND(ID_REDUCE_FULL_SCALE, OnReduceFullScale)
ON_UPDATE_COMMAND_UI(ID_REDUCE_FULL_SCALE, OnUpdateFullScale)
ON_COMMAND(ID_INCREASE_FULL_SCALE, OnIncreaseFullScale)
ON_UPDATE_COMMAND_UI(ID_INCREASE_FULL_SCALE, OnUpdateFullScale)
END_MESSAGE_MAP()

ZcommonTAVView::ZcommonTAVView(ZcommonTAVDoc& doc, QWidget* parent)
    : ZchartView(doc, parent), m_tavDoc(doc) {}

ZcommonTAVView::~ZcommonTAVView() = default;

// Each of the five method commands passes its own number, 0 to 4. The matching update handler
// checks its item only when the stored number equals it, so a stored value outside 0 to 4 leaves
// every item unchecked.
void ZcommonTAVView::SetVelocityMethod(int method) {
    userSettingsOf(m_tavDoc).doppler.cbvMethod = method;
}

void ZcommonTAVView::OnVelocityFindMaximum() {
    SetVelocityMethod(0);
}
void ZcommonTAVView::OnVelocityFindPeak() {
    SetVelocityMethod(1);
}
void ZcommonTAVView::OnVelocityFindTotalPower() {
    SetVelocityMethod(2);
}
void ZcommonTAVView::OnVelocityFindAverage() {
    SetVelocityMethod(3);
}
void ZcommonTAVView::OnVelocityAutomatic() {
    SetVelocityMethod(4);
}
void ZcommonTAVView::OnUpdateVelocityFindMaximum(CCmdUI* cmd) {
    cmd->SetCheck(userSettingsOf(m_tavDoc).doppler.cbvMethod == 0 ? 1 : 0);
}
void ZcommonTAVView::OnUpdateVelocityFindPeak(CCmdUI* cmd) {
    cmd->SetCheck(userSettingsOf(m_tavDoc).doppler.cbvMethod == 1 ? 1 : 0);
}
void ZcommonTAVView::OnUpdateVelocityFindTotalPower(CCmdUI* cmd) {
    cmd->SetCheck(userSettingsOf(m_tavDoc).doppler.cbvMethod == 2 ? 1 : 0);
}
void ZcommonTAVView::OnUpdateVelocityFindAverage(CCmdUI* cmd) {
    cmd->SetCheck(userSettingsOf(m_tavDoc).doppler.cbvMethod == 3 ? 1 : 0);
}
void ZcommonTAVView::OnUpdateVelocityAutomatic(CCmdUI* cmd) {
    cmd->SetCheck(userSettingsOf(m_tavDoc).doppler.cbvMethod == 4 ? 1 : 0);
}

void ZcommonTAVView::OnCbvParameters() {
    editCbvParameters(m_tavDoc);
}

// Any nonzero value counts as on and becomes 0; 0 becomes 1.
void ZcommonTAVView::OnTrimDoppler() {
    DopplerSettings& settings = userSettingsOf(m_tavDoc).doppler;
    settings.cutDopTop = settings.cutDopTop ? 0 : 1;
}

void ZcommonTAVView::OnUpdateTrimDoppler(CCmdUI* cmd) {
    cmd->SetCheck(userSettingsOf(m_tavDoc).doppler.cutDopTop ? 1 : 0);
}

// Views are updated only when swapVelocityUnits reports a change; it is given the document's
// velocityPerHz.
void ZcommonTAVView::OnSwapUnits() {
    if (swapVelocityUnits(logic(), m_tavDoc.content.velocityPerHz)) m_tavDoc.UpdateAllViews(nullptr);
}

// An empty result leaves both the chart and the threshold untouched. While the document is running
// the chart is not invalidated here, but the threshold is still linked to the new full scale.
void ZcommonTAVView::ZoomFullScale(bool reduce) {
    const std::optional<double> fs = zoomSpectrumFullScale(logic(), reduce);
    if (!fs) return;
    if (!m_tavDoc.running) invalidateChart();
    linkThresholdToFullScale(m_tavDoc, userSettingsOf(m_tavDoc).doppler, *fs);
}

void ZcommonTAVView::OnReduceFullScale() {
    ZoomFullScale(true);
}

void ZcommonTAVView::OnIncreaseFullScale() {
    ZoomFullScale(false);
}

// A null active trace also fails the cast, so the command is disabled.
void ZcommonTAVView::OnUpdateFullScale(CCmdUI* cmd) {
    cmd->Enable(dynamic_cast<const C2DTrace*>(logic().activeTrace) != nullptr);
}
