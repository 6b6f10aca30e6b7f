/*
 * Stores the magnification table and the default scale set in the settings file through
 * theProfile. Reads take one snapshot and walk the sections from mag0 upward, counting only those
 * with non-zero valid until nmags of them are found. A table position is therefore the section at
 * which that many live ones have been passed. Additions reuse nextmag or the first removed section
 * and write valid last, while removals only clear valid and lower nmags. A failed write goes to
 * notStored, which logs it, tells the user and returns false.
 */
#include "imagedoc/MagTable.h"

#include <algorithm>
#include <cstdio>

#include "platform/base/Log.h"
#include "platform/framework/Ui.h"
#include "platform/profile/SettingsRegistry.h"

namespace {

constexpr const char* kSettings = "settings";

constexpr SettingEntry<DefaultMag> kDefaultMag[] = {
    {kSettings, "magx", &DefaultMag::magx},
    {kSettings, "magy", &DefaultMag::magy},
    {kSettings, "magname", &DefaultMag::magname},
    {kSettings, "magdate", &DefaultMag::magdate},
};

// %1i is a minimum width, so mag7 and mag123 both come out whole, and 16 characters hold any int.
std::string sectionName(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "mag%1i", n);
    return name;
}

// Searches of the table read the file once: it may hold hundreds of sections.
bool isLive(const CProfileSnapshot& ini, int n) {
    // A section whose valid key is absent reads 0 and counts as removed.
    return ini.GetInt(sectionName(n).c_str(), "valid", 0) != 0;
}

int magCount(const CProfileSnapshot& ini) {
    return ini.GetInt(kSettings, "nmags", 0);
}

MagEntry readEntry(const CProfileSnapshot& ini, int n) {
    const std::string section = sectionName(n);
    const MagEntry defaults;
    return {ini.GetDouble(section.c_str(), "magx", defaults.magx),
            ini.GetDouble(section.c_str(), "magy", defaults.magy),
            ini.GetStringStd(section.c_str(), "magname", defaults.magname),
            ini.GetUInt(section.c_str(), "magdate", defaults.magdate)};
}

// The section of the entry at table position index; -1 when there is none.
int findSection(const CProfileSnapshot& ini, int index) {
    const int count = magCount(ini);
    if (index < 0 || index >= count || index >= MAXMAGS) return -1;
    // Example: mag0 live, mag1 removed, mag2 live and nmags 2; index 1 passes mag0 and returns 2.
    // The walk stops once count live sections have been passed.
    int passed = 0;
    for (int n = 0; n < MAXMAGS && passed < count; ++n) {
        if (!isLive(ini, n)) continue;
        if (passed == index) return n;
        ++passed;
    }
    return -1;
}

// The store has logged why; the user learns which calibration the failure cost.
bool notStored(const std::string& change) {
    LogPrintf("magnification table: %s: %s\n", change.c_str(), theProfile.GetPath().c_str());
    ui().MessageBox("The settings file " + theProfile.GetPath() + " did not take the change:\n" + change +
                        ".\nThe log says why.",
                    MB_OK | MB_ICONEXCLAMATION);
    // Returns false so that callers can hand its result back as their own.
    return false;
}

} // namespace

SettingsTable<DefaultMag> defaultMagTable() {
    return kDefaultMag;
}

namespace {
const SettingsRegistrar kRegistered("defaultMagTable", defaultMagTable);
} // namespace

bool SaveDefaultMag(double x, double y, const std::string& name, unsigned date) {
    if (saveSettings(defaultMagTable(), DefaultMag{x, y, name, date})) return true;
    return notStored("\"" + name + "\" was not made the default scale set");
}

void LoadDefaultMag(double* x, double* y, std::string* name, unsigned* date) {
    DefaultMag mag;
    // mag starts from DefaultMag's defaults before the table's rows are read into it.
    loadSettings(defaultMagTable(), mag);
    *x = mag.magx;
    *y = mag.magy;
    *name = mag.magname;
    *date = mag.magdate;
}

int GetMagCount() {
    // Gives the stored count as read straight from the file, not a recount of live sections.
    return theProfile.GetInt(kSettings, "nmags", 0);
}

bool AddMag(double x, double y, const std::string& name, unsigned date) {
    const CProfileSnapshot ini = theProfile.Snapshot();
    const int next = ini.GetInt(kSettings, "nextmag", 0);
    int slot = next;
    // A negative nmags counts as 0 here.
    int count = std::max(magCount(ini), 0) + 1;
    // Past the limit an entry would be written where no reader looks; a live section under
    // a damaged nextmag must not be written over either.
    if (next < 0 || next >= MAXMAGS || isLive(ini, next)) {
        slot = -1;
        int live = 0;
        // One pass counts the live sections and takes the first one that is not live. Example:
        // nextmag 500, mag7 the first removed section and 497 live ones give slot 7 and count 498.
        for (int n = 0; n < MAXMAGS; ++n) {
            if (isLive(ini, n))
                ++live;
            else if (slot < 0)
                slot = n;
        }
        if (slot < 0) {
            LogPrintf("magnification table: full (%i entries), \"%s\" not added\n", MAXMAGS, name.c_str());
            ui().MessageBox("The magnification table is full: it holds " + std::to_string(MAXMAGS) +
                                " scale sets.\nRemove one you no longer need, then add \"" + name +
                                "\" again.",
                            MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        // Counted afresh, so entries that were once written past the limit no longer count.
        count = live + 1;
    }

    const std::string section = sectionName(slot);
    const char* s = section.c_str();
    // valid after the fields: an entry whose fields did not all reach the file never becomes
    // live. A nextmag left behind costs nothing: the next addition finds its section live.
    const bool stored = theProfile.WriteDouble(s, "magx", x) && theProfile.WriteDouble(s, "magy", y) &&
                        theProfile.WriteStringStd(s, "magname", name) &&
                        theProfile.WriteUInt(s, "magdate", date) && theProfile.WriteInt(s, "valid", 1) &&
                        theProfile.WriteInt(kSettings, "nmags", count);
    // The && chain stops at the first write that fails, and nextmag is then left as it was.
    if (!stored) return notStored("the scale set \"" + name + "\" was not added to the table");
    // max keeps nextmag from going back when a lower section was reused: nextmag 500 with slot 7
    // stays 500, and nextmag 12 with slot 12 becomes 13.
    theProfile.WriteInt(kSettings, "nextmag", std::max(next, slot + 1));
    return true;
}

bool GetMag(int index, double* x, double* y, std::string* name, unsigned* date) {
    const CProfileSnapshot ini = theProfile.Snapshot();
    *name = "not found:";
    if (index >= magCount(ini))
        *name += "bad index >= nmags";
    else if (index >= MAXMAGS)
        *name += "bad index >= MAXMAGS";
    const int n = findSection(ini, index);
    if (n < 0) return false;
    MagEntry e = readEntry(ini, n);
    *x = e.magx;
    *y = e.magy;
    *name = std::move(e.magname);
    *date = e.magdate;
    return true;
}

bool RemoveMag(int index) {
    const CProfileSnapshot ini = theProfile.Snapshot();
    const int n = findSection(ini, index);
    // No entry at that position leaves nothing to remove, which counts as success.
    if (n < 0) return true;
    // The section keeps its fields and only valid turns 0. If that write fails, nmags is not
    // touched.
    const bool stored = theProfile.WriteInt(sectionName(n).c_str(), "valid", 0) &&
                        theProfile.WriteInt(kSettings, "nmags", magCount(ini) - 1);
    return stored ||
           notStored("the scale set \"" + readEntry(ini, n).magname + "\" was not removed from the table");
}

std::vector<MagEntry> GetMags() {
    const CProfileSnapshot ini = theProfile.Snapshot();
    std::vector<MagEntry> table;
    const int count = magCount(ini);
    // Stops at nmags entries or at the section limit, whichever comes first.
    for (int n = 0; n < MAXMAGS && int(table.size()) < count; ++n)
        if (isLive(ini, n)) table.push_back(readEntry(ini, n));
    return table;
}
