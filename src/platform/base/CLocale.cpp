#include "platform/base/CLocale.h"

locale_t cLocale() {
    static const locale_t loc = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return loc;
}

CLocaleScope::CLocaleScope() {
    if (const locale_t loc = cLocale()) m_previous = ::uselocale(loc);
}

CLocaleScope::~CLocaleScope() {
    // uselocale returns LC_GLOBAL_LOCALE, never null, for a thread on the global locale.
    if (m_previous) ::uselocale(m_previous);
}
