#pragma once
// Helpers for tests that go through every row of a settings table, so that a new
// setting is covered without a test edit.

#include <string>
#include <type_traits>
#include <variant>

#include "platform/profile/SettingsTable.h"

// Gives every value of the table's rows another value, so that a load or reset that
// misses a row shows.
template <class T> void changeEveryValue(std::type_identity_t<SettingsTable<T>> table, T& object) {
    for (const SettingEntry<T>& e : table)
        std::visit(
            [&](auto m) {
                auto& v = object.*m;
                using V = std::remove_reference_t<decltype(v)>;
                if constexpr (std::is_same_v<V, bool>)
                    v = !v;
                else if constexpr (std::is_same_v<V, std::string>)
                    v += "~";
                else
                    v = v == V(7) ? V(8) : V(7);
            },
            e.member);
}

// Whether the row's member holds the same value in a and b.
template <class T> bool sameSetting(const SettingEntry<T>& e, const T& a, const T& b) {
    return std::visit([&](auto m) { return a.*m == b.*m; }, e.member);
}

// A default-constructed T: the defaults its table's rows load for missing keys.
template <class T> const T& defaultsOf() {
    static const T defaults{};
    return defaults;
}

// Whether the row's member holds its default in object.
template <class T> bool holdsDefault(const SettingEntry<T>& e, const T& object) {
    return sameSetting(e, object, defaultsOf<T>());
}
