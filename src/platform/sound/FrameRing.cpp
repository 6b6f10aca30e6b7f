/*
 * Implements the ring with free-running head and tail counters. Only the producer stores m_head
 * and only the consumer stores m_tail, and each publishes with a release store what the other side
 * reads with an acquire load. Positions are masked with m_frames - 1, which is why the capacity is
 * a power of two. head - tail remains the fill level after the counters wrap, because size_t
 * arithmetic is modular.
 */
#include "platform/sound/FrameRing.h"

#include <algorithm>
#include <cstring>

namespace sound {

FrameRing::FrameRing(size_t capacityFrames, int channels) : m_channels(std::max(1, channels)) {
    size_t n = 1;
    // 65536 stays 65536, 3000 becomes 4096, and a capacity of 0 gives 1.
    while (n < capacityFrames)
        n <<= 1;
    m_frames = n;
    m_data = std::make_unique<int16_t[]>(m_frames * size_t(m_channels));
}

size_t FrameRing::room(size_t head) const {
    // Free frames: a ring of 4096 with head 5000 and tail 2000 leaves 1096.
    return m_frames - (head - m_tail.load(std::memory_order_acquire));
}

size_t FrameRing::write(const int16_t* frames, size_t count) {
    const size_t head = m_head.load(std::memory_order_relaxed);
    const size_t n = std::min(count, room(head));
    const size_t ch = size_t(m_channels);
    for (size_t done = 0; done < n;) {
        const size_t at = (head + done) & (m_frames - 1);
        // Copies up to the end of the array and then wraps to index 0, so there are at most two
        // runs.
        const size_t run = std::min(n - done, m_frames - at);
        std::memcpy(&m_data[at * ch], frames + done * ch, run * ch * sizeof(int16_t));
        done += run;
    }
    // The head is published only after the copy, so the consumer never reads frames that are not
    // yet written.
    m_head.store(head + n, std::memory_order_release);
    if (n < count) m_dropped.fetch_add(count - n, std::memory_order_relaxed);
    return n;
}

size_t FrameRing::writeMono(const int16_t* values, size_t count) {
    const size_t head = m_head.load(std::memory_order_relaxed);
    const size_t n = std::min(count, room(head));
    const size_t ch = size_t(m_channels);
    for (size_t i = 0; i < n; ++i) {
        int16_t* frame = &m_data[((head + i) & (m_frames - 1)) * ch];
        frame[0] = values[i];
        std::fill(frame + 1, frame + ch, int16_t(0));
    }
    m_head.store(head + n, std::memory_order_release);
    if (n < count) m_dropped.fetch_add(count - n, std::memory_order_relaxed);
    return n;
}

size_t FrameRing::available() const {
    return m_head.load(std::memory_order_acquire) - m_tail.load(std::memory_order_relaxed);
}

size_t FrameRing::read(int16_t* out, size_t maxFrames) {
    const size_t tail = m_tail.load(std::memory_order_relaxed);
    const size_t n = std::min(maxFrames, m_head.load(std::memory_order_acquire) - tail);
    const size_t ch = size_t(m_channels);
    for (size_t done = 0; done < n;) {
        const size_t at = (tail + done) & (m_frames - 1);
        const size_t run = std::min(n - done, m_frames - at);
        std::memcpy(out + done * ch, &m_data[at * ch], run * ch * sizeof(int16_t));
        done += run;
    }
    m_tail.store(tail + n, std::memory_order_release);
    return n;
}

void FrameRing::clear() {
    // Discards the unread frames by moving the tail up to the head.
    m_tail.store(m_head.load(std::memory_order_acquire), std::memory_order_release);
}

} // namespace sound
