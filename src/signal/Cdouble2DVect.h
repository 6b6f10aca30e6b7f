/*
 * Declares the two-dimensional double vector, code 16, as the C2DVect template over CdoubleVect.
 */
#pragma once
// Cdouble2DVect: rows of doubles.

#include "signal/ArrayVect2D.h"
#include "signal/CdoubleVect.h"

class Cdouble2DVect : public C2DVect<CdoubleVect> {
    DECLARE_SERIAL(Cdouble2DVect)
public:
    static constexpr SampleTypeCode typeCode = SAMPLE_2D_DOUBLE;
    using C2DVect::C2DVect;
    Cdouble2DVect() = default;
    // The copy goes through the base's CdataVect-taking constructor.
    Cdouble2DVect(const Cdouble2DVect& src) : C2DVect(static_cast<const CdataVect&>(src)) {}
};
