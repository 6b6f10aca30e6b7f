/*
 * Tests the radix-4 FFT class CFft and its free Fft4 routines against direct sums of the
 * transforms they compute. A CFft is set up once by Init or InitExact, which fills its sine and
 * cosine tables; both the free routines and the member paths then take those tables and log4n. The
 * checks cover the accepted sizes, the tables' values, the forward transform with its 1/n scaling
 * and the unscaled inverse, base-4 digit reversal, the spectra built from one complex transform,
 * and the sample converters. They also require the member paths to reproduce the free routines bit
 * for bit, under both kernel copies and for every sample element type.
 */
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <random>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "SignalTestSupport.h"
#include "platform/base/KernelDispatch.h"
#include "signal/Fft.h"

namespace {

using cd = std::complex<double>;

// Declared here because the kernel-copy test calls it before its definition in the later anonymous
// namespace.
void expectPrecomputedPathsGiveTheBitsOfTheFreeRoutine();
// Scale factor of the real spectrum's bins; it enters the power squared, so a constant 3 over 2n
// samples gives bin 0 = kC^2 (6n)^2 / n^2 = 4 kC^2 9.
constexpr double kC = 0.7071067623730956;
// Every size SizeToLog4 accepts, with log4 from 1 to 6.
const int32_t kSizes[] = {4, 16, 64, 256, 1024, 4096};

// A seed always gives the same sequence, so a later test can rebuild equal inputs from the same
// seeds, as the power-over-imaginary check does with 31 and 37.
std::vector<double> randomValues(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> v(n);
    for (double& x : v)
        x = dist(gen);
    return v;
}

// The direct sum with the forward scaling of the transform.
std::vector<cd> directDft(const std::vector<double>& re, const std::vector<double>& im) {
    // Out of place, O(n^2): the reference against which the fast transforms' error is measured.
    const size_t n = re.size();
    std::vector<cd> out(n);
    for (size_t k = 0; k < n; ++k) {
        cd s = 0;
        for (size_t m = 0; m < n; ++m)
            s += cd(re[m], im[m]) * std::polar(1.0, -2.0 * M_PI * double((m * k) % n) / double(n));
        // Dividing by n matches Fft4Transform's forward direction, which is why the inverse needs
        // no further scaling.
        out[k] = s / double(n);
    }
    return out;
}

// The documented result of the real power spectrum: c^2 |sum x e^(-i pi m k / n)|^2 / n^2.
std::vector<double> directRealPower(const std::vector<double>& x) {
    // 2n real samples give n bins, 0 to n - 1, of a 2n-point DFT.
    const size_t n = x.size() / 2;
    std::vector<double> out(n);
    for (size_t k = 0; k < n; ++k) {
        cd s = 0;
        for (size_t m = 0; m < 2 * n; ++m)
            s += x[m] * std::polar(1.0, -M_PI * double((m * k) % (2 * n)) / double(n));
        out[k] = kC * kC * std::norm(s) / (double(n) * double(n));
    }
    return out;
}

} // namespace

TEST(FftTest, SizeToLog4AcceptsOnlyPowersOfFourFrom4To4096) {
    // Sizes below 4, zero and negative give -1. Non-powers of four inside 4 to 4096 give -2, as 8,
    // 32, 100 and 2048 do. Sizes above 4096 give -3.
    const struct {
        int32_t size, log;
    } cases[] = {{4, 1},   {16, 2}, {64, 3},  {256, 4},  {1024, 5},  {4096, 6},  {3, -1},    {0, -1},
                 {-4, -1}, {8, -2}, {32, -2}, {100, -2}, {2048, -2}, {8192, -3}, {5000, -3}, {16384, -3}};
    for (const auto& c : cases)
        EXPECT_EQ(CFft::SizeToLog4(c.size), c.log) << c.size;
}

TEST(FftTest, RefusedSizesLeaveTheObjectEmptyForAnotherTry) {
    // Each refused size is followed by a successful Init(64) on the same object, so a refusal does
    // not count as a first use.
    for (int32_t size : {8, 8192, 100, 2}) {
        CFft fft;
        EXPECT_FALSE(fft.Init(size)) << size;
        EXPECT_EQ(fft.n, 0);
        // log4n keeps the negative code even though n and workRe stay empty.
        EXPECT_EQ(fft.log4n, CFft::SizeToLog4(size));
        EXPECT_EQ(fft.workRe, nullptr);
        EXPECT_TRUE(fft.Init(64));
        EXPECT_EQ(fft.n, 64);
        EXPECT_EQ(fft.log4n, 3);
    }
}

TEST(FftTest, SecondInitFailsWithAMessageAndKeepsTheFirstSize) {
    CFft fft;
    ASSERT_TRUE(fft.Init(256));
    // Made after the first Init, so it captures only the two refused calls. A repeat of the same
    // size is refused too.
    TextCatcher catcher;
    EXPECT_FALSE(fft.Init(256));
    EXPECT_FALSE(fft.Init(16));
    EXPECT_EQ(catcher.stderrText(), "this fft already in use!\nthis fft already in use!\n");
    EXPECT_EQ(fft.n, 256);
    EXPECT_EQ(fft.log4n, 4);
}

// Entry k is the turn by k steps of 2 pi / 16, pi taken at single precision: pi + e with
// e = float(pi) - pi = 8.74e-8, so step k is k pi / 8 + k e / 8. Near a closed form
// cos(a + d) = cos a - d sin a and sin(a + d) = sin a + d cos a, to d^2 / 2 (below 1e-14).
TEST(FftTest, TwiddleTablesFollowTheRotationFromSinglePrecisionPi) {
    CFft fft;
    ASSERT_TRUE(fft.Init(16));
    // Entry 0 is the zero turn and comes out exact, with no pi offset.
    EXPECT_EQ(fft.cosine[0], 1.0);
    EXPECT_EQ(fft.sine[0], 0.0);
    // Computed at run time from the float rounding of M_PI.
    const double e = double(float(M_PI)) - M_PI;
    // cos(pi / 8) = sqrt(2 + sqrt 2) / 2, sin(pi / 8) = sqrt(2 - sqrt 2) / 2
    const double c8 = std::sqrt(2 + std::sqrt(2.0)) / 2, s8 = std::sqrt(2 - std::sqrt(2.0)) / 2;
    EXPECT_NEAR(fft.cosine[1], c8 - e / 8 * s8, 1e-15);
    EXPECT_NEAR(fft.sine[1], -(s8 + e / 8 * c8), 1e-15);
    // A quarter, half and three quarter turn are off by e / 2, e and 3 e / 2: the tables
    // carry the offset, which true pi would not (each step of the recurrence adds ~1e-16).
    EXPECT_NEAR(fft.cosine[4], -e / 2, 1e-13);
    EXPECT_NEAR(fft.sine[4], -1.0, 1e-13);
    EXPECT_NEAR(fft.cosine[8], -1.0, 1e-13);
    EXPECT_NEAR(fft.sine[8], e, 1e-13);
    EXPECT_NEAR(fft.cosine[12], 3 * e / 2, 1e-13);
    EXPECT_NEAR(fft.sine[12], 1.0, 1e-13);
    // All entries hold cos and minus sin of 2 pi k / n, the forward rotation, to the loose bound
    // that single-precision pi allows.
    for (int k = 0; k < 16; ++k) {
        EXPECT_NEAR(fft.cosine[k], std::cos(2 * M_PI * k / 16), 1e-6) << k;
        EXPECT_NEAR(fft.sine[k], -std::sin(2 * M_PI * k / 16), 1e-6) << k;
    }
}

TEST(FftTest, ForwardTransformMatchesTheDirectSumAtEverySize) {
    for (int32_t n : kSizes) {
        CFft fft;
        ASSERT_TRUE(fft.Init(n));
        // Seeds depend on n, so each size gets different data.
        std::vector<double> re = randomValues(n, 1u + n), im = randomValues(n, 2u + n);
        const std::vector<cd> expect = directDft(re, im);
        Fft4Transform(n, fft.log4n, re.data(), im.data(), fft.sine, fft.cosine, false);
        // The error is relative RMS: the square root of the error energy over the spectrum's
        // energy.
        double energy = 0, err = 0;
        for (int32_t k = 0; k < n; ++k) {
            energy += std::norm(expect[k]);
            err += std::norm(cd(re[k], im[k]) - expect[k]);
        }
        // The tables carry single-precision pi: about 1e-7 of phase at the top entries.
        EXPECT_LT(std::sqrt(err / energy), 1e-6) << n;
    }
}

TEST(FftTest, ParsevalHoldsWithTheForwardScaling) {
    for (int32_t n : kSizes) {
        CFft fft;
        ASSERT_TRUE(fft.Init(n));
        // With the 1/n forward scaling, sum |X|^2 = sum |x|^2 / n, so the frequency energy is
        // multiplied by n before comparing.
        std::vector<double> re = randomValues(n, 7u * n), im = randomValues(n, 11u * n);
        double timeEnergy = 0;
        for (int32_t i = 0; i < n; ++i)
            timeEnergy += re[i] * re[i] + im[i] * im[i];
        Fft4Transform(n, fft.log4n, re.data(), im.data(), fft.sine, fft.cosine, false);
        double freqEnergy = 0;
        for (int32_t k = 0; k < n; ++k)
            freqEnergy += re[k] * re[k] + im[k] * im[k];
        EXPECT_NEAR(freqEnergy * n, timeEnergy, timeEnergy * 1e-6) << n;
    }
}

TEST(FftTest, InverseUndoesForwardWithoutFurtherScaling) {
    for (int32_t n : kSizes) {
        CFft fft;
        ASSERT_TRUE(fft.Init(n));
        // Samples lie in [-1, 1], so an absolute bound of 1e-6 is also a relative one.
        const std::vector<double> re0 = randomValues(n, 3u * n), im0 = randomValues(n, 5u * n);
        std::vector<double> re = re0, im = im0;
        Fft4Transform(n, fft.log4n, re.data(), im.data(), fft.sine, fft.cosine, false);
        Fft4Transform(n, fft.log4n, re.data(), im.data(), fft.sine, fft.cosine, true);
        for (int32_t i = 0; i < n; ++i) {
            ASSERT_NEAR(re[i], re0[i], 1e-6) << n << " " << i;
            ASSERT_NEAR(im[i], im0[i], 1e-6) << n << " " << i;
        }
    }
}

TEST(FftTest, DigitReversalPermutesBase4Digits) {
    // 64 points: index 1 = digits 001 goes to 100 = 16; 6 = 012 goes to 210 = 36.
    std::vector<double> re(64), im(64);
    for (int i = 0; i < 64; ++i) {
        re[i] = i;
        im[i] = -i;
    }
    // The imaginary array holds -i, so the checks confirm both arrays are permuted together.
    Fft4DigitReverse(64, 3, re.data(), im.data());
    const struct {
        int at, was;
    } cases[] = {{0, 0}, {16, 1}, {1, 16}, {36, 6}, {6, 36}, {21, 21}, {63, 63}, {4, 4}, {57, 27}, {27, 57}};
    for (const auto& c : cases) {
        EXPECT_EQ(re[c.at], c.was) << c.at;
        EXPECT_EQ(im[c.at], -c.was) << c.at;
    }
}

TEST(FftTest, RealPowerSpectrumMatchesItsDocumentedFormula) {
    for (int32_t n : kSizes) {
        CFft fft;
        ASSERT_TRUE(fft.Init(n));
        const std::vector<double> x = randomValues(2 * n, 13u * n);
        const std::vector<double> expect = directRealPower(x);
        // Filled with -1 so that any bin left unwritten would show up in the error sum.
        std::vector<double> out(n, -1.0);
        EXPECT_TRUE(fft.RealPowerSpectrum(x.data(), out.data()));
        double total = 0, err = 0;
        for (int32_t k = 0; k < n; ++k) {
            total += expect[k];
            err += std::fabs(out[k] - expect[k]);
        }
        // The error is relative L1, summed over all bins.
        EXPECT_LT(err / total, 1e-6) << n;
    }
}

TEST(FftTest, RealPowerSpectrumOfConstantAndCosines) {
    const int32_t n = 64;
    CFft fft;
    ASSERT_TRUE(fft.Init(n));
    std::vector<double> x(2 * n, 3.0), out(n);
    fft.RealPowerSpectrum(x.data(), out.data());
    EXPECT_NEAR(out[0], 4 * kC * kC * 9.0, 1e-9);
    for (int k = 1; k < n; ++k)
        EXPECT_NEAR(out[k], 0.0, 1e-9) << k;
    // A cosine of amplitude 2.5 at bin k0 sums to 2.5 n there, giving power kC^2 6.25. Its mirror
    // at 2n - k0 lies above bin n - 1, so even k0 = 63 keeps a single nonzero bin.
    for (int k0 : {1, 2, 5, 16, 33, 63}) {
        for (int m = 0; m < 2 * n; ++m)
            x[m] = 2.5 * std::cos(M_PI * m * k0 / n);
        fft.RealPowerSpectrum(x.data(), out.data());
        for (int k = 0; k < n; ++k)
            EXPECT_NEAR(out[k], k == k0 ? kC * kC * 6.25 : 0.0, 1e-9) << k0 << " " << k;
    }
}

TEST(FftTest, RealPowerSpectrumInPlaceAndFromIntegerSamples) {
    const int32_t n = 256;
    CFft fft;
    ASSERT_TRUE(fft.Init(n));
    std::vector<uint8_t> bytes(2 * n);
    std::vector<int16_t> shorts(2 * n);
    std::vector<double> x(2 * n);
    std::mt19937 gen(99);
    for (int i = 0; i < 2 * n; ++i) {
        // The narrowing casts keep the low bits of each draw, so the values cover the whole types.
        bytes[i] = uint8_t(gen());
        shorts[i] = int16_t(gen());
    }
    std::vector<double> fromBytes(n), fromShorts(n), viaDoubles(n);
    fft.RealPowerSpectrum(bytes.data(), fromBytes.data());
    for (int i = 0; i < 2 * n; ++i)
        x[i] = bytes[i];
    fft.RealPowerSpectrum(x.data(), viaDoubles.data());
    // The comparison is exact: byte input must give the same bits as the same values converted to
    // double first.
    EXPECT_EQ(fromBytes, viaDoubles);
    fft.RealPowerSpectrum(shorts.data(), fromShorts.data());
    for (int i = 0; i < 2 * n; ++i)
        x[i] = shorts[i];
    fft.RealPowerSpectrum(x.data(), viaDoubles.data());
    EXPECT_EQ(fromShorts, viaDoubles);
    // In place: the input is consumed before the first bin is written.
    fft.RealPowerSpectrum(x.data(), x.data());
    for (int k = 0; k < n; ++k)
        ASSERT_EQ(x[k], viaDoubles[k]) << k;
}

TEST(FftTest, RealSplitBuildsTheFullConjugateSymmetricSpectrum) {
    const int32_t n = 16;
    CFft fft;
    ASSERT_TRUE(fft.Init(n));
    const std::vector<double> x = randomValues(2 * n, 21);
    std::vector<double> re(2 * n), im(2 * n), tre(2 * n), tim(2 * n);
    // Interleaved samples are split into even samples in re and odd samples in im, n complex
    // points from 2n reals.
    Fft4FromDoublePairs(n, re.data(), im.data(), x.data());
    Fft4Transform(n, fft.log4n, re.data(), im.data(), fft.sine, fft.cosine, false);
    // The free routine evaluates the odd twiddles itself.
    Fft4RealSplit(n, re.data(), im.data(), fft.sine, fft.cosine, tre.data(), tim.data());
    for (int k = 0; k < 2 * n; ++k) {
        cd s = 0;
        for (int m = 0; m < 2 * n; ++m)
            s += x[m] * std::polar(1.0, -M_PI * ((m * k) % (2 * n)) / n);
        // The split spectrum is scaled by kC / n, the square root of the power formula's scaling.
        const cd expect = s * kC / double(n);
        EXPECT_NEAR(re[k], expect.real(), 1e-6) << k;
        EXPECT_NEAR(im[k], expect.imag(), 1e-6) << k;
    }
    // Bins 0 and n of a real input are real, and the split writes exact zeros there.
    EXPECT_EQ(im[0], 0.0);
    EXPECT_EQ(im[n], 0.0);
}

TEST(FftTest, ComplexPowerSpectrumLeavesTheTransformAndWritesPower) {
    const int32_t n = 64;
    CFft fft;
    ASSERT_TRUE(fft.Init(n));
    std::vector<double> re = randomValues(n, 31), im = randomValues(n, 37);
    const std::vector<cd> expect = directDft(re, im);
    std::vector<double> out(n);
    EXPECT_TRUE(fft.ComplexPowerSpectrum(re.data(), im.data(), out.data()));
    for (int k = 0; k < n; ++k) {
        // re is checked too: the transform stays in the input arrays after the power is written.
        EXPECT_NEAR(re[k], expect[k].real(), 1e-7);
        EXPECT_NEAR(out[k], std::norm(expect[k]), 1e-7);
    }
    // Power written over the imaginary array, as the row spectra do.
    std::vector<double> re2 = randomValues(n, 31), im2 = randomValues(n, 37);
    // The same inputs rebuilt from the same seeds must give the same bits when out is aliased to
    // im.
    fft.ComplexPowerSpectrum(re2.data(), im2.data(), im2.data());
    for (int k = 0; k < n; ++k)
        EXPECT_EQ(im2[k], out[k]);
}

TEST(FftTest, TwoRealSignalsSeparateFromOneTransform) {
    const int32_t n = 64;
    CFft fft;
    ASSERT_TRUE(fft.Init(n));
    const std::vector<double> x = randomValues(n, 41), y = randomValues(n, 43), zero(n, 0.0);
    // x and y travel as the real and imaginary parts of a single transform.
    std::vector<double> re = x, im = y, re2(n), im2(n);
    Fft4Transform(n, fft.log4n, re.data(), im.data(), fft.sine, fft.cosine, false);
    // Afterwards re and im hold X, and re2 and im2 hold Y.
    Fft4SeparateTwoReal(n, re.data(), im.data(), re2.data(), im2.data());
    const std::vector<cd> fx = directDft(x, zero), fy = directDft(y, zero);
    for (int k = 0; k < n; ++k) {
        EXPECT_NEAR(re[k], fx[k].real(), 1e-7) << k;
        EXPECT_NEAR(im[k], fx[k].imag(), 1e-7) << k;
        EXPECT_NEAR(re2[k], fy[k].real(), 1e-7) << k;
        EXPECT_NEAR(im2[k], fy[k].imag(), 1e-7) << k;
    }
    // With the mirror symmetry, the cross spectrum is X times conj(Y).
    Fft4CrossSpectrum(n, re.data(), im.data(), re2.data(), im2.data());
    for (int k = 0; k < n; ++k) {
        // (n - k) % n maps bin 0 to itself. For a real y, fy at that bin is the conjugate of
        // fy[k].
        const cd expect = fx[k] * fy[(n - k) % n];
        EXPECT_NEAR(re[k], expect.real(), 1e-7) << k;
        EXPECT_NEAR(im[k], expect.imag(), 1e-7) << k;
    }
}

TEST(FftTest, ConvertersAndMagnitude) {
    const uint8_t bytes[] = {1, 255, 3, 4};
    const int16_t shorts[] = {-5, 6, 32767, -32768};
    const double doubles[] = {0.5, -0.25, 7, 8};
    double re[2], im[2];
    // Pairs are interleaved re, im. A byte of 255 stays 255, so bytes are read as unsigned.
    Fft4FromBytePairs(2, re, im, bytes);
    EXPECT_EQ(re[0], 1);
    EXPECT_EQ(im[0], 255);
    EXPECT_EQ(re[1], 3);
    Fft4FromShortPairs(2, re, im, shorts);
    EXPECT_EQ(re[0], -5);
    EXPECT_EQ(re[1], 32767);
    EXPECT_EQ(im[1], -32768);
    Fft4FromDoublePairs(2, re, im, doubles);
    EXPECT_EQ(im[0], -0.25);
    EXPECT_EQ(im[1], 8);
    double mr[] = {3, -5}, mi[] = {4, 12};
    // The magnitude is written over the real array: 3-4-5 and 5-12-13.
    Fft4Magnitude(2, mr, mi);
    EXPECT_EQ(mr[0], 5);
    EXPECT_EQ(mr[1], 13);
}

// In both copies of the kernels.
TEST(FftTest, PrecomputedPathsGiveTheSameBitsAsTheFreeRoutine) {
    for (KernelCopy copy : {KernelCopy::Default, KernelCopy::Avx2}) {
        // Each pass calls LimitKernelCopies with one copy before the checks, so both copies run
        // the same comparisons.
        LimitKernelCopies(copy);
        expectPrecomputedPathsGiveTheBitsOfTheFreeRoutine();
    }
}

namespace {
void expectPrecomputedPathsGiveTheBitsOfTheFreeRoutine() {
    for (int32_t n : kSizes) {
        CFft fft;
        ASSERT_TRUE(fft.Init(n));
        for (bool inverse : {false, true}) {
            std::vector<double> re = randomValues(n, 51u * n), im = randomValues(n, 53u * n);
            std::vector<double> re2 = re, im2 = im;
            Fft4Transform(n, fft.log4n, re.data(), im.data(), fft.sine, fft.cosine, inverse);
            // The member Transform must equal the free routine bit for bit in both directions.
            fft.Transform(re2.data(), im2.data(), inverse);
            EXPECT_EQ(re, re2) << n << " " << inverse;
            EXPECT_EQ(im, im2) << n << " " << inverse;
        }
        // The fused power of the real spectrum equals the split followed by the power.
        const std::vector<double> x = randomValues(2 * n, 57u * n);
        std::vector<double> re(2 * n), im(2 * n), tre(2 * n), tim(2 * n), viaSplit(n), fused(n);
        Fft4FromDoublePairs(n, re.data(), im.data(), x.data());
        Fft4Transform(n, fft.log4n, re.data(), im.data(), fft.sine, fft.cosine, false);
        Fft4RealSplit(n, re.data(), im.data(), fft.sine, fft.cosine, tre.data(), tim.data());
        Fft4Power(n, re.data(), im.data(), viaSplit.data());
        fft.RealPowerSpectrum(x.data(), fused.data());
        // RealPowerSpectrum must equal the transform, the split and Fft4Power run one after
        // another, bit for bit.
        EXPECT_EQ(fused, viaSplit) << n;
        // Integer samples take the converting first stage.
        std::vector<int16_t> shorts(x.size());
        std::vector<double> whole(x.size()), fromShorts(n);
        for (size_t i = 0; i < x.size(); ++i)
            whole[i] = shorts[i] = int16_t(x[i] * 3000);
        fft.RealPowerSpectrum(whole.data(), fused.data());
        fft.RealPowerSpectrum(shorts.data(), fromShorts.data());
        EXPECT_EQ(fromShorts, fused) << n;
    }
}
} // namespace

// Samples of every element type, in one run or split in two anywhere (as a ring that wraps,
// also inside a pair), give the bits of the spectrum of the same samples as doubles.
template <class T> void expectSpansMatchDoubles(CFft& fft, uint32_t seed) {
    const int32_t n = fft.n;
    std::mt19937 gen(seed);
    std::vector<T> samples(2 * size_t(n));
    std::vector<double> asDoubles(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        if constexpr (std::is_floating_point_v<T>)
            samples[i] = T(double(gen() % 20001) / 8 - 1250);
        else
            samples[i] = T(gen()); // the low bits: any value of the type
        asDoubles[i] = double(samples[i]);
    }
    std::vector<double> expect(n), out(n);
    fft.RealPowerSpectrum(asDoubles.data(), expect.data());
    // Odd splits such as 1, n - 1 and 2n - 1 fall inside a pair. 0 puts all samples in the second
    // run. The vectors are cut at split clamped to 2n, while the call receives split as given.
    for (int32_t split : {2 * n, 2 * n + 5, 0, 1, n - 1, n, 2 * n - 1}) {
        std::vector<T> first(samples.begin(), samples.begin() + std::min(split, 2 * n));
        std::vector<T> second(samples.begin() + std::min(split, 2 * n), samples.end());
        // Reset to -1 before each call, so stale bins from the previous split cannot pass.
        std::fill(out.begin(), out.end(), -1.0);
        EXPECT_TRUE(fft.realPowerOfSpans(first.data(), split, second.data(), out.data()));
        EXPECT_EQ(out, expect) << n << " " << sizeof(T) << " split " << split;
    }
}

TEST(FftTest, PowerOfSpansOfEveryElementTypeEqualsThePowerOfTheDoubles) {
    for (int32_t n : kSizes) {
        CFft fft;
        ASSERT_TRUE(fft.Init(n));
        // Each type uses its own seed, so the types see different samples.
        expectSpansMatchDoubles<int8_t>(fft, 1u + n);
        expectSpansMatchDoubles<uint8_t>(fft, 2u + n);
        expectSpansMatchDoubles<int16_t>(fft, 3u + n);
        expectSpansMatchDoubles<uint16_t>(fft, 4u + n);
        expectSpansMatchDoubles<int32_t>(fft, 5u + n);
        expectSpansMatchDoubles<uint32_t>(fft, 6u + n);
        expectSpansMatchDoubles<float>(fft, 7u + n);
        expectSpansMatchDoubles<double>(fft, 8u + n);
    }
}

// Exact tables make the transform a true DFT to rounding, which filtering by FFT needs;
// the stored tables stay off by parts in 10^7.
TEST(FftTest, ExactTablesGiveTheDirectSumToRounding) {
    for (int32_t n : kSizes) {
        CFft exact, stored;
        ASSERT_TRUE(exact.InitExact(n));
        ASSERT_TRUE(stored.Init(n));
        // Like Init, InitExact refuses a second setup on the same object.
        EXPECT_FALSE(exact.InitExact(n)) << "set up once, as Init";
        const std::vector<double> re0 = randomValues(n, 3u + n), im0 = randomValues(n, 4u + n);
        const std::vector<cd> expect = directDft(re0, im0);
        // Computes the same relative RMS error against the direct sum as the forward test, for
        // either object.
        const auto error = [&](CFft& fft) {
            std::vector<double> re = re0, im = im0;
            fft.Transform(re.data(), im.data(), false);
            double energy = 0, err = 0;
            for (int32_t k = 0; k < n; ++k) {
                energy += std::norm(expect[k]);
                err += std::norm(cd(re[k], im[k]) - expect[k]);
            }
            return std::sqrt(err / energy);
        };
        const double exactError = error(exact), storedError = error(stored);
        std::printf("n = %d: error %.2g with exact tables, %.2g with the stored ones\n", n, exactError,
                    storedError);
        EXPECT_LT(exactError, 1e-14) << n;
        // The stored tables' deviation is required to be visible only from 16 points up.
        if (n >= 16) EXPECT_GT(storedError, 1e-9) << n;
        // The inverse undoes the forward transform to rounding too.
        std::vector<double> re = re0, im = im0;
        exact.Transform(re.data(), im.data(), false);
        exact.Transform(re.data(), im.data(), true);
        double worst = 0;
        for (int32_t i = 0; i < n; ++i)
            worst = std::max({worst, std::abs(re[i] - re0[i]), std::abs(im[i] - im0[i])});
        EXPECT_LT(worst, 1e-14) << n;
    }
}
