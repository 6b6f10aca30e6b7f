#pragma once
// What the live view computes without a screen: its settings (section "fgdoc" for the
// window and zoom, "flashcontroldlg" for the auto-brightness dialog's place), the frame-rate
// and running-time readouts, and the numbering of a timed series.

#include <cstdint>
#include <optional>
#include <string>

#include "imagedoc/BrightnessDlg.h"
#include "platform/profile/SettingsTable.h"

// Section "fgdoc": the live window's client size and zoom, and the grab check.
struct LiveViewSettings {
    int wright = 0;  // client width; missing: the grab width
    int wbottom = 0; // client height; missing: the grab height
    int zoomx = 1;   // zoom numerator
    int zoomy = 1;   // zoom denominator
    int dograbchk = 1;
    int grabchkmsecs = 5000;

    bool operator==(const LiveViewSettings&) const = default;
};
// The window rows (written when live display stops) and the zoom rows (also written by the
// zoom commands).
SettingsTable<LiveViewSettings> liveViewWindowTable();
SettingsTable<LiveViewSettings> liveViewZoomTable();
// dograbchk and grabchkmsecs: read at each start; Set pixel clock writes dograbchk.
SettingsTable<LiveViewSettings> liveViewGrabCheckTable();

// The auto-brightness dialog's place; its show flag is not kept.
inline constexpr CameraDlgPlace kFlashControlDlgPlace{0, 570, 100};
SettingsTable<CameraDlgPlace> flashControlDlgPlaceTable();

// Status line 4: the display rate between two readouts. Program-wide in the view; a start
// that counts the frames drawn from 0 again restarts it, so the first readout after it is
// the rate since the start, not a negative one against the count before.
class FrameRateReadout {
public:
    // nullopt while the time has not moved since the last readout.
    std::optional<std::string> update(double nowSeconds, int32_t framesDrawn);
    // The frames drawn count from 0 again at nowSeconds.
    void restart(double nowSeconds);

private:
    double m_lastTime = 0.0;
    int32_t m_lastFrames = 0;
};

// Status line 8: "%02i:%02i", whole minutes and remaining seconds since the live start.
std::string liveTimeStatus(int64_t secondsSinceStart);

// The numbering of a timed series: the first image (number 0) is saved at once by the
// command that starts it, the timer saves 1 .. count - 1.
class TimedSeries {
public:
    bool running() const { return m_running; }
    int32_t next() const { return m_next; }
    // Starts a series (next image 1) or stops the one running; true when it started.
    bool toggle();
    // The number of the image to save at this tick, and whether the series ends with it.
    int32_t tick(int32_t count, bool* finished);
    void stop() { m_running = false; }

private:
    bool m_running = false;
    int32_t m_next = 1;
};

// The prompt of Set pixel clock.
std::string pixelClockPrompt(int32_t minimum, int32_t maximum, int32_t increment);
