#pragma once
// Data vector of IEEE single elements (element type code 7).

#include "signal/CTypedVect.h"

class CfloatVect : public CTypedVect<float> {
    DECLARE_SERIAL(CfloatVect)
public:
    static constexpr SampleTypeCode typeCode = SAMPLE_FLOAT;

    using CTypedVect::CTypedVect;
    using CTypedVect::operator=;
    CfloatVect() = default;
    CfloatVect(const CfloatVect&) = default; // deep: the base's copy constructor converts
    CfloatVect& operator=(const CfloatVect& src) {
        assign(src);
        return *this;
    }
};
