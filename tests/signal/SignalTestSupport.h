#pragma once
// Helpers of the signal model tests: hand-made archive bytes, store and load
// through memory archives, and a catcher for the texts the vectors write to
// standard error and the program log.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "platform/framework/Archive.h"
#include "signal/CdataVect.h"

// Archive bytes written by hand from the record layouts (little-endian).
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Bytes& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    Bytes& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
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
    // A short 8-bit archive string.
    Bytes& str(const std::string& s) {
        u8(uint8_t(s.size()));
        return raw(s);
    }
    Bytes& raw(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& raw(const std::vector<uint8_t>& v) {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
    // A new class record: FFFF, schema, name length, name.
    Bytes& newClass(uint16_t schema, const std::string& name) {
        u16(0xFFFF).u16(schema).u16(uint16_t(name.size()));
        return raw(name);
    }
};

std::string hexOf(const std::vector<uint8_t>& bytes);

template <class F> std::vector<uint8_t> storeWith(F&& write) {
    CMemStream stream;
    {
        CArchive ar(stream, CArchive::store);
        write(ar);
        ar.Close();
    }
    return stream.bytes();
}

// Runs read over the bytes; fails the test when it leaves bytes unread.
template <class F> void loadWith(const std::vector<uint8_t>& bytes, F&& read, bool expectAllRead = true) {
    CMemStream stream(bytes);
    CArchive ar(stream, CArchive::load);
    read(ar);
    if (expectAllRead) {
        EXPECT_EQ(ar.remaining(), 0u) << "bytes left unread";
    }
}

// The cause of the archive error that loading the bytes as one object raises
// (none when it loads); whatever loads is deleted.
CArchiveException::Cause loadFailure(const std::vector<uint8_t>& bytes, const CRuntimeClass* expected);

// The eight element type codes and their class names, in code order.
struct ElementClass {
    int32_t code;
    const char* name;
    uint16_t elemSize;
};
extern const ElementClass kElementClasses[8];

std::unique_ptr<CdataVect> makeVect(int32_t code, uint32_t n);
// Every element of a vector as double (count x width elements).
std::vector<double> valuesOf(const CdataVect& v);
// A double vector holding the values.
std::unique_ptr<CdataVect> doubles(const std::vector<double>& values);

// Catches what the model writes to standard error and to the program log
// while it lives (the log goes to a file of its own folder).
class TextCatcher {
public:
    TextCatcher();
    ~TextCatcher();
    TextCatcher(const TextCatcher&) = delete;
    TextCatcher& operator=(const TextCatcher&) = delete;
    // Standard error so far (ends the capture: call once).
    std::string stderrText();
    std::string logText() const;

private:
    TempDir m_dir;
    std::string m_savedLogName;
    bool m_savedLogEnabled;
    bool m_capturing = true;
};
