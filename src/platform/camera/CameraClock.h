#pragma once
// The time a camera paces its frames by. Cameras read the steady clock; tests drive a
// clock of their own that advances when it is slept on, so pacing is tested without
// waiting.

#include <cstdint>

namespace camera {

class CameraClock {
public:
    virtual ~CameraClock() = default;
    // Microseconds from an arbitrary start; never goes back.
    virtual int64_t nowUs() = 0;
    virtual void sleepForUs(int64_t us) = 0;
};

// The machine's steady clock.
CameraClock& steadyCameraClock();

} // namespace camera
