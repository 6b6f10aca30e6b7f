#include "platform/base/TextCodec.h"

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

namespace {

// cp1252 0x80-0x9F; the rest of the page is Latin-1 (byte == code point).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

} // namespace

namespace textcodec {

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
