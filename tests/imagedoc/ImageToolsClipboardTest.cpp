// Copy and paste of dimensions through the "CDim" clipboard format: every class
// survives the trip, and bytes another program put there are refused with a
// message, the list unchanged.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/Bytes.h"
#include "support/DimTestSupport.h"
#include "support/ImageToolsTestSupport.h"

namespace {

// Appends each point as two 32-bit signed values, x then y, in list order, and returns the same
// builder so further writes can chain onto it.
Bytes& addPoints(Bytes& b, const std::vector<CPoint>& pts) {
    for (CPoint p : pts)
        b.i32(p.x).i32(p.y);
    return b;
}

// A version-3 record of a class up to its width.
Bytes header(const std::string& cls, int32_t width) {
    // The second 32-bit field is the dimension's colour, as the AreTheObjectRecord test shows by
    // writing a line's own colour there; the first is the record version.
    Bytes b;
    b.newClass(1, cls).u32(3).u32(0x123456).i32(width);
    return b;
}

// ... with an empty label and the points.
std::vector<uint8_t> record(const std::string& cls, int32_t width, const std::vector<CPoint>& pts) {
    Bytes b = header(cls, width);
    // The count is cast to 16 bits, so a list of more than 65535 points would wrap; the lists in
    // these tests are short.
    b.str("").u16(uint16_t(pts.size()));
    return addPoints(b, pts).b;
}

} // namespace

// Each class is copied out of list 0 and pasted into list 1, and the pasted copy must keep class,
// points, width and label but take list 1's colour.
TEST_F(ToolsTest, CopyAndPasteEveryDimensionClass) {
    struct Case {
        const char* name;
        std::unique_ptr<CDim> dim;
    };
    Case cases[] = {
        {"CDim", makeDim<CDim>({{1, 2}, {3, 4}}, 2)},
        {"CDimLine", makeDim<CDimLine>({{1, 2}, {30, 4}, {60, 40}}, 5)},
        {"CDimCircle", makeDim<CDimCircle>({{10, 10}, {30, 10}})},
        {"CDimRect", makeDim<CDimRect>({{5, 6}, {1, 2}})},
        {"CDimPolygon", closedPolygon({{0, 0}, {40, 0}, {0, 30}})},
    };
    // Set once before the loop so every pasted item can be checked for the target list's colour
    // rather than the one it was copied with.
    doc.lists[1].colour = 0x00FF00;
    for (Case& c : cases) {
        c.dim->label = "lab";
        doc.current = 0;
        // Both lists are emptied each round so index 0 is the only item in either, and GetAt(0)
        // finds the paste.
        doc.lists[0].RemoveAll();
        doc.lists[1].RemoveAll();
        doc.lists[0].AddCopy(c.dim.get());
        // Copy acts on the current dimension, so pointing it at 0 copies the item just added.
        tools.currentDim = 0;
        tools.OnEditCopy();
        ASSERT_EQ(user.clipboard.count(kDimClipboardFormat), 1u) << c.name;

        // Paste goes into the document's current list, here list 1.
        doc.current = 1;
        const int before = doc.modified;
        tools.OnEditPaste();
        ASSERT_EQ(doc.lists[1].GetCount(), 1) << c.name;
        const CDim* pasted = doc.lists[1].GetAt(0);
        EXPECT_EQ(pasted->GetRuntimeClass(), c.dim->GetRuntimeClass()) << c.name;
        EXPECT_EQ(pasted->points, c.dim->points) << c.name;
        EXPECT_EQ(pasted->width, c.dim->width) << c.name;
        EXPECT_EQ(pasted->label, "lab") << c.name;
        EXPECT_EQ(pasted->colour, 0x00FF00u) << c.name << ": the list's colour";
        EXPECT_EQ(doc.lists[1].current, 0) << c.name;
        EXPECT_GT(doc.modified, before) << c.name;
        EXPECT_TRUE(user.messages.empty()) << c.name;
    }
}

TEST_F(ToolsTest, CopyNeedsACurrentDimensionAndPasteNeedsTheFormat) {
    // The fixture starts with no current dimension, so copy must leave the clipboard empty, and
    // paste must ignore a format other than the dimension one.
    tools.OnEditCopy();
    EXPECT_TRUE(user.clipboard.empty());
    user.clipboard["text/plain"] = {'h', 'i'};
    tools.OnEditPaste();
    EXPECT_EQ(list().GetCount(), 0);
    // A null object record pastes nothing and says nothing.
    user.clipboard[kDimClipboardFormat] = {0, 0};
    tools.OnEditPaste();
    EXPECT_EQ(list().GetCount(), 0);
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(ToolsTest, PastedBytesArePaddedLikeAWindowsMemoryBlock) {
    std::vector<uint8_t> bytes = record("CDimLine", 1, {{1, 1}, {9, 9}});
    // Zeros after a whole record must be ignored: the reader stops at the record's end and does
    // not ask for an exact length.
    bytes.resize(4096, 0);
    user.clipboard[kDimClipboardFormat] = bytes;
    tools.OnEditPaste();
    ASSERT_EQ(list().GetCount(), 1);
    EXPECT_EQ(list().GetAt(0)->points, (std::vector<CPoint>{{1, 1}, {9, 9}}));
}

TEST_F(ToolsTest, DamagedPasteBytesAreRefused) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Each case breaks one rule: a count or length larger than the bytes left, a class that is
    // unknown or is not a dimension, a width or point out of range, or too many bytes.
    std::vector<Case> cases = {
        {"point count beyond the bytes", header("CDimLine", 1).str("").u16(0xFFFF).u32(0x7FFFFFFF).i32(1).b},
        {"label beyond the bytes", header("CDimLine", 1).u8(0xFF).u16(0xFFFD).b},
        {"unknown class", record("CDimWhatever", 1, {{1, 1}})},
        {"not a dimension", Bytes().newClass(1, "CDimList").u16(0).b},
        {"class reference to nothing", Bytes().u16(0x8005).b},
        {"width far beyond any line", record("CDimLine", 100000, {{1, 1}, {2, 2}})},
        {"negative width", record("CDimLine", -4, {{1, 1}, {2, 2}})},
        {"point far outside any image", record("CDimCircle", 1, {{1, 1}, {1 << 30, 2}})},
        {"more bytes than any dimension", std::vector<uint8_t>(kMaxDimClipboardBytes + 1, 0)},
    };
    // Every cut of a sound record.
    const std::vector<uint8_t> sound = record("CDimPolygon", 2, {{0, 0}, {10, 0}, {0, 10}});
    // Every prefix from one byte to one short of the whole record; the full record itself is not
    // among them.
    for (size_t n = 1; n < sound.size(); ++n)
        cases.push_back({"cut record", std::vector<uint8_t>(sound.begin(), sound.begin() + long(n))});

    // One item beforehand lets each case check that a refused paste leaves exactly that one item.
    list().AddNew({5, 5}, CDimList::countingPoint);
    for (const Case& c : cases) {
        // Cleared per case so exactly one message is counted for each refusal.
        user.messages.clear();
        user.clipboard[kDimClipboardFormat] = c.bytes;
        const int before = doc.modified;
        tools.OnEditPaste();
        EXPECT_EQ(list().GetCount(), 1) << c.name << " (" << c.bytes.size() << " bytes)";
        EXPECT_EQ(doc.modified, before) << c.name;
        ASSERT_EQ(user.messages.size(), 1u) << c.name << " (" << c.bytes.size() << " bytes)";
        // The system's text, then what was wrong with the bytes.
        const std::string text = user.messages[0].text;
        // rfind with position 0 matches only at the start, a starts-with test.
        EXPECT_EQ(text.rfind("Unexpected file format.\nThe dimension on the clipboard is damaged: ", 0), 0u)
            << c.name << ": " << text;
        // Longer than the fixed text plus the final full stop, so some cause must follow the
        // colon.
        EXPECT_GT(text.size(),
                  std::string("Unexpected file format.\nThe dimension on the clipboard is damaged: .").size())
            << c.name << ": the cause is missing";
    }
}

// No fixture: the bytes for a line are exactly the object record, and reading them back gives the
// same points.
TEST(DimClipboardBytes, AreTheObjectRecord) {
    const auto line = makeDim<CDimLine>({{1, 2}, {3, 4}}, 3);
    // A colour unlike the list default shows the second 32-bit field carries the item's own
    // colour.
    line->colour = 0x00402010;
    Bytes expected;
    expected.newClass(1, "CDimLine").u32(3).u32(0x00402010).i32(3).str("").u16(2).i32(1).i32(2).i32(3).i32(4);
    EXPECT_EQ(dimClipboardBytes(*line), expected.b);
    EXPECT_EQ(dimFromClipboardBytes(expected.b)->points, line->points);
}
