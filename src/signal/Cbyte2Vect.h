#pragma once
// Data vector of signed 16-bit elements (element type code 3).

#include "signal/CTypedVect.h"

class Cbyte2Vect : public CTypedVect<int16_t> {
    DECLARE_SERIAL(Cbyte2Vect)
public:
    static constexpr SampleTypeCode typeCode = SAMPLE_S16;

    using CTypedVect::CTypedVect;
    using CTypedVect::operator=;
    Cbyte2Vect() = default;
    Cbyte2Vect(const Cbyte2Vect&) = default; // deep: the base's copy constructor converts
    Cbyte2Vect& operator=(const Cbyte2Vect& src) {
        assign(src);
        return *this;
    }
};
