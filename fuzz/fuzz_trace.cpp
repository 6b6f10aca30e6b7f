// Loads a data vector and a trace from the fuzzer's bytes, each through its
// class record as documents hold them. Every failure must be a
// CArchiveException; whatever loads is stored again, must load back to the
// same bytes, and is deleted without leaks (LeakSanitizer) or double deletes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "FuzzBackReferences.h"
#include "platform/framework/Archive.h"
#include "signal/CTrace.h"
#include "signal/CdataVect.h"
#include "signal/SignalClasses.h"
#include "signal/ZZTrace.h"

namespace {

std::vector<uint8_t> store(const CObject* obj) {
    CMemStream out;
    CArchive ar(out, CArchive::store);
    ar.WriteObject(obj);
    ar.Close();
    return out.bytes();
}

// Reads one object of the expected class; null when the bytes are no such object.
std::unique_ptr<CObject> load(const std::vector<uint8_t>& bytes, const CRuntimeClass* expected) {
    CMemStream in(bytes);
    CArchive ar(in, CArchive::load);
    try {
        return std::unique_ptr<CObject>(ar.ReadObject(expected));
    } catch (const CArchiveException&) {
        return nullptr;
    }
}

// What loads must store and load back to the same bytes.
void roundTrip(const CObject* obj, const CRuntimeClass* expected) {
    if (!obj) return;
    const std::vector<uint8_t> first = store(obj);
    std::unique_ptr<CObject> again = load(first, expected);
    if (!again || store(again.get()) != first) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        RegisterSignalClasses();
        return true;
    }();
    (void)ready;

    const std::vector<uint8_t> bytes(data, data + size);
    std::unique_ptr<CObject> vect = load(bytes, RUNTIME_CLASS(CdataVect));
    roundTrip(vect.get(), RUNTIME_CLASS(CdataVect));
    std::unique_ptr<CObject> trace = load(bytes, RUNTIME_CLASS(ZZTrace));
    roundTrip(trace.get(), RUNTIME_CLASS(ZZTrace));

    // A vector followed by a trace in one archive, each taken by its reader: the
    // trace may refer back to the vector, which it must not take.
    CMemStream in(bytes);
    CArchive ar(in, CArchive::load);
    std::unique_ptr<CObject> first, second;
    try {
        first.reset(ar.readOwned(RUNTIME_CLASS(CdataVect)));
        second.reset(ar.readOwned(RUNTIME_CLASS(ZZTrace)));
    } catch (const CArchiveException&) {
    }
    return 0;
}
