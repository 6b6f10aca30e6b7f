// The chart view's calculation commands: each gathers what the command needs
// of this view (the active trace, its selection, the time scale) and hands it
// to the calculations of TraceCalculations.h, then marks and redraws.

#include <new>

#include "charts/ChartResults.h"
#include "charts/TraceCalculations.h"
#include "charts/ui/ArtifactFilterDlgQt.h"
#include "charts/ui/ZchartView.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Frame.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/WindowPlacement.h"
#include "shell/Neighbours.h"
#include "shell/ResultDoc.h"
#include "shell/TemplateTable.h"
#include "signal/C2DTrace.h"
#include "signal/TraceFilters.h"
#include "signal/ZZTrace.h"

namespace {

// The wait cursor for the length of a scope.
class WaitCursor {
public:
    WaitCursor() { ui().BeginWaitCursor(); }
    ~WaitCursor() { ui().EndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

bool is2D(const ZZTrace* t) {
    return dynamic_cast<const C2DTrace*>(t) != nullptr;
}

// In its normal show state and active, as the window menu's other tables come forward: a
// window only raised behind the active chart keeps the chart's menus and keys.
void showFirstView(CDocument& doc) {
    if (doc.views().empty()) return;
    if (CFrameWnd* frame = doc.views().front()->GetParentFrame())
        frame->ActivateFrame(WindowPlacement::SW_SHOWNORMAL);
}

} // namespace

bool ZchartView::activeSelection(int32_t* first, int32_t* last) {
    ZZTrace* t = m_logic.activeTrace;
    return t != nullptr && t->data != nullptr && m_logic.GetSelection(t, first, last);
}

void ZchartView::changedInPlace() {
    m_doc.SetModifiedFlag();
    invalidateChart();
}

// ---------------------------------------------------------------------------
// Smoothing and filters

void ZchartView::OnSmoothSimple() {
    int32_t first = 0, last = 0;
    if (!activeSelection(&first, &last)) return;
    CSmoothingDlg dlg;
    dlg.choice = m_doc.lastTCradio;
    dlg.other = m_doc.lastTC;
    if (ui().DoModal(dlg) != IDOK) return;
    m_doc.lastTCradio = dlg.choice;
    m_doc.lastTC = dlg.other;
    WaitCursor wait;
    tracecalc::smoothSelection(
        *m_logic.activeTrace,
        {&theArtifactFilter, first, last, tracecalc::smoothingTimeConstant(dlg.choice, dlg.other)});
    changedInPlace();
}

void ZchartView::OnUpdateSmoothSimple(CCmdUI* cmd) {
    cmd->Enable(m_logic.activeTrace != nullptr &&
                (m_doc.flags & (ZchartDoc::kNoTraceEditing | ZchartDoc::kNoCutPaste)) == 0);
}

void ZchartView::OnFirFilter() {
    int32_t first = 0, last = 0;
    if (!activeSelection(&first, &last)) return;
    ZZTrace* t = m_logic.activeTrace;
    TraceFirFilter(t, t, first, first, tracecalc::selectionCount(first, last, t->data->count));
    changedInPlace();
}

void ZchartView::OnUpdateFirFilter(CCmdUI* cmd) {
    if (m_logic.activeTrace != nullptr && !m_doc.running) cmd->Enable(true);
}

// ---------------------------------------------------------------------------
// Statistics into "Chart Results"

void ZchartView::OnAverageOfSelection() {
    int32_t first = 0, last = 0;
    if (!activeSelection(&first, &last)) return;
    WaitCursor wait;
    tracecalc::SelectionAverageParams p;
    p.filter = &theArtifactFilter;
    p.first = first;
    p.last = last;
    p.startSeconds = m_logic.selectionStart * m_logic.secondsPerPixel;
    p.endSeconds = m_logic.selectionEnd * m_logic.secondsPerPixel;
    p.documentTitle = m_doc.GetTitle();
    AddChartResultRow(tracecalc::selectionAverageRow(*m_logic.activeTrace, p));
}

void ZchartView::OnUpdateAverageOfSelection(CCmdUI* cmd) {
    cmd->Enable(m_logic.activeTrace != nullptr && !m_doc.running && !is2D(m_logic.activeTrace));
}

void ZchartView::OnWindowChartResults() {
    if (theChartResults != nullptr) showFirstView(*theChartResults);
}

// ---------------------------------------------------------------------------
// The Artifact Filter dialog

void ZchartView::fillArtifactFilterDlg() {
    ZZTrace* t = m_logic.activeTrace;
    const std::string units = t != nullptr ? t->yUnits : std::string();
    const double yScale = t != nullptr ? t->yScale : 1.0;
    theArtifactFilterDlg->Fill(this, theArtifactFilter, units, yScale);
}

void ZchartView::OnArtifactFilter() {
    if (theArtifactFilterDlg != nullptr) {
        theArtifactFilterDlg->DestroyWindow();
        return;
    }
    theArtifactFilterDlg = openArtifactFilterDlg(window());
    if (theArtifactFilterDlg != nullptr) fillArtifactFilterDlg();
}

void ZchartView::OnUpdateArtifactFilter(CCmdUI* cmd) {
    if (m_doc.running) return;
    cmd->Enable(true);
    cmd->SetCheck(theArtifactFilterDlg != nullptr ? 1 : 0);
}

intptr_t ZchartView::OnArtifactFilterApply() {
    if (theArtifactFilterDlg == nullptr) return 1;
    theArtifactFilter = theArtifactFilterDlg->Settings();
    fillArtifactFilterDlg();
    return 1;
}

// ---------------------------------------------------------------------------
// Derived traces

void ZchartView::OnDifferentiate() {
    ZZTrace* t = m_logic.activeTrace;
    if (t == nullptr || (m_doc.flags & ZchartDoc::kNoTraceEditing) != 0) return;
    if (tracecalc::addDerivative(m_doc, *t) != nullptr) invalidateChart();
}

void ZchartView::OnSubtractTrace() {
    ZZTrace* t = m_logic.activeTrace;
    ZZTrace* other = nullptr;
    if (t == nullptr || !m_doc.SelectTrace(nullptr, &other) || other == nullptr) return;
    if (tracecalc::addCombination(m_doc, *t, *other, true) != nullptr) invalidateChart();
}

void ZchartView::OnAddTrace() {
    ZZTrace* t = m_logic.activeTrace;
    ZZTrace* other = nullptr;
    if (t == nullptr || !m_doc.SelectTrace(nullptr, &other) || other == nullptr) return;
    if (tracecalc::addCombination(m_doc, *t, *other, false) != nullptr) invalidateChart();
}

void ZchartView::OnSquareTrace() {
    ZZTrace* t = m_logic.activeTrace;
    if (t == nullptr) return;
    if (tracecalc::addSquare(m_doc, *t) != nullptr) invalidateChart();
}

void ZchartView::OnNormaliseToSelection() {
    int32_t first = 0, last = 0;
    if (!activeSelection(&first, &last)) return;
    if (tracecalc::normaliseToSelection(*m_logic.activeTrace, first, last)) changedInPlace();
}

void ZchartView::OnPowerSpectrum() {
    ZZTrace* t = m_logic.activeTrace;
    if (t == nullptr || is2D(t)) return;
    WaitCursor wait;
    try {
        tracecalc::addPowerSpectrum(m_doc, *t, {m_logic.secondsPerPixel});
    } catch (const std::bad_alloc&) {
        ui().MessageBox(LoadStringText(11053), MB_OK | MB_ICONEXCLAMATION);
    }
}

void ZchartView::OnUpdatePowerSpectrum(CCmdUI* cmd) {
    cmd->Enable(m_logic.activeTrace != nullptr && !is2D(m_logic.activeTrace));
}

// ---------------------------------------------------------------------------
// Spectrum clean-up

namespace {

void cleanupCommand(ZchartView& view, tracecalc::Cleanup what) {
    ChartViewLogic& l = view.logic();
    int32_t first = 0, last = 0;
    ZZTrace* t = l.activeTrace;
    if (t == nullptr || t->data == nullptr || !l.GetSelection(t, &first, &last)) return;
    tracecalc::cleanupSelection(*t, what, first, last);
    view.GetDocument().SetModifiedFlag();
}

} // namespace

void ZchartView::OnCutToAverage() {
    cleanupCommand(*this, tracecalc::Cleanup::CutToAverage);
    invalidateChart();
}

void ZchartView::OnCutPedestal() {
    cleanupCommand(*this, tracecalc::Cleanup::CutPedestal);
    invalidateChart();
}

void ZchartView::OnCutPsdArtifacts() {
    cleanupCommand(*this, tracecalc::Cleanup::CutPsdArtifacts);
    invalidateChart();
}

void ZchartView::OnDpsHistogram() {
    cleanupCommand(*this, tracecalc::Cleanup::DpsHistogram);
    invalidateChart();
}

void ZchartView::OnHalvePoints() {
    ZZTrace* t = m_logic.activeTrace;
    if (t == nullptr) return;
    if (tracecalc::halveRowWidth(m_doc, *t) != nullptr) invalidateChart();
}

// ---------------------------------------------------------------------------
// A picture of the spectrum

void ZchartView::OnCreateImageFromTrace() {
    auto* t = dynamic_cast<C2DTrace*>(m_logic.activeTrace);
    if (t == nullptr) return;
    const tracecalc::SpectrumPicture picture = tracecalc::spectrumPicture(*t);
    if (picture.pixels.empty() || theImageTemplate == nullptr) return;
    CDocument* doc = theImageTemplate->OpenDocumentFile(std::string(), true);
    if (doc == nullptr) return;
    doc->SetTitle(tracecalc::spectrumPictureTitle(m_doc.GetTitle(), t->name));
    if (auto* image = dynamic_cast<IImageFrom16Bit*>(doc))
        image->SetImageFrom16Bit(picture.pixels.data(), picture.width, picture.rows, picture.factor);
}

void ZchartView::OnUpdateCreateImageFromTrace(CCmdUI* cmd) {
    cmd->Enable(is2D(m_logic.activeTrace));
}

// ---------------------------------------------------------------------------
// The row profile of a spectrum

void ZchartView::OnTraceProfile() {
    if (theProfileTemplate == nullptr) return;
    if (theTraceProfileDoc != nullptr) {
        showFirstView(theTraceProfileDoc->ProfileDocument());
    } else {
        CDocument* doc = theProfileTemplate->OpenDocumentFile(std::string(), true);
        auto* profile = dynamic_cast<ITraceProfile*>(doc);
        if (profile == nullptr) return;
        theTraceProfileDoc = profile;
        profile->SetOwnerSlot(&theTraceProfileDoc);
    }
    theTraceProfileDoc->ProfileDocument().SetTitle(LoadStringText(11097));
    AttachTraceProfile();
    RefreshTraceProfile();
}

void ZchartView::AttachTraceProfile() {
    ::AttachTraceProfile({static_cast<CView*>(this), m_doc.GetTitle(), m_logic.activeTrace, -1});
}

void ZchartView::RefreshTraceProfile() {
    if (theTraceProfileDoc == nullptr || !is2D(m_logic.activeTrace)) return;
    int32_t row = -1;
    if (CScreenTrace* st = m_logic.activeScreenTrace())
        row = int32_t(st->PixelToSample(m_logic.scrollOrigin + m_logic.cursorX));
    if (::RefreshTraceProfile({static_cast<CView*>(this), m_doc.GetTitle(), m_logic.activeTrace, row}))
        theTraceProfileDoc->ProfileDocument().UpdateAllViews(nullptr);
}
