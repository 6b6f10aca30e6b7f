// A velocity's verdict kept in its result record, and the texts it is shown as.
#include <cmath>
#include <cstdio>

#include "linescan/LineScanResults.h"
#include "shell/ResultDoc.h"

// Stores the verdict, the resolving setting and its number as values 8..10, padding a shorter
// record with zeros. The flow pattern goes into values 11..16 only when the flow stopped or
// reversed, so a steady velocity's record ends at value 10.
void addResolution(const VelocityResolution& r, CResultRecord& record) {
    if (record.m_values.size() < kResolvingNumberValue + 1)
        record.m_values.resize(kResolvingNumberValue + 1, 0.0);
    record.m_values[kVerdictValue] = double(int(r.verdict));
    record.m_values[kResolvingSettingValue] = double(int(r.setting));
    record.m_values[kResolvingNumberValue] = r.value;
    // Leaving values 11..16 out loses nothing: resolutionOf reads a missing value as 0, which is
    // the same empty pattern.
    if (r.pattern.stops == 0 && r.verdict != VelocityVerdict::reverses) return;
    if (record.m_values.size() < kBackwardShareValue + 1)
        record.m_values.resize(kBackwardShareValue + 1, 0.0);
    record.m_values[kStopsValue] = r.pattern.stops;
    record.m_values[kStillSecondsValue] = r.pattern.stillSeconds;
    record.m_values[kForwardValue] = r.pattern.forward;
    record.m_values[kForwardShareValue] = r.pattern.forwardShare;
    record.m_values[kBackwardValue] = r.pattern.backward;
    record.m_values[kBackwardShareValue] = r.pattern.backwardShare;
}

// Reverses addResolution. Any missing value reads as 0, so a record that ends before value 8 (the
// slope segments' summary) yields the verdict velocity and an empty pattern. A verdict other than
// 1, 2 or 3 also stays velocity, and a setting outside 1..5 stays none.
VelocityResolution resolutionOf(const CResultRecord& record) {
    VelocityResolution r;
    const auto at = [&](size_t i) { return i < record.m_values.size() ? record.m_values[i] : 0.0; };
    const double verdict = at(kVerdictValue), setting = at(kResolvingSettingValue);
    if (verdict == 1.0) r.verdict = VelocityVerdict::none;
    if (verdict == 2.0) r.verdict = VelocityVerdict::belowResolution;
    if (verdict == 3.0) r.verdict = VelocityVerdict::reverses;
    if (setting >= 1.0 && setting <= 5.0) r.setting = ResolvingSetting(int(setting));
    const double value = at(kResolvingNumberValue);
    // Clamping before the conversion keeps the double within int32 range: a stored -3.0 becomes 0,
    // and NaN or infinity becomes 0.
    r.value = std::isfinite(value) ? int32_t(std::clamp(value, 0.0, 2147483647.0)) : 0;
    const auto finite = [&](size_t i) { return std::isfinite(at(i)) ? at(i) : 0.0; };
    r.pattern.stops = int32_t(std::clamp(finite(kStopsValue), 0.0, 2147483647.0));
    r.pattern.stillSeconds = finite(kStillSecondsValue);
    r.pattern.forward = finite(kForwardValue);
    r.pattern.forwardShare = finite(kForwardShareValue);
    r.pattern.backward = finite(kBackwardValue);
    r.pattern.backwardShare = finite(kBackwardShareValue);
    return r;
}

// Fills the setting's sentence with the number, so gap with value 4 gives "below resolution: gap 4
// would resolve it". Every verdict other than below resolution yields an empty string.
std::string resolutionText(const VelocityResolution& r) {
    if (r.verdict != VelocityVerdict::belowResolution) return std::string();
    const char* format = nullptr;
    switch (r.setting) {
    case ResolvingSetting::gap:
        format = "below resolution: gap %d would resolve it";
        break;
    case ResolvingSetting::points:
        format = "below resolution: %d points would resolve it";
        break;
    case ResolvingSetting::oneLine:
        // A one-line verdict from the two-line or Hough checks carries value 0, so its sentence
        // names no gap. movingScanResolution sets the gap it found, and that gap is named.
        if (r.value < 1) return "below resolution: one line would resolve it";
        format = "below resolution: one line with gap %d would resolve it";
        break;
    case ResolvingSetting::houghmin:
        format = "below resolution: minimum velocity %d would resolve it";
        break;
    case ResolvingSetting::filter:
        format = "below resolution: filter %d would resolve it";
        break;
    case ResolvingSetting::none:
        return "below resolution";
    }
    // This line is reached only when the setting holds a number outside the enumerators, which
    // leaves no format to fill.
    if (format == nullptr) return "below resolution";
    char text[96];
    std::snprintf(text, sizeof text, format, r.value);
    return text;
}

std::optional<double> recordVelocity(const CResultRecord& record) {
    // A reversed flow yields no number either. Its note gives each way's velocity instead.
    if (resolutionOf(record).verdict != VelocityVerdict::velocity) return std::nullopt;
    const auto at = [&](size_t i) { return i < record.m_values.size() ? record.m_values[i] : 0.0; };
    // Values 2 and 5: the mean and the share of rows accepted (or the segments' count).
    const double mean = at(2), accepted = at(5);
    // Reversed flow keeps its sign; only a scan without an accepted row has no velocity.
    if (!(accepted > 0.0) || !std::isfinite(mean)) return std::nullopt;
    return linescan::StoredVelocity(mean);
}

// For example, 12.345 with units "px/s" and the note "flow stopped once, 2.0 s" gives "12.3 px/s,
// flow stopped once, 2.0 s". Without a velocity it gives the note, or "no velocity" when the note
// is empty.
std::string velocityResultText(std::optional<double> velocity, const std::string& units,
                               const std::string& note) {
    // Without an accepted row: no number that could pass for a reversed velocity.
    if (!velocity) return note.empty() ? "no velocity" : note;
    char text[64];
    std::snprintf(text, sizeof text, "%.1f ", *velocity);
    // How the flow went besides (it stopped): said with the number.
    return text + units + (note.empty() ? "" : ", " + note);
}

std::string recordVelocityText(const CResultRecord& record) {
    // Both the number's units and the note's units come from text 3 of the same record.
    return velocityResultText(recordVelocity(record), record.m_text3,
                              velocityNote(resolutionOf(record), record.m_text3));
}

// When a reversal and stops are both present, they are joined by "; ". Empty units add no trailing
// space after the numbers.
std::string flowPatternText(const VelocityResolution& r, const std::string& units) {
    const FlowPattern& p = r.pattern;
    const std::string unit = units.empty() ? std::string() : " " + units;
    char text[160];
    std::string out;
    if (r.verdict == VelocityVerdict::reverses) {
        std::snprintf(text, sizeof text, "flow reverses: %.1f%s %.0f %% of the time, %.1f%s %.0f %%",
                      p.forward, unit.c_str(), p.forwardShare, p.backward, unit.c_str(), p.backwardShare);
        out = text;
    }
    if (p.stops > 0) {
        if (p.stops == 1)
            std::snprintf(text, sizeof text, "flow stopped once, %.1f s", p.stillSeconds);
        else
            std::snprintf(text, sizeof text, "flow stopped %d times, %.1f s in all", int(p.stops),
                          p.stillSeconds);
        out += (out.empty() ? "" : "; ") + std::string(text);
    }
    return out;
}

std::string velocityNote(const VelocityResolution& r, const std::string& units) {
    // A below-resolution verdict is explained by its setting. A none verdict gets an empty note,
    // so the result line reads "no velocity". A velocity or a reversal gets the flow pattern's
    // text, which is empty for a steady flow.
    if (r.verdict == VelocityVerdict::belowResolution) return resolutionText(r);
    if (r.verdict == VelocityVerdict::none) return std::string();
    return flowPatternText(r, units);
}
