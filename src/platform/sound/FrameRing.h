#pragma once
// A single-producer single-consumer ring of 16-bit values: the capture thread of the sound
// library writes whole frames, the user-interface thread reads them. Lock-free; what does not
// fit is dropped and counted.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace sound {

class FrameRing {
public:
    // Room for capacityFrames frames of channels values (capacity rounded up to a power of 2).
    FrameRing(size_t capacityFrames, int channels);

    // Producer side: copies the frames that fit; returns how many.
    size_t write(const int16_t* frames, size_t count);
    // Producer side, for a mono source: each value becomes a frame with the other channels 0.
    size_t writeMono(const int16_t* values, size_t count);
    // Consumer side.
    size_t available() const;
    size_t read(int16_t* out, size_t maxFrames);
    // Consumer side, only while the producer is stopped.
    void clear();
    uint64_t droppedFrames() const { return m_dropped.load(std::memory_order_relaxed); }

private:
    size_t room(size_t head) const;
    size_t m_frames;
    int m_channels;
    std::unique_ptr<int16_t[]> m_data;
    std::atomic<size_t> m_head{0}; // frames written, producer owned
    std::atomic<size_t> m_tail{0}; // frames read, consumer owned
    std::atomic<uint64_t> m_dropped{0};
};

} // namespace sound
