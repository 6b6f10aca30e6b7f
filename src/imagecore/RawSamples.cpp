#include "imagecore/RawSamples.h"

#include <algorithm>
#include <memory>
#include <new>

#include "platform/framework/ArchiveStream.h"
#include "signal/KernelDispatch.h"
#include "signal/KernelLoop.h"

namespace {

struct RawSampleKernels {
    void (*samplesToBytes)(const uint8_t*, uint8_t*, size_t);
};

#define VANTREL_KERNEL_FILE "imagecore/RawSamples_loops.h"
#include "signal/KernelCopies.h"
VANTREL_DISPATCHED_KERNEL(rawSampleKernels, RawSampleKernels, rawSampleTable, "raw samples");

} // namespace

void RawSamplesToBytes(const uint8_t* src, uint8_t* dst, size_t count) {
    rawSampleKernels.get().samplesToBytes(src, dst, count);
}

bool ReadRawRows(CArchiveStream* file, uint8_t* dst, const RawRowsParams& p) {
    if (file == nullptr || p.width < 1) return false;
    if (p.rows == 0) return true;
    const size_t rowBytes = size_t(p.width) * 2;
    const uint64_t rowsPerBlock = std::clamp<uint64_t>(p.blockBytes / rowBytes, 1, p.rows);
    // One block for the whole file, filled straight from the file and converted straight
    // into the rows: no copy and no allocation per frame.
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[rowBytes * size_t(rowsPerBlock)]);
    if (!block) return false;
    const RawSampleKernels& loops = rawSampleKernels.get();
    for (uint64_t r0 = 0; r0 < p.rows; r0 += rowsPerBlock) {
        const size_t rows = size_t(std::min(rowsPerBlock, p.rows - r0));
        if (file->read(block.get(), rowBytes * rows) != rowBytes * rows) return false;
        uint8_t* out = dst + size_t(r0) * p.dstStride;
        if (p.dstStride == size_t(p.width)) {
            loops.samplesToBytes(block.get(), out, size_t(p.width) * rows);
            continue;
        }
        for (size_t r = 0; r < rows; ++r)
            loops.samplesToBytes(block.get() + rowBytes * r, out + p.dstStride * r, size_t(p.width));
    }
    return true;
}
