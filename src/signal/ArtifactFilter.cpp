/*
 * Tests each sample against a low limit, a high limit and an invalid marker, and skips or replaces
 * any sample that fails. Each limit is either absolute or a percentage of the last valid value.
 * ArtifactFilterSample carries the state through pointers. ArtifactFilterRun keeps that state for
 * one run, decides passing samples inline and sends the others to ArtifactFilterSample.
 */
#include "signal/ArtifactFilter.h"

namespace {

enum class Verdict { pass, skip, replaced };

// A limit, absolute or a percentage of the last valid value.
double limitOf(float limit, int32_t percent, double last) {
    // Example: high limit 300 in percent mode with last 2.0 gives 300 × 2.0 × 0.01 = 6.0.
    return percent == 1 ? limit * last * 0.01 : double(limit);
}

// One limit test; the third rejection in a row lets the sample through.
Verdict limitTest(bool fails, int32_t action, double invalidValue, double last, double* value,
                  int32_t& count) {
    if (!fails) {
        count = 0;
        return Verdict::pass;
    }
    // The third rejection leaves the value unchanged, so unless a later test rejects it, it
    // becomes the new last valid value.
    if (++count >= 3) {
        count = 0;
        return Verdict::pass;
    }
    if (action == 0) {
        *value = invalidValue;
        return Verdict::skip;
    }
    *value = last;
    return Verdict::replaced;
}

} // namespace

int ArtifactFilterSample(const ArtifactFilterSettings* s, double* lastValid, double* value,
                         int32_t* rejectCount) {
    if (!s) return 1;
    int32_t& count = *rejectCount;
    bool replaced = false;
    if (s->lowPercent != 1) count = 0;
    if (s->lowAction != 2) {
        const double limit = limitOf(s->lowLimit, s->lowPercent, *lastValid);
        const Verdict v = limitTest(*value < limit, s->lowAction, s->invalidValue, *lastValid, value, count);
        if (v == Verdict::skip) return 0;
        replaced = v == Verdict::replaced;
    }
    // A sample replaced by the low test already holds the last valid value, so the high test is
    // skipped.
    if (s->highAction != 2 && !replaced) {
        const double limit = limitOf(s->highLimit, s->highPercent, *lastValid);
        const Verdict v = limitTest(*value > limit, s->highAction, s->invalidValue, *lastValid, value, count);
        if (v == Verdict::skip) return 0;
        replaced = v == Verdict::replaced;
    }
    if (s->invalidAction != 2) {
        // A replaced sample already equals *lastValid, so it returns without updating it.
        if (replaced) return 1;
        if (*value == s->invalidValue) {
            // On the third marker in a row, the marker itself becomes the last valid value, and
            // percentage limits then scale from it.
            if (++count >= 3) {
                count = 0;
                *lastValid = *value;
                return 1;
            }
            if (s->invalidAction == 0) return 0;
            *value = *lastValid;
            return 1;
        }
        count = 0;
    }
    if (!replaced) *lastValid = *value;
    return 1;
}

ArtifactFilterRun::ArtifactFilterRun(const ArtifactFilterSettings* s) : m_settings(s) {
    if (!s) return;
    const bool low = s->lowAction != 2, high = s->highAction != 2, invalid = s->invalidAction != 2;
    // A single enabled percentage limit makes passes() depend on last, so every sample then goes
    // through passesPercent.
    m_percent = (low && s->lowPercent == 1) || (high && s->highPercent == 1);
    if (low) m_low = s->lowLimit;
    if (high) m_high = s->highLimit;
    if (invalid) m_invalid = s->invalidValue;
    // This mirrors ArtifactFilterSample. There a fully passing sample clears the count in every
    // case except a percentage low limit with all three tests off.
    m_resetOnPass = s->lowPercent != 1 || low || high || invalid;
}

bool ArtifactFilterRun::passesPercent(double v) const {
    const ArtifactFilterSettings& s = *m_settings;
    if (s.lowAction != 2 && v < limitOf(s.lowLimit, s.lowPercent, last)) return false;
    if (s.highAction != 2 && v > limitOf(s.highLimit, s.highPercent, last)) return false;
    return !(s.invalidAction != 2 && v == s.invalidValue);
}

std::optional<std::string> CArtifactFilterDlgData::validate() const {
    for (int32_t action : {settings.lowAction, settings.highAction, settings.invalidAction})
        if (action < 0 || action > 2) return std::string("Choose an action for each test.");
    // Limits in different modes are not compared, since one is absolute and the other scales with
    // the last value.
    if (settings.lowAction != 2 && settings.highAction != 2 && settings.lowPercent == settings.highPercent &&
        settings.lowLimit > settings.highLimit)
        return std::string("The low limit must not exceed the high limit.");
    return std::nullopt;
}

bool EditArtifactFilter(ArtifactFilterSettings& settings) {
    CArtifactFilterDlgData dlg(settings);
    if (ui().DoModal(dlg) != IDOK) return false;
    // Cancel leaves the record untouched; only OK copies the edited values back.
    settings = dlg.settings;
    return true;
}
