/*
 * Implements CameraClock over std::chrono::steady_clock and hands out one shared instance.
 */
#include "platform/camera/CameraClock.h"

#include <chrono>
#include <thread>

namespace camera {

namespace {

class SteadyCameraClock final : public CameraClock {
public:
    int64_t nowUs() override {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void sleepForUs(int64_t us) override {
        // A zero or negative duration returns at once.
        if (us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
    }
    bool runsByItself() const override { return true; }
};

} // namespace

CameraClock& steadyCameraClock() {
    // A function-local static, built on the first call and shared by every later caller.
    static SteadyCameraClock clock;
    return clock;
}

} // namespace camera
