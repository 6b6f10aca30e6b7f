#pragma once
// Data vector of unsigned 16-bit elements (element type code 4).

#include "signal/CTypedVect.h"

class Cubyte2Vect : public CTypedVect<uint16_t> {
    DECLARE_SERIAL(Cubyte2Vect)
public:
    static constexpr SampleTypeCode typeCode = SAMPLE_U16;

    using CTypedVect::CTypedVect;
    using CTypedVect::operator=;
    Cubyte2Vect() = default;
    Cubyte2Vect(const Cubyte2Vect&) = default; // deep: the base's copy constructor converts
    Cubyte2Vect& operator=(const Cubyte2Vect& src) {
        assign(src);
        return *this;
    }
};
