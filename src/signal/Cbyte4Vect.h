#pragma once
// Data vector of signed 32-bit elements (element type code 5).

#include "signal/CTypedVect.h"

class Cbyte4Vect : public CTypedVect<int32_t> {
    DECLARE_SERIAL(Cbyte4Vect)
public:
    static constexpr SampleTypeCode typeCode = SAMPLE_S32;

    using CTypedVect::CTypedVect;
    using CTypedVect::operator=;
    Cbyte4Vect() = default;
    Cbyte4Vect(const Cbyte4Vect&) = default; // deep: the base's copy constructor converts
    Cbyte4Vect& operator=(const Cbyte4Vect& src) {
        assign(src);
        return *this;
    }
};
