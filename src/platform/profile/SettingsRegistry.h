#pragma once
// The list of the program's settings tables. Each table registers itself once, beside its
// definition: a SettingsRegistrar in the .cpp that defines the table function, so the
// registration is linked wherever the table is. A registration knows the table's rows, the
// defaults they load where the file has no key, and, where there is one, the program-wide
// object that holds the values. What has to go through every table (the default settings
// file against the compiled defaults, a round trip through a file, putting every
// program-wide owner back to its defaults) walks this list instead of naming the tables.

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/profile/SettingsTable.h"

// Gives every value of the table's rows another value (a flag flips, a text grows, a number
// becomes 7, or 8 where it was 7), so that a load, save or reset that misses a row shows.
// Whole numbers, so that every rule reads them back as they were.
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

// A row without its member's type.
struct SettingRow {
    const char* section;
    const char* key;
    SettingRule rule;
};

class RegisteredSettings;

// The values of one registered table's rows: a fresh object of the table's type, or the
// program-wide owner itself. Only the registration that made them reads or changes them.
class SettingValues {
public:
    SettingValues() = default;
    explicit operator bool() const { return m_object != nullptr; }

private:
    friend class RegisteredSettings;
    SettingValues(const RegisteredSettings* from, std::shared_ptr<void> object)
        : m_from(from), m_object(std::move(object)) {}

    const RegisteredSettings* m_from = nullptr;
    std::shared_ptr<void> m_object;
};

class RegisteredSettings {
public:
    RegisteredSettings(const RegisteredSettings&) = delete;
    RegisteredSettings& operator=(const RegisteredSettings&) = delete;

    // The table function's name ("dopplerSettingsTable", "CAmcState::settingsTable").
    const std::string& name() const { return m_name; }
    const std::vector<SettingRow>& rows() const { return m_rows; }
    bool hasOwner() const { return m_hasOwner; }

    // A fresh object holding the defaults.
    virtual SettingValues defaults() const = 0;
    // A fresh object loaded from ini: a missing key gives the default.
    virtual SettingValues load(const CProfileIni& ini) const = 0;
    // saveSettings of the values; false when a write failed.
    virtual bool save(const SettingValues& values, const CProfileIni& ini) const = 0;
    // The rows (indexes into rows()) whose values differ in a and b.
    virtual std::vector<std::size_t> differingRows(const SettingValues& a, const SettingValues& b) const = 0;
    virtual void changeEveryValue(SettingValues& values) const = 0;
    // The row's value as the file would hold it, for messages.
    virtual std::string valueText(const SettingValues& values, std::size_t row) const = 0;
    // The program-wide owner itself, so a change reaches it; empty without one.
    virtual SettingValues owner() const = 0;
    // Puts the owner's rows back to the defaults (its other members stay); nothing without one.
    virtual void resetOwner() const = 0;

protected:
    RegisteredSettings(std::string name, const void* table, std::vector<SettingRow> rows, bool hasOwner);
    ~RegisteredSettings();

    SettingValues wrap(std::shared_ptr<void> object) const { return {this, std::move(object)}; }
    // The object behind values this registration made; throws std::logic_error for others.
    void* unwrap(const SettingValues& values) const;

private:
    friend bool isRegisteredSettingsTable(const void* rows);

    std::string m_name;
    const void* m_table; // the address of the first row
    std::vector<SettingRow> m_rows;
    bool m_hasOwner;
};

// Every registered table. The order follows the link order: only the names tell tables apart.
const std::vector<const RegisteredSettings*>& registeredSettingsTables();
// resetOwner of every registered table: the program-wide settings as the program starts.
void resetSettingsOwners();

// The registration of one table, a static object beside the table function's definition:
//   const SettingsRegistrar kRegistered("dopplerSettingsTable", dopplerSettingsTable, {}, &owner);
// defaults are what the rows load where the file has no key (the struct's own unless given);
// owner is the program-wide object that holds the values, where there is one.
template <class T> class SettingsRegistrar final : public RegisteredSettings {
public:
    SettingsRegistrar(const char* name, SettingsTable<T> (*tableFunction)(), const T& defaults = T{},
                      T* owner = nullptr)
        : RegisteredSettings(name, tableFunction().data(), rowsOf(tableFunction()), owner != nullptr),
          m_table(tableFunction()), m_owner(owner) {
        copyRows(defaults, *m_defaults);
    }

    SettingValues defaults() const override { return wrap(fresh()); }
    SettingValues load(const CProfileIni& ini) const override {
        std::shared_ptr<T> object = fresh();
        loadSettings(m_table, *object, *m_defaults, ini);
        return wrap(object);
    }
    bool save(const SettingValues& values, const CProfileIni& ini) const override {
        return saveSettings(m_table, of(values), ini);
    }
    std::vector<std::size_t> differingRows(const SettingValues& a, const SettingValues& b) const override {
        std::vector<std::size_t> rows;
        for (std::size_t i = 0; i < m_table.size(); ++i)
            if (!sameSetting(m_table[i], of(a), of(b))) rows.push_back(i);
        return rows;
    }
    void changeEveryValue(SettingValues& values) const override { ::changeEveryValue(m_table, of(values)); }
    std::string valueText(const SettingValues& values, std::size_t row) const override {
        return std::visit([&](auto m) { return settingText(of(values).*m); }, m_table[row].member);
    }
    SettingValues owner() const override {
        if (m_owner == nullptr) return {};
        return wrap(std::shared_ptr<void>(std::shared_ptr<void>(), m_owner)); // does not own it
    }
    void resetOwner() const override {
        if (m_owner != nullptr) copyRows(*m_defaults, *m_owner);
    }

private:
    static std::vector<SettingRow> rowsOf(SettingsTable<T> table) {
        std::vector<SettingRow> rows;
        for (const SettingEntry<T>& e : table)
            rows.push_back({e.section, e.key, e.rule});
        return rows;
    }
    static std::string settingText(int v) { return std::to_string(v); }
    static std::string settingText(unsigned v) { return std::to_string(v); }
    static std::string settingText(uint8_t v) { return std::to_string(int(v)); }
    static std::string settingText(bool v) { return v ? "1" : "0"; }
    static std::string settingText(double v) { return std::to_string(v); }
    static std::string settingText(const std::string& v) { return "\"" + v + "\""; }

    // Built and filled row by row: an owner need not be copyable.
    void copyRows(const T& from, T& to) const {
        for (const SettingEntry<T>& e : m_table)
            std::visit([&](auto m) { to.*m = from.*m; }, e.member);
    }
    std::shared_ptr<T> fresh() const {
        auto object = std::make_shared<T>();
        copyRows(*m_defaults, *object);
        return object;
    }
    T& of(const SettingValues& values) const { return *static_cast<T*>(unwrap(values)); }

    SettingsTable<T> m_table;
    std::unique_ptr<T> m_defaults = std::make_unique<T>();
    T* m_owner;
};
