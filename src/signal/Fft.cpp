#include "signal/Fft.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// Just below sqrt(1/2): the scale of the real-signal step that stored spectra were made with.
constexpr double kRealScale = 0.7071067623730956;
constexpr double kRealHalf = 0.3535533811865478;

// One radix-4 butterfly at x[k], x[k + l], x[k + 2l], x[k + 3l] with the
// twiddles of legs 1 to 3 (none when Plain) and the outputs times scale (when Scaled).
template <bool Plain, bool Scaled>
inline void butterfly(double* re, double* im, int32_t k, int32_t l, double c1, double s1, double c2,
                      double s2, double c3, double s3, double scale) {
    double* const r0 = re + k;
    double* const i0 = im + k;
    const double a0r = r0[0], a0i = i0[0];
    double a1r = r0[l], a1i = i0[l];
    double a2r = r0[2 * l], a2i = i0[2 * l];
    double a3r = r0[3 * l], a3i = i0[3 * l];
    if constexpr (!Plain) {
        const double x1r = a1r, x2r = a2r, x3r = a3r;
        a1r = x1r * c1 - a1i * s1;
        a1i = x1r * s1 + a1i * c1;
        a2r = x2r * c2 - a2i * s2;
        a2i = x2r * s2 + a2i * c2;
        a3r = x3r * c3 - a3i * s3;
        a3i = x3r * s3 + a3i * c3;
    }
    double t0r = a0r + a2r, t0i = a0i + a2i;
    double t1r = a0r - a2r, t1i = a0i - a2i;
    double t2r = a1r + a3r, t2i = a1i + a3i;
    double t3r = a1r - a3r, t3i = a1i - a3i;
    if constexpr (Scaled) {
        t0r *= scale, t0i *= scale, t1r *= scale, t1i *= scale;
        t2r *= scale, t2i *= scale, t3r *= scale, t3i *= scale;
    }
    r0[0] = t0r + t2r;
    i0[0] = t0i + t2i;
    r0[2 * l] = t0r - t2r;
    i0[2 * l] = t0i - t2i;
    r0[l] = t1r + t3i; // t1 - i t3
    i0[l] = t1i - t3r;
    r0[3 * l] = t1r - t3i; // t1 + i t3
    i0[3 * l] = t1i + t3r;
}

// One stage. The twiddles come from packed (c1 s1 c2 s2 c3 s3 per j >= 1, from
// CFft) when given: one stream instead of six strided ones, which at 4096
// points fight the data for the same cache sets.
template <bool Scaled>
void stage(int32_t n, int32_t l, double* re, double* im, const double* sine, const double* cosine,
           const double* packed, double scale) {
    const int32_t span = 4 * l;
    const int32_t r = n / span;
    for (int32_t k = 0; k < n; k += span)
        butterfly<true, Scaled>(re, im, k, l, 0, 0, 0, 0, 0, 0, scale);
    for (int32_t j = 1; j < l; ++j) {
        double c1, s1, c2, s2, c3, s3;
        if (packed) {
            const double* w = packed + 6 * (j - 1);
            c1 = w[0], s1 = w[1], c2 = w[2], s2 = w[3], c3 = w[4], s3 = w[5];
        } else {
            const int32_t t = j * r;
            c1 = cosine[t], s1 = sine[t], c2 = cosine[2 * t], s2 = sine[2 * t], c3 = cosine[3 * t],
            s3 = sine[3 * t];
        }
        for (int32_t k = j; k < n; k += span)
            butterfly<false, Scaled>(re, im, k, l, c1, s1, c2, s2, c3, s3, scale);
    }
}

// The transform with the digit reversal as a list of swaps when there is one
// (none and swapCount < 0: the input is already in digit-reversed order).
void transform(int32_t n, int32_t log4n, double* re, double* im, const double* sine, const double* cosine,
               bool inverse, const int32_t* swaps, int32_t swapCount, const double* packed) {
    if (swapCount < 0) {
        // gathered by the caller
    } else if (swaps) {
        for (int32_t p = 0; p < swapCount; ++p) {
            const int32_t i = swaps[2 * p], j = swaps[2 * p + 1];
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    } else {
        Fft4DigitReverse(n, log4n, re, im);
    }
    if (inverse)
        for (int32_t i = 0; i < n; ++i)
            im[i] = -im[i];
    int32_t l = 1;
    // The packed twiddles of stage s start after those of the stages before it.
    const double* w = packed;
    const auto next = [&](int32_t span) {
        const double* here = w;
        if (w) w += 6 * (span - 1);
        return here;
    };
    // The forward 1/n rides on the last stage instead of a pass of its own.
    for (int32_t s = 1; s < log4n; ++s, l *= 4)
        stage<false>(n, l, re, im, sine, cosine, next(l), 1.0);
    if (inverse) {
        stage<false>(n, l, re, im, sine, cosine, next(l), 1.0);
        for (int32_t i = 0; i < n; ++i)
            im[i] = -im[i];
    } else {
        stage<true>(n, l, re, im, sine, cosine, next(l), 1.0 / n);
    }
}

template <class T> int fromPairs(int32_t n, double* re, double* im, const T* src) {
    for (int32_t i = 0; i < n; ++i) {
        re[i] = src[2 * i];
        im[i] = src[2 * i + 1];
    }
    return 1;
}

inline int32_t reverseDigits(int32_t i, int32_t log4n) {
    int32_t j = 0;
    for (int32_t d = 0; d < log4n; ++d, i >>= 2)
        j = (j << 2) | (i & 3);
    return j;
}

} // namespace

int Fft4DigitReverse(int32_t n, int32_t log4n, double* re, double* im) {
    if (n < 2) return 1;
    for (int32_t i = 1; i < n; ++i) {
        const int32_t j = reverseDigits(i, log4n);
        if (j > i) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    return 1;
}

int Fft4Transform(int32_t n, int32_t log4n, double* re, double* im, const double* sine, const double* cosine,
                  bool inverse) {
    transform(n, log4n, re, im, sine, cosine, inverse, nullptr, 0, nullptr);
    return 1;
}

int Fft4FromBytePairs(int32_t n, double* re, double* im, const uint8_t* src) {
    return fromPairs(n, re, im, src);
}

int Fft4FromShortPairs(int32_t n, double* re, double* im, const int16_t* src) {
    return fromPairs(n, re, im, src);
}

int Fft4FromDoublePairs(int32_t n, double* re, double* im, const double* src) {
    return fromPairs(n, re, im, src);
}

namespace {

// cos and sin of pi k / n: even k from the twiddle tables, odd k from the odd
// tables when there are some.
inline void halfTwiddle(int32_t n, int32_t k, const double* sine, const double* cosine, const double* oddCos,
                        const double* oddSin, double& c, double& s) {
    if ((k & 1) == 0) {
        c = cosine[k / 2];
        s = -sine[k / 2];
    } else if (oddCos) {
        c = oddCos[k / 2];
        s = oddSin[k / 2];
    } else {
        const double a = M_PI * k / n;
        c = std::cos(a);
        s = std::sin(a);
    }
}

// Bin k (1 <= k < n) of the real signal from the packed transform.
inline void splitBin(int32_t n, int32_t k, const double* re, const double* im, double c, double s, double& xr,
                     double& xi) {
    const double reS = re[k] + re[n - k], reD = re[k] - re[n - k];
    const double imS = im[k] + im[n - k], imD = im[k] - im[n - k];
    xr = (reS + c * imS - s * reD) * kRealHalf;
    xi = (imD - c * reD - s * imS) * kRealHalf;
}

} // namespace

int Fft4RealSplit(int32_t n, double* re, double* im, const double* sine, const double* cosine, double* tmpRe,
                  double* tmpIm, const double* oddCos, const double* oddSin) {
    tmpRe[0] = (re[0] + im[0]) * kRealScale;
    tmpIm[0] = 0.0;
    tmpRe[n] = (re[0] - im[0]) * kRealScale;
    tmpIm[n] = 0.0;
    for (int32_t k = 1; k < n; ++k) {
        double c, s, xr, xi;
        halfTwiddle(n, k, sine, cosine, oddCos, oddSin, c, s);
        splitBin(n, k, re, im, c, s, xr, xi);
        tmpRe[k] = xr;
        tmpIm[k] = xi;
        tmpRe[2 * n - k] = xr;
        tmpIm[2 * n - k] = -xi;
    }
    for (int32_t k = 0; k < 2 * n; ++k) {
        re[k] = tmpRe[k];
        im[k] = tmpIm[k];
    }
    return 1;
}

int Fft4Power(int32_t n, const double* re, const double* im, double* out) {
    for (int32_t k = 0; k < n; ++k)
        out[k] = re[k] * re[k] + im[k] * im[k];
    return 1;
}

void Fft4SeparateTwoReal(int32_t n, double* re, double* im, double* re2, double* im2) {
    re2[0] = im[0];
    im2[0] = 0.0;
    im[0] = 0.0;
    const int32_t h = n / 2;
    re2[h] = im[h];
    im2[h] = 0.0;
    im[h] = 0.0;
    for (int32_t k = 1; k < h; ++k) {
        const double rk = re[k], ik = im[k], rn = re[n - k], in = im[n - k];
        re2[k] = (ik + in) / 2;
        im2[k] = (rn - rk) / 2;
        re[k] = (rn + rk) / 2;
        im[k] = (ik - in) / 2;
    }
    for (int32_t k = 1; k < h; ++k) {
        re[n - k] = re[k];
        im[n - k] = -im[k];
        re2[n - k] = re2[k];
        im2[n - k] = -im2[k];
    }
}

void Fft4CrossSpectrum(int32_t n, double* re, double* im, const double* re2, const double* im2) {
    for (int32_t k = 0; k < n; ++k) {
        const int32_t m = k == 0 ? 0 : n - k;
        const double ar = re[k], ai = im[k];
        re[k] = ar * re2[m] - ai * im2[m];
        im[k] = ar * im2[m] + ai * re2[m];
    }
}

void Fft4Magnitude(int32_t n, double* re, const double* im) {
    for (int32_t k = 0; k < n; ++k)
        re[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]);
}

CFft::~CFft() {
    delete[] workBlock;
    delete[] tempRe;
    delete[] tempIm;
    delete[] sine;
    delete[] cosine;
    delete[] oddCos;
    delete[] oddSin;
    delete[] swaps;
    delete[] packed;
    delete[] digitRev;
}

int32_t CFft::SizeToLog4(int32_t size) {
    if (size < 4) return -1;
    if (size > 4096) return -3;
    int32_t log = 0;
    for (int32_t m = 1; m < size; m *= 4)
        ++log;
    return (int32_t(1) << (2 * log)) == size ? log : -2;
}

bool CFft::Init(int32_t size) {
    if (n != 0) {
        std::fprintf(stderr, "this fft already in use!\n");
        return false;
    }
    log4n = SizeToLog4(size);
    if (log4n <= 0) return false;
    // Both work arrays in one block, the imaginary one a cache line off a 4 KiB
    // multiple: at distances of whole pages the eight legs of a butterfly share
    // one set of the first-level cache and the large transforms run twice as long.
    workBlock = new double[4 * size_t(size) + kWorkPad]();
    workRe = workBlock;
    workIm = workBlock + 2 * size_t(size) + kWorkPad;
    digitRev = new int32_t[size_t(size)];
    for (int32_t i = 0; i < size; ++i)
        digitRev[i] = reverseDigits(i, log4n);
    tempRe = new double[2 * size_t(size)]();
    tempIm = new double[2 * size_t(size)]();
    sine = new double[size_t(size)];
    cosine = new double[size_t(size)];
    oddCos = new double[size_t(size) / 2];
    oddSin = new double[size_t(size) / 2];
    packed = new double[2 * size_t(size)];
    swaps = new int32_t[size_t(size)];
    swapCount = 0;
    for (int32_t i = 1; i < size; ++i) {
        const int32_t j = digitRev[i];
        if (j > i) {
            swaps[2 * swapCount] = i;
            swaps[2 * swapCount + 1] = j;
            ++swapCount;
        }
    }
    n = size;
    MakeTables(size);
    return true;
}

int CFft::MakeTables(int32_t size) {
    // pi at single precision and the rotation recurrence: the tables the stored spectra came from.
    const double theta = 3.1415927410125732 / (size / 2);
    const double c1 = std::cos(theta);
    const double s1 = -std::sqrt(1.0 - c1 * c1);
    cosine[0] = 1.0;
    sine[0] = 0.0;
    cosine[1] = c1;
    sine[1] = s1;
    for (int32_t k = 1; k <= size - 2; ++k) {
        cosine[k + 1] = c1 * cosine[k] - s1 * sine[k];
        sine[k + 1] = c1 * sine[k] + s1 * cosine[k];
    }
    if (packed) {
        double* w = packed;
        for (int32_t l = 1; l < size; l *= 4) {
            const int32_t r = size / (4 * l);
            for (int32_t j = 1; j < l; ++j) {
                const int32_t t = j * r;
                *w++ = cosine[t], *w++ = sine[t];
                *w++ = cosine[2 * t], *w++ = sine[2 * t];
                *w++ = cosine[3 * t], *w++ = sine[3 * t];
            }
        }
    }
    if (oddCos && oddSin) {
        for (int32_t m = 0; m < size / 2; ++m) {
            const double a = M_PI * (2 * m + 1) / size;
            oddCos[m] = std::cos(a);
            oddSin[m] = std::sin(a);
        }
    }
    return 1;
}

bool CFft::realPowerFromWork(double* out) {
    transform(n, log4n, workRe, workIm, sine, cosine, false, swaps, swapCount, packed);
    // The real-signal step fused with the power of bins 0 ... n - 1: the mirrored half is not needed.
    const double x0 = (workRe[0] + workIm[0]) * kRealScale;
    out[0] = x0 * x0;
    for (int32_t k = 1; k < n; ++k) {
        double c, s, xr, xi;
        halfTwiddle(n, k, sine, cosine, oddCos, oddSin, c, s);
        splitBin(n, k, workRe, workIm, c, s, xr, xi);
        out[k] = xr * xr + xi * xi;
    }
    return true;
}

bool CFft::RealPowerSpectrum(const double* in, double* out) {
    Fft4FromDoublePairs(n, workRe, workIm, in);
    return realPowerFromWork(out);
}

bool CFft::RealPowerSpectrum(const uint8_t* in, double* out) {
    Fft4FromBytePairs(n, workRe, workIm, in);
    return realPowerFromWork(out);
}

bool CFft::RealPowerSpectrum(const int16_t* in, double* out) {
    Fft4FromShortPairs(n, workRe, workIm, in);
    return realPowerFromWork(out);
}

void CFft::transformVia(double* re, double* im, bool inverse) {
    // Gathered into the work arrays (the digit reversal on the way), transformed
    // there, copied back: the caller's arrays may lie a page multiple apart.
    for (int32_t i = 0; i < n; ++i) {
        workRe[i] = re[digitRev[i]];
        workIm[i] = im[digitRev[i]];
    }
    transform(n, log4n, workRe, workIm, sine, cosine, inverse, nullptr, -1, packed);
    std::copy(workRe, workRe + n, re);
    std::copy(workIm, workIm + n, im);
}

bool CFft::ComplexPowerSpectrum(double* re, double* im, double* out) {
    transformVia(re, im, false);
    Fft4Power(n, re, im, out);
    return true;
}

void CFft::Transform(double* re, double* im, bool inverse) {
    transformVia(re, im, inverse);
}
