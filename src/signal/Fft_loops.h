// The vector transform and the power loops of CFft, built once per copy of the kernels
// (KernelCopies.h) by Fft.cpp, after its FftPlan, splitBin and constants. No include
// guard.

namespace VANTREL_KERNEL_COPY {

typedef double V4 __attribute__((vector_size(32)));

[[gnu::always_inline]] inline void load(V4& v, const double* p) {
    std::memcpy(&v, p, sizeof v);
}
[[gnu::always_inline]] inline void store(double* p, const V4& v) {
    std::memcpy(p, &v, sizeof v);
}

// Legs 0 ... 3 of four butterflies, named one by one so that they stay in registers.
struct Legs {
    V4 r0, r1, r2, r3, i0, i1, i2, i3;
};

// Leg times its twiddle c + i s, as butterfly() does it.
[[gnu::always_inline]] inline void turn(V4& r, V4& i, const double* w) {
    V4 c, s;
    load(c, w);
    load(s, w + 4);
    const V4 xr = r;
    r = xr * c - i * s;
    i = xr * s + i * c;
}

// butterfly() on four lanes; w holds four each of c1 s1 c2 s2 c3 s3.
template <bool Twiddled, bool Scaled>
[[gnu::always_inline]] inline void butterflies(Legs& x, const double* w, double scale) {
    if constexpr (Twiddled) {
        turn(x.r1, x.i1, w);
        turn(x.r2, x.i2, w + 8);
        turn(x.r3, x.i3, w + 16);
    }
    V4 t0r = x.r0 + x.r2, t0i = x.i0 + x.i2;
    V4 t1r = x.r0 - x.r2, t1i = x.i0 - x.i2;
    V4 t2r = x.r1 + x.r3, t2i = x.i1 + x.i3;
    V4 t3r = x.r1 - x.r3, t3i = x.i1 - x.i3;
    if constexpr (Scaled) {
        t0r *= scale, t0i *= scale, t1r *= scale, t1i *= scale;
        t2r *= scale, t2i *= scale, t3r *= scale, t3i *= scale;
    }
    x.r0 = t0r + t2r;
    x.i0 = t0i + t2i;
    x.r2 = t0r - t2r;
    x.i2 = t0i - t2i;
    x.r1 = t1r + t3i;
    x.i1 = t1i - t3r;
    x.r3 = t1r - t3i;
    x.i3 = t1i + t3r;
}

// Inputs of the first stage: four consecutive points from p on, in the lane order
// kLanes gives (the point of each lane, counted from p).
// The caller's separate arrays, the imaginary parts negated for the inverse.
struct SplitSource {
    static constexpr int32_t kLanes[4] = {0, 1, 2, 3};
    const double* re;
    const double* im;
    bool negate;
    [[gnu::always_inline]] void get(int32_t p, V4& r, V4& i) const {
        load(r, re + p);
        load(i, im + p);
        if (negate) i = -i;
    }
};

// Real samples taken in pairs, the first of each the real part. Doubles keep the lanes
// of the halves they are loaded in (points p, p + 2, p + 1, p + 3): a shuffle within
// each half parts real from imaginary, and the first stage stores each lane where its
// point belongs, so no shuffle across the halves is needed.
template <class T> struct PairSource {
    static constexpr bool kHalves = std::is_same_v<T, double>;
    static constexpr int32_t kLanes[4] = {0, kHalves ? 2 : 1, kHalves ? 1 : 2, 3};
    const T* x;
    [[gnu::always_inline]] void get(int32_t p, V4& r, V4& i) const {
        const T* q = x + 2 * p;
        if constexpr (kHalves) {
            V4 a, b;
            load(a, q);
            load(b, q + 4);
            r = __builtin_shufflevector(a, b, 0, 4, 2, 6);
            i = __builtin_shufflevector(a, b, 1, 5, 3, 7);
        } else {
            const double a[4] = {double(q[0]), double(q[2]), double(q[4]), double(q[6])};
            const double b[4] = {double(q[1]), double(q[3]), double(q[5]), double(q[7])};
            load(r, a);
            load(i, b);
        }
    }
};

// y0 ... y3 hold outputs 0 ... 3 of the butterflies of four lanes; lane e goes to
// out[4 g + m] with g = group[e].
[[gnu::always_inline]] inline void storeTransposed(const V4& y0, const V4& y1, const V4& y2, const V4& y3,
                                                   double* out, const int32_t* group) {
    const V4 t0 = __builtin_shufflevector(y0, y1, 0, 4, 2, 6);
    const V4 t1 = __builtin_shufflevector(y0, y1, 1, 5, 3, 7);
    const V4 t2 = __builtin_shufflevector(y2, y3, 0, 4, 2, 6);
    const V4 t3 = __builtin_shufflevector(y2, y3, 1, 5, 3, 7);
    store(out + 4 * group[0], __builtin_shufflevector(t0, t2, 0, 1, 4, 5));
    store(out + 4 * group[1], __builtin_shufflevector(t1, t3, 0, 1, 4, 5));
    store(out + 4 * group[2], __builtin_shufflevector(t0, t2, 2, 3, 6, 7));
    store(out + 4 * group[3], __builtin_shufflevector(t1, t3, 2, 3, 6, 7));
}

// Four groups of the first stage (legs 1 apart, no twiddles). After the digit reversal,
// the group at 4g holds the inputs q + m n/4 (m = 0 ... 3) with q the reversal of g's
// digits, so the groups of q ... q + 3 read the input four consecutive points at a time.
template <class Source>
[[gnu::always_inline]] inline void firstGroups(const Source& in, int32_t q, int32_t quarter,
                                               const int32_t* rev, double* re, double* im) {
    Legs x;
    in.get(q, x.r0, x.i0);
    in.get(q + quarter, x.r1, x.i1);
    in.get(q + 2 * quarter, x.r2, x.i2);
    in.get(q + 3 * quarter, x.r3, x.i3);
    butterflies<false, false>(x, nullptr, 1.0);
    const int32_t* r = rev + q;
    const int32_t group[4] = {r[Source::kLanes[0]], r[Source::kLanes[1]], r[Source::kLanes[2]],
                              r[Source::kLanes[3]]};
    storeTransposed(x.r0, x.r1, x.r2, x.r3, re, group);
    storeTransposed(x.i0, x.i1, x.i2, x.i3, im, group);
}

// The first stage of n >= 16 points into re and im. The groups of q and of q + n/16 are
// neighbours (g and g + 1), so they are taken one after the other: each cache line is
// written whole while it is at hand.
template <class Source>
void firstStage(const Source& in, int32_t quarter, const int32_t* rev, double* re, double* im) {
    const int32_t next = quarter / 4;
    if (next < 4) {
        firstGroups(in, 0, quarter, rev, re, im);
        return;
    }
    for (int32_t t = 0; t < quarter; t += 2 * next)
        for (int32_t q = t; q < t + next; q += 4) {
            firstGroups(in, q, quarter, rev, re, im);
            firstGroups(in, q + next, quarter, rev, re, im);
        }
}

// A later stage, legs l >= 4 apart, from (sr, si) to (dr, di), which may be the same
// arrays: every butterfly reads its legs before it writes them. Negate: the imaginary
// parts leave negated (the last stage of the inverse).
template <bool Scaled, bool Negate>
void laterStage(int32_t n, int32_t l, const double* w, const double* sr, const double* si, double* dr,
                double* di, double scale) {
    for (int32_t k = 0; k < n; k += 4 * l) {
        const double* wj = w;
        for (int32_t j = k; j < k + l; j += 4, wj += 24) {
            Legs x;
            load(x.r0, sr + j), load(x.i0, si + j);
            load(x.r1, sr + j + l), load(x.i1, si + j + l);
            load(x.r2, sr + j + 2 * l), load(x.i2, si + j + 2 * l);
            load(x.r3, sr + j + 3 * l), load(x.i3, si + j + 3 * l);
            butterflies<true, Scaled>(x, wj, scale);
            if constexpr (Negate) x.i0 = -x.i0, x.i1 = -x.i1, x.i2 = -x.i2, x.i3 = -x.i3;
            store(dr + j, x.r0), store(di + j, x.i0);
            store(dr + j + l, x.r1), store(di + j + l, x.i1);
            store(dr + j + 2 * l, x.r2), store(di + j + 2 * l, x.i2);
            store(dr + j + 3 * l, x.r3), store(di + j + 3 * l, x.i3);
        }
    }
}

// The real-signal step fused with the power of bins 0 ... n - 1 (the mirrored half is
// not needed), with hc, hs = cos, sin(pi k / n). Bins k and n - k share their sums and
// differences (the same values, the differences negated), so vectors take four bins from
// each end, the upper ones in reversed lanes; each bin keeps its own twiddles and the
// order of its operations. unscaled: the transform's values lack the forward 1/n, which
// the constants of the step carry instead: a power of two, it gives the same bits (for
// values clear of the subnormal range, as any samples are).
void splitPower(int32_t n, const double* re, const double* im, const double* hc, const double* hs,
                double* out, bool unscaled) {
    const double scale = unscaled ? 1.0 / n : 1.0;
    const double whole = kRealScale * scale, half = kRealHalf * scale;
    const double x0 = (re[0] + im[0]) * whole;
    out[0] = x0 * x0;
    const auto bin = [&](int32_t k) {
        double xr, xi;
        splitBin(n, k, re, im, hc[k], hs[k], xr, xi, half);
        out[k] = xr * xr + xi * xi;
    };
    const int32_t h = n / 2;
    int32_t k = 1;
    for (; k < 4 && k < h; ++k)
        bin(k), bin(n - k);
    for (; k + 4 <= h; k += 4) {
        const int32_t m = n - k - 3; // bins m ... m + 3 mirror k + 3 ... k
        V4 a, ai, b, bi, c, s, cm, sm;
        load(a, re + k);
        load(ai, im + k);
        load(b, re + m);
        load(bi, im + m);
        b = __builtin_shufflevector(b, b, 3, 2, 1, 0);
        bi = __builtin_shufflevector(bi, bi, 3, 2, 1, 0);
        load(c, hc + k);
        load(s, hs + k);
        load(cm, hc + m);
        load(sm, hs + m);
        cm = __builtin_shufflevector(cm, cm, 3, 2, 1, 0);
        sm = __builtin_shufflevector(sm, sm, 3, 2, 1, 0);
        const V4 reS = a + b, reD = a - b;
        const V4 imS = ai + bi, imD = ai - bi;
        const V4 xr = (reS + c * imS - s * reD) * half;
        const V4 xi = (imD - c * reD - s * imS) * half;
        store(out + k, xr * xr + xi * xi);
        // The mirror's differences are -reD and -imD: the same sums, signs moved.
        const V4 mr = (reS + cm * imS + sm * reD) * half;
        const V4 mi = (cm * reD - imD - sm * imS) * half;
        const V4 mp = mr * mr + mi * mi;
        store(out + m, __builtin_shufflevector(mp, mp, 3, 2, 1, 0));
    }
    for (; k <= h; ++k) {
        bin(k);
        if (k != h) bin(n - k);
    }
}

// Sizes whose middle stages run over the whole arrays (2 x 16 KiB at most).
constexpr int32_t kWholeStages = 1024;

// The transform of the points in (any source above) into re and im, which may be the
// source's own arrays. Scaled: the forward transform carries its 1/n (the inverse never
// does).
template <bool Scaled, class Source>
void transformFrom(const FftPlan& p, const Source& in, double* re, double* im, bool inverse) {
    const int32_t n = p.n;
    firstStage(in, n / 4, p.quarterRev, p.workRe, p.workIm);
    // The stages between the first and the last: over the whole arrays while they fit the
    // first-level cache (longer loops), else within quarters of them, all of them on one
    // quarter while it is in that cache, then the next.
    const int32_t quarter = n / 4;
    const int32_t block = n <= kWholeStages ? n : quarter;
    for (int32_t b = 0; b < n; b += block) {
        const double* w = p.twiddles;
        for (int32_t l = 4; l < quarter; w += 6 * l, l *= 4)
            laterStage<false, false>(block, l, w, p.workRe + b, p.workIm + b, p.workRe + b, p.workIm + b,
                                     1.0);
    }
    const double* w = p.twiddles + 2 * (quarter - 4); // after the stages of 4 ... n/16
    const int32_t l = quarter;
    // The forward 1/n rides on the last stage.
    if (inverse)
        laterStage<false, true>(n, l, w, p.workRe, p.workIm, re, im, 1.0);
    else
        laterStage<Scaled, false>(n, l, w, p.workRe, p.workIm, re, im, 1.0 / n);
}

void powerOf(int32_t n, const double* re, const double* im, double* out) {
    for (int32_t k = 0; k < n; ++k)
        out[k] = re[k] * re[k] + im[k] * im[k];
}

// CFft::Transform of n >= 16 points: from (re, im) back into them.
void complexTransform(const FftPlan& p, double* re, double* im, bool inverse) {
    transformFrom<true>(p, SplitSource{re, im, inverse}, re, im, inverse);
}

// The power of bins 0 ... n - 1 of 2n real samples taken in pairs, n >= 16.
template <class T> void realPower(const FftPlan& p, const T* pairs, double* out) {
    // The 1/n goes into the split's constants.
    transformFrom<false>(p, PairSource<T>{pairs}, p.workRe, p.workIm, false);
    splitPower(p.n, p.workRe, p.workIm, p.halfCos, p.halfSin, out, true);
}

constexpr FftKernels kernelTable = {&complexTransform,
                                    {&realPower<int8_t>, &realPower<uint8_t>, &realPower<int16_t>,
                                     &realPower<uint16_t>, &realPower<int32_t>, &realPower<uint32_t>,
                                     &realPower<float>, &realPower<double>},
                                    &powerOf};

} // namespace VANTREL_KERNEL_COPY
