// The binary export: an optional 128-byte header, then the raw samples in ring order.

#include <cstring>

#include "signal/ZZTrace.h"

namespace {

constexpr size_t kHeaderSize = 128;
constexpr size_t kNameOffset = 60;
constexpr size_t kNameRoom = kHeaderSize - kNameOffset; // 68

void putU16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void putU32(uint8_t* p, uint32_t v) {
    putU16(p, uint16_t(v));
    putU16(p + 2, uint16_t(v >> 16));
}

void putF64(uint8_t* p, double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    putU32(p, uint32_t(u));
    putU32(p + 4, uint32_t(u >> 32));
}

// The name as the Windows program holds it (code page 1252) when it can be
// written so, else its UTF-8 bytes.
std::string nameBytes(const std::string& name) {
    std::string cp1252;
    return textcodec::utf8ToCp1252(name, cp1252) ? cp1252 : name;
}

} // namespace

bool ZZTrace::exportBinary(CArchiveStream& file, bool headers, int32_t from, int32_t to) const {
    if (from == to || !data) return false;
    const uint32_t n = data->count;
    if (from < 0 || to < 0) {
        from = int32_t(head);
        to = head == 0 ? int32_t(n) : int32_t(head);
    }
    const uint32_t first = uint32_t(from), end = uint32_t(to);
    // Ends beyond the data would read past the samples; the callers keep them inside.
    if (first > n || end > n) return false;
    const uint32_t items = end > first ? end - first : n - first + end;
    const size_t itemBytes = size_t(data->elemSize) * data->width;

    if (headers) {
        uint8_t h[kHeaderSize] = {};
        putU32(h + 0, items);
        putU32(h + 4, data->width);
        putU16(h + 8, data->elemSize);
        putU16(h + 10, 63);
        putF64(h + 12, sampleInterval);
        putF64(h + 20, startMs * 0.001);
        putF64(h + 28, yScale);
        putF64(h + 36, yOffset);
        // 44 and 52: two doubles 0.0, already zero.
        const std::string text = nameBytes(name);
        // A name that fills the room exactly goes without a terminator; a longer one
        // is cut to leave one zero byte.
        const size_t len = text.size() <= kNameRoom ? text.size() : kNameRoom - 1;
        std::memcpy(h + kNameOffset, text.data(), len);
        if (!file.write(h, kHeaderSize)) return false;
    }

    if (end > first) return file.write(data->getAddress(first), size_t(end - first) * itemBytes);
    return file.write(data->getAddress(first), size_t(n - first) * itemBytes) &&
           file.write(data->getAddress(0), size_t(end) * itemBytes);
}
