#pragma once
// An archive over bytes in memory, for records written and read in tests.

#include <cstdint>
#include <vector>

#include "platform/framework/Archive.h"
#include "platform/framework/ArchiveStream.h"

// What f stores, as the bytes of a closed archive.
template <class F> std::vector<uint8_t> storeBytes(F&& f) {
    CMemStream s;
    {
        CArchive ar(s, CArchive::store);
        f(ar);
        ar.Close();
    }
    return s.takeBytes();
}

// f reads from an archive over bytes.
template <class F> decltype(auto) loadBytes(const std::vector<uint8_t>& bytes, F&& f) {
    CMemStream s(bytes);
    CArchive ar(s, CArchive::load);
    return f(ar);
}
