#pragma once
// The dialogs of the image document's pixel commands and the settings they keep: the
// filter window size, the custom 3 x 3 filter, the threshold level with its red preview,
// and brightness/contrast, which changes the pixels live while its sliders move.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "imagecore/DisplayContrast.h"
#include "imagecore/Kernels_CapillaryFind.h"
#include "imagedoc/BrightnessDlg.h"
#include "platform/framework/Geometry.h"
#include "platform/framework/Ui.h"
#include "platform/profile/SettingsTable.h"
#include "shell/res/commands.h"

class CZZimage;

// Section "ProcessingArgs": the custom 3 x 3 filter, its weights row by row, the scaling
// factor and the offset.
struct CustomFilterSettings {
    int custom0 = 0, custom1 = 0, custom2 = 0, custom3 = 0, custom4 = 0, custom5 = 0, custom6 = 0,
        custom7 = 0, custom8 = 0;
    double customfactor = 1.0;
    int customoffset = 0;

    // The weights in the kernel's order.
    std::array<int32_t, 9> weights() const;

    bool operator==(const CustomFilterSettings&) const = default;
};
// The weights' members, row by row.
inline constexpr int CustomFilterSettings::*kCustomWeights[9] = {
    &CustomFilterSettings::custom0, &CustomFilterSettings::custom1, &CustomFilterSettings::custom2,
    &CustomFilterSettings::custom3, &CustomFilterSettings::custom4, &CustomFilterSettings::custom5,
    &CustomFilterSettings::custom6, &CustomFilterSettings::custom7, &CustomFilterSettings::custom8};

// Sections "WINDOWSZ", "ProcessingArgs", "settings", "blur" and "minima": what the
// processing commands propose and write back after the user answered. The custom filter's
// values are its base, which the Custom filter dialog edits as a whole.
struct ProcessingSettings : CustomFilterSettings {
    int wlpf = 5;  // low-pass window
    int whpf = 51; // high-pass window
    int wsml = 5;  // sum-modified-Laplacian window
    int simpleimagethreshold = 128;
    // The prompts keep what the user typed, as text.
    std::string blurSigma = "1.0";
    std::string minimaThreshold = "128";
    std::string minimaWidth = "50";
    std::string minimaHeight = "50";
    std::string minimaTolerance = "50";

    bool operator==(const ProcessingSettings&) const = default;
};
SettingsTable<ProcessingSettings> processingSettingsTable();

// Dialog 8082 "Filter Window Size": one window size, 3 to 199.
class CFilterWindowDlg : public DialogData {
public:
    static constexpr unsigned kDialogId = IDD_FILTER_WINDOW;
    static constexpr int32_t kMinSize = 3;
    static constexpr int32_t kMaxSize = 199;

    int32_t m_size = 5; // edit 4423

    std::optional<std::string> validate() const override;
};

// Dialog 8019 "Custom filter": nine weights row by row, a scaling factor and an offset.
class CCustomFilterDlg : public DialogData {
public:
    static constexpr unsigned kDialogId = IDD_CUSTOM_FILTER;

    // Weights: edits 4122, 4133, 4136 / 4137, 4138, 4139 / 4140, 4141, 4142; edit 4123
    // "scaling factor", edit 4124 "offset".
    CustomFilterSettings m_filter;
};

// Dialog 8071 "Level": a level from 0 to a maximum on an upside-down slider, previewed by
// painting every display colour below it red.
class CLevelDlg : public DialogData {
public:
    static constexpr unsigned kDialogId = IDD_LEVEL;

    int32_t m_level = 128;   // edit 4122; a typed value is taken only on OK
    int32_t m_maximum = 255; // the slider's top
    InvertedSlider m_slider; // slider 4343
    CZZimage* m_image = nullptr;
    DisplayContrast m_contrast;     // how m_image shows, for the colours the preview restores
    std::function<void()> m_redraw; // the owner view, after each change

    // The slider's range and position and the first preview.
    void Init();
    // The slider moved: it sets the level and the edit, and the preview follows.
    void OnSliderMoved(int32_t position);
    // Leaving the edit puts the slider back at the level held.
    void OnEditKillFocus();

    std::optional<std::string> validate() const override;

private:
    // Entries below level red; those no longer below it back to their display colour.
    void preview(int32_t level);
    int32_t m_previewed = 0;
};

// Dialog 8012 (no caption): contrast and brightness sliders that refill the target's ROI
// from the source and apply gain and offset on every move.
class CBrightContrastDlg : public DialogData {
public:
    static constexpr unsigned kDialogId = IDD_BRIGHT_CONTRAST;
    static constexpr int32_t kContrastMax = 40, kContrastTick = 4, kContrastStart = 20;
    static constexpr int32_t kBrightnessMax = 256, kBrightnessTick = 25;

    const CZZimage* m_source = nullptr; // the backup the sliders start from each time
    CZZimage* m_target = nullptr;       // the document's image
    CRect m_roi;                        // empty: the whole image
    std::function<void()> m_redraw;     // the owner view, at once

    int32_t m_contrast = kContrastStart; // slider 4079
    int32_t m_brightness = 0;            // slider 4035
    double m_mean = 0.0;
    uint8_t m_min = 0, m_max = 0;
    double m_gain = 1.0;
    double m_offset = 0.0;

    // Measures the source's ROI and puts the brightness slider at 256 - mean.
    void Init();
    // Either slider moved: new gain and offset, the target refilled and changed.
    void OnSliderMoved();
    // 10^((40 - position) x 0.05) x 0.1: 10 at the top of the range, 1 in the middle, 0.1 at the bottom.
    static double GainFor(int32_t contrastPosition);
};

// Dialog 8056 "Processing Parameters": the preprocessing windows and the accepted area of
// capillary finding. The method is not shown.
class CProcessingParametersDlg : public DialogData {
public:
    static constexpr unsigned kDialogId = IDD_PROCESSING_PARAMETERS;
    enum : int {
        IDC_W1 = 4045,
        IDC_W2 = 4046,
        IDC_W3 = 4047,
        IDC_W4 = 4048,
        IDC_UMIN = 4248,
        IDC_UMAX = 4240
    };

    // "window 1" to "window 4" (uw1, uw2, w3, w4), "minimum capillary area (pixels)" (umin),
    // "maximum capillary area (pixels)" (umax).
    CapillaryFindArgs m_args;
};
