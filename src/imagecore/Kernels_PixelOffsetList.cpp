#include "imagecore/Kernels_PixelOffsetList.h"

#include <algorithm>
#include <climits>
#include <new>

int32_t* CPixelOffsetList::setSize(int32_t n) {
    if (n <= 0) {
        delete[] offsets;
        offsets = nullptr;
        count = capacity = 0;
        allocated = 0;
        return nullptr;
    }
    const int64_t ints = int64_t(n) * std::max(perEntry, 1);
    if (offsets == nullptr || ints > allocated) {
        int32_t* grown = new (std::nothrow) int32_t[size_t(ints)];
        if (grown == nullptr) return nullptr; // the old array and count stay
        delete[] offsets;
        offsets = grown;
        allocated = ints;
    }
    count = n;
    capacity = n;
    std::fill(offsets, offsets + ints, 0);
    return offsets;
}

void CPixelOffsetList::copyOffset(const CPixelOffsetList* source, int32_t add) {
    if (source == nullptr || source == this) return;
    perEntry = source->perEntry;
    field = source->field;
    if (setSize(source->count) == nullptr || source->offsets == nullptr) return;
    const int64_t ints = int64_t(count) * perEntry;
    for (int64_t i = 0; i < ints; ++i) {
        const int64_t v = int64_t(source->offsets[i]) + add;
        // A sum beyond 32 bits lies outside every buffer: mark it so clamp removes it.
        offsets[i] = (v < INT32_MIN || v > INT32_MAX) ? -1 : int32_t(v);
    }
}

void CPixelOffsetList::clamp(int32_t max) {
    if (offsets == nullptr) return;
    const int64_t ints = int64_t(count) * perEntry;
    for (int64_t i = 0; i < ints; ++i)
        if (offsets[i] < 0 || offsets[i] > max) offsets[i] = 0;
}

// ---------------------------------------------------------------- image side

#include "imagecore/ZZimage.h"
#include "signal/CdataVect.h"

namespace {
// What moves a list's frame offsets into the image's buffer. A field list on a full
// frame keeps the parity of its rows.
int64_t shiftFor(const CZZimage& image, int32_t listField) {
    if (listField != 0 && !image.isField())
        return -int64_t(image.originY() / 2) * 2 * image.stride() -
               int64_t(image.bytesPerPixel()) * image.originX();
    return -(int64_t(image.bytesPerPixel()) * image.originX() + int64_t(image.originY()) * image.stride());
}

// Whether a shifted offset lands on a pixel of the image, not in the padding or beyond.
class PixelBounds {
public:
    explicit PixelBounds(const CZZimage& image)
        : m_stride(image.stride()), m_rowbytes(image.rowBytes()),
          m_end(image.height() > 0 ? (image.height() - 1) * m_stride + m_rowbytes : 0) {}
    bool holds(int32_t entry, int64_t shifted) const {
        return entry != kOutside && shifted >= 0 && shifted < m_end && m_stride > 0 &&
               (shifted % m_stride) < m_rowbytes;
    }

private:
    int64_t m_stride, m_rowbytes, m_end;
};
} // namespace

void CZZimage::rebaseoffsets(const CPixelOffsetList* source, CPixelOffsetList* target) const {
    if (source == nullptr || target == nullptr) return;
    const int64_t add = shiftFor(*this, source->field);
    if (add < INT32_MIN || add > INT32_MAX) {
        // Every offset lands outside this buffer.
        target->copyOffset(source, 0);
        for (int64_t i = 0; i < int64_t(target->count) * target->perEntry; ++i)
            target->offsets[i] = 0;
        return;
    }
    target->copyOffset(source, int32_t(add));
    // A sample marked outside stays outside whatever the shift.
    if (source->offsets != nullptr && target->offsets != nullptr)
        for (int64_t i = 0; i < int64_t(target->count) * target->perEntry; ++i)
            if (source->offsets[i] == kOutside) target->offsets[i] = -1;
    target->clamp(int32_t(std::min<int64_t>(int64_t(m_height) * m_stride - 1, INT32_MAX)));
}

namespace {
// The entries of a list shifted onto an image whose every offset lies on a pixel of
// the image: an entry reaching outside is left out rather than read at offset 0.
void insideEntries(const CZZimage& image, const CPixelOffsetList& source, CPixelOffsetList* out) {
    const int64_t add = shiftFor(image, source.field);
    const PixelBounds bounds(image);
    out->perEntry = source.perEntry;
    out->field = source.field;
    if (out->setSize(source.count) == nullptr || source.offsets == nullptr) {
        out->setSize(0);
        return;
    }
    const int32_t m = source.perEntry;
    int32_t kept = 0;
    for (int32_t i = 0; i < source.count; ++i) {
        bool inside = true;
        const int32_t* from = source.offsets + int64_t(i) * m;
        for (int32_t k = 0; k < m && inside; ++k)
            inside = bounds.holds(from[k], from[k] + add);
        if (!inside) continue;
        int32_t* to = out->offsets + int64_t(kept) * m;
        for (int32_t k = 0; k < m; ++k)
            to[k] = int32_t(from[k] + add);
        ++kept;
    }
    out->count = kept;
}
} // namespace

namespace {
// Whether every entry of a list lands on a pixel of the image as it stands.
bool readsInPlace(const CZZimage& image, const CPixelOffsetList& list) {
    if (list.offsets == nullptr || shiftFor(image, list.field) != 0) return false;
    const PixelBounds bounds(image);
    const int64_t ints = int64_t(list.count) * list.perEntry;
    for (int64_t i = 0; i < ints; ++i)
        if (!bounds.holds(list.offsets[i], list.offsets[i])) return false;
    return true;
}

// The entries of a list the image can read: the list itself when it needs neither a shift
// nor a cut, else the inside entries shifted into a buffer the thread keeps. The live views
// sample every field, so once grown the buffer makes sampling allocate nothing.
PixelOffsets readableEntries(const CZZimage& image, const CPixelOffsetList& list) {
    if (readsInPlace(image, list)) return list.view();
    thread_local CPixelOffsetList shifted;
    insideEntries(image, list, &shifted);
    return shifted.view();
}
} // namespace

void CZZimage::sampleinto(const CPixelOffsetList* list, CdataVect* vector) const {
    if (list == nullptr || vector == nullptr || !hasPixels()) return;
    const PixelOffsets entries = readableEntries(*this, *list);
    if (entries.count > 0) vector->sampleImage(m_pixels, entries);
}

void CZZimage::samplepointsinto(const CPixelOffsetList* list, CdataVect* vector) const {
    if (list == nullptr || vector == nullptr || !hasPixels()) return;
    const PixelOffsets entries = readableEntries(*this, *list);
    if (entries.count > 0) vector->sampleImagePoints(m_pixels, entries);
}

void CZZimage::setpixels(const CPixelOffsetList* list, uint8_t value) {
    if (list == nullptr || !hasPixels() || list->offsets == nullptr) return;
    // Each offset on its own: the inside part of a wide run is painted, nothing else.
    const int64_t add = shiftFor(*this, list->field);
    const PixelBounds bounds(*this);
    const int64_t ints = int64_t(list->count) * list->perEntry;
    for (int64_t i = 0; i < ints; ++i) {
        const int64_t v = list->offsets[i] + add;
        if (bounds.holds(list->offsets[i], v)) m_pixels[v] = value;
    }
}
