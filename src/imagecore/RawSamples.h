#pragma once
// Raw recordings hold 16-bit little-endian samples of which the camera fills 10 bits;
// frames keep the top 8 of those bits.

#include <cstddef>
#include <cstdint>

class CArchiveStream;

// count samples at src (2 x count bytes) to count bytes at dst.
void RawSamplesToBytes(const uint8_t* src, uint8_t* dst, size_t count);

struct RawRowsParams {
    int32_t width = 0;                   // samples per row
    uint64_t rows = 0;                   // rows to read, frame after frame
    size_t dstStride = 0;                // bytes from one destination row to the next
    size_t blockBytes = size_t(8) << 20; // read size: large blocks keep up with the disk
};

// Reads p.rows rows of samples from file straight into the rows at dst, one block at a
// time; each row's bytes past its width (up to dstStride) become 0. Every byte of the
// p.rows rows is written, so dst needs no clearing first. False when the file ends first
// or no block could be had (or dstStride is below the width): the samples read stay
// converted, everything after them is 0.
bool ReadRawRows(CArchiveStream* file, uint8_t* dst, const RawRowsParams& p);
