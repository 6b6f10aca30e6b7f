// The image view's companion windows and checks: the grey-level profile along the current
// dimension, the histogram of the ROI, Set region, the image results table, the vignette
// check and the calibration check under the pointer. What they compute is ImageReadouts;
// this file finds the charts and routes the commands.

#include <ctime>
#include <string>

#include "imagecore/ZZimage.h"
#include "imagedoc/Dim.h"
#include "imagedoc/ImageReadouts.h"
#include "imagedoc/ZBasicDoc.h"
#include "imagedoc/ui/ZBasicView.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Frame.h"
#include "platform/framework/StringTable.h"
#include "shell/DocumentOpeners.h"
#include "shell/Neighbours.h"
#include "shell/Registrations.h"
#include "shell/ResultDoc.h"
#include "shell/ResultTables.h"
#include "shell/Settings.h"
#include "shell/UserSettings.h"
#include "signal/CdataVect.h"

namespace {

constexpr unsigned IDS_GREY_LEVEL_PROFILE = 11032;
constexpr unsigned IDS_HISTOGRAM = 11035;

// The chart the program holds in member, shown; else a new one from the program's
// profile template, which claims that member and clears it when it closes. Null
// without the template.
ILiveChart* openLiveChart(const CDocument& doc, ILiveChart* Registrations::*member) {
    ILiveChart** slot = &(registrationsOf(doc).*member);
    if (*slot != nullptr) {
        (*slot)->ShowChartWindow();
        return *slot;
    }
    CDocTemplate* profiles = openersOf(doc).profileTemplate;
    if (profiles == nullptr) return nullptr;
    auto* chart = dynamic_cast<ILiveChart*>(profiles->OpenDocumentFile(std::string(), true));
    if (chart == nullptr || !chart->ClaimSlot(*slot)) return nullptr;
    return chart;
}

CDim* dimAt(ZBasicDoc& doc, int32_t index) {
    CDimList& list = doc.CurrentList();
    return index >= 0 && index < list.GetCount() ? list.GetAt(index) : nullptr;
}

CZZimage* pixelsOf(ZBasicDoc& doc) {
    CZZimage* image = doc.GetImage();
    return image != nullptr && image->hasPixels() ? image : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// The grey-level profile

ILiveChart* ZBasicView::greyLevelChart() const {
    return registrationsOf(GetDocument()).greyLevelChart;
}

void ZBasicView::SetupProfile() {
    if (pixelsOf(GetDocument()) == nullptr) return;
    if (greyLevelChart() != nullptr)
        if (CDim* line = dimAt(GetDocument(), m_tools.currentDim)) SampleProfile(line);
}

void ZBasicView::SampleProfile(const CDim* line) {
    ZBasicDoc& doc = GetDocument();
    CZZimage* image = pixelsOf(doc);
    if (image == nullptr || line == nullptr || greyLevelChart() == nullptr) return;
    ProfileRequest request;
    request.view = this;
    request.image = image;
    request.title = doc.GetTitle();
    request.units = doc.GetUnits();
    doc.GetCalibration(&request.sx, &request.sy);
    sampleProfile(*greyLevelChart(), request, *line, m_profile);
}

void ZBasicView::UpdateProfile() {
    ZBasicDoc& doc = GetDocument();
    CZZimage* image = pixelsOf(doc);
    if (image == nullptr || greyLevelChart() == nullptr || dimAt(doc, m_tools.currentDim) == nullptr) return;
    if (greyLevelChart()->sourceView() != this) SetupProfile();
    // Another view's line is not read from this view's list.
    if (greyLevelChart() == nullptr || greyLevelChart()->sourceView() != this) return;
    fillProfile(*greyLevelChart(), *image, m_profile.offsets);
}

void ZBasicView::OnWindowGreyLevel() {
    ILiveChart* chart = openLiveChart(GetDocument(), &Registrations::greyLevelChart);
    if (chart == nullptr) return;
    chart->chartDocument().SetTitle(LoadStringText(IDS_GREY_LEVEL_PROFILE));
    SetupLinescan();
    UpdateProfile();
    // Shown whole and to its height, as the histogram is.
    if (greyLevelChart() != nullptr && greyLevelChart()->sourceView() == this)
        greyLevelChart()->AutoScaleActiveTrace();
    if (greyLevelChart() != nullptr) greyLevelChart()->chartDocument().SetModifiedFlag(false);
}

void ZBasicView::OnSetRegion() {
    ZBasicDoc& doc = GetDocument();
    if (greyLevelChart() == nullptr || pixelsOf(doc) == nullptr || dimAt(doc, m_tools.currentDim) == nullptr)
        return;
    // The pixels of this view's current line, not those another view listed last.
    if (greyLevelChart()->sourceView() != this) SetupProfile();
    if (greyLevelChart() == nullptr || greyLevelChart()->sourceView() != this) return;
    doc.SetRegion(m_profile.offsets);
}

// ---------------------------------------------------------------------------
// The histogram

ILiveChart* ZBasicView::histogramChart() const {
    return registrationsOf(GetDocument()).histogramChart;
}

void ZBasicView::PrepareHistogram() {
    ZBasicDoc& doc = GetDocument();
    if (pixelsOf(doc) == nullptr || histogramChart() == nullptr) return;
    prepareHistogram(*histogramChart(), this, doc.GetTitle());
}

void ZBasicView::UpdateHistogram() {
    if (histogramChart() == nullptr || histogramChart()->sourceView() != this) return;
    ZBasicDoc& doc = GetDocument();
    if (CZZimage* image = pixelsOf(doc)) fillHistogram(*histogramChart(), *image, doc.m_roi);
}

void ZBasicView::OnWindowHistogram() {
    ILiveChart* chart = openLiveChart(GetDocument(), &Registrations::histogramChart);
    if (chart == nullptr) return;
    chart->chartDocument().SetTitle(LoadStringText(IDS_HISTOGRAM));
    PrepareHistogram();
    UpdateHistogram();
    if (histogramChart() != nullptr) histogramChart()->AutoScaleActiveTrace();
}

// ---------------------------------------------------------------------------
// Window commands without sampling

void ZBasicView::OnWindowImageResults() {
    ResultTables& tables = resultTablesOf(GetDocument());
    if (tables.imageResults == nullptr || tables.imageResults->views().empty()) return;
    if (CFrameWnd* frame = tables.imageResults->views().front()->GetParentFrame()) frame->ActivateFrame();
}

// ---------------------------------------------------------------------------
// The checks of an optical set-up

void ZBasicView::VignetteCheck() {
    ZBasicDoc& doc = GetDocument();
    CZZimage* image = pixelsOf(doc);
    if (image == nullptr) return;
    const int32_t remembered = m_tools.currentDim;
    std::array<int32_t, 2> lines{};
    const std::array<ImageLine, 2> diagonals = vignetteDiagonals(image->width(), image->frameheight());
    for (size_t i = 0; i < lines.size(); ++i) {
        lines[i] = doc.AddDimension(diagonals[i].from, CDimList::line);
        doc.AddDimensionPoint(lines[i], &diagonals[i].to);
    }
    VignetteRowInput row;
    for (size_t i = 0; i < lines.size(); ++i) {
        m_tools.currentDim = lines[i];
        OnWindowGreyLevel();
        SampleProfile(dimAt(doc, lines[i]));
        UpdateProfile();
        // A diagonal without length (an image of 10 pixels or less) has no profile of its own.
        if (greyLevelChart() == nullptr || greyLevelChart()->GetTraceData() == nullptr ||
            m_profile.offsets.count <= 0)
            continue;
        greyLevelChart()->ScrollToStart();
        greyLevelChart()->AutoScaleActiveTrace();
        greyLevelChart()->ShowChartWindow();
        (i == 0 ? row.first : row.second) = profileStats(greyLevelChart()->GetTraceData());
    }
    row.file = doc.m_imagePath;
    row.device = doc.m_captureSource;
    row.captured = doc.m_captureTime;
    row.now = int64_t(std::time(nullptr));
    const std::string text = vignetteRow(row);
    doc.m_notes += text + "\r\n";
    appendVignetteRow(vignetteLogPath(userSettingsOf(doc).record.recorddir), text);
    m_tools.currentDim = remembered;
    doc.SetModifiedFlag();
    update();
    doc.OnEditNotes();
}

void ZBasicView::OnAutoCalibration() {
    // The row under the pointer in the image's own rows: the measurement origin only
    // moves what the readouts show. The document refuses a row outside the image.
    CPoint p = m_pointer;
    ClientToImage(&p);
    GetDocument().AutoCalibrationCheck(p.y);
}
