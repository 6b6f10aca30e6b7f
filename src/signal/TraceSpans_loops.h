// The block conversions of DoubleRing, built once per copy of the kernels
// (KernelCopies.h) by TraceSpans.cpp. No include guard.

namespace VANTREL_KERNEL_COPY {

// One copy per element type, with the rule's loop inlined so that it takes this copy's
// instructions (the narrowing from double vectorises only with AVX2); the results are
// the rule's.
#define VANTREL_CONVERTERS(T)                                                                                \
    [[gnu::flatten]] void toDoubles_##T(const void* p, size_t n, double* out) {                              \
        convertSamples(out, static_cast<const T*>(p), n);                                                    \
    }                                                                                                        \
    [[gnu::flatten]] void fromDoubles_##T(void* p, size_t n, const double* in) {                             \
        convertSamples(static_cast<T*>(p), in, n);                                                           \
    }
VANTREL_SAMPLE_TYPES(VANTREL_CONVERTERS)
#undef VANTREL_CONVERTERS

#define VANTREL_CONVERTERS(T) &toDoubles_##T, &fromDoubles_##T,
constexpr SpanKernels kernelTable = {VANTREL_SAMPLE_TYPES(VANTREL_CONVERTERS)};
#undef VANTREL_CONVERTERS

} // namespace VANTREL_KERNEL_COPY
