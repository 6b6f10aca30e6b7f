#pragma once
// The framework archive: the persistent-object byte format of every document
// file and clipboard record (little-endian; counts, strings, class records and
// object back-references), byte for byte the format the program's Windows
// version writes, so files move between the two. Reading checks every length
// against what remains, so a damaged file ends in a CArchiveException, never a
// crash or a huge allocation.
//
// Ownership while loading (a failed load leaks nothing and leaves no dangling
// pointer behind):
// - A new object that ReadObject returns belongs to the caller; a back
//   reference returns the same pointer again (so whoever owns it is decided by
//   the classes that store it, not by the archive).
// - When a new object's Serialize throws, ReadObject deletes that object and
//   rethrows; what the object had already read is its own and goes with its
//   destructor (destructors must cope with a half-loaded object). Its index
//   and those of the objects created inside it are marked dead, so a caller
//   that catches and reads on gets badIndex for a reference to them, never a
//   dangling pointer.
// - Collections never own their elements; after a failed load a collection
//   that someone holds (a member) keeps the elements read before the failure,
//   for its holder to delete, as after a good load. A collection that
//   the archive created as an object has no holder: when its load fails it
//   deletes the elements created inside it (recursively through collections
//   among them, never objects read before it) and the archive deletes it.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/base/TextCodec.h"
#include "platform/framework/ArchiveStream.h"
#include "platform/framework/Geometry.h"
#include "platform/framework/Object.h"

class CArchiveException : public std::runtime_error {
public:
    enum Cause { none, generic, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };
    CArchiveException(Cause cause, const std::string& what) : std::runtime_error(what), m_cause(cause) {}
    Cause m_cause;
};

class CArchive {
public:
    enum Mode { store = 0, load = 1 };

    // The archive keeps no buffer of its own: every value goes straight to the
    // stream, so the stream's position is always the archive's.
    CArchive(CArchiveStream& stream, Mode mode);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return m_mode == load; }
    bool IsStoring() const { return m_mode == store; }

    // The document being serialised, when there is one (MFC's m_pDocument).
    void* m_pDocument = nullptr;

    // Plain values.
    CArchive& operator<<(uint8_t v);
    CArchive& operator<<(int8_t v);
    CArchive& operator<<(char v);
    CArchive& operator<<(uint16_t v);
    CArchive& operator<<(int16_t v);
    CArchive& operator<<(uint32_t v);
    CArchive& operator<<(int32_t v);
    CArchive& operator<<(uint64_t v);
    CArchive& operator<<(int64_t v);
    CArchive& operator<<(float v);
    CArchive& operator<<(double v);
    CArchive& operator<<(const std::string& s); // text string (UTF-8 in memory, see the .cpp)
    CArchive& operator<<(const char* s) { return *this << std::string(s ? s : ""); }
    // A bool has no width of its own on file: say which (WriteBool for a BOOL, or uint8_t(b)).
    CArchive& operator<<(bool) = delete;

    CArchive& operator>>(uint8_t& v);
    CArchive& operator>>(int8_t& v);
    CArchive& operator>>(char& v);
    CArchive& operator>>(uint16_t& v);
    CArchive& operator>>(int16_t& v);
    CArchive& operator>>(uint32_t& v);
    CArchive& operator>>(int32_t& v);
    CArchive& operator>>(uint64_t& v);
    CArchive& operator>>(int64_t& v);
    CArchive& operator>>(float& v);
    CArchive& operator>>(double& v);
    CArchive& operator>>(std::string& s);
    CArchive& operator>>(bool&) = delete;

    // BOOL is an int on file.
    void WriteBool(bool v) { *this << int32_t(v ? 1 : 0); }
    bool ReadBool() {
        int32_t v;
        *this >> v;
        return v != 0;
    }

    void Write(const void* buf, size_t n);
    // Reads exactly n bytes or throws endOfFile (checked before reading anything).
    size_t Read(void* buf, size_t n);

    void WriteCount(uint32_t n);
    uint32_t ReadCount();

    void WriteString(const std::string& s) { *this << s; }
    std::string ReadString() {
        std::string s;
        *this >> s;
        return s;
    }

    // Object pointers with their class records and back references.
    void WriteObject(const CObject* obj);
    // The object read, or null; throws badClass when the stored class is unknown,
    // does not accept the stored schema, cannot be created, or is not derived
    // from expected (null: any class); badIndex for a reference to nothing.
    // A new object belongs to the caller; a back reference returns the same pointer again.
    CObject* ReadObject(const CRuntimeClass* expected);

    void WriteClass(const CRuntimeClass* cls);
    // A class tag (new record or reference); the stored schema into *schema.
    const CRuntimeClass* ReadClass(const CRuntimeClass* expected = nullptr, uint32_t* schema = nullptr);
    // Gives an object an index without writing or reading it (MFC's MapObject),
    // so later references to it are back references.
    void MapObject(const CObject* obj);

    // For collections cleaning up after a failed load (see the top of this file).
    uint32_t loadMark() const { return uint32_t(m_loadArray.size()); }
    // Objects this archive created since mark (indexes >= mark) that are still alive.
    std::unordered_set<CObject*> objectsLoadedSince(uint32_t mark) const;
    // Whether ReadObject of this archive created obj (and has not discarded it).
    bool createdByLoad(const CObject* obj) const;

    // Stored schema of the object being loaded, inside its Serialize, as MFC gives
    // it: once; later calls (and calls outside ReadObject) give 0xFFFF.
    unsigned GetObjectSchema();
    void SetObjectSchema(unsigned schema) { m_schema = schema; }

    // Bytes left to read; every stored length is checked against it before allocating.
    uint64_t remaining() const { return m_stream.remaining(); }
    // Throws endOfFile unless n more bytes can be read.
    void require(uint64_t n) const;

    // Storing: hands everything to the stream and flushes it to disk; throws on
    // a write error. Loading: nothing to do (no buffer), so the stream may be
    // repositioned right after, as MFC code does with GetFile()->Seek.
    void Flush();
    void Close() { Flush(); }
    CArchiveStream& stream() { return m_stream; }
    CArchiveStream* GetFile() { return &m_stream; }

private:
    void readRaw(void* buf, size_t n);
    void writeRaw(const void* buf, size_t n);
    template <class U> void putLE(U v);
    template <class U> U getLE();
    uint64_t readStringLength(bool& wide);
    void writeStringLength(uint64_t n, bool wide);
    struct Tag {
        bool newClass;
        uint32_t value;
    };
    Tag readTag();
    const CRuntimeClass* readClassRecord(uint32_t& schema);
    const CRuntimeClass* classFromTag(const Tag& tag, const CRuntimeClass* expected, uint32_t& schema);
    void writeIndex(uint32_t index, bool isClass);
    void checkLoading() const;
    void checkStoring() const;
    uint32_t nextStoreIndex();

    CArchiveStream& m_stream;
    Mode m_mode;
    unsigned m_schema = 0xFFFF;
    // Store: object/class pointer -> index. Load: index -> object or class.
    std::unordered_map<const void*, uint32_t> m_storeMap;
    uint32_t m_nextIndex = 1;
    struct LoadEntry {
        const CRuntimeClass* cls; // class entries: the class; object entries: null
        CObject* obj;             // object entries: the object; null for classes and dead objects
        uint32_t schema;          // class entries: the schema stored in the class record
        bool created;             // object entries: made by ReadObject (not MapObject)
    };
    std::vector<LoadEntry> m_loadArray; // index 0 is the null object
};

template <class T>
CArchive& operator<<(CArchive& ar, const T* obj) requires std::is_convertible_v<const T*, const CObject*> {
    ar.WriteObject(obj);
    return ar;
}
// Untyped extraction: any class.
CArchive& operator>>(CArchive& ar, CObject*& obj);
CArchive& operator>>(CArchive& ar, const CObject*& obj);

// Windows' POINT, SIZE and RECT layouts (LONG fields).
CArchive& operator<<(CArchive& ar, const CPoint& p);
CArchive& operator<<(CArchive& ar, const CSize& s);
CArchive& operator<<(CArchive& ar, const CRect& r);
CArchive& operator>>(CArchive& ar, CPoint& p);
CArchive& operator>>(CArchive& ar, CSize& s);
CArchive& operator>>(CArchive& ar, CRect& r);
