#include "signal/TraceSpans.h"

#include "signal/KernelLoop.h"

namespace {

// The block conversions of the rule, one copy per element type so that each
// gets the hot-loop treatment (the narrowing from double vectorises only with
// AVX2); the results are the rule's.
#define VANTREL_CONVERTERS(T)                                                                                \
    VANTREL_KERNEL_LOOP void toDoubles_##T(const void* p, size_t n, double* out) {                           \
        convertSamples(out, static_cast<const T*>(p), n);                                                    \
    }                                                                                                        \
    VANTREL_KERNEL_LOOP void fromDoubles_##T(void* p, size_t n, const double* in) {                          \
        convertSamples(static_cast<T*>(p), in, n);                                                           \
    }
VANTREL_SAMPLE_TYPES(VANTREL_CONVERTERS)
#undef VANTREL_CONVERTERS

template <class E> struct Converters;
#define VANTREL_CONVERTERS(T)                                                                                \
    template <> struct Converters<T> {                                                                       \
        static constexpr DoubleRing::ToDoubles to = &toDoubles_##T;                                          \
        static constexpr DoubleRing::FromDoubles from = &fromDoubles_##T;                                    \
    };
VANTREL_SAMPLE_TYPES(VANTREL_CONVERTERS)
#undef VANTREL_CONVERTERS

} // namespace

DoubleRing::DoubleRing(const CdataVect& v) : m_vect(const_cast<CdataVect*>(&v)) {
    visitTyped(v, [this](const auto& t) {
        using E = typename std::remove_cvref_t<decltype(t)>::element_type;
        m_toDoubles = Converters<E>::to;
        m_fromDoubles = Converters<E>::from;
        m_doubles = std::is_same_v<E, double>;
    });
}
