#pragma once
// Serialisable classes and byte helpers shared by the archive tests.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/Archive.h"
#include "platform/framework/Collections.h"
#include "support/ArchiveBytes.h"

// Counts the live instances of the test classes, so tests see leaks and double deletes.
struct LiveCount {
    LiveCount() { ++live; }
    LiveCount(const LiveCount&) { ++live; }
    LiveCount& operator=(const LiveCount&) = default;
    ~LiveCount() { --live; }
    static inline int live = 0;
};

// int32 value.
class TArcItem : public CObject {
    DECLARE_SERIAL(TArcItem)
public:
    TArcItem() = default;
    explicit TArcItem(int32_t v) : value(v) {}
    void Serialize(CArchive& ar) override;
    int32_t value = 0;
    LiveCount counted;
};

// TArcItem plus a text.
class TArcDerived : public TArcItem {
    DECLARE_SERIAL(TArcDerived)
public:
    void Serialize(CArchive& ar) override;
    std::string text;
};

// Owns one item (an owning typed extraction), then an int32 tail (negative: fails, as a
// class checking its data does).
class TArcHolder : public CObject {
    DECLARE_SERIAL(TArcHolder)
public:
    ~TArcHolder() override { delete item; }
    void Serialize(CArchive& ar) override;
    TArcItem* item = nullptr;
    int32_t tail = 0;
    LiveCount counted;
};

// Owns its part (an owning read of any class), borrows another object, then an
// int32 tail (negative: fails).
class TArcOwner : public CObject {
    DECLARE_SERIAL(TArcOwner)
public:
    ~TArcOwner() override { delete part; }
    void Serialize(CArchive& ar) override;
    CObject* part = nullptr;
    CObject* seen = nullptr;
    int32_t tail = 0;
    LiveCount counted;
};

// Schema 2 exactly.
class TArcStrict : public CObject {
    DECLARE_SERIAL(TArcStrict)
public:
    void Serialize(CArchive& ar) override;
    LiveCount counted;
};

// VERSIONABLE_SCHEMA | 3: reads 0 to 3; records what GetObjectSchema said.
class TArcVersioned : public CObject {
    DECLARE_SERIAL(TArcVersioned)
public:
    void Serialize(CArchive& ar) override;
    unsigned firstSchema = 0, secondSchema = 0;
    LiveCount counted;
};

// Reads an int32 and fails when it is negative, as a class checking its own data does.
class TArcFailing : public CObject {
    DECLARE_SERIAL(TArcFailing)
public:
    void Serialize(CArchive& ar) override;
    LiveCount counted;
};

// Writes a pointer to itself.
class TArcSelf : public CObject {
    DECLARE_SERIAL(TArcSelf)
public:
    void Serialize(CArchive& ar) override;
    CObject* self = nullptr;
    LiveCount counted;
};

// Not serialisable, not creatable.
class TArcAbstract : public CObject {
    DECLARE_DYNAMIC(TArcAbstract)
};

// An object array of its own class, as CTraceArray is.
class TArcArray : public CObArray {
    DECLARE_SERIAL(TArcArray)
};

// Little-endian byte builder for hand-made fixtures.
struct Bytes {
    std::vector<uint8_t> v;
    Bytes& u8(uint8_t x) {
        v.push_back(x);
        return *this;
    }
    Bytes& u16(uint16_t x) { return u8(uint8_t(x)).u8(uint8_t(x >> 8)); }
    Bytes& u32(uint32_t x) { return u16(uint16_t(x)).u16(uint16_t(x >> 16)); }
    Bytes& i32(int32_t x) { return u32(uint32_t(x)); }
    Bytes& raw(std::string_view s) {
        v.insert(v.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& newClass(uint16_t schema, std::string_view name) {
        return u16(0xFFFF).u16(schema).u16(uint16_t(name.size())).raw(name);
    }
    operator const std::vector<uint8_t>&() const { return v; }
};

// The cause of the archive error that reading the bytes raises; none when it reads.
template <class F> CArchiveException::Cause causeOf(const std::vector<uint8_t>& bytes, F&& reader) {
    try {
        loadBytes(bytes, reader);
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return CArchiveException::none;
}

std::string hexOf(const std::vector<uint8_t>& bytes);
