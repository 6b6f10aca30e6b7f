#pragma once
// The magnification table: named scale sets (x and y scale in user units per pixel, and
// when they were made) kept in the settings file, one section "mag<N>" per entry, beside
// the current default scale set that new images take as their calibration.
//
// Table positions are the live entries (valid non-zero) in the order of their section
// numbers. A removed entry keeps its section with valid = 0. Only mag0 .. mag499 are ever
// searched, so once nextmag reaches that limit an addition takes the first removed
// section instead, and is refused when all of them are live.

#include <string>
#include <vector>

#include "platform/profile/SettingsTable.h"

// Sections mag0 .. mag499.
constexpr int MAXMAGS = 500;

// The current default scale set, section "settings".
struct DefaultMag {
    double magx = 1.0;
    double magy = 1.0;
    std::string magname = "default";
    unsigned magdate = 0; // seconds since 1970

    bool operator==(const DefaultMag&) const = default;
};
SettingsTable<DefaultMag> defaultMagTable();

// The Save, Add and Remove functions are false when the settings file did not take the
// change; the user has been told and the log says why.
bool SaveDefaultMag(double x, double y, const std::string& name, unsigned date);
void LoadDefaultMag(double* x, double* y, std::string* name, unsigned* date);

// settings/nmags.
int GetMagCount();
// Adds an entry in section mag<nextmag>, or at the limit in the first removed section; false,
// with a message, when all 500 sections are live.
bool AddMag(double x, double y, const std::string& name, unsigned date);
// The entry at table position index. Without one, name becomes "not found:" with the
// reason when the index is out of range, the numbers are left alone, and the result is false.
bool GetMag(int index, double* x, double* y, std::string* name, unsigned* date);
// Marks the entry at table position index removed; nothing (true) when there is none.
bool RemoveMag(int index);

struct MagEntry {
    double magx = 1.0;
    double magy = 1.0;
    std::string magname = "no name";
    unsigned magdate = 0;
};
// The table in position order, as GetMag gives it for 0 .. GetMagCount() - 1, found in one
// pass over the sections.
std::vector<MagEntry> GetMags();
