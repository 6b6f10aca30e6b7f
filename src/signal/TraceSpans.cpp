/*
 * Gives DoubleRing its conversions to and from doubles. Each copy of the kernels built from
 * TraceSpans_loops.h supplies a SpanKernels table with one pair of functions per sample type. The
 * constructor resolves the vector's element type once and takes that type's pair from the table
 * that spanKernels.get() returns.
 */
#include "signal/TraceSpans.h"

#include "platform/base/KernelDispatch.h"

namespace {

// Entry points of one copy of the kernels: both conversions per element type.
struct SpanKernels {
#define VANTREL_CONVERTERS(T)                                                                                \
    DoubleRing::ToDoubles to_##T;                                                                            \
    DoubleRing::FromDoubles from_##T;
    VANTREL_SAMPLE_TYPES(VANTREL_CONVERTERS)
#undef VANTREL_CONVERTERS
};

#define VANTREL_KERNEL_FILE "signal/TraceSpans_loops.h"
#include "platform/base/KernelCopies.h"

VANTREL_DISPATCHED_KERNEL(spanKernels, SpanKernels, kernelTable, "sample conversion");

// Maps an element type to its two members of a SpanKernels table, so the generic lambda in the
// constructor can select them by type without naming each one.
template <class E> struct Converters;
#define VANTREL_CONVERTERS(T)                                                                                \
    template <> struct Converters<T> {                                                                       \
        static DoubleRing::ToDoubles to(const SpanKernels& k) { return k.to_##T; }                           \
        static DoubleRing::FromDoubles from(const SpanKernels& k) { return k.from_##T; }                     \
    };
VANTREL_SAMPLE_TYPES(VANTREL_CONVERTERS)
#undef VANTREL_CONVERTERS

} // namespace

// For a vector of no element class, visitTyped calls nothing, so both pointers stay null and
// valid() is false. m_doubles is what lets doubleRow hand out rows to be written in place.
DoubleRing::DoubleRing(const CdataVect& v) : m_vect(const_cast<CdataVect*>(&v)) {
    const SpanKernels& kernels = spanKernels.get();
    visitTyped(v, [&](const auto& t) {
        using E = typename std::remove_cvref_t<decltype(t)>::element_type;
        m_toDoubles = Converters<E>::to(kernels);
        m_fromDoubles = Converters<E>::from(kernels);
        m_doubles = std::is_same_v<E, double>;
    });
}
