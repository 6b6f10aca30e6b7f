// Imports the fuzzer's bytes as a text or binary data file through CDataFormat, with the
// format's settings taken from the first bytes: any element types, header, block size
// and skip (negative and zero among them), byte order, rows and columns. Settings the
// file cannot satisfy must be refused; whatever is imported has the samples asked for,
// binary gives at most one trace, text at most one per column, and then none.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "charts/DataFormat.h"
#include "platform/framework/ArchiveStream.h"
#include "signal/CdataVect.h"
#include "signal/SignalClasses.h"
#include "signal/ZZTrace.h"

namespace {

constexpr size_t kSettingsBytes = 12;

int16_t i16(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        RegisterSignalClasses();
        return true;
    }();
    (void)ready;
    if (size < kSettingsBytes) return 0;

    CDataFormat format;
    const uint8_t mode = data[0];
    format.s.binary = (mode & 1) != 0;
    format.layout.fileType = data[1] % (kDataTypeCount + 1); // one past the last type: refused
    format.outputType = data[2] % (kDataTypeCount + 1);
    format.layout.swapbytes = (data[3] & 1) != 0;
    format.layout.header = i16(data + 4);
    format.layout.blockSize = int8_t(data[6]);
    format.layout.blockSkip = int8_t(data[7]);
    format.layout.points = i16(data + 8);
    format.layout.columns = int8_t(data[10]);
    format.blocks = data[11];

    const std::vector<uint8_t> bytes(data + kSettingsBytes, data + size);
    CMemStream file{std::vector<uint8_t>(bytes)};
    // As the wizard lays out a binary file, when the layout is one the file can hold.
    if (format.s.binary && (mode & 2) != 0 && format.binaryLayoutProblem(bytes.size()).empty())
        format.applyBinaryLayout(bytes.size(), format.layout.points);

    const int asked = format.layout.points;
    const int maxTraces = format.s.binary ? 1 : (format.layout.columns > 0 ? format.layout.columns : 0);
    int traces = 0;
    while (std::unique_ptr<ZZTrace> t{format.Import(file)}) {
        if (++traces > maxTraces) std::abort();
        if (t->data == nullptr || int64_t(t->data->count) != asked) std::abort();
        if (int(t->sampleType()) != format.outputType + 1) std::abort();
        // Every sample is readable.
        double sum = 0.0;
        for (uint32_t k = 0; k < t->data->count; ++k)
            sum += t->data->getValue(k);
        (void)sum;
    }
    if (format.Import(file) != nullptr) std::abort();
    return 0;
}
