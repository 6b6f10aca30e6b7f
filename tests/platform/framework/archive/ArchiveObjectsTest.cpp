// Objects and class records: exact bytes, back references, big indexes, bad
// input, schemas and who deletes what when a load fails.

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "ArchiveTestClasses.h"

namespace {

using B = std::vector<uint8_t>;

// Every test must leave the counter at zero, so objects a load creates must be deleted by the
// test, by their owner, or along with a failed load.
class ArchiveObjects : public ::testing::Test {
protected:
    void SetUp() override { LiveCount::live = 0; }
    void TearDown() override { EXPECT_EQ(LiveCount::live, 0) << "test objects leaked or deleted twice"; }
};

// Arrays can hold one pointer several times through back references, and null; the set keeps each
// object once so it is deleted exactly once, and deleting null does nothing.
void deleteAll(const CObArray& arr) {
    std::set<CObject*> distinct(arr.begin(), arr.end());
    for (CObject* o : distinct)
        delete o;
}

} // namespace

// Lookup by name is case-sensitive: the lowercase spelling finds nothing.
TEST_F(ArchiveObjects, RegistryKnowsTheClasses) {
    EXPECT_EQ(CRuntimeClass::find("CObject"), RUNTIME_CLASS(CObject));
    EXPECT_EQ(CRuntimeClass::find("TArcItem"), RUNTIME_CLASS(TArcItem));
    EXPECT_EQ(CRuntimeClass::find("CObArray"), RUNTIME_CLASS(CObArray));
    EXPECT_EQ(CRuntimeClass::find("CStringArray"), RUNTIME_CLASS(CStringArray));
    EXPECT_EQ(CRuntimeClass::find("CObList"), RUNTIME_CLASS(CObList));
    EXPECT_EQ(CRuntimeClass::find("tarcitem"), nullptr);
    EXPECT_EQ(CRuntimeClass::find("Nope"), nullptr);

    TArcDerived d;
    EXPECT_TRUE(d.IsKindOf(RUNTIME_CLASS(TArcDerived)));
    EXPECT_TRUE(d.IsKindOf(RUNTIME_CLASS(TArcItem)));
    EXPECT_TRUE(d.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(d.IsKindOf(RUNTIME_CLASS(TArcHolder)));
    EXPECT_TRUE(d.IsSerializable());
    EXPECT_STREQ(d.GetRuntimeClass()->m_lpszClassName, "TArcDerived");
    EXPECT_TRUE(RUNTIME_CLASS(TArcArray)->IsDerivedFrom(RUNTIME_CLASS(CObArray)));
    // An abstract class is registered but neither serializable nor creatable, so CreateObject
    // returns null.
    EXPECT_FALSE(RUNTIME_CLASS(TArcAbstract)->IsSerializable());
    EXPECT_EQ(RUNTIME_CLASS(TArcAbstract)->CreateObject(), nullptr);
    EXPECT_FALSE(RUNTIME_CLASS(CUIntArray)->IsSerializable());

    std::unique_ptr<CObject> made(RUNTIME_CLASS(TArcItem)->CreateObject());
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(TArcItem)));
}

TEST_F(ArchiveObjects, ThreeObjectsOfOneClassInACollection) {
    TArcItem a(10), b(20), c(30);
    CObArray arr;
    arr.Add(&a);
    arr.Add(&b);
    arr.Add(&c);
    const auto bytes = storeBytes([&](CArchive& ar) { arr.Serialize(ar); });
    Bytes expected;
    // Count 3, then the first element with a full class record at schema 1 and its value; each
    // later element refers to class 1 by the tag 0x8001 and adds only its value.
    expected.u16(3).newClass(1, "TArcItem").i32(10).u16(0x8001).i32(20).u16(0x8001).i32(30);
    EXPECT_EQ(hexOf(bytes), hexOf(expected));

    CObArray back;
    loadBytes(bytes, [&](CArchive& ar) { back.Serialize(ar); });
    ASSERT_EQ(back.GetSize(), 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(back[i]->IsKindOf(RUNTIME_CLASS(TArcItem)));
        EXPECT_EQ(static_cast<TArcItem*>(back[i])->value, 10 * (i + 1));
    }
    // Each loaded element is a new object, though all share one class record.
    EXPECT_NE(back[0], back[1]);
    deleteAll(back);
}

TEST_F(ArchiveObjects, RepeatedPointerIsABackReference) {
    TArcItem a(1), b(2);
    TArcDerived d;
    d.value = 3;
    d.text = "d";
    const auto bytes = storeBytes([&](CArchive& ar) { ar << &a << &b << &a << &d << &b << &d; });
    // Class TArcItem 1, a 2, b 3, class TArcDerived 4, d 5.
    Bytes expected;
    // The second a writes only its index 2, and d's record is followed by its value, a text length
    // byte and the text.
    expected.newClass(1, "TArcItem")
        .i32(1)
        .u16(0x8001)
        .i32(2)
        .u16(2)
        .newClass(1, "TArcDerived")
        .i32(3)
        .u8(1)
        .raw("d");
    // The closing b and d are plain indexes 3 and 5.
    expected.u16(3).u16(5);
    EXPECT_EQ(hexOf(bytes), hexOf(expected));

    loadBytes(bytes, [](CArchive& ar) {
        // Six pointers come back as three objects, so only the first appearance of each is
        // deleted.
        CObject* p[6];
        for (auto& q : p)
            ar >> q;
        EXPECT_EQ(p[0], p[2]);
        EXPECT_EQ(p[1], p[4]);
        EXPECT_EQ(p[3], p[5]);
        EXPECT_NE(p[0], p[1]);
        EXPECT_EQ(static_cast<TArcDerived*>(p[3])->text, "d");
        delete p[0];
        delete p[1];
        delete p[3];
    });
}

TEST_F(ArchiveObjects, NullObjects) {
    TArcItem a(7);
    CObArray arr;
    arr.Add(nullptr);
    arr.Add(&a);
    arr.Add(nullptr);
    const auto bytes = storeBytes([&](CArchive& ar) {
        ar.WriteObject(nullptr);
        arr.Serialize(ar);
    });
    Bytes expected;
    // A null pointer is the tag 0, alone and as an array element, around a new TArcItem record
    // with 7.
    expected.u16(0).u16(3).u16(0).newClass(1, "TArcItem").i32(7).u16(0);
    EXPECT_EQ(hexOf(bytes), hexOf(expected));
    loadBytes(bytes, [](CArchive& ar) {
        // A null tag reads as null even when a class is expected.
        EXPECT_EQ(ar.ReadObject(RUNTIME_CLASS(TArcItem)), nullptr);
        CObArray back;
        back.Serialize(ar);
        ASSERT_EQ(back.GetSize(), 3);
        EXPECT_EQ(back[0], nullptr);
        EXPECT_EQ(back[2], nullptr);
        deleteAll(back);
    });
    // The big form of the null tag reads as null too.
    loadBytes(Bytes().u16(0x7FFF).u32(0), [](CArchive& ar) { EXPECT_EQ(ar.ReadObject(nullptr), nullptr); });
}

TEST_F(ArchiveObjects, BigIndexForms) {
    // 0x7FFF items: class index 1, items 2 ... 0x8000. Item k has index k + 2.
    const int n = 0x7FFF;
    // The unique_ptrs own the stored items; arr only points at them.
    std::vector<std::unique_ptr<TArcItem>> items;
    CObArray arr;
    for (int i = 0; i < n; ++i) {
        items.push_back(std::make_unique<TArcItem>(i));
        arr.Add(items.back().get());
    }
    TArcDerived d1, d2;
    const auto bytes = storeBytes([&](CArchive& ar) {
        arr.Serialize(ar);
        ar << items[0x7FFC].get(); // index 0x7FFE: still a WORD
        ar << items[0x7FFD].get(); // index 0x7FFF: big form
        ar << items[0].get();      // index 2
        ar << &d1;                 // new class 0x8001, object 0x8002
        ar << &d2;                 // class reference 0x8001: big form
        ar << &d2;                 // object 0x8003: big form
    });
    Bytes tail;
    // Item 0x7FFC keeps the WORD index 0x7FFE, and item 0x7FFD's index 0x7FFF takes the big form,
    // 0x7FFF and a DWORD. d1's class is 0x8001 and d1 is 0x8002, so d2's class reference no longer
    // fits a WORD and is written as 0x7FFF plus 0x80008001, its class bit at the top of the DWORD.
    // The second d2 is 0x8003 in the same form.
    tail.u16(0x7FFE).u16(0x7FFF).u32(0x7FFF).u16(2);
    tail.newClass(1, "TArcDerived").i32(0).u8(0);
    tail.u16(0x7FFF).u32(0x80008001).i32(0).u8(0);
    tail.u16(0x7FFF).u32(0x8003);
    // Only the tail is compared; the array part is 0x7FFF records long.
    ASSERT_GT(bytes.size(), tail.v.size());
    EXPECT_EQ(hexOf(B(bytes.end() - tail.v.size(), bytes.end())), hexOf(tail));
    // The array part: count 0x7FFF, first record, then 0x8001 tags.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0x7F);

    loadBytes(bytes, [&](CArchive& ar) {
        CObArray back;
        back.Serialize(ar);
        ASSERT_EQ(back.GetSize(), n);
        // The back references resolve to the pointers the array holds. q1 is read expecting
        // TArcItem and accepts the TArcDerived it finds.
        CObject* p1 = ar.ReadObject(nullptr);
        CObject* p2 = ar.ReadObject(nullptr);
        CObject* p3 = ar.ReadObject(nullptr);
        CObject* q1 = ar.ReadObject(RUNTIME_CLASS(TArcItem));
        CObject* q2 = ar.ReadObject(RUNTIME_CLASS(TArcDerived));
        CObject* q3 = ar.ReadObject(RUNTIME_CLASS(TArcDerived));
        EXPECT_EQ(p1, back[0x7FFC]);
        EXPECT_EQ(p2, back[0x7FFD]);
        EXPECT_EQ(p3, back[0]);
        EXPECT_EQ(static_cast<TArcItem*>(p2)->value, 0x7FFD);
        EXPECT_TRUE(q1->IsKindOf(RUNTIME_CLASS(TArcDerived)));
        EXPECT_NE(q1, q2);
        EXPECT_EQ(q2, q3);
        // The whole input was consumed, so each big form was read at its full width.
        EXPECT_EQ(ar.remaining(), 0u);
        // p1 to p3 live in back and q3 is q2, so these deletes cover every loaded object once.
        deleteAll(back);
        delete q1;
        delete q2;
    });
}

TEST_F(ArchiveObjects, UnknownClassIsBadClass) {
    EXPECT_EQ(causeOf(Bytes().newClass(1, "Nope!").i32(0), [](CArchive& ar) { ar.ReadObject(nullptr); }),
              CArchiveException::badClass);
    // Known only by a different case.
    EXPECT_EQ(causeOf(Bytes().newClass(1, "tarcitem").i32(0), [](CArchive& ar) { ar.ReadObject(nullptr); }),
              CArchiveException::badClass);
    // A class that exists but cannot be created or stored.
    EXPECT_EQ(causeOf(Bytes().newClass(0xFFFF, "TArcAbstract"), [](CArchive& ar) { ar.ReadObject(nullptr); }),
              CArchiveException::badClass);
    // CObject is registered but not serializable, so its record fails the same way.
    EXPECT_EQ(causeOf(Bytes().newClass(0xFFFF, "CObject"), [](CArchive& ar) { ar.ReadObject(nullptr); }),
              CArchiveException::badClass);
}

TEST_F(ArchiveObjects, WrongExpectedClassIsBadClass) {
    TArcItem a(5);
    // The bytes hold a TArcItem record with a, then a back reference to a.
    const auto bytes = storeBytes([&](CArchive& ar) { ar << &a << &a; });
    EXPECT_EQ(causeOf(bytes, [](CArchive& ar) { ar.ReadObject(RUNTIME_CLASS(TArcHolder)); }),
              CArchiveException::badClass);
    // The stored class is a base of the expected one, which is not enough.
    EXPECT_EQ(causeOf(bytes, [](CArchive& ar) { ar.ReadObject(RUNTIME_CLASS(TArcDerived)); }),
              CArchiveException::badClass);
    // Through a back reference too.
    EXPECT_EQ(causeOf(bytes,
                      [](CArchive& ar) {
                          // The unique_ptr deletes the first object when the second read throws,
                          // so only the back reference is checked against the wrong class.
                          std::unique_ptr<CObject> first(ar.ReadObject(RUNTIME_CLASS(TArcItem)));
                          ar.ReadObject(RUNTIME_CLASS(TArcHolder));
                      }),
              CArchiveException::badClass);
    // Typed extraction accepts the class and derived classes.
    TArcDerived d;
    d.value = 9;
    loadBytes(storeBytes([&](CArchive& ar) { ar << &d; }), [](CArchive& ar) {
        TArcItem* p = nullptr;
        ar >> p;
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->value, 9);
        EXPECT_TRUE(p->IsKindOf(RUNTIME_CLASS(TArcDerived)));
        delete p;
    });
    // A base-class object cannot be extracted into a pointer to a derived class.
    EXPECT_EQ(causeOf(storeBytes([&](CArchive& ar) { ar << &a; }),
                      [](CArchive& ar) {
                          TArcDerived* p = nullptr;
                          ar >> p;
                      }),
              CArchiveException::badClass);
}

TEST_F(ArchiveObjects, SchemaMustBeAccepted) {
    // readOne deletes the object when the read succeeds, so a passing schema check leaves nothing
    // live.
    auto readOne = [](const std::vector<uint8_t>& bytes) {
        return causeOf(bytes, [](CArchive& ar) { delete ar.ReadObject(nullptr); });
    };
    // TArcStrict loads only at schema 2, the schema it stores; both lower and higher fail.
    EXPECT_EQ(readOne(Bytes().newClass(2, "TArcStrict")), CArchiveException::none);
    EXPECT_EQ(readOne(Bytes().newClass(1, "TArcStrict")), CArchiveException::badClass);
    EXPECT_EQ(readOne(Bytes().newClass(3, "TArcStrict")), CArchiveException::badClass);
    TArcStrict s;
    EXPECT_EQ(hexOf(storeBytes([&](CArchive& ar) { ar << &s; })), hexOf(Bytes().newClass(2, "TArcStrict")));
}

TEST_F(ArchiveObjects, VersionableSchemaReadsOlderVersions) {
    // The file holds the schema without the flag.
    TArcVersioned v;
    EXPECT_EQ(hexOf(storeBytes([&](CArchive& ar) { ar << &v; })),
              hexOf(Bytes().newClass(3, "TArcVersioned")));
    // Schemas 0 up to the stored 3 all load; the input is one class record with the first object,
    // then a class reference for the second.
    for (uint16_t schema : {0, 1, 2, 3}) {
        loadBytes(Bytes().newClass(schema, "TArcVersioned").u16(0x8001), [&](CArchive& ar) {
            EXPECT_EQ(ar.GetObjectSchema(), 0xFFFFu); // outside any object
            std::unique_ptr<CObject> a(ar.ReadObject(RUNTIME_CLASS(TArcVersioned)));
            std::unique_ptr<CObject> b(ar.ReadObject(RUNTIME_CLASS(TArcVersioned)));
            auto* va = static_cast<TArcVersioned*>(a.get());
            auto* vb = static_cast<TArcVersioned*>(b.get());
            EXPECT_EQ(va->firstSchema, schema);
            EXPECT_EQ(va->secondSchema, 0xFFFFu); // once, as in MFC
            EXPECT_EQ(vb->firstSchema, schema);   // the class record's schema holds for later objects
            EXPECT_EQ(ar.GetObjectSchema(), 0xFFFFu);
        });
    }
    // A schema above the stored one is rejected.
    EXPECT_EQ(
        causeOf(Bytes().newClass(4, "TArcVersioned"), [](CArchive& ar) { delete ar.ReadObject(nullptr); }),
        CArchiveException::badClass);
}

TEST_F(ArchiveObjects, BadIndexes) {
    // The unique_ptrs delete a first object already read when the second read throws.
    auto readOne = [](const std::vector<uint8_t>& bytes) {
        return causeOf(bytes, [](CArchive& ar) {
            std::unique_ptr<CObject> first(ar.ReadObject(nullptr));
            std::unique_ptr<CObject> second(ar.ReadObject(nullptr));
        });
    };
    // Reference to an object never read.
    EXPECT_EQ(readOne(Bytes().u16(5)), CArchiveException::badIndex);
    // The big form is checked the same way.
    EXPECT_EQ(readOne(Bytes().u16(0x7FFF).u32(0x12345)), CArchiveException::badIndex);
    // Class references to nothing, to index 0, and to an object.
    EXPECT_EQ(readOne(Bytes().u16(0x8001)), CArchiveException::badIndex);
    EXPECT_EQ(readOne(Bytes().u16(0x8000)), CArchiveException::badIndex);
    // 0x80000009 is the big form of a class reference to index 9.
    EXPECT_EQ(readOne(Bytes().u16(0x7FFF).u32(0x80000009)), CArchiveException::badIndex);
    // 0x8002 names index 2, which holds the item, not a class.
    EXPECT_EQ(readOne(Bytes().newClass(1, "TArcItem").i32(1).u16(0x8002)), CArchiveException::badIndex);
    // An object reference to a class entry.
    EXPECT_EQ(readOne(Bytes().newClass(1, "TArcItem").i32(1).u16(1)), CArchiveException::badIndex);
    // Fine: object 2 referenced again.
    EXPECT_EQ(causeOf(Bytes().newClass(1, "TArcItem").i32(1).u16(2),
                      [](CArchive& ar) {
                          // The back reference returns the object already held instead of creating
                          // another.
                          std::unique_ptr<CObject> first(ar.ReadObject(nullptr));
                          EXPECT_EQ(ar.ReadObject(nullptr), first.get());
                      }),
              CArchiveException::none);
}

// The object's index 2 is known before its own fields are read, so the reference inside it
// resolves to the object being loaded.
TEST_F(ArchiveObjects, SelfReference) {
    TArcSelf s;
    s.self = &s;
    const auto bytes = storeBytes([&](CArchive& ar) { ar << &s; });
    EXPECT_EQ(hexOf(bytes), hexOf(Bytes().newClass(1, "TArcSelf").u16(2)));
    loadBytes(bytes, [](CArchive& ar) {
        auto* p = static_cast<TArcSelf*>(ar.ReadObject(RUNTIME_CLASS(TArcSelf)));
        EXPECT_EQ(p->self, p);
        delete p;
    });
}

TEST_F(ArchiveObjects, WritingANonSerialClassFails) {
    TArcAbstract a;
    CMemStream s;
    CArchive ar(s, CArchive::store);
    try {
        // Storing a class that is not serializable throws badClass; FAIL runs only if nothing was
        // thrown.
        ar << &a;
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badClass);
    }
}

// WriteClass writes a class record the first time and a class reference after that, as objects do.
TEST_F(ArchiveObjects, ClassRecordsAlone) {
    const auto bytes = storeBytes([](CArchive& ar) {
        ar.WriteClass(RUNTIME_CLASS(TArcItem));
        ar.WriteClass(RUNTIME_CLASS(TArcItem));
    });
    EXPECT_EQ(hexOf(bytes), hexOf(Bytes().newClass(1, "TArcItem").u16(0x8001)));
    loadBytes(bytes, [](CArchive& ar) {
        uint32_t schema = 0;
        // ReadClass reports the schema from the record, and the later reference passes an expected
        // base class.
        EXPECT_EQ(ar.ReadClass(nullptr, &schema), RUNTIME_CLASS(TArcItem));
        EXPECT_EQ(schema, 1u);
        EXPECT_EQ(ar.ReadClass(RUNTIME_CLASS(CObject)), RUNTIME_CLASS(TArcItem));
    });
    // An index never assigned is badIndex for classes too.
    EXPECT_EQ(causeOf(Bytes().u16(3), [](CArchive& ar) { ar.ReadClass(); }), CArchiveException::badIndex);
}

TEST_F(ArchiveObjects, MapObjectMakesLaterWritesReferences) {
    TArcItem doc(1);
    const auto bytes = storeBytes([&](CArchive& ar) {
        // MapObject gives doc the next index, 1, without writing it, so the later write is only
        // that index, low byte first.
        ar.MapObject(&doc);
        ar << &doc;
    });
    EXPECT_EQ(hexOf(bytes), "01 00");
    loadBytes(bytes, [&](CArchive& ar) {
        // Mapping the same object on load makes index 1 resolve to the caller's pointer; nothing
        // is created, so nothing needs deleting.
        ar.MapObject(&doc);
        EXPECT_EQ(ar.ReadObject(nullptr), &doc);
    });
}

// --- What a failed load leaves behind -------------------------------------

TEST_F(ArchiveObjects, FailedObjectIsDeletedWithWhatItRead) {
    TArcHolder h;
    // The holder on the stack owns the item on the heap.
    h.item = new TArcItem(4);
    h.tail = 99;
    const auto bytes = storeBytes([&](CArchive& ar) { ar << &h; });
    // Cut inside the holder's tail: the item was read, the holder fails.
    const B cut(bytes.begin(), bytes.end() - 2);
    EXPECT_EQ(causeOf(cut, [](CArchive& ar) { ar.ReadObject(nullptr); }), CArchiveException::endOfFile);
    // The holder and item the failed load created are gone; the two left are h and its item,
    // released when h leaves scope.
    EXPECT_EQ(LiveCount::live, 2); // only h and its item
}

TEST_F(ArchiveObjects, ReferenceToAFailedObjectIsBadIndex) {
    // A TArcFailing object (index 2) that fails, then a reference to it.
    const Bytes bytes = Bytes().newClass(1, "TArcFailing").i32(-1).u16(2);
    loadBytes(bytes, [](CArchive& ar) {
        try {
            ar.ReadObject(nullptr);
            FAIL();
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::generic);
        }
        try {
            ar.ReadObject(nullptr);
            FAIL();
        } catch (const CArchiveException& e) {
            // A failed object's index does not stay usable as a reference.
            EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
        }
    });
}

TEST_F(ArchiveObjects, ReferenceToAChildOfAFailedObjectIsBadIndex) {
    // Holder 2 reads its item 4, then fails; its destructor deleted the item.
    const Bytes bytes =
        Bytes().newClass(1, "TArcHolder").newClass(1, "TArcItem").i32(8).i32(-1).u16(4).u16(0x8003).i32(9);
    loadBytes(bytes, [](CArchive& ar) {
        EXPECT_THROW(ar.ReadObject(nullptr), CArchiveException);
        EXPECT_EQ(LiveCount::live, 0);
        try {
            ar.ReadObject(nullptr);
            FAIL();
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
        }
        // The class read inside it is still known.
        std::unique_ptr<CObject> next(ar.ReadObject(RUNTIME_CLASS(TArcItem)));
        // Class 3 stays registered, so 0x8003 builds a new item with 9.
        EXPECT_EQ(static_cast<TArcItem*>(next.get())->value, 9);
    });
}

TEST_F(ArchiveObjects, CollectionKeepsElementsReadBeforeAFailure) {
    // Count 4 and two whole items; the third item has only one byte of its value, so reading stops
    // with endOfFile.
    const Bytes bytes = Bytes().u16(4).newClass(1, "TArcItem").i32(1).u16(0x8001).i32(2).u16(0x8001).u8(3);
    CObArray arr;
    EXPECT_EQ(causeOf(bytes, [&](CArchive& ar) { arr.Serialize(ar); }), CArchiveException::endOfFile);
    // The collection keeps what it read, and the test must delete it.
    ASSERT_EQ(arr.GetSize(), 2);
    EXPECT_EQ(static_cast<TArcItem*>(arr[1])->value, 2);
    deleteAll(arr);

    CObList list;
    EXPECT_EQ(causeOf(bytes, [&](CArchive& ar) { list.Serialize(ar); }), CArchiveException::endOfFile);
    ASSERT_EQ(list.GetCount(), 2);
    for (CObject* o : list)
        delete o;
}

TEST_F(ArchiveObjects, HugeCountsFailBeforeAllocating) {
    // The count is 0x7FFFFFFF with only four bytes behind it; each collection type must end with
    // endOfFile before allocating for it.
    const Bytes huge = Bytes().u16(0xFFFF).u32(0x7FFFFFFF).u16(0).u16(0);
    CObArray oa;
    EXPECT_EQ(causeOf(huge, [&](CArchive& ar) { oa.Serialize(ar); }), CArchiveException::endOfFile);
    CObList ol;
    EXPECT_EQ(causeOf(huge, [&](CArchive& ar) { ol.Serialize(ar); }), CArchiveException::endOfFile);
    CStringArray sa;
    EXPECT_EQ(causeOf(huge, [&](CArchive& ar) { sa.Serialize(ar); }), CArchiveException::endOfFile);
    CDWordArray da;
    EXPECT_EQ(causeOf(huge, [&](CArchive& ar) { da.Serialize(ar); }), CArchiveException::endOfFile);
    CWordArray wa;
    EXPECT_EQ(causeOf(huge, [&](CArchive& ar) { wa.Serialize(ar); }), CArchiveException::endOfFile);
    CByteArray ba;
    EXPECT_EQ(causeOf(huge, [&](CArchive& ar) { ba.Serialize(ar); }), CArchiveException::endOfFile);
    // n objects need 2n bytes: 3 objects in 5 bytes is already short.
    EXPECT_EQ(causeOf(Bytes().u16(3).u16(0).u16(0).u8(0), [&](CArchive& ar) { oa.Serialize(ar); }),
              CArchiveException::endOfFile);
    // The shortage is found from the count before any element is read, so the array stays empty.
    EXPECT_TRUE(oa.IsEmpty());
    // A class name longer than the rest of the input.
    EXPECT_EQ(causeOf(Bytes().u16(0xFFFF).u16(1).u16(0xFFF0).raw("TArc"),
                      [](CArchive& ar) { ar.ReadObject(nullptr); }),
              CArchiveException::endOfFile);
}

namespace {

// A small document: values, texts, an owning holder, an object array, a
// string array as an object, a word array and a list with a back reference.
struct Doc {
    int32_t version = 0;
    std::string name, wide;
    TArcHolder* holder = nullptr;
    CObArray items;
    CStringArray* row = nullptr;
    CWordArray words;
    CObList list;

    // Doc owns everything it loads; items and list are merged into one set because the list's tail
    // is also items[1], and items holds a null.
    ~Doc() {
        delete holder;
        delete row;
        std::set<CObject*> distinct(items.begin(), items.end());
        for (CObject* o : list)
            distinct.insert(o);
        for (CObject* o : distinct)
            delete o;
    }
    // Fields go in the same order both ways through one archive, so the list's second entry is
    // stored as a back reference to items[1].
    void Serialize(CArchive& ar) {
        if (ar.IsStoring()) {
            ar << version << name << wide << holder;
        } else {
            ar >> version >> name >> wide >> holder;
        }
        items.Serialize(ar);
        if (ar.IsStoring()) {
            ar << row;
        } else {
            ar >> row;
        }
        words.Serialize(ar);
        list.Serialize(ar);
    }
};

} // namespace

// Stores a full Doc, checks a full reload, then loads every proper prefix from empty up; each must
// throw, and the fixture's final zero count shows nothing was leaked or deleted twice.
TEST_F(ArchiveObjects, TruncatedAtEveryByteThrowsAndLeaksNothing) {
    std::vector<uint8_t> bytes;
    {
        Doc doc;
        doc.version = 7;
        doc.name = "caf\xC3\xA9";
        doc.wide = "\xCE\xA9 \xF0\x9F\x98\x80";
        doc.holder = new TArcHolder;
        doc.holder->item = new TArcDerived;
        doc.holder->tail = 3;
        // d goes into items and into list, so the store writes it once and refers to it
        // afterwards.
        auto* d = new TArcDerived;
        d->text = std::string(300, 't');
        doc.items.Add(new TArcItem(1));
        doc.items.Add(d);
        doc.items.Add(nullptr);
        doc.items.Add(new TArcVersioned);
        doc.row = new CStringArray;
        doc.row->Add("a");
        doc.row->Add("\xE2\x82\xAC");
        doc.words.Add(0xBEEF);
        doc.list.AddTail(new TArcItem(5));
        doc.list.AddTail(d); // back reference into items
        bytes = storeBytes([&](CArchive& ar) { doc.Serialize(ar); });
    }
    // Every stored object must be gone before loading starts.
    ASSERT_EQ(LiveCount::live, 0);
    {
        Doc full;
        loadBytes(bytes, [&](CArchive& ar) {
            full.Serialize(ar);
            EXPECT_EQ(ar.remaining(), 0u);
        });
        EXPECT_EQ(full.items.GetSize(), 4);
        // The back reference comes back as the same pointer.
        EXPECT_EQ(full.list.GetTail(), full.items[1]);
        EXPECT_EQ(full.row->GetAt(1), "\xE2\x82\xAC");
    }
    // Doc's destructor cleans up whatever each partial load left in it.
    for (size_t len = 0; len < bytes.size(); ++len) {
        Doc part;
        const B cut(bytes.begin(), bytes.begin() + len);
        EXPECT_THROW(loadBytes(cut, [&](CArchive& ar) { part.Serialize(ar); }), CArchiveException) << len;
    }
}

TEST_F(ArchiveObjects, FailedCollectionObjectTakesWhatItCreated) {
    // Object 0: a TArcItem read first (stays: it was read before the collection).
    // Then a CObArray object holding: a back reference to it, a new item, a
    // CObArray object with one new item, and a truncated item.
    Bytes bytes;
    bytes.newClass(1, "TArcItem").i32(1);        // class 1, item 2
    bytes.newClass(0, "CObArray").u16(4);        // class 3, array 4
    bytes.u16(2);                                // back reference to item 2
    bytes.u16(0x8001).i32(5);                    // item 5
    bytes.u16(0x8003).u16(1).u16(0x8001).i32(7); // array 6 with item 7
    bytes.u16(0x8001).u8(0);                     // truncated item
    loadBytes(bytes, [](CArchive& ar) {
        // Item 2 is loaded before the collection and stays alive across its failure.
        std::unique_ptr<CObject> first(ar.ReadObject(nullptr));
        EXPECT_EQ(LiveCount::live, 1);
        try {
            ar.ReadObject(nullptr);
            FAIL();
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        }
        EXPECT_EQ(LiveCount::live, 1); // items 5 and 7 went with their arrays; item 2 stays
    });
    // The discarded objects are no longer reachable by reference.
    Bytes again = bytes;
    // The truncated byte is replaced by a full value, then a reference to item 5 follows the
    // completed array.
    again.v.pop_back();
    again.i32(0).u16(5);
    loadBytes(again, [](CArchive& ar) {
        std::unique_ptr<CObject> first(ar.ReadObject(nullptr));
        CObArray* arr = nullptr;
        // Typed extraction reads the CObArray object at index 4.
        ar >> arr; // complete this time
        ASSERT_NE(arr, nullptr);
        // Its first element is the back reference to the item loaded before it.
        EXPECT_EQ(arr->GetAt(0), first.get());
        EXPECT_EQ(ar.ReadObject(nullptr), arr->GetAt(1));
        // The elements are deleted one by one, including the inner array's item, before the arrays
        // themselves.
        delete arr->GetAt(1);
        auto* inner = static_cast<CObArray*>(arr->GetAt(2));
        delete inner->GetAt(0);
        delete inner;
        delete arr->GetAt(3);
        delete arr;
    });
}

TEST_F(ArchiveObjects, ReferenceIntoADiscardedCollectionIsBadIndex) {
    Bytes bytes;
    // The list holds item 4 and then object 6, whose load fails.
    bytes.newClass(0, "CObList").u16(2);      // class 1, list 2
    bytes.newClass(1, "TArcItem").i32(1);     // class 3, item 4
    bytes.newClass(1, "TArcFailing").i32(-1); // class 5, failing object 6
    bytes.u16(4);                             // reference to item 4
    loadBytes(bytes, [](CArchive& ar) {
        EXPECT_THROW(ar.ReadObject(nullptr), CArchiveException);
        // Discarding the list took item 4 with it, so nothing stays live and index 4 no longer
        // resolves.
        EXPECT_EQ(LiveCount::live, 0);
        try {
            ar.ReadObject(nullptr);
            FAIL();
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
        }
    });
}
