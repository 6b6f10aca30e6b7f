#pragma once
// Filters and repairs of trace samples in time order: FIR filters (from a
// coefficient file or the built-in 21-tap low-pass), filling and interpolating
// zero samples, the ratio behind the pulsatility and resistance indices, and a
// gate that zeroes one trace where another is low.

#include <cstddef>
#include <cstdint>
#include <string>

class ZZTrace;

constexpr int kMaxFirTaps = 201;
// A coefficient file larger than this is not one.
constexpr std::size_t kMaxFirFileBytes = std::size_t(1) << 20;

// Asks for the coefficient file ("FIR Filter" dialog), remembers it and filters
// n samples (rows of a two-dimensional trace) from srcIdx into dst from dstIdx.
// A file that gives no coefficients is reported and filters nothing.
void TraceFirFilter(ZZTrace* src, ZZTrace* dst, int srcIdx, int dstIdx, int n);
// Every number of the file up to max (-1 when it cannot be opened). Reading
// stops at the first text that is not a number.
int ReadFirCoefficients(const std::string& path, double* out, int max);
// offsets[i] = i - n/2.
void FirFileOffsets(int* offsets, int n);
double FirTapSum(const double* x, const int* offsets, const double* coefs, int taps);
// out[j] = FirTapSum(x + j, ...) for j < m: the direct form, the same bits, vectorised.
void FirDirectOutputs(const double* x, double* out, size_t m, const int* offsets, const double* coefs,
                      int taps);
// Along time; the first -minOffset outputs are copies; src may be dst. Long filters over
// long runs into floating-point traces go by FFT (FirFft.h), the same outputs to rounding.
void TraceFir1D(ZZTrace* src, ZZTrace* dst, int srcIdx, int dstIdx, int n, const int* offsets,
                const double* coefs, int taps);
// Along the elements 1.. of each row, zeros beyond them; nothing when the filter
// is not shorter than a row.
void TraceFir2D(ZZTrace* src, ZZTrace* dst, int srcRow, int dstRow, int nRows, const int* offsets,
                const double* coefs, int taps);
// The built-in filter three times: src to dst, then dst in place twice.
void TraceLowPass21(ZZTrace* src, ZZTrace* dst, int srcIdx, int dstIdx, int n);
extern const int kLowPass21Offsets[21];
extern const double kLowPass21Coefs[21];

// In place over the whole ring: zeros take the last non-zero value before them
// (forward from the head) or after them (backward), or a straight line between
// the non-zero samples around them.
void TraceFillZerosForward(ZZTrace* t);
void TraceFillZerosBackward(ZZTrace* t);
void TraceInterpolateZeros(ZZTrace* t);

// out[i] = (a[i] - b[i]) / c[i] x 1000 (0 where c[i] is 0) over the shortest of the four.
void TraceDiffRatio(ZZTrace* a, ZZTrace* b, ZZTrace* c, ZZTrace* out);
// n times: target := 0 where gate < level; each index wraps at its own count.
void TraceGateBelow(ZZTrace* target, ZZTrace* gate, double level, int targetIdx, int gateIdx, int n);
