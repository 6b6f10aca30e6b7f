// Movie memory: large blocks start on a huge-page boundary, small ones come from the
// ordinary heap, and both hold what is written into them, also when grown without
// being cleared.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "imagecore/LargeBlock.h"

TEST(LargeBlock, LargeBlocksAreAlignedForHugePagesAndHoldTheirBytes) {
    for (const size_t bytes :
         {size_t(100), kLargeBlockAlign - 1, kLargeBlockAlign, 3 * kLargeBlockAlign + 5}) {
        std::vector<uint8_t, LargeBlockAllocator<uint8_t>> v(bytes);
        if (bytes >= kLargeBlockAlign)
            EXPECT_EQ(reinterpret_cast<uintptr_t>(v.data()) % kLargeBlockAlign, 0u) << bytes;
        EXPECT_EQ(v.front(), 0);
        EXPECT_EQ(v.back(), 0);
        for (size_t i = 0; i < bytes; i += 4093)
            v[i] = uint8_t(i);
        v.back() = 7;
        for (size_t i = 0; i + 1 < bytes; i += 4093)
            ASSERT_EQ(v[i], uint8_t(i)) << bytes;
        EXPECT_EQ(v.back(), 7);
        v.resize(bytes * 2); // a move to a larger block keeps the bytes
        if (bytes > 4093) EXPECT_EQ(v[4093], uint8_t(4093));
        EXPECT_EQ(v[bytes - 1], 7);
        EXPECT_EQ(v.back(), 0);
    }
}

TEST(LargeBlock, ASizeNoMemoryCanHoldIsRefused) {
    LargeBlockAllocator<uint8_t> a;
    EXPECT_THROW(a.allocate(size_t(-1) - 16), std::bad_alloc);
    LargeBlockAllocator<uint64_t> wide;
    EXPECT_THROW(wide.allocate(size_t(-1) / 4), std::bad_alloc);
}

TEST(LargeBlock, AStoreGrownWithoutClearingKeepsWhatItHeldAndTakesGivenValues) {
    for (const size_t bytes : {size_t(100), 3 * kLargeBlockAlign + 5}) {
        std::vector<uint8_t, UninitializedLargeBlockAllocator<uint8_t>> v;
        v.resize(bytes);
        if (bytes >= kLargeBlockAlign)
            EXPECT_EQ(reinterpret_cast<uintptr_t>(v.data()) % kLargeBlockAlign, 0u) << bytes;
        for (size_t i = 0; i < bytes; ++i)
            v[i] = uint8_t(i * 7);
        v.resize(bytes * 2); // moved to a larger block: the bytes come along
        for (size_t i = 0; i < bytes; i += 97)
            ASSERT_EQ(v[i], uint8_t(i * 7)) << bytes << " at " << i;
        v.resize(bytes * 2 + 10, uint8_t(5)); // an element given a value takes it
        for (size_t i = bytes * 2; i < v.size(); ++i)
            EXPECT_EQ(v[i], 5) << bytes;
    }
}
