#pragma once
// In-place radix-4 complex FFT on separate real and imaginary arrays of
// doubles, for n = 4, 16, 64, 256, 1024 and 4096 points, and the steps around
// it that turn it into the power spectrum of 2n real samples. The forward
// direction carries the 1/n; the inverse is the unscaled sum.

#include <cstddef>
#include <cstdint>

// Complex transform of n points in place; inverse when the flag is set.
int Fft4Transform(int32_t n, int32_t log4n, double* re, double* im, const double* sine, const double* cosine,
                  bool inverse);
// Base-4 digit-reversal permutation of both arrays.
int Fft4DigitReverse(int32_t n, int32_t log4n, double* re, double* im);
// re[i] = src[2i], im[i] = src[2i + 1] for i < n.
int Fft4FromBytePairs(int32_t n, double* re, double* im, const uint8_t* src);
int Fft4FromShortPairs(int32_t n, double* re, double* im, const int16_t* src);
int Fft4FromDoublePairs(int32_t n, double* re, double* im, const double* src);
// The transform of 2n packed real samples into their 2n-bin spectrum (re and im
// need 2n entries). The odd-bin twiddles cos/sin(pi k / n) are evaluated directly.
int Fft4RealSplit(int32_t n, double* re, double* im, const double* sine, const double* cosine, double* tmpRe,
                  double* tmpIm);
// out[k] = re[k]^2 + im[k]^2 for k < n.
int Fft4Power(int32_t n, const double* re, const double* im, double* out);
// Splits the transform of x + i y into the spectra of x (re, im) and y (re2, im2).
void Fft4SeparateTwoReal(int32_t n, double* re, double* im, double* re2, double* im2);
// In place: bin k times bin (n - k) mod n of the second spectrum.
void Fft4CrossSpectrum(int32_t n, double* re, double* im, const double* re2, const double* im2);
// re[k] = |re[k] + i im[k]|.
void Fft4Magnitude(int32_t n, double* re, const double* im);

struct FftPlan;

// One transform size with its work buffers and twiddle tables, set up once.
class CFft {
public:
    CFft() = default;
    ~CFft();
    CFft(const CFft&) = delete;
    CFft& operator=(const CFft&) = delete;

    // 1 ... 6 for n = 4 ... 4096; -1 below 4, -3 above 4096, -2 for other sizes.
    static int32_t SizeToLog4(int32_t size);
    // False when the size is refused or the object is already set up.
    bool Init(int32_t size);
    // As Init, with the twiddles of exact angles (2 pi k / n, to rounding) in place of the
    // stored spectra's tables, which are built from pi at single precision and so are off
    // by parts in 10^8: for work that needs a true transform to rounding (the FFT filters).
    bool InitExact(int32_t size);
    int MakeTables(int32_t size);

    // Power spectrum of 2n real samples into n bins; in and out may be one array.
    bool RealPowerSpectrum(const double* in, double* out);
    bool RealPowerSpectrum(const uint8_t* in, double* out);
    bool RealPowerSpectrum(const int16_t* in, double* out);
    // The same for 2n samples of any element type of the data vectors (int8_t, uint8_t,
    // int16_t, uint16_t, int32_t, uint32_t, float, double) that lie in one or two runs, as
    // in a ring that wraps: first[0 .. firstCount - 1], then second[0 .. 2n - firstCount - 1]
    // (second is not read when firstCount >= 2n). Bins 0 ... n - 1 go straight into out,
    // with the values RealPowerSpectrum gives for the samples converted to doubles.
    template <class T>
    bool realPowerOfSpans(const T* first, int32_t firstCount, const T* second, double* out);
    // Forward transform of the caller's n-point arrays in place, power into out
    // (out may be im).
    bool ComplexPowerSpectrum(double* re, double* im, double* out);
    // Fft4Transform over this object's tables, with the same result.
    void Transform(double* re, double* im, bool inverse);

    int32_t n = 0;
    int32_t log4n = 0;
    double* workRe = nullptr;
    double* workIm = nullptr;
    double* sine = nullptr;
    double* cosine = nullptr;
    double* tempRe = nullptr;
    double* tempIm = nullptr;

private:
    // The twiddles of every stage after the first in the order the vector butterflies take
    // them: per four consecutive j, four each of c1 s1 c2 s2 c3 s3 (j = 0 included, so no
    // butterfly needs a path of its own). Under 2n doubles.
    double* twiddles = nullptr;
    // cos and sin of pi k / n for k < n, the twiddles of the real-signal step: even k from
    // the tables, odd k evaluated directly.
    double* halfCos = nullptr;
    double* halfSin = nullptr;
    // quarterRev[q] is q < n/4 with its log4n - 1 base-4 digits reversed: the first stage
    // reads its four legs from the input where the digit reversal would have put them.
    int32_t* quarterRev = nullptr;
    // Owner of workRe and workIm, which start on cache lines (kLine doubles).
    static constexpr size_t kWorkPad = 8;
    static constexpr size_t kLine = 8;
    double* workBlock = nullptr;
    // The tables made from sine and cosine (twiddles, halfCos, halfSin).
    void deriveTables(int32_t size);
    // What the vector transform needs of this object.
    FftPlan plan() const;
    // The real power spectrum of 2n samples, taken in pairs.
    template <class T> bool realPowerFrom(const T* pairs, double* out);
};
