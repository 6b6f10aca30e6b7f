#pragma once
// The time a camera paces its frames by. Cameras read the steady clock; tests drive a
// clock of their own that advances when it is slept on, so pacing is tested without
// waiting and every run delivers the same frames.

#include <cstdint>

namespace camera {

class CameraClock {
public:
    virtual ~CameraClock() = default;
    // Microseconds from an arbitrary start; never goes back.
    virtual int64_t nowUs() = 0;
    virtual void sleepForUs(int64_t us) = 0;
    // True for the machine's steady clock, whose time passes by itself: nowUs counts
    // std::chrono::steady_clock's microseconds, so a camera can wait on it with a
    // condition variable while a thread of its own fills buffers as time passes.
    virtual bool runsByItself() const { return false; }
};

// The machine's steady clock.
CameraClock& steadyCameraClock();

} // namespace camera
