/*
 * Reads and writes 16- and 32-bit little-endian fields one byte at a time, lowest byte first, so
 * the results hold on any host byte order and at any alignment.
 */
#pragma once
// Little-endian fields of the image files, independent of the host's byte order.

#include <cstdint>

inline uint16_t getLE16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t getLE32(const uint8_t* p) {
    // Bytes 78 56 34 12 read as 0x12345678.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int32_t getLEi32(const uint8_t* p) {
    return int32_t(getLE32(p));
}

inline void putLE16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void putLE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void putLEi32(uint8_t* p, int32_t v) {
    putLE32(p, uint32_t(v));
}
