// The row loops of the window filter, built once per copy of the kernels
// (KernelCopies.h) by Kernels_WindowFilters.cpp. No include guard.

namespace VANTREL_KERNEL_COPY {

void addBytes(uint32_t* __restrict sum, const uint8_t* __restrict p, int32_t len) {
    for (int32_t x = 0; x < len; ++x)
        sum[x] += p[x];
}
void subtractBytes(uint32_t* __restrict sum, const uint8_t* __restrict p, int32_t len) {
    for (int32_t x = 0; x < len; ++x)
        sum[x] -= p[x];
}

// Window sums s[x] from prefix sums of the column sums, and the filtered pixel for a
// count that is the same along the run; unsigned differences stay exact even when the
// prefix wraps.
void meanRun(uint8_t* __restrict dst, const uint32_t* hi, const uint32_t* lo, Divider div, int32_t len) {
    for (int32_t x = 0; x < len; ++x) {
        const uint32_t q = uint32_t((uint64_t(hi[x] - lo[x]) * div.m) >> div.k);
        dst[x] = uint8_t(q); // a mean of bytes is a byte
    }
}
void highpassRun(uint8_t* __restrict dst, const uint8_t* __restrict src, const uint32_t* hi,
                 const uint32_t* lo, Divider div, int32_t len) {
    for (int32_t x = 0; x < len; ++x) {
        const uint32_t p = src[x];
        const int32_t q = int32_t((uint64_t(hi[x] - lo[x] - p) * div.m) >> div.k);
        const int32_t v = int32_t(p) - q + 128;
        dst[x] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

constexpr WindowMeanKernels windowMeanTable = {&addBytes, &subtractBytes, &meanRun, &highpassRun};

} // namespace VANTREL_KERNEL_COPY
