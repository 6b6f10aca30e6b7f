// The synthetic camera's settings: the table, loading, and bringing values into range.

#include <cmath>
#include <cstdlib>

#include "platform/base/Log.h"
#include "platform/camera/SyntheticScene.h"
#include "platform/profile/SettingsRegistry.h"

namespace camera {

namespace {

constexpr const char* kSection = "synthetic camera";

constexpr SettingEntry<SyntheticCameraSettings> kSettings[] = {
    {kSection, "enabled", &SyntheticCameraSettings::enabled},
    {kSection, "width", &SyntheticCameraSettings::width},
    {kSection, "height", &SyntheticCameraSettings::height},
    {kSection, "fps", &SyntheticCameraSettings::fps},
    {kSection, "seed", &SyntheticCameraSettings::seed},
    {kSection, "loops", &SyntheticCameraSettings::loops},
    {kSection, "cell speeds", &SyntheticCameraSettings::cellSpeeds},
    {kSection, "flow pattern", &SyntheticCameraSettings::flowPattern},
    {kSection, "noise", &SyntheticCameraSettings::noise},
    {kSection, "jitter", &SyntheticCameraSettings::jitter},
    {kSection, "in focus", &SyntheticCameraSettings::inFocus},
    {kSection, "focus", &SyntheticCameraSettings::focus},
    {kSection, "depth of field", &SyntheticCameraSettings::depthOfField},
};

// Leaves an in-range value as it is; otherwise the nearer bound replaces it and is logged. The
// high bound is used only when the value is above it, so a width of 10000 becomes 8192 and one of
// 10 becomes 64.
template <class T> void clampSetting(T& value, T low, T high, const char* key) {
    // NaN fails both comparisons and takes the low end.
    if (value >= low && value <= high) return;
    const T fixed = value > high ? high : low;
    LogPrintf("synthetic camera: %s out of range, %g used\n", key, double(fixed));
    value = fixed;
}

} // namespace

SettingsTable<SyntheticCameraSettings> syntheticCameraSettingsTable() {
    return kSettings;
}

namespace {
// Hands the table to SettingsRegistrar under this name while the file's statics are initialised.
const SettingsRegistrar kRegistered("camera::syntheticCameraSettingsTable", syntheticCameraSettingsTable);
} // namespace

SyntheticCameraSettings loadSyntheticCameraSettings(const CProfileIni& ini) {
    SyntheticCameraSettings settings;
    loadSettings(syntheticCameraSettingsTable(), settings, ini);
    // Loaded values pass through the same bounds that the camera's Impl constructor applies to any
    // settings it is given.
    return sanitisedSettings(settings);
}

// Words are split on spaces, tabs, commas and semicolons, so "4, -3;2.5" gives 4, -3 and 2.5. Text
// that is empty or only separators gives an empty list and true. A bad word clears the list, sets
// why and returns false.
bool parseCellSpeeds(const std::string& text, std::vector<double>* speeds, std::string* why) {
    speeds->clear();
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = text.find_first_not_of(" \t,;", i);
        if (start == std::string::npos) break;
        size_t end = text.find_first_of(" \t,;", start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        char* stop = nullptr;
        const double v = std::strtod(word.c_str(), &stop);
        // strtod has to consume the whole word: "3px" stops at 'p' and fails. "inf" and "nan"
        // parse but fail isfinite.
        if (stop != word.c_str() + word.size() || !std::isfinite(v)) {
            speeds->clear();
            *why = "\"" + word + "\" is not a number";
            return false;
        }
        // Faster cells would overflow their travel within a few frames.
        if (std::fabs(v) > kMaxCellSpeed) {
            speeds->clear();
            *why = "\"" + word + "\" is beyond 1000 pixels a frame";
            return false;
        }
        speeds->push_back(v);
        // Resumes at the separator, which the next find_first_not_of skips.
        i = end;
    }
    return true;
}

// Works on a copy. Numeric fields are clamped one by one, but a bad speed list or flow pattern is
// replaced as a whole by its default.
SyntheticCameraSettings sanitisedSettings(const SyntheticCameraSettings& settings) {
    SyntheticCameraSettings s = settings;
    // With both sides at most 8192, width × height is at most 67,108,864. That fits the int32 that
    // requiredBufferSize reports.
    clampSetting(s.width, 64, 8192, "width");
    clampSetting(s.height, 64, 8192, "height");
    // The 0.5 floor equals the camera's slowest frame period limit, kMinFps.
    clampSetting(s.fps, 0.5, 1000.0, "fps");
    clampSetting(s.loops, 0, 64, "loops");
    std::vector<double> speeds;
    std::string why;
    if (!parseCellSpeeds(s.cellSpeeds, &speeds, &why)) {
        LogPrintf("synthetic camera: cell speeds: %s; \"%s\" used\n", why.c_str(),
                  SyntheticCameraSettings{}.cellSpeeds.c_str());
        s.cellSpeeds = SyntheticCameraSettings{}.cellSpeeds;
    }
    if (s.flowPattern != "steady" && s.flowPattern != "pulsatile") {
        LogPrintf("synthetic camera: flow pattern \"%s\" unknown, \"steady\" used\n", s.flowPattern.c_str());
        s.flowPattern = "steady";
    }
    clampSetting(s.noise, 0.0, 10.0, "noise");
    clampSetting(s.jitter, 0.0, 64.0, "jitter");
    clampSetting(s.inFocus, -1e6, 1e6, "in focus");
    clampSetting(s.focus, -1e6, 1e6, "focus");
    // A floor of 1 keeps the divisor in the camera's blur computation away from zero.
    clampSetting(s.depthOfField, 1.0, 1e6, "depth of field");
    return s;
}

} // namespace camera
