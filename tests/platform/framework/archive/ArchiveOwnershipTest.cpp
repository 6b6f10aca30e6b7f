// Who owns what a load reads: owning reads refuse an object that has an owner
// or is still being read, dropped and failed objects leave no live index, and
// nothing is deleted twice or left behind whatever back references a file holds.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "ArchiveTestClasses.h"

namespace {

class ArchiveOwnership : public ::testing::Test {
protected:
    void SetUp() override { LiveCount::live = 0; }
    void TearDown() override { EXPECT_EQ(LiveCount::live, 0) << "test objects leaked or deleted twice"; }
};

// An owner (class 1, object 2) whose part is `part` and whose borrowed object is `seen`.
Bytes owner(const std::function<void(Bytes&)>& part, const std::function<void(Bytes&)>& seen,
            int32_t tail = 0) {
    Bytes b;
    b.newClass(1, "TArcOwner");
    part(b);
    seen(b);
    return b.i32(tail);
}
auto refer(uint16_t index) {
    return [index](Bytes& b) { b.u16(index); };
}
auto item(int32_t value, bool firstOfItsClass = true) {
    return [=](Bytes& b) {
        if (firstOfItsClass)
            b.newClass(1, "TArcItem");
        else
            b.u16(0x8003);
        b.i32(value);
    };
}
auto none = [](Bytes& b) { b.u16(0); };

} // namespace

TEST_F(ArchiveOwnership, AnOwningReadRefusesWhatHasAnOwnerOrIsStillBeingRead) {
    // Objects: class TArcOwner 1, owner 2, class TArcItem 3, item 4.
    struct Case {
        const char* what;
        Bytes bytes;
        CArchiveException::Cause cause;
    };
    const Case cases[] = {
        {"a new part", owner(item(1), none), CArchiveException::none},
        {"a part it also borrows", owner(item(1), refer(4)), CArchiveException::none},
        {"itself as its part", owner(refer(2), none), CArchiveException::badIndex},
        {"an owner whose part's part is the owner",
         owner([](Bytes& b) { b.u16(0x8001).u16(2).u16(0).i32(0); }, none), CArchiveException::badIndex},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(causeOf(c.bytes.v, [](CArchive& ar) { delete ar.readOwned(nullptr); }), c.cause) << c.what;
        EXPECT_EQ(LiveCount::live, 0) << c.what;
    }
}

TEST_F(ArchiveOwnership, ABackReferenceIsTakenOnlyWhenNobodyOwnsIt) {
    // An item (class 1, object 2) read first, then an owner (class 3, object 4)
    // whose part refers back to the item.
    Bytes bytes;
    bytes.newClass(1, "TArcItem").i32(7);
    bytes.newClass(1, "TArcOwner").u16(2).u16(0).i32(0);
    // Borrowed first: the owner may take it.
    loadBytes(bytes, [](CArchive& ar) {
        CObject* borrowed = ar.ReadObject(nullptr);
        std::unique_ptr<CObject> o(ar.readOwned(nullptr));
        EXPECT_EQ(static_cast<TArcOwner*>(o.get())->part, borrowed);
        EXPECT_TRUE(ar.unownedObjects().empty());
    });
    // Taken first: it is refused, and the item is deleted once, by its first owner.
    EXPECT_EQ(causeOf(bytes,
                      [](CArchive& ar) {
                          std::unique_ptr<CObject> first(ar.readOwned(nullptr));
                          std::unique_ptr<CObject> o(ar.readOwned(nullptr));
                      }),
              CArchiveException::badIndex);
    // The program's own object (mapped) is never taken.
    TArcItem doc(1);
    EXPECT_EQ(causeOf(Bytes().u16(1).v,
                      [&](CArchive& ar) {
                          ar.MapObject(&doc);
                          ar.readOwned(nullptr);
                      }),
              CArchiveException::badIndex);
}

TEST_F(ArchiveOwnership, TypedOwningReadChecksTheClassAndTakes) {
    Bytes bytes;
    bytes.newClass(1, "TArcItem").i32(3).u16(2);
    loadBytes(bytes, [](CArchive& ar) {
        TArcItem* p = nullptr;
        ar >> owned(p);
        std::unique_ptr<TArcItem> kept(p);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->value, 3);
        TArcItem* again = nullptr;
        EXPECT_THROW(ar >> owned(again), CArchiveException);
        EXPECT_EQ(again, nullptr);
    });
    EXPECT_EQ(causeOf(Bytes().newClass(1, "TArcItem").i32(3).v,
                      [](CArchive& ar) {
                          TArcDerived* p = nullptr;
                          ar >> owned(p);
                      }),
              CArchiveException::badClass);
    loadBytes(Bytes().u16(0).v, [](CArchive& ar) {
        TArcItem* p = nullptr;
        ar >> owned(p);
        EXPECT_EQ(p, nullptr);
    });
}

TEST_F(ArchiveOwnership, ADroppedObjectAndWhatItOwnedLeaveNoLiveIndex) {
    // Owner 2 owns item 4; both go when the reader drops the owner.
    Bytes bytes = owner(item(5), none);
    bytes.u16(2).u16(4);
    loadBytes(bytes.v, [](CArchive& ar) {
        CObject* o = ar.readOwned(nullptr);
        ar.dropOwned(o);
        EXPECT_EQ(LiveCount::live, 0);
        for (int i = 0; i < 2; ++i) {
            try {
                ar.ReadObject(nullptr);
                ADD_FAILURE() << "a reference to a dropped object resolved";
            } catch (const CArchiveException& e) {
                EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
            }
        }
    });
    // Only the reader that took an object may drop it.
    loadBytes(bytes.v, [](CArchive& ar) {
        std::unique_ptr<CObject> borrowed(ar.ReadObject(nullptr));
        EXPECT_THROW(ar.dropOwned(borrowed.get()), std::logic_error);
        TArcItem outside(1);
        EXPECT_THROW(ar.dropOwned(&outside), std::logic_error);
    });
}

TEST_F(ArchiveOwnership, AFailedObjectTakesWhatItOwnedAndWhatNobodyElseCanReach) {
    // An item (class 1, object 2) borrowed by the reader, then an owner (class 3,
    // object 4) that takes it as its part, borrows a new item (object 5) and fails.
    Bytes bytes;
    bytes.newClass(1, "TArcItem").i32(1);
    bytes.newClass(1, "TArcOwner").u16(2).u16(0x8001).i32(2).i32(-1);
    bytes.u16(2).u16(5);
    loadBytes(bytes, [](CArchive& ar) {
        ar.ReadObject(nullptr); // borrowed: the owner deletes it
        EXPECT_THROW(ar.readOwned(nullptr), CArchiveException);
        EXPECT_EQ(LiveCount::live, 0);
        for (int i = 0; i < 2; ++i)
            EXPECT_THROW(ar.ReadObject(nullptr), CArchiveException) << "reference " << i;
        EXPECT_TRUE(ar.unownedObjects().empty());
    });
}

TEST_F(ArchiveOwnership, OwningCollectionsTakeEveryElementOnce) {
    // Two items, then a back reference to the first: refused; the holder deletes
    // what it holds without looking for duplicates.
    Bytes twice;
    twice.u16(3).newClass(1, "TArcItem").i32(1).u16(0x8001).i32(2).u16(2);
    CObArray arr;
    EXPECT_EQ(causeOf(twice, [&](CArchive& ar) { arr.serializeOwned(ar); }), CArchiveException::badIndex);
    EXPECT_EQ(arr.GetSize(), 2);
    for (CObject* o : arr)
        delete o;
    CObList list;
    EXPECT_EQ(causeOf(twice, [&](CArchive& ar) { list.serializeOwned(ar); }), CArchiveException::badIndex);
    EXPECT_EQ(list.GetCount(), 2);
    for (CObject* o : list)
        delete o;

    // A holder that expects a class refuses any other before creating it.
    CObArray typed;
    EXPECT_EQ(causeOf(twice, [&](CArchive& ar) { typed.serializeOwned(ar, RUNTIME_CLASS(TArcDerived)); }),
              CArchiveException::badClass);
    EXPECT_TRUE(typed.IsEmpty());

    // Borrowing, the same bytes load: one object in two slots.
    CObArray borrowed;
    loadBytes(twice, [&](CArchive& ar) {
        borrowed.Serialize(ar);
        EXPECT_EQ(ar.unownedObjects().size(), 2u);
        for (CObject* o : ar.unownedObjects())
            delete o;
    });
    EXPECT_EQ(borrowed[0], borrowed[2]);

    // An element another collection owns, or one that an element owns, is refused too.
    Bytes owned;
    owned.u16(1).newClass(1, "TArcItem").i32(1).u16(1).u16(2);
    CObArray first, second;
    EXPECT_EQ(causeOf(owned,
                      [&](CArchive& ar) {
                          first.serializeOwned(ar);
                          second.serializeOwned(ar);
                      }),
              CArchiveException::badIndex);
    EXPECT_TRUE(second.IsEmpty());
    delete first[0];
}
