// Collection operations and their archive forms.

#include <gtest/gtest.h>

#include <memory>

#include "ArchiveTestClasses.h"

namespace {

// Each test starts with LiveCount::live at zero and must leave it at zero, so every object a load
// creates has to be deleted before the test ends, while stack items added by address are never
// deleted.
class ArchiveCollections : public ::testing::Test {
protected:
    void SetUp() override { LiveCount::live = 0; }
    void TearDown() override { EXPECT_EQ(LiveCount::live, 0); }
};

// Reads each element's value through a cast to TArcItem, head to tail, so it is only used on lists
// that hold TArcItem objects.
std::vector<int32_t> valuesOf(const CObList& list) {
    std::vector<int32_t> out;
    for (CObject* o : list)
        out.push_back(static_cast<TArcItem*>(o)->value);
    return out;
}

} // namespace

TEST_F(ArchiveCollections, ObArrayOperations) {
    TArcItem a(1), b(2), c(3), d(4);
    CObArray arr;
    EXPECT_TRUE(arr.IsEmpty());
    EXPECT_EQ(arr.GetUpperBound(), -1);
    EXPECT_EQ(arr.Add(&a), 0);
    EXPECT_EQ(arr.Add(&c), 1);
    // Inserting at index 1 shifts c up, giving a, b, c.
    arr.InsertAt(1, &b);
    EXPECT_EQ(arr.GetSize(), 3);
    EXPECT_EQ(arr.GetCount(), 3);
    EXPECT_EQ(arr.GetAt(1), &b);
    arr.SetAt(2, &d);
    EXPECT_EQ(arr[2], &d);
    arr[2] = &c;
    EXPECT_EQ(arr.ElementAt(2), &c);
    arr.RemoveAt(0);
    EXPECT_EQ(arr[0], &b);
    // SetAtGrow past the end of [b, c] grows the array to five and fills indices 2 and 3 with
    // nullptr.
    arr.SetAtGrow(4, &d);
    EXPECT_EQ(arr.GetSize(), 5);
    EXPECT_EQ(arr[3], nullptr);
    // Removes the two null slots, leaving b, c, d.
    arr.RemoveAt(2, 2);
    EXPECT_EQ(arr.GetSize(), 3);
    EXPECT_EQ(arr[2], &d);
    // Inserts a twice at the front, giving a, a, b, c, d.
    arr.InsertAt(0, &a, 2);
    EXPECT_EQ(arr.GetSize(), 5);
    EXPECT_EQ(arr[1], &a);

    CObArray other;
    other.Add(&d);
    // Append returns the index its first new element lands at, the old size 5, and the array
    // becomes a, a, b, c, d, d.
    EXPECT_EQ(arr.Append(other), 5);
    EXPECT_EQ(arr.GetSize(), 6);
    // Given an array, InsertAt inserts all of its elements, here the one d, giving seven elements.
    arr.InsertAt(1, &other);
    EXPECT_EQ(arr[1], &d);
    // Copy replaces other's single element with all seven of arr's.
    other.Copy(arr);
    EXPECT_EQ(other.GetSize(), 7);

    // No nullptr is left after the RemoveAt above, so all seven count.
    int n = 0;
    for (CObject* o : arr)
        n += o ? 1 : 0;
    EXPECT_EQ(n, 7);

    EXPECT_THROW(arr.GetAt(7), std::out_of_range);
    EXPECT_THROW(arr.GetAt(-1), std::out_of_range);
    // Removing two from index 6 would reach index 7, past the last of seven elements, so it
    // throws.
    EXPECT_THROW(arr.RemoveAt(6, 2), std::out_of_range);
    // SetSize shrinks the array to its first two elements.
    arr.SetSize(2);
    EXPECT_EQ(arr.GetSize(), 2);
    arr.RemoveAll();
    EXPECT_TRUE(arr.IsEmpty());
    // The array never deleted a (stack) element: nothing owned.
}

TEST_F(ArchiveCollections, ObListOperations) {
    TArcItem a(1), b(2), c(3), d(4);
    CObList list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    POSITION pb = list.AddTail(&b);
    list.AddHead(&a);
    POSITION pd = list.AddTail(&d);
    // InsertBefore the tail's position puts c between b and d, giving a, b, c, d.
    list.InsertBefore(pd, &c);
    EXPECT_EQ(valuesOf(list), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.GetHead(), &a);
    EXPECT_EQ(list.GetTail(), &d);
    EXPECT_EQ(list.GetAt(pb), &b);

    // Forward and backward walks.
    std::vector<int32_t> seen;
    // GetNext returns the element at pos and moves pos on, to nullptr after the tail, which ends
    // the loop with the tail included.
    for (POSITION pos = list.GetHeadPosition(); pos;)
        seen.push_back(static_cast<TArcItem*>(list.GetNext(pos))->value);
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 4}));
    seen.clear();
    for (POSITION pos = list.GetTailPosition(); pos;)
        seen.push_back(static_cast<TArcItem*>(list.GetPrev(pos))->value);
    EXPECT_EQ(seen, (std::vector<int32_t>{4, 3, 2, 1}));

    // Find gives the same position as FindIndex for c's index 2; Find with a start position
    // searches only after it, so a, at the head, is not found.
    EXPECT_EQ(list.Find(&c), list.FindIndex(2));
    EXPECT_EQ(list.Find(&a, list.GetHeadPosition()), nullptr);
    // Index 4 is one past the last of four, which gives nullptr rather than throwing.
    EXPECT_EQ(list.FindIndex(4), nullptr);
    list.RemoveAt(pb); // other positions stay valid
    EXPECT_EQ(list.GetAt(pd), &d);
    // InsertAfter the head puts b back in second place.
    list.InsertAfter(list.GetHeadPosition(), &b);
    EXPECT_EQ(valuesOf(list), (std::vector<int32_t>{1, 2, 3, 4}));
    list.SetAt(list.FindIndex(0), &d);
    // SetAt put d at the head as well as the tail, so both removals return d, leaving b, c.
    EXPECT_EQ(list.RemoveHead(), &d);
    EXPECT_EQ(list.RemoveTail(), &d);
    EXPECT_EQ(valuesOf(list), (std::vector<int32_t>{2, 3}));

    CObList more;
    more.AddTail(&a);
    more.AddTail(&d);
    // Given a list, AddHead and AddTail add all of its elements in their order, a then d, at that
    // end.
    list.AddHead(&more);
    list.AddTail(&more);
    EXPECT_EQ(valuesOf(list), (std::vector<int32_t>{1, 4, 2, 3, 1, 4}));
    // Appending the list to itself adds the six elements it holds at the call, giving twelve.
    list.AddTail(&list);
    EXPECT_EQ(list.GetCount(), 12);
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    // On an empty list, GetHead and RemoveTail throw std::out_of_range.
    EXPECT_THROW(list.GetHead(), std::out_of_range);
    EXPECT_THROW(list.RemoveTail(), std::out_of_range);
}

TEST_F(ArchiveCollections, ListSerializesAndLoadingAppends) {
    TArcItem a(1), b(2);
    CObList list;
    list.AddTail(&a);
    list.AddTail(&b);
    list.AddTail(&a);
    const auto bytes = storeBytes([&](CArchive& ar) { list.Serialize(ar); });
    // Count 3, then a class record and value 1 for a; b names the class already written by the tag
    // 0x8001 and adds value 2; the repeated &a is the bare tag 2 with no value.
    EXPECT_EQ(hexOf(bytes), hexOf(Bytes().u16(3).newClass(1, "TArcItem").i32(1).u16(0x8001).i32(2).u16(2)));
    TArcItem existing(0);
    CObList back;
    back.AddTail(&existing);
    // CObList loading appends after the existing item instead of replacing it, giving 0, 1, 2, 1.
    loadBytes(bytes, [&](CArchive& ar) { back.Serialize(ar); });
    EXPECT_EQ(valuesOf(back), (std::vector<int32_t>{0, 1, 2, 1}));
    // The bare tag loads as the same object as the first 1, not a second one.
    EXPECT_EQ(back.GetAt(back.FindIndex(1)), back.GetTail());
    // Removes the stack item, then deletes each of the two loaded objects once, the shared one
    // only through the head.
    back.RemoveHead();
    delete back.GetHead();
    delete back.GetAt(back.FindIndex(1));
    // An empty list is the count alone.
    CObList empty;
    EXPECT_EQ(hexOf(storeBytes([&](CArchive& ar) { empty.Serialize(ar); })), "00 00");
}

TEST_F(ArchiveCollections, StringArrayForm) {
    CStringArray sa;
    sa.Add("a");
    sa.Add(std::string("bc"));
    sa.Add("");
    sa.Add("\xCE\xA9");
    const auto bytes = storeBytes([&](CArchive& ar) { sa.Serialize(ar); });
    // Count 4, then each string as a length byte and its bytes: 01 61, 02 62 63, and 00 for the
    // empty one; the last, non-ASCII string takes a longer form starting FF FE FF.
    EXPECT_EQ(hexOf(bytes), "04 00 01 61 02 62 63 00 FF FE FF 01 A9 03");
    CStringArray back;
    back.Add("old");
    loadBytes(bytes, [&](CArchive& ar) { back.Serialize(ar); });
    ASSERT_EQ(back.GetSize(), 4); // loading replaces
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(back[i], sa[i]);
}

TEST_F(ArchiveCollections, StringArrayAsAnObject) {
    // The rows of a results file are objects of class "CStringArray", schema 0.
    CStringArray r1, r2;
    r1.Add("x");
    r2.Add("y");
    CObArray rows;
    rows.Add(&r1);
    rows.Add(&r2);
    const auto bytes = storeBytes([&](CArchive& ar) { rows.Serialize(ar); });
    // Each row is a full object, the first with a class record of schema 0 and the second with the
    // class tag 0x8001, each followed by its own count, length byte and characters.
    EXPECT_EQ(hexOf(bytes), hexOf(Bytes()
                                      .u16(2)
                                      .newClass(0, "CStringArray")
                                      .u16(1)
                                      .u8(1)
                                      .raw("x")
                                      .u16(0x8001)
                                      .u16(1)
                                      .u8(1)
                                      .raw("y")));
    // The loaded rows are new objects, so the lambda deletes each one.
    loadBytes(bytes, [](CArchive& ar) {
        CObArray back;
        back.Serialize(ar);
        ASSERT_EQ(back.GetSize(), 2);
        ASSERT_TRUE(back[1]->IsKindOf(RUNTIME_CLASS(CStringArray)));
        EXPECT_EQ(static_cast<CStringArray*>(back[1])->GetAt(0), "y");
        for (CObject* o : back)
            delete o;
    });
}

TEST_F(ArchiveCollections, PlainArrayForms) {
    CDWordArray dw;
    dw.Add(1);
    dw.Add(0x01020304);
    CWordArray w;
    w.Add(0xBEEF);
    CByteArray by;
    by.Add(7);
    by.Add(0xFF);
    CUIntArray ui;
    ui.Add(0xCAFEBABE);
    const auto bytes = storeBytes([&](CArchive& ar) {
        dw.Serialize(ar);
        w.Serialize(ar);
        by.Serialize(ar);
        ui.Serialize(ar);
    });
    // Each array is a u16 count then its elements little-endian at their own width: DWORD and UINT
    // four bytes, WORD two, BYTE one; nothing separates the four arrays.
    EXPECT_EQ(hexOf(bytes), "02 00 01 00 00 00 04 03 02 01 01 00 EF BE 02 00 07 FF 01 00 BE BA FE CA");
    CDWordArray dw2;
    CWordArray w2;
    CByteArray by2;
    CUIntArray ui2;
    // Only loading in the same order keeps the four arrays apart.
    loadBytes(bytes, [&](CArchive& ar) {
        dw2.Serialize(ar);
        w2.Serialize(ar);
        by2.Serialize(ar);
        ui2.Serialize(ar);
    });
    EXPECT_EQ(dw2.GetSize(), 2);
    EXPECT_EQ(dw2[1], 0x01020304u);
    EXPECT_EQ(w2[0], 0xBEEF);
    EXPECT_EQ(by2[1], 0xFF);
    EXPECT_EQ(ui2[0], 0xCAFEBABEu);
}

TEST_F(ArchiveCollections, LargeCountsUseTheLongForm) {
    CByteArray big;
    big.SetSize(0x10000);
    big[0xFFFF] = 9;
    const auto bytes = storeBytes([&](CArchive& ar) { big.Serialize(ar); });
    ASSERT_EQ(bytes.size(), 6u + 0x10000u);
    // 0x10000 elements do not fit the two-byte count, so FF FF is followed by a four-byte count,
    // 00 00 01 00.
    EXPECT_EQ(hexOf(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6)), "FF FF 00 00 01 00");
    CByteArray back;
    loadBytes(bytes, [&](CArchive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.GetSize(), 0x10000);
    EXPECT_EQ(back[0xFFFF], 9);

    CWordArray w;
    w.SetSize(0xFFFE);
    const auto wb = storeBytes([&](CArchive& ar) { w.Serialize(ar); });
    // 0xFFFE still fits the short form, FE FF, with two bytes per element after it.
    EXPECT_EQ(wb[0], 0xFE);
    EXPECT_EQ(wb[1], 0xFF);
    EXPECT_EQ(wb.size(), 2u + 2u * 0xFFFE);
    w.SetSize(0xFFFF);
    const auto wb2 = storeBytes([&](CArchive& ar) { w.Serialize(ar); });
    // 0xFFFF itself is the escape value, so that count already takes the long form: FF FF then FF
    // FF 00 00.
    EXPECT_EQ(hexOf(std::vector<uint8_t>(wb2.begin(), wb2.begin() + 6)), "FF FF FF FF 00 00");
}

TEST_F(ArchiveCollections, DerivedObjectArrayClass) {
    // Like CTraceArray: its own class record, CObArray's form inside.
    TArcArray arr;
    TArcItem a(3);
    arr.Add(&a);
    // Storing through the pointer writes TArcArray's class record, then the CObArray form: count 1
    // and the item with its own record.
    const auto bytes = storeBytes([&](CArchive& ar) { ar << &arr; });
    EXPECT_EQ(hexOf(bytes), hexOf(Bytes().newClass(1, "TArcArray").u16(1).newClass(1, "TArcItem").i32(3)));
    loadBytes(bytes, [](CArchive& ar) {
        TArcArray* p = nullptr;
        // Reading creates a new TArcArray and its item; both are deleted here so the fixture's
        // count check holds.
        ar >> p;
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->IsKindOf(RUNTIME_CLASS(CObArray)));
        ASSERT_EQ(p->GetSize(), 1);
        delete p->GetAt(0);
        delete p;
    });
}
