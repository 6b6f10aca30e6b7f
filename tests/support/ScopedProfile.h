#pragma once
// Points the settings file at a fresh file in a temporary folder for the life of the
// object, and back to where it was afterwards.

#include <string>

#include "platform/profile/ProfileIni.h"
#include "support/TempDir.h"

class ScopedProfile {
public:
    ScopedProfile() : m_saved(theProfile.GetPath()) { theProfile.SetPath(m_dir.file("settings.ini")); }
    ~ScopedProfile() { theProfile.SetPath(m_saved); }
    ScopedProfile(const ScopedProfile&) = delete;
    ScopedProfile& operator=(const ScopedProfile&) = delete;
    // What the settings file holds now; empty when nothing was written.
    std::string text() const { return m_dir.read("settings.ini").value_or(""); }

private:
    TempDir m_dir;
    std::string m_saved;
};
