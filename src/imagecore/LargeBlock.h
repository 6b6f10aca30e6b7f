#pragma once
// A movie in memory holds hundreds of MB. On 4 KB pages the first touch of each page costs
// a fault that takes longer than filling the page, so blocks of 2 MB and more are aligned
// to 2 MB and offered to the system for huge pages.

#include <cstddef>
#include <new>
#include <utility>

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

// The same memory, but an element made without a value is left as the memory came, so
// growing a store costs no pass over it. For stores whose filler writes every byte (a
// movie's frames read from a file) or clears what it needs itself.
template <class T> struct UninitializedLargeBlockAllocator : LargeBlockAllocator<T> {
    template <class U> struct rebind { using other = UninitializedLargeBlockAllocator<U>; };
    UninitializedLargeBlockAllocator() = default;
    template <class U>
    UninitializedLargeBlockAllocator(const UninitializedLargeBlockAllocator<U>&) noexcept {}
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... A> void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};
