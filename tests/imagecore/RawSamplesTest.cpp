// Raw 16-bit samples into frame bytes: every row lands at its stride whatever the block
// size, padding stays untouched, and a file that ends early is refused.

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
                    x < size_t(c.width) ? uint8_t(sampleAt(y * size_t(c.width) + x) >> 2) : uint8_t(0xEE);
                ASSERT_EQ(dst[y * c.stride + x], want)
                    << "width " << c.width << " stride " << c.stride << " block " << c.blockBytes << " at "
                    << x << "," << y;
            }
        EXPECT_EQ(file.remaining(), 0u);
    }
}

TEST(RawSamples, AFileEndingEarlyIsRefused) {
    struct Case {
        size_t fileSamples;
        size_t blockBytes;
    };
    // Ten rows of four samples wanted; the file ends in the last row or in the first block.
    for (const Case c : {Case{39, 16}, Case{39, 1 << 20}, Case{0, 16}, Case{20, 24}}) {
        CMemStream file(samplesFile(c.fileSamples));
        std::vector<uint8_t> dst(40);
        RawRowsParams p;
        p.width = 4;
        p.rows = 10;
        p.dstStride = 4;
        p.blockBytes = c.blockBytes;
        EXPECT_FALSE(ReadRawRows(&file, dst.data(), p))
            << c.fileSamples << " samples, block " << c.blockBytes;
    }
    CMemStream file(samplesFile(4));
    std::vector<uint8_t> dst(4);
    RawRowsParams none;
    none.width = 0;
    none.rows = 1;
    none.dstStride = 4;
    EXPECT_FALSE(ReadRawRows(&file, dst.data(), none));
    EXPECT_FALSE(ReadRawRows(nullptr, dst.data(), RawRowsParams{4, 1, 4}));
}
