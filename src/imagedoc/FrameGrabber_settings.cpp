// The camera driver's settings: section "ueyeP", read at every camera start.

#include <cmath>

#include "imagedoc/FrameGrabber.h"
#include "platform/base/Log.h"
#include "platform/profile/SettingsRegistry.h"

namespace {
// Every key in the table below is in this one section.
constexpr const char* kSection = "ueyeP";
} // namespace

SettingsTable<UeyeSettings> ueyeSettingsTable() {
    using U = UeyeSettings;
    // Each row ties a key to a UeyeSettings member; loading, saving all rows and saving chosen
    // rows in this file all take this one table.
    static constexpr SettingEntry<UeyeSettings> kTable[] = {
        {kSection, "whitelevel", &U::whitelevel},
        {kSection, "blacklevel", &U::blacklevel},
        {kSection, "gain", &U::gain},
        {kSection, "DualMonitor", &U::DualMonitor},
        {kSection, "InputChannel", &U::InputChannel},
        {kSection, "grabLeft", &U::grabLeft},
        {kSection, "grabTop", &U::grabTop},
        {kSection, "grabwidth", &U::grabwidth},
        {kSection, "grabHeight", &U::grabHeight},
        {kSection, "IPstepx", &U::IPstepx},
        {kSection, "IPstepy", &U::IPstepy},
        {kSection, "zoomx", &U::zoomx},
        {kSection, "zoomy", &U::zoomy},
        {kSection, "CameraType", &U::CameraType},
        {kSection, "ShowErrors", &U::ShowErrors},
        {kSection, "grabcolour", &U::grabcolour},
        {kSection, "flashduration", &U::flashduration},
        {kSection, "redlevel", &U::redlevel},
        {kSection, "greenlevel", &U::greenlevel},
        {kSection, "bluelevel", &U::bluelevel},
        {kSection, "binning", &U::binning},
        {kSection, "grabfullsize", &U::grabfullsize},
        {kSection, "grabfixedpixelsz", &U::grabfixedpixelsz},
        {kSection, "usergrabwidth", &U::usergrabwidth},
        {kSection, "usergrabHeight", &U::usergrabHeight},
        {kSection, "bouncecount2", &U::bouncecount2},
        {kSection, "exposure", &U::exposure},
        {kSection, "gainboost", &U::gainboost},
        {kSection, "gamma", &U::gamma},
        {kSection, "fps", &U::fps},
        {kSection, "LUTorg", &U::LUTorg},
        {kSection, "LUTenabled", &U::LUTenabled},
        {kSection, "nostrobe", &U::nostrobe},
        {kSection, "pixclk", &U::pixclk},
        {kSection, "softtrigger", &U::softtrigger},
        {kSection, "disabletrigger", &U::disabletrigger},
        {kSection, "flessEN", &U::flessEN},
        {kSection, "flessh", &U::flessh},
        {kSection, "flessfps", &U::flessfps},
        {kSection, "flessx", &U::flessx},
        // Written only when the user changes it (fgSetExpTracksFlash), so -1 stays in a file.
        {kSection, "usrexptracksflash", &U::usrexptracksflash, SettingRule::savedAlone},
    };
    // The array is static, so the table returned still refers to live storage after the call.
    return kTable;
}

namespace {
// A namespace-scope object, built during static initialisation, that hands the table function to
// the registrar under this name.
const SettingsRegistrar kRegistered("ueyeSettingsTable", ueyeSettingsTable);
} // namespace

void CFrameGrabber::fgLoadSettings() {
    // The defaults handed to loadSettings are a default UeyeSettings except for camera type, error
    // display, colour and flash time, for which the current values serve as defaults.
    UeyeSettings defaults;
    defaults.CameraType = m_s.CameraType;
    defaults.ShowErrors = m_s.ShowErrors;
    defaults.grabcolour = m_s.grabcolour;
    defaults.flashduration = m_s.flashduration;
    loadSettings(ueyeSettingsTable(), m_s, defaults);
    // A rate that is not positive and finite falls back to the default rate, the same test
    // fgSetFps makes; a 0 or NaN read from the file is replaced.
    if (!(m_s.fps > 0.0) || !std::isfinite(m_s.fps)) {
        LogPrintf("ueyeP fps %f refused\n", m_s.fps);
        m_s.fps = defaults.fps;
    }
    // Kept in tens of per mille: the level is read back as ten times this.
    if (m_s.whitelevel < 0 || m_s.whitelevel > 100) {
        LogPrintf("ueyeP whitelevel %i refused\n", m_s.whitelevel);
        // So a level of 150 or -1 read from the file gives way to the default.
        m_s.whitelevel = defaults.whitelevel;
    }
}

void CFrameGrabber::fgSaveSettings() const {
    saveSettings(ueyeSettingsTable(), m_s);
}

void CFrameGrabber::fgSetExpTracksFlash(bool on) {
    // Any value stored before, including -1 from a file, becomes 0 or 1, and only this row is
    // written.
    m_s.usrexptracksflash = on ? 1 : 0;
    // The one key written at once: fgSaveSettings never writes it.
    saveSettingRows(ueyeSettingsTable(), m_s, {&UeyeSettings::usrexptracksflash});
}
