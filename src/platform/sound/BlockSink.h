#pragma once
// What the instrument's capture hands each finished block to: the monitor document. The
// block and its values are the capture's own and stay valid only during the call.

#include <cstdint>

namespace sound {

class IBlockSink {
public:
    virtual ~IBlockSink() = default;
    // count samples of the first channel, and auxCount auxiliary input values.
    virtual void OnBlock(const int16_t* samples, int count, const double* aux, int auxCount) = 0;
};

} // namespace sound
