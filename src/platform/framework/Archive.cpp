#include "platform/framework/Archive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------
// Text encoding.
//
// Text is UTF-8 in memory. On file a string is either 8-bit or wide (UTF-16,
// marked by FF FEFF before the length prefix, as MFC writes it).
// Reading:
// - wide: UTF-16 to UTF-8 (surrogate pairs joined; a unit that is not part of
//   a valid pair becomes U+FFFD);
// - 8-bit: kept as it is when it is valid UTF-8 (our own files, and plain
//   ASCII); otherwise it is Windows code page 1252 (what the system wrote on
//   Windows) and is converted, every one of the 256 bytes included (the five
//   bytes cp1252 leaves undefined map to the C1 controls U+0081, U+008D,
//   U+008F, U+0090, U+009D, as Windows maps them), so every 8-bit file loads.
// Writing:
// - pure ASCII: 8-bit;
// - text whose every character has a cp1252 byte: 8-bit cp1252, which the
//   Windows program reads natively; except when those bytes happen to form
//   valid UTF-8 (e.g. "Ã©"), which reading would keep as UTF-8: then wide;
// - anything else: wide, so it survives (the Windows program converts it).
// So every valid UTF-8 text survives a save and a load unchanged. Bytes that
// are not valid UTF-8 are written as they are and read back as cp1252 (they
// can only have come from a Windows file that was not converted).
// ---------------------------------------------------------------------------

namespace {

// cp1252 0x80-0x9F; the rest of the page is Latin-1 (byte == code point).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Decodes one code point of valid UTF-8 at i (advancing i); -1 when invalid
// (overlong forms, surrogates and values above U+10FFFF are invalid).
int32_t decodeUtf8(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return uint8_t(s[k]); };
    const uint8_t b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    size_t len;
    uint32_t cp, min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else
        return -1;
    if (s.size() - i < len) return -1;
    for (size_t k = 1; k < len; ++k) {
        const uint8_t b = byte(i + k);
        if ((b & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    i += len;
    return int32_t(cp);
}

bool isAscii(std::string_view s) {
    for (char c : s) {
        if (uint8_t(c) >= 0x80) return false;
    }
    return true;
}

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

[[noreturn]] void fail(CArchiveException::Cause cause, const std::string& detail = {}) {
    std::string what = causeText(cause);
    if (!detail.empty()) what += ": " + detail;
    throw CArchiveException(cause, what);
}

// A class name from a file, fit for a message (files may hold anything).
std::string printableName(const std::string& name) {
    std::string out;
    for (char c : name.substr(0, 64))
        out += (uint8_t(c) >= 0x20 && uint8_t(c) < 0x7F) ? c : '?';
    return '"' + out + (name.size() > 64 ? "...\"" : "\"");
}

constexpr uint16_t kNullTag = 0x0000;
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kClassTag = 0x8000;
constexpr uint16_t kBigObjectTag = 0x7FFF;
constexpr uint32_t kBigClassTag = 0x80000000u;
constexpr uint32_t kMaxMapCount = 0x3FFFFFFEu; // MFC's limit for one archive

} // namespace

namespace textcodec {

bool isValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        if (decodeUtf8(s, i) < 0) return false;
    }
    return true;
}

std::string cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (char c : bytes) {
        const uint8_t b = uint8_t(c);
        appendUtf8(out, (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : b);
    }
    return out;
}

bool utf8ToCp1252(std::string_view utf8, std::string& out) {
    out.clear();
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const int32_t cp = decodeUtf8(utf8, i);
        if (cp < 0) return false;
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += char(cp);
            continue;
        }
        int byte = -1;
        for (int k = 0; k < 32; ++k) {
            if (kCp1252High[k] == cp) {
                byte = 0x80 + k;
                break;
            }
        }
        if (byte < 0) return false;
        out += char(byte);
    }
    return true;
}

std::string utf16ToUtf8(const std::u16string& units) {
    std::string out;
    out.reserve(units.size() * 3 / 2 + 1);
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((uint32_t(u) - 0xD800) << 10) + (uint32_t(units[i + 1]) - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

std::u16string utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        int32_t cp = decodeUtf8(utf8, i);
        if (cp < 0) {
            cp = 0xFFFD;
            ++i;
        }
        if (cp >= 0x10000) {
            out += char16_t(0xD800 + ((cp - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

} // namespace textcodec

// ---------------------------------------------------------------------------
// Streams.

size_t CMemStream::read(void* buf, size_t n) {
    const size_t got = std::min<size_t>(n, m_bytes.size() - m_pos);
    if (got) std::memcpy(buf, m_bytes.data() + m_pos, got);
    m_pos += got;
    return got;
}

bool CMemStream::write(const void* buf, size_t n) {
    if (!n) return true;
    if (m_pos + n > m_bytes.size()) m_bytes.resize(m_pos + n);
    std::memcpy(m_bytes.data() + m_pos, buf, n);
    m_pos += n;
    return true;
}

bool CMemStream::seek(int64_t offset, SeekFrom from) {
    const int64_t base = from == begin ? 0 : from == current ? int64_t(m_pos) : int64_t(m_bytes.size());
    const int64_t target = base + offset;
    if (target < 0 || uint64_t(target) > m_bytes.size()) return false;
    m_pos = size_t(target);
    return true;
}

CFileStream::~CFileStream() {
    close();
}

bool CFileStream::open(const std::string& path, Mode mode) {
    close();
    m_fp = std::fopen(path.c_str(), mode == modeRead ? "rb" : "wb");
    if (!m_fp) return false;
    struct stat st {};
    if (fstat(fileno(m_fp), &st) != 0 || !S_ISREG(st.st_mode)) {
        close();
        return false;
    }
    m_size = mode == modeRead ? uint64_t(st.st_size) : 0;
    m_pos = 0;
    return true;
}

void CFileStream::close() {
    if (m_fp) std::fclose(m_fp);
    m_fp = nullptr;
    m_size = m_pos = 0;
}

size_t CFileStream::read(void* buf, size_t n) {
    if (!m_fp || !n) return 0;
    const size_t got = std::fread(buf, 1, n, m_fp);
    m_pos += got;
    return got;
}

bool CFileStream::write(const void* buf, size_t n) {
    if (!m_fp) return false;
    if (!n) return true;
    const size_t put = std::fwrite(buf, 1, n, m_fp);
    m_pos += put;
    if (m_pos > m_size) m_size = m_pos;
    return put == n;
}

uint64_t CFileStream::remaining() const {
    return m_size > m_pos ? m_size - m_pos : 0;
}

bool CFileStream::flush() {
    if (!m_fp) return false;
    return std::fflush(m_fp) == 0 && fsync(fileno(m_fp)) == 0;
}

bool CFileStream::seek(int64_t offset, SeekFrom from) {
    if (!m_fp) return false;
    const int64_t base = from == begin ? 0 : from == current ? int64_t(m_pos) : int64_t(m_size);
    const int64_t target = base + offset;
    if (target < 0 || uint64_t(target) > m_size) return false;
    if (fseeko(m_fp, off_t(target), SEEK_SET) != 0) return false;
    m_pos = uint64_t(target);
    return true;
}

// ---------------------------------------------------------------------------
// The archive.

CArchive::CArchive(CArchiveStream& stream, Mode mode) : m_stream(stream), m_mode(mode) {
    if (mode == load) m_loadArray.push_back({nullptr, nullptr, 0, false});
}

// Nothing is buffered here, so there is nothing to lose; a save that must be on
// disk calls Close() (or Flush()) and sees its errors.
CArchive::~CArchive() = default;

void CArchive::checkLoading() const {
    if (m_mode != load) fail(CArchiveException::writeOnly);
}

void CArchive::checkStoring() const {
    if (m_mode != store) fail(CArchiveException::readOnly);
}

void CArchive::require(uint64_t n) const {
    if (n > m_stream.remaining()) fail(CArchiveException::endOfFile);
}

void CArchive::readRaw(void* buf, size_t n) {
    checkLoading();
    if (n && m_stream.read(buf, n) != n) fail(CArchiveException::endOfFile);
}

void CArchive::writeRaw(const void* buf, size_t n) {
    checkStoring();
    if (n && !m_stream.write(buf, n)) fail(CArchiveException::generic, "write error");
}

void CArchive::Write(const void* buf, size_t n) {
    writeRaw(buf, n);
}

size_t CArchive::Read(void* buf, size_t n) {
    checkLoading();
    require(n);
    readRaw(buf, n);
    return n;
}

template <class U> void CArchive::putLE(U v) {
    uint8_t b[sizeof(U)];
    for (size_t i = 0; i < sizeof(U); ++i)
        b[i] = uint8_t(uint64_t(v) >> (8 * i));
    writeRaw(b, sizeof(U));
}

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

void CArchive::WriteCount(uint32_t n) {
    if (n < 0xFFFF) {
        *this << uint16_t(n);
    } else {
        *this << uint16_t(0xFFFF) << n;
    }
}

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
    if (isAscii(s) || !textcodec::isValidUtf8(s)) {
        bytes = s;
    } else if (!textcodec::utf8ToCp1252(s, bytes) || textcodec::isValidUtf8(bytes)) {
        wide = true;
    }
    if (!wide) {
        writeStringLength(bytes.size(), false);
        writeRaw(bytes.data(), bytes.size());
        return *this;
    }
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
        s = textcodec::isValidUtf8(bytes) ? std::move(bytes) : textcodec::cp1252ToUtf8(bytes);
        return *this;
    }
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
    if (m_nextIndex >= kMaxMapCount) fail(CArchiveException::badIndex, "too many objects");
    return m_nextIndex++;
}

void CArchive::writeIndex(uint32_t index, bool isClass) {
    if (index < kBigObjectTag) {
        *this << uint16_t(isClass ? (kClassTag | index) : index);
    } else {
        *this << kBigObjectTag << uint32_t(isClass ? (kBigClassTag | index) : index);
    }
}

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

void CArchive::MapObject(const CObject* obj) {
    if (!obj) return;
    if (IsStoring()) {
        if (!m_storeMap.count(obj)) m_storeMap[obj] = nextStoreIndex();
    } else {
        if (m_loadArray.size() >= kMaxMapCount) fail(CArchiveException::badIndex, "too many objects");
        m_loadArray.push_back({nullptr, const_cast<CObject*>(obj), 0, false});
    }
}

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
    m_loadArray.push_back({cls, nullptr, storedSchema, false});
    schema = storedSchema;
    return cls;
}

// The class of a class tag (new record or reference), checked against expected.
const CRuntimeClass* CArchive::classFromTag(const Tag& tag, const CRuntimeClass* expected, uint32_t& schema) {
    const CRuntimeClass* cls;
    if (tag.newClass) {
        cls = readClassRecord(schema);
    } else {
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
    if (!tag.newClass && !(tag.value & kBigClassTag)) fail(CArchiveException::badIndex, "class expected");
    uint32_t stored = 0;
    const CRuntimeClass* cls = classFromTag(tag, expected, stored);
    if (schema) *schema = stored;
    return cls;
}

CObject* CArchive::ReadObject(const CRuntimeClass* expected) {
    checkLoading();
    const Tag tag = readTag();
    if (!tag.newClass && !(tag.value & kBigClassTag)) {
        // A reference to an object read before (0: the null object).
        const uint32_t index = tag.value;
        if (index == 0) return nullptr;
        if (index >= m_loadArray.size() || !m_loadArray[index].obj)
            fail(CArchiveException::badIndex, "object index " + std::to_string(index));
        CObject* obj = m_loadArray[index].obj;
        if (expected && !obj->IsKindOf(expected))
            fail(CArchiveException::badClass, std::string(obj->GetRuntimeClass()->m_lpszClassName) +
                                                  " is not a " + expected->m_lpszClassName);
        return obj;
    }
    uint32_t schema = 0;
    const CRuntimeClass* cls = classFromTag(tag, expected, schema);
    CObject* obj = cls->CreateObject();
    if (!obj) fail(CArchiveException::badClass, std::string("cannot create ") + cls->m_lpszClassName);
    if (m_loadArray.size() >= kMaxMapCount) {
        delete obj;
        fail(CArchiveException::badIndex, "too many objects");
    }
    // In the map before its Serialize runs, so references to it from inside resolve.
    const size_t slot = m_loadArray.size();
    m_loadArray.push_back({nullptr, obj, 0, true});
    const unsigned saved = m_schema;
    m_schema = schema;
    try {
        obj->Serialize(*this);
    } catch (...) {
        m_schema = saved;
        // Dead: later references to it, or to anything created inside it (its
        // destructor took what it owned), are badIndex. Classes stay known.
        for (size_t i = slot; i < m_loadArray.size(); ++i)
            m_loadArray[i].obj = nullptr;
        delete obj;
        throw;
    }
    m_schema = saved;
    return obj;
}

std::unordered_set<CObject*> CArchive::objectsLoadedSince(uint32_t mark) const {
    std::unordered_set<CObject*> objs;
    for (size_t i = mark; i < m_loadArray.size(); ++i) {
        if (m_loadArray[i].obj) objs.insert(m_loadArray[i].obj);
    }
    return objs;
}

bool CArchive::createdByLoad(const CObject* obj) const {
    // Searched from the end: a collection asking about itself is usually the newest entry.
    for (size_t i = m_loadArray.size(); i-- > 1;) {
        if (m_loadArray[i].obj == obj) return m_loadArray[i].created;
    }
    return false;
}

unsigned CArchive::GetObjectSchema() {
    const unsigned schema = m_schema;
    m_schema = 0xFFFF;
    return schema;
}

void CArchive::Flush() {
    if (m_mode == store && !m_stream.flush()) fail(CArchiveException::generic, "flush failed");
}

CObject* archiveReadObject(CArchive& ar, const CRuntimeClass* expected) {
    return ar.ReadObject(expected);
}

CArchive& operator>>(CArchive& ar, CObject*& obj) {
    obj = ar.ReadObject(nullptr);
    return ar;
}

CArchive& operator>>(CArchive& ar, const CObject*& obj) {
    obj = ar.ReadObject(nullptr);
    return ar;
}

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
