#include "imagecore/LargeBlock.h"

#include <cstdlib>

#include <sys/mman.h>

void* AllocateLargeBlock(size_t bytes) {
    if (bytes < kLargeBlockAlign) return ::operator new(bytes);
    if (bytes > size_t(-1) - kLargeBlockAlign) throw std::bad_alloc();
    const size_t rounded = (bytes + kLargeBlockAlign - 1) & ~(kLargeBlockAlign - 1);
    void* p = std::aligned_alloc(kLargeBlockAlign, rounded);
    if (p == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // Only a hint: without huge pages the memory is as good, if slower to fill.
    ::madvise(p, rounded, MADV_HUGEPAGE);
#endif
    return p;
}

void FreeLargeBlock(void* p, size_t bytes) {
    if (p == nullptr) return;
    if (bytes < kLargeBlockAlign)
        ::operator delete(p);
    else
        std::free(p);
}
