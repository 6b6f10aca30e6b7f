#pragma once
// A movie in memory holds hundreds of MB. On 4 KB pages the first touch of each page costs
// a fault that takes longer than filling the page, so blocks of 2 MB and more are aligned
// to 2 MB and offered to the system for huge pages.

#include <cstddef>
#include <new>

constexpr size_t kLargeBlockAlign = size_t(2) << 20;

// Throws std::bad_alloc when the memory is not there.
void* AllocateLargeBlock(size_t bytes);
void FreeLargeBlock(void* p, size_t bytes);

template <class T> struct LargeBlockAllocator {
    using value_type = T;
    LargeBlockAllocator() = default;
    template <class U> LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        if (n > size_t(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(AllocateLargeBlock(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { FreeLargeBlock(p, n * sizeof(T)); }
    friend bool operator==(const LargeBlockAllocator&, const LargeBlockAllocator&) { return true; }
};
