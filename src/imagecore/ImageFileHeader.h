#pragma once
// The header of the own image file (".zzg"), also the image header of the movie file.

#include <cstdint>

struct ImageFileHeader {
    int32_t marker = -2; // -2 marks the 36-byte form
    int32_t headerlength = 36;
    int32_t fieldnumber = -1;
    int32_t interlace = 0;
    int32_t width = 0;
    int32_t height = 0; // stored rows
    int32_t originx = 0;
    int32_t originy = 0; // stored rows
    int32_t colourmode = 0;
};

// Bytes of each header form on disk.
constexpr int32_t kZzgHeaderOldest = 16;
constexpr int32_t kZzgHeaderOld = 32;
constexpr int32_t kZzgHeaderSize = 36;
