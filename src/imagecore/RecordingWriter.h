#pragma once
// The frames of a recording written on a thread of their own, so that the thread that takes
// them from the camera never waits for the disc.
//
// The handing thread takes a free frame of a bounded pool (takeFreeFrame), fills it and
// hands it over with the slot it goes to (hand). The writer thread writes the frames in the
// order they were handed and puts each back into the pool. When every frame of the pool is
// still waiting to be written the disc is behind: takeFreeFrame answers null and the frame
// that came is lost, counted in dropped(). After a write fails nothing more is written:
// later frames go back into the pool unwritten, and written() is the number of the frame
// that failed. finish() waits until every frame handed is written (or passed over after a
// failure), then ends the thread.
//
// The handing thread never makes a frame once the writer runs: a new frame's memory costs
// page faults, milliseconds for a large one. The constructor makes the first frames (all of
// them when they are small); a thread of their own makes the rest at once, so the pool is
// whole even when the disc holds the writer up from its first frame.
//
// Who owns what: a frame of the pool belongs to the handing thread from takeFreeFrame until
// hand (or putBack), then to the writer thread until it is back in the pool. The write
// function runs on the writer thread only, from construction to the end of finish(), so
// whatever it writes to is the writer thread's alone for that time. The queue, the pool and
// the counts are shared under one lock, never held while a frame is written or made.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "imagecore/ZZimage.h"

class CRecordingWriter {
public:
    // Writes one frame into its slot; false when it could not be written.
    using WriteFrame = std::function<bool(const CZZimage& frame, int slot)>;

    static constexpr int kMinFrames = 2;
    static constexpr int kMaxFrames = 1024;
    // What the constructor makes of the pool: at least kMinFrames.
    static constexpr size_t kBytesAtStart = size_t(16) << 20;

    // Pool frames are shaped like `like` (colour mode, size, interlace), as many as poolBytes
    // holds, within kMinFrames..kMaxFrames; bytesAtStart of them made at once. Starts the
    // writer thread (std::system_error when the system has none to give) and the one that
    // makes the rest of the pool (without it the pool stays as made).
    CRecordingWriter(WriteFrame write, const CZZimage& like, size_t poolBytes,
                     size_t bytesAtStart = kBytesAtStart);
    // finish()
    ~CRecordingWriter();
    CRecordingWriter(const CRecordingWriter&) = delete;
    CRecordingWriter& operator=(const CRecordingWriter&) = delete;

    // The pool's size in frames.
    static int poolFrames(size_t frameBytes, size_t poolBytes);
    static size_t frameBytes(const CZZimage& like);
    int capacity() const { return m_capacity; }

    // ---- the handing thread
    // A frame to fill, or null when every frame made waits to be written (the frame that
    // came is then lost and counted).
    CZZimage* takeFreeFrame();
    // Queues a frame takeFreeFrame gave for writing into slot.
    void hand(CZZimage* frame, int slot);
    // Puts a frame takeFreeFrame gave back unwritten.
    void putBack(CZZimage* frame);
    // Waits for every frame handed, then ends the thread; nothing may be handed after it.
    void finish();

    // ---- either thread
    // Frames handed so far.
    int64_t handed() const;
    // Frames written, in the order handed; after a failure, the number of the frame that failed.
    int64_t written() const;
    int64_t dropped() const;
    bool failed() const;
    // Frames of the pool made so far.
    int made() const;

private:
    struct Job {
        CZZimage* frame;
        int slot;
    };
    void run();
    void makeRest();
    std::unique_ptr<CZZimage> makeFrame() const;
    int64_t locked(const int64_t& count) const;

    WriteFrame m_write;
    const int32_t m_width, m_height, m_bpp, m_colourmode, m_interlace;
    const int m_capacity;
    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<CZZimage>> m_frames; // every frame made
    std::condition_variable m_work;
    std::deque<Job> m_queue;
    std::vector<CZZimage*> m_free;
    int64_t m_handed = 0;
    int64_t m_written = 0;
    int64_t m_dropped = 0;
    bool m_failed = false;
    bool m_stopping = false;

    // Last: they start once everything above is there.
    std::thread m_maker;
    std::thread m_thread;
};
