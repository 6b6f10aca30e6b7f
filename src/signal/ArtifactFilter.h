#pragma once
// The per-sample artifact filter: a sample below a low limit, above a high
// limit or equal to the invalid marker is skipped or replaced by the last valid
// value. One settings record serves every chart (the application context holds it); the
// count of consecutive rejections belongs to one run of the filter over a trace.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/framework/Ui.h"

struct ArtifactFilterSettings {
    // Actions: 0 mark invalid and skip, 1 repeat the last valid value, 2 test off.
    int32_t lowAction = 2;
    float lowLimit = 1e-5f;
    int32_t lowPercent = 0; // 1: the limit is a percentage of the last valid value
    int32_t highAction = 2;
    float highLimit = 300.0f;
    int32_t highPercent = 1;
    int32_t invalidAction = 0;
    double invalidValue = -1.0;
};

// 1: use the sample (its value may have been replaced); 0: skip it (value is
// now the invalid marker). Null settings use every sample. *rejectCount is the
// number of consecutive rejections so far; the third in a row passes.
int ArtifactFilterSample(const ArtifactFilterSettings* s, double* lastValid, double* value,
                         int32_t* rejectCount);

// The filter over one run of consecutive samples (a selection's statistics, a
// smoothing pass), with its own last valid value and count of rejections. A
// sample that passes every test untouched, the common case, is decided here
// inline; only the others go through ArtifactFilterSample.
class ArtifactFilterRun {
public:
    explicit ArtifactFilterRun(const ArtifactFilterSettings* s);

    // As ArtifactFilterSample with this run's state.
    int sample(double* value) {
        if (!passes(*value)) return ArtifactFilterSample(m_settings, &last, value, &rejectCount);
        passedUpTo(*value);
        return 1;
    }
    // True when the sample passes every test unchanged at this point of the run.
    bool passes(double v) const {
        if (m_percent) return passesPercent(v);
        return !(v < m_low) && !(v > m_high) && !(v == m_invalid);
    }
    // Limits that do not follow the last valid value: then passes() depends on
    // the sample alone, and lowLimit(), highLimit() and invalidMarker() give them
    // (off tests as -inf, +inf and NaN, which nothing fails).
    bool fixedLimits() const { return !m_percent; }
    double lowLimit() const { return m_low; }
    double highLimit() const { return m_high; }
    double invalidMarker() const { return m_invalid; }
    // After samples that all passed, the last of them.
    void passedUpTo(double v) {
        if (m_resetOnPass) rejectCount = 0;
        last = v;
    }

    double last = 0.0;
    int32_t rejectCount = 0;

private:
    bool passesPercent(double v) const;

    const ArtifactFilterSettings* m_settings;
    double m_low = -std::numeric_limits<double>::infinity();
    double m_high = std::numeric_limits<double>::infinity();
    double m_invalid = std::numeric_limits<double>::quiet_NaN();
    bool m_percent = false;
    // A passing sample clears the count unless every test is off in percent mode.
    bool m_resetOnPass = false;
};

// The "Artifact Filter" dialog's data: a copy of the record it edits.
class CArtifactFilterDlgData : public DialogData {
public:
    CArtifactFilterDlgData() = default;
    explicit CArtifactFilterDlgData(const ArtifactFilterSettings& current) : settings(current) {}
    ArtifactFilterSettings settings;
    std::optional<std::string> validate() const override;
};
// Runs the dialog on the record; OK copies the dialog's values back into it and answers true.
bool EditArtifactFilter(ArtifactFilterSettings& settings);
