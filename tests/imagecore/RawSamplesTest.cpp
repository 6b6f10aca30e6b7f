// Raw 16-bit samples into frame bytes: every row lands at its stride whatever the block
// size, padding becomes 0, and a file that ends early is refused with 0 for what it
// did not hold.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "imagecore/RawSamples.h"
#include "platform/framework/ArchiveStream.h"

namespace {

uint16_t sampleAt(size_t i) {
    return uint16_t((i * 2654435761u) & 0xFFFF);
}

std::vector<uint8_t> samplesFile(size_t count) {
    std::vector<uint8_t> b;
    for (size_t i = 0; i < count; ++i) {
        b.push_back(uint8_t(sampleAt(i)));
        b.push_back(uint8_t(sampleAt(i) >> 8));
    }
    return b;
}

} // namespace

TEST(RawSamples, KeepBitsTwoToNineOfEachSample) {
    const std::vector<uint8_t> src = {0xFF, 0x03, 0x00, 0x04, 0x04, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x02};
    std::vector<uint8_t> dst(6, 0xAA);
    RawSamplesToBytes(src.data(), dst.data(), 5);
    EXPECT_EQ(dst, (std::vector<uint8_t>{255, 0, 1, 255, 0, 0xAA}));
}

TEST(RawSamples, RowsLandAtTheirStrideWhateverTheBlockSize) {
    struct Case {
        int32_t width;
        uint64_t rows;
        size_t stride, blockBytes;
    };
    const Case cases[] = {
        {5, 7, 5, 1},                 // a block smaller than a row still reads one row
        {5, 7, 8, 1},                 // padded rows
        {5, 7, 8, 2 * 10 + 3},        // two rows a block, the last block short
        {37, 9, 37, 2 * 37 * 4},      // contiguous rows, blocks of four
        {37, 9, 40, size_t(8) << 20}, // the whole file in one block
        {640, 6, 640, 2 * 640 * 4},
    };
    for (const Case& c : cases) {
        const size_t samples = size_t(c.width) * c.rows;
        CMemStream file(samplesFile(samples));
        std::vector<uint8_t> dst(c.stride * c.rows, 0xEE);
        RawRowsParams p;
        p.width = c.width;
        p.rows = c.rows;
        p.dstStride = c.stride;
        p.blockBytes = c.blockBytes;
        ASSERT_TRUE(ReadRawRows(&file, dst.data(), p)) << c.width << " block " << c.blockBytes;
        for (size_t y = 0; y < c.rows; ++y)
            for (size_t x = 0; x < c.stride; ++x) {
                const uint8_t want =
                    x < size_t(c.width) ? uint8_t(sampleAt(y * size_t(c.width) + x) >> 2) : uint8_t(0);
                ASSERT_EQ(dst[y * c.stride + x], want)
                    << "width " << c.width << " stride " << c.stride << " block " << c.blockBytes << " at "
                    << x << "," << y;
            }
        EXPECT_EQ(file.remaining(), 0u);
    }
}

TEST(RawSamples, AFileEndingEarlyIsRefusedWithZerosForWhatItDidNotHold) {
    struct Case {
        size_t fileSamples;
        size_t stride, blockBytes;
    };
    // Ten rows of four samples wanted; the file ends in the last row, in the first block,
    // at once, or on a row's end in the second block; rows padded to six or not.
    for (const Case c : {Case{39, 4, 16}, Case{39, 6, 1 << 20}, Case{0, 4, 16}, Case{0, 6, 16},
                         Case{20, 4, 24}, Case{22, 6, 24}, Case{16, 6, 24}}) {
        CMemStream file(samplesFile(c.fileSamples));
        std::vector<uint8_t> dst(10 * c.stride, 0xEE);
        RawRowsParams p;
        p.width = 4;
        p.rows = 10;
        p.dstStride = c.stride;
        p.blockBytes = c.blockBytes;
        EXPECT_FALSE(ReadRawRows(&file, dst.data(), p))
            << c.fileSamples << " samples, block " << c.blockBytes;
        for (size_t y = 0; y < 10; ++y)
            for (size_t x = 0; x < c.stride; ++x) {
                const size_t i = y * 4 + x;
                const uint8_t want = x < 4 && i < c.fileSamples ? uint8_t(sampleAt(i) >> 2) : uint8_t(0);
                ASSERT_EQ(dst[y * c.stride + x], want)
                    << c.fileSamples << " samples, stride " << c.stride << ", block " << c.blockBytes
                    << " at " << x << "," << y;
            }
    }
    CMemStream file(samplesFile(4));
    std::vector<uint8_t> dst(4);
    RawRowsParams none;
    none.width = 0;
    none.rows = 1;
    none.dstStride = 4;
    EXPECT_FALSE(ReadRawRows(&file, dst.data(), none));
    EXPECT_FALSE(ReadRawRows(nullptr, dst.data(), RawRowsParams{4, 1, 4}));
    EXPECT_FALSE(ReadRawRows(&file, dst.data(), RawRowsParams{4, 1, 3})); // rows would overlap
}
