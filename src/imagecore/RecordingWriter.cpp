/*
 * Runs a recording's disc writes on a writer thread, fed from a bounded pool of frames shaped like
 * one image. The constructor makes the first frames, then starts a maker thread for the rest and
 * the writer thread. The handing thread takes free frames, fills them and queues them. run()
 * writes them in queue order with the lock released and puts each frame back on the free list.
 * finish() raises m_stopping, then joins both threads once the queue is drained.
 */
#include "imagecore/RecordingWriter.h"

#include <algorithm>
#include <new>
#include <system_error>

CRecordingWriter::CRecordingWriter(WriteFrame write, const CZZimage& like, size_t poolBytes,
                                   size_t bytesAtStart)
    : m_write(std::move(write)), m_width(like.width()), m_height(like.height()), m_bpp(like.bytesPerPixel()),
      m_colourmode(like.colourMode()), m_interlace(like.interlace()),
      m_capacity(poolFrames(frameBytes(like), poolBytes)) {
    // E.g. 4 MB frames with 16 MB at start give 4 frames, never more than capacity.
    const int atStart =
        std::min(m_capacity, std::max(poolFrames(frameBytes(like), bytesAtStart), kMinFrames));
    for (int k = 0; k < atStart; ++k) {
        std::unique_ptr<CZZimage> frame = makeFrame();
        // A frame that cannot be made ends the loop, so the pool may start with fewer frames.
        if (!frame) break;
        m_free.push_back(frame.get());
        m_frames.push_back(std::move(frame));
    }
    if (int(m_frames.size()) < m_capacity) {
        try {
            // The maker starts only when the pool is still short of capacity.
            m_maker = std::thread([this] { makeRest(); });
        } catch (const std::system_error&) {
            // The pool stays as made: frames are lost sooner when the disc falls behind.
        }
    }
    try {
        m_thread = std::thread([this] { run(); });
    } catch (...) {
        // finish() joins the maker before the exception leaves; a std::thread still joinable at
        // destruction would call std::terminate.
        finish();
        throw;
    }
}

CRecordingWriter::~CRecordingWriter() {
    finish();
}

size_t CRecordingWriter::frameBytes(const CZZimage& like) {
    return size_t(std::max<int64_t>(int64_t(like.stride()) * like.height(), 1));
}

int CRecordingWriter::poolFrames(size_t frameBytes, size_t poolBytes) {
    // E.g. 4 MB frames in a 64 MB pool give 16; frameBytes() is always at least 1.
    const size_t fit = frameBytes > 0 ? poolBytes / frameBytes : size_t(kMaxFrames);
    return int(std::clamp<size_t>(fit, kMinFrames, kMaxFrames));
}

std::unique_ptr<CZZimage> CRecordingWriter::makeFrame() const {
    std::unique_ptr<CZZimage> frame(new (std::nothrow) CZZimage);
    if (!frame) return nullptr;
    frame->colourset(m_colourmode);
    frame->setInterlace(m_interlace);
    if (!frame->resize(m_width, m_height, m_bpp) || !frame->hasPixels()) return nullptr;
    return frame;
}

CZZimage* CRecordingWriter::takeFreeFrame() {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_free.empty()) {
        ++m_dropped;
        return nullptr;
    }
    CZZimage* frame = m_free.back();
    m_free.pop_back();
    return frame;
}

void CRecordingWriter::hand(CZZimage* frame, int slot) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_queue.push_back({frame, slot});
        ++m_handed;
    }
    // Notified after the lock is released.
    m_work.notify_one();
}

void CRecordingWriter::putBack(CZZimage* frame) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_free.push_back(frame);
}

void CRecordingWriter::finish() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopping = true;
    }
    m_work.notify_one();
    // A second call finds both threads already joined.
    if (m_maker.joinable()) m_maker.join();
    if (m_thread.joinable()) m_thread.join();
}

void CRecordingWriter::makeRest() {
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            // The checks are made under the lock, but the frame itself is made without it.
            if (m_stopping || int(m_frames.size()) >= m_capacity) return;
        }
        std::unique_ptr<CZZimage> frame = makeFrame();
        if (!frame) return; // no more memory: the pool is what was made
        std::lock_guard<std::mutex> hold(m_lock);
        m_free.push_back(frame.get());
        m_frames.push_back(std::move(frame));
    }
}

void CRecordingWriter::run() {
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        // It returns only once the queue is empty, so stopping still writes everything handed.
        m_work.wait(hold, [this] { return !m_queue.empty() || m_stopping; });
        if (m_queue.empty()) return; // stopping, and everything handed is written
        const Job job = m_queue.front();
        m_queue.pop_front();
        // Once a write has failed, pass is true: later jobs are not written and not counted, and
        // their frames go back to the pool.
        const bool pass = m_failed;
        hold.unlock();
        // The write runs unlocked, so the handing thread can take and hand frames meanwhile.
        const bool ok = pass || m_write(*job.frame, job.slot);
        hold.lock();
        if (!pass) {
            if (ok)
                ++m_written;
            else
                m_failed = true;
        }
        m_free.push_back(job.frame);
    }
}

// The count is taken by reference so that the member is read under the lock.
int64_t CRecordingWriter::locked(const int64_t& count) const {
    std::lock_guard<std::mutex> hold(m_lock);
    return count;
}

int64_t CRecordingWriter::handed() const {
    return locked(m_handed);
}

int64_t CRecordingWriter::written() const {
    return locked(m_written);
}

int64_t CRecordingWriter::dropped() const {
    return locked(m_dropped);
}

bool CRecordingWriter::failed() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_failed;
}

int CRecordingWriter::made() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return int(m_frames.size());
}
