// The capillary commands of the image document: each gathers its parameters, lets
// CapillaryFinder do the work, then marks, redraws and tells the user. Also the processing
// parameters and the measurement row of the image results.

#include <cstdio>
#include <memory>
#include <optional>

#include "imagecore/ZZimage.h"
#include "imagedoc/CapillaryFinder.h"
#include "imagedoc/DimSettings.h"
#include "imagedoc/ProcessDlgs.h"
#include "imagedoc/ResultRows.h"
#include "imagedoc/ZBasicDoc.h"
#include "imagedoc/ZBasicDocSettings.h"
#include "platform/base/Log.h"
#include "platform/framework/Ui.h"
#include "platform/profile/ProfileIni.h"
#include "shell/ResultDoc.h"
#include "shell/ResultTables.h"
#include "shell/UserSettings.h"

namespace {

// The apex kernel is read from the settings for each command, never written; the rest is
// what the last document opened loaded.
CapillarySearchParameters storedSearchParameters(const CDocument& doc) {
    CapillarySearchParameters p;
    p.find = userSettingsOf(doc).capillaryFind;
    loadSettings(apexFilterSettingsTable(), p.apex);
    p.maxCount = ZBasicDoc::kMaxCapillaries;
    return p;
}

} // namespace

void ZBasicDoc::ApexFilter(CZZimage* image) {
    if (image == nullptr) return;
    CWaitCursor wait;
    CapillaryFinder(*this, storedSearchParameters(*this)).apexFilter(*image);
}

int32_t ZBasicDoc::FindCapillaries(CZZimage* image, CRect rect) {
    CWaitCursor wait;
    if (image == nullptr) return 0;
    const std::optional<CapillarySearchResult> found =
        CapillaryFinder(*this, storedSearchParameters(*this)).find(*image, rect);
    if (!found) return 0;
    m_capillaryCapacityReached = found->capReached;
    return found->count;
}

void ZBasicDoc::NoteCapillaryDensity(int32_t count, int32_t width, int32_t height) {
    CapillaryFinder(*this, CapillarySearchParameters{}).noteDensity(count, width, height);
}

void ZBasicDoc::RunFindCapillaries() {
    CWaitCursor wait;
    const TwoStepWork steps = FindCapillariesInSteps();
    steps.work();
    steps.then();
}

TwoStepWork ZBasicDoc::FindCapillariesInSteps() {
    struct Search {
        bool hasImage = false, copied = false;
        // The search changes the pixels it works on: it gets a copy, let go once searched.
        std::unique_ptr<CZZimage> copy;
        CRect rect;
        CapillarySearchParameters parameters;
        std::optional<CapillarySearchFindings> found;
    };
    auto search = std::make_shared<Search>();
    if (CZZimage* image = GetImage(); image != nullptr && image->hasPixels()) {
        search->hasImage = true;
        search->copy = std::make_unique<CZZimage>();
        search->copied = search->copy->copy(image);
        if (!search->copied) search->copy.reset();
        search->rect = m_roi;
        search->parameters = storedSearchParameters(*this);
    }
    auto work = [search] {
        if (!search->copied) return;
        search->found = searchCapillaries(*search->copy, search->rect, search->parameters);
        search->copy.reset();
    };
    auto then = [this, search] {
        if (search->hasImage && !search->copied) {
            LogPrintf("find capillaries: no memory for a copy of %s\n", GetTitle().c_str());
            ui().MessageBox("There is not enough memory to search this image for capillaries.",
                            MB_OK | MB_ICONEXCLAMATION);
        }
        bool changed = false;
        if (search->found) {
            const CapillarySearchResult marked =
                CapillaryFinder(*this, search->parameters).mark(*search->found);
            m_capillaryCapacityReached = marked.capReached;
            changed = marked.changed;
        }
        // A search that leaves the document as it was does not mark it modified.
        if (changed) SetModifiedFlag();
        UpdateAllViews(nullptr);
        return changed;
    };
    return {work, then};
}

bool ZBasicDoc::CapillariesMarked() {
    return isCapillaryDensity(m_result) && circlesIn(CurrentList(), measuredRect(*this)) > 0;
}

void ZBasicDoc::OnEditFindCapillaries() {
    m_capillaryCapacityReached = false;
    if (CZZimage* image = GetImage(); image != nullptr && image->hasPixels()) {
        const CRect rect = measuredRect(*this);
        // Circles already in the list are counted again, not searched for twice.
        const int32_t marked = CurrentList().CountInROI(rect, false);
        if (marked > 0) {
            NoteCapillaryDensity(marked, rect.Width(), rect.Height());
            SetModifiedFlag();
        } else {
            RunFindCapillaries();
        }
    }
    std::string shown = m_result;
    if (m_capillaryCapacityReached) {
        char line[128];
        std::snprintf(line, sizeof line, "\nThe search stopped at %i capillaries; there may be more.",
                      int(kMaxCapillaries));
        shown += line;
    }
    ui().MessageBox(shown, MB_OK);
}

void ZBasicDoc::OnEditThresholdCapillaries() {
    ZBasicDoc* copy = openImageCopy(*this, "-capillaries");
    if (copy == nullptr) return;
    if (CZZimage* image = copy->GetImage(); image != nullptr && image->hasPixels())
        copy->FindCapillaries(image, m_roi);
    copy->m_imageNeedsWriting = 1;
    copy->SetModifiedFlag();
    copy->UpdateAllViews(nullptr);
}

void ZBasicDoc::OnEditThresholdPreprocess() {
    ZBasicDoc* copy = openImageCopy(*this, "-preprocess");
    if (copy == nullptr) return;
    CWaitCursor wait;
    if (CZZimage* image = copy->GetImage(); image != nullptr && image->hasPixels()) {
        image->equalise(m_roi);
        image->capillarypreprocess(m_roi, userSettingsOf(*this).capillaryFind);
        image->equalise(m_roi);
        copy->OnApexFilter();
        image->equalise(m_roi);
    }
    copy->m_imageNeedsWriting = 1;
    copy->SetModifiedFlag();
    copy->UpdateAllViews(nullptr);
}

void ZBasicDoc::OnProcessingParameters() {
    CProcessingParametersDlg dlg;
    CapillaryFindArgs& args = userSettingsOf(*this).capillaryFind;
    dlg.m_args = args;
    if (ui().DoModal(dlg) != IDOK) return;
    args = dlg.m_args;
    using A = CapillaryFindArgs;
    saveSettingRows(capillaryFindSettingsTable(), args,
                    {&A::uw1, &A::uw2, &A::w3, &A::w4, &A::umax, &A::umin});
}

void ZBasicDoc::OnImageMeasurements() {
    CWaitCursor wait;
    ResultTables& tables = resultTablesOf(*this);
    // Each curve goes to the program log while the setting asks for it.
    TortuositySettings& shared = userSettingsOf(*this).tortuosity;
    TortuositySettings tortuosity = shared;
    tortuosity.log = readSetting(theProfile, "tortuosity", "log", SettingRule::plain, 0) != 0;
    fileResultRow(
        tables.imageResults, [&tables] { tables.OpenImageResults(); }, imageResultColumns(),
        imageMeasurementRow(*this, tortuosity), *this);
    // The row leaves the program's switch off, so the dimension list logs no curves after it.
    shared.log = false;
}
