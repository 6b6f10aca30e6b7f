/*
 * Reads and writes the archive format straight through the stream with no buffer of its own. Plain
 * values go out little-endian through putLE and getLE, counts and string lengths grow through
 * escape markers, and each class and object is written once and referred to afterwards by index.
 * Storing keeps pointer-to-index in m_storeMap; loading keeps m_loadArray, numbered the same way
 * from 1, with m_loadIndex, m_reading and m_ownedBy tracking who owns what while Serialize calls
 * nest. Every fault in the data throws CArchiveException through fail or failWrite.
 */
#include "platform/framework/Archive.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The fixed text that starts each message; causes without a case of their own, such as none and
// generic, get "archive error".
const char* causeText(CArchiveException::Cause cause) {
    switch (cause) {
    case CArchiveException::endOfFile:
        return "unexpected end of archive";
    case CArchiveException::badIndex:
        return "bad object index in archive";
    case CArchiveException::badClass:
        return "bad class in archive";
    case CArchiveException::badSchema:
        return "bad schema in archive";
    case CArchiveException::readOnly:
        return "writing to a loading archive";
    case CArchiveException::writeOnly:
        return "reading from a storing archive";
    default:
        return "archive error";
    }
}

// The message is the cause's text, then ": " and the detail when there is one; fail(badIndex,
// "class index 7") throws "bad object index in archive: class index 7".
[[noreturn]] void fail(CArchiveException::Cause cause, const std::string& detail = {}) {
    std::string what = causeText(cause);
    if (!detail.empty()) what += ": " + detail;
    throw CArchiveException(cause, what);
}

// A write the stream refused, with the system's reason when it gave one (errno was
// cleared before the attempt, so an old value is never taken for this one).
[[noreturn]] void failWrite(const char* what, int err) {
    std::string text = std::string("archive error: ") + what;
    if (err != 0) text += std::string(": ") + std::strerror(err);
    throw CArchiveException(CArchiveException::generic, text, err);
}

// A class name from a file, fit for a message (files may hold anything): printable ASCII,
// every other byte as \xNN, at most 64 bytes of it.
std::string printableName(const std::string& name) {
    std::string out = "\"";
    char escape[8];
    for (char c : name.substr(0, 64)) {
        const auto b = uint8_t(c);
        // Backslash and quote are escaped as well, so the quotes stay unambiguous: a name a"b
        // prints as "a\x22b".
        if (b >= 0x20 && b < 0x7F && c != '\\' && c != '"') {
            out += c;
        } else {
            // "\xNN" is four characters plus the terminator, which fits in the eight-byte buffer.
            std::snprintf(escape, sizeof escape, "\\x%02X", unsigned(b));
            out += escape;
        }
    }
    // A 70-byte name shows its first 64 bytes, then ... before the closing quote.
    return out + (name.size() > 64 ? "...\"" : "\"");
}

// Tags on file: a 0 word is the null object, FFFF opens a new class record, a word with the top
// bit set refers to a class, and 7FFF says a 32-bit index follows, whose own top bit then marks a
// class.
constexpr uint16_t kNullTag = 0x0000;
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kClassTag = 0x8000;
constexpr uint16_t kBigObjectTag = 0x7FFF;
constexpr uint32_t kBigClassTag = 0x80000000u;
constexpr uint32_t kMaxMapCount = 0x3FFFFFFEu; // MFC's limit for one archive

} // namespace

// ---------------------------------------------------------------------------
// The archive.

CArchive::CArchive(CArchiveStream& stream, Mode mode) : m_stream(stream), m_mode(mode) {
    // Load index 0 is the null object, so a stored 0 reads back as null and real entries start at
    // 1, as m_nextIndex does when storing.
    if (mode == load) m_loadArray.push_back({nullptr, nullptr, 0, false, false, kOutside});
}

// Nothing is buffered here, so there is nothing to lose; a save that must be on
// disk calls Close() (or Flush()) and sees its errors.
CArchive::~CArchive() = default;

// Every read and write path checks the direction first, so a wrong-direction call throws before it
// touches the stream.
void CArchive::checkLoading() const {
    if (m_mode != load) fail(CArchiveException::writeOnly);
}

void CArchive::checkStoring() const {
    if (m_mode != store) fail(CArchiveException::readOnly);
}

// The check is done in 64 bits against what the stream has left, so a huge stored length fails
// here instead of being allocated.
void CArchive::require(uint64_t n) const {
    if (n > m_stream.remaining()) fail(CArchiveException::endOfFile);
}

// With 100 bytes left, require(900000, "a sample count of 900000") throws "unexpected end of
// archive: a sample count of 900000 needs 900000 bytes, only 100 are left".
void CArchive::require(uint64_t n, const std::string& count) const {
    if (n <= m_stream.remaining()) return;
    fail(CArchiveException::endOfFile, count + " needs " + std::to_string(n) + " bytes, only " +
                                           std::to_string(m_stream.remaining()) + " are left");
}

// A short read throws endOfFile; zero bytes never reach the stream.
void CArchive::readRaw(void* buf, size_t n) {
    checkLoading();
    if (n && m_stream.read(buf, n) != n) fail(CArchiveException::endOfFile);
}

void CArchive::writeRaw(const void* buf, size_t n) {
    checkStoring();
    if (!n) return;
    errno = 0;
    if (!m_stream.write(buf, n)) failWrite("write error", errno);
}

void CArchive::Write(const void* buf, size_t n) {
    writeRaw(buf, n);
}

// require runs before readRaw, so a request longer than the stream throws without consuming any of
// it.
size_t CArchive::Read(void* buf, size_t n) {
    checkLoading();
    require(n);
    readRaw(buf, n);
    return n;
}

// Byte i holds bits 8i to 8i+7, lowest first, whatever the host's byte order: uint16_t 0x1234 goes
// out as 34 12.
template <class U> void CArchive::putLE(U v) {
    uint8_t b[sizeof(U)];
    for (size_t i = 0; i < sizeof(U); ++i)
        b[i] = uint8_t(uint64_t(v) >> (8 * i));
    writeRaw(b, sizeof(U));
}

// The inverse of putLE: bytes are read in stored order and shifted into place, then narrowed to U.
template <class U> U CArchive::getLE() {
    uint8_t b[sizeof(U)];
    readRaw(b, sizeof(U));
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(U); ++i)
        v |= uint64_t(b[i]) << (8 * i);
    return U(v);
}

CArchive& CArchive::operator<<(uint8_t v) {
    putLE<uint8_t>(v);
    return *this;
}
CArchive& CArchive::operator<<(int8_t v) {
    // Signed values go out as the bits of the unsigned type of the same width, so -1 as int8_t is
    // the byte FF.
    putLE<uint8_t>(uint8_t(v));
    return *this;
}
CArchive& CArchive::operator<<(char v) {
    putLE<uint8_t>(uint8_t(v));
    return *this;
}
CArchive& CArchive::operator<<(uint16_t v) {
    putLE<uint16_t>(v);
    return *this;
}
CArchive& CArchive::operator<<(int16_t v) {
    putLE<uint16_t>(uint16_t(v));
    return *this;
}
CArchive& CArchive::operator<<(uint32_t v) {
    putLE<uint32_t>(v);
    return *this;
}
CArchive& CArchive::operator<<(int32_t v) {
    putLE<uint32_t>(uint32_t(v));
    return *this;
}
CArchive& CArchive::operator<<(uint64_t v) {
    putLE<uint64_t>(v);
    return *this;
}
CArchive& CArchive::operator<<(int64_t v) {
    putLE<uint64_t>(uint64_t(v));
    return *this;
}

// The float's bits are copied unchanged and written as a little-endian uint32_t; reading copies
// them back the same way.
CArchive& CArchive::operator<<(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    putLE<uint32_t>(u);
    return *this;
}

CArchive& CArchive::operator<<(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    putLE<uint64_t>(u);
    return *this;
}

CArchive& CArchive::operator>>(uint8_t& v) {
    v = getLE<uint8_t>();
    return *this;
}
CArchive& CArchive::operator>>(int8_t& v) {
    v = int8_t(getLE<uint8_t>());
    return *this;
}
CArchive& CArchive::operator>>(char& v) {
    v = char(getLE<uint8_t>());
    return *this;
}
CArchive& CArchive::operator>>(uint16_t& v) {
    v = getLE<uint16_t>();
    return *this;
}
CArchive& CArchive::operator>>(int16_t& v) {
    v = int16_t(getLE<uint16_t>());
    return *this;
}
CArchive& CArchive::operator>>(uint32_t& v) {
    v = getLE<uint32_t>();
    return *this;
}
CArchive& CArchive::operator>>(int32_t& v) {
    v = int32_t(getLE<uint32_t>());
    return *this;
}
CArchive& CArchive::operator>>(uint64_t& v) {
    v = getLE<uint64_t>();
    return *this;
}
CArchive& CArchive::operator>>(int64_t& v) {
    v = int64_t(getLE<uint64_t>());
    return *this;
}

CArchive& CArchive::operator>>(float& v) {
    const uint32_t u = getLE<uint32_t>();
    std::memcpy(&v, &u, 4);
    return *this;
}

CArchive& CArchive::operator>>(double& v) {
    const uint64_t u = getLE<uint64_t>();
    std::memcpy(&v, &u, 8);
    return *this;
}

// Below FFFF the count is one word; from FFFF up it is the word FFFF then the count in 32 bits, so
// 70000 is FF FF 70 11 01 00.
void CArchive::WriteCount(uint32_t n) {
    if (n < 0xFFFF) {
        *this << uint16_t(n);
    } else {
        *this << uint16_t(0xFFFF) << n;
    }
}

// A word of FFFF means the real count follows in 32 bits; any other word is the count.
uint32_t CArchive::ReadCount() {
    const uint16_t w = getLE<uint16_t>();
    if (w != 0xFFFF) return w;
    return getLE<uint32_t>();
}

// MFC's AfxWriteStringLength.
void CArchive::writeStringLength(uint64_t n, bool wide) {
    if (wide) *this << uint8_t(0xFF) << uint16_t(0xFFFE);
    if (n < 0xFF) {
        *this << uint8_t(n);
    } else if (n < 0xFFFE) {
        *this << uint8_t(0xFF) << uint16_t(n);
    } else if (n < 0xFFFFFFFF) {
        *this << uint8_t(0xFF) << uint16_t(0xFFFF) << uint32_t(n);
    } else {
        *this << uint8_t(0xFF) << uint16_t(0xFFFF) << uint32_t(0xFFFFFFFF) << uint64_t(n);
    }
}

// MFC's AfxReadStringLength, step for step.
uint64_t CArchive::readStringLength(bool& wide) {
    // The word FFFE after FF sets wide and starts the length over; the result can reach 64 bits,
    // so callers check it against what remains.
    wide = false;
    uint8_t b = getLE<uint8_t>();
    if (b < 0xFF) return b;
    uint16_t w = getLE<uint16_t>();
    if (w == 0xFFFE) {
        wide = true;
        b = getLE<uint8_t>();
        if (b < 0xFF) return b;
        w = getLE<uint16_t>();
    }
    if (w < 0xFFFE) return w;
    const uint32_t d = getLE<uint32_t>();
    if (d < 0xFFFFFFFF) return d;
    return getLE<uint64_t>();
}

CArchive& CArchive::operator<<(const std::string& s) {
    checkStoring();
    std::string bytes;
    bool wide = false;
    // ASCII or invalid UTF-8 goes out as the bytes given. Other text is converted to CP1252; when
    // that fails, or its result is itself valid UTF-8 (the loader would keep it as UTF-8), the
    // text goes out as UTF-16 instead.
    if (textcodec::isAscii(s) || !textcodec::isValidUtf8(s)) {
        bytes = s;
    } else if (!textcodec::utf8ToCp1252(s, bytes) || textcodec::isValidUtf8(bytes)) {
        wide = true;
    }
    if (!wide) {
        writeStringLength(bytes.size(), false);
        writeRaw(bytes.data(), bytes.size());
        return *this;
    }
    // Each UTF-16 unit goes out low byte first, two bytes per unit, after a length counted in
    // units.
    const std::u16string units = textcodec::utf8ToUtf16(s);
    writeStringLength(units.size(), true);
    std::vector<uint8_t> raw(units.size() * 2);
    for (size_t i = 0; i < units.size(); ++i) {
        raw[2 * i] = uint8_t(units[i] & 0xFF);
        raw[2 * i + 1] = uint8_t(units[i] >> 8);
    }
    writeRaw(raw.data(), raw.size());
    return *this;
}

CArchive& CArchive::operator>>(std::string& s) {
    checkLoading();
    bool wide;
    const uint64_t n = readStringLength(wide);
    if (!wide) {
        require(n);
        std::string bytes(size_t(n), '\0');
        readRaw(bytes.data(), bytes.size());
        // Narrow bytes that are valid UTF-8 are kept as they are; anything else is taken as CP1252
        // and converted to UTF-8.
        s = textcodec::isValidUtf8(bytes) ? std::move(bytes) : textcodec::cp1252ToUtf8(bytes);
        return *this;
    }
    // Comparing n with half of what remains needs no multiplication, so a huge n can neither wrap
    // n * 2 nor size the vector.
    if (n > remaining() / 2) fail(CArchiveException::endOfFile);
    std::vector<uint8_t> raw(size_t(n) * 2);
    readRaw(raw.data(), raw.size());
    std::u16string units(size_t(n), u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = char16_t(raw[2 * i] | (raw[2 * i + 1] << 8));
    s = textcodec::utf16ToUtf8(units);
    return *this;
}

// ---------------------------------------------------------------------------
// Objects and class records.

uint32_t CArchive::nextStoreIndex() {
    // Classes and objects share one counter from 1; reaching the limit throws badIndex before an
    // index is handed out.
    if (m_nextIndex >= kMaxMapCount) fail(CArchiveException::badIndex, "too many objects");
    return m_nextIndex++;
}

// Object 5 is the word 0005 and class 5 the word 8005; from 7FFF up, 7FFF itself included since it
// is the marker, the word 7FFF goes first, then 32 bits with the top bit set for a class.
void CArchive::writeIndex(uint32_t index, bool isClass) {
    if (index < kBigObjectTag) {
        *this << uint16_t(isClass ? (kClassTag | index) : index);
    } else {
        *this << kBigObjectTag << uint32_t(isClass ? (kBigClassTag | index) : index);
    }
}

// A class's first write is FFFF, its stored schema, a name length word and the name's bytes, and
// then it takes the next index; later writes are a class reference.
void CArchive::WriteClass(const CRuntimeClass* cls) {
    checkStoring();
    if (!cls || !cls->IsSerializable())
        fail(CArchiveException::badClass,
             std::string("class is not serialisable: ") + (cls ? cls->m_lpszClassName : "(null)"));
    auto it = m_storeMap.find(cls);
    if (it != m_storeMap.end()) {
        writeIndex(it->second, true);
        return;
    }
    const size_t len = std::strlen(cls->m_lpszClassName);
    *this << kNewClassTag << cls->storedSchema() << uint16_t(len);
    writeRaw(cls->m_lpszClassName, len);
    m_storeMap[cls] = nextStoreIndex();
}

// A null object is a 0 word; one already written is a back reference. A new one writes its class,
// takes its index, then serialises itself, so references to it from inside its own Serialize come
// out as back references. In a fresh archive the first object of a new class gets index 2, after
// its class's 1.
void CArchive::WriteObject(const CObject* obj) {
    checkStoring();
    if (!obj) {
        *this << kNullTag;
        return;
    }
    auto it = m_storeMap.find(obj);
    if (it != m_storeMap.end()) {
        writeIndex(it->second, false);
        return;
    }
    WriteClass(obj->GetRuntimeClass());
    m_storeMap[obj] = nextStoreIndex();
    // Serialize is not const; storing does not change the object (as in MFC).
    const_cast<CObject*>(obj)->Serialize(*this);
}

// Loading appends an entry that is not created and is owned by kOutside, so dropOwned refuses it,
// an owning read of it fails, and a failed load never deletes it. Storing gives an index only to
// an object that has none.
void CArchive::MapObject(const CObject* obj) {
    if (!obj) return;
    if (IsStoring()) {
        if (!m_storeMap.count(obj)) m_storeMap[obj] = nextStoreIndex();
    } else {
        if (m_loadArray.size() >= kMaxMapCount) fail(CArchiveException::badIndex, "too many objects");
        // The program's own object (a document): it has its owner.
        m_loadIndex[obj] = uint32_t(m_loadArray.size());
        m_loadArray.push_back({nullptr, const_cast<CObject*>(obj), 0, false, false, kOutside});
    }
}

// A short word's class bit 8000 is moved up to bit 31, so both forms are tested with kBigClassTag:
// 8005 becomes 0x80000005.
CArchive::Tag CArchive::readTag() {
    const uint16_t w = getLE<uint16_t>();
    if (w == kNewClassTag) return {true, 0};
    if (w == kBigObjectTag) return {false, getLE<uint32_t>()};
    return {false, (uint32_t(w & kClassTag) << 16) | uint32_t(w & 0x7FFF)};
}

// After FFFF: schema, name; the class joins the load map once it is known and
// accepts the schema (as in MFC, a rejected record takes no index).
const CRuntimeClass* CArchive::readClassRecord(uint32_t& schema) {
    const uint16_t storedSchema = getLE<uint16_t>();
    const uint16_t len = getLE<uint16_t>();
    require(len);
    std::string name(len, '\0');
    readRaw(name.data(), len);
    const CRuntimeClass* cls = CRuntimeClass::find(name);
    if (!cls) fail(CArchiveException::badClass, "unknown class " + printableName(name));
    if (!cls->acceptsSchema(storedSchema))
        fail(CArchiveException::badClass,
             "class " + printableName(name) + " does not read schema " + std::to_string(storedSchema));
    if (m_loadArray.size() >= kMaxMapCount) fail(CArchiveException::badIndex, "too many objects");
    m_loadArray.push_back({cls, nullptr, storedSchema, false, false, kNoOwner});
    schema = storedSchema;
    return cls;
}

// The class of a class tag (new record or reference), checked against expected.
const CRuntimeClass* CArchive::classFromTag(const Tag& tag, const CRuntimeClass* expected, uint32_t& schema) {
    const CRuntimeClass* cls;
    if (tag.newClass) {
        cls = readClassRecord(schema);
    } else {
        // Index 0 and object entries have no class, so a class reference to either fails here.
        const uint32_t index = tag.value & ~kBigClassTag;
        if (index == 0 || index >= m_loadArray.size() || !m_loadArray[index].cls)
            fail(CArchiveException::badIndex, "class index " + std::to_string(index));
        cls = m_loadArray[index].cls;
        schema = m_loadArray[index].schema;
    }
    if (expected && !cls->IsDerivedFrom(expected))
        fail(CArchiveException::badClass,
             std::string(cls->m_lpszClassName) + " is not a " + expected->m_lpszClassName);
    return cls;
}

const CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* expected, uint32_t* schema) {
    checkLoading();
    const Tag tag = readTag();
    // A tag without the class bit, a null or an object reference, is badIndex where a class is
    // expected.
    if (!tag.newClass && !(tag.value & kBigClassTag)) fail(CArchiveException::badIndex, "class expected");
    uint32_t stored = 0;
    const CRuntimeClass* cls = classFromTag(tag, expected, stored);
    if (schema) *schema = stored;
    return cls;
}

CObject* CArchive::ReadObject(const CRuntimeClass* expected) {
    return m_loadArray[readObjectIndex(expected)].obj;
}

CObject* CArchive::readOwned(const CRuntimeClass* expected) {
    const uint32_t index = readObjectIndex(expected);
    // The null object, index 0, is never taken; it has no owner to give.
    if (index != 0) takeOwnership(index);
    return m_loadArray[index].obj;
}

// The index of the object read (0: the null object).
uint32_t CArchive::readObjectIndex(const CRuntimeClass* expected) {
    checkLoading();
    const Tag tag = readTag();
    if (!tag.newClass && !(tag.value & kBigClassTag)) {
        // A reference to an object read before (0: the null object).
        const uint32_t index = tag.value;
        if (index != 0) {
            if (index >= m_loadArray.size() || !m_loadArray[index].obj)
                fail(CArchiveException::badIndex, "object index " + std::to_string(index));
            const CObject* obj = m_loadArray[index].obj;
            // A back reference is checked against expected through the live object's own class.
            if (expected && !obj->IsKindOf(expected))
                fail(CArchiveException::badClass, std::string(obj->GetRuntimeClass()->m_lpszClassName) +
                                                      " is not a " + expected->m_lpszClassName);
        }
        // m_lastRead lets owned() take ownership after a typed extraction that returns only the
        // pointer.
        return m_lastRead = index;
    }
    uint32_t schema = 0;
    const CRuntimeClass* cls = classFromTag(tag, expected, schema);
    CObject* obj = cls->CreateObject();
    if (!obj) fail(CArchiveException::badClass, std::string("cannot create ") + cls->m_lpszClassName);
    // The object exists already, so it is deleted here before the throw.
    if (m_loadArray.size() >= kMaxMapCount) {
        delete obj;
        fail(CArchiveException::badIndex, "too many objects");
    }
    // In the map before its Serialize runs, so references to it from inside resolve.
    const uint32_t slot = uint32_t(m_loadArray.size());
    // The entry starts created, reading and unowned, and m_reading makes it the current owner for
    // owning reads made inside its Serialize.
    m_loadArray.push_back({nullptr, obj, 0, true, true, kNoOwner});
    m_loadIndex[obj] = slot;
    m_reading.push_back(slot);
    // Each Serialize sees its own schema; GetObjectSchema leaves FFFF behind, and restoring brings
    // back the outer object's value once this one is done.
    const unsigned saved = m_schema;
    m_schema = schema;
    try {
        obj->Serialize(*this);
    } catch (...) {
        m_schema = saved;
        m_reading.pop_back();
        m_loadArray[slot].reading = false;
        // The unowned objects created inside it are out of everyone's reach but
        // its own, and it goes; what it and they owned goes with their destructors.
        std::vector<CObject*> doomed{obj};
        // Entries after slot were all read during this Serialize; only those created and still
        // unowned are deleted here, the owned ones go with their owners' destructors.
        for (size_t i = slot + 1; i < m_loadArray.size(); ++i) {
            const LoadEntry& e = m_loadArray[i];
            if (e.obj && e.created && e.owner == kNoOwner) doomed.push_back(e.obj);
        }
        // Every entry from slot on becomes dead before any delete runs, so no index still points
        // at freed memory; class entries keep their class.
        for (size_t i = slot; i < m_loadArray.size(); ++i)
            markDead(uint32_t(i));
        for (CObject* o : doomed)
            delete o;
        throw;
    }
    m_schema = saved;
    m_reading.pop_back();
    m_loadArray[slot].reading = false;
    return m_lastRead = slot;
}

// The object must be finished and unowned. Taken by the object at index 4, it goes into
// m_ownedBy[4], so markDead(4) reaches it too.
void CArchive::takeOwnership(uint32_t index) {
    LoadEntry& e = m_loadArray[index];
    if (e.reading)
        fail(CArchiveException::badIndex, "object index " + std::to_string(index) + " is part of itself");
    if (e.owner != kNoOwner)
        fail(CArchiveException::badIndex, "object index " + std::to_string(index) + " already has an owner");
    e.owner = currentOwner();
    if (e.owner != kOutside) m_ownedBy[e.owner].push_back(index);
}

// The object at index is gone (or going), and with it what it owned.
void CArchive::markDead(uint32_t index) {
    // A work list instead of recursion, so a long chain of owners does not deepen the call stack.
    std::vector<uint32_t> todo{index};
    while (!todo.empty()) {
        const uint32_t i = todo.back();
        todo.pop_back();
        // The address may be given to a new object once this one is deleted.
        auto live = m_loadIndex.find(m_loadArray[i].obj);
        // The entry is removed only when it still names this index, because a new object at the
        // same address may already be mapped to another.
        if (live != m_loadIndex.end() && live->second == i) m_loadIndex.erase(live);
        m_loadArray[i].obj = nullptr;
        auto owned = m_ownedBy.find(i);
        if (owned == m_ownedBy.end()) continue;
        todo.insert(todo.end(), owned->second.begin(), owned->second.end());
        m_ownedBy.erase(owned);
    }
}

// Misuse is a program error, so it throws std::logic_error rather than CArchiveException: the
// object must be live, created by this archive and owned by the current reader. Its index is
// marked dead before the delete frees the address.
void CArchive::dropOwned(CObject* obj) {
    if (!obj) return;
    const auto live = m_loadIndex.find(obj);
    if (live == m_loadIndex.end()) throw std::logic_error("dropping an object the archive did not read");
    const LoadEntry& e = m_loadArray[live->second];
    if (!e.created || e.owner != currentOwner())
        throw std::logic_error("dropping an object the reader does not own");
    markDead(live->second);
    delete obj;
}

// Dead entries have a null object and mapped ones are not created, so neither is listed.
std::vector<CObject*> CArchive::unownedObjects() const {
    std::vector<CObject*> objs;
    for (const LoadEntry& e : m_loadArray) {
        if (e.obj && e.created && e.owner == kNoOwner) objs.push_back(e.obj);
    }
    return objs;
}

// The schema is given once; the next call sees FFFF until another object's Serialize sets it.
unsigned CArchive::GetObjectSchema() {
    const unsigned schema = m_schema;
    m_schema = 0xFFFF;
    return schema;
}

// Loading has no buffer, so only storing flushes; errno is cleared so that failWrite reports this
// flush's reason alone.
void CArchive::Flush() {
    if (m_mode != store) return;
    errno = 0;
    if (!m_stream.flush()) failWrite("flush failed", errno);
}

// A plain function over ReadObject, so the read only borrows the object.
CObject* archiveReadObject(CArchive& ar, const CRuntimeClass* expected) {
    return ar.ReadObject(expected);
}

// Untyped extraction borrows, accepting any class.
CArchive& operator>>(CArchive& ar, CObject*& obj) {
    obj = ar.ReadObject(nullptr);
    return ar;
}

CArchive& operator>>(CArchive& ar, const CObject*& obj) {
    obj = ar.ReadObject(nullptr);
    return ar;
}

// Each field goes out through the operator of its own type, in declaration order; reading takes
// them back in the same order.
CArchive& operator<<(CArchive& ar, const CPoint& p) {
    return ar << p.x << p.y;
}
CArchive& operator<<(CArchive& ar, const CSize& s) {
    return ar << s.cx << s.cy;
}
CArchive& operator<<(CArchive& ar, const CRect& r) {
    return ar << r.left << r.top << r.right << r.bottom;
}
CArchive& operator>>(CArchive& ar, CPoint& p) {
    return ar >> p.x >> p.y;
}
CArchive& operator>>(CArchive& ar, CSize& s) {
    return ar >> s.cx >> s.cy;
}
CArchive& operator>>(CArchive& ar, CRect& r) {
    return ar >> r.left >> r.top >> r.right >> r.bottom;
}
