/*
 * A non-owning list of traces with lookup by pointer and by name; both scans return the first
 * match in slot order.
 */
#include "signal/CTraceArray.h"

#include "signal/ZZTrace.h"

IMPLEMENT_SERIAL(CTraceArray, CObArray, 1)

int32_t CTraceArray::IndexOf(const ZZTrace* trace) const {
    for (intptr_t i = 0; i < GetSize(); ++i) {
        // This compares pointer identity only, so two traces with equal content are separate
        // entries.
        if (m_data[size_t(i)] == trace) return int32_t(i);
    }
    return -1;
}

ZZTrace* CTraceArray::FindByName(const std::string& name) const {
    for (CObject* obj : m_data) {
        if (obj && obj->IsKindOf(RUNTIME_CLASS(ZZTrace))) {
            auto* trace = static_cast<ZZTrace*>(obj);
            if (trace->name == name) return trace;
        }
    }
    return nullptr;
}
