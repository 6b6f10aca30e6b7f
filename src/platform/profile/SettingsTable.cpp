/*
 * Maps a row's rule onto calls on the settings file. A read picks the getter the rule names and
 * converts the default into that getter's form. A write of a read-only row writes nothing and
 * reports success.
 */
#include "platform/profile/SettingsTable.h"

#include <climits>
#include <cmath>

namespace {

// A damaged value must not reach an undefined double-to-int conversion.
int truncateToInt(double v, int def) {
    // NaN gives def. Values at or beyond a limit are held there, so 3e9 gives INT_MAX. Anything
    // inside the range truncates toward zero, so -2.7 gives -2.
    if (std::isnan(v)) return def;
    if (v <= double(INT_MIN)) return INT_MIN;
    if (v >= double(INT_MAX)) return INT_MAX;
    return int(v);
}

} // namespace

int readSetting(const CProfileIni& ini, const char* section, const char* key, SettingRule rule, int def) {
    // A stored "2.9" reads as 2, and the int default goes in as a double.
    if (rule == SettingRule::readAsDouble) return truncateToInt(ini.GetDouble(section, key, def), def);
    return ini.GetInt(section, key, def);
}

double readSetting(const CProfileIni& ini, const char* section, const char* key, SettingRule rule,
                   double def) {
    if (rule == SettingRule::readAsInt) return ini.GetInt(section, key, truncateToInt(def, 0));
    // A default of 1.5 is asked for as 1500, and a stored 1250 gives 1.25.
    if (rule == SettingRule::thousandths)
        return ini.GetInt(section, key, truncateToInt(def * 1000, 0)) * 0.001;
    return ini.GetDouble(section, key, def);
}

bool readSetting(const CProfileIni& ini, const char* section, const char* key, SettingRule, bool def) {
    return ini.GetInt(section, key, def ? 1 : 0) != 0;
}

uint8_t readSetting(const CProfileIni& ini, const char* section, const char* key, SettingRule, uint8_t def) {
    // Only the low byte is kept, so a stored 300 reads as 44.
    return uint8_t(ini.GetInt(section, key, def));
}

unsigned readSetting(const CProfileIni& ini, const char* section, const char* key, SettingRule,
                     unsigned def) {
    return ini.GetUInt(section, key, def);
}

std::string readSetting(const CProfileIni& ini, const char* section, const char* key, SettingRule,
                        const std::string& def) {
    return ini.GetStringStd(section, key, def);
}

bool writeSetting(const CProfileIni& ini, const char* section, const char* key, SettingRule rule, int value) {
    return rule == SettingRule::readOnly || ini.WriteInt(section, key, value);
}

bool writeSetting(const CProfileIni& ini, const char* section, const char* key, SettingRule rule,
                  double value) {
    // A row has one rule, so a thousandths row is never read-only. A value of 1.25 is written as
    // "1250.000000", and GetInt reads back the leading 1250.
    if (rule == SettingRule::thousandths) return ini.WriteDouble(section, key, value * 1000.0);
    return rule == SettingRule::readOnly || ini.WriteDouble(section, key, value);
}

bool writeSetting(const CProfileIni& ini, const char* section, const char* key, SettingRule rule,
                  bool value) {
    return rule == SettingRule::readOnly || ini.WriteInt(section, key, value ? 1 : 0);
}

bool writeSetting(const CProfileIni& ini, const char* section, const char* key, SettingRule rule,
                  uint8_t value) {
    return rule == SettingRule::readOnly || ini.WriteInt(section, key, value);
}

bool writeSetting(const CProfileIni& ini, const char* section, const char* key, SettingRule rule,
                  unsigned value) {
    return rule == SettingRule::readOnly || ini.WriteUInt(section, key, value);
}

bool writeSetting(const CProfileIni& ini, const char* section, const char* key, SettingRule rule,
                  const std::string& value) {
    return rule == SettingRule::readOnly || ini.WriteStringStd(section, key, value);
}
