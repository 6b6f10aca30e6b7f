// The products of the sliding correlogram, built once per copy of the kernels
// (KernelCopies.h) by Correlogram.cpp. No include guard.

namespace VANTREL_KERNEL_COPY {

// Four lags a vector in the AVX2 copy, two in the default one (a build without AVX
// keeps four-lane vectors in memory).
#if VANTREL_KERNEL_COPY_AVX2
typedef double DotLanes __attribute__((vector_size(32)));
#else
typedef double DotLanes __attribute__((vector_size(16)));
#endif
constexpr int32_t kDotLanes = int32_t(sizeof(DotLanes) / sizeof(double));

[[gnu::always_inline]] inline DotLanes loadLanes(const double* p) {
    DotLanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// out[j] = dot(x, y + k0 + j, n) for Groups vectors of lags from k0 on, side by side in
// registers. Each lag keeps dot's four sums, one for every fourth product, added in
// the same order and joined as dot joins them, so every value has dot's bits.
template <int Groups>
[[gnu::always_inline]] inline void dotBlock(const double* x, const double* y, int32_t n, double* out) {
    DotLanes s0[Groups] = {}, s1[Groups] = {}, s2[Groups] = {}, s3[Groups] = {};
    // w[o] holds the lanes at y + i + o; four of them are new each step, the others
    // are the last step's moved down, which halves the loads.
    constexpr int kSpan = 4 + (Groups - 1) * kDotLanes, kKept = kSpan - 4;
    DotLanes w[kSpan];
    for (int o = 0; o < kKept; ++o)
        w[o] = loadLanes(y + o);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        for (int o = kKept; o < kSpan; ++o)
            w[o] = loadLanes(y + i + o);
        const double x0 = x[i], x1 = x[i + 1], x2 = x[i + 2], x3 = x[i + 3];
        for (int g = 0; g < Groups; ++g) {
            const DotLanes* p = w + g * kDotLanes;
            s0[g] += p[0] * x0;
            s1[g] += p[1] * x1;
            s2[g] += p[2] * x2;
            s3[g] += p[3] * x3;
        }
        for (int o = 0; o < kKept; ++o)
            w[o] = w[o + 4];
    }
    for (; i < n; ++i)
        for (int g = 0; g < Groups; ++g)
            s0[g] += loadLanes(y + i + g * kDotLanes) * x[i];
    for (int g = 0; g < Groups; ++g) {
        const DotLanes v = (s0[g] + s1[g]) + (s2[g] + s3[g]);
        std::memcpy(out + g * kDotLanes, &v, sizeof v);
    }
}

void slidingDots(const double* x, const double* y, int32_t n, int32_t lags, double* out) {
    // Eight vectors of sums leave half the registers for the loads.
    constexpr int kGroups = 2;
    constexpr int32_t kBlock = kGroups * kDotLanes;
    int32_t k = 0;
    for (; k + kBlock <= lags; k += kBlock)
        dotBlock<kGroups>(x, y + k, n, out + k);
    for (; k + kDotLanes <= lags; k += kDotLanes)
        dotBlock<1>(x, y + k, n, out + k);
    for (; k < lags; ++k)
        out[k] = correlogramsums::dot(x, y + k, n);
}

void slidingValues(const double* x, const double* y, int32_t n, int32_t k0, int32_t lags, SlidingSums& s,
                   double* out) {
    slidingDots(x, y + k0, n, lags, out);
    // Sy and Syy lag by lag, one chain each; the values then take all lanes at once.
    double sy[kSlidingChunk], syy[kSlidingChunk];
    double a = s.sy, b = s.syy;
    for (int32_t j = 0; j < lags; ++j) {
        const int32_t k = k0 + j;
        if (k > 0) {
            const double oldV = y[k - 1], newV = y[k - 1 + n];
            a += newV - oldV;
            b += newV * newV - oldV * oldV;
        }
        sy[j] = a;
        syy[j] = b;
    }
    s.sy = a;
    s.syy = b;
    const double dn = n, sx = s.sx, sxx = s.sxx;
    for (int32_t j = 0; j < lags; ++j)
        out[j] = correlationValue(dn, sx, sy[j], sxx, syy[j], out[j]);
}

constexpr CorrelogramKernels kernelTable = {&slidingDots, &slidingValues};

} // namespace VANTREL_KERNEL_COPY
