#pragma once
// Clean-up of power spectra: each function treats one spectrum held as doubles
// (bin 0 first); the Trace... companions walk rows of a two-dimensional trace,
// wrapping at its row count, and write each treated row back.

#include <cstdint>

class C2DTrace;
class ZZTrace;
struct DopplerSettings;

// The pedestal cut's parameters (the program keeps them under "TAVcalcs").
struct PedestalParams {
    int32_t nOverThresh = 1; // bins above the threshold that mark the band's top
    int32_t ped1 = 0;        // gain slopes of the band's first three quarters, percent
    int32_t ped2 = 0;
    int32_t ped3 = 0;
};
// These parameters among the given settings.
PedestalParams pedestalParams(const DopplerSettings& d);

// out[i] = in[i] where it is at least the mean of in[0..n-1], else 0; in may be out.
void CutToAverage(const double* in, double* out, int n);
void TraceCutToAverage(ZZTrace* src, ZZTrace* dst, int srcIdx, int dstIdx, int n);
// Rows: elements 1.. cut to their own mean, element 0 kept.
void TraceCutToAverage2D(ZZTrace* src, ZZTrace* dst, int srcIdx, int dstIdx, int n);
// Samples: the n samples from each index (up to the end of the shorter data)
// cut to the mean of those samples.
void TraceCutToAverage1D(ZZTrace* src, ZZTrace* dst, int srcIdx, int dstIdx, int n);

// Zeroes bins above the Doppler band's top and ramps the gain of its first three
// quarters; returns the bins kept (0 and all zero when no band is found).
int CutSpectrumPedestal(double* s, int n, double threshold, const PedestalParams& p);
// Each row cut with the given threshold and parameters.
void TraceCutPedestal(C2DTrace* t, int row, int nRows, double threshold, const PedestalParams& p);

// A bin more than factor times both neighbours becomes their mean; bins 0, 1 and n - 1 stay.
void CutSpectrumSpikes(double* s, int n, double factor);
void TraceCutPsdArtifacts(C2DTrace* t, int row, int nRows, double factor);

// out[0] := in[0]; each of in[1..n-1] counted into bin n x in[i] / max, the
// largest element into the last bin. A row without a positive maximum counts nothing.
void DpsHistogram(const double* in, double* out, int n);
// One histogram for the whole call: each row gets the counts of every row so far.
void TraceDpsHistogram(C2DTrace* t, int row, int nRows);

// dst element 0 = src element 0, element j = mean of src elements j*factor ...
// j*factor + factor - 1. Nothing when dst width x factor exceeds the src width.
void TraceBinRows(C2DTrace* src, C2DTrace* dst, int nRows, int factor);
