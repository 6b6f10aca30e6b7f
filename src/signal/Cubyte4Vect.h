#pragma once
// Data vector of unsigned 32-bit elements (element type code 6).

#include "signal/CTypedVect.h"

class Cubyte4Vect : public CTypedVect<uint32_t> {
    DECLARE_SERIAL(Cubyte4Vect)
public:
    static constexpr SampleTypeCode typeCode = SAMPLE_U32;

    using CTypedVect::CTypedVect;
    using CTypedVect::operator=;
    Cubyte4Vect() = default;
    Cubyte4Vect(const Cubyte4Vect&) = default; // deep: the base's copy constructor converts
    Cubyte4Vect& operator=(const Cubyte4Vect& src) {
        assign(src);
        return *this;
    }
};
