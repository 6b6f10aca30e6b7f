#pragma once
// Tapering windows for the spectra: rectangular, triangular, Hann, Hamming and
// Blackman, held as a table of n doubles and applied in place.

#include <cstdint>

class CWindowFunc {
public:
    enum Type : int32_t { Rectangular = 0, Triangular = 1, Hann = 2, Hamming = 3, Blackman = 4 };

    CWindowFunc() = default;
    ~CWindowFunc();
    CWindowFunc(const CWindowFunc&) = delete;
    CWindowFunc& operator=(const CWindowFunc&) = delete;

    // False only when size < 1; an unknown type builds the rectangular window.
    bool Set(int32_t windowType, int32_t size);
    // data[i] *= w[i]; nothing without a table or for the rectangular window.
    double* Apply(double* data) const;

    // Fill the existing table (nothing without one) and set the type.
    void MakeRectangular();
    void MakeTriangular();
    void MakeHann();
    void MakeHamming();
    void MakeBlackman();

    int32_t n = 0;
    int32_t type = 0;
    double* table = nullptr;
};
