#pragma once
// Numbers in files, logs and messages are written and read as in the C locale,
// whatever locale Qt set for the user.

#include <locale.h>

// The C locale object, made once; null only when the C library cannot make one.
locale_t cLocale();

// Makes the C locale the calling thread's locale for the scope, then puts the
// previous one back.
class CLocaleScope {
public:
    CLocaleScope();
    ~CLocaleScope();
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous = locale_t(nullptr);
};
