/*
 * Builds a table of n window weights and multiplies a sample buffer by it in place. Set
 * reallocates only when the size changes, marking the table unbuilt so it is refilled, and skips
 * rebuilding when the same type is asked for again. Each Make function fills the existing table
 * and records the type, which Apply reads to skip the rectangular case.
 */
#include "signal/WindowFunc.h"

#include <cmath>
#include <cstdio>

namespace {
// 2 pi and 4 pi rounded to single precision: the stored windows were built with them.
constexpr double kTwoPi = 6.2831854820251465;
constexpr double kFourPi = 12.566370964050293;
} // namespace

CWindowFunc::~CWindowFunc() {
    delete[] table;
}

bool CWindowFunc::Set(int32_t windowType, int32_t size) {
    if (size < 1) return false;
    if (size != n) {
        // The new table is allocated before the old one is freed, so a throwing allocation leaves
        // the old table, n and type untouched.
        double* fresh = new double[size_t(size)];
        delete[] table;
        table = fresh;
        n = size;
        // -1 matches no window type, so the check below never skips filling the fresh,
        // uninitialised table.
        type = -1;
    }
    if (windowType == type) return true;
    switch (windowType) {
    case Triangular:
        MakeTriangular();
        break;
    case Hann:
        MakeHann();
        break;
    case Hamming:
        MakeHamming();
        break;
    case Blackman:
        MakeBlackman();
        break;
    case Rectangular:
        MakeRectangular();
        break;
    default:
        std::fprintf(stderr, "unknown windowfunc type!\n");
        MakeRectangular();
        break;
    }
    return true;
}

double* CWindowFunc::Apply(double* data) const {
    // A rectangular table is all ones, so multiplying would change nothing; data must hold at
    // least n values.
    if (!table || type == Rectangular || n < 1) return data;
    for (int32_t i = 0; i < n; ++i)
        data[i] *= table[i];
    return data;
}

void CWindowFunc::MakeRectangular() {
    if (!table) return;
    for (int32_t i = 0; i < n; ++i)
        table[i] = 1.0;
    type = Rectangular;
}

// A one-point window (D = 0) is taken as 1: the formulas have no value there.
void CWindowFunc::MakeTriangular() {
    if (!table) return;
    const double d = n - 1;
    for (int32_t i = 0; i < n; ++i)
        table[i] = n == 1 ? 1.0 : (i < n / 2 ? i * 2.0 / d : 2.0 - i * 2.0 / d);
    type = Triangular;
}

void CWindowFunc::MakeHann() {
    if (!table) return;
    const double d = n - 1;
    for (int32_t i = 0; i < n; ++i)
        table[i] = n == 1 ? 1.0 : (1.0 - std::cos(i * kTwoPi / d)) * 0.5;
    type = Hann;
}

void CWindowFunc::MakeHamming() {
    if (!table) return;
    const double d = n - 1;
    for (int32_t i = 0; i < n; ++i)
        table[i] = n == 1 ? 1.0 : 0.54 - 0.46 * std::cos(i * kTwoPi / d);
    type = Hamming;
}

void CWindowFunc::MakeBlackman() {
    if (!table) return;
    const double d = n - 1;
    for (int32_t i = 0; i < n; ++i)
        table[i] = n == 1 ? 1.0 : 0.42 - 0.5 * std::cos(i * kTwoPi / d) + 0.08 * std::cos(i * kFourPi / d);
    type = Blackman;
}
