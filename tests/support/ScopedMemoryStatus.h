#pragma once

#include <functional>
#include <utility>
// Memory figures of a test's choosing for the program's bounds that depend on them, for a
// scope; the system's come back afterwards.

#include "platform/base/Log.h"

class ScopedMemoryStatus {
public:
    explicit ScopedMemoryStatus(const MemoryStatus& figures) {
        SetMemoryStatusSource([figures] { return figures; });
    }
    // Figures that change from one look to the next.
    explicit ScopedMemoryStatus(std::function<MemoryStatus()> source) {
        SetMemoryStatusSource(std::move(source));
    }
    ~ScopedMemoryStatus() { SetMemoryStatusSource(nullptr); }
    ScopedMemoryStatus(const ScopedMemoryStatus&) = delete;
    ScopedMemoryStatus& operator=(const ScopedMemoryStatus&) = delete;
};

// A computer of total bytes of memory, available of them free, and address space to spare.
inline MemoryStatus memoryOf(uint64_t total, uint64_t available) {
    MemoryStatus m;
    m.totalPhys = total;
    m.availPhys = available;
    m.totalVirtual = uint64_t(128) << 40;
    m.availVirtual = m.totalVirtual;
    return m;
}
