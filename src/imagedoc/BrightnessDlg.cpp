/*
 * The Brightness dialog's logic, plus the settings tables for the camera dialogs' places and the
 * flash slider's range. The slider is inverted: its position is the maximum minus the duration.
 * Each slider move goes to the driver first. The duration the driver then reports goes to the
 * label and, through SetFlash, to the flash controller. OnTimer compares the driver's duration and
 * the controller's on flag with what the dialog shows.
 */
#include "imagedoc/BrightnessDlg.h"

#include <algorithm>

#include "imagedoc/FrameGrabber.h"
#include "platform/base/Log.h"
#include "platform/profile/SettingsRegistry.h"

namespace {

constexpr SettingEntry<CameraDlgPlace> kVideoPlace[] = {
    {"fgip", "show", &CameraDlgPlace::show},
    {"fgip", "left", &CameraDlgPlace::left},
    {"fgip", "top", &CameraDlgPlace::top},
};

constexpr SettingEntry<CameraDlgPlace> kBrightnessPlace[] = {
    {"fgip1", "show", &CameraDlgPlace::show},
    {"fgip1", "left", &CameraDlgPlace::left},
    {"fgip1", "top", &CameraDlgPlace::top},
};

// Marked read-only, so flashrange is read from the file but never written back.
constexpr SettingEntry<FlashSliderSettings> kFlashSlider[] = {
    {"fgip", "flashrange", &FlashSliderSettings::flashrange, SettingRule::readOnly},
};

} // namespace

SettingsTable<CameraDlgPlace> videoDlgPlaceTable() {
    return kVideoPlace;
}
SettingsTable<CameraDlgPlace> brightnessDlgPlaceTable() {
    return kBrightnessPlace;
}
SettingsTable<FlashSliderSettings> flashSliderSettingsTable() {
    return kFlashSlider;
}

namespace {
const SettingsRegistrar kVideoPlaceRegistered("videoDlgPlaceTable", videoDlgPlaceTable, kVideoDlgPlace);
const SettingsRegistrar kBrightnessPlaceRegistered("brightnessDlgPlaceTable", brightnessDlgPlaceTable,
                                                   kBrightnessDlgPlace);
const SettingsRegistrar kFlashSliderRegistered("flashSliderSettingsTable", flashSliderSettingsTable);
} // namespace

void InvertedSlider::setRange(int32_t max, int32_t tickFrequency) {
    maximum = max;
    tick = tickFrequency;
    // Keeps the position inside the new range; a negative maximum gives 0..0.
    position = std::clamp(position, 0, std::max(maximum, 0));
}

void InvertedSlider::show(int32_t value) {
    // 64 bits: a value from a settings file may be anything.
    position = int32_t(std::clamp<int64_t>(int64_t(maximum) - value, 0, std::max(maximum, 0)));
}

CBrightnessDlg::CBrightnessDlg(CFrameGrabber& camera, CAutoFlashControl& control)
    : m_camera(camera), m_control(control) {}

bool CBrightnessDlg::OnInitDialog() {
    InitControls();
    m_auto = m_control.on != 0;
    return true;
}

void CBrightnessDlg::InitControls() {
    FlashSliderSettings s;
    loadSettings(flashSliderSettingsTable(), s);
    LogPrintf("fgip flashrange=%i us\n", s.flashrange);
    // Ticks every tenth of the range, e.g. every 500 for 5000.
    m_flash.setRange(s.flashrange, s.flashrange / 10);
    const int32_t us = m_camera.fgGetFlashDuration();
    m_flash.show(us);
    m_flashText = std::to_string(us);
    // m_shownFlash remembers what the label shows, so OnTimer can spot a duration changed
    // elsewhere.
    m_shownFlash = us;
}

void CBrightnessDlg::SetFlashPosition(int32_t us) {
    m_flash.show(us);
    m_flashText = std::to_string(us);
    m_shownFlash = us;
}

void CBrightnessDlg::RefreshFlash() {
    const int32_t us = m_camera.fgGetFlashDuration();
    m_control.SetFlash(us);
    SetFlashPosition(us);
}

bool CBrightnessDlg::OnVScroll(int id, int32_t position) {
    if (id != IDC_FLASH) return false;
    m_flash.position = position;
    m_camera.fgSetFlash(m_flash.valueAt(position), true);
    // The label and the controller take the duration the driver reports back, not the slider's
    // value. m_shownFlash is not updated here, so a differing report is shown again on the next
    // tick.
    const int32_t us = m_camera.fgGetFlashDuration();
    m_flashText = std::to_string(us);
    m_control.SetFlash(us);
    return true;
}

void CBrightnessDlg::OnAuto(bool on) {
    m_auto = on ? 1 : 0;
    m_control.on = m_auto;
    // Init runs whether the box is turned on or off, resetting the flash to its start value and
    // the coefficient for the camera's current rate.
    m_control.Init(m_camera.fgGetFps());
}

bool CBrightnessDlg::OnTimer() {
    bool changed = false;
    if (const int32_t us = m_camera.fgGetFlashDuration(); us != m_shownFlash) {
        SetFlashPosition(us);
        changed = true;
    }
    // The box follows the controller's on flag when it changes elsewhere.
    if ((m_control.on != 0) != (m_auto != 0)) {
        m_auto = m_control.on != 0;
        changed = true;
    }
    return changed;
}
