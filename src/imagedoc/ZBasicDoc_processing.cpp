// The image document's own pixel work beside its command families: the undo copy, the apex
// filter and the capillary trace as processing steps, copies of the document into new
// windows, and pictures made from 16-bit data.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "imagedoc/Formatted.h"
#include "imagedoc/ImageProcessing.h"
#include "imagedoc/ProcessingSteps.h"
#include "imagedoc/ZBasicDoc.h"
#include "imagedoc/ZBasicDocSettings.h"
#include "platform/base/Log.h"
#include "platform/base/PathHelpers.h"
#include "platform/framework/Archive.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/Ui.h"
#include "shell/DisplaySettings.h"
#include "shell/DocumentOpeners.h"

using namespace pixelsteps;

namespace {

constexpr unsigned IDS_COPY_OF = 11025;

} // namespace

// Returns null when there is no image template or when the opened document is not a ZBasicDoc;
// otherwise the new window holds the full copy and a title without folders.
ZBasicDoc* openImageCopy(ZBasicDoc& doc, const char* suffix) {
    DocumentOpeners& openers = openersOf(doc);
    if (openers.imageTemplate == nullptr) return nullptr;
    auto* copy = dynamic_cast<ZBasicDoc*>(openers.imageTemplate->OpenDocumentFile(std::string()));
    if (copy == nullptr) return nullptr;
    copy->CopyFrom(&doc);
    copy->DeriveFrom(doc);
    // A recording is titled with its whole path: a title with folders in it is no name to offer.
    std::string title;
    GetNameAfterLast(doc.GetTitle(), title);
    copy->SetTitle(title);
    copy->SetTitleSuffix(suffix);
    // The source's full title goes into the copy's notes, after the line that CopyFrom has already
    // added.
    copy->m_notes += doc.GetTitle();
    return copy;
}

// ---------------------------------------------------------------------------
// Undo

void ZBasicDoc::KeepUndoCopy() {
    // The overlay undo is always reset, even without an image. The undo image is made once and
    // reused, and a failed copy is only logged, so the step that follows still runs.
    m_undoOverlays = UndoOverlays{};
    const CZZimage* image = GetImage();
    if (image == nullptr) return;
    if (!m_undoImage) m_undoImage = std::make_unique<CZZimage>();
    if (!m_undoImage->copy(image)) LogPrintf("no undo copy of the image\n");
}

// ---------------------------------------------------------------------------
// Apex filter and capillary trace

void ZBasicDoc::OnApexFilter() {
    // The filter is run on a view of the image limited to the ROI, inside the shared processing
    // step that takes care of its label and notes.
    processingStep(*this, "filter apex ", [this](ImageProcessing& pixels) {
        pixels.onRoiView([this](CZZimage& view) { ApexFilter(&view); });
    });
}

void ZBasicDoc::TraceCapillary(int32_t x, int32_t y) {
    CZZimage* image = pixelsOf(*this);
    if (image == nullptr) return;
    TraceSettings trace;
    loadSettings(traceSettingsTable(), trace);
    CWaitCursor wait;
    ImageProcessing pixels(*image, m_roi);
    const std::optional<CPoint> seed = pixels.traceSeed(x, y);
    // Without a seed the method returns before the undo copy, so neither the image nor the
    // document is marked as changed.
    if (!seed) return;
    KeepUndoCopy();
    pixels.traceCapillary(*seed, trace);
    m_imageNeedsWriting = 1;
    SetModifiedFlag();
    UpdateAllViews(nullptr);
}

// ---------------------------------------------------------------------------
// Copies and new windows

void ZBasicDoc::CopyFrom(ZBasicDoc* source) {
    if (source == nullptr || source == this) return;
    // The source is stored to a memory stream before this document is cleared, and this document
    // then loads from that stream. A null source or a copy onto itself is refused.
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
    // The pixels are copied directly, apart from the serialized data.
    if (const CZZimage* pixels = source->GetImage()) {
        if (!m_image) m_image = std::make_unique<CZZimage>();
        if (!m_image->copy(pixels))
            LogPrintf("copy of %s: no memory for the image\n", source->GetTitle().c_str());
    }
    SetModifiedFlag();
    m_imageNeedsWriting = 1;
    // The copy has no image file of its own, so its pixels are written to a new file when it is
    // saved.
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

// ---------------------------------------------------------------------------
// Pictures made from 16-bit data

void ZBasicDoc::SetImageFrom16Bit(const uint16_t* data, int32_t width, int32_t height, double factor) {
    if (data == nullptr || width <= 0 || height <= 0) return;
    // An existing image is reused, so only the first call creates it at width by height; if the
    // new image gets no pixels, it is dropped and nothing is shown.
    if (!m_image) {
        m_image = std::make_unique<CZZimage>(width, height, -1, 0, ZZ_GREY);
        if (!m_image->hasPixels()) {
            LogPrintf("no memory for a %ix%i image\n", width, height);
            m_image.reset();
            return;
        }
    }
    // The pixel count is worked out in size_t: for 50000 by 50000 the product, 2,500,000,000,
    // would not fit in int32_t.
    m_image->fromu16(std::span<const uint16_t>(data, size_t(width) * size_t(height)), width, factor);
    // Palette -1 shows the pixels as they are, with the display contrast taken from the display
    // settings.
    m_image->setpalette(-1, displayOf(*this).displayContrast);
    m_imageNeedsWriting = 1;
    UpdateAllViews(nullptr);
}
