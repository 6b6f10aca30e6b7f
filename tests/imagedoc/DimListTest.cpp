// The dimension list: creation by type code, removal and the current item, hit
// testing through stacked items, editing with the selection, sums, drawing, and
// the list's archive (class records, then class references; damage refused).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "RecordingCanvas.h"
#include "imagecore/Kernels_Minima.h"
#include "imagedoc/DimList.h"
#include "imagedoc/DimSettings.h"
#include "platform/framework/Archive.h"
#include "support/ArchiveBytes.h"
#include "support/Bytes.h"
#include "support/ImageTestSupport.h"

namespace {

std::vector<uint8_t> store(CDimList& list) {
    return storeBytes([&](CArchive& ar) { list.Serialize(ar); });
}

void load(CDimList& list, const std::vector<uint8_t>& bytes) {
    loadBytes(bytes, [&](CArchive& ar) { list.Serialize(ar); });
}

// A list of `n` two-point lines starting at (10 * i, 0).
void fillLines(CDimList& list, int n) {
    for (int i = 0; i < n; ++i) {
        list.AddNew(CPoint(10 * i, 0), CDimList::line);
        list.GetAt(i)->AddPoint(CPoint(10 * i + 5, 0));
    }
}

std::vector<const CDim*> itemsOf(const CDimList& list) {
    std::vector<const CDim*> v;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        v.push_back(list.GetAt(i));
    return v;
}

// One item of each class with colours, widths, a label and the points that show in a record.
void fillMixed(CDimList& list) {
    list.AddNew(CPoint(5, 6), CDimList::countingPoint);
    list.AddNew(CPoint(1, 2), CDimList::circle);
    list.GetAt(1)->AddPoint(CPoint(3, 4));
    list.AddNew(CPoint(-1, 7), CDimList::line);
    list.GetAt(2)->AddPoint(CPoint(9, 7));
    list.GetAt(2)->label = "ab";
    list.GetAt(2)->width = 3;
    list.GetAt(2)->Recalc();
    list.AddNew(CPoint(0, 0), CDimList::circle);
}

} // namespace

TEST(DimList, AddNewMakesTheClassOfItsTypeCodeInTheListsColourAndWidth) {
    struct Case {
        int32_t type;
        const char* cls;
    };
    const Case cases[] = {{0, "CDimLine"}, {1, "CDimLine"},   {2, "CDimLine"},
                          {3, "CDimLine"}, {4, "CDimCircle"}, {5, "CDimPolygon"},
                          {6, "CDimRect"}, {7, "CDimLine"},   {-1, "CDimLine"}};
    CDimList list;
    list.colour = RGB(1, 2, 3);
    list.width = 4;
    int32_t expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const CPoint start(c.type, 2 * c.type);
        ASSERT_EQ(list.AddNew(start, c.type), expected);
        EXPECT_EQ(list.current, expected);
        const CDim* item = list.GetAt(expected);
        EXPECT_STREQ(item->GetRuntimeClass()->m_lpszClassName, c.cls);
        EXPECT_EQ(item->colour, RGB(1, 2, 3));
        EXPECT_EQ(item->width, 4);
        EXPECT_EQ(item->points, std::vector<CPoint>{start});
        ++expected;
    }
    EXPECT_EQ(list.GetCount(), int32_t(std::size(cases)));
}

TEST(DimList, DefaultsAndCopies) {
    CDimList list;
    EXPECT_EQ(list.width, 1);
    EXPECT_EQ(list.colour, 255u);
    EXPECT_FALSE(list.hidden);
    EXPECT_EQ(list.current, -1);
    EXPECT_EQ(list.GetCount(), 0);

    CDimRect original(CPoint(1, 1));
    original.AddPoint(CPoint(4, 5));
    original.colour = RGB(0, 255, 0);
    original.width = 7;
    original.label = "box";
    list.AddNew(CPoint(0, 0), CDimList::countingPoint);
    ASSERT_EQ(list.AddCopy(&original), 1);
    EXPECT_EQ(list.current, 1);
    const CDim* copy = list.GetAt(1);
    EXPECT_NE(copy, &original);
    EXPECT_STREQ(copy->GetRuntimeClass()->m_lpszClassName, "CDimRect");
    EXPECT_EQ(copy->colour, 255u); // the list's colour
    EXPECT_EQ(copy->width, 7);     // its own width
    EXPECT_EQ(copy->label, "box");
    EXPECT_EQ(copy->points, original.points);
    EXPECT_EQ(list.AddCopy(nullptr), -1);
    EXPECT_EQ(list.GetCount(), 2);
}

// Removing an item keeps current on the item it was on; a removed current item hands
// over to the item before it.
TEST(DimList, RemoveAtKeepsCurrentOnItsItem) {
    struct Case {
        int32_t current, removed, expected;
    };
    const Case cases[] = {
        // The current item goes: the one before it becomes current, none after item 0.
        {0, 0, -1},
        {1, 1, 0},
        {2, 2, 1},
        // An earlier item goes: current stays on its item, one place earlier.
        {1, 0, 0},
        {2, 0, 1},
        {2, 1, 1},
        // A later item goes, or none was current: unchanged.
        {0, 2, 0},
        {-1, 1, -1},
        {-1, 0, -1},
        // No such item: nothing happens.
        {1, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "current " << c.current << " removed " << c.removed);
        CDimList list;
        fillLines(list, 3);
        const std::vector<const CDim*> before = itemsOf(list);
        list.current = c.current;
        const int32_t count = list.RemoveAt(c.removed);
        const int32_t expectedCount = c.removed < 3 ? 2 : 3;
        EXPECT_EQ(count, expectedCount);
        EXPECT_EQ(list.GetCount(), expectedCount);
        EXPECT_EQ(list.current, c.expected);
        if (c.current >= 0 && c.current != c.removed) {
            EXPECT_EQ(list.GetAt(list.current), before[size_t(c.current)]);
        }
    }
}

TEST(DimList, RemoveAllAndDeleteSelected) {
    CDimList list;
    fillLines(list, 5);
    const std::vector<const CDim*> before = itemsOf(list);
    list.GetAt(1)->selected = true;
    list.GetAt(3)->selected = true;
    list.GetAt(4)->selected = true;
    list.current = 2;
    list.DeleteSelected();
    EXPECT_EQ(itemsOf(list), (std::vector<const CDim*>{before[0], before[2]}));
    EXPECT_EQ(list.current, 1); // still item 2 of before
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.current, -1);
}

TEST(DimList, ClipAllCutsItemsAndRemovesThoseThatMissTheRoi) {
    CDimList list;
    list.AddNew(CPoint(5, 5), CDimList::line); // inside, leaves to the right
    list.GetAt(0)->AddPoint(CPoint(50, 5));
    list.AddNew(CPoint(60, 60), CDimList::line); // outside
    list.GetAt(1)->AddPoint(CPoint(70, 70));
    list.AddNew(CPoint(3, 3), CDimList::countingPoint);  // inside
    list.AddNew(CPoint(30, 3), CDimList::countingPoint); // outside
    const CDim* cut = list.GetAt(0);
    const CDim* point = list.GetAt(2);

    list.ClipAll(CRect(0, 0, 20, 20), false);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAt(0), cut);
    EXPECT_EQ(list.GetAt(0)->points, (std::vector<CPoint>{{5, 5}, {20, 5}}));
    EXPECT_EQ(list.GetAt(1), point);

    list.ClipAll(CRect(100, 100, 120, 120), true);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.current, -1);
}

// Three items whose first points coincide, and one elsewhere: repeated clicks step
// through the stack and wrap round; a click beside everything clears current.
TEST(DimList, HitTestCyclesThroughStackedItems) {
    CDimList list;
    list.AddNew(CPoint(10, 10), CDimList::line);
    list.AddNew(CPoint(50, 50), CDimList::circle);
    list.AddNew(CPoint(10, 10), CDimList::rectangle);
    list.AddNew(CPoint(12, 7), CDimList::countingPoint); // within 3 pixels of (10, 10)

    struct Step {
        CPoint p;
        int32_t start, expected;
    };
    const Step steps[] = {
        {{10, 10}, -1, 0}, {{10, 10}, 0, 2}, {{10, 10}, 2, 3}, {{10, 10}, 3, 0}, // round the stack
        {{10, 10}, 99, 0},                                                       // start out of range
        {{51, 53}, 1, 1},  // the only hit is start itself
        {{20, 20}, 0, -1}, // nothing there
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "start " << s.start);
        list.current = 1;
        EXPECT_EQ(list.HitTest(s.p, s.start), s.expected);
        EXPECT_EQ(list.current, s.expected);
    }
    CDimList empty;
    EXPECT_EQ(empty.HitTest(CPoint(0, 0), -1), -1);
}

TEST(DimList, HitTestOfThreeStackedItemsAsClickedRepeatedly) {
    CDimList list;
    for (int i = 0; i < 3; ++i)
        list.AddNew(CPoint(4, 4), CDimList::countingPoint);
    int32_t found = list.HitTest(CPoint(4, 4), -1);
    std::vector<int32_t> clicks{found};
    for (int i = 0; i < 3; ++i)
        clicks.push_back(found = list.HitTest(CPoint(4, 4), found));
    EXPECT_EQ(clicks, (std::vector<int32_t>{0, 1, 2, 0}));
}

TEST(DimList, ToggleSelectionAndClear) {
    CDimList list;
    list.AddNew(CPoint(0, 0), CDimList::line);
    list.AddNew(CPoint(20, 0), CDimList::line);
    list.AddNew(CPoint(20, 1), CDimList::line);
    list.ToggleSelectionAt(CPoint(21, 0)); // the first item hit, from index 0
    EXPECT_EQ(list.current, 1);
    EXPECT_TRUE(list.GetAt(1)->selected);
    EXPECT_FALSE(list.GetAt(2)->selected);
    list.ToggleSelectionAt(CPoint(0, 2));
    EXPECT_TRUE(list.GetAt(0)->selected);
    list.ToggleSelectionAt(CPoint(20, 0));
    EXPECT_FALSE(list.GetAt(1)->selected);
    list.ToggleSelectionAt(CPoint(90, 90));
    EXPECT_EQ(list.current, -1);
    list.GetAt(2)->selected = true;
    list.ClearSelection();
    for (const CDim* item : itemsOf(list))
        EXPECT_FALSE(item->selected);
}

TEST(DimList, MovesAndRotationsTakeTheSelectionAlong) {
    CDimList list;
    fillLines(list, 3); // (0,0)-(5,0), (10,0)-(15,0), (20,0)-(25,0)
    list.GetAt(2)->selected = true;

    list.MoveWithSelection(0, CPoint(3, 4));
    EXPECT_EQ(list.GetAt(0)->points, (std::vector<CPoint>{{3, 4}, {8, 4}}));
    EXPECT_EQ(list.GetAt(1)->points, (std::vector<CPoint>{{10, 0}, {15, 0}}));
    EXPECT_EQ(list.GetAt(2)->points, (std::vector<CPoint>{{23, 4}, {28, 4}}));

    list.OffsetAll(CSize(-3, -4));
    EXPECT_EQ(list.GetAt(0)->points, (std::vector<CPoint>{{0, 0}, {5, 0}}));
    EXPECT_EQ(list.GetAt(1)->points, (std::vector<CPoint>{{7, -4}, {12, -4}}));
    EXPECT_EQ(list.GetAt(2)->points, (std::vector<CPoint>{{20, 0}, {25, 0}}));

    list.ScaleAll(3, 2); // truncated toward zero
    EXPECT_EQ(list.GetAt(0)->points, (std::vector<CPoint>{{0, 0}, {7, 0}}));
    EXPECT_EQ(list.GetAt(1)->points, (std::vector<CPoint>{{10, -6}, {18, -6}}));
    EXPECT_EQ(list.GetAt(2)->points, (std::vector<CPoint>{{30, 0}, {37, 0}}));

    // A line through (0, 0) turned so that its first point faces straight down (y
    // grows downward); the selected line turns about the same centre.
    CDimList turn;
    turn.AddNew(CPoint(10, 0), CDimList::line);
    turn.GetAt(0)->AddPoint(CPoint(-10, 0));
    turn.AddNew(CPoint(20, 0), CDimList::line);
    turn.GetAt(1)->AddPoint(CPoint(30, 0));
    turn.GetAt(1)->selected = true;
    turn.AddNew(CPoint(40, 0), CDimList::countingPoint);
    turn.RotateToPoint(0, CPoint(0, 25));
    EXPECT_EQ(turn.GetAt(0)->points, (std::vector<CPoint>{{0, 10}, {0, -10}}));
    EXPECT_EQ(turn.GetAt(1)->points, (std::vector<CPoint>{{0, 20}, {0, 30}}));
    EXPECT_EQ(turn.GetAt(2)->points, std::vector<CPoint>{CPoint(40, 0)});
    turn.RotateToPoint(0, CPoint(0, 10)); // the target is the first point: nothing turns
    EXPECT_EQ(turn.GetAt(0)->points, (std::vector<CPoint>{{0, 10}, {0, -10}}));

    turn.RotateSelection(0, std::numbers::pi);
    EXPECT_EQ(turn.GetAt(0)->points, (std::vector<CPoint>{{0, -10}, {0, 10}}));
    EXPECT_EQ(turn.GetAt(1)->points, (std::vector<CPoint>{{0, -20}, {0, -30}}));
    EXPECT_EQ(turn.GetAt(2)->points, std::vector<CPoint>{CPoint(40, 0)});
}

// A hidden list draws nothing but measures as before.
TEST(DimList, SumsCountAndHiddenListsMeasure) {
    CDimList list;
    list.AddNew(CPoint(0, 0), CDimList::line); // length 5 px, 3 px wide in x, 4 in y
    list.GetAt(0)->AddPoint(CPoint(3, 4));
    list.AddNew(CPoint(10, 10), CDimList::rectangle); // 10 x 10
    list.GetAt(1)->AddPoint(CPoint(20, 20));
    list.AddNew(CPoint(100, 100), CDimList::countingPoint);
    list.AddNew(CPoint(2, 2), CDimList::countingPoint);
    const CRect roi(0, 0, 15, 15);

    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden);
        list.hidden = hidden;
        EXPECT_DOUBLE_EQ(list.SumLength(1, 1), 5 + std::sqrt(200.0));
        EXPECT_DOUBLE_EQ(list.GetLength(0, 2, 1), std::sqrt(36.0 + 16.0));
        EXPECT_DOUBLE_EQ(list.GetLengthX(0, 2), 6.0);
        EXPECT_DOUBLE_EQ(list.GetLengthY(0, 0.5), 2.0);
        EXPECT_DOUBLE_EQ(list.SumArea(2, 3), 600.0);
        EXPECT_DOUBLE_EQ(list.SumAreaInROI(roi, false, 1, 1), 25.0);
        EXPECT_DOUBLE_EQ(list.SumLengthInROI(roi, false, 1, 1), 5 + std::sqrt(50.0));
        EXPECT_DOUBLE_EQ(list.SumLengthToChord(), 3.0); // lines 1 each, the rectangle 0
        EXPECT_EQ(list.CountPointsInROI(roi, false), 1);
        EXPECT_EQ(list.CountInROI(roi, false), 3);
        int32_t bends = 7;
        EXPECT_DOUBLE_EQ(list.SumTortuosity(TortuositySettings{}, 1, 1, &bends), 0.0);
        EXPECT_EQ(bends, 0);
        RecordingCanvas canvas;
        list.DrawAll(canvas, -1);
        EXPECT_EQ(canvas.calls.empty(), hidden);
    }
    CDimList empty;
    int32_t bends = 3;
    EXPECT_EQ(empty.SumLength(1, 1), 0.0);
    EXPECT_EQ(empty.SumArea(1, 1), 0.0);
    EXPECT_EQ(empty.SumTortuosity(TortuositySettings{}, 1, 1, &bends), 0.0);
    EXPECT_EQ(bends, 0);
}

TEST(DimList, DrawAllNumbersItemsAndHighlightsOne) {
    CDimList list;
    fillLines(list, 3);
    list.GetAt(1)->label = "cap";
    RecordingCanvas canvas;
    list.DrawAll(canvas, 1);
    std::vector<std::string> texts, pens;
    for (const std::string& c : canvas.calls) {
        if (c.rfind("text", 0) == 0) texts.push_back(c);
        if (c.rfind("pen", 0) == 0) pens.push_back(c);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"text 0,0 1| 0000ff", "text 10,0 2|cap 0000ff",
                                               "text 20,0 3| 0000ff"}));
    ASSERT_GE(pens.size(), 3u);
    EXPECT_EQ(pens.front(), "pen 0000ff solid");
    EXPECT_EQ(std::count(pens.begin(), pens.end(), "pen 0000ff dotted"), 1);
}

// ---- the archive

// The list's archive worked out by hand: the count, then per item its class record
// the first time the class appears (FFFF, schema 1, name; the class takes the next
// index, the object the one after) and a reference 0x8000 | class index later on.
TEST(DimListArchive, MixedListGoldenBytes) {
    CDimList list;
    fillMixed(list);
    const auto record = [](Bytes& b, uint32_t colour, int32_t width, const std::string& label,
                           std::vector<CPoint> points) {
        b.u32(3).u32(colour).i32(width).str(label).u16(uint16_t(points.size()));
        for (const CPoint& p : points)
            b.i32(p.x).i32(p.y);
    };
    Bytes b;
    b.u16(4);
    b.newClass(1, "CDimLine"); // class 1, object 2
    record(b, 255, 1, "", {{5, 6}});
    b.newClass(1, "CDimCircle"); // class 3, object 4
    record(b, 255, 1, "", {{1, 2}, {3, 4}});
    b.u16(0x8001); // object 5
    record(b, 255, 3, "ab", {{-1, 7}, {9, 7}});
    b.u16(0x8003); // object 6
    record(b, 255, 1, "", {{0, 0}});
    EXPECT_EQ(store(list), b.b);
}

TEST(DimListArchive, EmptyListIsTheCountAlone) {
    CDimList list;
    EXPECT_EQ(store(list), (std::vector<uint8_t>{0, 0}));
    fillLines(list, 2);
    load(list, {0, 0});
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(DimListArchive, RoundTripKeepsClassesAndRecordsButNotSelection) {
    CDimList list;
    fillMixed(list);
    list.AddNew(CPoint(0, 0), CDimList::polygon);
    list.GetAt(4)->AddPoint(CPoint(10, 0));
    list.GetAt(4)->AddPoint(CPoint(10, 10));
    list.GetAt(4)->Close();
    list.AddNew(CPoint(1, 1), CDimList::rectangle);
    list.GetAt(5)->AddPoint(CPoint(-4, -4)); // drawn up and left
    list.GetAt(3)->colour = RGB(9, 8, 7);
    list.GetAt(0)->selected = true;
    const std::vector<uint8_t> bytes = store(list);

    CDimList back;
    back.AddNew(CPoint(99, 99), CDimList::line); // replaced by the load
    back.current = 0;
    load(back, bytes);
    ASSERT_EQ(back.GetCount(), list.GetCount());
    EXPECT_EQ(back.current, -1);
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        SCOPED_TRACE(i);
        const CDim& a = *list.GetAt(i);
        const CDim& b = *back.GetAt(i);
        EXPECT_EQ(a.GetRuntimeClass(), b.GetRuntimeClass());
        EXPECT_EQ(b.colour, a.colour);
        EXPECT_EQ(b.width, a.width);
        EXPECT_EQ(b.label, a.label);
        EXPECT_FALSE(b.selected);
    }
    EXPECT_EQ(back.GetAt(4)->points, (std::vector<CPoint>{{0, 0}, {10, 0}, {10, 10}, {0, 0}}));
    EXPECT_EQ(back.GetAt(5)->points, (std::vector<CPoint>{{1, 1}, {-4, -4}}));
    // Envelopes are rebuilt on reading, never stored.
    EXPECT_EQ(static_cast<const CDimLine*>(back.GetAt(2))->outline.size(), 4u);
    EXPECT_EQ(store(back), bytes);
}

// A list written as an object (class "CDimList", schema 1) and taken by an owning read.
TEST(DimListArchive, ListAsAnObjectRecord) {
    CDimList list;
    fillLines(list, 2);
    CMemStream out;
    {
        CArchive ar(out, CArchive::store);
        ar << &list;
        ar.Close();
    }
    Bytes head;
    head.newClass(1, "CDimList").u16(2).newClass(1, "CDimLine");
    ASSERT_GE(out.bytes().size(), head.b.size());
    EXPECT_TRUE(std::equal(head.b.begin(), head.b.end(), out.bytes().begin()));

    CMemStream in(out.bytes());
    CArchive ar(in, CArchive::load);
    CDimList* back = nullptr;
    ar >> owned(back);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetCount(), 2);
    EXPECT_EQ(back->GetAt(1)->points, list.GetAt(1)->points);
    delete back;
}

// Damaged lists end in an archive exception and leave the list as it was.
TEST(DimListArchive, DamagedListsAreRefused) {
    CDimList good;
    fillMixed(good);
    const std::vector<uint8_t> bytes = store(good);

    Bytes lineRecord;
    lineRecord.u32(3).u32(255).i32(1).str("").u16(1).i32(1).i32(1);
    const auto withItems = [&](uint32_t count) {
        Bytes b;
        b.u16(uint16_t(count)).newClass(1, "CDimLine").raw(lineRecord.b);
        return b;
    };

    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
    for (size_t n = 0; n < bytes.size(); ++n)
        cases.emplace_back("truncated to " + std::to_string(n),
                           std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(n)));
    cases.emplace_back("huge count", Bytes().u16(0xFFFF).u32(0x7FFFFFFF).raw(std::vector<uint8_t>(64, 0)).b);
    cases.emplace_back("one count too many", withItems(2).b);
    // Item 1 refers back to item 0 (object 2): one item in two places.
    cases.emplace_back("back reference to an item", withItems(2).u16(2).b);
    cases.emplace_back("back reference to the class", withItems(2).u16(1).b);
    cases.emplace_back("null item", withItems(2).u16(0).b);
    cases.emplace_back("not a dimension", withItems(2).newClass(1, "CStringArray").u16(0).b);
    cases.emplace_back("unknown class", withItems(2).newClass(1, "CDimArrow").raw(lineRecord.b).b);
    cases.emplace_back("wrong schema", withItems(2).newClass(2, "CDimRect").raw(lineRecord.b).b);
    cases.emplace_back(
        "huge point count",
        Bytes().u16(1).newClass(1, "CDimLine").u32(3).u32(0).i32(1).str("").u16(0xFFFF).u32(0x10000000).b);

    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        CDimList list;
        fillLines(list, 2);
        const std::vector<const CDim*> before = itemsOf(list);
        list.current = 1;
        EXPECT_THROW(load(list, data), CArchiveException);
        EXPECT_EQ(itemsOf(list), before);
        EXPECT_EQ(list.current, 1);
    }
}

// The items read before a failure are dropped from the archive too: a later
// reference to one of them is refused, never a pointer to a deleted item.
TEST(DimListArchive, ItemsReadBeforeAFailureCannotBeReferencedAfterIt) {
    Bytes b;
    b.u16(2).newClass(1, "CDimLine").u32(3).u32(255).i32(1).str("").u16(1).i32(4).i32(4);
    b.newClass(1, "CDimNothing");
    b.u16(2); // a reference to item 0 (object 2) after the list failed
    CMemStream in(b.b);
    CArchive ar(in, CArchive::load);
    CDimList list;
    EXPECT_THROW(list.Serialize(ar), CArchiveException);
    EXPECT_EQ(list.GetCount(), 0);
    try {
        ar.ReadObject(nullptr);
        ADD_FAILURE() << "a reference to a dropped item was resolved";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
    }
}

// A list of lines as a file holds it; with cut, its count promises one line more than
// the bytes hold, as a file cut short: every line is read, then all are dropped again.
std::vector<uint8_t> listOfLines(uint32_t lines, bool cut) {
    Bytes b;
    b.u16(0xFFFF).u32(cut ? lines + 1 : lines);
    for (uint32_t i = 0; i < lines; ++i) {
        if (i == 0)
            b.newClass(1, "CDimLine");
        else
            b.u16(0x8001);
        b.u32(3).u32(255).i32(1).str("").u16(2).i32(int32_t(i)).i32(0).i32(int32_t(i) + 5).i32(0);
    }
    return b.b;
}

// A long list cut short (8 MB) is refused whole: every line it read is dropped again and a
// new read of the same bytes still refuses. What the refusal costs beside reading the list
// whole is measured in bench/bench_dims.cpp.
TEST(DimListArchive, ALongCutListIsRefusedWhole) {
    const uint32_t lines = 1u << 18;
    const std::vector<uint8_t> cut = listOfLines(lines, true);
    ASSERT_GT(cut.size(), size_t(8) << 20);
    for (int run = 0; run < 2; ++run) {
        CDimList list;
        EXPECT_THROW(load(list, cut), CArchiveException);
        EXPECT_EQ(list.GetCount(), 0);
    }
    CDimList whole;
    load(whole, listOfLines(lines, false));
    EXPECT_EQ(whole.GetCount(), int32_t(lines));
}

// ---- the minima searches put counting points into a list

TEST(DimList, MinimaSearchesAddCountingPoints) {
    CZZimage im;
    fillGrey(im, 40, 30, [](int32_t x, int32_t y) {
        if (x == 10 && y == 10) return 50;
        if (x == 30 && y == 21) return 30;
        return 200;
    });
    CDimList list;
    list.colour = RGB(0, 0, 255);
    list.width = 5;
    CPointSink* sink = &list;
    im.findminima(sink, 5, 5, 128, nullptr, nullptr);
    ASSERT_EQ(list.GetCount(), 2);
    // Darkest first.
    EXPECT_EQ(list.GetAt(0)->points, std::vector<CPoint>{CPoint(30, 21)});
    EXPECT_EQ(list.GetAt(1)->points, std::vector<CPoint>{CPoint(10, 10)});
    for (const CDim* item : itemsOf(list)) {
        EXPECT_STREQ(item->GetRuntimeClass()->m_lpszClassName, "CDimLine");
        EXPECT_EQ(item->colour, RGB(0, 0, 255));
        EXPECT_TRUE(item->label.empty());
    }
    EXPECT_EQ(list.CountPointsInROI(CRect(0, 0, 40, 30), false), 2);
    EXPECT_EQ(list.current, 1);

    CDimList labelled;
    im.findminima8(&labelled, 128, 10, nullptr, nullptr);
    ASSERT_EQ(labelled.GetCount(), 2);
    EXPECT_EQ(labelled.GetAt(0)->points, std::vector<CPoint>{CPoint(30, 21)});
    EXPECT_EQ(labelled.GetAt(0)->label, "30");
    EXPECT_EQ(labelled.GetAt(1)->label, "50");
}

TEST(DimList, SetLabelIgnoresTheIndexOfAFailedAddNew) {
    CDimList list;
    list.AddNew(CPoint(1, 1), CDimList::countingPoint);
    list.SetLabel(-1, "lost");
    list.SetLabel(1, "lost");
    list.SetLabel(0, "kept");
    EXPECT_EQ(list.GetAt(0)->label, "kept");
}

TEST(DimList, AStampIsNeverHandedOutTwice) {
    // The same storage, the same items: still another list, so another stamp.
    alignas(CDimList) unsigned char place[sizeof(CDimList)];
    auto* first = new (place) CDimList;
    first->AddNew(CPoint(1, 2), CDimList::countingPoint);
    const uint64_t seen = first->Stamp();
    first->~CDimList();
    auto* second = new (place) CDimList;
    second->AddNew(CPoint(1, 2), CDimList::countingPoint);
    EXPECT_NE(second->Stamp(), seen);
    // Reading an item keeps the stamp; reaching one for editing takes a new one.
    const uint64_t now = second->Stamp();
    EXPECT_EQ(std::as_const(*second).GetAt(0)->pointCount(), 1);
    EXPECT_EQ(second->Stamp(), now);
    second->GetAt(0);
    EXPECT_NE(second->Stamp(), now);
    second->~CDimList();
}
