/*
 * Builds a byte vector by appending values least significant byte first. Each appender returns the
 * builder so calls chain, and the result is read from the public b. Wider integers are written as
 * two halves through the next narrower writer, and floats are copied bit for bit into an integer
 * of their size.
 */
#pragma once
// Little-endian byte builder for hand-made file and archive fixtures.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

class Bytes {
public:
    Bytes& u8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    // u16(0x1234) appends 34 then 12; u32 and u64 likewise write their low half first.
    Bytes& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    Bytes& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    // A negative value keeps its two's complement bits: i32(-1) appends four FF bytes.
    Bytes& i32(int32_t v) { return u32(uint32_t(v)); }
    Bytes& u64(uint64_t v) { return u32(uint32_t(v)).u32(uint32_t(v >> 32)); }
    Bytes& f32(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return u32(u);
    }
    Bytes& f64(double v) {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        return u64(u);
    }
    Bytes& raw(std::initializer_list<uint8_t> v) {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
    Bytes& raw(const std::vector<uint8_t>& v) {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
    Bytes& text(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& zeros(size_t n) {
        b.insert(b.end(), n, 0);
        return *this;
    }
    // A short 8-bit archive string.
    Bytes& str(const std::string& s) {
        // The length byte keeps only the low 8 bits of the size (300 gives 44), while every
        // character is still appended.
        u8(uint8_t(s.size()));
        return text(s);
    }
    // A new class record of an archive: FFFF, schema, name length, name.
    Bytes& newClass(uint16_t schema, const std::string& name) {
        // Each field takes two little-endian bytes: newClass(1, "CDim") gives FF FF 01 00 04 00,
        // then the four letters.
        u16(0xFFFF).u16(schema).u16(uint16_t(name.size()));
        return text(name);
    }
    std::vector<uint8_t> b;
};
