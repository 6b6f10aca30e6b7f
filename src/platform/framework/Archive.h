#pragma once
// The framework archive: the persistent-object byte format of every document
// file and clipboard record (little-endian; counts, strings, class records and
// object back-references), byte for byte the format the program's Windows
// version writes, so files move between the two. Reading checks every length
// against what remains, so a damaged file ends in a CArchiveException, never a
// crash or a huge allocation.
//
// Ownership while loading (a failed load leaks nothing, deletes nothing twice
// and leaves no dangling pointer behind):
// - A reader that keeps an object and deletes it later takes it with an owning
//   read (readOwned, `ar >> owned(p)`, a collection's serializeOwned); every
//   other read only borrows. A back reference to an object that has an owner,
//   or to one still being read (its own part), is damage: badIndex. So an
//   object has one owner, whatever back references a file holds. Objects the
//   program maps (MapObject) count as owned.
// - A new object that a borrowing read returns stays unowned until an owning
//   read takes it; whoever keeps it without taking it deletes it (collections
//   never take their elements, see Collections.h).
// - A reader that drops an object it took deletes it with dropOwned: its index,
//   and those of the objects it owned, become dead, so a later reference to
//   them is badIndex, never a dangling pointer.
// - When a new object's Serialize throws, ReadObject deletes it (its destructor
//   takes what it owned; destructors must cope with a half-loaded object) and
//   the unowned objects created inside it, which nothing else can reach, and
//   rethrows. Their indexes become dead as above; classes stay known.
// - A collection held as a member keeps the elements read before a failure,
//   for its holder, as after a good load.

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
    CArchiveException(Cause cause, const std::string& what, int error = 0)
        : std::runtime_error(what), m_cause(cause), m_error(error) {}
    Cause m_cause;
    int m_error; // the errno of a failed write or flush; 0 when there is none
};

template <class T> struct OwnedPointer;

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
    // A borrowing read: a back reference returns the same pointer again.
    CObject* ReadObject(const CRuntimeClass* expected);
    // An owning read (see the top of this file): as ReadObject, and the object
    // becomes the reader's; badIndex when it has an owner or is still being read.
    CObject* readOwned(const CRuntimeClass* expected);
    // Deletes an object the current reader took and does not keep; later
    // references to it, or to what it owned, are badIndex.
    void dropOwned(CObject* obj);

    void WriteClass(const CRuntimeClass* cls);
    // A class tag (new record or reference); the stored schema into *schema.
    const CRuntimeClass* ReadClass(const CRuntimeClass* expected = nullptr, uint32_t* schema = nullptr);
    // Gives an object an index without writing or reading it (MFC's MapObject),
    // so later references to it are back references.
    void MapObject(const CObject* obj);

    // Objects this archive created that are alive and that no reader took: what
    // a caller that borrowed them deletes itself.
    std::vector<CObject*> unownedObjects() const;

    // Stored schema of the object being loaded, inside its Serialize, as MFC gives
    // it: once; later calls (and calls outside ReadObject) give 0xFFFF.
    unsigned GetObjectSchema();
    void SetObjectSchema(unsigned schema) { m_schema = schema; }

    // Bytes left to read; every stored length is checked against it before allocating.
    uint64_t remaining() const { return m_stream.remaining(); }
    // Throws endOfFile unless n more bytes can be read.
    void require(uint64_t n) const;
    // The same, for n bytes that a stored count asks for: the error names that count
    // ("a sample count of 900000") and what it needs against what is left.
    void require(uint64_t n, const std::string& count) const;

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
    uint32_t readObjectIndex(const CRuntimeClass* expected);
    void takeOwnership(uint32_t index);
    uint32_t currentOwner() const { return m_reading.empty() ? kOutside : m_reading.back(); }
    void markDead(uint32_t index);
    template <class T> friend CArchive& operator>>(CArchive& ar, OwnedPointer<T> target);

    CArchiveStream& m_stream;
    Mode m_mode;
    unsigned m_schema = 0xFFFF;
    // Store: object/class pointer -> index. Load: index -> object or class.
    std::unordered_map<const void*, uint32_t> m_storeMap;
    // Load: each live object's index, so dropping one costs no search of the load
    // array (a damaged list drops every item it read).
    std::unordered_map<const CObject*, uint32_t> m_loadIndex;
    uint32_t m_nextIndex = 1;
    // An object's owner: the index of the object that took it; kOutside when a
    // reader outside every object took it (a document, or the program through
    // MapObject); kNoOwner while nobody has.
    static constexpr uint32_t kOutside = 0;
    static constexpr uint32_t kNoOwner = 0xFFFFFFFFu;
    struct LoadEntry {
        const CRuntimeClass* cls; // class entries: the class; object entries: null
        CObject* obj;             // object entries: the object; null for classes and dead objects
        uint32_t schema;          // class entries: the schema stored in the class record
        bool created;             // object entries: made by ReadObject (not MapObject)
        bool reading;             // object entries: its Serialize is running
        uint32_t owner;           // object entries: see kOutside
    };
    std::vector<LoadEntry> m_loadArray; // index 0 is the null object
    std::vector<uint32_t> m_reading;    // objects whose Serialize is running, innermost last
    // Objects owned by another object: owner index -> their indexes.
    std::unordered_map<uint32_t, std::vector<uint32_t>> m_ownedBy;
    uint32_t m_lastRead = 0; // index of the object ReadObject returned last
};

// `ar >> owned(p)`: the typed extraction of p's class as an owning read.
template <class T> struct OwnedPointer { T*& target; };
template <class T> OwnedPointer<T> owned(T*& p) {
    return {p};
}
template <class T> CArchive& operator>>(CArchive& ar, OwnedPointer<T> target) {
    T* obj = nullptr;
    ar >> obj;
    if (obj) ar.takeOwnership(ar.m_lastRead);
    target.target = obj;
    return ar;
}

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
