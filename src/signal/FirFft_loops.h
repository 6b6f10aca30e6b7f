// The passes of the FFT filter around its transforms, built once per copy of the kernels
// (KernelCopies.h) by FirFft.cpp. No include guard.

namespace VANTREL_KERNEL_COPY {

// dst[i] = src[i] - offset for i < count, zeros up to size. False when a difference is not
// finite or so large that the transform's sums might overflow.
bool centred(double* dst, const double* src, size_t count, double offset, size_t size) {
    constexpr uint64_t kExponent = 0x7ff0000000000000, kLargest = uint64_t(0x7ff - 64) << 52;
    uint64_t tooLarge = 0;
    for (size_t i = 0; i < count; ++i) {
        const double d = src[i] - offset;
        dst[i] = d;
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        tooLarge |= uint64_t((bits & kExponent) > kLargest);
    }
    for (size_t i = count; i < size; ++i)
        dst[i] = 0.0;
    return tooLarge == 0;
}

// (re + i im)[k] times (wr + i wi)[k].
void multiplySpectra(double* re, double* im, const double* wr, const double* wi, size_t n) {
    for (size_t k = 0; k < n; ++k) {
        const double a = re[k], b = im[k];
        re[k] = a * wr[k] - b * wi[k];
        im[k] = a * wi[k] + b * wr[k];
    }
}

void shifted(double* dst, const double* src, size_t count, double add) {
    for (size_t i = 0; i < count; ++i)
        dst[i] = src[i] + add;
}

constexpr FirFftKernels kernelTable = {&centred, &multiplySpectra, &shifted};

} // namespace VANTREL_KERNEL_COPY
