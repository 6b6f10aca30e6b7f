#pragma once
// Helpers for tests that go through every row of a settings table, so that a new
// setting is covered without a test edit. changeEveryValue and sameSetting come with the
// registry.

#include "platform/profile/SettingsRegistry.h"

// A default-constructed T: the defaults its table's rows load for missing keys.
template <class T> const T& defaultsOf() {
    static const T defaults{};
    return defaults;
}

// Whether the row's member holds its default in object.
template <class T> bool holdsDefault(const SettingEntry<T>& e, const T& object) {
    return sameSetting(e, object, defaultsOf<T>());
}
