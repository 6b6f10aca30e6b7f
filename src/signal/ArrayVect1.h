/*
 * The byte-element instance of C2DVect, with its type code, serial support and the template's
 * constructors.
 */
#pragma once
// CArrayVect1: rows of unsigned 8-bit elements.

#include "signal/ArrayVect2D.h"
#include "signal/Cubyte1Vect.h"

class CArrayVect1 : public C2DVect<Cubyte1Vect> {
    DECLARE_SERIAL(CArrayVect1)
public:
    static constexpr SampleTypeCode typeCode = SAMPLE_2D_U8;
    using C2DVect::C2DVect;
    CArrayVect1() = default;
    // The copy goes through the CdataVect converting constructor.
    CArrayVect1(const CArrayVect1& src) : C2DVect(static_cast<const CdataVect&>(src)) {}
};
