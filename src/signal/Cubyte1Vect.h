#pragma once
// Data vector of unsigned 8-bit elements (element type code 2).

#include "signal/CTypedVect.h"

class Cubyte1Vect : public CTypedVect<uint8_t> {
    DECLARE_SERIAL(Cubyte1Vect)
public:
    static constexpr SampleTypeCode typeCode = SAMPLE_U8;

    using CTypedVect::CTypedVect;
    using CTypedVect::operator=;
    Cubyte1Vect() = default;
    Cubyte1Vect(const Cubyte1Vect&) = default; // deep: the base's copy constructor converts
    Cubyte1Vect& operator=(const Cubyte1Vect& src) {
        assign(src);
        return *this;
    }
};
