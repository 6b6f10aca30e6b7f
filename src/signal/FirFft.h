#pragma once
// FIR filtering by FFT (overlap-save) on the program's own transform: the outputs the
// direct form gives (FirTapSum at every output), to rounding, at a cost per output that
// hardly grows with the number of taps. Two blocks of real samples ride in one complex
// transform (one as the real part, one as the imaginary part): the filter's spectrum
// multiplies both alike, and the inverse gives the two filtered blocks apart.

#include <cstddef>
#include <memory>
#include <vector>

#include "signal/Fft.h"

// Taps below which the direct form always stays: about where a contiguous filter starts to
// cost less by FFT over long runs (bench_traces, BM_FirCrossover: 24 taps 1.2 times the
// direct form's time, 32 taps 0.92).
constexpr int kFirFftMinTaps = 32;

// Samples each output of the filter reads: the largest offset less the smallest plus one.
int FirTapSpan(const int* offsets, int taps);

// Whether m outputs of a filter of `taps` taps spanning `span` samples (largest offset
// minus smallest plus one) cost less by FFT than in direct form.
bool FirFftPays(int taps, int span, size_t m);

// The direct form over m outputs (the FIR kernel's signature).
using FirDirectForm = void (*)(const double* x, double* out, size_t m, const int* offsets,
                               const double* coefs, int taps);

class FirFftFilter {
public:
    // The filter out[j] = sum of coefs[t] x[j + offsets[t]] in tap order (FirTapSum); false
    // when its span is too long for the transforms, which are at most 4096 points.
    bool prepare(const int* offsets, const double* coefs, int taps, size_t m);
    // out[j] for j < m, x as for FirTapSum: every x[j + offsets[t]] readable, nothing
    // further read. The transform size was picked for m (or longer runs) by prepare. A
    // block holding a value that is not finite goes through `direct` instead, so that it
    // spoils only the outputs that read it, as in direct form.
    void outputs(const double* x, double* out, size_t m, FirDirectForm direct);
    // Outputs of one block (the transform size less the span plus one); 0 before prepare.

private:
    std::unique_ptr<CFft> m_fft;
    std::vector<int> m_offsets;
    std::vector<double> m_coefs;
    int m_size = 0;      // points of the transform
    int m_minOff = 0;    // smallest offset
    int m_span = 0;      // samples each output reads
    size_t m_block = 0;  // outputs a block gives
    double m_gain = 0.0; // sum of the coefficients: what a constant passes as
    // The filter's spectrum times the transform size, conjugated: the inverse of the
    // product with a block's spectrum is the block correlated with the coefficients.
    std::vector<double> m_wRe, m_wIm;
    std::vector<double> m_re, m_im;
};

// Picks the size of the transform for m outputs of a filter spanning `span` samples:
// 0 when none of 16 ... 4096 points holds a block.
int FirFftSize(int span, size_t m);
