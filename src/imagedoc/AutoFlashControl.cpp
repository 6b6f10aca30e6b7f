#include "imagedoc/AutoFlashControl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "imagecore/ZZimage.h"
#include "platform/profile/SettingsRegistry.h"

CAutoFlashControl theFlashControl;

namespace {
constexpr const char* kSection = "autoflashcontrol";
constexpr int32_t kStartFlashUs = 500;

// The rows setting as a row count: truncated, 8 below 1; kept where the measure's row
// step (count + 1) cannot overflow.
int32_t rowCount(double rows) {
    if (!(rows >= 1.0)) return 8;
    return int32_t(std::min(rows, 2147483646.0));
}
} // namespace

SettingsTable<CAutoFlashControl> CAutoFlashControl::settingsTable() {
    static constexpr SettingEntry<CAutoFlashControl> kTable[] = {
        {kSection, "ROI3", &CAutoFlashControl::rows},
        {kSection, "flashon", &CAutoFlashControl::on},
        {kSection, "brighttarget3", &CAutoFlashControl::target},
        {kSection, "gooderr", &CAutoFlashControl::goodError},
        {kSection, "notissue", &CAutoFlashControl::noTissue},
        {kSection, "flashmin", &CAutoFlashControl::flashMin},
        {kSection, "flashmax", &CAutoFlashControl::flashMax},
        {kSection, "flashrc3", &CAutoFlashControl::timeConstant},
        {kSection, "flashgain3", &CAutoFlashControl::gain},
    };
    return kTable;
}

namespace {
const SettingsRegistrar kRegistered("CAutoFlashControl::settingsTable", &CAutoFlashControl::settingsTable, {},
                                    &theFlashControl);
} // namespace

void CAutoFlashControl::LoadSettings() {
    loadSettings(settingsTable(), *this);
}

void CAutoFlashControl::SaveSettings() const {
    saveSettings(settingsTable(), *this);
}

void CAutoFlashControl::Init(double fps) {
    rect = CRect();
    flash = kStartFlashUs;
    if (lastGood == 0) lastGood = kStartFlashUs;
    coefficient = 1.0 - std::exp(-1.0 / (fps * timeConstant));
}

void CAutoFlashControl::Measure(const CZZimage* image) {
    if (image == nullptr || !on) return;
    const int32_t b = image->meanbrightness(rowCount(rows));
    if (b >= 0) brightness = b;
}

int32_t CAutoFlashControl::Step() {
    if (!on) return flash;
    if (lastGood > flashMax) lastGood = flashMax / 2;
    if (brightness < noTissue) {
        flash = lastGood;
        return flash;
    }
    const int64_t error = int64_t(target) - brightness;
    if (std::abs(error) < goodError) lastGood = flash;
    // Outside the allowed range (or no number at all) the last good flash is taken, not the limit.
    const double next = std::trunc(coefficient * gain * double(error) + flash);
    if (next >= flashMin && next <= flashMax)
        flash = int32_t(next);
    else if (lastGood >= flashMin && lastGood <= flashMax)
        flash = lastGood;
    else
        // A last good flash set from outside the range (0 from a fresh camera) would hold the
        // loop there for ever: it starts again from where Init starts it.
        flash = std::clamp(kStartFlashUs, flashMin, std::max(flashMin, flashMax));
    return flash;
}

void CAutoFlashControl::Update(const CZZimage* image) {
    Measure(image);
    Step();
}

void CAutoFlashControl::SetFlash(int32_t us) {
    flash = lastGood = us;
}
