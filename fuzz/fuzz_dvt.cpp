// Opens the fuzzer's bytes as a video document (".dvt") through the document, as
// File > Open does, and closes it. A damaged file is refused; a movie it names that is
// not there fails the open quietly; nothing may crash, leak or be deleted twice. A
// document that opens stores and loads back to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "FuzzBackReferences.h"
#include "FuzzContext.h"
#include "FuzzDocRoundTrip.h"
#include "FuzzTempFolder.h"
#include "video/DynaCapDoc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzTempFolder("fuzz_dvt").file("in.dvt");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    auto* doc = newFuzzDoc<CDynaCapDoc>(); // deletes itself on close
    doc->m_quiet = 1;                      // a missing movie or image fails the open without asking
    if (doc->OnOpenDocument(path)) {
        // Every rate a document keeps survives the divisions made with it.
        if (!(doc->m_fps > 0.0) || doc->m_frameInterval < 0) __builtin_trap();
        fuzzCheckRoundTrip(*doc);
    }
    doc->OnCloseDocument();
    unlink(path.c_str());
    return 0;
}
