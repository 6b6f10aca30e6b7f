#pragma once
// CArrayVect: rows of unsigned 16-bit elements, the usual two-dimensional store
// (spectra, correlograms, line scans).

#include "signal/ArrayVect2D.h"
#include "signal/Cubyte2Vect.h"

class CArrayVect : public C2DVect<Cubyte2Vect> {
    DECLARE_SERIAL(CArrayVect)
public:
    static constexpr SampleTypeCode typeCode = SAMPLE_2D_U16;
    using C2DVect::C2DVect;
    CArrayVect() = default;
    CArrayVect(const CArrayVect& src) : C2DVect(static_cast<const CdataVect&>(src)) {}
};
