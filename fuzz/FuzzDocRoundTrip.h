#pragma once
// What the image-document targets share: a document that loaded without pixels stores,
// loads into a new document of its class and stores again to the same bytes.

#include <cstdint>
#include <vector>

#include "FuzzContext.h"
#include "platform/framework/Archive.h"
#include "platform/framework/ArchiveStream.h"

template <class Doc> std::vector<uint8_t> fuzzStoreDoc(Doc& doc) {
    CMemStream out;
    CArchive ar(out, CArchive::store);
    doc.Serialize(ar);
    ar.Close();
    return out.takeBytes();
}

// Traps when the bytes doc stores do not read back into the same document.
template <class Doc> void fuzzCheckRoundTrip(Doc& doc) {
    if (doc.GetImage() != nullptr) return; // the image's origin would be written
    const std::vector<uint8_t> first = fuzzStoreDoc(doc);
    auto* again = newFuzzDoc<Doc>(); // deletes itself on close
    CMemStream in(first);
    {
        CArchive ar(in, CArchive::load);
        again->Serialize(ar);
    }
    again->m_saveCount = int32_t(uint32_t(doc.m_saveCount) - 1u); // each store counts itself
    if (fuzzStoreDoc(*again) != first) __builtin_trap();
    again->OnCloseDocument();
}
