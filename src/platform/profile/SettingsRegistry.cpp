/*
 * Keeps the list of every registered settings table. Each registration adds itself when it is
 * constructed and removes itself when it is destroyed. The free functions walk that list, either
 * to match a table by the address of its first row or to reset every program-wide owner.
 */
#include "platform/profile/SettingsRegistry.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Filled by static registrars before main, so it is made on first use.
std::vector<const RegisteredSettings*>& registry() {
    // A function-local static exists before the first registrar pushes into it, whatever the link
    // order.
    static std::vector<const RegisteredSettings*> tables;
    return tables;
}

} // namespace

RegisteredSettings::RegisteredSettings(std::string name, const void* table, std::vector<SettingRow> rows,
                                       bool hasOwner)
    : m_name(std::move(name)), m_table(table), m_rows(std::move(rows)), m_hasOwner(hasOwner) {
    registry().push_back(this);
}

RegisteredSettings::~RegisteredSettings() {
    auto& tables = registry();
    tables.erase(std::remove(tables.begin(), tables.end(), this), tables.end());
}

void* RegisteredSettings::unwrap(const SettingValues& values) const {
    // of() casts the object to this table's type, so values from another registration, or empty
    // values, are refused here.
    if (values.m_from != this || values.m_object == nullptr)
        throw std::logic_error("settings values of another table given to " + m_name);
    return values.m_object.get();
}

const std::vector<const RegisteredSettings*>& registeredSettingsTables() {
    return registry();
}

bool isRegisteredSettingsTable(const void* rows) {
    const auto& tables = registry();
    return std::any_of(tables.begin(), tables.end(),
                       [&](const RegisteredSettings* t) { return t->m_table == rows; });
}

void resetSettingsOwners() {
    for (const RegisteredSettings* t : registry())
        t->resetOwner();
}
