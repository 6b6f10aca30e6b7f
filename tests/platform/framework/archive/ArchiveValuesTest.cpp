// Plain values, counts and strings: their exact bytes in the archive format, and round trips.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "ArchiveTestClasses.h"

namespace {

using B = std::vector<uint8_t>;

// Also requires that nothing follows the string, so a reader that consumes too few or too many
// bytes fails here.
std::string readOneString(const std::vector<uint8_t>& bytes) {
    std::string s;
    loadBytes(bytes, [&](CArchive& ar) {
        ar >> s;
        EXPECT_EQ(ar.remaining(), 0u);
    });
    return s;
}

std::vector<uint8_t> writeOneString(const std::string& s) {
    return storeBytes([&](CArchive& ar) { ar << s; });
}

} // namespace

// Each value appears in little-endian order with no padding: int16 -2 is FE FF, uint32 0x12345678
// is 78 56 34 12, and 1.5f is 00 00 C0 3F, the IEEE 754 single bits 0x3FC00000 low byte first.
TEST(ArchiveValues, PlainValuesAreLittleEndian) {
    const auto bytes = storeBytes([](CArchive& ar) {
        ar << uint8_t(0x12) << int8_t(-2) << 'A' << uint16_t(0x1234) << int16_t(-2) << uint32_t(0x12345678)
           << int32_t(-2) << uint64_t(0x0102030405060708ull) << int64_t(-2) << 1.5f << -2.25;
        ar.WriteBool(true);
        ar.WriteBool(false);
    });
    const B expected = {0x12, 0xFE, 0x41, 0x34, 0x12, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF,
                        0xFF, 0xFF, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF,
                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0x00,
                        0x00, 0x00, 0x02, 0xC0, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // Comparing hex strings rather than vectors makes a failure message show exactly which bytes
    // differ.
    EXPECT_EQ(hexOf(bytes), hexOf(expected));

    loadBytes(bytes, [](CArchive& ar) {
        uint8_t a;
        int8_t b;
        char c;
        uint16_t d;
        int16_t e;
        uint32_t f;
        int32_t g;
        uint64_t h;
        int64_t i;
        float j;
        double k;
        ar >> a >> b >> c >> d >> e >> f >> g >> h >> i >> j >> k;
        EXPECT_EQ(a, 0x12);
        EXPECT_EQ(b, -2);
        EXPECT_EQ(c, 'A');
        EXPECT_EQ(d, 0x1234);
        EXPECT_EQ(e, -2);
        EXPECT_EQ(f, 0x12345678u);
        EXPECT_EQ(g, -2);
        EXPECT_EQ(h, 0x0102030405060708ull);
        EXPECT_EQ(i, -2);
        EXPECT_EQ(j, 1.5f);
        EXPECT_EQ(k, -2.25);
        EXPECT_TRUE(ar.ReadBool());
        EXPECT_FALSE(ar.ReadBool());
        EXPECT_EQ(ar.remaining(), 0u);
    });
}

// Values at the edges of each type must survive a save and load unchanged, including sign and
// special floating-point values.
TEST(ArchiveValues, ExtremeValuesRoundTrip) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto bytes = storeBytes([&](CArchive& ar) {
        ar << std::numeric_limits<int32_t>::min() << std::numeric_limits<int64_t>::min()
           << std::numeric_limits<double>::infinity() << nan << -0.0
           << std::numeric_limits<float>::denorm_min() << uint16_t(0xFFFF) << int8_t(-128);
    });
    loadBytes(bytes, [&](CArchive& ar) {
        int32_t a;
        int64_t b;
        double c, d, e;
        float f;
        uint16_t g;
        int8_t h;
        ar >> a >> b >> c >> d >> e >> f >> g >> h;
        EXPECT_EQ(a, std::numeric_limits<int32_t>::min());
        EXPECT_EQ(b, std::numeric_limits<int64_t>::min());
        EXPECT_EQ(c, std::numeric_limits<double>::infinity());
        // NaN never compares equal to itself, so its bit pattern is compared instead to prove the
        // payload passed through untouched.
        uint64_t dBits, nanBits;
        std::memcpy(&dBits, &d, 8);
        std::memcpy(&nanBits, &nan, 8);
        EXPECT_EQ(dBits, nanBits);
        // -0.0 equals 0.0 under ==, so only signbit shows whether the sign survived.
        EXPECT_TRUE(std::signbit(e));
        EXPECT_EQ(f, std::numeric_limits<float>::denorm_min());
        EXPECT_EQ(g, 0xFFFF);
        EXPECT_EQ(h, -128);
    });
}

// A point, size and rectangle are consecutive int32 fields, and a colour is four bytes: red,
// green, blue, then a zero byte.
TEST(ArchiveValues, GeometryUsesWindowsLayouts) {
    const auto bytes = storeBytes([](CArchive& ar) {
        ar << CPoint(1, -1) << CSize(2, 3) << CRect(4, 5, 6, 7) << COLORREF(RGB(0x11, 0x22, 0x33));
    });
    Bytes expected;
    expected.i32(1).i32(-1).i32(2).i32(3).i32(4).i32(5).i32(6).i32(7).u8(0x11).u8(0x22).u8(0x33).u8(0);
    EXPECT_EQ(hexOf(bytes), hexOf(expected));
    loadBytes(bytes, [](CArchive& ar) {
        CPoint p;
        CSize s;
        CRect r;
        COLORREF c;
        ar >> p >> s >> r >> c;
        EXPECT_EQ(p, CPoint(1, -1));
        EXPECT_EQ(s, CSize(2, 3));
        EXPECT_EQ(r, CRect(4, 5, 6, 7));
        EXPECT_EQ(c, RGB(0x11, 0x22, 0x33));
    });
}

// Counts below 0xFFFF take one 16-bit word; 0xFFFF and above take the escape FF FF followed by a
// 32-bit value, so 0x10000 becomes FF FF 00 00 01 00 while 0xFFFE still fits the short form.
TEST(ArchiveValues, CountBoundaries) {
    struct Case {
        uint32_t n;
        B bytes;
    };
    const Case cases[] = {
        {0, {0x00, 0x00}},
        {0x1234, {0x34, 0x12}},
        {0xFFFE, {0xFE, 0xFF}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {0x10000, {0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
        {0xFFFFFFFE, {0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        const auto bytes = storeBytes([&](CArchive& ar) { ar.WriteCount(c.n); });
        EXPECT_EQ(hexOf(bytes), hexOf(c.bytes)) << c.n;
        loadBytes(bytes, [&](CArchive& ar) { EXPECT_EQ(ar.ReadCount(), c.n); });
    }
    // A short count is an end of file.
    EXPECT_EQ(causeOf(B{0xFF, 0xFF, 0x01}, [](CArchive& ar) { ar.ReadCount(); }),
              CArchiveException::endOfFile);
    // Here a single byte is too few for even the 16-bit form; in the case above the escape is
    // complete but its 32-bit value is cut short.
    EXPECT_EQ(causeOf(B{0x01}, [](CArchive& ar) { ar.ReadCount(); }), CArchiveException::endOfFile);
}

// A length below 255 is one byte; from 255 it is FF then a 16-bit word, so 256 is FF 00 01; from
// 0xFFFE the word is FF FF and a 32-bit length follows, as 0x12345 shows.
TEST(ArchiveValues, StringLengthPrefixBoundaries) {
    struct Case {
        size_t len;
        B prefix;
    };
    const Case cases[] = {
        {0, {0x00}},
        {1, {0x01}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {256, {0xFF, 0x00, 0x01}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {0x12345, {0xFF, 0xFF, 0xFF, 0x45, 0x23, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        std::string s(c.len, 'x');
        // A letter at every seventh position makes a shifted or truncated body show up in the
        // memcmp below rather than matching a run of identical characters.
        for (size_t i = 0; i < s.size(); i += 7)
            s[i] = char('a' + i % 26);
        const auto bytes = writeOneString(s);
        // The body follows the prefix directly, with no terminator, so the total is the prefix
        // plus exactly len bytes.
        ASSERT_EQ(bytes.size(), c.prefix.size() + c.len) << c.len;
        EXPECT_EQ(hexOf(B(bytes.begin(), bytes.begin() + c.prefix.size())), hexOf(c.prefix)) << c.len;
        EXPECT_EQ(0, std::memcmp(bytes.data() + c.prefix.size(), s.data(), s.size()));
        EXPECT_EQ(readOneString(bytes), s) << c.len;
    }
}

// Longer length forms than needed still load: a length of 3 written in the 32-bit form, behind the
// 32-bit escape FF FF FF FF as a 64-bit value given low half first, and as a 16-bit word.
TEST(ArchiveValues, ReadsNonCanonicalLongLengthForms) {
    // A 3-character string in the DWORD form, and in the 8-byte form of 64-bit MFC.
    EXPECT_EQ(readOneString(Bytes().u8(0xFF).u16(0xFFFF).u32(3).raw("abc")), "abc");
    EXPECT_EQ(readOneString(Bytes().u8(0xFF).u16(0xFFFF).u32(0xFFFFFFFF).u32(3).u32(0).raw("abc")), "abc");
    EXPECT_EQ(readOneString(Bytes().u8(0xFF).u16(3).raw("abc")), "abc");
}

// The prefix FF then the word FFFE switches to UTF-16 code units, and the length that follows uses
// the same byte, word or double-word rules.
TEST(ArchiveValues, ReadsWideStrings) {
    // FF FEFF marks UTF-16 units; the length counts units.
    EXPECT_EQ(readOneString(Bytes().u8(0xFF).u16(0xFFFE).u8(3).u16('a').u16('b').u16('c')), "abc");
    EXPECT_EQ(readOneString(Bytes().u8(0xFF).u16(0xFFFE).u8(0)), "");
    // é, €, Ω, and U+1F600 as a surrogate pair.
    EXPECT_EQ(
        readOneString(
            Bytes().u8(0xFF).u16(0xFFFE).u8(5).u16(0xE9).u16(0x20AC).u16(0x3A9).u16(0xD83D).u16(0xDE00)),
        "\xC3\xA9\xE2\x82\xAC\xCE\xA9\xF0\x9F\x98\x80");
    // Lone and reversed surrogates become U+FFFD.
    EXPECT_EQ(readOneString(Bytes().u8(0xFF).u16(0xFFFE).u8(3).u16(0xD800).u16('x').u16(0xDC00)),
              "\xEF\xBF\xBDx\xEF\xBF\xBD");
    // A low surrogate first cannot start a pair, and the high one has nothing after it, so each
    // unit becomes its own U+FFFD.
    EXPECT_EQ(readOneString(Bytes().u8(0xFF).u16(0xFFFE).u8(2).u16(0xDE00).u16(0xD83D)),
              "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(readOneString(Bytes().u8(0xFF).u16(0xFFFE).u8(1).u16(0xD83D)), "\xEF\xBF\xBD");
    // Embedded NUL stays.
    EXPECT_EQ(readOneString(Bytes().u8(0xFF).u16(0xFFFE).u8(3).u16('a').u16(0).u16('b')),
              std::string("a\0b", 3));
    // Wide with a WORD length and with a DWORD length.
    Bytes longWide;
    // 300 units exceed one byte, so after the marker comes FF and the 16-bit length.
    longWide.u8(0xFF).u16(0xFFFE).u8(0xFF).u16(300);
    for (int i = 0; i < 300; ++i)
        longWide.u16(0x3A9);
    std::string omegas;
    for (int i = 0; i < 300; ++i)
        omegas += "\xCE\xA9";
    EXPECT_EQ(readOneString(longWide), omegas);
    // The FF FF escape after the marker means a 32-bit unit count, here 2.
    EXPECT_EQ(readOneString(Bytes().u8(0xFF).u16(0xFFFE).u8(0xFF).u16(0xFFFF).u32(2).u16('h').u16('i')),
              "hi");
}

// Bytes of 8-bit strings are read as code page 1252 and converted to UTF-8, so E9 becomes C3 A9.
TEST(ArchiveValues, ReadsCodePage1252) {
    EXPECT_EQ(readOneString(Bytes().u8(5).raw("caf\xE9!")), "caf\xC3\xA9!");
    EXPECT_EQ(readOneString(Bytes().u8(1).u8(0x80)), "\xE2\x82\xAC"); // €
    EXPECT_EQ(readOneString(Bytes().u8(3).u8(0x93).u8('x').u8(0x94)), "\xE2\x80\x9Cx\xE2\x80\x9D");
    EXPECT_EQ(readOneString(Bytes().u8(2).u8(0xB5).u8(0xFF)), "\xC2\xB5\xC3\xBF"); // µ ÿ
    // Bytes cp1252 leaves undefined become the C1 controls, as on Windows.
    EXPECT_EQ(readOneString(Bytes().u8(2).u8(0x81).u8(0x9D)), "\xC2\x81\xC2\x9D");
    // Every byte value loads, and the whole page converts one to one.
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += char(b);
    Bytes page;
    // 255 characters need the FF plus 16-bit length form.
    page.u8(0xFF).u16(uint16_t(all.size())).raw(all);
    const std::string utf8 = readOneString(page);
    EXPECT_TRUE(textcodec::isValidUtf8(utf8));
    std::string back;
    // Converting back gives the original bytes, so every byte from 1 to 255 maps to a distinct
    // character and back.
    ASSERT_TRUE(textcodec::utf8ToCp1252(utf8, back));
    EXPECT_EQ(back, all);
    // Valid UTF-8 in an 8-bit string is kept as it is (our own files).
    EXPECT_EQ(readOneString(Bytes().u8(2).raw("\xC3\xA9")), "\xC3\xA9");
}

// A string goes out as 8-bit only when each character has a cp1252 byte and those bytes would read
// back as the same text; otherwise it is written as UTF-16. "café" becomes length 4 then 63 61 66
// E9.
TEST(ArchiveValues, WritesCp1252WhenExactlyRepresentable) {
    EXPECT_EQ(hexOf(writeOneString("caf\xC3\xA9")), "04 63 61 66 E9");
    EXPECT_EQ(hexOf(writeOneString("\xE2\x82\xAC"
                                   "5")),
              "02 80 35");
    EXPECT_EQ(hexOf(writeOneString("plain")), "05 70 6C 61 69 6E");
    // Not in cp1252: wide.
    EXPECT_EQ(hexOf(writeOneString("\xCE\xA9")), "FF FE FF 01 A9 03");
    // U+1F600 needs a surrogate pair, D83D DE00, so three units are counted and each is stored low
    // byte first.
    EXPECT_EQ(hexOf(writeOneString("a\xF0\x9F\x98\x80")), "FF FE FF 03 61 00 3D D8 00 DE");
    // U+0080 has no cp1252 byte (0x80 is the euro sign).
    EXPECT_EQ(hexOf(writeOneString("\xC2\x80")), "FF FE FF 01 80 00");
    // "Ã©" is C3 A9 in cp1252, which reads back as UTF-8 "é": written wide instead.
    EXPECT_EQ(hexOf(writeOneString("\xC3\x83\xC2\xA9")), "FF FE FF 02 C3 00 A9 00");
}

// For 255 units the prefix is the marker FF FE FF, then FF and the word 00FF, followed by 510 body
// bytes; for 0xFFFE units the word is FF FF and a 32-bit length follows.
TEST(ArchiveValues, WideLengthBoundaries) {
    // 255 and 0xFFFE units of Ω: the prefix after the marker follows the 8-bit rules.
    std::string s255, s65534;
    for (int i = 0; i < 255; ++i)
        s255 += "\xCE\xA9";
    for (int i = 0; i < 0xFFFE; ++i)
        s65534 += "\xCE\xA9";
    auto b = writeOneString(s255);
    EXPECT_EQ(hexOf(B(b.begin(), b.begin() + 6)), "FF FE FF FF FF 00");
    EXPECT_EQ(b.size(), 6u + 510u);
    EXPECT_EQ(readOneString(b), s255);
    b = writeOneString(s65534);
    EXPECT_EQ(hexOf(B(b.begin(), b.begin() + 10)), "FF FE FF FF FF FF FE FF 00 00");
    EXPECT_EQ(readOneString(b), s65534);
}

// Each text, read back in the order written, must equal what was saved; the 70000-character
// entries exceed 16-bit lengths, forcing the 32-bit form in both the 8-bit and the wide encodings.
TEST(ArchiveValues, EveryTextSurvivesSaveAndLoad) {
    std::vector<std::string> texts = {
        "",
        "ASCII only",
        std::string("nul\0inside", 10),
        "caf\xC3\xA9 \xC2\xB5m \xC2\xB0"
        "C",                                                        // Latin-1 range
        "\xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\xA6", // cp1252 specials
        "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D",                 // the C1 passthroughs
        "\xC2\x80\xC2\x9F",                                         // C1 without cp1252 bytes
        "\xCE\x94t = 5 ms",                                         // Greek
        "\xE4\xB8\xAD\xE6\x96\x87",                                 // CJK
        "\xF0\x9F\x98\x80 emoji",                                   // outside the BMP
        "\xC3\x83\xC2\xA9",                                         // cp1252 bytes that look like UTF-8
        "\xEF\xBB\xBF"
        "bom",
        "\xEF\xBF\xBD",
    };
    // Appended rather than concatenated: gcc 12 warns falsely on operator+ with a long string at -O1.
    texts.push_back(std::string(300, 'y').append("\xC3\xA9"));
    texts.push_back(std::string(70000, 'z').append("\xCE\xA9"));
    texts.push_back(std::string(70000, 'q'));
    const auto bytes = storeBytes([&](CArchive& ar) {
        for (const auto& t : texts)
            ar << t;
    });
    loadBytes(bytes, [&](CArchive& ar) {
        for (const auto& t : texts) {
            std::string s;
            ar >> s;
            EXPECT_EQ(s, t);
        }
        EXPECT_EQ(ar.remaining(), 0u);
    });
}

// Bytes that are not valid UTF-8 are written unchanged, and on reading E9 is taken as cp1252 é, so
// such text comes back as different bytes.
TEST(ArchiveValues, InvalidUtf8IsWrittenAsIsAndReadAsCp1252) {
    EXPECT_EQ(hexOf(writeOneString("a\xE9")), "02 61 E9");
    EXPECT_EQ(readOneString(writeOneString("a\xE9")), "a\xC3\xA9");
}

// A length larger than the remaining data must raise endOfFile rather than reserve memory for the
// claimed size, in the 32-bit, 64-bit and wide forms alike.
TEST(ArchiveValues, HugeLengthsFailWithoutAllocating) {
    auto readString = [](CArchive& ar) {
        std::string s;
        ar >> s;
    };
    EXPECT_EQ(causeOf(Bytes().u8(0xFF).u16(0xFFFF).u32(0xFFFFFFF0).raw("ab"), readString),
              CArchiveException::endOfFile);
    EXPECT_EQ(
        causeOf(Bytes().u8(0xFF).u16(0xFFFF).u32(0xFFFFFFFF).u32(0xFFFFFFFF).u32(0xFFFFFFFF), readString),
        CArchiveException::endOfFile);
    EXPECT_EQ(
        causeOf(Bytes().u8(0xFF).u16(0xFFFE).u8(0xFF).u16(0xFFFF).u32(0x7FFFFFFF).raw("abcd"), readString),
        CArchiveException::endOfFile);
    EXPECT_EQ(
        causeOf(
            Bytes().u8(0xFF).u16(0xFFFE).u8(0xFF).u16(0xFFFF).u32(0xFFFFFFFF).u32(0xFFFFFFFF).u32(0x7FFFFFFF),
            readString),
        CArchiveException::endOfFile);
    // A wide string one byte short.
    EXPECT_EQ(causeOf(Bytes().u8(0xFF).u16(0xFFFE).u8(2).u16('a').u8('b'), readString),
              CArchiveException::endOfFile);
    // An 8-bit length of 4 with only three bytes after it is also a short read.
    EXPECT_EQ(causeOf(Bytes().u8(4).raw("abc"), readString), CArchiveException::endOfFile);
}

// A Read longer than the remaining data throws and leaves the position where it was, so the
// following full read still succeeds.
TEST(ArchiveValues, RawReadAndWrite) {
    const auto bytes = storeBytes([](CArchive& ar) { ar.Write("\x01\x02\x03", 3); });
    EXPECT_EQ(hexOf(bytes), "01 02 03");
    loadBytes(bytes, [](CArchive& ar) {
        uint8_t buf[4] = {};
        EXPECT_THROW(ar.Read(buf, 4), CArchiveException);
        EXPECT_EQ(ar.remaining(), 3u); // nothing consumed by the failed read
        EXPECT_EQ(ar.Read(buf, 3), 3u);
        EXPECT_EQ(buf[2], 3);
    });
}

// Extracting from a storing archive throws writeOnly, and inserting into a loading one throws
// readOnly; the direction stays as constructed.
TEST(ArchiveValues, DirectionIsEnforced) {
    CMemStream s;
    CArchive store(s, CArchive::store);
    uint8_t b;
    try {
        store >> b;
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
    }
    CMemStream t(B{1, 2});
    CArchive load(t, CArchive::load);
    try {
        load << uint8_t(1);
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::readOnly);
    }
    EXPECT_TRUE(load.IsLoading());
    EXPECT_TRUE(store.IsStoring());
}
