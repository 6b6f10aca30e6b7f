#include "imagecore/RawSamples.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/base/KernelDispatch.h"
#include "platform/base/KernelLoop.h"
#include "platform/framework/ArchiveStream.h"

namespace {

struct RawSampleKernels {
    void (*samplesToBytes)(const uint8_t*, uint8_t*, size_t);
};

#define VANTREL_KERNEL_FILE "imagecore/RawSamples_loops.h"
#include "platform/base/KernelCopies.h"
VANTREL_DISPATCHED_KERNEL(rawSampleKernels, RawSampleKernels, rawSampleTable, "raw samples");

} // namespace

void RawSamplesToBytes(const uint8_t* src, uint8_t* dst, size_t count) {
    rawSampleKernels.get().samplesToBytes(src, dst, count);
}

namespace {

// count samples from src into the rows at dst from row `row`, sample `col` on; every row
// touched is cleared past its width (the padding of the stride).
void convertIntoRows(const RawSampleKernels& loops, const uint8_t* src, uint8_t* dst, const RawRowsParams& p,
                     uint64_t row, size_t count) {
    const size_t width = size_t(p.width);
    if (p.dstStride == width) {
        loops.samplesToBytes(src, dst + size_t(row) * width, count);
        return;
    }
    for (; count > 0; ++row) {
        const size_t n = std::min(count, width);
        uint8_t* out = dst + size_t(row) * p.dstStride;
        loops.samplesToBytes(src, out, n);
        std::memset(out + n, 0, p.dstStride - n);
        src += 2 * n;
        count -= n;
    }
}

} // namespace

bool ReadRawRows(CArchiveStream* file, uint8_t* dst, const RawRowsParams& p) {
    if (file == nullptr || p.width < 1 || p.dstStride < size_t(p.width)) return false;
    if (p.rows == 0) return true;
    const size_t rowBytes = size_t(p.width) * 2;
    const uint64_t rowsPerBlock = std::clamp<uint64_t>(p.blockBytes / rowBytes, 1, p.rows);
    // What the file does not hold reads as 0: the rows are written once, never cleared first.
    const auto clearFrom = [&](uint64_t row) {
        std::memset(dst + size_t(row) * p.dstStride, 0, size_t(p.rows - row) * p.dstStride);
    };
    // One block for the whole file, filled straight from the file and converted straight
    // into the rows: no copy and no allocation per frame.
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[rowBytes * size_t(rowsPerBlock)]);
    if (!block) {
        clearFrom(0);
        return false;
    }
    const RawSampleKernels& loops = rawSampleKernels.get();
    for (uint64_t r0 = 0; r0 < p.rows; r0 += rowsPerBlock) {
        const size_t rows = size_t(std::min(rowsPerBlock, p.rows - r0));
        const size_t got = file->read(block.get(), rowBytes * rows);
        const size_t samples = std::min(got, rowBytes * rows) / 2;
        convertIntoRows(loops, block.get(), dst, p, r0, samples);
        if (samples < size_t(p.width) * rows) {
            // The row the file ended in keeps the samples it had, cleared past them.
            const uint64_t partial = r0 + samples / size_t(p.width);
            const size_t done = samples % size_t(p.width);
            uint8_t* tail = dst + size_t(partial) * p.dstStride;
            std::memset(tail + done, 0, p.dstStride - done);
            if (partial + 1 < p.rows) clearFrom(partial + 1);
            return false;
        }
    }
    return true;
}
