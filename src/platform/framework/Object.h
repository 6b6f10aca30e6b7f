#pragma once
// Objects with runtime classes: name, schema, base and factory, registered once
// per class so archives can create objects by their stored class name.
//
// Linking: a class registers itself when its CRuntimeClass (defined by
// IMPLEMENT_*) is constructed during static initialisation. A static library
// only contributes an object file that something references, so a class that
// the program meets only through the registry (loading a file is the only
// thing that creates it, e.g. "CTrace") must still be referenced from linked
// code: keep it in a .cpp with other used code, or name RUNTIME_CLASS(cls) in
// a function the program calls (a subsystem's class list). Otherwise loading
// fails with badClass because the registry never heard of the class.

#include <cstdint>
#include <string_view>

class CArchive;
class CObject;

// IMPLEMENT_SERIAL(cls, base, VERSIONABLE_SCHEMA | n): the class reads every
// stored schema up to n (its Serialize asks GetObjectSchema which one); without
// the flag it accepts n alone. Only the low 16 bits are written to files.
constexpr uint32_t VERSIONABLE_SCHEMA = 0x80000000u;

struct CRuntimeClass {
    const char* m_lpszClassName;
    uint32_t m_wSchema;              // as IMPLEMENT_SERIAL gives it (may carry VERSIONABLE_SCHEMA);
                                     // 0xFFFF for classes that are not serialisable
    CObject* (*m_pfnCreateObject)(); // null for abstract classes
    const CRuntimeClass* m_pBaseClass;

    // Registers the class by name. Safe during static initialisation of any
    // translation unit (the registry is a function-local static).
    CRuntimeClass(const char* name, uint32_t schema, CObject* (*create)(), const CRuntimeClass* base);
    CRuntimeClass(const CRuntimeClass&) = delete;
    CRuntimeClass& operator=(const CRuntimeClass&) = delete;

    CObject* CreateObject() const;                       // null when abstract
    bool IsDerivedFrom(const CRuntimeClass* base) const; // true for the class itself
    bool IsSerializable() const { return (m_wSchema & ~VERSIONABLE_SCHEMA) != 0xFFFF; }
    // The schema word written into class records.
    uint16_t storedSchema() const { return uint16_t(m_wSchema & 0xFFFF); }
    // Whether a class record with this stored schema may be loaded into this class.
    bool acceptsSchema(uint32_t stored) const;

    // Registry lookup by stored class name (exact, case-sensitive as the files hold it).
    static const CRuntimeClass* find(std::string_view name);
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual void Serialize(CArchive&) {}
    bool IsKindOf(const CRuntimeClass* cls) const;
    bool IsSerializable() const;

    static const CRuntimeClass classCObject;
};

// Reads an object that must be of class expected (or derived); what the typed
// extraction operator of DECLARE_SERIAL calls. Defined with CArchive.
CObject* archiveReadObject(CArchive& ar, const CRuntimeClass* expected);

#define RUNTIME_CLASS(cls) (&cls::class##cls)

// Declare in the class body; pair with one IMPLEMENT_* in the .cpp, in the
// same namespace as the class.
#define DECLARE_DYNAMIC(cls)                                                                                 \
public:                                                                                                      \
    static const CRuntimeClass class##cls;                                                                   \
    const CRuntimeClass* GetRuntimeClass() const override {                                                  \
        return &class##cls;                                                                                  \
    }

#define DECLARE_DYNCREATE(cls)                                                                               \
    DECLARE_DYNAMIC(cls)                                                                                     \
    static CObject* CreateObject();

// As in MFC, a serial class also gets `ar >> pObj` for pointers of its own type:
// reads an object and accepts it only when it is a cls or derived from it
// (badClass otherwise). IMPLEMENT_SERIAL defines it; do not define your own.
#define DECLARE_SERIAL(cls)                                                                                  \
    DECLARE_DYNCREATE(cls)                                                                                   \
    friend CArchive& operator>>(CArchive& ar, cls*& pOb);

#define IMPLEMENT_DYNAMIC(cls, base)                                                                         \
    const CRuntimeClass cls::class##cls(#cls, 0xFFFF, nullptr, RUNTIME_CLASS(base));

#define IMPLEMENT_DYNCREATE(cls, base)                                                                       \
    CObject* cls::CreateObject() {                                                                           \
        return new cls;                                                                                      \
    }                                                                                                        \
    const CRuntimeClass cls::class##cls(#cls, 0xFFFF, &cls::CreateObject, RUNTIME_CLASS(base));

#define IMPLEMENT_SERIAL(cls, base, schema)                                                                  \
    CObject* cls::CreateObject() {                                                                           \
        return new cls;                                                                                      \
    }                                                                                                        \
    const CRuntimeClass cls::class##cls(#cls, (schema), &cls::CreateObject, RUNTIME_CLASS(base));            \
    CArchive& operator>>(CArchive& ar, cls*& pOb) {                                                          \
        pOb = static_cast<cls*>(archiveReadObject(ar, RUNTIME_CLASS(cls)));                                  \
        return ar;                                                                                           \
    }
