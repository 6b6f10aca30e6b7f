// The binary export of a trace: the 128-byte header, the name's limit, and
// the u16Samples in ring order.

#include <gtest/gtest.h>

#include "SignalTestSupport.h"
#include "signal/Cubyte2Vect.h"
#include "signal/ZZTrace.h"
#include "support/ScriptedUi.h"

namespace {

// Sample i holds 0x100 + i, so every exported pair of bytes shows which ring slot it came from;
// head chooses the slot the ring starts at.
std::unique_ptr<ZZTrace> u16Trace(uint32_t n, uint32_t head = 0) {
    auto t = std::make_unique<ZZTrace>(SAMPLE_U16, n);
    for (uint32_t i = 0; i < n; ++i)
        t->data->set(i, double(0x100 + i));
    t->head = head;
    t->wrap = 1;
    return t;
}

// The u16Samples as the file holds them.
std::vector<uint8_t> u16Samples(std::initializer_list<uint16_t> values) {
    Bytes b;
    // Each value goes low byte first, as the single-sample checks show: 0x100 is written as 00 01.
    for (uint16_t v : values)
        b.u16(v);
    return b.b;
}

// The stream's bytes are returned whether or not exportBinary reported success, so the empty-range
// cases can check that nothing at all was written; ok is filled only when a pointer is given.
std::vector<uint8_t> exported(const ZZTrace& t, bool headers, int32_t from, int32_t to, bool* ok = nullptr) {
    CMemStream out;
    const bool result = t.exportBinary(out, headers, from, to);
    if (ok) *ok = result;
    return out.bytes();
}

// A file that refuses every write.
class FullDisk : public CArchiveStream {
public:
    size_t read(void*, size_t) override { return 0; }
    // Every write fails, so exportBinary can pass these tests only by turning a failed write into
    // a false return.
    bool write(const void*, size_t) override { return false; }
    uint64_t remaining() const override { return 0; }
};

} // namespace

TEST(TraceExport, HeaderBytes) {
    auto t = u16Trace(3);
    t->sampleInterval = 0.001;
    t->startMs = 2500;
    t->yScale = 0.5;
    t->yOffset = -1.25;
    t->name = "flux";
    bool ok = false;
    const auto bytes = exported(*t, true, 0, 2, &ok);
    EXPECT_TRUE(ok);
    Bytes expected;
    // From 0 to 2 exports samples 0 and 1, so the count is 2; startMs 2500 is written as 2.5, the
    // start in seconds, among the interval, scale and offset doubles.
    expected.i32(2).i32(1).u16(2).u16(63).f64(0.001).f64(2.5).f64(0.5).f64(-1.25).f64(0).f64(0);
    expected.text("flux").text(std::string(64, '\0'));
    // 4 + 4 + 2 + 2 bytes of integers and six 8-byte doubles make 60, and the 68-byte name field
    // brings the header to 128.
    ASSERT_EQ(expected.b.size(), 128u);
    expected.raw(u16Samples({0x100, 0x101}));
    EXPECT_EQ(hexOf(bytes), hexOf(expected.b));
}

TEST(TraceExport, NameAtAndBeyondTheHeadersLimit) {
    struct Case {
        size_t length;
        size_t written;
    };
    // The name field is 68 bytes from offset 60. A name of 67 or 68 bytes is written whole, a
    // 68-byte one with no zero after it, while a longer name is cut to 67 bytes and a zero; the
    // rest of the field is zero-filled.
    for (const Case& c : {Case{67, 67}, Case{68, 68}, Case{69, 67}, Case{70, 67}, Case{0, 0}}) {
        auto t = u16Trace(1);
        t->name = std::string(c.length, 'n');
        const auto bytes = exported(*t, true, -1, 0);
        // One u16 sample: 128 header bytes plus 2.
        ASSERT_EQ(bytes.size(), 130u) << c.length;
        const std::string field(bytes.begin() + 60, bytes.begin() + 128);
        EXPECT_EQ(field, std::string(c.written, 'n') + std::string(68 - c.written, '\0')) << c.length;
        EXPECT_EQ(bytes[128], 0x00) << "the u16Samples follow the header at once";
        EXPECT_EQ(bytes[129], 0x01);
    }
    // Text from Windows holds code page 1252 bytes.
    auto t = u16Trace(1);
    t->name = "d\xC3\xA9"
              "bit"; // "débit"
    const auto bytes = exported(*t, true, -1, 0);
    // The two UTF-8 bytes of é become the single byte 0xE9, so the name is one byte shorter and
    // its zero falls at offset 65.
    EXPECT_EQ(std::string(bytes.begin() + 60, bytes.begin() + 66), std::string("d\xE9"
                                                                               "bit\0",
                                                                               6));
}

TEST(TraceExport, RangesInRingOrder) {
    struct Case {
        const char* what;
        uint32_t head;
        int32_t from, to;
        std::vector<uint8_t> expected;
    };
    // The end index is exclusive and ranges run on through the ring's end, so 3 to 1 on five
    // samples gives 3, 4, 0. A negative end on either side exports the whole ring from the head:
    // head 3 gives slots 3, 4, 0, 1, 2.
    const Case cases[] = {
        {"a forward range", 0, 1, 3, u16Samples({0x101, 0x102})},
        {"a range through the end", 0, 3, 1, u16Samples({0x103, 0x104, 0x100})},
        {"negative from, head 0: everything", 0, -1, 2, u16Samples({0x100, 0x101, 0x102, 0x103, 0x104})},
        {"negative to, wrapped ring: oldest first", 3, 1, -1,
         u16Samples({0x103, 0x104, 0x100, 0x101, 0x102})},
    };
    for (const Case& c : cases) {
        auto t = u16Trace(5, c.head);
        bool ok = false;
        EXPECT_EQ(hexOf(exported(*t, false, c.from, c.to, &ok)), hexOf(c.expected)) << c.what;
        EXPECT_TRUE(ok) << c.what;
    }
    // The item count in the header follows the ring too.
    auto t = u16Trace(5, 3);
    // The whole ring counts 5, while 4 to 2 gives slots 4, 0, 1, a count of 3; both fit in the
    // count's first byte.
    const auto bytes = exported(*t, true, -1, 0);
    EXPECT_EQ(bytes[0], 5);
    const auto across = exported(*t, true, 4, 2);
    EXPECT_EQ(across[0], 3);
}

TEST(TraceExport, NothingWrittenForAnEmptyRange) {
    auto t = u16Trace(5, 2);
    bool ok = true;
    EXPECT_TRUE(exported(*t, true, 3, 3, &ok).empty());
    EXPECT_FALSE(ok);
    // From -1 to -1 would otherwise mean the whole ring, yet equal ends write nothing and return
    // false.
    EXPECT_TRUE(exported(*t, true, -1, -1, &ok).empty()) << "equal ends are checked first";
    EXPECT_FALSE(ok);
    // A default-built trace has no data to export.
    ZZTrace none;
    EXPECT_TRUE(exported(none, true, 0, 1, &ok).empty());
    EXPECT_FALSE(ok);
}

TEST(TraceExport, AWriteErrorIsAFailure) {
    auto t = u16Trace(5);
    FullDisk disk;
    EXPECT_FALSE(t->exportBinary(disk, true, 0, 4));
    // The header is skipped and the range wraps, so a failing sample write alone must also give
    // false.
    EXPECT_FALSE(t->exportBinary(disk, false, 3, 1));
}
