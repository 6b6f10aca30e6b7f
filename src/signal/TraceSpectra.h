#pragma once
// Traces turned into rows of a two-dimensional trace and back: block power
// spectra of a time trace, correlograms of successive scan lines and the
// shift of each correlogram's minimum. Correlation values are the coefficient
// times 1000, never below 0, in unsigned 16-bit elements.

#include <cstdint>

#include <vector>

class C2DTrace;
class CdataVect;
class ZZTrace;

// One row of a two-dimensional vector as doubles, and written back converted
// to its element type (rows of u8, u16 or double; other widths of element are left alone).
std::vector<double> ReadVectRow(const CdataVect& v, uint32_t row);
void WriteVectRow(CdataVect& v, uint32_t row, const double* values, uint32_t n);

// One power spectrum of n bins per destination row from successive blocks of
// 2n source samples in ring order from the head; no window. An n the FFT
// refuses does nothing.
void TracePowerSpectrum(C2DTrace* dst, ZZTrace* src, int n);
// out[k] = 1000 x correlation of x[0..n-1] with y[k..k+n-1]; y holds 2n - 1 values.
void RowCorrelation(const uint16_t* x, const uint16_t* y, uint16_t* out, int n);
// Negative displacements into out[0..n/2-1], the rest after them.
void RowCorrelogram(const uint16_t* x, const uint16_t* y, uint16_t* out, int n);
// Correlograms of each non-empty source row with the last non-empty one before it.
void TraceRowCorrelograms(C2DTrace* src, C2DTrace* dst, int srcRow, int dstRow, int nRows);
// out[k] = (sum over i < n of (x[n/2 + i] - y[k + i])^2) / n in integers.
void RowMeanSquareDiff(const uint16_t* x, const uint16_t* y, uint16_t* out, int n);
// Per source row the displacement of its minimum from the row's middle,
// divided by the rows since the last non-empty one.
void TraceRowMinimumShift(C2DTrace* src, ZZTrace* dst, int srcRow, int dstIdx, int n);
