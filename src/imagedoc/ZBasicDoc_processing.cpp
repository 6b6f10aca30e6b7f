// The image document's pixel commands: each keeps a one-step undo copy, works on the ROI
// (the whole image without one), logs itself in the notes and marks the image for writing.
// Also Undo/Redo, the commands that open a derived picture in a new window, and the minima.

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <utility>

#include "imagecore/ZZchildimage.h"
#include "imagedoc/ProcessDlgs.h"
#include "imagedoc/ZBasicDoc.h"
#include "platform/base/Log.h"
#include "platform/framework/Archive.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/Ui.h"
#include "shell/InputDlg.h"
#include "shell/TemplateTable.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"

namespace {

constexpr unsigned IDS_BRIGHT_CONTRAST_NOTE = 11010;
constexpr unsigned IDS_COPY_OF = 11025;
constexpr unsigned IDS_EQUALISE = 11026;
constexpr unsigned IDS_WINDOW_FILTER_NOTE = 11034;
constexpr unsigned IDS_IMAGE_FILTER = 11037;
constexpr unsigned IDS_INVERT = 11045;
constexpr unsigned IDS_SIMPLE_THRESHOLD = 11106;

std::string formatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out;
    if (n > 0) {
        out.resize(size_t(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(size_t(n));
    }
    va_end(again);
    return out;
}

// The pixels a command may change; null, and the command does nothing, without them.
CZZimage* pixelsOf(ZBasicDoc& doc) {
    CZZimage* image = doc.GetImage();
    return image != nullptr && image->hasPixels() ? image : nullptr;
}

ProcessingSettings storedSettings() {
    ProcessingSettings s;
    loadSettings(processingSettingsTable(), s);
    return s;
}

// The end of every pixel step: the note with the ROI text, the flags, the views.
void finishStep(ZBasicDoc& doc, const std::string& note) {
    doc.m_notes += note;
    doc.EndNoteLine();
    doc.m_imageNeedsWriting = 1;
    doc.SetModifiedFlag();
    doc.UpdateAllViews(nullptr);
}

// The processing step around an operation on the whole image (which takes the ROI itself).
template <class Op> void processingStep(ZBasicDoc& doc, const std::string& note, Op op) {
    CZZimage* image = pixelsOf(doc);
    if (image == nullptr) return;
    CWaitCursor wait;
    doc.KeepUndoCopy();
    op(*image);
    finishStep(doc, note);
}

// The processing step around an operation that works on a whole image: it gets a view over the ROI.
template <class Op> void childStep(ZBasicDoc& doc, const std::string& note, Op op) {
    processingStep(doc, note, [&](CZZimage& image) {
        const std::unique_ptr<CZZchildimage> child = image.childROI(doc.m_roi);
        if (child) op(*child);
    });
}

// The stored window size, asked for unless a batch runs, and written back; nullopt on Cancel.
std::optional<int32_t> askWindowSize(int ProcessingSettings::*member) {
    ProcessingSettings s = storedSettings();
    int32_t size = s.*member;
    if (!theBatchMode) {
        CFilterWindowDlg dlg;
        dlg.m_size = size;
        if (ui().DoModal(dlg) != IDOK) return std::nullopt;
        size = dlg.m_size;
    }
    s.*member = size;
    saveSettingRows(processingSettingsTable(), s, {member});
    return size;
}

// The undo copy holds the pixels before the step: the window filters read it instead of
// copying the image once more.
CZZimage* filterSource(CZZimage& image, CZZimage* undo) {
    const bool same = undo != nullptr && undo->hasPixels() && undo->width() == image.width() &&
                      undo->height() == image.height() && undo->colourMode() == image.colourMode();
    return same ? undo : &image;
}

// A prompt preset with the stored text; whichever button closes it, the text is kept.
std::string promptStored(const char* prompt, std::string ProcessingSettings::*member) {
    ProcessingSettings s = storedSettings();
    CInputDlg dlg;
    dlg.m_prompt = prompt;
    dlg.m_value = s.*member;
    dlg.DoModal();
    s.*member = dlg.m_value;
    saveSettingRows(processingSettingsTable(), s, {member});
    return dlg.m_value;
}

// The leading whole number of a text, 0 when there is none; clamped, where atoi would overflow.
int32_t leadingInt(const std::string& text) {
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    return int32_t(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

int32_t promptStoredInt(const char* prompt, std::string ProcessingSettings::*member) {
    return leadingInt(promptStored(prompt, member));
}

// A window size below one pixel finds nothing sensible; the user is told.
bool windowSizeAccepted(int32_t width, int32_t height) {
    if (width >= 1 && height >= 1) return true;
    const std::string text =
        formatted("The minima window must be at least 1 x 1 pixels; %i x %i was given. Nothing was searched.",
                  width, height);
    LogPrintf("find minima refused: window %i x %i\n", width, height);
    ui().MessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

std::vector<uint8_t> storeLists(ZBasicDoc& doc) {
    CMemStream bytes;
    CArchive ar(bytes, CArchive::store);
    for (int32_t i = 0; i < ZBasicDoc::kListCount; ++i)
        doc.List(i).Serialize(ar);
    ar.Close();
    return bytes.takeBytes();
}

void loadLists(ZBasicDoc& doc, std::vector<uint8_t> bytes) {
    CMemStream in(std::move(bytes));
    CArchive ar(in, CArchive::load);
    try {
        for (int32_t i = 0; i < ZBasicDoc::kListCount; ++i)
            doc.List(i).Serialize(ar);
    } catch (const CArchiveException& e) {
        // The bytes are the document's own; a failure here is a fault worth a log line.
        LogPrintf("undo of the dimension lists failed: %s\n", e.what());
    }
}

} // namespace

ZBasicDoc* openImageCopy(ZBasicDoc& doc, const char* suffix) {
    if (theImageTemplate == nullptr) return nullptr;
    auto* copy = dynamic_cast<ZBasicDoc*>(theImageTemplate->OpenDocumentFile(std::string()));
    if (copy == nullptr) return nullptr;
    copy->CopyFrom(&doc);
    copy->SetTitle(doc.GetTitle());
    copy->SetTitleSuffix(suffix);
    copy->m_notes += doc.GetTitle();
    return copy;
}

// ---------------------------------------------------------------------------
// Undo

void ZBasicDoc::KeepUndoCopy() {
    m_undoOverlays = UndoOverlays{};
    const CZZimage* image = GetImage();
    if (image == nullptr) return;
    if (!m_undoImage) m_undoImage = std::make_unique<CZZimage>();
    if (!m_undoImage->copy(image)) LogPrintf("no undo copy of the image\n");
}

void ZBasicDoc::OnEditUndo() {
    CZZimage* image = pixelsOf(*this);
    if (image == nullptr || !m_undoImage || !m_undoImage->hasPixels()) return;
    CZZimage held;
    if (!held.copy(image) || !image->copy(m_undoImage.get()) || !m_undoImage->copy(&held)) {
        LogPrintf("undo failed: no memory for the swap\n");
        return;
    }
    // The swap may change the size or the colour mode: the display colours are rebuilt.
    image->setpalette(-1);
    if (m_undoOverlays.held) {
        std::swap(magx, m_undoOverlays.magx);
        std::swap(magy, m_undoOverlays.magy);
        std::vector<uint8_t> now = storeLists(*this);
        loadLists(*this, std::move(m_undoOverlays.lists));
        m_undoOverlays.lists = std::move(now);
    }
    m_notes += "undo\r\n";
    m_imageNeedsWriting = 1;
    SetModifiedFlag();
    UpdateAllViews(nullptr);
}

void ZBasicDoc::OnUpdateEditUndo(CCmdUI* cmd) {
    cmd->Enable(pixelsOf(*this) != nullptr && m_undoImage && m_undoImage->hasPixels());
}

// ---------------------------------------------------------------------------
// Point operations and filters

void ZBasicDoc::OnEditEqualise() {
    processingStep(*this, LoadStringText(IDS_EQUALISE), [&](CZZimage& image) { image.equalise(m_roi); });
}

void ZBasicDoc::OnApexFilter() {
    childStep(*this, "filter apex ", [&](CZZimage& child) { ApexFilter(&child); });
}

void ZBasicDoc::OnEditNegative() {
    processingStep(*this, LoadStringText(IDS_INVERT), [&](CZZimage& image) { image.negativeROI(m_roi); });
}

void ZBasicDoc::OnFilterLowPass() {
    if (pixelsOf(*this) == nullptr) return;
    const std::optional<int32_t> size = askWindowSize(&ProcessingSettings::wlpf);
    if (!size) return;
    // Both window filters log themselves with the same words.
    processingStep(*this, formatted(LoadStringText(IDS_WINDOW_FILTER_NOTE).c_str(), *size, *size),
                   [&](CZZimage& image) {
                       image.windowfilter(false, filterSource(image, m_undoImage.get()), m_roi, *size);
                   });
}

void ZBasicDoc::OnFilterHighPass() {
    if (pixelsOf(*this) == nullptr) return;
    const std::optional<int32_t> size = askWindowSize(&ProcessingSettings::whpf);
    if (!size) return;
    processingStep(*this, formatted(LoadStringText(IDS_WINDOW_FILTER_NOTE).c_str(), *size, *size),
                   [&](CZZimage& image) {
                       image.windowfilter(true, filterSource(image, m_undoImage.get()), m_roi, *size);
                   });
}

void ZBasicDoc::OnFilterLaplacian() {
    childStep(*this, "Laplacian", [](CZZimage& child) { child.laplacian(); });
}

void ZBasicDoc::OnFilterCustom() {
    if (pixelsOf(*this) == nullptr) return;
    ProcessingSettings s = storedSettings();
    CCustomFilterDlg dlg;
    dlg.SetFrom(s);
    if (ui().DoModal(dlg) != IDOK) return;
    childStep(*this, "custom filter",
              [&](CZZimage& child) { child.customfilter(dlg.m_weights, dlg.m_factor, dlg.m_offset); });
    dlg.WriteTo(&s);
    using P = ProcessingSettings;
    saveSettingRows(processingSettingsTable(), s,
                    {&P::custom0, &P::custom1, &P::custom2, &P::custom3, &P::custom4, &P::custom5,
                     &P::custom6, &P::custom7, &P::custom8, &P::customfactor, &P::customoffset});
}

void ZBasicDoc::OnFilterBlur() {
    if (pixelsOf(*this) == nullptr) return;
    const std::string text = promptStored("sigma ", &ProcessingSettings::blurSigma);
    // strtod where atof would overflow; the kernel grows with sigma, so an absurd sigma blurs nothing.
    const double value = std::strtod(text.c_str(), nullptr);
    const float sigma = std::isfinite(value) && std::fabs(value) < 1e6 ? float(value) : 0.0f;
    childStep(*this, "blur sigma " + text, [sigma](CZZimage& child) { child.blur(sigma); });
}

void ZBasicDoc::OnFilterModifiedLaplacian() {
    childStep(*this, "ML", [](CZZimage& child) { child.modifiedlaplacian(); });
}

void ZBasicDoc::OnFilterSumModifiedLaplacian() {
    if (pixelsOf(*this) == nullptr) return;
    const std::optional<int32_t> size = askWindowSize(&ProcessingSettings::wsml);
    if (!size) return;
    childStep(*this, formatted("SML w=%i\r\n", *size),
              [&](CZZimage& child) { child.summodifiedlaplacian(*size); });
}

void ZBasicDoc::OnFilterL3() {
    childStep(*this, "L3", [](CZZimage& child) { child.lulul3(); });
}

void ZBasicDoc::OnFilterU3() {
    childStep(*this, "U3", [](CZZimage& child) { child.luluu3(); });
}

void ZBasicDoc::OnFilterMlulu() {
    childStep(*this, "MLULU", [](CZZimage& child) { child.mlulu(); });
}

void ZBasicDoc::OnFilterMin3x3() {
    childStep(*this, "min3x3", [](CZZimage& child) { child.min3x3(); });
}

void ZBasicDoc::OnEditSimpleThreshold() {
    CZZimage* image = pixelsOf(*this);
    if (image == nullptr || views().empty()) return;
    ProcessingSettings s = storedSettings();
    CLevelDlg dlg;
    dlg.m_level = s.simpleimagethreshold;
    dlg.m_maximum = 255;
    dlg.m_image = image;
    dlg.m_redraw = [this] { UpdateAllViews(nullptr); };
    int answer;
    {
        CWaitCursor wait;
        dlg.Init();
        answer = ui().DoModal(dlg);
    }
    if (answer == IDOK) {
        s.simpleimagethreshold = dlg.m_level;
        saveSettingRows(processingSettingsTable(), s, {&ProcessingSettings::simpleimagethreshold});
        processingStep(*this, LoadStringText(IDS_SIMPLE_THRESHOLD),
                       [&](CZZimage& target) { target.thresholdROI(m_roi, dlg.m_level); });
    }
    // Rebuilt from the document's palette: the preview's red goes.
    if (image->paletteIndex() != m_paletteIndex)
        image->setpalette(m_paletteIndex);
    else
        image->setpalette(-1);
    UpdateAllViews(nullptr);
}

void ZBasicDoc::OnEditAdjustBrightness() {
    CZZimage* image = pixelsOf(*this);
    if (image == nullptr) return;
    CZZimage backup;
    if (!backup.copy(image)) {
        LogPrintf("brightness/contrast: no memory for the backup\n");
        return;
    }
    if (views().empty()) return;
    CBrightContrastDlg dlg;
    dlg.m_source = &backup;
    dlg.m_target = image;
    dlg.m_roi = m_roi;
    dlg.m_redraw = [this] { UpdateAllViews(nullptr); };
    dlg.Init();
    if (ui().DoModal(dlg) == IDOK) {
        m_undoOverlays = UndoOverlays{};
        if (!m_undoImage) m_undoImage = std::make_unique<CZZimage>();
        m_undoImage->copy(&backup);
        finishStep(*this,
                   formatted(LoadStringText(IDS_BRIGHT_CONTRAST_NOTE).c_str(), dlg.m_gain, dlg.m_offset));
        return;
    }
    image->copy(&backup);
    UpdateAllViews(nullptr);
}

// ---------------------------------------------------------------------------
// Grey, subtract, bin

void ZBasicDoc::OnEditConvertToGrey() {
    CZZimage* image = pixelsOf(*this);
    if (image == nullptr || image->colourMode() != ZZ_BAYER) return;
    KeepUndoCopy();
    image->bayertogrey();
    m_notes += "convert to grey\r\n";
    // The grey pixels differ from the Bayer file.
    m_imageNeedsWriting = 1;
    SetModifiedFlag();
    // Two changes of palette rebuild the display for the new colour mode.
    SetPalette(1);
    SetPalette(0);
}

void ZBasicDoc::OnUpdateEditConvertToGrey(CCmdUI* cmd) {
    const CZZimage* image = pixelsOf(*this);
    cmd->Enable(image != nullptr && image->colourMode() == ZZ_BAYER);
}

void ZBasicDoc::OnEditSubtractImage() {
    CZZimage* image = pixelsOf(*this);
    if (image == nullptr) return;
    std::string path;
    if (!PromptForFile(GetPathName().c_str(), &path, false, IDS_IMAGE_FILTER)) return;
    CZZimage other;
    if (!other.load(path, 0, 0, 0, 0)) {
        LogPrintf("subtract: %s not loaded\n", path.c_str());
        return;
    }
    if (other.width() != image->width() || other.height() != image->height()) {
        LogPrintf("subtract: %s is %ix%i, the image %ix%i; nothing subtracted\n", path.c_str(), other.width(),
                  other.height(), image->width(), image->height());
        ui().MessageBox(
            formatted("%s is %i x %i pixels and this image %i x %i. Only an image of the same size "
                      "can be subtracted; nothing was changed.",
                      path.c_str(), other.width(), other.height(), image->width(), image->height()),
            MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CWaitCursor wait;
    KeepUndoCopy();
    image->subtract(&other, 0);
    m_notes += path + " subracted \r\n";
    SetModifiedFlag();
    m_imageNeedsWriting = 1;
    UpdateAllViews(nullptr);
}

void ZBasicDoc::OnEditBin() {
    CZZimage* image = pixelsOf(*this);
    if (image == nullptr) return;
    CWaitCursor wait;
    KeepUndoCopy();
    if (!m_undoImage || !m_undoImage->hasPixels()) return;
    // Undo must give back the calibration and the dimensions with the full-size pixels.
    m_undoOverlays.held = true;
    m_undoOverlays.magx = magx;
    m_undoOverlays.magy = magy;
    m_undoOverlays.lists = storeLists(*this);
    image->binfrom(m_undoImage.get());
    image->setpalette(-1);
    m_notes += "binned\r\n";
    magx *= 2;
    magy *= 2;
    for (int32_t i = 0; i < kListCount; ++i)
        List(i).ScaleAll(1, 2);
    m_imageNeedsWriting = 1;
    SetModifiedFlag();
    UpdateAllViews(nullptr);
}

// ---------------------------------------------------------------------------
// Copies and new windows

void ZBasicDoc::CopyFrom(ZBasicDoc* source) {
    if (source == nullptr || source == this) return;
    CMemStream bytes;
    {
        CArchive ar(bytes, CArchive::store);
        source->Serialize(ar);
        ar.Close();
    }
    DeleteContents();
    bytes.rewind();
    try {
        CArchive ar(bytes, CArchive::load);
        Serialize(ar);
    } catch (const CArchiveException& e) {
        LogPrintf("copy of %s incomplete: %s\n", source->GetTitle().c_str(), e.what());
    }
    if (const CZZimage* pixels = source->GetImage()) {
        if (!m_image) m_image = std::make_unique<CZZimage>();
        if (!m_image->copy(pixels))
            LogPrintf("copy of %s: no memory for the image\n", source->GetTitle().c_str());
    }
    SetModifiedFlag();
    m_imageNeedsWriting = 1;
    SetImagePath("");
    m_notes += formatted(LoadStringText(IDS_COPY_OF).c_str(), source->GetTitle().c_str());
}

void ZBasicDoc::OnEditDuplicateImage() {
    ZBasicDoc* copy = openImageCopy(*this, "-copy");
    if (copy == nullptr) return;
    copy->m_imageNeedsWriting = 1;
    copy->SetModifiedFlag();
    copy->UpdateAllViews(nullptr);
}

void ZBasicDoc::OnFind8Regions() {
    ZBasicDoc* copy = openImageCopy(*this, "-8region");
    if (copy == nullptr) return;
    CWaitCursor wait;
    const CZZimage* image = pixelsOf(*this);
    CZZimage* labels = copy->GetImage();
    if (image != nullptr && labels != nullptr) {
        labels->find8regions(image);
        copy->m_notes += "find 8 regions\r\n";
    }
    copy->m_imageNeedsWriting = 1;
    copy->SetModifiedFlag();
    copy->UpdateAllViews(nullptr);
}

void ZBasicDoc::OnWalkToMinima() {
    ZBasicDoc* copy = openImageCopy(*this, "-walk2min");
    if (copy == nullptr) return;
    copy->m_imageOrigin = CPoint(0, 0);
    CZZimage* path = copy->GetImage();
    if (path != nullptr) {
        path->setOrigin(0, 0);
        path->setframeoriginy(0);
    }
    const CZZimage* image = pixelsOf(*this);
    if (image == nullptr || path == nullptr) return;
    CInputDlg askX;
    askX.m_prompt = "start at x=";
    if (askX.DoModal() != IDOK) return;
    CInputDlg askY;
    askY.m_prompt = "start at y=";
    if (askY.DoModal() != IDOK) return;
    const int32_t x = leadingInt(askX.m_value);
    const int32_t y = leadingInt(askY.m_value);
    if (x < 0 || y < 0 || x >= image->width() || y >= image->height()) {
        LogPrintf("walk to minima refused: start (%i,%i) outside %ix%i\n", x, y, image->width(),
                  image->height());
        ui().MessageBox(formatted("The start point (%i, %i) lies outside the image (%i x %i pixels).", x, y,
                                  image->width(), image->height()),
                        MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const int32_t steps = image->walk2minima8(x, y, path);
    copy->m_notes += formatted("walk2minima8 from (%i,%i) took %i steps\r\n", x, y, steps);
    copy->SetModifiedFlag();
    copy->UpdateAllViews(nullptr);
}

namespace {

// Both minima searches: a child over the ROI, the current list refilled with the minima
// in image coordinates. search runs on the child and returns the note.
template <class Search> void findMinima(ZBasicDoc& doc, Search search) {
    CZZimage* image = pixelsOf(doc);
    if (image == nullptr || theImageTemplate == nullptr) return;
    const std::unique_ptr<CZZchildimage> child = image->childROI(doc.m_roi);
    if (!child) return;
    const std::optional<std::string> note = search(*child);
    if (!note) return;
    doc.m_notes += *note;
    doc.EndNoteLine();
    // The finders work in the child's own pixels.
    if (!doc.m_roi.IsRectEmpty()) doc.CurrentList().OffsetAll(CSize(child->originX(), child->frameoriginy()));
    doc.SetModifiedFlag();
    doc.UpdateAllViews(nullptr);
}

} // namespace

void ZBasicDoc::OnFindMinimaWindow() {
    findMinima(*this, [&](CZZimage& child) -> std::optional<std::string> {
        const int32_t threshold = promptStoredInt("threshold", &ProcessingSettings::minimaThreshold);
        const int32_t width = promptStoredInt("window width", &ProcessingSettings::minimaWidth);
        const int32_t height = promptStoredInt("window height", &ProcessingSettings::minimaHeight);
        if (!windowSizeAccepted(width, height)) return std::nullopt;
        CurrentList().RemoveAll();
        CWaitCursor wait;
        child.findminima(&CurrentList(), width, height, threshold, nullptr, nullptr);
        return formatted(" found %li minima. w=%i h=%i, t=%i", long(CurrentList().GetCount()), width, height,
                         threshold);
    });
}

void ZBasicDoc::OnFindMinimaTolerance() {
    findMinima(*this, [&](CZZimage& child) -> std::optional<std::string> {
        const int32_t threshold = promptStoredInt("threshold", &ProcessingSettings::minimaThreshold);
        const int32_t tolerance = promptStoredInt("tolerance", &ProcessingSettings::minimaTolerance);
        CurrentList().RemoveAll();
        CWaitCursor wait;
        child.findminima8(&CurrentList(), threshold, tolerance, nullptr, nullptr);
        return formatted(" found %li minima. t=%i, tol=%i", long(CurrentList().GetCount()), threshold,
                         tolerance);
    });
}

// ---------------------------------------------------------------------------
// Pictures made from 16-bit data

void ZBasicDoc::SetImageFrom16Bit(const uint16_t* data, int32_t width, int32_t height, double factor) {
    if (data == nullptr || width <= 0 || height <= 0) return;
    if (!m_image) {
        m_image = std::make_unique<CZZimage>(width, height, -1, 0, ZZ_GREY);
        if (!m_image->hasPixels()) {
            LogPrintf("no memory for a %ix%i image\n", width, height);
            m_image.reset();
            return;
        }
    }
    m_image->fromu16(std::span<const uint16_t>(data, size_t(width) * size_t(height)), width, factor);
    m_image->setpalette(-1);
    m_imageNeedsWriting = 1;
    UpdateAllViews(nullptr);
}
