/*
 * Carries out the chart view's calculation commands on the view logic's active trace and document.
 * Each handler gathers the active trace, its selection and the time scale from ChartViewLogic and
 * hands the work to tracecalc. A change in place marks the document modified and redraws through
 * the host; a new trace only redraws. The OnUpdate handlers enable menu entries from the same
 * state. The Artifact Filter and trace profile commands reach their windows through
 * ChartCalculationView.
 */
#include "charts/ui/ChartCalculationCommands.h"

#include <new>

#include "charts/ChartCalculationDlgs.h"
#include "charts/ChartResults.h"
#include "charts/ChartViewCommands.h"
#include "charts/ChartViewLogic.h"
#include "charts/TraceCalculations.h"
#include "charts/ZchartDoc.h"
#include "charts/ui/ArtifactFilterDlgQt.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/Ui.h"
#include "platform/framework/WindowPlacement.h"
#include "shell/DocumentOpeners.h"
#include "shell/Neighbours.h"
#include "shell/Registrations.h"
#include "shell/ResultTables.h"
#include "shell/UserSettings.h"
#include "shell/res/commands.h"
#include "signal/C2DTrace.h"
#include "signal/DopplerSettings.h"
#include "signal/TraceFilters.h"
#include "signal/ZZTrace.h"

// Routes each command id to its handler. Only the ids listed with ON_UPDATE_COMMAND_UI get an
// enable handler here.
BEGIN_MESSAGE_MAP(ChartCalculationCommands, CCmdTarget)
ON_COMMAND(ID_SMOOTH_SIMPLE, OnSmoothSimple)
ON_UPDATE_COMMAND_UI(ID_SMOOTH_SIMPLE, OnUpdateSmoothSimple)
ON_COMMAND(ID_SMOOTH_FIR_FILTER, OnFirFilter)
ON_UPDATE_COMMAND_UI(ID_SMOOTH_FIR_FILTER, OnUpdateFirFilter)
ON_COMMAND(ID_AVERAGE_OF_SELECTION, OnAverageOfSelection)
ON_UPDATE_COMMAND_UI(ID_AVERAGE_OF_SELECTION, OnUpdateAverageOfSelection)
ON_COMMAND(ID_WINDOW_CHART_RESULTS, OnWindowChartResults)
ON_COMMAND(ID_ARTIFACT_FILTER, OnArtifactFilter)
ON_UPDATE_COMMAND_UI(ID_ARTIFACT_FILTER, OnUpdateArtifactFilter)
ON_COMMAND(ID_CALC_DIFFERENTIATE, OnDifferentiate)
ON_COMMAND(ID_SUBTRACT_TRACE, OnSubtractTrace)
ON_COMMAND(ID_CALC_ADD_TRACE, OnAddTrace)
ON_COMMAND(ID_CALC_SQUARE_TRACE, OnSquareTrace)
ON_COMMAND(ID_CALC_NORMALISE_TO_SELECTION, OnNormaliseToSelection)
ON_COMMAND(ID_CALC_POWER_SPECTRUM, OnPowerSpectrum)
ON_UPDATE_COMMAND_UI(ID_CALC_POWER_SPECTRUM, OnUpdatePowerSpectrum)
ON_COMMAND(ID_TRACE_CUT_TO_AVERAGE, OnCutToAverage)
ON_COMMAND(ID_TRACE_CUT_PEDESTAL, OnCutPedestal)
ON_COMMAND(ID_TRACE_CUT_PSD_ARTIFACTS, OnCutPsdArtifacts)
ON_COMMAND(ID_CALC_DPS_HISTOGRAM, OnDpsHistogram)
ON_COMMAND(ID_TRACE_HALVE_POINTS, OnHalvePoints)
ON_COMMAND(ID_CREATE_IMAGE_FROM_TRACE, OnCreateImageFromTrace)
ON_UPDATE_COMMAND_UI(ID_CREATE_IMAGE_FROM_TRACE, OnUpdateCreateImageFromTrace)
ON_COMMAND(ID_WINDOW_PSD_PROFILE, OnTraceProfile)
END_MESSAGE_MAP()

ZchartDoc& ChartCalculationCommands::document() const {
    return m_logic.document();
}

bool ChartCalculationCommands::activeSelection(int32_t* first, int32_t* last) {
    ZZTrace* t = m_logic.activeTrace;
    // GetSelection is asked only when a trace with data is active. Otherwise first and last keep
    // the caller's values.
    return t != nullptr && t->data != nullptr && m_logic.GetSelection(t, first, last);
}

void ChartCalculationCommands::changedInPlace() {
    document().SetModifiedFlag();
    m_host.invalidateChart();
}

// ---------------------------------------------------------------------------
// Smoothing and filters

void ChartCalculationCommands::OnSmoothSimple() {
    int32_t first = 0, last = 0;
    if (!activeSelection(&first, &last)) return;
    ZchartDoc& doc = document();
    CSmoothingDlg dlg;
    // The dialog opens on the document's last smoothing choice. The remembered values change only
    // after OK and before smoothing runs, so Cancel leaves them as they were.
    dlg.choice = doc.lastTCradio;
    dlg.other = doc.lastTC;
    if (ui().DoModal(dlg) != IDOK) return;
    doc.lastTCradio = dlg.choice;
    doc.lastTC = dlg.other;
    CWaitCursor wait;
    // The time constant is derived from the radio choice and the free value together. It is passed
    // with the selection range and the user settings' artifact filter.
    tracecalc::smoothSelection(*m_logic.activeTrace,
                               {&userSettingsOf(document()).artifactFilter, first, last,
                                tracecalc::smoothingTimeConstant(dlg.choice, dlg.other)});
    changedInPlace();
}

void ChartCalculationCommands::OnUpdateSmoothSimple(CCmdUI* cmd) {
    // Masks both flags at once: either kNoTraceEditing or kNoCutPaste being set disables the
    // command, as does having no active trace.
    cmd->Enable(m_logic.activeTrace != nullptr &&
                (document().flags & (ZchartDoc::kNoTraceEditing | ZchartDoc::kNoCutPaste)) == 0);
}

void ChartCalculationCommands::OnFirFilter() {
    int32_t first = 0, last = 0;
    if (!activeSelection(&first, &last)) return;
    ZZTrace* t = m_logic.activeTrace;
    // The active trace is both source and target, and first is passed twice, so the filtered
    // points land over the selection itself. The point count comes from the selection bounds and
    // the data's count.
    TraceFirFilter(t, t, first, first, tracecalc::selectionCount(first, last, t->data->count));
    changedInPlace();
}

void ChartCalculationCommands::OnUpdateFirFilter(CCmdUI* cmd) {
    // Enable is only ever called with true, when a trace is active and the document is not
    // running. Otherwise the command's state is left as it was handed in.
    if (m_logic.activeTrace != nullptr && !document().running) cmd->Enable(true);
}

// ---------------------------------------------------------------------------
// Statistics into "Chart Results"

void ChartCalculationCommands::OnAverageOfSelection() {
    int32_t first = 0, last = 0;
    if (!activeSelection(&first, &last)) return;
    CWaitCursor wait;
    tracecalc::SelectionAverageParams p;
    p.filter = &userSettingsOf(document()).artifactFilter;
    p.first = first;
    p.last = last;
    // The selection is held in pixels, and multiplying by secondsPerPixel gives seconds. For
    // example, pixel 200 at 0.01 s per pixel starts at 2 s.
    p.startSeconds = m_logic.selectionStart * m_logic.secondsPerPixel;
    p.endSeconds = m_logic.selectionEnd * m_logic.secondsPerPixel;
    p.documentTitle = document().GetTitle();
    AddChartResultRow(resultTablesOf(document()), tracecalc::selectionAverageRow(*m_logic.activeTrace, p),
                      document());
}

void ChartCalculationCommands::OnUpdateAverageOfSelection(CCmdUI* cmd) {
    cmd->Enable(activeIsLine(m_logic) && !document().running);
}

void ChartCalculationCommands::OnWindowChartResults() {
    if (CResultDoc* table = resultTablesOf(document()).chartResults) bringForward(*table);
}

// ---------------------------------------------------------------------------
// The Artifact Filter dialog

void ChartCalculationCommands::OnArtifactFilter() {
    ModelessWindows* windows = m_view.modelessWindows();
    if (windows == nullptr) return;
    // The command toggles: an open dialog is destroyed; otherwise one is opened and filled for the
    // active trace.
    if (CArtifactFilterDlg* open = artifactFilterDlgIn(windows)) {
        open->DestroyWindow();
        return;
    }
    if (openArtifactFilterDlg(*windows, m_view.artifactFilterParent()) != nullptr)
        m_view.fillArtifactFilterDlg();
}

void ChartCalculationCommands::OnUpdateArtifactFilter(CCmdUI* cmd) {
    // While the document is running, neither Enable nor SetCheck is called. Otherwise the check
    // mark shows whether the dialog is open.
    if (document().running) return;
    cmd->Enable(true);
    cmd->SetCheck(artifactFilterDlgIn(m_view.modelessWindows()) != nullptr ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Derived traces

void ChartCalculationCommands::OnDifferentiate() {
    ZZTrace* t = m_logic.activeTrace;
    ZchartDoc& doc = document();
    // Refused under kNoTraceEditing. The chart is redrawn only when a derivative trace was
    // actually added.
    if (t == nullptr || (doc.flags & ZchartDoc::kNoTraceEditing) != 0) return;
    if (tracecalc::addDerivative(doc, *t) != nullptr) m_host.invalidateChart();
}

void ChartCalculationCommands::combineWithAnother(bool subtract) {
    ZZTrace* t = m_logic.activeTrace;
    ZchartDoc& doc = document();
    ZZTrace* other = nullptr;
    // Nothing happens without an active trace, when SelectTrace returns false, or when it yields
    // no other trace.
    if (t == nullptr || !doc.SelectTrace(nullptr, &other) || other == nullptr) return;
    if (tracecalc::addCombination(doc, *t, *other, subtract) != nullptr) m_host.invalidateChart();
}

void ChartCalculationCommands::OnSubtractTrace() {
    combineWithAnother(true);
}

void ChartCalculationCommands::OnAddTrace() {
    combineWithAnother(false);
}

void ChartCalculationCommands::OnSquareTrace() {
    ZZTrace* t = m_logic.activeTrace;
    if (t == nullptr) return;
    if (tracecalc::addSquare(document(), *t) != nullptr) m_host.invalidateChart();
}

void ChartCalculationCommands::OnNormaliseToSelection() {
    int32_t first = 0, last = 0;
    if (!activeSelection(&first, &last)) return;
    // Marked and redrawn only when normaliseToSelection reports a change.
    if (tracecalc::normaliseToSelection(*m_logic.activeTrace, first, last)) changedInPlace();
}

void ChartCalculationCommands::OnPowerSpectrum() {
    if (!activeIsLine(m_logic)) return;
    CWaitCursor wait;
    // Only std::bad_alloc is caught, and it is reported with message string 11053. Any other
    // exception leaves the handler.
    try {
        tracecalc::addPowerSpectrum(document(), *m_logic.activeTrace, {m_logic.secondsPerPixel});
    } catch (const std::bad_alloc&) {
        ui().MessageBox(LoadStringText(11053), MB_OK | MB_ICONEXCLAMATION);
    }
}

void ChartCalculationCommands::OnUpdatePowerSpectrum(CCmdUI* cmd) {
    cmd->Enable(activeIsLine(m_logic));
}

// ---------------------------------------------------------------------------
// Spectrum clean-up

void ChartCalculationCommands::cleanup(tracecalc::Cleanup what) {
    int32_t first = 0, last = 0;
    ZZTrace* t = m_logic.activeTrace;
    // Unlike changedInPlace, the chart is redrawn even with no active trace or selection. Only a
    // clean-up that actually ran marks the document modified, and it uses the user settings'
    // Doppler parameters.
    if (t != nullptr && t->data != nullptr && m_logic.GetSelection(t, &first, &last)) {
        tracecalc::cleanupSelection(*t, what, first, last, userSettingsOf(document()).doppler);
        document().SetModifiedFlag();
    }
    m_host.invalidateChart();
}

void ChartCalculationCommands::OnCutToAverage() {
    cleanup(tracecalc::Cleanup::CutToAverage);
}

void ChartCalculationCommands::OnCutPedestal() {
    cleanup(tracecalc::Cleanup::CutPedestal);
}

void ChartCalculationCommands::OnCutPsdArtifacts() {
    cleanup(tracecalc::Cleanup::CutPsdArtifacts);
}

void ChartCalculationCommands::OnDpsHistogram() {
    cleanup(tracecalc::Cleanup::DpsHistogram);
}

void ChartCalculationCommands::OnHalvePoints() {
    ZZTrace* t = m_logic.activeTrace;
    if (t == nullptr) return;
    if (tracecalc::halveRowWidth(document(), *t) != nullptr) m_host.invalidateChart();
}

// ---------------------------------------------------------------------------
// A picture of the spectrum

void ChartCalculationCommands::OnCreateImageFromTrace() {
    DocumentOpeners& openers = openersOf(document());
    // Only two-dimensional traces qualify; any other active trace, or none, ends the command.
    auto* t = dynamic_cast<C2DTrace*>(m_logic.activeTrace);
    if (t == nullptr) return;
    const tracecalc::SpectrumPicture picture = tracecalc::spectrumPicture(*t);
    // An empty picture or a missing image template ends the command before any document is opened.
    if (picture.pixels.empty() || openers.imageTemplate == nullptr) return;
    CDocument* doc = openers.imageTemplate->OpenDocumentFile(std::string(), true);
    if (doc == nullptr) return;
    // The new document is derived from the chart document when it is a CdbDocument. The picture
    // declared in this if shadows the spectrum picture only inside that statement, so the pixels
    // handed over below still come from the spectrum.
    if (auto* picture = dynamic_cast<CdbDocument*>(doc)) picture->DeriveFrom(document());
    doc->SetTitle(tracecalc::spectrumPictureTitle(document().GetTitle(), t->name));
    // The pixels, width, row count and factor are handed over only if the new document implements
    // IImageFrom16Bit.
    if (auto* image = dynamic_cast<IImageFrom16Bit*>(doc))
        image->SetImageFrom16Bit(picture.pixels.data(), picture.width, picture.rows, picture.factor);
}

void ChartCalculationCommands::OnUpdateCreateImageFromTrace(CCmdUI* cmd) {
    cmd->Enable(activeIsSpectrum(m_logic));
}

// ---------------------------------------------------------------------------
// The row profile of a spectrum

void ChartCalculationCommands::OnTraceProfile() {
    Registrations& registered = registrationsOf(document());
    DocumentOpeners& openers = openersOf(document());
    // Without a profile template nothing happens, not even bringing an existing profile window
    // forward.
    if (openers.profileTemplate == nullptr) return;
    // Only one profile is kept. An existing one is brought forward; otherwise a new document must
    // be an ITraceProfile and must claim the registration slot, or the command ends.
    if (registered.traceProfile != nullptr) {
        bringForward(registered.traceProfile->ProfileDocument());
    } else {
        CDocument* doc = openers.profileTemplate->OpenDocumentFile(std::string(), true);
        auto* profile = dynamic_cast<ITraceProfile*>(doc);
        if (profile == nullptr || !profile->ClaimSlot(registered.traceProfile)) return;
    }
    // Both branches reach here with registered.traceProfile set, so the title, attach and refresh
    // apply alike to the old window or the new one. Attaching comes before refreshing, so the
    // window takes the active spectrum before showing its row.
    registered.traceProfile->ProfileDocument().SetTitle(LoadStringText(11097));
    m_view.AttachTraceProfile();
    m_view.RefreshTraceProfile();
}
