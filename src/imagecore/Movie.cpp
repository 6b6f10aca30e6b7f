/*
 * Keeps the movie's frame store: the per-slot record table, the block holding every slot's pixels
 * in memory mode, and the view that shows one slot as the current image. createImages reshapes the
 * work image first, then grows the memory and the records, and sets the slot count only once all
 * of them succeed; on failure it restores the work image's shape and re-points the view. frameSlot
 * maps a frame number to its slot through the ring, and frameRecord reads that slot's record.
 */
#include "imagecore/Movie.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>

#include "imagecore/AviFile.h"
#include "imagecore/RecordingWriter.h"
#include "platform/base/Log.h"

CZZMovie::CZZMovie() = default;

CZZMovie::~CZZMovie() {
    closeAll();
    closeLog();
}

int64_t CZZMovie::frameBytes() const {
    // Multiplied as 64-bit so a large frame's size cannot overflow int.
    return int64_t(m_work.stride()) * int64_t(m_work.height());
}

void CZZMovie::clampRange(int* from, int* to) const {
    // With 100 frames: from -5 becomes 0; to -1 or 150 becomes 100; to 0 stays 0.
    if (*from < 0) *from = 0;
    if (*to < 0 || *to > m_framecount) *to = m_framecount;
}
// ---------------------------------------------------------------------------
// The store

bool CZZMovie::createhdrs(int n) {
    // Below one slot the table is emptied and its room given back; createImages counts this as a
    // failure only when n > 0.
    if (n < 1) {
        m_records.clear();
        m_records.shrink_to_fit();
        LogPrintf("bad createhdrs\n");
        return false;
    }
    if (size_t(n) == m_records.size()) return true;
    try {
        m_records.resize(size_t(n)); // new records are all -1
    } catch (const std::bad_alloc&) {
        LogPrintf("create %i hdrs failed\n", n);
        return false;
    }
    return true;
}

bool CZZMovie::reserveRecords(int n) {
    try {
        m_records.reserve(size_t(n));
    } catch (const std::exception&) { // no memory, or more than a vector can hold
        LogPrintf("create %i hdrs failed\n", n);
        return false;
    }
    return true;
}

void CZZMovie::pointCurrentAtSlot(int slot) {
    const int64_t bytes = frameBytes();
    // A negative slot reads as slot 0. With 307200-byte frames, slot 3 starts at 921600 and needs
    // at least 1228800 bytes of memory, else the view points at nothing.
    const uint64_t start = uint64_t(std::max(slot, 0)) * uint64_t(bytes);
    if (bytes <= 0 || start + uint64_t(bytes) > m_memory.size()) {
        m_current.pointTo(nullptr, 0, m_work.stride());
        return;
    }
    // The work image describes every frame; the view takes that and the slot's memory.
    m_current.usedataof(&m_work);
    m_current.pointTo(m_memory.data() + start, m_memory.size() - start, m_work.stride());
}

int CZZMovie::createImages(int n, int width, int height, int colourMode, bool clear) {
    LogPrintf("CZZMovie::createImages:existing %i newsize %i images\n", m_slotcount, n);
    const int old = m_slotcount;
    const int oldWidth = m_work.width(), oldHeight = m_work.height(), oldBpp = m_work.bytesPerPixel();
    const int oldColour = m_work.colourMode();
    const int bpp = colourMode == ZZ_RGB ? 3 : 1;
    // Nothing the caller can see changes until the memory is there.
    auto fail = [&] {
        LogPrintf("failed to realloc\n");
        LogMemoryStatus();
        m_work.resize(oldWidth, oldHeight, oldBpp);
        m_work.colourset(oldColour);
        if (m_mode == MOVIE_MEMORY) pointCurrentAtSlot(frameSlot(m_currentframe));
        LogPrintf("\nCZZMovie::createImages:created %i\n", 0);
        return 0;
    };
    if (n < 0 || width < 0 || height < 0) return fail();
    // The record table's room first: slots without their records would be written past its end.
    const size_t recordRoom = m_records.capacity();
    if (n > 0 && !reserveRecords(n)) return fail();
    auto failKeepingRecords = [&] {
        if (m_records.capacity() > recordRoom) m_records.shrink_to_fit();
        return fail();
    };
    m_work.colourset(colourMode);
    if (!m_work.resize(width, height, bpp)) return failKeepingRecords();
    if (m_mode == MOVIE_MEMORY) {
        // Memory only grows: a smaller n keeps the bytes it had.
        const uint64_t need = uint64_t(n) * uint64_t(frameBytes());
        LogPrintf("realloc from %lli to %lli mve memory\n", (long long)m_memory.size(), (long long)need);
        if (need > m_memory.size()) {
            const size_t had = m_memory.size();
            try {
                m_memory.resize(size_t(need));
            } catch (const std::bad_alloc&) {
                return failKeepingRecords();
            } catch (const std::length_error&) {
                return failKeepingRecords();
            }
            // Only the bytes past the old size are zeroed; existing frames are kept.
            if (clear) std::memset(m_memory.data() + had, 0, m_memory.size() - had);
        }
    } else {
        // Modes other than memory keep no frames here.
        freeMemory();
    }
    m_current.usedataof(&m_work);
    // For n == 0 createhdrs returns false, but that is not a failure here.
    if (!createhdrs(n) && n > 0) return fail();
    m_slotcount = n;
    if (m_mode == MOVIE_MEMORY) pointCurrentAtSlot(0);
    LogPrintf("\nCZZMovie::createImages:created %i\n", n - old);
    return n - old;
}

bool CZZMovie::create(int n, int width, int height) {
    // The return value is ignored; the slot count shows whether the store was made.
    createImages(n, width, height, ZZ_GREY);
    m_currentframe = 0;
    m_oldest = 0;
    m_framecount = m_slotcount;
    return m_slotcount > 0;
}

void CZZMovie::freeMemory() {
    m_memory.clear();
    m_memory.shrink_to_fit();
    if (m_mode == MOVIE_MEMORY) m_current.pointTo(nullptr, 0, 0);
}

int CZZMovie::frameSlot(int i) const {
    if (m_slotcount <= 0) return 0;
    if (m_wrapped) {
        // One wrap is enough, since i is below the slot count: with 10 slots, oldest 7 and i 5,
        // slot 12 becomes 2.
        int slot = m_oldest + i;
        if (slot >= m_slotcount) slot -= m_slotcount;
        return slot < 0 ? 0 : slot;
    }
    return std::clamp(i, 0, m_slotcount - 1);
}

MovieFrameRecord* CZZMovie::frameRecord(int i) {
    const int slot = frameSlot(i);
    // The record table can be shorter than the slot count; a missing record gives null.
    if (slot < 0 || size_t(slot) >= m_records.size()) return nullptr;
    return &m_records[size_t(slot)];
}
