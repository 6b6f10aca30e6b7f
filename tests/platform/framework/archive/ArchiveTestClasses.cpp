/*
 * Registers the runtime classes of the archive test types and gives their Serialize bodies, plus a
 * hex formatter for byte comparisons. Each Serialize branches on the archive's direction and
 * writes or reads its fields in one fixed order, so a stored object reads back field for field.
 * The holder and owner check their tail only after reading their objects, throwing a generic
 * archive exception when it is negative, which lets a test make a load fail partway through an
 * object that already owns something.
 */
#include "ArchiveTestClasses.h"

#include <cstdio>

// The third argument is the schema stored with each class's first appearance; TArcAbstract gets
// only dynamic type information, so a load can never create it.
IMPLEMENT_SERIAL(TArcItem, CObject, 1)
IMPLEMENT_SERIAL(TArcDerived, TArcItem, 1)
IMPLEMENT_SERIAL(TArcHolder, CObject, 1)
IMPLEMENT_SERIAL(TArcOwner, CObject, 1)
IMPLEMENT_SERIAL(TArcStrict, CObject, 2)
IMPLEMENT_SERIAL(TArcVersioned, CObject, VERSIONABLE_SCHEMA | 3)
IMPLEMENT_SERIAL(TArcFailing, CObject, 1)
IMPLEMENT_SERIAL(TArcSelf, CObject, 1)
IMPLEMENT_DYNAMIC(TArcAbstract, CObject)
IMPLEMENT_SERIAL(TArcArray, CObArray, 1)

void TArcItem::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << value;
    else
        ar >> value;
}

void TArcDerived::Serialize(CArchive& ar) {
    TArcItem::Serialize(ar);
    if (ar.IsStoring())
        ar << text;
    else
        ar >> text;
}

void TArcHolder::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << item << tail;
    } else {
        // The owning extraction hands item to this object, whose destructor deletes it; a negative
        // tail then throws with item already owned here.
        ar >> owned(item) >> tail;
        if (tail < 0) throw CArchiveException(CArchiveException::generic, "negative tail");
    }
}

void TArcOwner::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << part << seen << tail;
    } else {
        // The order part, seen, tail matches the store order above; part is taken before the tail
        // check, so a failure still leaves part deleted once, by this object.
        part = ar.readOwned(nullptr);
        seen = ar.ReadObject(nullptr);
        ar >> tail;
        if (tail < 0) throw CArchiveException(CArchiveException::generic, "negative tail");
    }
}

void TArcStrict::Serialize(CArchive&) {}

void TArcVersioned::Serialize(CArchive& ar) {
    if (ar.IsLoading()) {
        firstSchema = ar.GetObjectSchema();
        secondSchema = ar.GetObjectSchema();
    }
}

void TArcFailing::Serialize(CArchive& ar) {
    int32_t v = 0;
    if (ar.IsStoring()) {
        ar << v;
    } else {
        ar >> v;
        if (v < 0) throw CArchiveException(CArchiveException::generic, "negative");
    }
}

void TArcSelf::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << self;
    } else {
        ar >> self;
    }
}

// buf fits two hex digits, a space and the terminator; dropping the last space turns {0x12, 0xFE}
// into "12 FE" and an empty vector into "".
std::string hexOf(const std::vector<uint8_t>& bytes) {
    std::string out;
    char buf[4];
    for (uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", b);
        out += buf;
    }
    if (!out.empty()) out.pop_back();
    return out;
}
