#pragma once
// The arithmetic of the correlograms, shared by every element class: window
// starts, the ring read of the sliding vector and the two ways of summing.

#include <cstdint>
#include <vector>

class CdataVect;

struct CorrelogramWindows {
    int32_t xs; // first x position
    int32_t ys; // first y position of lag 0
};

// Window starts: forward x at start and y at otherStart; backward x at start - n
// and y at otherStart - 2n, each wrapped once.
CorrelogramWindows correlogramWindows(int32_t start, uint32_t count, int32_t otherStart, uint32_t otherCount,
                                      int32_t n, bool backward);
// m values of v from position first on, wrapping at v's count, by getValue.
void readRing(const CdataVect* v, int32_t first, int32_t m, std::vector<double>& dst);
// 1000 (n Sxy - Sx Sy)^2 / ((n Sxx - Sx^2)(n Syy - Sy^2)); 0 without variance.
double correlationValue(double n, double sx, double sy, double sxx, double syy, double sxy);
// Lags 0 ... n - 1 of x[0..n) against y[k..k+n), with Sy and Syy carried
// from lag to lag; one putNext per lag.
void correlogramSliding(const double* x, const double* y, int32_t n, CdataVect* out);
// Lags 0, step, ... below n, every sum from scratch.
void correlogramStepped(const double* x, const double* y, int32_t n, int32_t step, CdataVect* out);
