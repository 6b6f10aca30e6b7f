// The sample conversion loop, built once per copy of the kernels (KernelCopies.h) by
// RawSamples.cpp. No include guard.

namespace VANTREL_KERNEL_COPY {

void samplesToBytes(const uint8_t* __restrict src, uint8_t* __restrict dst, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const unsigned v = unsigned(src[2 * i]) | (unsigned(src[2 * i + 1]) << 8);
        dst[i] = uint8_t(v >> 2);
    }
}

constexpr RawSampleKernels rawSampleTable = {&samplesToBytes};

} // namespace VANTREL_KERNEL_COPY
