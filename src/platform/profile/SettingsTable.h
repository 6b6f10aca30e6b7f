#pragma once
// Settings defined once: an owner keeps its values in a struct whose default member
// initialisers are the defaults, and one table of rows {section, key, member} says where
// each value lives in the settings file. Load, save and the defaults all come from these
// two, and a reset is an assignment of a default-constructed struct. Every table is
// registered beside its definition (SettingsRegistry.h); in a debug build a load or save of
// a table that is not stops the program.
//
// Values are read and written in their member's form: int and uint8_t as integers (GetInt,
// a uint8_t keeps the low byte), unsigned as an unsigned integer (GetUInt, WriteUInt), bool as
// 0/1, double as "%f", text as text. A row's rule
// states where an existing settings file departs from that, and its groups the parts of the
// table written on their own; saves write the rows in table order, which is the order new
// keys take in the file.

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <type_traits>
#include <variant>

#include "platform/profile/ProfileIni.h"

enum class SettingRule : uint8_t {
    plain,
    readOnly,     // read, never written
    readAsInt,    // a double read as a whole number (GetInt), written as a double
    readAsDouble, // an int read as a double and truncated, written as an int
    thousandths,  // a double kept x1000: read as a whole number (GetInt) / 1000, written x1000
    savedAlone,   // read with the table, written only by saveSettingRows: a save of the whole
                  // table leaves what the file holds until that value itself changes
};

// Whether saveSettings writes a row of this rule.
constexpr bool savedWithTable(SettingRule rule) {
    return rule != SettingRule::readOnly && rule != SettingRule::savedAlone;
}

// The parts of its table a row belongs to, as bits: a part is written together
// (saveSettingGroup), as a dialog that edits some of a table's values stores those and no
// others. Each table names its own parts; 0 is none.
using SettingGroups = uint32_t;

// Whether a table (the address of its first row) is registered; SettingsRegistry.cpp.
bool isRegisteredSettingsTable(const void* rows);

template <class T> struct SettingEntry {
    using Member =
        std::variant<int T::*, double T::*, bool T::*, uint8_t T::*, unsigned T::*, std::string T::*>;

    // Tables are built at compile time, so a rule that does not fit its member does not compile.
    consteval SettingEntry(const char* section, const char* key, Member member,
                           SettingRule rule = SettingRule::plain, SettingGroups groups = 0)
        : section(section), key(key), member(member), rule(rule), groups(groups) {
        if (rule == SettingRule::readAsInt && !std::holds_alternative<double T::*>(member))
            throw "readAsInt is for a double member";
        if (rule == SettingRule::thousandths && !std::holds_alternative<double T::*>(member))
            throw "thousandths is for a double member";
        if (rule == SettingRule::readAsDouble && !std::holds_alternative<int T::*>(member))
            throw "readAsDouble is for an int member";
        if (rule == SettingRule::readOnly && groups != 0) throw "a read-only row is never written";
    }
    consteval SettingEntry(const char* section, const char* key, Member member, SettingGroups groups)
        : SettingEntry(section, key, member, SettingRule::plain, groups) {}

    const char* section;
    const char* key;
    Member member;
    SettingRule rule;
    SettingGroups groups;
};

template <class T> using SettingsTable = std::span<const SettingEntry<T>>;

// One value; def is what a missing key gives.
int readSetting(const CProfileIni& ini, const char* section, const char* key, SettingRule rule, int def);
double readSetting(const CProfileIni& ini, const char* section, const char* key, SettingRule rule,
                   double def);
bool readSetting(const CProfileIni& ini, const char* section, const char* key, SettingRule rule, bool def);
uint8_t readSetting(const CProfileIni& ini, const char* section, const char* key, SettingRule rule,
                    uint8_t def);
unsigned readSetting(const CProfileIni& ini, const char* section, const char* key, SettingRule rule,
                     unsigned def);
std::string readSetting(const CProfileIni& ini, const char* section, const char* key, SettingRule rule,
                        const std::string& def);
// False when the file could not be written; a read-only row writes nothing and is true.
bool writeSetting(const CProfileIni& ini, const char* section, const char* key, SettingRule rule, int value);
bool writeSetting(const CProfileIni& ini, const char* section, const char* key, SettingRule rule,
                  double value);
bool writeSetting(const CProfileIni& ini, const char* section, const char* key, SettingRule rule, bool value);
bool writeSetting(const CProfileIni& ini, const char* section, const char* key, SettingRule rule,
                  uint8_t value);
bool writeSetting(const CProfileIni& ini, const char* section, const char* key, SettingRule rule,
                  unsigned value);
bool writeSetting(const CProfileIni& ini, const char* section, const char* key, SettingRule rule,
                  const std::string& value);

// Every row of the table into object; a missing key gives the value defaults holds.
template <class T>
void loadSettings(std::type_identity_t<SettingsTable<T>> table, T& object, const T& defaults,
                  const CProfileIni& ini = theProfile) {
    assert(isRegisteredSettingsTable(table.data()) && "a settings table registers beside its definition");
    for (const SettingEntry<T>& e : table)
        std::visit([&](auto m) { object.*m = readSetting(ini, e.section, e.key, e.rule, defaults.*m); },
                   e.member);
}

// A missing key gives the struct's default.
template <class T>
void loadSettings(std::type_identity_t<SettingsTable<T>> table, T& object,
                  const CProfileIni& ini = theProfile) {
    const T defaults{};
    loadSettings(table, object, defaults, ini);
}

// Writes the rows chosen by which(entry), in table order, to the file at once (unless a
// write group is open); false when any write failed. The saves below choose their rows.
template <class T, class Which>
bool saveChosenSettingRows(SettingsTable<T> table, const T& object, const CProfileIni& ini, Which which) {
    assert(isRegisteredSettingsTable(table.data()) && "a settings table registers beside its definition");
    CProfileIni::WriteGroup group(ini);
    bool ok = true;
    for (const SettingEntry<T>& e : table)
        if (which(e))
            ok = std::visit([&](auto m) { return writeSetting(ini, e.section, e.key, e.rule, object.*m); },
                            e.member) &&
                 ok;
    return group.close() && ok;
}

// Writes every row but the read-only and saved-alone ones.
template <class T>
bool saveSettings(std::type_identity_t<SettingsTable<T>> table, const T& object,
                  const CProfileIni& ini = theProfile) {
    return saveChosenSettingRows(table, object, ini,
                                 [](const SettingEntry<T>& e) { return savedWithTable(e.rule); });
}

// Writes only the rows of the given members: one change must not store the table's other values.
template <class T>
bool saveSettingRows(std::type_identity_t<SettingsTable<T>> table, const T& object,
                     std::initializer_list<typename SettingEntry<T>::Member> members,
                     const CProfileIni& ini = theProfile) {
    return saveChosenSettingRows(table, object, ini, [&](const SettingEntry<T>& e) {
        return std::find(members.begin(), members.end(), e.member) != members.end();
    });
}

// Writes only the rows in any of the given parts, so that a row added to a part is stored
// with it and no list of members beside the table can forget it.
template <class T>
bool saveSettingGroup(std::type_identity_t<SettingsTable<T>> table, const T& object, SettingGroups groups,
                      const CProfileIni& ini = theProfile) {
    return saveChosenSettingRows(table, object, ini,
                                 [&](const SettingEntry<T>& e) { return (e.groups & groups) != 0; });
}
