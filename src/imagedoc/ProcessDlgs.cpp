/*
 * Holds the profile table that ties each ProcessingSettings member to a section and key,
 * registered by name at start-up, and the logic of the processing dialogs. The window-size and
 * level dialogs check their ranges on OK. The level dialog previews by rewriting the image's
 * display palette. The brightness and contrast dialog recomputes gain and offset on every slider
 * move and refills the target from its source before applying them.
 */
#include "imagedoc/ProcessDlgs.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "imagecore/ZZimage.h"
#include "platform/profile/SettingsRegistry.h"

namespace {

using P = ProcessingSettings;

// Each row gives a section, a key and the member it reads and writes.
constexpr SettingEntry<ProcessingSettings> kProcessing[] = {
    {"WINDOWSZ", "wlpf", &P::wlpf},
    {"WINDOWSZ", "whpf", &P::whpf},
    {"WINDOWSZ", "wsml", &P::wsml},
    {"ProcessingArgs", "custom0", &P::custom0},
    {"ProcessingArgs", "custom1", &P::custom1},
    {"ProcessingArgs", "custom2", &P::custom2},
    {"ProcessingArgs", "custom3", &P::custom3},
    {"ProcessingArgs", "custom4", &P::custom4},
    {"ProcessingArgs", "custom5", &P::custom5},
    {"ProcessingArgs", "custom6", &P::custom6},
    {"ProcessingArgs", "custom7", &P::custom7},
    {"ProcessingArgs", "custom8", &P::custom8},
    {"ProcessingArgs", "customfactor", &P::customfactor},
    {"ProcessingArgs", "customoffset", &P::customoffset},
    {"settings", "simpleimagethreshold", &P::simpleimagethreshold},
    {"blur", "sigma", &P::blurSigma},
    {"minima", "threshold", &P::minimaThreshold},
    {"minima", "width", &P::minimaWidth},
    {"minima", "height", &P::minimaHeight},
    {"minima", "tolerance", &P::minimaTolerance},
};

} // namespace

SettingsTable<ProcessingSettings> processingSettingsTable() {
    return kProcessing;
}

namespace {
// Makes the table findable under this name once static initialisation has run.
const SettingsRegistrar kRegistered("processingSettingsTable", processingSettingsTable);
} // namespace

std::optional<std::string> CFilterWindowDlg::validate() const {
    // Both limits are included, so 3 and 199 pass.
    if (m_size < kMinSize || m_size > kMaxSize)
        return "Please enter an integer between " + std::to_string(kMinSize) + " and " +
               std::to_string(kMaxSize) + ".";
    return std::nullopt;
}

std::array<int32_t, 9> CustomFilterSettings::weights() const {
    std::array<int32_t, 9> out{};
    // Reads through the member pointers in kCustomWeights order, so out[4] is custom4, the centre.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = this->*kCustomWeights[i];
    return out;
}

void CLevelDlg::Init() {
    m_slider.setRange(m_maximum, m_maximum / 10);
    m_slider.show(m_level);
    // With nothing previewed yet, the first preview only reddens entries.
    m_previewed = 0;
    preview(m_level);
}

void CLevelDlg::OnSliderMoved(int32_t position) {
    // A negative maximum clamps every position to 0.
    m_slider.position = std::clamp(position, 0, std::max(m_maximum, 0));
    m_level = m_slider.valueAt(m_slider.position);
    preview(m_level);
}

void CLevelDlg::OnEditKillFocus() {
    m_slider.show(m_level);
}

std::optional<std::string> CLevelDlg::validate() const {
    if (m_level < 0 || m_level > m_maximum)
        return "Please enter an integer between 0 and " + std::to_string(m_maximum) + ".";
    return std::nullopt;
}

void CLevelDlg::preview(int32_t level) {
    // Grey display palettes have 256 entries. Going from 100 down to 60 restores entries 60 to 99
    // and reddens 0 to 59; going back up, the first loop runs no times.
    level = std::clamp(level, 0, 256);
    if (m_image != nullptr && m_image->colourMode() == ZZ_GREY) {
        // A missing display header is built first so the preview has entries to paint.
        if (m_image->displayHeader() == nullptr) m_image->setpalette(-1, m_contrast);
        BITMAPINFO* shown = m_image->displayHeader();
        const std::unique_ptr<BITMAPINFO> display = m_image->makebitmapinfo(m_contrast);
        if (shown != nullptr && display != nullptr) {
            for (int32_t i = level; i < m_previewed; ++i)
                shown->bmiColors[i] = display->bmiColors[i];
            for (int32_t i = 0; i < level; ++i)
                shown->bmiColors[i].rgbRed = 255;
        }
    }
    // The level is recorded even when nothing was painted.
    m_previewed = level;
    if (m_redraw) m_redraw();
}

void CBrightContrastDlg::Init() {
    if (m_source != nullptr) m_source->statsROI(m_roi, &m_mean, &m_min, &m_max);
    m_contrast = kContrastStart;
    // At the starting contrast, gain is 1, and this brightness makes the brightness term 0. The
    // first move therefore starts from the unchanged image.
    m_brightness = std::clamp(int32_t(256.0 - m_mean), 0, kBrightnessMax);
    m_gain = 1.0;
    m_offset = 0.0;
}

double CBrightContrastDlg::GainFor(int32_t contrastPosition) {
    // Position 30 gives 10^0.5 x 0.1, about 0.316; position 20 gives exactly 1.
    return std::pow(10.0, (kContrastMax - contrastPosition) * 0.05) * 0.1;
}

void CBrightContrastDlg::OnSliderMoved() {
    m_contrast = std::clamp(m_contrast, 0, kContrastMax);
    m_brightness = std::clamp(m_brightness, 0, kBrightnessMax);
    m_gain = GainFor(m_contrast);
    const double brightness = (256 - m_brightness) - m_mean;
    // The offset keeps the mean fixed under any gain, and brightness then shifts it. For a mean of
    // 100 and a slider at 136, brightness is 20, so the mean maps to 120.
    m_offset = (1.0 - m_gain) * m_mean + brightness;
    if (m_source != nullptr && m_target != nullptr) {
        // Refilling from the source each time stops gains from compounding across moves.
        m_target->copyROI(m_source, &m_roi);
        m_target->gainoffsetROI(m_roi, m_gain, m_offset);
    }
    if (m_redraw) m_redraw();
}
