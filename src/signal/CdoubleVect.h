#pragma once
// Data vector of IEEE double elements (element type code 8).

#include "signal/CTypedVect.h"

// `ar >> pDoubleVect` (DECLARE_SERIAL) reads an object and accepts only a CdoubleVect
// or a class derived from it; the two-dimensional trace record relies on it.

class CdoubleVect : public CTypedVect<double> {
    DECLARE_SERIAL(CdoubleVect)
public:
    static constexpr SampleTypeCode typeCode = SAMPLE_DOUBLE;

    using CTypedVect::CTypedVect;
    using CTypedVect::operator=;
    CdoubleVect() = default;
    CdoubleVect(const CdoubleVect&) = default; // deep: the base's copy constructor converts
    CdoubleVect& operator=(const CdoubleVect& src) {
        assign(src);
        return *this;
    }
};
