#pragma once
// Text conversions for files written on Windows: in-memory text is UTF-8,
// 8-bit text on file is code page 1252 unless it is valid UTF-8, wide text is
// UTF-16.

#include <cstdint>
#include <string>
#include <string_view>

namespace textcodec {
bool isAscii(std::string_view s);
bool isValidUtf8(std::string_view s);
// Decodes one code point of valid UTF-8 at i (advancing i); -1 when invalid
// (overlong forms, surrogates and values above U+10FFFF are invalid).
int32_t decodeUtf8(std::string_view s, size_t& i);
void appendUtf8(std::string& out, uint32_t cp);
std::string cp1252ToUtf8(std::string_view bytes);
// cp1252 bytes of a valid UTF-8 text; false when some character has none.
bool utf8ToCp1252(std::string_view utf8, std::string& out);
std::string utf16ToUtf8(const std::u16string& units); // lone surrogates become U+FFFD
std::u16string utf8ToUtf16(std::string_view utf8);    // input must be valid UTF-8
} // namespace textcodec
