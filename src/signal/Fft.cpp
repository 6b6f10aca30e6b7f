#include "signal/Fft.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/base/KernelDispatch.h"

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

// One stage over the caller's tables (r: the table stride of the stage).
template <bool Scaled>
void stage(int32_t n, int32_t l, double* re, double* im, const double* sine, const double* cosine,
           double scale) {
    const int32_t span = 4 * l;
    const int32_t r = n / span;
    for (int32_t k = 0; k < n; k += span)
        butterfly<true, Scaled>(re, im, k, l, 0, 0, 0, 0, 0, 0, scale);
    for (int32_t j = 1; j < l; ++j) {
        const int32_t t = j * r;
        const double c1 = cosine[t], s1 = sine[t], c2 = cosine[2 * t], s2 = sine[2 * t], c3 = cosine[3 * t],
                     s3 = sine[3 * t];
        for (int32_t k = j; k < n; k += span)
            butterfly<false, Scaled>(re, im, k, l, c1, s1, c2, s2, c3, s3, scale);
    }
}

// The transform one butterfly at a time, straight from the tables: the free routine's,
// and CFft's for 4 points.
void transform(int32_t n, int32_t log4n, double* re, double* im, const double* sine, const double* cosine,
               bool inverse) {
    Fft4DigitReverse(n, log4n, re, im);
    if (inverse)
        for (int32_t i = 0; i < n; ++i)
            im[i] = -im[i];
    int32_t l = 1;
    // The forward 1/n rides on the last stage instead of a pass of its own.
    for (int32_t s = 1; s < log4n; ++s, l *= 4)
        stage<false>(n, l, re, im, sine, cosine, 1.0);
    if (inverse) {
        stage<false>(n, l, re, im, sine, cosine, 1.0);
        for (int32_t i = 0; i < n; ++i)
            im[i] = -im[i];
    } else {
        stage<true>(n, l, re, im, sine, cosine, 1.0 / n);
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
    transform(n, log4n, re, im, sine, cosine, inverse);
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

// Bin k (1 <= k < n) of the real signal from the packed transform, with c, s = cos, sin(pi k / n);
// half: kRealHalf, times what the transform still lacks of its scale.
inline void splitBin(int32_t n, int32_t k, const double* re, const double* im, double c, double s, double& xr,
                     double& xi, double half = kRealHalf) {
    const double reS = re[k] + re[n - k], reD = re[k] - re[n - k];
    const double imS = im[k] + im[n - k], imD = im[k] - im[n - k];
    xr = (reS + c * imS - s * reD) * half;
    xi = (imD - c * reD - s * imS) * half;
}

} // namespace

int Fft4RealSplit(int32_t n, double* re, double* im, const double* sine, const double* cosine, double* tmpRe,
                  double* tmpIm) {
    tmpRe[0] = (re[0] + im[0]) * kRealScale;
    tmpIm[0] = 0.0;
    tmpRe[n] = (re[0] - im[0]) * kRealScale;
    tmpIm[n] = 0.0;
    const auto put = [&](int32_t k, double c, double s) {
        double xr, xi;
        splitBin(n, k, re, im, c, s, xr, xi);
        tmpRe[k] = xr;
        tmpIm[k] = xi;
        tmpRe[2 * n - k] = xr;
        tmpIm[2 * n - k] = -xi;
    };
    // Even bins take their twiddles from the tables, odd ones evaluate them.
    for (int32_t k = 2; k < n; k += 2)
        put(k, cosine[k / 2], -sine[k / 2]);
    for (int32_t k = 1; k < n; k += 2) {
        const double a = M_PI * k / n;
        put(k, std::cos(a), std::sin(a));
    }
    for (int32_t k = 0; k < 2 * n; ++k) {
        re[k] = tmpRe[k];
        im[k] = tmpIm[k];
    }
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

// ---------------------------------------------------------------- the vector transform
//
// CFft runs the same butterflies as the transform above, four side by side in a vector
// (j, j + 1, j + 2, j + 3 of one group), with the same operations in the same order, so
// the results are the same bits; only the butterflies with j = 0, which the scalar code
// leaves unmultiplied, are multiplied by 1 + 0i, which can change nothing but the sign
// of a zero. The first stage reads its legs where the digit reversal would have put
// them and writes the work arrays; the later stages run there, and the last one writes
// the result where it is wanted. Vectors of four doubles are one AVX2 register, or two
// SSE2 registers in the default copy of each loop.

// What the vector transform needs of a CFft.
struct FftPlan {
    int32_t n;
    double* workRe;
    double* workIm;
    const double* twiddles;
    const double* halfCos;
    const double* halfSin;
    const int32_t* quarterRev;
};

namespace {

template <class T> using RealPower = void (*)(const FftPlan&, const T* pairs, double* out);

// Entry points of one copy of the kernels.
struct FftKernels {
    void (*complex)(const FftPlan&, double* re, double* im, bool inverse);
    // One per element type of the data vectors.
    std::tuple<RealPower<int8_t>, RealPower<uint8_t>, RealPower<int16_t>, RealPower<uint16_t>,
               RealPower<int32_t>, RealPower<uint32_t>, RealPower<float>, RealPower<double>>
        realPower;
    void (*power)(int32_t n, const double* re, const double* im, double* out);
};

#define VANTREL_KERNEL_FILE "signal/Fft_loops.h"
#include "platform/base/KernelCopies.h"

VANTREL_DISPATCHED_KERNEL(fftKernels, FftKernels, kernelTable, "fft");

const FftKernels& fft() {
    return fftKernels.get();
}

} // namespace

CFft::~CFft() {
    delete[] workBlock;
    delete[] tempRe;
    delete[] tempIm;
    delete[] sine;
    delete[] cosine;
    delete[] twiddles;
    delete[] halfCos;
    delete[] halfSin;
    delete[] quarterRev;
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
    workBlock = new double[4 * size_t(size) + kWorkPad + kLine]();
    workRe = workBlock + (kLine - reinterpret_cast<uintptr_t>(workBlock) / sizeof(double) % kLine) % kLine;
    workIm = workRe + 2 * size_t(size) + kWorkPad;
    tempRe = new double[2 * size_t(size)]();
    tempIm = new double[2 * size_t(size)]();
    sine = new double[size_t(size)];
    cosine = new double[size_t(size)];
    twiddles = new double[2 * size_t(size)];
    halfCos = new double[size_t(size)];
    halfSin = new double[size_t(size)];
    const int32_t quarter = size / 4;
    quarterRev = new int32_t[size_t(quarter)];
    for (int32_t q = 0; q < quarter; ++q)
        quarterRev[q] = reverseDigits(q, log4n - 1);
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
    deriveTables(size);
    return 1;
}

bool CFft::InitExact(int32_t size) {
    if (!Init(size)) return false;
    for (int32_t k = 0; k < size; ++k) {
        const double a = 2.0 * M_PI * k / size;
        cosine[k] = std::cos(a);
        sine[k] = -std::sin(a);
    }
    deriveTables(size);
    return true;
}

void CFft::deriveTables(int32_t size) {
    if (twiddles) {
        double* w = twiddles;
        for (int32_t l = 4; l < size; l *= 4) {
            const int32_t r = size / (4 * l);
            for (int32_t j = 0; j < l; j += 4, w += 24)
                for (int32_t e = 0; e < 4; ++e)
                    for (int32_t m = 1; m < 4; ++m) {
                        const int32_t t = m * (j + e) * r;
                        w[8 * (m - 1) + e] = cosine[t];
                        w[8 * (m - 1) + 4 + e] = sine[t];
                    }
        }
    }
    if (halfCos && halfSin) {
        for (int32_t k = 0; k < size; ++k) {
            if (k % 2 == 0) {
                halfCos[k] = cosine[k / 2];
                halfSin[k] = -sine[k / 2];
            } else {
                const double a = M_PI * k / size;
                halfCos[k] = std::cos(a);
                halfSin[k] = std::sin(a);
            }
        }
    }
}

FftPlan CFft::plan() const {
    return {n, workRe, workIm, twiddles, halfCos, halfSin, quarterRev};
}

template <class T> bool CFft::realPowerFrom(const T* pairs, double* out) {
    if (log4n == 1) {
        fromPairs(n, workRe, workIm, pairs);
        transform(n, log4n, workRe, workIm, sine, cosine, false);
        // Four bins: no vector of them to take.
        plain::splitPower(n, workRe, workIm, halfCos, halfSin, out, false);
        return true;
    }
    std::get<RealPower<T>>(fft().realPower)(plan(), pairs, out);
    return true;
}

bool CFft::RealPowerSpectrum(const double* in, double* out) {
    return realPowerFrom(in, out);
}

bool CFft::RealPowerSpectrum(const uint8_t* in, double* out) {
    return realPowerFrom(in, out);
}

bool CFft::RealPowerSpectrum(const int16_t* in, double* out) {
    return realPowerFrom(in, out);
}

template <class T>
bool CFft::realPowerOfSpans(const T* first, int32_t firstCount, const T* second, double* out) {
    const int32_t total = 2 * n;
    if (firstCount >= total) return realPowerFrom(first, out);
    // A block across the end of the ring (once per pass over it): gathered first.
    const int32_t head = std::max(firstCount, int32_t(0));
    for (int32_t i = 0; i < head; ++i)
        tempRe[i] = double(first[i]);
    for (int32_t i = head; i < total; ++i)
        tempRe[i] = double(second[i - head]);
    return realPowerFrom(static_cast<const double*>(tempRe), out);
}

template bool CFft::realPowerOfSpans(const int8_t*, int32_t, const int8_t*, double*);
template bool CFft::realPowerOfSpans(const uint8_t*, int32_t, const uint8_t*, double*);
template bool CFft::realPowerOfSpans(const int16_t*, int32_t, const int16_t*, double*);
template bool CFft::realPowerOfSpans(const uint16_t*, int32_t, const uint16_t*, double*);
template bool CFft::realPowerOfSpans(const int32_t*, int32_t, const int32_t*, double*);
template bool CFft::realPowerOfSpans(const uint32_t*, int32_t, const uint32_t*, double*);
template bool CFft::realPowerOfSpans(const float*, int32_t, const float*, double*);
template bool CFft::realPowerOfSpans(const double*, int32_t, const double*, double*);

void CFft::Transform(double* re, double* im, bool inverse) {
    if (log4n == 1)
        transform(n, log4n, re, im, sine, cosine, inverse);
    else
        fft().complex(plan(), re, im, inverse);
}

bool CFft::ComplexPowerSpectrum(double* re, double* im, double* out) {
    Transform(re, im, false);
    fft().power(n, re, im, out);
    return true;
}

int Fft4Power(int32_t n, const double* re, const double* im, double* out) {
    fft().power(n, re, im, out);
    return 1;
}
