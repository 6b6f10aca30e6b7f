/*
 * Keeps the live view's settings as constant row tables. Each table is handed out by its accessor
 * and registered under that accessor's name at static initialisation. The file also formats the
 * status readouts, the timed-series numbering and the pixel-clock prompt. FrameRateReadout
 * remembers the time and frame count of its last readout, so update and restart must be given the
 * same frames-drawn counter.
 */
#include "imagedoc/LiveViewLogic.h"

#include <cstdio>

#include "platform/profile/SettingsRegistry.h"

namespace {

constexpr SettingEntry<LiveViewSettings> kWindowRows[] = {
    {"fgdoc", "wright", &LiveViewSettings::wright},
    {"fgdoc", "wbottom", &LiveViewSettings::wbottom},
};
constexpr SettingEntry<LiveViewSettings> kZoomRows[] = {
    {"fgdoc", "zoomx", &LiveViewSettings::zoomx},
    {"fgdoc", "zoomy", &LiveViewSettings::zoomy},
};
// grabchkmsecs carries the readOnly rule and dograbchk does not, since Set pixel clock writes
// dograbchk.
constexpr SettingEntry<LiveViewSettings> kGrabCheckRows[] = {
    {"fgdoc", "dograbchk", &LiveViewSettings::dograbchk},
    {"fgdoc", "grabchkmsecs", &LiveViewSettings::grabchkmsecs, SettingRule::readOnly},
};
constexpr SettingEntry<CameraDlgPlace> kFlashControlPlace[] = {
    {"flashcontroldlg", "left", &CameraDlgPlace::left},
    {"flashcontroldlg", "top", &CameraDlgPlace::top},
};

} // namespace

SettingsTable<LiveViewSettings> liveViewWindowTable() {
    return kWindowRows;
}
SettingsTable<LiveViewSettings> liveViewZoomTable() {
    return kZoomRows;
}
SettingsTable<LiveViewSettings> liveViewGrabCheckTable() {
    return kGrabCheckRows;
}
SettingsTable<CameraDlgPlace> flashControlDlgPlaceTable() {
    return kFlashControlPlace;
}

namespace {
const SettingsRegistrar kWindowRegistered("liveViewWindowTable", liveViewWindowTable);
const SettingsRegistrar kZoomRegistered("liveViewZoomTable", liveViewZoomTable);
const SettingsRegistrar kGrabCheckRegistered("liveViewGrabCheckTable", liveViewGrabCheckTable);
// Only this registration passes a default value, the dialog's starting place.
const SettingsRegistrar kFlashControlPlaceRegistered("flashControlDlgPlaceTable", flashControlDlgPlaceTable,
                                                     kFlashControlDlgPlace);
} // namespace

std::optional<std::string> FrameRateReadout::update(double nowSeconds, int32_t framesDrawn) {
    // Equal times would divide by zero, so no readout is made and the stored time and count stay
    // as they were.
    if (nowSeconds == m_lastTime) return std::nullopt;
    char text[64];
    std::snprintf(text, sizeof text, "fps=%3.1f",
                  double(framesDrawn - m_lastFrames) / (nowSeconds - m_lastTime));
    m_lastTime = nowSeconds;
    m_lastFrames = framesDrawn;
    return std::string(text);
}

void FrameRateReadout::restart(double nowSeconds) {
    m_lastTime = nowSeconds;
    m_lastFrames = 0;
}

std::string liveTimeStatus(int64_t secondsSinceStart) {
    char text[64];
    // Example: 125 seconds gives 02:05. %02i is only a minimum width, so 100 minutes or more shows
    // three digits.
    std::snprintf(text, sizeof text, "%02i:%02i", int(secondsSinceStart / 60), int(secondsSinceStart % 60));
    return text;
}

bool TimedSeries::toggle() {
    if (m_running) {
        m_running = false;
        return false;
    }
    m_running = true;
    // The next number is 1, not 0, because the starting command saves image 0 itself.
    m_next = 1;
    return true;
}

int32_t TimedSeries::tick(int32_t count, bool* finished) {
    // Example with count 3: the ticks return 1 and then 2, and the second one sets finished and
    // stops the series.
    const int32_t number = m_next++;
    *finished = m_next >= count;
    if (*finished) m_running = false;
    return number;
}

std::string pixelClockPrompt(int32_t minimum, int32_t maximum, int32_t increment) {
    char text[256];
    std::snprintf(
        text, sizeof text,
        "Set Pixel Clock (MHz)\n\nUse a lower value\nmin clk = %i MHz\nmax clk = %i MHz\ninc = %i MHz",
        minimum, maximum, increment);
    return text;
}
