// Marker records (hand-made bytes), the marker list's operations, the layout,
// drawing and hit testing of marker boxes.

#include <gtest/gtest.h>

#include <memory>

#include "charts/ChartMarker.h"
#include "charts/ChartMarkerItem.h"
#include "platform/framework/Archive.h"
#include "support/ArchiveBytes.h"
#include "support/ZchartDocTestSupport.h"

namespace {

// Builds a heap marker with only x, label and text set; label is assigned directly rather than
// through SetLabel, so width keeps its default of 2 and the other fields keep the defaults the
// first test checks.
std::unique_ptr<CMarker> marker(double x, const std::string& label = "", const std::string& text = "") {
    auto m = std::make_unique<CMarker>();
    m->x = x;
    m->label = label;
    m->text = text;
    return m;
}

// Reads x from each entry in list order; every list in these tests holds only markers, so the cast
// to CMarker is exact.
std::vector<double> positions(const CMarkerList& list) {
    std::vector<double> out;
    for (CObject* obj : list)
        out.push_back(static_cast<CMarker*>(obj)->x);
    return out;
}

// Loads through CMarkerList::Serialize, so a damaged record throws CArchiveException out of this
// helper, which the damaged-records test relies on.
std::unique_ptr<CMarkerList> loadList(const std::vector<uint8_t>& bytes) {
    auto list = std::make_unique<CMarkerList>();
    loadBytes(bytes, [&](CArchive& ar) { list->Serialize(ar); });
    return list;
}

} // namespace

TEST(ChartMarker, NewMarkerAndItsRecord) {
    CMarker m;
    EXPECT_EQ(m.label, "");
    EXPECT_EQ(m.text, "");
    EXPECT_EQ(m.x, -1.0);
    EXPECT_EQ(m.width, 2);
    EXPECT_EQ(m.height, 1);
    EXPECT_EQ(m.pole, 3);
    EXPECT_EQ(m.kind, 0);
    const auto bytes = storeBytes([&](CArchive& ar) { m.Serialize(ar); });
    Bytes expected;
    markerRecord(expected, -1.0, 2, 1, 3, "", "");
    EXPECT_EQ(bytes, expected.b);
    // The 20 bytes are a leading u16, kind, the 8-byte x, width, height, pole, and one length byte
    // for each of the two empty strings.
    EXPECT_EQ(bytes.size(), 2u + 2 + 8 + 2 + 2 + 2 + 1 + 1);
}

TEST(ChartMarker, ListRecordWithBothClassesReadsBack) {
    CMarkerList list;
    auto plain = marker(1.5, "A", "note");
    plain->kind = 7;
    plain->width = 300;
    plain->height = 2;
    plain->pole = 4;
    auto image = std::make_unique<CImageMarker>();
    image->x = 2.25;
    image->label = "img";
    image->text = "filename=/d/a.vt1\r\n";
    image->name = "/d/a.vt1";
    list.AddTail(plain.release());
    list.AddTail(image.release());

    Bytes expected;
    // A u16 count of 2, then each object as a class tag and its record; the leading u16 1 precedes
    // kind 7, x 1.5, width 300, height 2, pole 4 and the two strings.
    expected.u16(2).newClass(1, "CMarker").u16(1).u16(7).f64(1.5).u16(300).u16(2).u16(4).str("A").str("note");
    expected.newClass(1, "CImageMarker");
    // An image marker's record is the plain marker's record followed by another u16 1 and its
    // name.
    markerRecord(expected, 2.25, 2, 1, 3, "img", "filename=/d/a.vt1\r\n").u16(1).str("/d/a.vt1");
    EXPECT_EQ(storeBytes([&](CArchive& ar) { list.Serialize(ar); }), expected.b);

    const auto loaded = loadList(expected.b);
    CMarkerList& back = *loaded;
    ASSERT_EQ(back.GetCount(), 2);
    const auto* first = back.MarkerAt(back.GetHeadPosition());
    EXPECT_EQ(first->GetRuntimeClass(), RUNTIME_CLASS(CMarker));
    EXPECT_TRUE(first->IsEqual(*list.MarkerAt(list.GetHeadPosition())));
    // FindIndex(1) is the second entry, and the dynamic_cast confirms the image marker came back
    // as its own class.
    const auto* second = dynamic_cast<const CImageMarker*>(back.MarkerAt(back.FindIndex(1)));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->name, "/d/a.vt1");
    EXPECT_EQ(second->text, "filename=/d/a.vt1\r\n");
}

// Every u16 field is widened without sign: 0xFFFF reads as 65535 and 0x8000 as 32768, not
// negative, and the leading u16 of 9 is accepted like 1.
TEST(ChartMarker, ReadingWidensSizesWithoutSignAndAcceptsAnyVersion) {
    Bytes b;
    b.u16(1)
        .newClass(1, "CMarker")
        .u16(9)
        .u16(0xFFFF)
        .f64(3.0)
        .u16(0xFFFF)
        .u16(0x8000)
        .u16(1)
        .str("x")
        .str("");
    const auto loaded = loadList(b.b);
    const CMarkerList& list = *loaded;
    ASSERT_EQ(list.GetCount(), 1);
    const CMarker& m = *list.MarkerAt(list.GetHeadPosition());
    EXPECT_EQ(m.kind, 65535);
    EXPECT_EQ(m.width, 65535);
    EXPECT_EQ(m.height, 32768);
    EXPECT_EQ(m.pole, 1);
}

TEST(ChartMarker, DamagedListRecordsAreArchiveErrors) {
    Bytes good;
    good.u16(1).newClass(1, "CMarker");
    markerRecord(good, 1.0, 2, 1, 3, "lbl", "text");
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Dropping the last three bytes cuts into the text string, so reading runs out of bytes.
    std::vector<uint8_t> cut(good.b.begin(), good.b.end() - 3);
    Bytes hugeCount;
    // A u16 of 0xFFFF followed by a u32 gives a count far larger than the bytes that follow.
    hugeCount.u16(0xFFFF).u32(0x7FFFFFFF);
    Bytes otherClass;
    otherClass.u16(1).newClass(1, "CObList").u16(0);
    Bytes longText;
    // The label's length byte 0xFF is followed by a u16 length of 60000 with no label bytes after
    // it.
    longText.u16(1).newClass(1, "CMarker").u16(1).u16(0).f64(0).u16(1).u16(1).u16(1).u8(0xFF).u16(60000);
    const Case cases[] = {
        {"record cut short", cut},
        {"count beyond the bytes", hugeCount.b},
        {"a class that is no marker", otherClass.b},
        {"a label longer than the file", longText.b},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(loadList(c.bytes), CArchiveException) << c.what;
    }
}

// Width counts characters, not bytes, and an empty label leaves the previous width; "abcde" gives
// 5, then the empty label keeps 5.
TEST(ChartMarker, SetLabelSetsTheWidthUnlessEmpty) {
    CMarker m;
    m.SetLabel("abcde");
    EXPECT_EQ(m.width, 5);
    m.SetLabel("");
    EXPECT_EQ(m.label, "");
    EXPECT_EQ(m.width, 5);
    // Each accented character takes two bytes in UTF-8, so five bytes give width 3.
    m.SetLabel("\xc3\xa9t\xc3\xa9"); // three characters in five bytes
    EXPECT_EQ(m.width, 3);
}

TEST(ChartMarker, CopyCloneAndEquality) {
    auto a = marker(2.0, "L", "T");
    a->kind = 3;
    a->width = 9;
    a->height = 4;
    a->pole = 6;
    CMarker b;
    b.CopyFrom(*a);
    EXPECT_TRUE(b.IsEqual(*a));
    std::unique_ptr<CMarker> clone(a->Clone());
    EXPECT_EQ(clone->GetRuntimeClass(), RUNTIME_CLASS(CMarker));
    EXPECT_TRUE(clone->IsEqual(*a));

    // Each entry changes exactly one field of a copy; IsEqual must then fail, so it compares x
    // exactly, text with case, and label with trailing spaces.
    const struct {
        const char* what;
        void (*change)(CMarker&);
    } differences[] = {
        {"x", [](CMarker& m) { m.x = 2.0000001; }},    {"width", [](CMarker& m) { m.width = 8; }},
        {"height", [](CMarker& m) { m.height = 5; }},  {"pole", [](CMarker& m) { m.pole = 7; }},
        {"kind", [](CMarker& m) { m.kind = 0; }},      {"text case", [](CMarker& m) { m.text = "t"; }},
        {"label", [](CMarker& m) { m.label = "L "; }},
    };
    for (const auto& d : differences) {
        CMarker other;
        other.CopyFrom(*a);
        d.change(other);
        EXPECT_FALSE(other.IsEqual(*a)) << d.what;
    }

    CImageMarker image;
    image.name = "/p/q.vt1";
    image.label = "i";
    std::unique_ptr<CMarker> imageClone(image.Clone());
    ASSERT_EQ(imageClone->GetRuntimeClass(), RUNTIME_CLASS(CImageMarker));
    EXPECT_EQ(static_cast<CImageMarker&>(*imageClone).name, "/p/q.vt1");
}

TEST(ChartMarker, SerializeRangeTakesFromAndLeavesTo) {
    CMarkerList list;
    for (double x : {0.5, 1.0, 1.5, 2.0, 2.5})
        list.AddTail(marker(x).release());
    struct Case {
        bool rebase;
        std::vector<double> expected;
    };
    // The range takes x from 1.0 and stops before 2.0, so 1.0 and 1.5 are stored; with rebase, 1.0
    // is subtracted, giving 0.0 and 0.5.
    const Case cases[] = {{false, {1.0, 1.5}}, {true, {0.0, 0.5}}};
    for (const Case& c : cases) {
        const auto bytes = storeBytes([&](CArchive& ar) { list.SerializeRange(ar, 1.0, 2.0, c.rebase); });
        EXPECT_EQ(positions(*loadList(bytes)), c.expected) << "rebase " << c.rebase;
    }
    EXPECT_EQ(positions(list),
              (std::vector<double>{0.5, 1.0, 1.5, 2.0, 2.5})); // the list itself is untouched
}

TEST(ChartMarker, ShiftPositionsMovesEveryMarker) {
    CMarkerList list;
    list.AddTail(marker(1.0).release());
    list.AddTail(marker(-2.0).release());
    list.ShiftPositions(0.5);
    EXPECT_EQ(positions(list), (std::vector<double>{1.5, -1.5}));
}

TEST(ChartMarker, MergeMovesOnlyMarkersWithoutAnEqualOne) {
    CMarkerList target;
    target.AddTail(marker(1.0, "a", "x").release());
    target.AddTail(marker(2.0, "b", "y").release());

    CMarkerList allEqual;
    allEqual.AddTail(marker(1.0, "a", "x").release());
    allEqual.AddTail(marker(2.0, "b", "y").release());
    // When every source marker already has an equal one in the target, Merge returns false and
    // moves nothing.
    EXPECT_FALSE(target.Merge(allEqual));
    EXPECT_EQ(target.GetCount(), 2);
    EXPECT_EQ(allEqual.GetCount(), 2);

    CMarkerList mixed;
    mixed.AddTail(marker(3.0, "c").release());
    mixed.AddTail(marker(1.0, "a", "x").release());
    mixed.AddTail(marker(1.0, "a", "other text").release());
    // The marker at 3.0 and the one differing only in text move to the target's tail in source
    // order; the copy equal to an existing marker stays behind in mixed.
    EXPECT_TRUE(target.Merge(mixed));
    EXPECT_EQ(positions(target), (std::vector<double>{1.0, 2.0, 3.0, 1.0}));
    EXPECT_EQ(target.MarkerAt(target.GetTailPosition())->text, "other text");
    ASSERT_EQ(mixed.GetCount(), 1);
    EXPECT_EQ(mixed.MarkerAt(mixed.GetHeadPosition())->text, "x");
}

TEST(ChartMarkerItem, LayoutHangsTheBoxLeftOfItsTime) {
    // Chart 400 wide and 200 high; 0.5 s per pixel; metrics 8 x 16; box (2 + 1) x 8 = 24 wide.
    const CRect chart(40, 10, 440, 210);
    RecordingCanvas dc;
    struct Case {
        const char* what;
        double x;
        int32_t scrollOrigin;
        CRect box;
    };
    // The right edge is x / secondsPerPixel, truncated, minus scrollOrigin: 50 / 0.5 = 100 gives
    // 76..100. A box is kept while its right edge is at least 0 and its left edge is below the
    // chart width of 400: 24.9 gives 49 − 50 = −1, dropped, and 212 gives left 400, dropped.
    const Case cases[] = {
        {"inside", 50.0, 0, CRect(76, -190, 100, -174)},
        {"scrolled", 50.0, 50, CRect(26, -190, 50, -174)},
        {"at the scroll origin", 25.0, 50, CRect(-24, -190, 0, -174)},
        {"left of the scroll origin", 24.9, 50, CRect()},
        {"one box width past the right edge", 211.5, 0, CRect(399, -190, 423, -174)},
        {"beyond it", 212.0, 0, CRect()},
        {"truncated toward zero", -0.4, 0, CRect(-24, -190, 0, -174)},
    };
    for (const Case& c : cases) {
        auto m = marker(c.x);
        CMarkerItem item(m.get(), nullptr);
        item.Layout(c.scrollOrigin, 0.5, chart, dc);
        EXPECT_EQ(item.box, c.box) << c.what;
    }
}

TEST(ChartMarkerItem, NoScaleOrAFarTimeLaysOutNothing) {
    RecordingCanvas dc;
    // Positive and negative zero seconds per pixel both give a null box rather than a division
    // result.
    for (double secondsPerPixel : {0.0, -0.0}) {
        auto m = marker(1.0);
        CMarkerItem item(m.get(), nullptr);
        item.Layout(0, secondsPerPixel, CRect(0, 0, 100, 100), dc);
        EXPECT_TRUE(item.box.IsRectNull());
    }
    // 1e300 / 0.001 is far beyond int range, so that box is left null too.
    auto far = marker(1e300);
    CMarkerItem item(far.get(), nullptr);
    item.Layout(0, 0.001, CRect(0, 0, 100, 100), dc);
    EXPECT_TRUE(item.box.IsRectNull());
}

TEST(ChartMarkerItem, DrawingCutsTheLabelToTheBox) {
    auto m = marker(1.0, "", "");
    m->SetLabel("abcdef");
    m->width = 3;
    m->height = 2;
    m->pole = 4;
    CMarkerItem item(m.get(), nullptr);
    item.box = CRect(10, -100, 42, -68);
    RecordingCanvas screen;
    item.Draw(screen);
    ASSERT_EQ(screen.calls.size(), 3u);
    EXPECT_EQ(screen.calls[0].what, "line");
    // The pole line runs down the box's right edge, starting 2 above its top, pole times the
    // 16-pixel metric long: 4 × 16 = 64.
    EXPECT_EQ(screen.calls[0].rect, CRect(42, -102, 42, -102 + 4 * 16));
    EXPECT_EQ(screen.calls[1].what, "box");
    EXPECT_EQ(screen.calls[1].rect, CRect(10, -100, 42, -68));
    EXPECT_EQ(screen.calls[1].colour, 0xC0C0C0u);
    // The label is cut to width 3 characters, "abc", drawn one pixel right of the box's left edge
    // and clipped on screen.
    EXPECT_EQ(screen.calls[2].text, "abc");
    EXPECT_EQ(screen.calls[2].rect.TopLeft(), CPoint(11, -100));
    EXPECT_TRUE(screen.calls[2].clipped);

    item.selected = true;
    RecordingCanvas selected;
    item.Draw(selected);
    // Selection adds an invert call after the same three calls.
    ASSERT_EQ(selected.calls.size(), 4u);
    EXPECT_EQ(selected.calls[3].what, "invert");

    RecordingCanvas printer;
    printer.printing = true;
    item.Draw(printer);
    ASSERT_EQ(printer.calls.size(), 3u);
    // When printing, the box uses the other colour value and the text is not clipped.
    EXPECT_EQ(printer.calls[1].colour, 0xFFFFFFu);
    EXPECT_FALSE(printer.calls[2].clipped);

    // An empty box draws nothing at all.
    item.box.SetRectEmpty();
    RecordingCanvas empty;
    item.Draw(empty);
    EXPECT_TRUE(empty.calls.empty());
}

TEST(ChartMarkerItem, HitTestAndSelection) {
    auto a = marker(1.0), b = marker(2.0);
    CMarkerItemMap map;
    auto* itemA = new CMarkerItem(a.get(), nullptr);
    auto* itemB = new CMarkerItem(b.get(), nullptr);
    itemA->box = CRect(0, 0, 10, 10);
    itemB->box = CRect(10, 0, 20, 10);
    map.SetAt(itemA);
    map.SetAt(itemB);
    EXPECT_EQ(map.Lookup(a.get()), itemA);
    EXPECT_EQ(map.HitTest(CPoint(9, 9)), itemA);
    // Boxes are half-open, so the shared edge at x 10 belongs to B and y 10 lies below both boxes.
    EXPECT_EQ(map.HitTest(CPoint(10, 5)), itemB);   // right edge excluded
    EXPECT_EQ(map.HitTest(CPoint(5, 10)), nullptr); // bottom edge excluded
    // A miss returns false and selects nothing; selecting B later clears A's flag, so at most one
    // item stays selected.
    EXPECT_FALSE(map.SelectAt(CPoint(50, 50)));
    EXPECT_EQ(map.GetSelected(), nullptr);
    EXPECT_TRUE(map.SelectAt(CPoint(3, 3)));
    EXPECT_EQ(map.GetSelected(), itemA);
    EXPECT_TRUE(map.SelectAt(CPoint(13, 3)));
    EXPECT_FALSE(itemA->selected);
    EXPECT_EQ(map.GetSelected(), itemB);

    // RemoveKey reports whether the key was present, so a second removal of b returns false.
    EXPECT_TRUE(map.RemoveKey(b.get()));
    EXPECT_FALSE(map.RemoveKey(b.get()));
    EXPECT_EQ(map.GetCount(), 1);
    EXPECT_EQ(map.Lookup(a.get()), itemA);
    EXPECT_EQ(map.HitTest(CPoint(13, 3)), nullptr);
}

TEST(ChartMarkerItem, LayoutAllThenDrawAllInInsertionOrder) {
    auto a = marker(1.0, "A"), b = marker(0.5, "B");
    CMarkerItemMap map;
    map.SetAt(a->MakeItem(nullptr));
    map.SetAt(b->MakeItem(nullptr));
    RecordingCanvas dc;
    // At 0.01 s per pixel, A's right edge is at 100 and B's at 50, so both boxes fit and both
    // labels are drawn.
    map.LayoutAll(0, 0.01, CRect(0, 0, 400, 200), dc);
    map.DrawAll(dc);
    std::vector<std::string> texts;
    for (const auto& call : dc.calls)
        if (call.what == "text") texts.push_back(call.text);
    // Drawing follows insertion order, not x: A comes first although B lies to its left.
    EXPECT_EQ(texts, (std::vector<std::string>{"A", "B"}));
}

TEST(ChartMarker, NullObjectsInAStoredListAreLeftOut) {
    Bytes b;
    // The count of 3 covers a null entry (u16 0), one marker and a second null entry; loading
    // keeps only the marker.
    b.u16(3).u16(0).newClass(1, "CMarker");
    markerRecord(b, 4.0, 2, 1, 3, "", "");
    b.u16(0);
    const auto list = loadList(b.b);
    EXPECT_EQ(positions(*list), (std::vector<double>{4.0}));
}
