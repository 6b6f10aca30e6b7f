// The Gaussian blur's passes, built once per copy of the kernels (KernelCopies.h) by
// Kernels_WindowFilters.cpp. No include guard.

namespace VANTREL_KERNEL_COPY {
// A sum's level as a byte, or as a float for the ring of the vertical pass. Truncating
// before clamping gives the same level as clamping first for every sum the blur makes
// (they stay within 0 ... 256), and it vectorises to a conversion and a saturating pack
// where a float clamp becomes compares and blends.
template <class Out> inline Out truncTo(float v) {
    return Out(std::clamp(int32_t(v), 0, 255));
}

// The blur sums run over whole rows, one tap at a time, so that they vectorise; every
// output still sees k[0]*f[i], then the tail term, then k[j]*(f[i+j] + f[i-j]) for
// j = 1, 2, ... in that order, which keeps the float result of the tap-by-tap rule.
void scaleRow(float* __restrict acc, const float* a, float k, int32_t len) {
    for (int32_t x = 0; x < len; ++x)
        acc[x] = k * a[x];
}
void addScaledRow(float* __restrict acc, const float* a, float k, int32_t len) {
    for (int32_t x = 0; x < len; ++x)
        acc[x] += k * a[x];
}
void addPairRow(float* __restrict acc, const float* a, const float* b, float k, int32_t len) {
    for (int32_t x = 0; x < len; ++x)
        acc[x] += k * (a[x] + b[x]);
}
void bytesToFloats(float* __restrict f, const uint8_t* __restrict p, int32_t len) {
    for (int32_t x = 0; x < len; ++x)
        f[x] = p[x];
}
// Each sum truncated to its byte: into the image, or as a float into the ring of the
// vertical pass, which then sees exactly the bytes the horizontal pass would have written.
template <class Out> void truncateRow(Out* __restrict p, const float* __restrict f, int32_t len) {
    for (int32_t x = 0; x < len; ++x)
        p[x] = truncTo<Out>(f[x]);
}

// One output of a line near its ends, by the same rule and order as blurOutput.
uint8_t blurSample(const float* f, int32_t i, int32_t L, const std::vector<float>& k,
                   const std::vector<float>& t) {
    const int32_t n = int32_t(k.size());
    float acc = k[0] * f[i];
    if (i < n)
        acc += t[size_t(i)] * f[0];
    else if (i >= L - n)
        acc += t[size_t(L - 1 - i)] * f[L - 1];
    for (int32_t j = 1; j < n; ++j) {
        if (i - j < 0)
            acc += k[size_t(j)] * f[i + j];
        else if (i + j >= L)
            acc += k[size_t(j)] * f[i - j];
        else
            acc += k[size_t(j)] * (f[i + j] + f[i - j]);
    }
    return truncTo<uint8_t>(acc);
}

// The same sum for outputs with every tap inside, all taps in one pass and straight to
// bytes; centre[x], plus[j][x] and minus[j][x] are the samples at offsets 0, +j and -j.
template <int N, class Out>
void blurInterior(Out* __restrict dst, const float* centre, const float* const* plus,
                  const float* const* minus, const float* k, int32_t len) {
    const float* a[N];
    const float* b[N];
    float kk[N];
    for (int32_t j = 0; j < N; ++j)
        a[j] = plus[j], b[j] = minus[j], kk[j] = k[j];
    for (int32_t x = 0; x < len; ++x) {
        float acc = kk[0] * centre[x];
#pragma GCC unroll 16
        for (int32_t j = 1; j < N; ++j)
            acc += kk[j] * (a[j][x] + b[j][x]);
        dst[x] = truncTo<Out>(acc);
    }
}

// False when n has no one-pass version; the caller then sums tap by tap.
template <int N = 2, class Out>
bool blurInteriorFor(int32_t n, Out* dst, const float* centre, const float* const* plus,
                     const float* const* minus, const float* k, int32_t len) {
    if constexpr (N > 16)
        return false;
    else {
        if (n != N) return blurInteriorFor<N + 1>(n, dst, centre, plus, minus, k, len);
        blurInterior<N>(dst, centre, plus, minus, k, len);
        return true;
    }
}

// Two neighbouring output rows of the vertical pass at once, each summed as blurInterior
// does; they share all but two of their input lines, which halves the loads. lines[0 ...
// 2N) are the rows from N - 1 above the first output to N below it.
template <int N>
void blurInteriorPair(uint8_t* __restrict first, uint8_t* __restrict second, const float* const* lines,
                      const float* k, int32_t len) {
    const float* l[2 * N];
    float kk[N];
    for (int32_t j = 0; j < 2 * N; ++j)
        l[j] = lines[j];
    for (int32_t j = 0; j < N; ++j)
        kk[j] = k[j];
    for (int32_t x = 0; x < len; ++x) {
        float a = kk[0] * l[N - 1][x];
        float b = kk[0] * l[N][x];
#pragma GCC unroll 16
        for (int32_t j = 1; j < N; ++j) {
            a += kk[j] * (l[N - 1 + j][x] + l[N - 1 - j][x]);
            b += kk[j] * (l[N + j][x] + l[N - j][x]);
        }
        first[x] = truncTo<uint8_t>(a);
        second[x] = truncTo<uint8_t>(b);
    }
}

template <int N = 2>
bool blurInteriorPairFor(int32_t n, uint8_t* first, uint8_t* second, const float* const* lines,
                         const float* k, int32_t len) {
    if constexpr (N > 16)
        return false;
    else {
        if (n != N) return blurInteriorPairFor<N + 1>(n, first, second, lines, k, len);
        blurInteriorPair<N>(first, second, lines, k, len);
        return true;
    }
}

// Output i of a line of length L (n <= i < L - n is the caller's) from the rows or
// samples that row(r) gives; taps beyond an end take the end's value through the tail
// weight t, which the terms missing on that side would otherwise carry.
template <class Row>
void blurOutput(float* acc, int32_t i, int32_t L, const std::vector<float>& k, const std::vector<float>& t,
                Row row, int32_t len) {
    const int32_t n = int32_t(k.size());
    scaleRow(acc, row(i), k[0], len);
    if (i < n)
        addScaledRow(acc, row(0), t[size_t(i)], len);
    else if (i >= L - n)
        addScaledRow(acc, row(L - 1), t[size_t(L - 1 - i)], len);
    for (int32_t j = 1; j < n; ++j) {
        // A missing term adds 0.0f to a non-negative sample, which leaves it as it is.
        if (i - j < 0)
            addScaledRow(acc, row(i + j), k[size_t(j)], len);
        else if (i + j >= L)
            addScaledRow(acc, row(i - j), k[size_t(j)], len);
        else
            addPairRow(acc, row(i + j), row(i - j), k[size_t(j)], len);
    }
}

// Both passes of the blur with the kernel k (k[0] the centre) and the tail weights t.
void blurPasses(CZZimage& image, const std::vector<float>& k, const std::vector<float>& t) {
    const auto row = [&](int32_t y) { return image.row(y); };
    const int32_t n = int32_t(k.size());
    const int32_t w = image.width(), h = image.height();
    const bool rows = n < w / 2, columns = n < h / 2;
    // Row y blurred along itself into dst: the image's own row, or a line of the ring.
    std::vector<float> f(static_cast<size_t>(w)), out(static_cast<size_t>(w));
    std::vector<const float*> hplus(static_cast<size_t>(n)), hminus(static_cast<size_t>(n));
    const auto blurRow = [&](int32_t y, auto* dst) {
        bytesToFloats(f.data(), row(y), w);
        for (int32_t i = 0; i < n; ++i)
            dst[i] = blurSample(f.data(), i, w, k, t);
        for (int32_t i = w - n; i < w; ++i)
            dst[i] = blurSample(f.data(), i, w, k, t);
        // Interior samples all at once, as shifted copies of the line.
        for (int32_t j = 0; j < n; ++j)
            hplus[size_t(j)] = f.data() + n + j, hminus[size_t(j)] = f.data() + n - j;
        if (blurInteriorFor(n, dst + n, f.data() + n, hplus.data(), hminus.data(), k.data(), w - 2 * n))
            return;
        scaleRow(out.data() + n, f.data() + n, k[0], w - 2 * n);
        for (int32_t j = 1; j < n; ++j)
            addPairRow(out.data() + n, f.data() + n + j, f.data() + n - j, k[size_t(j)], w - 2 * n);
        truncateRow(dst + n, out.data() + n, w - 2 * n);
    };
    if (!columns) {
        if (rows)
            for (int32_t y = 0; y < h; ++y)
                blurRow(y, row(y));
        return;
    }
    // Whole rows at a time; a ring keeps the 2n rows around the output rows, blurred along
    // themselves when the rows are blurred, as they were before any output row overwrote
    // them: row r enters before rows r - n and r - n + 1 are written. The ring's lines lie a
    // little more than a row apart, so the lines one output reads do not share cache sets.
    const int32_t ringRows = 2 * n;
    const size_t lineFloats = size_t(w) + 16;
    std::vector<float> ring(size_t(ringRows) * lineFloats);
    std::vector<const float*> lines(static_cast<size_t>(ringRows)), plus(static_cast<size_t>(n)),
        minus(static_cast<size_t>(n));
    auto line = [&](int32_t r) { return ring.data() + size_t(r % ringRows) * lineFloats; };
    int32_t entered = 0;
    const auto enterTo = [&](int32_t last) {
        for (; entered <= last && entered < h; ++entered) {
            // The next row is fetched meanwhile: its first touch would stall the conversion.
            if (entered + 1 < h)
                for (int32_t x = 0; x < w; x += 64)
                    __builtin_prefetch(row(entered + 1) + x);
            if (rows)
                blurRow(entered, line(entered));
            else
                bytesToFloats(line(entered), row(entered), w);
        }
    };
    for (int32_t i = 0; i < h;) {
        if (i >= n && i + 1 < h - n) {
            enterTo(i + n);
            for (int32_t j = 0; j < ringRows; ++j)
                lines[size_t(j)] = line(i - n + 1 + j);
            if (blurInteriorPairFor(n, row(i), row(i + 1), lines.data(), k.data(), w)) {
                i += 2;
                continue;
            }
        }
        enterTo(i + n - 1);
        if (i >= n && i < h - n) {
            for (int32_t j = 0; j < n; ++j)
                plus[size_t(j)] = line(i + j), minus[size_t(j)] = line(i - j);
            if (blurInteriorFor(n, row(i), line(i), plus.data(), minus.data(), k.data(), w)) {
                ++i;
                continue;
            }
        }
        blurOutput(out.data(), i, h, k, t, line, w);
        truncateRow(row(i), out.data(), w);
        ++i;
    }
}

constexpr GaussianKernels gaussianTable = {&blurPasses};

} // namespace VANTREL_KERNEL_COPY
