#pragma once
// The two "Functional Capillary Flow" dialogs: the FCF document's threshold and gain
// (8028, also used by Speed by rms) and the per-pixel spectrum parameters of the flux
// maps (8027).

#include <cstdint>
#include <optional>
#include <string>

#include "platform/framework/Ui.h"

class CFcfParametersDlg : public DialogData {
public:
    enum { IDD = 8028 };
    static constexpr const char* kThresholdLabel =
        "Threshold level.  Set a noise level to prevent high flow artifacts for background tissue.";
    static constexpr const char* kGainLabel =
        "Gain factor to improve image.  It does not change the data or FCF or FCD results.";

    double m_threshold = 5.0;
    double m_gain = 64.0;
    bool m_autoThreshold = true; // "Auto threshold"
    bool m_autoGain = true;      // "Auto Gain"

    // Both numbers finite: a threshold or gain of "inf" would be written to the settings.
    std::optional<std::string> validate() const override;
};

class CFcfSpectrumDlg : public DialogData {
public:
    enum { IDD = 8027 };
    static constexpr const char* kPointsLabel =
        "Number of FFT points. Must be a Power of 4.  First n*2 images are used.";
    static constexpr const char* kThresholdLabel =
        "Movement level threshold, to seperate background from vessels.";
    static constexpr const char* kLowLabel =
        "Low frequency cutoff.  To remove slow movements.  In number of FFT bins. i.e. fps/(2n) ";
    static constexpr const char* kHighLabel =
        "Hgh frequency cutoff.  To remove unwanted fast movements.  In number of FFT bins.";
    static constexpr int32_t kMinPoints = 4, kMaxPoints = 256; // and a power of 4
    static constexpr int32_t kMinBin = 1, kMaxBin = 256;
    static constexpr double kMinThreshold = 0.0, kMaxThreshold = 10.0;

    int32_t m_points = 16;
    double m_threshold = 0.1;
    int32_t m_lowCutoff = 1;
    int32_t m_highCutoff = 16;

    std::optional<std::string> validate() const override;
    // The FFT-points edit lost the focus: a high cut-off above the points comes down to
    // them. True when it changed (the dialog shows the fields again).
    bool pointsChanged();
};
