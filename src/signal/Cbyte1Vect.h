#pragma once
// Data vector of signed 8-bit elements (element type code 1).

#include "signal/CTypedVect.h"

class Cbyte1Vect : public CTypedVect<int8_t> {
    DECLARE_SERIAL(Cbyte1Vect)
public:
    static constexpr SampleTypeCode typeCode = SAMPLE_S8;

    using CTypedVect::CTypedVect;
    using CTypedVect::operator=;
    Cbyte1Vect() = default;
    Cbyte1Vect(const Cbyte1Vect&) = default; // deep: the base's copy constructor converts
    Cbyte1Vect& operator=(const Cbyte1Vect& src) {
        assign(src);
        return *this;
    }
};
