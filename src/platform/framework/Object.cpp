/*
 * Registers each runtime class by name when its descriptor is constructed, and answers creation,
 * ancestry and schema questions from that descriptor's fields. Each class's base pointer leads
 * toward CObject's root descriptor, whose base is null. IsDerivedFrom walks that chain until it
 * reaches null. CObject calls the virtual GetRuntimeClass, so IsKindOf and IsSerializable follow
 * the most-derived class.
 */
#include "platform/framework/Object.h"

#include <cstdio>
#include <map>
#include <string_view>

namespace {

// Name -> class. A function-local static, so classes of any translation unit
// may register during static initialisation, whatever the order of the units.
std::map<std::string_view, const CRuntimeClass*>& registry() {
    static std::map<std::string_view, const CRuntimeClass*> classes;
    return classes;
}

} // namespace

CRuntimeClass::CRuntimeClass(const char* name, uint32_t schema, CObject* (*create)(),
                             const CRuntimeClass* base)
    : m_lpszClassName(name), m_wSchema(schema), m_pfnCreateObject(create), m_pBaseClass(base) {
    // emplace keeps the first entry under a name. The same descriptor registering again stays
    // silent.
    auto [it, added] = registry().emplace(std::string_view(name), this);
    if (!added && it->second != this) {
        // Two classes with one name: files could not tell them apart. The first stays.
        std::fprintf(stderr, "vantrel: runtime class \"%s\" registered twice\n", name);
    }
}

CObject* CRuntimeClass::CreateObject() const {
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    if (!base) return false;
    // The walk starts at this class, so a class counts as derived from itself.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass) {
        if (c == base) return true;
    }
    return false;
}

bool CRuntimeClass::acceptsSchema(uint32_t stored) const {
    if (!IsSerializable()) return false;
    // Example: VERSIONABLE_SCHEMA|3 gives own 3, accepting stored 0 to 3 and refusing 4. A plain 3
    // accepts only 3, and 0xFFFF refuses everything.
    const uint32_t own = m_wSchema & ~VERSIONABLE_SCHEMA;
    if (m_wSchema & VERSIONABLE_SCHEMA) return stored <= own;
    return stored == own;
}

const CRuntimeClass* CRuntimeClass::find(std::string_view name) {
    auto& classes = registry();
    auto it = classes.find(name);
    return it == classes.end() ? nullptr : it->second;
}

const CRuntimeClass CObject::classCObject("CObject", 0xFFFF, nullptr, nullptr);

const CRuntimeClass* CObject::GetRuntimeClass() const {
    return &classCObject;
}

bool CObject::IsKindOf(const CRuntimeClass* cls) const {
    return GetRuntimeClass()->IsDerivedFrom(cls);
}

bool CObject::IsSerializable() const {
    return GetRuntimeClass()->IsSerializable();
}
